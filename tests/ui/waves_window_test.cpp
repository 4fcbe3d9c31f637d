// View -> Wave Arrows and View -> Waves: the menu, the arrows over the map, and the list of waves
// with its keys, its removal and its selection shown on the map.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "ui/main/MapView.h"
#include "ui/view/DisplayImage.h"
#include "ui/waves/WaveTableModel.h"
#include "ui/waves/WavesWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <algorithm>

namespace tidemoor::ui::test {
namespace {

// Indices into kWaveDirections, which are also the item numbers of the panel's direction picker,
// so one number picks the direction and names the marker's colour in the checks.
constexpr int kEast = 3, kSouth = 4, kWest = 6;

// Picture painter for WriteBmp that ignores the position: a plain water map, on which a removed
// marker must leave clBlue behind.
TColor Water(int, int) {
    return clBlue;
}

// One wave to place: the map pixel to click, the index of its direction, and its length in pixels
// with the marker counted in.
struct Wave {
    QPoint at;
    int direction;
    int length;
};

// Add Wave with the panel's direction and length, then a click on the map.
void PlaceQuickWave(Editor& e, const Wave& wave) {
    e.form2->ComboBox1->setCurrentIndex(wave.direction);
    TypeInto(e.form2->Edit1, QString::number(wave.length));
    // The button only arms the placement. Direction and length are set before it, so that the
    // click on the map finds both ready.
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click(wave.at);
}

WavesWindow& Waves(Editor& e) {
    return e.windows->Waves;
}

QStringList RowTexts(Editor& e, int row) {
    QStringList texts;
    // Reads the cells through the model rather than the table, so the texts do not depend on
    // scrolling or on what is selected.
    const WaveTableModel& model = *Waves(e).Model;
    for (int column = 0; column < model.columnCount(); ++column)
        texts << model.index(row, column).data().toString();
    return texts;
}

// Each row's cells but the notes, which a test of their own reads.
QStringList Rows(Editor& e) {
    QStringList rows;
    // mid(0, Notes) keeps the columns before the notes. The stray column is the last of them and
    // is empty for an ordinary wave, so a joined row ends in a space: "South 30 10 6 placed ".
    for (int row = 0; row < Waves(e).Model->rowCount(); ++row)
        rows << RowTexts(e, row).mid(0, WaveTableModel::Notes).join(' ');
    return rows;
}

// View -> Waves by its shortcut, pressed in the main window.
void OpenWavesWindow(Editor& e) {
    // A failed ASSERT returns from this helper alone; the calling test records the failure but
    // runs on.
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(Waves(e).isVisible());
    // Activation can arrive after the window is shown. Without the wait, the keys a test presses
    // next could still go to the main window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Waves(e); }));
}

QRgb ViewPixel(Editor& e, QPoint at) {
    // Renders the whole map widget, parts scrolled out of sight included, with arrows and marks on
    // top. Picture()->ReadPixel gives the bare picture instead. Unzoomed, a view pixel has the
    // coordinates of its picture pixel.
    return e.form1->Image1->grab().toImage().pixel(at);
}

TEST(ViewMenu, FollowsEditWithItsItemsShortcutsAndAccessLetters) {
    Editor e;
    QStringList items;
    for (QAction* a : e.form1->ViewMenu1->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"Wave &Arrows", "&Waves", "&Overview"}));
    const QList<QAction*> bar = e.form1->MainMenu1->actions();
    // The place is compared with that of the Edit menu and not with a fixed number, so a menu
    // added further left does not break the test.
    EXPECT_EQ(bar.indexOf(e.form1->ViewMenu1->menuAction()),
              bar.indexOf(e.form1->EditMenu1->menuAction()) + 1);
    EXPECT_TRUE(e.form1->WaveArrows1->isCheckable());
    EXPECT_FALSE(e.form1->WaveArrows1->isChecked());
    EXPECT_EQ(e.form1->WaveArrows1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(e.form1->Waves1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(e.form1->Overview1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_3));
    EXPECT_FALSE(Waves(e).isVisible()) << "the list starts hidden";

    // Alt+V opens the menu, A and W choose its items.
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), e.form1->ViewMenu1);
    PressKey(Qt::Key_A);
    EXPECT_TRUE(e.form1->WaveArrows1->isChecked());
    EXPECT_TRUE(e.form1->Image1->ShowsArrows());
    // Choosing an item closed the menu, so the main window is made active again before Alt+V is
    // pressed a second time.
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_V, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), e.form1->ViewMenu1);
    PressKey(Qt::Key_W);
    EXPECT_TRUE(Waves(e).isVisible());
    EXPECT_EQ(Waves(e).windowTitle(), "Waves");

    // Ctrl+1 switches the arrows from any window, the list of waves included.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Waves(e); }));
    // The arrows are on since the menu's A above, so this press turns them off, and the one from
    // the panel below turns them on again.
    PressKey(Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(e.form1->Image1->ShowsArrows());
    ASSERT_TRUE(Activate(e.form2));
    PressKey(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(e.form1->Image1->ShowsArrows());
}

TEST(WaveArrows, ShowOverTheMapAndFollowEditsButNeverReachTheExport) {
    // Indexed by the loop's bool: [false] holds the file written with the arrows off, [true] the
    // one with them on. Both runs make the same edits, so the arrows are the one difference.
    std::vector<std::uint8_t> exported[2];
    for (const bool arrows : {false, true}) {
        Editor e;
        e.Import(e.WriteBmp("water.bmp", 40, 30, Water));
        if (arrows) {
            ASSERT_TRUE(Activate(e.form1));
            PressKey(Qt::Key_1, Qt::ControlModifier);
        }
        PlaceQuickWave(e, {{20, 15}, kEast, 5});
        // Beside the marker, inside the arrow's head: water in the picture.
        const QRgb beside = ViewPixel(e, {21, 18});
        EXPECT_EQ(beside, arrows ? ToQRgb(kWaveDirections[kEast].markerColor) : ToQRgb(clBlue));
        e.form1->Undo1->trigger();
        EXPECT_EQ(ViewPixel(e, {21, 18}), ToQRgb(clBlue)) << "the arrow goes with its wave";
        e.form1->Redo1->trigger();
        EXPECT_EQ(ViewPixel(e, {21, 18}), beside);
        e.Export(e.Path("map.bmp"));
        exported[arrows] = ReadFile(e.Path("map.bmp"));
        ASSERT_FALSE(exported[arrows].empty());
    }
    // The files must match byte for byte: the arrows are painted on the view and leave the picture
    // as it was.
    EXPECT_EQ(exported[true], exported[false]);
}

TEST(WavesWindow, ListsWavesInOrderAndFollowsEditsUndoRedoAndImport) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 60, 40, Water));
    // This wave is placed before the list opens and the next two while it is open, so both the
    // first reading and the later updates are covered.
    PlaceQuickWave(e, {{30, 10}, kSouth, 6});
    OpenWavesWindow(e);
    EXPECT_EQ(QApplication::focusWidget(), Waves(e).Table) << "the table takes the keys";
    EXPECT_EQ(Rows(e), QStringList{"South 30 10 6 placed "});

    // Rows in the order of y, then x.
    PlaceQuickWave(e, {{50, 30}, kWest, 4});
    // Placed last but listed first: it shares y = 10 with the South wave, and its x of 5 comes
    // before 30. The undo below therefore takes away row 0, as it follows the order of placing and
    // not that of the rows.
    PlaceQuickWave(e, {{5, 10}, kEast, 5});
    EXPECT_EQ(Rows(e), (QStringList{"East 5 10 5 placed ", "South 30 10 6 placed ",
                                    "West 50 30 4 placed "}));
    e.form1->Undo1->trigger();
    EXPECT_EQ(Rows(e), (QStringList{"South 30 10 6 placed ", "West 50 30 4 placed "}));
    e.form1->Redo1->trigger();
    EXPECT_EQ(Rows(e).size(), 3);
    EXPECT_EQ(RowTexts(e, 0), (QStringList{"East", "5", "10", "5", "placed", "", ""}));

    // An exported map keeps no history: its waves are found, with their runs of path red.
    e.Export(e.Path("map.bmp"));
    EXPECT_EQ(Rows(e),
              (QStringList{"East 5 10 5 found ", "South 30 10 6 found ", "West 50 30 4 found "}));

    // Another picture: a found wave, and a square of marker colour whose markers are stray.
    const TColor east = kWaveDirections[kEast].markerColor;
    // The marker at (3, 2) has red at x = 4, 5 and 6, so its length is 4 with the marker counted.
    // The square covers x 10..12 and y 6..8.
    e.Import(e.WriteBmp("found.bmp", 20, 12, [&](int x, int y) {
        if (y == 2 && x == 3)
            return east;
        if (y == 2 && x > 3 && x < 7)
            return clRed;
        return x >= 10 && x < 13 && y >= 6 && y < 9 ? east : clBlue;
    }));
    // One wave with a path and the nine markers of the square. Row 1 is the square's first pixel
    // by y, then x, and row 9 its last; with no red beside them their length is 1.
    ASSERT_EQ(Waves(e).Model->rowCount(), 10);
    EXPECT_EQ(RowTexts(e, 0), (QStringList{"East", "3", "2", "4", "found", "", ""}));
    EXPECT_EQ(RowTexts(e, 1), (QStringList{"East", "10", "6", "1", "found", "yes", ""}));
    EXPECT_EQ(RowTexts(e, 9), (QStringList{"East", "12", "8", "1", "found", "yes", ""}));
    EXPECT_TRUE(e.boxes.errors.empty());
}

// The notes column and Check Map's counts, on waves placed through the windows and waves found
// in the picture: what the history knows (the pixel under a placed marker, a path cut at the
// edge) goes with it when an export ends the history.
TEST(WavesWindow, NotesTellWhatMayBeWrongWithAWave) {
    Editor e;
    const TColor north = kWaveDirections[0].markerColor, east = kWaveDirections[kEast].markerColor;
    // The single pixels are tested before the split into land (x < 10) and water, since the first
    // match decides the colour.
    e.Import(e.WriteBmp("coast.bmp", 40, 20, [&](int x, int y) {
        if (x == 4 && y == 15)
            return north; // found on land, red after it
        if (x == 4 && (y == 14 || y == 13))
            return clRed;
        if (x == 30 && y == 15)
            return east; // dirt: a marker with no path
        if (x == 20 && y == 17)
            return east; // found, its red running West
        if (y == 17 && x >= 17 && x < 20)
            return clRed;
        return x < 10 ? clWhite : clBlue;
    }));
    PlaceQuickWave(e, {{2, 5}, kEast, 5});   // its marker on land
    // The map is 40 wide, so a path that starts at x = 35 has columns 35..39 left: the "5 of 10"
    // in the note.
    PlaceQuickWave(e, {{35, 3}, kEast, 10}); // 5 of its 10 pixels inside
    // The box switches to custom waves, which take two clicks on the map: the first sets the
    // marker and the second the end of the path. It is clicked again afterwards to go back to
    // quick waves.
    QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
    e.form2->ComboBox1->setCurrentIndex(kSouth);
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({25, 8});
    e.Click({25, 2}); // a South marker on a path running North
    QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
    OpenWavesWindow(e);
    // One text a row, "x,y: note", with nothing after the colon and space when the wave has no
    // note.
    const auto notes = [&] {
        QStringList out;
        for (int row = 0; row < Waves(e).Model->rowCount(); ++row)
            out << RowTexts(e, row)[WaveTableModel::X] + "," + RowTexts(e, row)[WaveTableModel::Y] +
                       ": " + RowTexts(e, row)[WaveTableModel::Notes];
        return out;
    };
    // The rows go by y, then x: the y values are 3, 5, 8, 15, 15 and 17, and the two waves on row
    // 15 are told apart by x = 4 and x = 30.
    EXPECT_EQ(notes(), (QStringList{"35,3: cut at the edge: 5 of 10", "2,5: on land",
                                    "25,8: against its path", "4,15: on land", "30,15: no path",
                                    "20,17: against its path"}));
    const auto checkMap = [&] {
        // Cleared first, so that the count below covers this call's boxes and not those of an
        // earlier check.
        e.boxes.messages.clear();
        e.form1->CheckMap1->trigger();
        // Anything but exactly one message gives an empty string, which fails the checks on its
        // start and end instead of reading a box that is not there.
        return e.boxes.messages.size() == 1 ? e.boxes.messages[0] : QString();
    };
    const QString counts = checkMap();
    EXPECT_TRUE(counts.startsWith("Land: ")) << counts.toStdString();
    // Six waves with one note each: (2, 5) and (4, 15) on land, (35, 3) cut, (30, 15) without a
    // path, (25, 8) and (20, 17) against theirs.
    EXPECT_TRUE(counts.endsWith("\n\nNotes on waves:\n    on land: 2\n    cut at the edge: 1\n"
                                "    no path: 1\n    against its path: 2"))
        << counts.toStdString();

    e.form1->Undo1->trigger(); // the two-click wave goes
    EXPECT_TRUE(checkMap().endsWith("    no path: 1\n    against its path: 1"));

    // A map read back knows no history: the cut wave is whole as far as the file tells.
    e.Export(e.Path("map.bmp"));
    // Five rows now, as the wave at (25, 8) was undone before the export. The one at (35, 3) keeps
    // its row but loses its note, since the asked length of 10 is not in the file.
    EXPECT_EQ(notes(), (QStringList{"35,3: ", "2,5: on land", "4,15: on land", "30,15: no path",
                                    "20,17: against its path"}));
    EXPECT_TRUE(e.boxes.errors.empty());
}

// Three waves placed, the second by y taken out by keys in the list, then exported.
std::vector<std::uint8_t> ExportAfterRemovingTheSecond(Editor& e) {
    e.Import(e.WriteBmp("water.bmp", 60, 40, Water));
    PlaceQuickWave(e, {{5, 5}, kEast, 5});
    PlaceQuickWave(e, {{30, 12}, kSouth, 6});
    PlaceQuickWave(e, {{50, 30}, kWest, 4});
    OpenWavesWindow(e);
    // End puts the selection on the last row, so the first row being selected afterwards is the
    // work of Home.
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_Home);
    EXPECT_EQ(Waves(e).SelectedMarker(), (Point{5, 5})) << "Home selects the first row";
    PressKey(Qt::Key_Down);
    EXPECT_EQ(Waves(e).SelectedMarker(), (Point{30, 12}));
    EXPECT_TRUE(Waves(e).RemoveButton->isEnabled());
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(Rows(e), (QStringList{"East 5 5 5 placed ", "West 50 30 4 placed "}));
    // The undo text is in the singular for one wave; removing two in one go gives "Remove Waves"
    // in the test of the button below.
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Remove Wave");
    e.Export(e.Path("removed.bmp"));
    return ReadFile(e.Path("removed.bmp"));
}

TEST(WavesWindow, DeleteOnTheSelectedRowRemovesThatWaveAsOneStep) {
    Editor e;
    const std::vector<std::uint8_t> removed = ExportAfterRemovingTheSecond(e);

    // The reference: a second editor in which the removed wave was never placed. Equal files show
    // that the removal leaves no trace in the picture.
    Editor other;
    other.Import(other.WriteBmp("water.bmp", 60, 40, Water));
    PlaceQuickWave(other, {{5, 5}, kEast, 5});
    PlaceQuickWave(other, {{50, 30}, kWest, 4});
    other.Export(other.Path("two.bmp"));
    // Two empty results would compare as equal, so the file must have content before the
    // comparison means anything.
    ASSERT_FALSE(removed.empty());
    EXPECT_EQ(removed, ReadFile(other.Path("two.bmp")));
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(WavesWindow, TheRemoveButtonRemovesSeveralAndUndoBringsThemBack) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 60, 40, Water));
    PlaceQuickWave(e, {{5, 5}, kEast, 5});
    PlaceQuickWave(e, {{30, 12}, kSouth, 6});
    PlaceQuickWave(e, {{50, 30}, kWest, 4});
    // A copy of the picture with all three waves, taken before the removal and held against the
    // working picture after the undo.
    const RasterImage placed = *e.document->WorkBitmap();
    OpenWavesWindow(e);
    PressKey(Qt::Key_Home);
    // Shift extends the selection from row 0 to row 1, so the button has two waves to remove.
    PressKey(Qt::Key_Down, Qt::ShiftModifier);
    QPushButton* remove = Waves(e).RemoveButton;
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(Rows(e), QStringList{"West 50 30 4 placed "});
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Remove Waves");
    // A single undo must bring back both waves: removing several is one step in the history.
    e.form1->Undo1->trigger();
    EXPECT_EQ(*e.document->WorkBitmap(), placed);
    EXPECT_EQ(Rows(e).size(), 3);
}

// Four waves, one a row, the last placed on the last row: the one Delete Last Wave would erase.
const Wave kFour[] = {
    {{5, 5}, kEast, 5}, {{30, 12}, kSouth, 6}, {{50, 30}, kWest, 4}, {{10, 35}, kEast, 5}};

// The four waves placed on water, and the list opened with the keys in its table.
void OpenWithFourWaves(Editor& e) {
    e.Import(e.WriteBmp("water.bmp", 60, 40, Water));
    // The y values 5, 12, 30 and 35 grow in the order of placing, so an index into kFour is also
    // the wave's row in the list. The removal cases rely on this, and a wave added out of that
    // order would break them.
    for (const Wave& wave : kFour)
        PlaceQuickWave(e, wave);
    OpenWavesWindow(e);
}

// A key press in a test's script; a stroke written with the key alone has no modifiers.
struct Stroke {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

TEST(WavesWindow, RemovalByKeysOrButtonLeavesTheOthersWithNoBox) {
    struct Case {
        const char* name;
        std::vector<Stroke> select;
        bool button; // else Delete
        // Row numbers as they were before the removal, which are also indices into kFour.
        std::vector<int> gone;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    // Ctrl with an arrow moves the current row and leaves the selection alone, and Ctrl+Space
    // toggles the current row. In "rows apart, the current on neither", Home selects row 0, two
    // Ctrl+Down reach row 2, Ctrl+Space adds it, and a last Ctrl+Down leaves the current row at 3:
    // rows 0 and 2 go.
    const Case cases[] = {
        {"the first", {{Qt::Key_Home}}, false, {0}},
        {"a middle one", {{Qt::Key_Home}, {Qt::Key_Down}}, false, {1}},
        {"the last", {{Qt::Key_End}}, false, {3}},
        {"the first by the button", {{Qt::Key_Home}}, true, {0}},
        {"a middle one by the button", {{Qt::Key_Home}, {Qt::Key_Down}, {Qt::Key_Down}}, true, {2}},
        {"the last by the button", {{Qt::Key_End}}, true, {3}},
        {"two at the top", {{Qt::Key_Home}, {Qt::Key_Down, shift}}, true, {0, 1}},
        {"two in the middle",
         {{Qt::Key_Home}, {Qt::Key_Down}, {Qt::Key_Down, shift}},
         false,
         {1, 2}},
        {"two at the end", {{Qt::Key_End}, {Qt::Key_Up, shift}}, false, {2, 3}},
        {"all", {{Qt::Key_Home}, {Qt::Key_End, shift}}, false, {0, 1, 2, 3}},
        // The current row is not the selected one.
        {"the selected first, the current below",
         {{Qt::Key_Home}, {Qt::Key_Down, ctrl}},
         false,
         {0}},
        {"the selected middle, the current above",
         {{Qt::Key_Home}, {Qt::Key_Down}, {Qt::Key_Down}, {Qt::Key_Up, ctrl}},
         true,
         {2}},
        {"rows apart, the current on neither",
         {{Qt::Key_Home},
          {Qt::Key_Down, ctrl},
          {Qt::Key_Down, ctrl},
          {Qt::Key_Space, ctrl},
          {Qt::Key_Down, ctrl}},
         false,
         {0, 2}},
        {"rows apart, the current between",
         {{Qt::Key_Home},
          {Qt::Key_Down},
          {Qt::Key_Down, ctrl},
          {Qt::Key_Down, ctrl},
          {Qt::Key_Space, ctrl},
          {Qt::Key_Up, ctrl}},
         true,
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        OpenWithFourWaves(e);
        const QStringList before = Rows(e);
        ASSERT_EQ(before.size(), 4);
        for (const Stroke& stroke : c.select)
            PressKey(stroke.key, stroke.modifiers);
        // Checks that the strokes selected as many rows as the case means to remove, so a slip in
        // the selection shows up here and not as a wrong removal.
        ASSERT_EQ(Waves(e).Table->selectionModel()->selectedRows().size(),
                  qsizetype(c.gone.size()));
        if (c.button)
            QTest::mouseClick(Waves(e).RemoveButton, Qt::LeftButton);
        else
            PressKey(Qt::Key_Delete);

        EXPECT_EQ(e.boxes.errors, std::vector<QString>{});
        QStringList kept;
        for (int row = 0; row < 4; ++row) {
            const bool gone = std::find(c.gone.begin(), c.gone.end(), row) != c.gone.end();
            if (!gone)
                kept << before[row];
            // The picture is checked beside the list: water again where a marker was removed, and
            // the marker's own colour where its wave stays.
            const QPoint at = kFour[row].at;
            EXPECT_EQ(e.form1->Image1->Picture()->ReadPixel(at.x(), at.y()),
                      gone ? clBlue
                           : kWaveDirections[std::size_t(kFour[row].direction)].markerColor)
                << "row " << row;
        }
        EXPECT_EQ(Rows(e), kept);
        // Delete Last Wave is withdrawn only with the wave it would erase.
        const bool lastGoes = std::find(c.gone.begin(), c.gone.end(), 3) != c.gone.end();
        // Row 3 is both the bottom row and the wave placed last. The menu item and the document's
        // own answer must agree on whether it can still be erased.
        EXPECT_EQ(e.form1->RemoveAllWaves1->isEnabled(), !lastGoes);
        EXPECT_EQ(e.document->CanEraseLastWave(), !lastGoes);
        // The map marks the wave the list now selects.
        EXPECT_EQ(e.form1->Image1->SelectionMark(), Waves(e).SelectedMarker());
        // While waves are left, one of them is selected after the removal, so Delete can be
        // pressed again at once. With the list empty there is no selection and no mark.
        EXPECT_EQ(Waves(e).SelectedMarker().has_value(), !kept.empty());
    }
}

TEST(WavesWindow, AfterUndoAndRedoTheMapMarksTheWaveTheListSelects) {
    struct Case {
        const char* name;
        std::vector<Stroke> keys; // in the list, Ctrl+Z and Ctrl+Y among them
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The waves are placed in row order, so each Ctrl+Z takes the lowest placed wave left. After
    // End that is the selected one; after End and Up it is the row below the selection.
    const Case cases[] = {
        {"the selected wave is undone", {{Qt::Key_End}, {Qt::Key_Z, ctrl}}},
        {"a wave below the selected one is undone",
         {{Qt::Key_End}, {Qt::Key_Up}, {Qt::Key_Z, ctrl}}},
        {"undone and redone", {{Qt::Key_End}, {Qt::Key_Z, ctrl}, {Qt::Key_Y, ctrl}}},
        {"a removal undone", {{Qt::Key_Home}, {Qt::Key_Down}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}}},
        {"a removal undone and redone",
         {{Qt::Key_Home}, {Qt::Key_Delete}, {Qt::Key_Z, ctrl}, {Qt::Key_Y, ctrl}}},
        {"two undone", {{Qt::Key_End}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        OpenWithFourWaves(e);
        for (const Stroke& stroke : c.keys) {
            PressKey(stroke.key, stroke.modifiers);
            // Checked after each key and not just at the end, as a mark left behind by one step
            // could be put right by the next.
            EXPECT_EQ(e.form1->Image1->SelectionMark(), Waves(e).SelectedMarker())
                << QKeySequence(int(stroke.modifiers) | stroke.key).toString().toStdString();
        }
        EXPECT_EQ(e.boxes.errors, std::vector<QString>{});
    }
}

TEST(WavesWindow, HomeAndDeleteThreeTimesOnTheRiverLeaveBlueWaterAlone) {
    const QString river = QStringLiteral(TIDEMOOR_EXAMPLES_DIR "/river.bmp");
    Editor e;
    e.Import(river);
    // The water is made blue before any wave is placed, so the result can be compared with a plain
    // blue-water conversion of the same file.
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton); // BWater
    // In the lake, in the river's upper bend and lower down it.
    PlaceQuickWave(e, {{150, 270}, kEast, 20});
    PlaceQuickWave(e, {{470, 60}, kSouth, 15});
    PlaceQuickWave(e, {{280, 240}, kWest, 10});
    OpenWavesWindow(e);
    ASSERT_EQ(Waves(e).Model->rowCount(), 3);
    // Home and Delete take the top row each time, whichever wave is there, so the counts left are
    // 2, 1 and 0.
    for (int removal = 0; removal < 3; ++removal) {
        PressKey(Qt::Key_Home);
        PressKey(Qt::Key_Delete);
        EXPECT_EQ(Waves(e).Model->rowCount(), 2 - removal);
    }
    EXPECT_EQ(e.boxes.errors, std::vector<QString>{});
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());
    e.Export(e.Path("waves-removed.bmp"));

    // The reference comes from the command line tool in a process of its own, which turns the same
    // river's water blue and never sees a wave.
    QProcess tool;
    tool.start(QStringLiteral(TIDEMOOR_MAP_TOOL),
               {"convert", river, e.Path("blue-water.bmp"), "--blue-water"});
    // False when the tool cannot be started or takes longer than a minute; its exit code is worth
    // reading only after this.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const std::vector<std::uint8_t> removed = ReadFile(e.Path("waves-removed.bmp"));
    ASSERT_FALSE(removed.empty());
    // Compared inside EXPECT_TRUE, so that a difference is reported as a plain false without the
    // files' bytes.
    EXPECT_TRUE(removed == ReadFile(e.Path("blue-water.bmp")));
}

TEST(WavesWindow, AfterAnExportTheListShowsThePictureButRemovesNothing) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 40, 30, Water));
    PlaceQuickWave(e, {{5, 5}, kEast, 5});
    OpenWavesWindow(e);
    PressKey(Qt::Key_Home);
    // Removal is possible before the export, so the disabled button afterwards is a result of the
    // export.
    ASSERT_TRUE(Waves(e).RemoveButton->isEnabled());
    e.Export(e.Path("map.bmp"));
    EXPECT_FALSE(Waves(e).RemoveButton->isEnabled());
    EXPECT_EQ(Rows(e), QStringList{"East 5 5 5 found "});
    ASSERT_TRUE(GiveFocus(Waves(e).Table));
    PressKey(Qt::Key_Home);
    // The key has to respect the same limit as the disabled button: the row and the marker's pixel
    // both stay.
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(Rows(e).size(), 1);
    EXPECT_EQ(e.form1->Image1->Picture()->ReadPixel(5, 5), kWaveDirections[kEast].markerColor);
    EXPECT_TRUE(e.boxes.errors.empty());
    // A zoom-out takes the shown picture back to work on: removal is offered again.
    QTest::mouseClick(e.form2->Button4, Qt::LeftButton);
    // The first of the two zoom buttons does not bring removal back; the second one does.
    EXPECT_FALSE(Waves(e).RemoveButton->isEnabled());
    QTest::mouseClick(e.form2->Button5, Qt::LeftButton);
    EXPECT_TRUE(Waves(e).RemoveButton->isEnabled());
}

TEST(WavesWindow, ASelectedWaveIsScrolledIntoSightAndMarkedBesideThePendingPoint) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 1200, 900, Water));
    PlaceQuickWave(e, {{10, 10}, kEast, 5});
    // The second wave lies far out of sight of the unscrolled view.
    PlaceQuickWave(e, {{1100, 850}, kSouth, 6});
    ASSERT_EQ(e.form1->ClientArea->verticalScrollBar()->value(), 0);
    // A custom wave's first point stays pending.
    QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({40, 40});
    ASSERT_EQ(e.form1->Image1->Mark(), (Point{40, 40}));

    OpenWavesWindow(e);
    // Opening the list selects nothing by itself, so the map has no mark until a key moves to a
    // row.
    EXPECT_EQ(e.form1->Image1->SelectionMark(), std::nullopt);
    PressKey(Qt::Key_End);
    // True when the pixel is at least 6 view pixels inside the visible part of the map, the
    // distance at which the mark's yellow is checked below. A marker right at the edge does not
    // count as in sight.
    const auto inSight = [&](Point p) {
        const QWidget* viewport = e.form1->ClientArea->viewport();
        const QPoint at = e.form1->Image1->mapTo(viewport, QPoint(p.x, p.y));
        return viewport->rect().adjusted(6, 6, -6, -6).contains(at);
    };
    EXPECT_EQ(e.form1->Image1->SelectionMark(), (Point{1100, 850}));
    EXPECT_TRUE(inSight({1100, 850}));
    // Yellow inside the black edge of the square, and the cross stays.
    EXPECT_EQ(ViewPixel(e, {1100 - 6, 850}), qRgb(255, 255, 0));
    // The pending point and the selected wave have marks of their own, and choosing a wave must
    // not move or clear the first.
    EXPECT_EQ(e.form1->Image1->Mark(), (Point{40, 40}));
    EXPECT_EQ(ViewPixel(e, {40 + 4, 40}), qRgb(255, 255, 255));

    PressKey(Qt::Key_Home);
    EXPECT_EQ(e.form1->Image1->SelectionMark(), (Point{10, 10}));
    EXPECT_TRUE(inSight({10, 10}));
    EXPECT_NE(ViewPixel(e, {1100 - 6, 850}), qRgb(255, 255, 0)) << "the old square goes";
    Waves(e).Table->clearSelection();
    EXPECT_EQ(e.form1->Image1->SelectionMark(), std::nullopt);

    // A double click also brings the main window to the front.
    QSignalSpy activated(&Waves(e), &WavesWindow::waveActivated);
    const QRect cell = Waves(e).Table->visualRect(Waves(e).Model->index(1, 0));
    // As a desktop delivers it: a click, then a second press that is also a double click.
    QWidget* cells = Waves(e).Table->viewport();
    QTest::mouseClick(cells, Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mousePress(cells, Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(cells, Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(e.form1->Image1->SelectionMark(), (Point{1100, 850}));
    // One signal for the whole sequence, although the cell gets more than one press.
    EXPECT_EQ(activated.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == e.form1; }));
}

TEST(WavesWindow, ASelectedWaveOutOfSightIsCentredInTheMapAndOneInSightStaysPut) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 2000, 1600, Water));
    // Rows in this order, by y.
    PlaceQuickWave(e, {{10, 10}, kEast, 5});
    PlaceQuickWave(e, {{1000, 800}, kSouth, 6});
    PlaceQuickWave(e, {{1100, 850}, kEast, 5});
    PlaceQuickWave(e, {{1990, 1590}, kWest, 5});
    QScrollBar* across = e.form1->ClientArea->horizontalScrollBar();
    QScrollBar* down = e.form1->ClientArea->verticalScrollBar();
    // With a map area large enough for the whole picture nothing could scroll, and the steps below
    // would prove nothing.
    ASSERT_GT(across->maximum(), 0);
    ASSERT_GT(down->maximum(), 0);
    // Where the marker's pixel shows in the viewport.
    const auto shownAt = [&](Point p) {
        return e.form1->Image1->mapTo(e.form1->ClientArea->viewport(), QPoint(p.x, p.y));
    };
    OpenWavesWindow(e);
    // What a step expects of the map: the marker in the middle, the scroll position as it was, or
    // an exact scroll position.
    enum class Map { Centred, Unmoved, At };
    struct Step {
        const char* name;
        Qt::Key key;
        Point marker;
        Map map;
        QPoint scroll; // for At
    };
    // The steps build on each other, as each starts from the scroll position the one before left.
    // With (1000, 800) in the middle, (1100, 850) is 100 to the right and 50 below, still in view.
    // (1990, 1590) is 10 pixels from the picture's edges, so both bars stop at their maximum.
    const Step steps[] = {
        {"in sight at the start", Qt::Key_Home, {10, 10}, Map::Unmoved},
        {"far out of sight", Qt::Key_Down, {1000, 800}, Map::Centred},
        {"in sight beside the centred one", Qt::Key_Down, {1100, 850}, Map::Unmoved},
        // As near the middle as the scroll range goes.
        {"out of sight in the corner",
         Qt::Key_Down,
         {1990, 1590},
         Map::At,
         QPoint(across->maximum(), down->maximum())},
        {"back at the top", Qt::Key_Home, {10, 10}, Map::At, QPoint(0, 0)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read before the key is pressed, as the key may scroll the map at once.
        const QPoint before(across->value(), down->value());
        PressKey(step.key);
        ASSERT_EQ(Waves(e).SelectedMarker(), step.marker);
        const QPoint scroll(across->value(), down->value());
        const QSize seen = e.form1->ClientArea->viewport()->size();
        switch (step.map) {
        case Map::Centred: {
            // How far the marker is from the middle of the view. Two pixels in all are allowed for
            // the rounding of halves.
            const QPoint off = shownAt(step.marker) - QPoint(seen.width() / 2, seen.height() / 2);
            EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
            break;
        }
        case Map::Unmoved:
            EXPECT_EQ(scroll, before);
            break;
        case Map::At:
            EXPECT_EQ(scroll, step.scroll);
            break;
        }
        // Holds for all three outcomes: wherever the map ends up, the selected marker is visible.
        EXPECT_TRUE(QRect(QPoint(0, 0), seen).contains(shownAt(step.marker)));
    }
}

TEST(WavesWindow, EveryColumnShowsWholeTitleAndWidestCellInTheWindowsSize) {
    Editor e;
    // A square of North-West marker colour: hundreds of rows, each a stray marker, with the
    // widest direction name; the list scrolls, so its scroll bar takes its width too.
    const TColor northWest = kWaveDirections[7].markerColor;
    e.Import(e.WriteBmp("stray.bmp", 40, 30, [&](int x, int y) {
        return x >= 10 && x < 30 && y >= 5 && y < 25 ? northWest : clBlue;
    }));
    OpenWavesWindow(e);
    QTableView* table = Waves(e).Table;
    // The square is 20 by 20 pixels, and each of them is a marker with a row of its own.
    ASSERT_EQ(table->model()->rowCount(), 400);
    ASSERT_EQ(RowTexts(e, 0)[WaveTableModel::Direction], "North-West");
    ASSERT_EQ(RowTexts(e, 0)[WaveTableModel::Stray], "yes");
    // The vertical bar narrows the space for the columns, so the widths are measured once it is
    // there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->verticalScrollBar()->isVisible(); }));
    QHeaderView* header = table->horizontalHeader();
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
    // QTableView makes sizeHintForColumn protected, while it is public in QAbstractItemView, so it
    // is called through a reference to the base class.
    const QAbstractItemView& cells = *table;
    for (int column = 0; column < WaveTableModel::ColumnCount; ++column) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        SCOPED_TRACE(title.toStdString());
        const int width = header->sectionSize(column);
        // Position and width are both in the header viewport's pixels, so the sum is the column's
        // right edge.
        EXPECT_LE(header->sectionViewportPosition(column) + width, header->viewport()->width())
            << "the column reaches past the list's right edge";
        EXPECT_GE(width, header->sectionSizeHint(column)) << "its title is cut";
        EXPECT_GE(width, cells.sizeHintForColumn(column)) << "its widest cell is cut";
    }
}

TEST(WavesWindow, EscInTheListEndsAnArmedPlacement) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 40, 30, Water));
    PlaceQuickWave(e, {{5, 5}, kEast, 5});
    // Arms a second wave without clicking the map, so a placement is waiting when the list opens.
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    ASSERT_TRUE(e.document->Placement().AddWaveArmed);
    OpenWavesWindow(e);
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_Escape);
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
    EXPECT_TRUE(Waves(e).isVisible()) << "Esc does not close the list";
    // Esc drops the waiting placement and not the wave already placed, even though that wave's row
    // is selected.
    EXPECT_EQ(Rows(e).size(), 1);
}

TEST(WavesWindow, TheWavesAreReadOnlyWhileSomethingShowsThem) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", 40, 30, Water));
    // Nothing shows the waves yet, so an import alone must not read them; opening the list does.
    EXPECT_FALSE(e.document->Waves().Built());
    OpenWavesWindow(e);
    EXPECT_TRUE(e.document->Waves().Built());
    Waves(e).close(); // its own close box only hides it
    EXPECT_FALSE(Waves(e).isVisible());
    EXPECT_TRUE(e.form1->isVisible());
    e.Import(e.WriteBmp("again.bmp", 40, 30, Water));
    // The waves read for the first picture are dropped by the import, and with the list hidden and
    // the arrows off they are not read again.
    EXPECT_FALSE(e.document->Waves().Built()) << "a hidden list does not slow an import";
    // The arrows need the waves as much as the list does, so switching them on has them read while
    // the list is still hidden.
    e.form1->WaveArrows1->trigger();
    EXPECT_TRUE(e.document->Waves().Built());
    // With the arrows off again nothing shows the waves, and the next import leaves them unread.
    e.form1->WaveArrows1->trigger();
    e.Import(e.WriteBmp("third.bmp", 40, 30, Water));
    EXPECT_FALSE(e.document->Waves().Built());
    OpenWavesWindow(e);
    EXPECT_TRUE(Waves(e).isVisible()) << "View -> Waves shows it again";
}

TEST(WavesWindow, ClosingTheMainWindowEndsTheProgramWhileTheListIsOpen) {
    Editor e;
    OpenWavesWindow(e);
    // The panel is open besides the list, so closing the main window has to end the program with
    // both still showing.
    ASSERT_TRUE(e.form2->isVisible());
    // The event loop as main() runs it: closing the main window must end it.
    QTimer close;
    close.setSingleShot(true);
    // Closes the main window from inside the running event loop; closed before exec(), it would
    // have no loop to end.
    QObject::connect(&close, &QTimer::timeout, e.form1, [&] { e.form1->close(); });
    QTimer stuck;
    stuck.setSingleShot(true);
    // Ends a loop that does not stop by itself after five seconds with code 1, so the test fails
    // on the expected 0 instead of hanging.
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    close.start(0);
    stuck.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

} // namespace
} // namespace tidemoor::ui::test
