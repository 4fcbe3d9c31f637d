// Edit -> Place Waves, the placement that stays armed from wave to wave, driven by the keys and
// clicks a person gives; each map held against the one the batch tool draws with the same waves.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "ui/main/MapNote.h"
#include "ui/main/MapView.h"
#include "ui/settings/UpDown.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemoor::ui::test {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Water with a strip of land down the left and along the bottom.
TColor Coast(int x, int y) {
    return x < 12 || y >= 100 ? clWhite : clBlue;
}

// A left click at `at` of widget, given to its window where a person's click arrives: Qt hands it
// to whatever lies under the pointer there.
void ClickUnderPointer(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, at));
}

// A click on the map where the view shows this picture pixel, at whatever zoom.
void ClickPixel(Editor& e, Point pixel) {
    ClickUnderPointer(e.form1->Image1, e.form1->Image1->Scale().Centre(pixel));
}

// Keys as a person types them, each to what has the focus now: digits (from the keypad when
// keypad), ], [, } and { (Shift with the bracket keys, as a US layout gives them) and W.
void TypeKeys(const std::string& keys, bool keypad = false) {
    for (const char c : keys) {
        if (c >= '0' && c <= '9')
            PressKey(Qt::Key(Qt::Key_0 + (c - '0')), keypad ? Qt::KeypadModifier : Qt::NoModifier);
        else if (c == ']' || c == '[')
            PressKey(c == ']' ? Qt::Key_BracketRight : Qt::Key_BracketLeft);
        else if (c == '}' || c == '{')
            PressKey(c == '}' ? Qt::Key_BraceRight : Qt::Key_BraceLeft, Qt::ShiftModifier);
        else if (c == 'W')
            PressKey(Qt::Key_W);
        else
            ADD_FAILURE() << "no key for " << c;
    }
}

// The map `tidemoor-map convert` writes from the picture with these steps.
std::vector<std::uint8_t> BatchToolMap(const Editor& e, const QString& picture,
                                       const QStringList& steps) {
    const QString out = e.Path("by-the-tool.bmp");
    QProcess tool;
    tool.start(QStringLiteral(TIDEMOOR_MAP_TOOL), QStringList{"convert", picture, out} + steps);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        ADD_FAILURE() << "the batch tool failed: " << tool.readAllStandardError().toStdString();
        return {};
    }
    return ReadFile(out);
}

QStringList QuickWaveStep(int direction, int length, Point at) {
    return {"--wave", QStringLiteral("%1,%2,%3,%4").arg(direction).arg(length).arg(at.x).arg(at.y)};
}

QStringList CustomWaveStep(int direction, Point from, Point to) {
    return {"--custom-wave", QStringLiteral("%1,%2,%3,%4,%5")
                                 .arg(direction)
                                 .arg(from.x)
                                 .arg(from.y)
                                 .arg(to.x)
                                 .arg(to.y)};
}

// The zoom level by the keys of the main window, Ctrl++ and Ctrl+-.
void ZoomTo(Editor& e, int level) {
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    while (e.document->ZoomLevel() < level)
        PressKey(Qt::Key_Plus, Qt::ControlModifier);
    while (e.document->ZoomLevel() > level)
        PressKey(Qt::Key_Minus, Qt::ControlModifier);
}

TEST(PlaceWaves, WSixTwiceShiftBracketFourBracketsAndThreeClicksGiveThreeEastWavesOfLength25) {
    Editor e;
    const QString picture = e.WriteBmp("coast.bmp", kWidth, kHeight, Coast);
    e.Import(picture);
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    TypeKeys("W6}}]]]]");
    EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "East");
    EXPECT_EQ(e.form2->Edit1->text(), "25");
    const Point clicks[] = {{30, 20}, {40, 50}, {90, 70}};
    for (const Point at : clicks)
        ClickPixel(e, at);
    EXPECT_TRUE(e.boxes.messages.empty()) << "no box while the tool is on";
    EXPECT_TRUE(e.form1->Note->isVisible());
    EXPECT_EQ(e.form1->Note->text(), "Wave added");
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    e.Export(e.Path("editor.bmp"));

    QStringList steps;
    for (const Point at : clicks)
        steps += QuickWaveStep(3, 25, at);
    const std::vector<std::uint8_t> expected = BatchToolMap(e, picture, steps);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFile(e.Path("editor.bmp")) == expected);
}

// One wave of the long run below, with what comes before and after it.
struct Wave {
    int level;        // the zoom level it is placed at
    bool custom;      // Custom ticked (a click on the box when it changes)
    bool inPanel;     // its keys typed with the focus on the panel, else on the map
    const char* keys; // direction and length keys typed before it
    bool keypad;      // the digits from the keypad
    Point at;         // the marker's pixel: the click, or a Custom wave's first click
    Point to;         // a Custom wave's second click
    int direction;    // what the picker holds by then, and the spinner
    int length;
    int undos = 0; // Ctrl+Z presses after it, then Ctrl+Shift+Z presses
    int redos = 0;
};

TEST(PlaceWaves, TwentyWavesOfMixedKindsZoomedAndNotWithUndoAndRedoAsTheBatchToolDrawsThem) {
    const Wave waves[] = {
        {0, false, false, "6}}]]]]", false, {30, 20}, {}, 3, 25},
        {0, false, true, "8[", true, {40, 60}, {}, 0, 24},
        {0, true, true, "3{{", false, {50, 10}, {70, 30}, 2, 4},
        {1, true, false, "4", true, {100, 80}, {60, 75}, 6, 4},
        {1, false, false, "}]", false, {140, 15}, {}, 6, 15},
        {2, false, true, "9", false, {20, 90}, {}, 1, 15, 2, 1},
        {2, false, false, "1", true, {150, 20}, {}, 5, 15},
        {0, false, true, "2}}}", false, {80, 70}, {}, 4, 45},
        // Past the right edge: cut there, as the batch tool cuts it.
        {0, false, false, "6[[[[[", false, {150, 50}, {}, 3, 40},
        {3, true, true, "7", true, {120, 90}, {150, 60}, 7, 40, 3, 2},
        {3, true, false, "", false, {25, 25}, {25, 25}, 7, 40},
        // Down to 1, where it stops, then ten up; 5 points nowhere and changes nothing.
        {0, false, false, "{{{{{}", true, {60, 40}, {}, 7, 11},
        {0, false, true, "5", false, {70, 45}, {}, 7, 11},
        {1, false, true, "2", true, {90, 12}, {}, 4, 11, 1},
        {1, true, false, "8", false, {110, 40}, {130, 20}, 0, 11},
        {0, true, true, "", false, {45, 85}, {15, 85}, 0, 11},
        {0, false, false, "3]]", true, {14, 14}, {}, 2, 13},
        {2, false, true, "9{", false, {130, 95}, {}, 1, 3},
        {2, true, false, "6", false, {35, 35}, {36, 70}, 3, 3},
        {0, false, true, "}}}}}}}}}}", false, {100, 30}, {}, 3, 103},
    };
    static_assert(std::size(waves) == 20);
    Editor e;
    const QString picture = e.WriteBmp("coast.bmp", kWidth, kHeight, Coast);
    e.Import(picture);
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    TypeKeys("W");
    ASSERT_TRUE(e.document->Placement().AddWaveArmed);

    // The steps the batch tool is given: those done, and those undone that a redo takes back.
    std::vector<QStringList> done, undone;
    for (std::size_t i = 0; i < std::size(waves); ++i) {
        const Wave& w = waves[i];
        SCOPED_TRACE("wave " + std::to_string(i + 1));
        if (e.form2->CheckBox1->isChecked() != w.custom) {
            ASSERT_TRUE(Activate(e.form2));
            ClickUnderPointer(e.form2->CheckBox1, e.form2->CheckBox1->rect().center());
            ASSERT_EQ(e.form2->CheckBox1->isChecked(), w.custom);
        }
        ASSERT_TRUE(
            GiveFocus(w.inPanel ? static_cast<QWidget*>(e.form2->CheckBox1) : e.form1->ClientArea));
        TypeKeys(w.keys, w.keypad);
        ASSERT_EQ(e.form2->DirectionIndex(), w.direction);
        ASSERT_EQ(e.form2->UpDown1->Position(), w.length);
        ZoomTo(e, w.level);
        EXPECT_EQ(e.form2->Button2->isEnabled(), w.level == 0) << "Add Wave waits for level 0";

        ClickPixel(e, w.at);
        if (w.custom) {
            EXPECT_EQ(e.form1->Image1->Mark(), w.at) << "the cross on the pending point";
            ClickPixel(e, w.to);
            EXPECT_EQ(e.form1->Image1->Mark(), std::nullopt);
        }
        done.push_back(w.custom ? CustomWaveStep(w.direction, w.at, w.to)
                                : QuickWaveStep(w.direction, w.length, w.at));
        undone.clear();
        EXPECT_EQ(e.document->Placement().LastWave.start, w.at);
        EXPECT_TRUE(e.document->Placement().AddWaveArmed) << "still armed";
        EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
        EXPECT_TRUE(e.form1->RemoveAllWaves1->isEnabled());
        EXPECT_TRUE(e.form1->Note->isVisible());

        ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
        for (int k = 0; k < w.undos; ++k) {
            PressKey(Qt::Key_Z, Qt::ControlModifier);
            undone.push_back(done.back());
            done.pop_back();
        }
        for (int k = 0; k < w.redos; ++k) {
            PressKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            done.push_back(undone.back());
            undone.pop_back();
        }
        EXPECT_TRUE(e.document->Placement().AddWaveArmed) << "undo and redo leave it armed";
    }
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{});
    EXPECT_EQ(e.boxes.errors, std::vector<QString>{});
    ASSERT_EQ(e.document->UndoStack().count(), qsizetype(done.size()));

    // Delete Last Wave paints the last wave over as it does without the tool.
    ZoomTo(e, 0);
    PressKey(Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled());
    TypeKeys("W");
    EXPECT_FALSE(e.document->Placement().AddWaveArmed);
    e.Export(e.Path("editor.bmp"));

    QStringList steps;
    for (const QStringList& step : done)
        steps += step;
    steps << "--erase-last";
    const std::vector<std::uint8_t> expected = BatchToolMap(e, picture, steps);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFile(e.Path("editor.bmp")) == expected);
}

// The ways a person turns the tool on or off, each in the window it works in.
struct Switch {
    const char* name;
    void (*press)(Editor&);
};

void WInMainWindow(Editor& e) {
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    PressKey(Qt::Key_W);
}

void WInPanel(Editor& e) {
    ASSERT_TRUE(GiveFocus(e.form2->Button2));
    PressKey(Qt::Key_W);
}

void MenuByKeys(Editor& e) {
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_E, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), e.form1->EditMenu1);
    PressKey(Qt::Key_W);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
}

void EscInMainWindow(Editor& e) {
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    PressKey(Qt::Key_Escape);
}

void EscInPanel(Editor& e) {
    ASSERT_TRUE(GiveFocus(e.form2->CheckBox1));
    PressKey(Qt::Key_Escape);
}

TEST(PlaceWaves, WTheMenuAndEscTurnItOffAndOffDropsAPendingFirstPoint) {
    const Switch ons[] = {
        {"W on the map", WInMainWindow}, {"W in the panel", WInPanel}, {"Alt+E, W", MenuByKeys}};
    const Switch offs[] = {{"W on the map", WInMainWindow},
                           {"W in the panel", WInPanel},
                           {"Alt+E, W", MenuByKeys},
                           {"Esc on the map", EscInMainWindow},
                           {"Esc in the panel", EscInPanel}};
    for (const Switch& on : ons)
        for (const Switch& off : offs) {
            SCOPED_TRACE(std::string("on by ") + on.name + ", off by " + off.name);
            Editor e;
            e.Import(e.WriteBmp("coast.bmp", kWidth, kHeight, Coast));
            ASSERT_TRUE(Activate(e.form2));
            ClickUnderPointer(e.form2->CheckBox1, e.form2->CheckBox1->rect().center());
            ASSERT_TRUE(e.document->Placement().CustomMode);
            on.press(e);
            EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
            EXPECT_TRUE(e.document->Placement().AddWaveArmed);
            EXPECT_TRUE(e.form2->Button2->isDown()) << "Add Wave looks pressed";
            ClickPixel(e, {40, 40});
            ASSERT_EQ(e.form1->Image1->Mark(), (Point{40, 40}));
            const RasterImage before = *e.document->WorkBitmap();

            off.press(e);
            EXPECT_FALSE(e.form1->PlaceWaves1->isChecked());
            EXPECT_FALSE(e.document->Placement().AddWaveArmed);
            EXPECT_TRUE(e.document->Placement().AwaitingFirstPoint) << "the first point dropped";
            EXPECT_EQ(e.form1->Image1->Mark(), std::nullopt);
            EXPECT_FALSE(e.form2->Button2->isDown());
            EXPECT_TRUE(e.document->Placement().CustomMode) << "Custom stays as it is";
            ClickPixel(e, {60, 40});
            EXPECT_EQ(*e.document->WorkBitmap(), before) << "nothing is armed any more";
            EXPECT_TRUE(e.boxes.messages.empty());
        }
}

TEST(PlaceWaves, WTurnsItOnWhileZoomedWithAddWaveUnavailableAndClicksPlaceUnderThePointer) {
    Editor e;
    const QString picture = e.WriteBmp("coast.bmp", kWidth, kHeight, Coast);
    e.Import(picture);
    ZoomTo(e, 4);
    ASSERT_FALSE(e.form2->Button2->isEnabled());
    TypeKeys("W3");
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    EXPECT_FALSE(e.form2->Button2->isEnabled()) << "Add Wave stays unavailable";
    // Pixels whose view blocks differ in size at this zoom, the last row and column among them.
    const Point pixels[] = {{13, 0}, {14, 1}, {77, 58}, {kWidth - 1, kHeight - 1}};
    QStringList steps;
    for (const Point p : pixels) {
        ClickPixel(e, p);
        EXPECT_EQ(e.document->Placement().LastWave.start, p);
        steps += QuickWaveStep(2, 1, p);
    }
    EXPECT_TRUE(e.boxes.messages.empty());
    ZoomTo(e, 0);
    e.Export(e.Path("editor.bmp"));
    const std::vector<std::uint8_t> expected = BatchToolMap(e, picture, steps);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadFile(e.Path("editor.bmp")) == expected);
}

TEST(PlaceWaves, WHeldDownSwitchesOnceWhileBracketHeldDownKeepsStepping) {
    Editor e;
    e.Import(e.WriteBmp("coast.bmp", kWidth, kHeight, Coast));
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    QWindow* window = e.form1->windowHandle();
    // A held key as the platform gives it: one press, then repeated presses, one release.
    const auto hold = [window](Qt::Key key, const QString& text) {
        for (int k = 0; k < 4; ++k)
            ::qt_handleKeyEvent(window, QEvent::KeyPress, key, Qt::NoModifier, text, k > 0);
        ::qt_handleKeyEvent(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
    };
    hold(Qt::Key_W, QStringLiteral("w"));
    EXPECT_TRUE(e.form1->PlaceWaves1->isChecked());
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    hold(Qt::Key_BracketRight, QStringLiteral("]"));
    EXPECT_EQ(e.form2->UpDown1->Position(), 5) << "as the spinner's arrow held down";
}

TEST(PlaceWaves, WithTheToolOffAddWaveAndItsBoxAreAsBeforeAndOtherMessagesStillShow) {
    Editor e;
    // Before any picture: the click that would draw says so in its box, and the tool stays on.
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    PressKey(Qt::Key_W);
    ClickPixel(e, {5, 5});
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{kNotValid});
    EXPECT_TRUE(e.document->Placement().AddWaveArmed);
    PressKey(Qt::Key_W);
    e.boxes.messages.clear();

    e.Import(e.WriteBmp("coast.bmp", kWidth, kHeight, Coast));
    ASSERT_TRUE(Activate(e.form2));
    ClickUnderPointer(e.form2->Button2, e.form2->Button2->rect().center()); // Add Wave
    ASSERT_TRUE(e.document->Placement().AddWaveArmed);
    ClickPixel(e, {30, 30});
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{"Wave added!"});
    EXPECT_FALSE(e.document->Placement().AddWaveArmed) << "one wave disarms";
    EXPECT_FALSE(e.form1->Note->isVisible());
    ClickPixel(e, {50, 30});
    EXPECT_EQ(e.boxes.messages.size(), 1u) << "nothing armed";
    EXPECT_EQ(e.document->Placement().LastWave.start, (Point{30, 30}));
}

TEST(PlaceWaves, TheNoteShowsOverTheMapsCornerForAMomentNeverInThePictureAndClicksPassIt) {
    Editor e;
    e.Import(e.WriteBmp("water.bmp", kWidth, kHeight, [](int, int) { return clBlue; }));
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    TypeKeys("W");
    ClickPixel(e, {120, 90});
    MapNote* note = e.form1->Note;
    ASSERT_TRUE(note->isVisible());
    // Over the map view's top-left corner, in the area that does not scroll.
    const QRect shown(note->mapTo(e.form1, QPoint(0, 0)), note->size());
    const QPoint corner = e.form1->ClientArea->viewport()->mapTo(e.form1, QPoint(0, 0));
    EXPECT_LE((shown.topLeft() - corner).manhattanLength(), 16);

    // A pixel under the note but under no wave: the window shows the note there, the picture
    // and the view's own pixels keep the water.
    const QPoint underNote = e.form1->Image1->mapFrom(e.form1, shown.center());
    const Point pixel = e.form1->Image1->ViewToPicture(underNote);
    EXPECT_NE(e.form1->grab().toImage().pixel(shown.center()), qRgb(0, 0, 255));
    EXPECT_EQ(e.form1->Image1->grab().toImage().pixel(underNote), qRgb(0, 0, 255));
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(pixel.x, pixel.y), clBlue);

    // A click there reaches the map below the note.
    QElapsedTimer shownFor;
    shownFor.start();
    ClickUnderPointer(e.form1->Image1, underNote);
    EXPECT_EQ(e.document->Placement().LastWave.start, pixel);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(pixel.x, pixel.y),
              kWaveDirections[0].markerColor);
    EXPECT_TRUE(note->isVisible());
    // Gone by itself about a second and a half after the last wave (a timer never fires early).
    EXPECT_TRUE(QTest::qWaitFor([note] { return !note->isVisible(); }, 10000));
    EXPECT_GE(shownFor.elapsed(), MapNote::kShownMs - 100);
    EXPECT_TRUE(e.boxes.messages.empty());
}

} // namespace
} // namespace tidemoor::ui::test
