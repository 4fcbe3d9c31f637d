// Water Image -> Export Copy through the windows: by the menu and by its key, Cancel, no picture,
// a failed write, and the work that goes on after it (undo, Delete Last Wave, a second copy).
#include "KeyTestSupport.h"
#include "MapOracle.h"
#include "ReadOnly.h"
#include "WindowTestSupport.h"

#include "ui/main/MapView.h"
#include "ui/settings/Unit2.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace tidemoor::ui::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr TColor kBluish = 0xC08040;

// Land on the left and at the top, bluish water elsewhere: BWater and two East waves on it.
void MakeMap(Editor& e, int width = 60, int height = 40) {
    e.Import(e.WriteBmp("coast.bmp", width, height,
                        [](int x, int y) { return x < 15 || y < 5 ? clWhite : kBluish; }));
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton); // BWater
    ChooseByKeys(e.form2->ComboBox1, 3);                 // East
    TypeInto(e.form2->Edit1, "9");
    for (const QPoint at : {QPoint(20, 12), QPoint(25, 30)}) {
        QTest::mouseClick(e.form2->Button2, Qt::LeftButton); // Add Wave
        e.Click(at);
    }
    e.boxes.messages.clear();
}

// What an Export Copy leaves as it was, from the document to the scroll bars.
struct Seen {
    const RasterImage* working = nullptr;
    std::optional<RasterImage> picture;
    const RasterImage* shown = nullptr;
    int steps = 0, index = 0;
    QString undoText;
    bool deleteLastWave = false;
    int zoom = 0;
    QSize view;
    int across = 0, down = 0;
    QString length;
    friend bool operator==(const Seen&, const Seen&) = default;
};

Seen SeenIn(Editor& e) {
    Seen s;
    s.working = e.document->WorkBitmap();
    if (s.working != nullptr)
        s.picture = *s.working;
    s.shown = e.form1->Image1->Picture();
    s.steps = e.document->UndoStack().count();
    s.index = e.document->UndoStack().index();
    s.undoText = e.form1->Undo1->text();
    s.deleteLastWave = e.form1->RemoveAllWaves1->isEnabled();
    s.zoom = e.document->ZoomLevel();
    s.view = e.form1->Image1->size();
    s.across = e.form1->ClientArea->horizontalScrollBar()->value();
    s.down = e.form1->ClientArea->verticalScrollBar()->value();
    s.length = e.form2->Edit1->text();
    return s;
}

// The map file the working picture makes now, by the plainest means.
Bytes MapOf(const RasterImage& picture, MapFormat format = MapFormat::Bmp) {
    const RasterImage map = testing::MapPaletteCopy(picture);
    return format == MapFormat::Png ? EncodeMapPng(map) : testing::MapFileBytes(map);
}

QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The ways a person asks for Export Copy.
enum class Way { MenuKeys, MenuClicks, KeyInMainWindow, KeyInPanel, KeyInLengthField };

const char* Name(Way way) {
    switch (way) {
    case Way::MenuKeys:
        return "Alt+W, O";
    case Way::MenuClicks:
        return "clicks on Water Image and Export Copy";
    case Way::KeyInMainWindow:
        return "Ctrl+Shift+E in the main window";
    case Way::KeyInPanel:
        return "Ctrl+Shift+E in the settings panel";
    case Way::KeyInLengthField:
        return "Ctrl+Shift+E in the length field";
    }
    return "";
}

void AskForExportCopy(Editor& e, Way way) {
    QMenu* water = e.form1->WaterImage1;
    switch (way) {
    case Way::MenuKeys:
        ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
        PressKey(Qt::Key_W, Qt::AltModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), water);
        PressKey(Qt::Key_O);
        break;
    case Way::MenuClicks: {
        ASSERT_TRUE(Activate(e.form1));
        QMenuBar* bar = e.form1->MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(water->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == water; }));
        QTest::mouseClick(water, Qt::LeftButton, {},
                          water->actionGeometry(e.form1->ExportCopy1).center());
        break;
    }
    case Way::KeyInMainWindow:
        ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
        PressKey(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Way::KeyInPanel:
        ASSERT_TRUE(GiveFocus(e.form2->Button1));
        PressKey(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Way::KeyInLengthField:
        ASSERT_TRUE(GiveFocus(e.form2->Edit1));
        PressKey(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    }
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open";
}

// Export Copy with the save dialog answering path (nothing: Cancel) and the filter entry of
// format, asked for with the key in the main window unless another way is given.
void ExportCopy(Editor& e, const std::optional<QString>& path, MapFormat format = MapFormat::Bmp,
                Way way = Way::KeyInMainWindow) {
    e.files.saves.push_back(path);
    e.files.saveFormats.push_back(format);
    AskForExportCopy(e, way);
}

// Each way writes the map of the picture as it is, and leaves everything as it was: no message,
// the same picture (not reduced), its history, Delete Last Wave, the view, its zoom and scroll.
TEST(ExportCopy, EachWayWritesTheMapAndLeavesTheWorkAsItWas) {
    for (const Way way : {Way::MenuKeys, Way::MenuClicks, Way::KeyInMainWindow, Way::KeyInPanel,
                          Way::KeyInLengthField}) {
        SCOPED_TRACE(Name(way));
        Editor e;
        MakeMap(e, 800, 600); // bigger than the view, so that it scrolls
        ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
        PressKey(Qt::Key_Plus, Qt::ControlModifier); // zoomed in
        ASSERT_EQ(e.document->ZoomLevel(), 1);
        PressKey(Qt::Key_Down); // and scrolled down
        ASSERT_GT(e.form1->ClientArea->verticalScrollBar()->value(), 0);
        const Seen before = SeenIn(e);
        ASSERT_TRUE(before.deleteLastWave);
        ASSERT_EQ(before.steps, 3);
        const Bytes expected = MapOf(*before.picture);
        const QString target = e.Path("copy.bmp");

        ExportCopy(e, target, MapFormat::Bmp, way);

        EXPECT_EQ(ReadFile(target), expected);
        EXPECT_TRUE(SeenIn(e) == before);
        ASSERT_NE(e.document->WorkBitmap(), nullptr) << "the working picture stays";
        EXPECT_EQ(e.document->WorkBitmap()->BitsPerPixel(), 24) << "the picture is not reduced";
        EXPECT_TRUE(e.boxes.messages.empty());
        EXPECT_TRUE(e.boxes.errors.empty());
        EXPECT_TRUE(e.files.saves.empty()) << "the save dialog was not asked";
        EXPECT_EQ(e.files.unexpected, 0);

        // Work goes on: Delete Last Wave paints the second wave over, as it would have.
        ASSERT_TRUE(Activate(e.form1));
        PressKey(Qt::Key_D, Qt::AltModifier);
        EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());
        EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(25, 30), clBlue);
        EXPECT_EQ(e.document->UndoStack().count(), 4);
    }
}

// The map's indices and palette, top row first, from a BMP or a PNG map file (Qt reads the PNG).
struct MapPixels {
    QSize size;
    std::vector<QRgb> palette;
    Bytes indices;
    friend bool operator==(const MapPixels&, const MapPixels&) = default;
};

MapPixels Read(const Bytes& file) {
    QImage image = QImage::fromData(file.data(), int(file.size()));
    MapPixels m;
    if (image.format() != QImage::Format_Indexed8)
        return m;
    m.size = image.size();
    for (const QRgb c : image.colorTable())
        m.palette.push_back(c | 0xFF000000);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            m.indices.push_back(std::uint8_t(image.pixelIndex(x, y)));
    return m;
}

TEST(ExportCopy, AfterACopyUndoWorksAndACopyAsPngIsTheSameMap) {
    Editor e;
    MakeMap(e);
    const RasterImage withBoth = *e.document->WorkBitmap();
    const QString bmp = e.Path("map.bmp"), png = e.Path("map.png");
    ExportCopy(e, bmp);
    ASSERT_EQ(ReadFile(bmp), MapOf(withBoth));

    // Undo takes the second wave back, Redo puts it again.
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.document->UndoStack().index(), 2);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(25, 30), clBlue);
    EXPECT_NE(e.document->WorkBitmap()->ReadPixel(20, 12), clBlue) << "the first wave stays";
    PressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(*e.document->WorkBitmap(), withBoth);

    // The same map as a PNG: the same size, palette and index for every pixel.
    ExportCopy(e, png, MapFormat::Png);
    const MapPixels asBmp = Read(ReadFile(bmp)), asPng = Read(ReadFile(png));
    ASSERT_EQ(asBmp.size, QSize(60, 40));
    EXPECT_EQ(asBmp.palette.size(), 256u);
    EXPECT_TRUE(asPng == asBmp);
    EXPECT_EQ(asBmp.indices[std::size_t(30 * 60 + 25)], 8) << "East's marker index";
    EXPECT_EQ(ReadFile(png), MapOf(withBoth, MapFormat::Png));

    // Undone again, a copy writes the map without the second wave, over the first copy.
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    const RasterImage withOne = *e.document->WorkBitmap();
    ExportCopy(e, bmp);
    EXPECT_EQ(ReadFile(bmp), MapOf(withOne));
    EXPECT_NE(ReadFile(bmp), MapOf(withBoth));
    // Export itself still ends the picture, and writes what the copies wrote.
    e.Export(e.Path("exported.bmp"));
    EXPECT_EQ(ReadFile(e.Path("exported.bmp")), ReadFile(bmp));
    EXPECT_EQ(e.document->WorkBitmap(), nullptr);
    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.boxes.errors.empty());
    EXPECT_EQ(e.files.unexpected, 0);
}

TEST(ExportCopy, CancelDoesNothing) {
    Editor e;
    MakeMap(e);
    const Seen before = SeenIn(e);
    const QStringList files = Listing(e.folder.path());
    ExportCopy(e, std::nullopt);
    EXPECT_TRUE(e.files.saves.empty()) << "the save dialog was not asked";
    EXPECT_TRUE(SeenIn(e) == before);
    EXPECT_EQ(Listing(e.folder.path()), files);
    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.boxes.errors.empty());
}

// Before the first import and after an export there is no working picture: the dialog's answer,
// a path or Cancel, ends in "File is not valid!", as Export's does, and nothing is written.
TEST(ExportCopy, WithoutAWorkingPictureSaysFileIsNotValid) {
    struct Case {
        const char* name;
        bool exportedFirst;
        bool confirmed;
    };
    for (const Case& c : {Case{"before the first import, a path", false, true},
                          Case{"before the first import, Cancel", false, false},
                          Case{"after an export, a path", true, true},
                          Case{"after an export, Cancel", true, false}}) {
        SCOPED_TRACE(c.name);
        Editor e;
        if (c.exportedFirst) {
            MakeMap(e);
            e.Export(e.Path("exported.bmp"));
            ASSERT_EQ(e.document->WorkBitmap(), nullptr);
        }
        const QStringList files = Listing(e.folder.path());
        const QString target = e.Path("copy.bmp");
        ExportCopy(e, c.confirmed ? std::optional<QString>(target) : std::nullopt);
        EXPECT_EQ(e.boxes.messages, std::vector<QString>{kNotValid});
        EXPECT_TRUE(e.boxes.errors.empty());
        EXPECT_EQ(Listing(e.folder.path()), files);
        EXPECT_EQ(e.files.unexpected, 0);
    }
}

// A write that fails shows the error box and leaves the picture as it was, not reduced, so work
// goes on: undo, and a copy where the disk takes it.
TEST(ExportCopy, AFailedWriteShowsTheErrorAndLeavesThePictureUnreduced) {
    struct Case {
        const char* name;
        // The path to write to, made ready in the editor's folder; the read-only guard, if any.
        std::function<QString(Editor&, std::optional<testing::ReadOnly>&)> prepare;
        QString error; // "%1" stands for the path
    };
    const Case cases[] = {
        {"a folder that does not exist",
         [](Editor& e, std::optional<testing::ReadOnly>&) { return e.Path("missing/map.bmp"); },
         "Cannot create file %1."},
        {"a folder that cannot be written",
         [](Editor& e, std::optional<testing::ReadOnly>& locked) {
             QDir(e.folder.path()).mkdir(QStringLiteral("shelf"));
             locked.emplace(e.Path("shelf").toStdString());
             return e.Path("shelf/map.bmp");
         },
         "Cannot create file %1."},
        {"a full disk",
         [](Editor&, std::optional<testing::ReadOnly>&) { return QString("/dev/full"); },
         "Stream write error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        MakeMap(e);
        std::optional<testing::ReadOnly> locked;
        const QString target = c.prepare(e, locked);
        if (locked && !locked->Works())
            continue; // neither the attribute nor the mode stops this user here
        if (target == "/dev/full" && !QFile::exists(target))
            continue; // no such device here
        const Seen before = SeenIn(e);
        ExportCopy(e, target);
        EXPECT_EQ(e.boxes.errors, std::vector<QString>{c.error.arg(target)});
        EXPECT_TRUE(SeenIn(e) == before);
        ASSERT_NE(e.document->WorkBitmap(), nullptr) << "the working picture stays";
        EXPECT_EQ(e.document->WorkBitmap()->BitsPerPixel(), 24) << "not reduced";
        EXPECT_TRUE(e.boxes.messages.empty());
        if (locked) {
            EXPECT_TRUE(Listing(e.Path("shelf")).isEmpty()) << "a file left behind";
        }

        ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
        PressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e.document->UndoStack().index(), before.index - 1);
        const QString good = e.Path("good.bmp");
        ExportCopy(e, good);
        EXPECT_EQ(ReadFile(good), MapOf(*e.document->WorkBitmap()));
        EXPECT_EQ(e.boxes.errors.size(), 1u);
    }
}

} // namespace
} // namespace tidemoor::ui::test
