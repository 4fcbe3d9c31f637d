/*
 * Drives the main window and the settings panel as a user would, with mouse presses, keys, a
 * dropped file and prepared answers to the file dialogs, and checks the document, the view, the
 * message boxes and the written files. Each test works on an Editor of its own, which gives access
 * to both windows, the document and the messages and errors shown. Tests that draw import a small
 * bitmap first, since a command without a picture only gives a message. Order matters: placing a
 * wave disarms placement, so a further wave needs Add Wave again, and a Custom wave takes two
 * clicks.
 */
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "model/editing/BlueWater.h"
#include "model/editing/WavePlacement.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"
#include "ui/main/MapView.h"
#include "ui/settings/PictureBox.h"
#include "ui/settings/UpDown.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace tidemoor::ui::test {
namespace {

constexpr TColor kBluish = 0xC08040;
// The colour at the start pixel of a wave placed while the direction picker is untouched; a wave
// to the East leaves 0x1C7700 instead.
constexpr TColor kNorthMarker = 0xFF9AA4;
const QString kWaveAdded = QStringLiteral("Wave added!");

// Goes through mouse events and not click(), so a disabled button ignores it as it would ignore a
// user's press.
void Press(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(Road, ImportBlueWaterWavesDeleteAndExportWriteWhatTheModelWrites) {
    // Runs the same steps twice, through the windows and through the model functions, and compares
    // the two exported files byte for byte. A step added or moved in one half must be added or
    // moved in the other.
    Editor e;
    // Columns 0 to 19 and rows 26 to 29 are bluish and the rest is white, so the quick wave at
    // (22, 10) starts on white and the Custom one at (5, 20) on bluish.
    auto colour = [](int x, int y) { return x < 20 || y > 25 ? kBluish : clWhite; };
    const QString input = e.WriteBmp("map.bmp", 40, 30, colour);
    const QString output = e.Path("exported"); // no extension: used exactly as typed

    e.Import(input);
    Press(e.form2->Button1);                // BWater
    // The picker's index is the index into kWaveDirections: 3 here and kWaveDirections[3] in the
    // model half.
    e.form2->ComboBox1->setCurrentIndex(3); // East
    TypeInto(e.form2->Edit1, "5");
    Press(e.form2->Button2); // Add Wave
    e.Click({22, 10});
    Press(e.form2->CheckBox1);              // Custom
    e.form2->ComboBox1->setCurrentIndex(7); // North-West
    Press(e.form2->Button2);
    e.Click({5, 20});
    e.Click({15, 24});
    // Only the Custom wave placed last is taken away; the quick wave stays, and its marker is
    // looked for in the file below.
    e.form1->RemoveAllWaves1->trigger();
    e.Export(output);

    RasterImage model;
    ImportWaterImage(input.toStdString(), model);
    NoProgress progress;
    ApplyBlueWater(model, progress);
    PlacementState state;
    PlaceQuickWave(model, state, {22, 10}, kWaveDirections[3], 5);
    BeginCustomWave(state, {5, 20});
    FinishCustomWave(model, state, {15, 24}, kWaveDirections[7]);
    EraseLastWave(model, state);
    const QString expected = e.Path("expected.bmp");
    ExportMap(model, expected.toStdString());

    const std::vector<std::uint8_t> written = ReadFile(output);
    // A BMP with 256 colours has 14 bytes of file header, 40 of info header and 256 * 4 of
    // palette, 1078 in all, then one byte a pixel. Rows are padded to multiples of four bytes; 40
    // needs none.
    ASSERT_EQ(written.size(), 1078u + 40u * 30u);
    EXPECT_EQ(written, ReadFile(expected));
    // The quick wave's marker survives as East's palette index: bottom-up row 30 - 1 - 10.
    EXPECT_EQ(written[1078 + (29 - 10) * 40 + 22], 8);
    EXPECT_FALSE(QFile::exists(output + ".bmp"));
    EXPECT_EQ(e.boxes.messages, (std::vector<QString>{"BWater: Process Completed Successfully!",
                                                      kWaveAdded, kWaveAdded}));
    EXPECT_TRUE(e.boxes.errors.empty());
    EXPECT_EQ(e.files.unexpected, 0);
    // The export ends the working picture; the view goes on showing its own copy.
    EXPECT_FALSE(e.document->WorkBitmap() != nullptr);
    ASSERT_TRUE(e.form1->Image1->Picture() != nullptr);
    EXPECT_EQ(e.form1->Image1->Picture()->ReadPixel(22, 10), 0x1C7700);
}

TEST(NoWorkingPicture, CommandsThatWouldDrawSayFileIsNotValidAndChangeNothing) {
    Editor e;
    Press(e.form2->Button2); // placement arms without a picture
    e.Click({3, 3});
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    Press(e.form2->Button1);
    const QString target = e.Path("never.bmp");
    e.Export(target);
    EXPECT_FALSE(QFile::exists(target));
    e.Export(std::nullopt);
    // One each from the map click, BWater and the two exports, even the one whose dialog would
    // have been cancelled; pressing Add Wave adds none.
    EXPECT_EQ(e.boxes.messages, std::vector<QString>(4, kNotValid));
    EXPECT_TRUE(e.boxes.errors.empty());
    EXPECT_FALSE(e.form1->Image1->Picture() != nullptr);

    // The first point of a two-click wave needs no picture.
    Press(e.form2->CheckBox1);
    e.Click({4, 4});
    // Still armed from above, the click stores the point, and false here means that a first point
    // is held.
    EXPECT_FALSE(e.document->Placement().AwaitingFirstPoint);
    EXPECT_EQ(e.boxes.messages.size(), 4u);
}

TEST(Export, CancelKeepsThePictureAndAnExportEndsIt) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 8, 6, WhiteLand));
    e.Export(std::nullopt);
    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.document->WorkBitmap() != nullptr);

    const QString target = e.Path("out.bmp");
    WriteFile(target, {1, 2, 3}); // replaced without a question
    e.Export(target);
    // Rows of 8 need no padding, so the file is 1078 + 48 = 1126 bytes; the three old bytes are
    // gone.
    EXPECT_EQ(ReadFile(target).size(), 1078u + 8u * 6u);
    EXPECT_FALSE(e.document->WorkBitmap() != nullptr);
    // The export before ended the picture, so this one reports that and does not pass as a silent
    // cancel.
    e.Export(std::nullopt);
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{kNotValid});
}

TEST(Export, AFileThatCannotBeCreatedShowsTheErrorAndKeepsThePicture) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 8, 6, WhiteLand));
    // The folder does not exist, so creating the file fails. The picture must survive this, since
    // only a finished export may end it.
    const QString target = e.Path("no such folder/out.bmp");
    e.Export(target);
    EXPECT_EQ(e.boxes.errors, std::vector<QString>{"Cannot create file " + target + "."});
    EXPECT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(Placement, ClicksFollowTheStateTable) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 40, 30, WhiteLand));
    // A copy, because WorkBitmap() points at the live picture that the clicks draw on.
    const RasterImage before = *e.document->WorkBitmap();

    e.Click({5, 5}); // idle: nothing
    EXPECT_EQ(*e.document->WorkBitmap(), before);
    EXPECT_TRUE(e.boxes.messages.empty());

    Press(e.form2->Button2);
    Press(e.form2->Button2); // twice, then one click: one wave
    e.Click({10, 10});
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(10, 10), kNorthMarker);
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
    e.Click({12, 12});
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(12, 12), clWhite);
    EXPECT_EQ(e.boxes.messages.size(), 1u);

    Press(e.form2->CheckBox1); // Custom on: the first click only takes the point
    Press(e.form2->Button2);
    e.Click({20, 20});
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    EXPECT_FALSE(e.document->Placement().AwaitingFirstPoint);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(20, 20), clWhite);
    EXPECT_EQ(e.boxes.messages.size(), 1u);

    Press(e.form2->CheckBox1); // Custom off: a quick wave, the first point stays pending
    // Custom off makes one click enough. The point taken at (20, 20) is neither used nor dropped,
    // so AwaitingFirstPoint stays false.
    e.Click({30, 5});
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(30, 5), kNorthMarker);
    EXPECT_FALSE(e.document->Placement().AwaitingFirstPoint);
    EXPECT_EQ(e.document->Placement().FirstPoint, (Point{20, 20}));

    Press(e.form2->CheckBox1); // Custom on again: the old point starts the next wave
    e.form2->ComboBox1->setCurrentIndex(3);
    // The quick wave disarmed placement, so it needs arming again; the pending point then makes
    // the next click the second one.
    Press(e.form2->Button2);
    e.Click({24, 20});
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(20, 20), 0x1C7700);
    // East from (20, 20) to (24, 20): the marker at 20, red at 21 to 23, and nothing at 24.
    // LastWave keeps the clicked end, one pixel past the last one drawn.
    for (int x = 21; x < 24; ++x)
        EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(x, 20), clRed) << x;
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(24, 20), clWhite);
    EXPECT_TRUE(e.document->Placement().AwaitingFirstPoint);
    EXPECT_EQ(e.document->Placement().LastWave, (Segment{{20, 20}, {24, 20}}));
    EXPECT_EQ(e.boxes.messages, std::vector<QString>(3, kWaveAdded));
    // The view shows what was drawn.
    EXPECT_EQ(*e.form1->Image1->Picture(), *e.document->WorkBitmap());
}

TEST(Placement, AMiddlePressTogglesTheWheelAxisAndPlacesLikeAnyOtherPress) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 20, 20, WhiteLand));
    Press(e.form2->Button2);
    e.Click({7, 7}, Qt::MiddleButton);
    EXPECT_TRUE(e.form1->WheelHorizontal);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(7, 7), kNorthMarker);
    Press(e.form2->Button2);
    e.Click({9, 9}, Qt::RightButton);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(9, 9), kNorthMarker);
    EXPECT_TRUE(e.form1->WheelHorizontal);
    e.Click({3, 3}, Qt::MiddleButton); // not armed: only the toggle
    EXPECT_FALSE(e.form1->WheelHorizontal);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(3, 3), clWhite);
    // The second press of a double click counts as a press of its own.
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(3, 3),
                       QPointF(e.form1->Image1->mapToGlobal(QPoint(3, 3))), Qt::MiddleButton,
                       Qt::MiddleButton, Qt::NoModifier);
    // Qt delivers the second press of a double click as MouseButtonDblClick and not as
    // MouseButtonPress, so the view has to handle both, or a quick pair of presses would toggle
    // once.
    QApplication::sendEvent(e.form1->Image1, &second);
    EXPECT_TRUE(e.form1->WheelHorizontal);
    EXPECT_EQ(e.boxes.messages, std::vector<QString>(2, kWaveAdded));
}

TEST(Placement, NoDirectionSelectedPlacesNothingAndStaysArmed) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 20, 20, WhiteLand));
    const RasterImage before = *e.document->WorkBitmap();
    // Text that matches no direction leaves the picker without an index, hence -1.
    e.form2->ComboBox1->setEditText("Up");
    ASSERT_EQ(e.form2->DirectionIndex(), -1);
    Press(e.form2->Button2);
    e.Click({5, 5});
    EXPECT_EQ(*e.document->WorkBitmap(), before);
    // Staying armed lets the user pick a direction and click again without another Add Wave.
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    EXPECT_TRUE(e.boxes.messages.empty());
}

TEST(DeleteLastWave, IsOfferedAfterEachWaveAndPaintsItOverOnce) {
    Editor e;
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());
    e.Import(e.WriteBmp("map.bmp", 20, 20, WhiteLand));
    // Length 4 going north from (10, 10) covers y = 10, 9, 8 and 7, so y = 6 stays white.
    TypeInto(e.form2->Edit1, "4");
    Press(e.form2->Button2);
    e.Click({10, 10});
    EXPECT_TRUE(e.form1->RemoveAllWaves1->isEnabled());
    e.form1->RemoveAllWaves1->trigger();
    // The erased pixels turn clBlue; the white that was there before does not come back.
    for (int y = 7; y <= 10; ++y)
        EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(10, y), clBlue) << y;
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(10, 6), clWhite);
    EXPECT_EQ(*e.form1->Image1->Picture(), *e.document->WorkBitmap());
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());

    // Chosen again while greyed: nothing happens, not even a repaint of the same pixels.
    const RasterImage erased = *e.document->WorkBitmap();
    // Attached only after the first delete, so the counts cover the second trigger alone.
    QSignalSpy edits(e.document, &document::MapDocument::pixelsChanged);
    QSignalSpy replaced(e.document, &document::MapDocument::pictureReplaced);
    e.form1->RemoveAllWaves1->trigger();
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(replaced.count(), 0);
    EXPECT_EQ(*e.document->WorkBitmap(), erased);

    // A new picture is not the one the last wave was drawn on.
    Press(e.form2->Button2);
    e.Click({3, 3});
    EXPECT_TRUE(e.form1->RemoveAllWaves1->isEnabled());
    e.Import(e.WriteBmp("other.bmp", 20, 20, WhiteLand));
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());
}

TEST(Import, SizesTheViewRecordsTheSizeAndLinksTheSpinner) {
    Editor e;
    EXPECT_EQ(e.form1->Image1->size(), QSize(531, 369));
    e.Import(e.WriteBmp("map.bmp", 60, 45, WhiteLand));
    EXPECT_EQ(e.form1->Image1->size(), QSize(60, 45));
    EXPECT_EQ(e.document->ImportedWidth(), 60);
    EXPECT_EQ(e.document->ImportedHeight(), 45);
    EXPECT_EQ(e.form2->Edit1->text(), "1");
    EXPECT_EQ(e.form2->UpDown1->Associated(), e.form2->Edit1);
    EXPECT_EQ(*e.form1->Image1->Picture(), *e.document->WorkBitmap());
    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(Import, ACancelledDialogChangesNothing) {
    Editor e;
    // An empty optional stands for a dialog the user cancelled.
    e.files.opens.push_back(std::nullopt);
    e.form1->Import1->trigger();
    EXPECT_FALSE(e.document->WorkBitmap() != nullptr);
    EXPECT_EQ(e.form1->Image1->size(), QSize(531, 369));
    EXPECT_TRUE(e.form2->Edit1->text().isEmpty());
    EXPECT_EQ(e.files.unexpected, 0);
}

TEST(Import, AFailedImportKeepsThePreviousPictureAndEverythingAroundIt) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 30, 20, WhiteLand));
    // Sets up what the failed imports must leave alone: a wave that can still be deleted, and a
    // length other than the 1 that a first import puts there.
    Press(e.form2->Button2);
    e.Click({4, 4});
    TypeInto(e.form2->Edit1, "12");
    const RasterImage picture = *e.document->WorkBitmap();
    const RasterImage preview = e.form2->Image2->Picture();

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // none: the file does not exist
        QString error;
    };
    const QString missing = e.Path("missing.bmp");
    // The first has enough bytes to be read and fails on its signature; the second starts with the
    // right one but ends inside the header, which gives the other error.
    const Case cases[] = {
        {"not a bitmap",
         {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Bitmap image is not valid."},
        {"shorter than its header", {'B', 'M', 1, 2, 3}, "Stream read error."},
        {"missing", {}, "Cannot open file " + missing + "."},
    };
    // The cases share one Editor, so the picture has to outlast all three failures in turn; the
    // error list is cleared to judge each alone.
    for (const Case& c : cases) {
        e.boxes.errors.clear();
        QString path = missing;
        if (!c.bytes.empty()) {
            path = e.Path(QString::fromLatin1(c.name) + ".bmp");
            WriteFile(path, c.bytes);
        }
        e.Import(path);
        EXPECT_EQ(e.boxes.errors, std::vector<QString>{c.error}) << c.name;
        EXPECT_EQ(*e.document->WorkBitmap(), picture) << c.name;
        EXPECT_EQ(*e.form1->Image1->Picture(), picture) << c.name;
        EXPECT_EQ(e.form1->Image1->size(), QSize(30, 20)) << c.name;
        EXPECT_EQ(e.document->ImportedWidth(), 30) << c.name;
        EXPECT_EQ(e.form2->Edit1->text(), "12") << c.name;
        EXPECT_EQ(e.form2->Image2->Picture(), preview) << c.name;
        EXPECT_TRUE(e.form1->RemoveAllWaves1->isEnabled()) << c.name;
    }
}

TEST(Import, AnEmptyFileGivesAnEmptyPictureThatTheCommandsAccept) {
    Editor e;
    const QString empty = e.Path("empty.bmp");
    WriteFile(empty, {});
    e.Import(empty);
    // Empty is not the same as absent: the document has a picture of no pixels, so the commands
    // below do not answer that the file is not valid.
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_TRUE(e.document->WorkBitmap()->IsEmpty());
    EXPECT_EQ(e.form1->Image1->size(), QSize(0, 0));
    EXPECT_EQ(e.document->ImportedWidth(), 0);
    Press(e.form2->Button2);
    e.Click({0, 0}); // an empty picture is a picture: the wave draws nothing but completes
    Press(e.form2->Button1);
    const QString target = e.Path("out.bmp");
    e.Export(target);
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(ReadFile(target).empty());
    EXPECT_EQ(e.boxes.messages,
              (std::vector<QString>{kWaveAdded, "BWater: Process Completed Successfully!"}));
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(Drop, ADroppedFileIsImportedAsTheMenuCommandImportsIt) {
    Editor e;
    EXPECT_TRUE(DropFile(*e.form1, e.WriteBmp("dropped.bmp", 25, 15, WhiteLand)));
    ASSERT_TRUE(e.document->WorkBitmap() != nullptr);
    EXPECT_EQ(e.document->WorkBitmap()->Width(), 25);
    EXPECT_EQ(e.form1->Image1->size(), QSize(25, 15));
    EXPECT_EQ(e.form2->Edit1->text(), "1");

    // A file that is no picture fails as the import does, shown in the error box.
    const QString text = e.Path("notes.txt");
    // Fourteen bytes, as long as a BMP file header, so the import fails on the content and not
    // with the read error that the five-byte file gives.
    WriteFile(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'});
    DropFile(*e.form1, text);
    EXPECT_EQ(e.boxes.errors, std::vector<QString>{"Bitmap image is not valid."});
    EXPECT_EQ(e.document->WorkBitmap()->Width(), 25);
}

class Scrolling : public ::testing::Test {
protected:
    // A fixed window size makes the scroll ranges predictable, and the short wait lets the event
    // loop handle the resize before a test reads the bars.
    void SetUp() override {
        e.form1->resize(590, 444);
        QTest::qWait(1);
    }
    QScrollBar* Vertical() { return e.form1->ClientArea->verticalScrollBar(); }
    QScrollBar* Horizontal() { return e.form1->ClientArea->horizontalScrollBar(); }
    Editor e;
};

TEST_F(Scrolling, TheWheelMovesTwentyFivePixelsAndStopsAtTheEnds) {
    e.Import(e.WriteBmp("big.bmp", 1000, 1200, WhiteLand));
    QTest::qWait(1);
    // Leaves room for the steps below; with a shorter range the value would hit the end and the
    // sums would not hold.
    ASSERT_GT(Vertical()->maximum(), 100);
    e.Wheel(+120); // up at the top
    EXPECT_EQ(Vertical()->value(), 0);
    e.Wheel(-120);
    EXPECT_EQ(Vertical()->value(), 25);
    // A notch is 120 units. -60 moves nothing by itself but is kept, and the next -60 completes
    // the notch: 25 + 25 = 50.
    e.Wheel(-60); // half notches add up to one step
    EXPECT_EQ(Vertical()->value(), 25);
    e.Wheel(-60);
    EXPECT_EQ(Vertical()->value(), 50);
    Vertical()->setValue(Vertical()->maximum() - 10);
    e.Wheel(-120); // the last step is shorter
    EXPECT_EQ(Vertical()->value(), Vertical()->maximum());
    e.Wheel(-120);
    EXPECT_EQ(Vertical()->value(), Vertical()->maximum());
    e.Wheel(+120);
    EXPECT_EQ(Vertical()->value(), Vertical()->maximum() - 25);

    const int vertical = Vertical()->value();
    e.Click({1, 1}, Qt::MiddleButton); // the wheel now scrolls sideways
    // Two notches, 2 * 25 = 50, on the horizontal bar only; the vertical bar keeps its value.
    e.Wheel(-240);
    EXPECT_EQ(Horizontal()->value(), 50);
    EXPECT_EQ(Vertical()->value(), vertical);
    e.Wheel(+120);
    EXPECT_EQ(Horizontal()->value(), 25);
    e.Click({1, 1}, Qt::MiddleButton);
    // The vertical bar was left 25 short of its end, so one notch reaches it exactly.
    e.Wheel(-120);
    EXPECT_EQ(Vertical()->value(), Vertical()->maximum());
}

TEST_F(Scrolling, AHorizontalWheelScrollsSidewaysWhateverTheVerticalWheelDoes) {
    e.Import(e.WriteBmp("wide.bmp", 1200, 1000, WhiteLand));
    QTest::qWait(1);
    ASSERT_GT(Horizontal()->maximum(), 100);
    e.HorizontalWheel(+120); // left at the left end
    EXPECT_EQ(Horizontal()->value(), 0);
    e.HorizontalWheel(-120);
    EXPECT_EQ(Horizontal()->value(), 25);
    e.HorizontalWheel(-60); // part turns add up
    EXPECT_EQ(Horizontal()->value(), 25);
    e.HorizontalWheel(-60);
    EXPECT_EQ(Horizontal()->value(), 50);
    EXPECT_EQ(Vertical()->value(), 0);
    Horizontal()->setValue(Horizontal()->maximum() - 10);
    e.HorizontalWheel(-120); // the last step is shorter
    EXPECT_EQ(Horizontal()->value(), Horizontal()->maximum());
    // With the vertical wheel switched to sideways, the horizontal one stays sideways.
    e.Click({1, 1}, Qt::MiddleButton);
    // Two notches back from the end; the middle press changes the vertical wheel only.
    e.HorizontalWheel(+240);
    EXPECT_EQ(Horizontal()->value(), Horizontal()->maximum() - 50);
    EXPECT_EQ(Vertical()->value(), 0);
}

TEST_F(Scrolling, AnAxisThatFitsDoesNotScrollAndTheWheelNeverTurnsToTheOther) {
    e.Wheel(-120); // the designed view fits the window
    EXPECT_EQ(Vertical()->value(), 0);
    EXPECT_EQ(Vertical()->maximum(), 0);
    e.Import(e.WriteBmp("tall.bmp", 100, 2000, WhiteLand));
    QTest::qWait(1);
    // The picture is 100 wide and fits, so the sideways wheel has nowhere to go, and the vertical
    // bar must not take the event though it has room.
    e.Click({1, 1}, Qt::MiddleButton);
    e.Wheel(-120);
    EXPECT_EQ(Horizontal()->value(), 0);
    EXPECT_EQ(Vertical()->value(), 0);
}

TEST_F(Scrolling, ThePointerReadoutIsInClientCoordinates) {
    e.Import(e.WriteBmp("big.bmp", 1000, 1200, WhiteLand));
    QTest::qWait(1);
    e.MovePointer({0, 0});
    EXPECT_EQ(e.form2->Label8->text(), "X: 0");
    EXPECT_EQ(e.form2->Label9->text(), "Y: 0");
    Vertical()->setValue(100);
    Horizontal()->setValue(30);
    // The pointer position is in the view's coordinates and the readout is that less the scroll
    // offset: 30 - 30 and 100 - 100 here, 45 - 30 = 15 and 250 - 100 = 150 below.
    e.MovePointer({30, 100}); // the top-left visible pixel of the view
    EXPECT_EQ(e.form2->Label8->text(), "X: 0");
    EXPECT_EQ(e.form2->Label9->text(), "Y: 0");
    e.form2->hide(); // the labels follow the pointer all the same
    e.MovePointer({45, 250});
    EXPECT_EQ(e.form2->Label8->text(), "X: 15");
    EXPECT_EQ(e.form2->Label9->text(), "Y: 150");
}

TEST(Cursor, TheCrossShowsWhilePlacementIsArmedFromTheNextMoveOn) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 20, 20, WhiteLand));
    e.MovePointer({2, 2});
    EXPECT_EQ(e.form1->Image1->cursor().shape(), Qt::ArrowCursor);
    Press(e.form2->Button2);
    e.MovePointer({3, 3});
    EXPECT_EQ(e.form1->Image1->cursor().shape(), Qt::CrossCursor);
    // This click places the wave and disarms, yet the cross stays until the pointer next moves, so
    // a check right after a click still sees the old shape.
    e.Click({3, 3});
    EXPECT_EQ(e.form1->Image1->cursor().shape(), Qt::CrossCursor);
    e.MovePointer({4, 4});
    EXPECT_EQ(e.form1->Image1->cursor().shape(), Qt::ArrowCursor);
}

TEST(MainWindow, HasTheDesignedCaptionPlaceSizeAndMenu) {
    Editor e;
    QTest::qWait(10);
    EXPECT_EQ(e.form1->windowTitle(), "Tidemoor by Quillane");
    EXPECT_EQ(e.form1->frameGeometry().topLeft(), QPoint(376, 198));
    EXPECT_EQ(e.form1->frameGeometry().size(), QSize(590, 444));

    QStringList bar;
    for (QAction* a : e.form1->MainMenu1->actions())
        bar << a->text();
    // The designed items keep their places; Edit (undo and redo), View and Help follow them.
    EXPECT_EQ(bar, (QStringList{"&File", "&Water Image", "&Delete Last Wave", "&Edit", "&View",
                                "&Help"}));
    QStringList file, water;
    for (QAction* a : e.form1->FIle1->actions())
        file << a->text();
    for (QAction* a : e.form1->WaterImage1->actions())
        water << a->text();
    EXPECT_EQ(file, (QStringList{"&Show Settings Panel", "&Close"}));
    EXPECT_EQ(water,
              (QStringList{"&Import", "&Export", "Export C&opy...", "&Check Map", "Clean &Up..."}));
    EXPECT_EQ(e.form1->RemoveAllWaves1->menu(), nullptr); // a command on the bar itself
    // No designed item has a shortcut; only those added after them (Export Copy, Undo, Redo,
    // Place Waves, View's, the zoom keys) do.
    const QAction* added[] = {e.form1->ExportCopy1, e.form1->Undo1,       e.form1->Redo1,
                              e.form1->PlaceWaves1, e.form1->WaveArrows1, e.form1->Waves1,
                              e.form1->Overview1,   e.form1->ZoomInKey,   e.form1->ZoomOutKey};
    // Every action below the form is checked except the listed ones, so a new action with a
    // shortcut has to be added to the list.
    for (QAction* a : e.form1->findChildren<QAction*>()) {
        if (std::find(std::begin(added), std::end(added), a) == std::end(added)) {
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
        }
    }
    // Shown as a radio item, checked, yet it can be cleared.
    EXPECT_TRUE(e.form1->ShowSettingsPanel1->isChecked());
    ASSERT_NE(e.form1->ShowSettingsPanel1->actionGroup(), nullptr);
    // isExclusive() is also true for the ExclusiveOptional policy, which lets the checked item be
    // cleared; with plain Exclusive the panel could not be hidden by its own item.
    EXPECT_TRUE(e.form1->ShowSettingsPanel1->actionGroup()->isExclusive());
}

TEST(MainWindow, ShowSettingsPanelFollowsItsMarkEvenAfterThePanelWasClosed) {
    Editor e;
    ASSERT_TRUE(e.form2->isVisible());
    // Closing leaves the mark set, so mark and panel disagree until the next trigger, which only
    // clears the mark; it takes a second trigger to show the panel.
    e.form2->close(); // its own close box only hides it
    EXPECT_FALSE(e.form2->isVisible());
    EXPECT_TRUE(e.form1->ShowSettingsPanel1->isChecked());
    e.form1->ShowSettingsPanel1->trigger(); // clears the mark, hides the hidden panel
    EXPECT_FALSE(e.form1->ShowSettingsPanel1->isChecked());
    EXPECT_FALSE(e.form2->isVisible());
    e.form1->ShowSettingsPanel1->trigger();
    EXPECT_TRUE(e.form1->ShowSettingsPanel1->isChecked());
    EXPECT_TRUE(e.form2->isVisible());
    e.form1->ShowSettingsPanel1->trigger();
    EXPECT_FALSE(e.form2->isVisible());
}

TEST(MainWindow, CloseClosesOnlyTheMainWindowAndThePanelDoesNotHoldTheProgram) {
    Editor e;
    // Qt quits when the last window with this attribute closes, so without it an open panel does
    // not keep the program running.
    EXPECT_FALSE(e.form2->testAttribute(Qt::WA_QuitOnClose));
    e.form1->Close1->trigger();
    EXPECT_FALSE(e.form1->isVisible());
}

} // namespace
} // namespace tidemoor::ui::test

namespace tidemoor::ui::test {
namespace {

TEST(Placement, EscEndsAnArmedPlacementInEitherWindowAndDoesNothingOtherwise) {
    // Each row gives the clicks that lead to a placement state, the state itself and the one Esc
    // must leave. The loop runs each row with the main window active and again with the panel
    // active.
    struct Case {
        const char* name;
        bool custom;
        int clicksAfterArming; // presses on the map after Add Wave (-1: never armed)
        bool quickWaveBetween; // a quick wave placed while a first point is pending
        PlacementState before; // the row of the placement table Esc is pressed in
        PlacementState after;
    };
    // The states are built one from another, so each names only what differs from the one it
    // copies. A fresh state awaits its first point, so pending has to clear that flag.
    const PlacementState idle{};
    PlacementState armed = idle;
    armed.AddWaveArmed = true;
    PlacementState customArmed = armed;
    customArmed.CustomMode = true;
    PlacementState pending = customArmed;
    pending.AwaitingFirstPoint = false;
    pending.FirstPoint = {4, 5};
    PlacementState customIdle = idle;
    customIdle.CustomMode = true;
    PlacementState pendingDisarmed = pending;
    pendingDisarmed.AddWaveArmed = false;
    pendingDisarmed.CustomMode = false;
    // The length is 1 after the import, so a quick wave north from (7, 7) ends at (7, 6).
    pendingDisarmed.LastWave = {{7, 7}, {7, 6}};
    // Esc acts only while armed. In the last row a point is pending but the quick wave has
    // disarmed, so Esc must leave all as it was. Custom mode survives Esc in each row where it is
    // on.
    const Case cases[] = {
        {"idle", false, -1, false, idle, idle},
        {"armed for a quick wave", false, 0, false, armed, idle},
        {"armed for a custom wave", true, 0, false, customArmed, customIdle},
        {"first point pending", true, 1, false, pending, customIdle},
        {"first point pending, not armed", true, 1, true, pendingDisarmed, pendingDisarmed},
    };
    for (const Case& c : cases) {
        for (const bool inPanel : {false, true}) {
            Editor e;
            e.Import(e.WriteBmp("map.bmp", 20, 20, WhiteLand));
            if (c.custom)
                Press(e.form2->CheckBox1);
            if (c.clicksAfterArming >= 0) {
                Press(e.form2->Button2);
                if (c.clicksAfterArming > 0)
                    e.Click({4, 5});
            }
            if (c.quickWaveBetween) {
                Press(e.form2->CheckBox1); // Custom off: the next press places a quick wave
                e.Click({7, 7});
            }
            // Stops here if the clicks did not reach the intended state, as the check after Esc
            // would then prove nothing.
            ASSERT_EQ(e.document->Placement(), c.before) << c.name;
            const RasterImage picture = *e.document->WorkBitmap();
            QWidget* window = inPanel ? static_cast<QWidget*>(e.form2) : e.form1;
            ASSERT_TRUE(Activate(window));
            PressKey(Qt::Key_Escape); // to whatever has the focus in that window
            EXPECT_EQ(e.document->Placement(), c.after) << c.name << (inPanel ? " (panel)" : "");
            EXPECT_EQ(*e.document->WorkBitmap(), picture) << c.name;
            // Only the quick wave of the setup gives a message; Esc itself says nothing.
            EXPECT_EQ(e.boxes.messages.size(), c.quickWaveBetween ? 1u : 0u) << c.name;
        }
    }
}

} // namespace
} // namespace tidemoor::ui::test

namespace tidemoor::ui::test {
namespace {

QRgb ViewPixel(Editor& e, QPoint at) {
    // Grabs the widget as it is painted, with the mark over it; Picture() and WorkBitmap() hold
    // only the image.
    return e.form1->Image1->grab().toImage().pixel(at);
}

TEST(Placement, AddWaveLooksPressedWhileArmedAndAPendingFirstPointIsMarkedOnTheView) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 40, 30, WhiteLand));
    EXPECT_FALSE(e.form2->Button2->isDown());
    Press(e.form2->Button2);
    EXPECT_TRUE(e.form2->Button2->isDown());
    Press(e.form2->Button2); // not a toggle: a second press keeps it armed
    EXPECT_TRUE(e.form2->Button2->isDown());
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    e.Click({20, 20});
    EXPECT_FALSE(e.form2->Button2->isDown()) << "a placed wave disarms";

    Press(e.form2->CheckBox1);
    Press(e.form2->Button2);
    EXPECT_EQ(e.form1->Image1->Mark(), std::nullopt);
    e.Click({10, 12});
    EXPECT_EQ(e.form1->Image1->Mark(), (Point{10, 12}));
    // Drawn over the view beside the pixel, never into the picture.
    EXPECT_EQ(ViewPixel(e, {6, 13}), qRgb(0, 0, 0));
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(6, 13), clWhite);
    // The wave runs along row 12 from x = 10 to 30 and does not touch (6, 13), so a white pixel
    // there shows that the mark is gone.
    e.Click({30, 12});
    EXPECT_EQ(e.form1->Image1->Mark(), std::nullopt) << "the second click ends it";
    EXPECT_EQ(ViewPixel(e, {6, 13}), qRgb(255, 255, 255));

    Press(e.form2->Button2);
    e.Click({10, 12});
    EXPECT_EQ(e.form1->Image1->Mark(), (Point{10, 12}));
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(e.form1->Image1->Mark(), std::nullopt) << "Esc drops it";
    EXPECT_FALSE(e.form2->Button2->isDown());
    EXPECT_EQ(ViewPixel(e, {6, 13}), qRgb(255, 255, 255));
}

// Arms a quick wave, or a Custom wave with its first point taken at (4, 5).
void ArmPlacement(Editor& e, bool custom) {
    e.Import(e.WriteBmp("map.bmp", 40, 30, WhiteLand));
    if (custom)
        Press(e.form2->CheckBox1);
    Press(e.form2->Button2);
    // In Custom mode one click leaves the placement armed with its point held, so a test can go on
    // with the second click or with Esc.
    if (custom)
        e.Click({4, 5});
}

TEST(Placement, EscThatClosesAListAMenuOrADialogOnlyClosesIt) {
    struct Case {
        const char* name;
        // Opens it as a person does and gives back the window that opened.
        std::function<QWidget*(Editor&)> open;
    };
    // Gives back a function because each case opens the list in an Editor made later. The inner
    // lambda copies key and modifiers, since the outer call has ended by then.
    const auto openList = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        return [=](Editor& e) -> QWidget* {
            if (!GiveFocus(e.form2->ComboBox1))
                return nullptr;
            PressKey(key, modifiers);
            // The list shows in a popup window of its own, and that is the window which must
            // vanish, not the panel.
            return e.form2->ComboBox1->view()->window();
        };
    };
    const Case cases[] = {
        {"the direction list opened by Alt+Down", openList(Qt::Key_Down, Qt::AltModifier)},
        {"the direction list opened by F4", openList(Qt::Key_F4, Qt::NoModifier)},
        {"the File menu opened by a click",
         [](Editor& e) -> QWidget* {
             if (!Activate(e.form1))
                 return nullptr;
             QMenuBar* bar = e.form1->MainMenu1;
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                               bar->actionGeometry(e.form1->FIle1->menuAction()).center());
             return e.form1->FIle1;
         }},
        {"a dialog over the panel",
         [](Editor& e) -> QWidget* {
             auto* dialog = new QDialog(e.form2); // the panel owns it
             // open() returns at once, unlike exec(), so the test can go on to send Esc while the
             // dialog is up.
             dialog->open();
             return Activate(dialog) ? dialog : nullptr;
         }},
    };
    for (const Case& c : cases) {
        for (const bool custom : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (custom ? ", Custom point pending" : ", armed"));
            Editor e;
            ArmPlacement(e, custom);
            const PlacementState before = e.document->Placement();
            QWidget* opened = c.open(e);
            ASSERT_NE(opened, nullptr) << "the platform gives no focus here";
            // Without this an opener that showed nothing would pass the check that Esc closed it.
            ASSERT_TRUE(opened->isVisible());

            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(opened->isVisible()) << "Esc closes it";
            EXPECT_EQ(e.document->Placement(), before) << "and does nothing else";
            EXPECT_TRUE(e.form2->Button2->isDown());

            // The next click on the map places the wave as if nothing had come between.
            e.Click({30, 20});
            EXPECT_EQ(e.boxes.messages, std::vector<QString>{kWaveAdded});
            // A Custom wave starts at the pending point and ends at the click; a quick wave starts
            // at the click itself.
            EXPECT_EQ(e.document->Placement().LastWave.start,
                      custom ? (Point{4, 5}) : (Point{30, 20}));
            // Pixel (4, 5) is drawn on only when the pending point was used, which tells the two
            // cases apart in the picture.
            EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(4, 5) != clWhite, custom);
        }
    }
}

TEST(Placement, EscThatNothingElseTakesEndsThePlacementWhereverTheFocusIs) {
    struct Case {
        const char* name;
        QWidget* (*focus)(Editor&);
    };
    const Case cases[] = {
        {"the direction picker", [](Editor& e) -> QWidget* { return e.form2->ComboBox1; }},
        {"Add Wave", [](Editor& e) -> QWidget* { return e.form2->Button2; }},
        {"the length", [](Editor& e) -> QWidget* { return e.form2->Edit1; }},
        {"the map's scroll area", [](Editor& e) -> QWidget* { return e.form1->ClientArea; }},
    };
    for (const Case& c : cases) {
        for (const bool custom : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (custom ? ", Custom point pending" : ", armed"));
            Editor e;
            ArmPlacement(e, custom);
            // Stops when the focus was not given, as Esc would then not be tested on the control
            // the case names.
            ASSERT_TRUE(GiveFocus(c.focus(e)));
            PressKey(Qt::Key_Escape);
            EXPECT_FALSE(e.document->Placement().AddWaveArmed);
            // Unlike an Esc that closes a list or dialog, this one also drops a pending point, so
            // the next wave starts afresh.
            EXPECT_TRUE(e.document->Placement().AwaitingFirstPoint);
            EXPECT_EQ(e.document->Placement().CustomMode, custom) << "Custom stays as it is";
            EXPECT_FALSE(e.form2->Button2->isDown());
            e.Click({30, 20});
            EXPECT_TRUE(e.boxes.messages.empty()) << "nothing is armed any more";
        }
    }
}

TEST(Placement, AddWaveLooksPressedWhileArmedWhateverHasTheFocus) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 40, 30, WhiteLand));
    ASSERT_TRUE(Activate(e.form2));
    // Custom goes first, so Add Wave is the last control pressed and has the focus when the checks
    // begin.
    Press(e.form2->CheckBox1);
    Press(e.form2->Button2);
    ASSERT_TRUE(e.form2->Button2->hasFocus()) << "the press gave it the focus";
    ASSERT_TRUE(e.form2->Button2->isDown());

    // The first click on the map: the main window becomes active, the panel's focus goes.
    ASSERT_TRUE(Activate(e.form1));
    e.Click({5, 5});
    ASSERT_TRUE(e.document->Placement().AddWaveArmed);
    EXPECT_TRUE(e.form2->Button2->isDown()) << "the main window has the focus";
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
    EXPECT_TRUE(e.form2->Button2->isDown()) << "another control of the panel has the focus";
    // Zoomed in, Add Wave is unavailable while the placement stays armed.
    Press(e.form2->Button4);
    ASSERT_FALSE(e.form2->Button2->isEnabled());
    EXPECT_TRUE(e.form2->Button2->isDown()) << "disabled while armed";
    Press(e.form2->Button5);
    ASSERT_TRUE(e.form2->Button2->isEnabled());
    EXPECT_TRUE(e.form2->Button2->isDown()) << "available again";
    // A press that slides off the button and is let go elsewhere clicks nothing.
    const QPoint outside(e.form2->Button2->width() + 10, 5);
    // A press sets the button's down state itself and sliding off clears it, and no click follows
    // on release, so the pressed look has to be restored without one.
    QTest::mousePress(e.form2->Button2, Qt::LeftButton);
    // The move is built by hand to say that the left button is held, with no button changed by the
    // move itself.
    QMouseEvent slide(QEvent::MouseMove, QPointF(outside),
                      QPointF(e.form2->Button2->mapToGlobal(outside)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(e.form2->Button2, &slide);
    QTest::mouseRelease(e.form2->Button2, Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_TRUE(e.form2->Button2->isDown()) << "a press let go off the button";
    const QImage armedLook = e.form2->Button2->grab().toImage();

    e.Click({20, 10}); // the second point: the wave is placed and placement ends
    ASSERT_EQ(e.boxes.messages, std::vector<QString>{kWaveAdded});
    EXPECT_FALSE(e.form2->Button2->isDown());
    // Compares the painted image too, since the look could stay behind although isDown() changed.
    EXPECT_NE(e.form2->Button2->grab().toImage(), armedLook) << "the look follows";
}

} // namespace
} // namespace tidemoor::ui::test
