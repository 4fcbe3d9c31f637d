/*
 * Builds BMP fixtures byte by byte and drives the editor's windows with scripted dialogs and
 * synthetic input. An Editor constructs the windows over its recorders, shows them and keeps plain
 * pointers into them, so those pointers last as long as windows does. Import and Export queue the
 * dialog's answer and then trigger the menu action that asks for it. Pointer and wheel input goes
 * straight to the view or its viewport.
 */
#include "Support.h"

#include "ui/main/MapView.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

#include <stdexcept>

namespace tidemoor::ui::test {
namespace {

// Appends the lowest bytes of value, least significant first, as BMP fields are stored: 54 in 4
// bytes gives 36 00 00 00 in hex.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<TColor(int, int)>& colour) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets a stride of 16,
    // width 4 needs exactly 12.
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) / 4 * 4;
    const std::uint32_t image = stride * std::uint32_t(height);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put(out, 54 + image, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, std::uint32_t(width), 4);
    Put(out, std::uint32_t(height), 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    // The last six 4-byte fields of the 40-byte info header; only the second, the image size, is
    // not zero.
    for (int i = 0; i < 6; ++i)
        Put(out, i == 1 ? image : 0, 4);
    // A positive height in the header means the bottom row comes first, so y runs downwards while
    // colour still sees y = 0 as the top.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const TColor c = colour(x, y);
            out.push_back(BlueOf(c));
            out.push_back(GreenOf(c));
            out.push_back(RedOf(c));
        }
        for (std::uint32_t pad = std::uint32_t(width) * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

void WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write test fixture");
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

void TypeInto(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

std::vector<std::uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

Editor::Editor(ViewExtent initialViewSize)
    : windows(std::make_unique<EditorWindows>(Shell{boxes, files}, initialViewSize)),
      document(&windows->Document), form1(&windows->Form1), form2(&windows->Form2) {
    windows->Show();
    // Let the windows take their designed geometry before the test looks at them.
    QTest::qWait(1);
}

Editor::~Editor() = default;

void Editor::Import(const QString& path) {
    // The answer must be queued before the trigger, because the dialog asks for it while trigger
    // is still running.
    files.opens.push_back(path);
    form1->Import1->trigger();
}

void Editor::Export(const std::optional<QString>& path) {
    files.saves.push_back(path);
    form1->Export1->trigger();
}

void Editor::Click(QPoint at, Qt::MouseButton button) {
    QTest::mouseClick(form1->Image1, button, Qt::NoModifier, at);
}

void Editor::MovePointer(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(form1->Image1->mapToGlobal(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once and leaves the real cursor alone, so the result can be checked on
    // the next line.
    QApplication::sendEvent(form1->Image1, &move);
}

void Editor::Wheel(int angleDelta) {
    QWidget* viewport = form1->ClientArea->viewport();
    const QPointF at(10, 10);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angleDelta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

QString Editor::WriteBmp(const QString& name, int width, int height,
                         const std::function<TColor(int, int)>& colour) {
    const QString path = Path(name);
    WriteFile(path, Bmp24(width, height, colour));
    return path;
}

} // namespace tidemoor::ui::test
