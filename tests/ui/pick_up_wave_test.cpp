// A wave picked up on the map with nothing armed: a click on its marker or its arrow selects it
// in the list and on the map; the keys of the main window and a drag change it, each one step
// that exports as the batch tool draws the wave at its new place; Esc lets it go.
#include "KeyTestSupport.h"
#include "ToolWaves.h"
#include "WindowTestSupport.h"

#include "ui/main/MapView.h"
#include "ui/waves/WaveTableModel.h"
#include "ui/waves/WavesWindow.h"

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <vector>

namespace tidemoor::ui::test {
namespace {

using testing::ToolWave;

constexpr int kEast = 3;

// Water with a strip of land along the top.
TColor Coast(int, int y) {
    return y < 8 ? clWhite : clBlue;
}

// Add Wave with the panel's direction and length, then a click on the map.
void Place(Editor& e, const ToolWave& wave) {
    ChooseByKeys(e.form2->ComboBox1, wave.direction);
    TypeInto(e.form2->Edit1, QString::number(wave.length));
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({wave.at.x, wave.at.y});
}

// A press at from, the pointer moved to to with the left button down, and the release there, each
// to the map view under the pointer.
void Drag(Editor& e, QPoint from, QPoint to) {
    QWidget* view = e.form1->Image1;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// An editor on the coast with two East waves: the first, length 25, is the one picked up.
struct Scene {
    const ToolWave first{kEast, 25, {50, 50}};
    const ToolWave other{4, 12, {200, 100}};
    Editor e;
    QString picture;
    Scene() {
        picture = e.WriteBmp("coast.bmp", 400, 300, Coast);
        e.Import(picture);
        Place(e, first);
        Place(e, other);
    }
    document::MapDocument& d() { return *e.document; }
    // The exported map is the one the batch tool draws with these waves on the picture.
    bool ExportsAsTheToolDraws(const std::vector<ToolWave>& waves) {
        e.Export(e.Path("editor.bmp"));
        const std::vector<std::uint8_t> editor = ReadFile(e.Path("editor.bmp"));
        EXPECT_GT(editor.size(), 1078u);
        return editor ==
               testing::ToolMap(picture.toStdString(), e.Path("tool.bmp").toStdString(), waves);
    }
};

TEST(PickUpWave, AClickOnAMarkerOrItsArrowSelectsTheWaveInTheListAndOnTheMap) {
    Scene s;
    ASSERT_EQ(s.e.boxes.messages.size(), 2u); // "Wave added!" twice, nothing more
    ASSERT_TRUE(Activate(s.e.form1));         // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    WavesWindow& waves = s.e.windows->Waves;
    ASSERT_TRUE(Activate(s.e.form1));
    s.e.Click({200, 100});
    EXPECT_EQ(s.d().Selection().Marker(), std::optional<Point>({200, 100}));
    EXPECT_EQ(waves.SelectedMarker(), std::optional<Point>({200, 100}));
    EXPECT_EQ(s.e.form1->Image1->SelectionMark(), std::optional<Point>({200, 100}));
    // A press on the wave's path, or on water, lets it go.
    s.e.Click({200, 104});
    EXPECT_EQ(s.d().Selection().Marker(), std::nullopt);
    EXPECT_EQ(waves.SelectedMarker(), std::nullopt);
    EXPECT_EQ(s.e.form1->Image1->SelectionMark(), std::nullopt);
    // Beside the marker, on its arrow: only while the arrows show.
    s.e.Click({53, 48});
    EXPECT_EQ(s.d().Selection().Marker(), std::nullopt);
    PressKey(Qt::Key_1, Qt::ControlModifier); // View -> Wave Arrows
    ASSERT_TRUE(s.e.form1->Image1->ShowsArrows());
    s.e.Click({53, 48});
    EXPECT_EQ(s.d().Selection().Marker(), std::optional<Point>({50, 50}));
    EXPECT_EQ(waves.SelectedMarker(), std::optional<Point>({50, 50}));
    // Armed, a press places a wave and picks nothing up.
    QTest::mouseClick(s.e.form2->Button2, Qt::LeftButton);
    EXPECT_EQ(s.d().Selection().Marker(), std::nullopt);
    s.e.Click({200, 100});
    EXPECT_EQ(s.d().Selection().Marker(), std::nullopt);
    EXPECT_EQ(s.e.boxes.messages.size(), 3u);
    EXPECT_EQ(s.d().UndoStack().count(), 3);
}

TEST(PickUpWave, TheMainWindowsKeysChangeTheSelectedWaveOneStepEach) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        QString text; // the last step's
        std::vector<ToolWave> expected;
    };
    const ToolWave other{4, 12, {200, 100}};
    const Case cases[] = {
        {"Right five times",
         {{Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}, {Qt::Key_Right}},
         "Move Wave",
         {other, {kEast, 25, {55, 50}}}},
        {"Shift+Down, then Left and Up",
         {{Qt::Key_Down, Qt::ShiftModifier}, {Qt::Key_Left}, {Qt::Key_Up}},
         "Move Wave",
         {other, {kEast, 25, {49, 59}}}},
        {"1 of the number row: South-West", {{Qt::Key_1}}, "Turn Wave", {other, {5, 25, {50, 50}}}},
        {"9 of the keypad: North-East",
         {{Qt::Key_9, Qt::KeypadModifier}},
         "Turn Wave",
         {other, {1, 25, {50, 50}}}},
        {"] and then Shift+]",
         {{Qt::Key_BracketRight}, {Qt::Key_BraceRight, Qt::ShiftModifier}},
         "Resize Wave",
         {other, {kEast, 36, {50, 50}}}},
        {"[ and then Shift+[",
         {{Qt::Key_BracketLeft}, {Qt::Key_BraceLeft, Qt::ShiftModifier}},
         "Resize Wave",
         {other, {kEast, 14, {50, 50}}}},
        {"Delete", {{Qt::Key_Delete}}, "Remove Wave", {other}},
        {"Backspace", {{Qt::Key_Backspace}}, "Remove Wave", {other}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const RasterImage placed = *s.d().WorkBitmap();
        ASSERT_TRUE(Activate(s.e.form1));
        s.e.Click({50, 50});
        ASSERT_TRUE(s.d().Selection().Marker());
        for (const Key& k : c.keys)
            PressKey(k.key, k.modifiers);
        const int steps = int(c.keys.size());
        EXPECT_EQ(s.d().UndoStack().count(), 2 + steps);
        EXPECT_EQ(s.d().UndoStack().undoText(), c.text);
        // The picker and the spinner stay as they were.
        EXPECT_EQ(s.e.form2->ComboBox1->currentIndex(), other.direction);
        EXPECT_EQ(s.e.form2->Edit1->text(), QString::number(other.length));
        const RasterImage changed = *s.d().WorkBitmap();
        for (int i = 0; i < steps; ++i)
            PressKey(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(*s.d().WorkBitmap(), placed);
        // The selection came back with the wave, unless the wave had gone.
        EXPECT_EQ(s.d().Selection().Marker(),
                  c.text == "Remove Wave" ? std::nullopt : std::optional<Point>(s.first.at));
        for (int i = 0; i < steps; ++i)
            PressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(*s.d().WorkBitmap(), changed);
        EXPECT_TRUE(s.ExportsAsTheToolDraws(c.expected));
        EXPECT_TRUE(s.e.boxes.errors.empty());
    }
}

TEST(PickUpWave, FiveOfTheKeypadAndKeysWithoutASelectionLeaveTheWaveAlone) {
    Scene s;
    const RasterImage placed = *s.d().WorkBitmap();
    ASSERT_TRUE(Activate(s.e.form1));
    s.e.Click({50, 50});
    PressKey(Qt::Key_5);
    PressKey(Qt::Key_Right, Qt::ControlModifier);
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(s.d().Selection().Marker(), std::nullopt);
    EXPECT_EQ(s.e.form1->Image1->SelectionMark(), std::nullopt);
    for (const Key& k :
         std::vector<Key>{{Qt::Key_Right}, {Qt::Key_Delete}, {Qt::Key_BracketRight}, {Qt::Key_7}})
        PressKey(k.key, k.modifiers);
    EXPECT_EQ(*s.d().WorkBitmap(), placed);
    EXPECT_EQ(s.d().UndoStack().count(), 2);
}

TEST(PickUpWave, EscLetsGoAndTheArrowsScrollTheMapAgain) {
    Editor e;
    e.Import(e.WriteBmp("big.bmp", 1200, 900, Coast));
    Place(e, {kEast, 10, {30, 30}});
    ASSERT_TRUE(Activate(e.form1));
    QScrollBar* across = e.form1->ClientArea->horizontalScrollBar();
    ASSERT_EQ(across->value(), 0);
    e.Click({30, 30});
    PressKey(Qt::Key_Right);
    EXPECT_EQ(across->value(), 0) << "the wave moves, not the map";
    EXPECT_EQ(e.document->Selection().Marker(), std::optional<Point>({31, 30}));
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(e.document->Selection().Marker(), std::nullopt);
    const RasterImage moved = *e.document->WorkBitmap();
    PressKey(Qt::Key_Right);
    EXPECT_EQ(across->value(), TForm1::kWheelStep);
    EXPECT_EQ(*e.document->WorkBitmap(), moved);
    // Armed, with a wave chosen in the list: one Esc lets the wave go and ends the placement.
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    ASSERT_TRUE(Activate(e.form1)); // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(GiveFocus(e.windows->Waves.Table));
    PressKey(Qt::Key_Home);
    ASSERT_EQ(e.document->Selection().Marker(), std::optional<Point>({31, 30}));
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_Escape);
    EXPECT_EQ(e.document->Selection().Marker(), std::nullopt);
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
}

TEST(PickUpWave, APickUpNearTheViewsEdgeLeavesTheMapWhereItIs) {
    Editor e;
    e.Import(e.WriteBmp("big.bmp", 1200, 900, Coast));
    const QSize seen = e.form1->ClientArea->viewport()->size();
    const Point nearEdge{seen.width() - 10, seen.height() - 10};
    Place(e, {kEast, 5, nearEdge});
    ASSERT_TRUE(Activate(e.form1)); // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(Activate(e.form1));
    e.Click({nearEdge.x, nearEdge.y});
    ASSERT_EQ(e.windows->Waves.SelectedMarker(), std::optional<Point>(nearEdge));
    EXPECT_EQ(e.form1->ClientArea->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(e.form1->ClientArea->verticalScrollBar()->value(), 0);
}

TEST(PickUpWave, AfterAnExportTheKeysAreTheMapsAgainThoughAWaveIsChosen) {
    Editor e;
    e.Import(e.WriteBmp("big.bmp", 1200, 900, Coast));
    Place(e, {kEast, 10, {30, 30}});
    ASSERT_TRUE(Activate(e.form1)); // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(GiveFocus(e.windows->Waves.Table));
    PressKey(Qt::Key_Home);
    ASSERT_EQ(e.document->Selection().Marker(), std::optional<Point>({30, 30}));
    e.Export(e.Path("map.bmp"));
    ASSERT_FALSE(e.document->CanRemoveWaves());
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_Right);
    EXPECT_EQ(e.form1->ClientArea->horizontalScrollBar()->value(), TForm1::kWheelStep);
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(PickUpWave, TheMenuBarOpenedByAltKeepsItsArrows) {
    Scene s;
    ASSERT_TRUE(Activate(s.e.form1));
    s.e.Click({50, 50});
    const RasterImage placed = *s.d().WorkBitmap();
    // Alt alone gives the menu bar the keys; Right goes to the next menu's title.
    PressKey(Qt::Key_Alt, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.e.form1->MainMenu1->hasFocus(); }));
    const QAction* first = s.e.form1->MainMenu1->activeAction();
    PressKey(Qt::Key_Right);
    EXPECT_NE(s.e.form1->MainMenu1->activeAction(), first);
    EXPECT_EQ(*s.d().WorkBitmap(), placed);
    PressKey(Qt::Key_Escape);
}

TEST(PickUpWave, InTheWavesWindowTheArrowsKeepMovingTheRowSelection) {
    Scene s;
    ASSERT_TRUE(Activate(s.e.form1)); // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    WavesWindow& waves = s.e.windows->Waves;
    ASSERT_TRUE(Activate(s.e.form1));
    s.e.Click({50, 50});
    ASSERT_EQ(waves.SelectedMarker(), std::optional<Point>({50, 50}));
    ASSERT_TRUE(GiveFocus(waves.Table));
    const RasterImage placed = *s.d().WorkBitmap();
    PressKey(Qt::Key_Down);
    EXPECT_EQ(waves.SelectedMarker(), std::optional<Point>({200, 100}));
    // The next row's wave is the one picked up now, on the map too.
    EXPECT_EQ(s.d().Selection().Marker(), std::optional<Point>({200, 100}));
    EXPECT_EQ(s.e.form1->Image1->SelectionMark(), std::optional<Point>({200, 100}));
    EXPECT_EQ(*s.d().WorkBitmap(), placed);
    ASSERT_TRUE(Activate(s.e.form1));
    PressKey(Qt::Key_Up);
    EXPECT_TRUE(s.ExportsAsTheToolDraws({s.first, {4, 12, {200, 99}}}));
}

TEST(PickUpWave, ADragMovesTheWaveWhereItIsDroppedAlsoZoomedAndFromItsArrow) {
    struct Case {
        const char* name;
        int zoomIns;
        bool arrows;
        // The press and the release: the view pixel in the middle of a picture pixel's, nudged.
        Point pressed;
        QPoint pressNudge;
        Point dropped;
        QPoint dropNudge;
        Point marker; // where the first wave's marker ends
    };
    const Case cases[] = {
        {"by its marker", 0, false, {50, 50}, {}, {80, 62}, {}, {80, 62}},
        {"by its arrow", 0, true, {50, 50}, {4, -3}, {40, 80}, {4, -3}, {40, 80}},
        {"zoomed in twice", 2, false, {50, 50}, {}, {80, 70}, {}, {80, 70}},
        {"zoomed in, by its arrow", 1, true, {50, 50}, {-5, 5}, {45, 45}, {-5, 5}, {45, 45}},
        {"a wobble is no drag", 0, false, {50, 50}, {}, {50, 50}, {1, 0}, {50, 50}},
        {"dropped off the picture: it stays", 0, false, {50, 50}, {}, {450, 50}, {}, {50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        for (int i = 0; i < c.zoomIns; ++i)
            QTest::mouseClick(s.e.form2->Button4, Qt::LeftButton);
        ASSERT_TRUE(Activate(s.e.form1));
        if (c.arrows)
            PressKey(Qt::Key_1, Qt::ControlModifier);
        const ViewScale scale = s.e.form1->Image1->Scale();
        const QPoint from = scale.Centre(c.pressed) + c.pressNudge;
        const QPoint to = scale.Centre(c.dropped) + c.dropNudge;
        Drag(s.e, from, to);
        const bool moves = c.marker != s.first.at;
        // Nudged on a zoomed view, the pointer may lie over a neighbour of the pixel named: the
        // wave goes as far as the pixels under the press and the release lie apart.
        const Point slip{
            scale.ToPicture(to).x - c.dropped.x - (scale.ToPicture(from).x - c.pressed.x),
            scale.ToPicture(to).y - c.dropped.y - (scale.ToPicture(from).y - c.pressed.y)};
        const Point marker = moves ? Point{c.marker.x + slip.x, c.marker.y + slip.y} : c.marker;
        EXPECT_EQ(s.d().UndoStack().count(), moves ? 3 : 2);
        EXPECT_EQ(s.d().Selection().Marker(), std::optional<Point>(marker));
        EXPECT_EQ(s.e.form1->Image1->SelectionMark(), std::optional<Point>(marker));
        EXPECT_EQ(s.d().UndoStack().undoText(), moves ? QString("Move Wave") : QString("Wave"));
        for (int i = 0; i < c.zoomIns; ++i)
            QTest::mouseClick(s.e.form2->Button5, Qt::LeftButton);
        EXPECT_TRUE(s.ExportsAsTheToolDraws({s.other, {kEast, 25, marker}}));
    }
}

} // namespace
} // namespace tidemoor::ui::test
