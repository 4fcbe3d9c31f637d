/*
 * Makes fixture files and drives the editor's windows with synthetic input. Import and export
 * first queue an answer in the scripted dialogs and then trigger the menu action, so the dialog
 * finds its answer waiting. Clicks, pointer moves, wheel turns and drops are built as Qt events
 * and delivered with sendEvent, which returns after the widget has handled them, so a test can
 * look at the result at once.
 */
#include "WindowTestSupport.h"

#include "model/codecs/BmpCodec.h"
#include "ui/main/MapView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <stdexcept>

namespace tidemoor::ui::test {

std::vector<std::uint8_t> Bmp24(int width, int height,
                                const std::function<TColor(int, int)>& colour) {
    const BmpFormat format{.width = width, .height = height, .bitsPerPixel = 24};
    std::vector<std::uint8_t> out = BmpHead(format, {}, true);
    // The callback writes 3 * width bytes in BMP order, blue first: 0x00112233 becomes 11 22 33.
    // Padding is not its concern: at width 3 it fills 9 of the row's 12 bytes.
    AppendBmpRows(out, format, [&](int y, std::uint8_t* row) {
        for (int x = 0; x < width; ++x, row += 3) {
            const TColor c = colour(x, y);
            row[0] = BlueOf(c);
            row[1] = GreenOf(c);
            row[2] = RedOf(c);
        }
    });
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
    // Without the Delete, an empty text would leave the old one in place, as no key would replace
    // the selection.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void ChooseByKeys(QComboBox* list, int index) {
    // From any item, count() presses are enough to reach the first. Index 2 of 5 items takes five
    // Ups, then two Downs.
    for (int i = 0; i < list->count(); ++i)
        QTest::keyClick(list, Qt::Key_Up);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

// A file that cannot be opened gives the same empty result as an empty file.
std::vector<std::uint8_t> ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return {data.begin(), data.end()};
}

// The recorders are declared before windows, so they exist when the Shell is made and outlive the
// windows. The three plain pointers refer into *windows and own nothing.
Editor::Editor(ViewExtent initialViewSize)
    : windows(std::make_unique<EditorWindows>(Shell{boxes, files}, initialViewSize)),
      document(&windows->Document), form1(&windows->Form1), form2(&windows->Form2) {
    windows->Show();
    // Let the windows take their designed geometry before the test looks at them.
    QTest::qWait(1);
}

Editor::~Editor() = default;

void Editor::Import(const QString& path) {
    files.opens.push_back(path);
    form1->Import1->trigger();
}

void Editor::Export(const std::optional<QString>& path) {
    files.saves.push_back(path);
    form1->Export1->trigger();
}

void Editor::ExportAs(const QString& path, MapFormat format) {
    // Queued apart from the path; a plain Export leaves this queue empty and gets the BMP map.
    files.saveFormats.push_back(format);
    Export(path);
}

// The drop is sent even when the drag was refused; the result tells only of the drag.
bool DropFile(TForm1& form, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted();
}

void Editor::Click(QPoint at, Qt::MouseButton button) {
    const QPointF global(form1->Image1->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(form1->Image1, &press);
    // Qt's buttons state is the one after the event, so a release reports none held.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(form1->Image1, &release);
}

void Editor::MovePointer(QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(form1->Image1->mapToGlobal(at)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form1->Image1, &move);
}

namespace {

void SendWheel(QWidget* viewport, QPoint angleDelta) {
    const QPointF at(10, 10);
    // The pixel delta stays null, leaving the angle as the only measure of the turn.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

} // namespace

void Editor::Wheel(int angleDelta) {
    SendWheel(form1->ClientArea->viewport(), QPoint(0, angleDelta));
}

void Editor::HorizontalWheel(int angleDelta) {
    SendWheel(form1->ClientArea->viewport(), QPoint(angleDelta, 0));
}

QString Editor::WriteBmp(const QString& name, int width, int height,
                         const std::function<TColor(int, int)>& colour) {
    QString path = Path(name);
    WriteFile(path, Bmp24(width, height, colour));
    return path;
}

} // namespace tidemoor::ui::test
