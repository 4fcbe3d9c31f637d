/*
 * Drives the settings panel of a whole editor by input events and direct calls, and checks what
 * reaches the widgets, the document and the recorded boxes. Each test builds its own Editor, and
 * the picker's typing tables build one for each case, because selection and error count carry over
 * between inputs. A picker input becomes a direction index, which selects an arrow picture or
 * brings an error box; a length goes from the box or the spinner to the next wave. Keys need the
 * focus first, and the length box counts only after an import.
 */
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "resources/Resources.h"
#include "ui/main/MapView.h"
#include "ui/settings/PictureBox.h"
#include "ui/settings/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

// Index n of the picker goes with resource ID_BMP(n + 1): North at 0 is ID_BMP1, North-West at 7
// is ID_BMP8.
RasterImage Arrow(const char* name) {
    RasterImage r;
    LoadResourcePicture(name, r);
    return r;
}

TEST(SettingsPanel, ControlsStandWhereTheLayoutPutsThem) {
    Editor e;
    EXPECT_EQ(e.form2->windowTitle(), "Settings");
    EXPECT_EQ(e.form2->size(), QSize(179, 559));
    EXPECT_EQ(e.form2->minimumSize(), e.form2->maximumSize()); // fixed border
    EXPECT_EQ(e.form2->pos(), QPoint(143, 113));
    // The box is larger than the panel it stands in: it ends at x 185 and y 561 in a window of 179
    // by 559, so its right and bottom frame lines fall outside what is seen.
    EXPECT_EQ(e.form2->GroupBox1->geometry(), QRect(0, 4, 185, 557));
    EXPECT_EQ(e.form2->GroupBox1->title(), "Wave Settings");

    struct Sized {
        const char* name;
        QRect rect;
        QString caption;
    };
    const Sized controls[] = {
        {"ProgressBar1", {16, 48, 150, 17}, ""},    {"Button1", {16, 104, 75, 25}, "BWater"},
        {"Button4", {112, 136, 25, 25}, "+"},       {"Button5", {136, 136, 25, 25}, "-"},
        {"Image2", {40, 176, 105, 105}, ""},        {"ComboBox1", {24, 288, 145, 21}, ""},
        {"CheckBox1", {24, 320, 57, 17}, "Custom"}, {"Button2", {88, 320, 75, 25}, "Add Wave"},
        {"UpDown1", {144, 376, 17, 25}, ""},        {"Edit1", {16, 384, 121, 21}, ""},
        {"Shape1", {24, 448, 41, 25}, ""},          {"Shape2", {96, 448, 41, 25}, ""},
    };
    for (const Sized& c : controls) {
        auto* w = e.form2->GroupBox1->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.rect) << c.name;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_EQ(b->text(), c.caption) << c.name;
        }
    }
    // Labels size themselves to their text from their designed corner.
    struct Label {
        const char* name;
        QPoint at;
        QString text;
    };
    const Label labels[] = {
        {"Label1", {16, 32}, "Progress:"},
        {"Label8", {120, 80}, "X: 0"},
        {"Label4", {16, 88}, "Blue Water:"},
        {"Label9", {120, 96}, "Y: 0"},
        {"Label10", {120, 120}, "Zoom:"},
        {"Label11", {152, 120}, "0"},
        {"Label2", {16, 152}, "Waves Direction:"},
        {"Label3", {16, 360}, "Waves Length:"},
        {"Label5", {16, 424}, "Info:"},
        {"Label6", {16, 480}, "Wave Path"},
        {"Label7", {88, 480}, "Water Color"},
    };
    for (const Label& c : labels) {
        auto* l = e.form2->GroupBox1->findChild<QLabel*>(c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->pos(), c.at) << c.name;
        EXPECT_EQ(l->text(), c.text) << c.name;
    }
    EXPECT_EQ(e.form2->Shape1->Fill(), QColor(255, 0, 0));
    EXPECT_EQ(e.form2->Shape2->Fill(), QColor(0, 0, 255));
    EXPECT_EQ(e.form2->ProgressBar1->maximum(), 100);
    EXPECT_EQ(e.form2->ProgressBar1->value(), 0);
    EXPECT_FALSE(e.form2->Button5->isEnabled());
    EXPECT_TRUE(e.form2->Button4->isEnabled());
    EXPECT_FALSE(e.form2->CheckBox1->isChecked());
}

TEST(SettingsPanel, FocusMovesInTheDesignedOrder) {
    Editor e;
    const QList<QWidget*> expected{e.form2->Button1,  e.form2->ComboBox1, e.form2->Edit1,
                                   e.form2->Button2,  e.form2->Button4,   e.form2->Button5,
                                   e.form2->CheckBox1};
    // Follows Qt's focus chain, a ring, from Button1 until it comes round to Button1 again. The
    // chain also holds widgets that are not tab stops, such as labels, so just the expected ones
    // are noted, each at its first appearance.
    QList<QWidget*> order;
    QWidget* w = e.form2->Button1;
    do {
        if (expected.contains(w) && !order.contains(w))
            order << w;
        w = w->nextInFocusChain();
    } while (w != e.form2->Button1);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(e.form2->UpDown1->focusPolicy(), Qt::NoFocus);
}

TEST(Panel, ZoomAndItsNumberDoNotTouch) {
    Editor e;
    // right() is the last column inside the label, so right() + 1 is the first free one. Being
    // strictly less leaves at least one empty column: with the labels at x 120 and 152, the
    // caption may be at most 31 pixels wide.
    EXPECT_LT(e.form2->Label10->geometry().right() + 1, e.form2->Label11->x());
    EXPECT_EQ(e.form2->Label10->pos(), QPoint(120, 120)) << "the designed place is kept";
    EXPECT_EQ(e.form2->Label10->text(), "Zoom:");
}

TEST(Panel, TheGroupTitleKeepsOffThePanelsEdge) {
    Editor e;
    // The title's place is the style's choice, so it is asked of the style. The rectangle comes
    // back in the box's coordinates, and as the box stands at x 0, its left edge is also the
    // distance from the panel's edge.
    QStyleOptionGroupBox option;
    option.initFrom(e.form2->GroupBox1);
    option.text = e.form2->GroupBox1->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label = e.form2->GroupBox1->style()->subControlRect(
        QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, e.form2->GroupBox1);
    EXPECT_GE(label.left(), 4);
    EXPECT_EQ(e.form2->GroupBox1->geometry(), QRect(0, 4, 185, 557)) << "the designed place";
    EXPECT_EQ(e.form2->GroupBox1->font(), e.form2->font()) << "the panel's font is kept";
}

// Every caption shows whole in the box the layout gives it, at the panel's 11-pixel character
// height: a label within its designed width (the width of its caption in the designed face), a
// button's or the check box's text within the room its style leaves beside the frame or the
// indicator, each direction within the picker's text field, and every item of the main window's
// menu bar on the bar.
TEST(Panel, EveryCaptionShowsWholeInItsDesignedBox) {
    Editor e;
    struct Caption {
        const char* name;
        int width; // designed
        int height;
    };
    const Caption captions[] = {
        {"Label1", 44, 13},  {"Label8", 19, 13},  {"Label4", 56, 13},  {"Label9", 19, 13},
        {"Label10", 30, 13}, {"Label11", 6, 13},  {"Label2", 82, 13},  {"Label3", 73, 13},
        {"Label5", 21, 13},  {"Label6", 54, 13},  {"Label7", 56, 13},  {"Button1", 75, 25},
        {"Button4", 25, 25}, {"Button5", 25, 25}, {"Button2", 75, 25}, {"CheckBox1", 57, 17},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE(c.name);
        auto* w = e.form2->GroupBox1->findChild<QWidget*>(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->font().pixelSize(), 11);
        const QFontMetrics metrics(w->font());
        int room = c.width;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The room the style leaves for the text in the designed box.
            text = button->text();
            QStyleOptionButton option;
            option.initFrom(button);
            // initFrom brings the button's state and its present size; the designed box replaces
            // that size, so the room found is that of the design even if the widget were laid out
            // otherwise.
            option.rect = QRect(0, 0, c.width, c.height);
            option.text = text;
            const QStyle::SubElement contents = qobject_cast<QCheckBox*>(button)
                                                    ? QStyle::SE_CheckBoxContents
                                                    : QStyle::SE_PushButtonContents;
            room = button->style()->subElementRect(contents, &option, button).width();
        }
        ASSERT_FALSE(text.isEmpty());
        EXPECT_LE(metrics.horizontalAdvance(text), room)
            << text.toStdString() << " in " << QFontInfo(w->font()).family().toStdString();
        EXPECT_LE(metrics.height(), c.height) << text.toStdString();
    }
    // The directions in the picker's text field.
    QComboBox* picker = e.form2->ComboBox1;
    QStyleOptionComboBox option;
    option.initFrom(picker);
    option.rect = QRect(0, 0, 145, 21);
    option.editable = true;
    const QRect field = picker->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, picker);
    for (int i = 0; i < picker->count(); ++i)
        EXPECT_LE(QFontMetrics(picker->font()).horizontalAdvance(picker->itemText(i)),
                  field.width())
            << picker->itemText(i).toStdString();
    // The menu bar at the main window's designed width holds every item in one row.
    QMenuBar* bar = e.form1->MainMenu1;
    ASSERT_LE(bar->width(), 590);
    for (QAction* item : bar->actions()) {
        const QRect place = bar->actionGeometry(item);
        EXPECT_FALSE(place.isEmpty()) << item->text().toStdString();
        EXPECT_LE(place.right() + 1, bar->width()) << item->text().toStdString();
        EXPECT_EQ(place.top(), bar->actionGeometry(bar->actions().front()).top())
            << item->text().toStdString();
    }
}

TEST(Picker, StartsAtNorthWithAnEmptyPreview) {
    Editor e;
    QStringList items;
    for (int i = 0; i < e.form2->ComboBox1->count(); ++i)
        items << e.form2->ComboBox1->itemText(i);
    // The order is not that of the compass: South-East stands before East and before South. It
    // matters beyond the list, since the index selects the arrow resource and a typed beginning
    // completes to the first item that fits, so "s" gives South-East.
    EXPECT_EQ(items, (QStringList{"North", "North-East", "South-East", "East", "South",
                                  "South-West", "West", "North-West"}));
    EXPECT_TRUE(e.form2->ComboBox1->isEditable());
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "North");
    EXPECT_EQ(e.form2->DirectionIndex(), 0);
    EXPECT_TRUE(e.form2->Image2->Picture().IsEmpty());
}

TEST(Picker, AChosenItemShowsItsArrowAndTextNamingNoItemFailsWithoutChangingIt) {
    Editor e;
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1)); // keys go where Qt delivers them
    PressKey(Qt::Key_Down);                     // North-East, as chosen from the list
    EXPECT_EQ(e.form2->DirectionIndex(), 1);
    EXPECT_EQ(e.form2->Image2->Picture(), Arrow("ID_BMP2"));

    Retype("Up");
    // Without an item the index is -1, and the resource number, index + 1, becomes 0. There is no
    // ID_BMP0, so the lookup fails, and the arrow shown before stays.
    EXPECT_EQ(e.form2->DirectionIndex(), -1);
    // Every edit that leaves no item selected fails again: emptied, "U", "Up".
    EXPECT_EQ(e.boxes.errors, std::vector<QString>(3, "Resource ID_BMP0 not found."));
    EXPECT_EQ(e.form2->Image2->Picture(), Arrow("ID_BMP2"));

    Retype("South-West"); // typing an item's name selects it
    EXPECT_EQ(e.form2->DirectionIndex(), 5);
    EXPECT_EQ(e.form2->Image2->Picture(), Arrow("ID_BMP6"));
}

TEST(Picker, TypingSelectsTheItemNamedOrCompletesToTheFirstThatBeginsWithTheText) {
    struct Case {
        QString typed;
        int selected;      // -1: no item
        QString text;      // what the picker then shows
        QString selection; // the part the completion added, selected
    };
    const Case cases[] = {
        {.typed = "e", .selected = 3, .text = "East", .selection = "ast"},
        {.typed = "E", .selected = 3, .text = "East", .selection = "ast"},
        {.typed = "no", .selected = 0, .text = "North", .selection = "rth"},
        {.typed = "north-", .selected = 1, .text = "North-East", .selection = "East"},
        {.typed = "s", .selected = 2, .text = "South-East", .selection = "outh-East"},
        {.typed = "sOuTh-w", .selected = 5, .text = "South-West", .selection = "est"},
        {.typed = "x", .selected = -1, .text = "x", .selection = ""},
        {.typed = "", .selected = -1, .text = "", .selection = ""},
        // A whole name wins over a longer item that begins with it, and takes the item's spelling.
        {.typed = "south", .selected = 4, .text = "South", .selection = ""},
        {.typed = "South", .selected = 4, .text = "South", .selection = ""},
        {.typed = "south-", .selected = 2, .text = "South-East", .selection = "East"},
        {.typed = "west", .selected = 6, .text = "West", .selection = ""},
        {.typed = "north", .selected = 0, .text = "North", .selection = ""},
        {.typed = "NORTH", .selected = 0, .text = "North", .selection = ""},
        {.typed = "north-w", .selected = 7, .text = "North-West", .selection = "est"},
        {.typed = "east", .selected = 3, .text = "East", .selection = ""},
        {.typed = "south-west", .selected = 5, .text = "South-West", .selection = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Editor e;
        ASSERT_TRUE(GiveFocus(e.form2->ComboBox1)); // keys go where Qt delivers them
        // How "no" gets to its result: after "n" the box shows "North" with "orth" selected; "o"
        // replaces the selection, the text is completed again, and now "rth" is selected. The
        // added part is therefore what the next key overwrites, and the typed letters take the
        // item's spelling.
        Retype(c.typed);
        EXPECT_EQ(e.form2->DirectionIndex(), c.selected);
        EXPECT_EQ(e.form2->ComboBox1->currentText(), c.text);
        EXPECT_EQ(e.form2->ComboBox1->lineEdit()->selectedText(), c.selection);
        // Every step towards these names fits some item: "north-w" passes through "n", "no" and so
        // on without an error. With "x" there are two errors, one for the emptying and one for the
        // key; with "" there is just the first.
        if (c.selected >= 0) {
            EXPECT_EQ(e.form2->Image2->Picture(),
                      Arrow(("ID_BMP" + std::to_string(c.selected + 1)).c_str()));
            // Only the emptying before the typing found no item.
            EXPECT_EQ(e.boxes.errors.size(), 1u);
        } else {
            // The emptying and every typed key.
            EXPECT_EQ(e.boxes.errors, std::vector<QString>(std::size_t(c.typed.size()) + 1,
                                                           "Resource ID_BMP0 not found."));
        }
    }
}

// Completing after a deletion would put the removed part straight back, and Backspace could not
// shorten "North" to "No". So the text left stands as it is, and as "No" is not a whole name, no
// item is selected.
TEST(Picker, BackspaceAndDeleteTakeAwayWithoutCompleting) {
    Editor e;
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1)); // keys go where Qt delivers them
    Retype("no");
    ASSERT_EQ(e.form2->ComboBox1->currentText(), "North");
    e.boxes.errors.clear();
    // Takes the completed part away; what was typed stands as the item spells it.
    PressKey(Qt::Key_Backspace);
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "No");
    EXPECT_EQ(e.form2->DirectionIndex(), -1);
    EXPECT_EQ(e.boxes.errors, std::vector<QString>{"Resource ID_BMP0 not found."});
    PressKey(Qt::Key_Home);
    PressKey(Qt::Key_Delete);
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "o");
    EXPECT_EQ(e.form2->DirectionIndex(), -1);
}

TEST(Picker, KeysThatTakeAwayLeaveTheRestStandingAndTheBoxSaysWhenItNamesNoItem) {
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* name;
        QString typed;
        std::vector<Key> keys;
        QString text; // what is left
        int selected; // -1: no item
        int errors;   // error boxes the keys brought
    };
    // An error comes for each key that changes the text and leaves no whole name; moving or
    // selecting brings none. From "south-" the box shows "South-East": the first Backspace leaves
    // "South-", one error, the second leaves "South", which is item 4 and brings none, so the
    // count is 1.
    const Case cases[] = {
        {"the added part by Backspace", "no", {{Qt::Key_Backspace}}, "No", -1, 1},
        {"the added part by Delete", "e", {{Qt::Key_Delete}}, "E", -1, 1},
        {"a typed letter by Backspace",
         "no",
         {{Qt::Key_Backspace}, {Qt::Key_Backspace}},
         "N",
         -1,
         2},
        {"down to a whole name",
         "south-",
         {{Qt::Key_Backspace}, {Qt::Key_Backspace}},
         "South",
         4,
         1},
        {"the added part cut", "north-w", {{Qt::Key_X, Qt::ControlModifier}}, "North-W", -1, 1},
        {"a word by Ctrl+Backspace",
         "south-west",
         {{Qt::Key_Backspace, Qt::ControlModifier}},
         "South-",
         -1,
         1},
        {"the end by Shift+End and Delete",
         "south-west",
         {{Qt::Key_Home},
          {Qt::Key_Right},
          {Qt::Key_Right},
          {Qt::Key_End, Qt::ShiftModifier},
          {Qt::Key_Delete}},
         "So",
         -1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        ASSERT_TRUE(GiveFocus(e.form2->ComboBox1)); // keys go where Qt delivers them
        Retype(c.typed);
        e.boxes.errors.clear();
        for (const Key& k : c.keys)
            PressKey(k.key, k.modifiers);
        EXPECT_EQ(e.form2->ComboBox1->currentText(), c.text);
        EXPECT_EQ(e.form2->DirectionIndex(), c.selected);
        EXPECT_EQ(e.boxes.errors,
                  std::vector<QString>(std::size_t(c.errors), "Resource ID_BMP0 not found."));
        // Typing again completes again.
        e.boxes.errors.clear();
        Retype("sou");
        EXPECT_EQ(e.form2->ComboBox1->currentText(), "South-East");
    }
}

TEST(Picker, TheWheelTurnsTheDirectionOnlyWhileThePickerHasTheFocus) {
    Editor e;
    auto turn = [&] {
        // One wheel notch is 120 units of angle, and a negative vertical value turns towards the
        // next item, from 0 to 1. The event is sent straight to the picker, so it arrives whatever
        // has the focus, and refusing it is up to the picker.
        QWheelEvent wheel(QPointF(5, 5), e.form2->ComboBox1->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(e.form2->ComboBox1, &wheel);
    };
    e.form2->Button1->setFocus();
    turn();
    EXPECT_EQ(e.form2->DirectionIndex(), 0);
    EXPECT_FALSE(e.form2->ComboBox1->hasFocus()) << "the wheel does not take the focus";
    e.form2->activateWindow();
    e.form2->ComboBox1->setFocus();
    // Some platforms give a window no focus when it is not active; the second half then has
    // nothing to show, and the test is skipped rather than failed.
    if (!e.form2->ComboBox1->hasFocus())
        GTEST_SKIP() << "the platform gives no focus here";
    turn();
    EXPECT_EQ(e.form2->DirectionIndex(), 1);
}

// After an import the arrow and the chosen direction can disagree: here South, index 4, stays
// selected while the picture is North's ID_BMP1 and not ID_BMP5. The picture is therefore no guide
// to the direction; DirectionIndex() is.
TEST(Picker, TheImportShowsTheNorthArrowWhateverIsChosen) {
    Editor e;
    e.form2->ComboBox1->setCurrentIndex(4);
    e.Import(e.WriteBmp("map.bmp", 10, 10, WhiteLand));
    EXPECT_EQ(e.form2->Image2->Picture(), Arrow("ID_BMP1"));
    EXPECT_EQ(e.form2->DirectionIndex(), 4);
}

TEST(Spinner, StandsAloneUntilTheFirstImportAndIsShownFromThen) {
    Editor e;
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(e.form2->UpDown1->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(e.form2->Edit1->text().isEmpty());
    QTest::keyClicks(e.form2->Edit1, "9"); // not bound: the box's text is not the length
    // Still the starting length: three clicks that counted would have made it 7, the typed digit
    // 9.
    EXPECT_EQ(e.form2->WaveLength(), 4);

    // The import joins spinner and box: the length appears in the box in place of the typed 9, and
    // the spinner moves from its designed corner (144, 376) to the box's side. With the box in its
    // designed columns 16 to 136, that is x 137, y 384.
    e.Import(e.WriteBmp("map.bmp", 10, 10, WhiteLand));
    EXPECT_EQ(e.form2->Edit1->text(), "4");
    // The spinner sits against the box's right edge.
    EXPECT_EQ(e.form2->UpDown1->x(), e.form2->Edit1->geometry().right() + 1);
    EXPECT_EQ(e.form2->UpDown1->y(), e.form2->Edit1->y());
    QTest::mouseClick(e.form2->UpDown1->UpButton(), Qt::LeftButton);
    EXPECT_EQ(e.form2->Edit1->text(), "5");
    QTest::keyClick(e.form2->Edit1, Qt::Key_Down);
    QTest::keyClick(e.form2->Edit1, Qt::Key_Down);
    EXPECT_EQ(e.form2->Edit1->text(), "3");
    EXPECT_EQ(e.form2->WaveLength(), 3);
}

TEST(Spinner, TypedTextCountsOnlyWhenItIsALengthFromOneToFiveHundred) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 10, 10, WhiteLand));
    struct Case {
        QString typed;
        int length;
    };
    // The cases share one editor and their order counts. The first sets 250, which each refused
    // text after it must leave standing; "12x" is refused whole and not read as 12. The last two
    // are the ends of the range and are accepted.
    const Case cases[] = {
        {"250", 250}, {"0", 250},  {"501", 250}, {"abc", 250}, {"", 250},
        {"12x", 250}, {"-5", 250}, {"500", 500}, {"1", 1},
    };
    for (const Case& c : cases) {
        TypeInto(e.form2->Edit1, c.typed);
        EXPECT_EQ(e.form2->WaveLength(), c.length) << c.typed.toStdString();
    }
}

TEST(Spinner, StopsAtBothEnds) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 10, 10, WhiteLand));
    TypeInto(e.form2->Edit1, "500");
    // The count stands still at the limit and does not wrap: up from 500 gives neither 501 nor 1,
    // and down from 1 gives neither 0 nor 500.
    QTest::mouseClick(e.form2->UpDown1->UpButton(), Qt::LeftButton);
    EXPECT_EQ(e.form2->Edit1->text(), "500");
    TypeInto(e.form2->Edit1, "1");
    QTest::mouseClick(e.form2->UpDown1->DownButton(), Qt::LeftButton);
    EXPECT_EQ(e.form2->Edit1->text(), "1");
    EXPECT_EQ(e.form2->WaveLength(), 1);
}

TEST(Spinner, AQuickWaveUsesTheTypedLength) {
    Editor e;
    e.Import(e.WriteBmp("map.bmp", 400, 20, WhiteLand));
    e.form2->ComboBox1->setCurrentIndex(3); // East
    TypeInto(e.form2->Edit1, "250");
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({10, 5});
    EXPECT_EQ(e.document->Placement().LastWave, (Segment{{10, 5}, {260, 5}}));
    // The line is drawn without its end point: the segment ends at 10 + 250 = 260, but the last
    // red pixel is 259, which makes 250 pixels from 10 on.
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(259, 5), clRed);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(260, 5), clWhite);
}

TEST(Custom, TheCheckBoxSetsTheModeOfTheNextClick) {
    Editor e;
    for (bool expected : {true, false, true}) {
        QTest::mouseClick(e.form2->CheckBox1, Qt::LeftButton);
        EXPECT_EQ(e.document->Placement().CustomMode, expected);
    }
    // The loop leaves the box checked. Clearing it from code, without a click, must reach the
    // document too, so the handler has to follow the state and not the mouse.
    e.form2->CheckBox1->setChecked(false);
    EXPECT_FALSE(e.document->Placement().CustomMode);
}

TEST(BWater, RunsThePassWithTheBarAndEndsAtZero) {
    Editor e;
    // In a TColor blue is the third byte from the bottom, so odd columns have blue 0x33 (51) and
    // even ones 0x32 (50). The pair sits on either side of the pass's limit: below, 51 becomes
    // clBlue and 50 stays.
    auto colour = [](int x, int) { return x % 2 ? TColor(0x330000) : TColor(0x320000); };
    e.Import(e.WriteBmp("map.bmp", 37, 5, colour));
    // The spy must exist before the click to catch the changes during the pass. valueChanged comes
    // only when the value differs, so a last signal of 0 means the bar had stood at another value
    // and come back.
    QSignalSpy values(e.form2->ProgressBar1, &QProgressBar::valueChanged);
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
    EXPECT_EQ(e.form2->ProgressBar1->maximum(), 37);
    EXPECT_EQ(e.form2->ProgressBar1->value(), 0);
    ASSERT_FALSE(values.isEmpty());
    EXPECT_EQ(values.back().front().toInt(), 0);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(1, 0), clBlue);
    EXPECT_EQ(e.document->WorkBitmap()->ReadPixel(0, 0), 0x320000);
    EXPECT_EQ(*e.form1->Image1->Picture(), *e.document->WorkBitmap());
    EXPECT_EQ(e.boxes.messages, std::vector<QString>{"BWater: Process Completed Successfully!"});
}

} // namespace
} // namespace tidemoor::ui::test
