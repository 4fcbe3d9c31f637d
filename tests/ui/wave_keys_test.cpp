// The keys that set the next wave's direction and length in the two designed windows, and the
// text fields and other windows that keep them.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "resources/Resources.h"
#include "ui/settings/PictureBox.h"
#include "ui/settings/UpDown.h"
#include "ui/settings/WaveKeys.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>

#include <gtest/gtest.h>

#include <string>

namespace tidemoor::ui::test {
namespace {

// ] and [ as they come, } and { with the Shift a US layout needs for them.
void PressLengthKey(char key) {
    if (key == ']' || key == '[')
        PressKey(key == ']' ? Qt::Key_BracketRight : Qt::Key_BracketLeft);
    else
        PressKey(key == '}' ? Qt::Key_BraceRight : Qt::Key_BraceLeft, Qt::ShiftModifier);
}

RasterImage Arrow(int direction) {
    RasterImage r;
    LoadResourcePicture("ID_BMP" + std::to_string(direction + 1), r);
    return r;
}

TEST(WaveKeys, AKeyIsADirectionOrALengthStepByTheCharacterItGives) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<WaveKey> expected;
    };
    const Case cases[] = {
        {Qt::Key_8, Qt::NoModifier, WaveKey{0, 0}},
        {Qt::Key_9, Qt::NoModifier, WaveKey{1, 0}},
        {Qt::Key_3, Qt::NoModifier, WaveKey{2, 0}},
        {Qt::Key_6, Qt::NoModifier, WaveKey{3, 0}},
        {Qt::Key_2, Qt::NoModifier, WaveKey{4, 0}},
        {Qt::Key_1, Qt::NoModifier, WaveKey{5, 0}},
        {Qt::Key_4, Qt::NoModifier, WaveKey{6, 0}},
        {Qt::Key_7, Qt::NoModifier, WaveKey{7, 0}},
        {Qt::Key_7, Qt::KeypadModifier, WaveKey{7, 0}},
        {Qt::Key_3, Qt::KeypadModifier, WaveKey{2, 0}},
        // Layouts whose number row gives the digits with Shift.
        {Qt::Key_1, Qt::ShiftModifier, WaveKey{5, 0}},
        {Qt::Key_5, Qt::NoModifier, std::nullopt},
        {Qt::Key_5, Qt::KeypadModifier, std::nullopt},
        {Qt::Key_0, Qt::NoModifier, std::nullopt},
        {Qt::Key_0, Qt::KeypadModifier, std::nullopt},
        // Num Lock off: the keypad's 8 is an arrow, the map's to scroll.
        {Qt::Key_Up, Qt::KeypadModifier, std::nullopt},
        {Qt::Key_BracketRight, Qt::NoModifier, WaveKey{-1, +1}},
        {Qt::Key_BracketLeft, Qt::NoModifier, WaveKey{-1, -1}},
        {Qt::Key_BraceRight, Qt::ShiftModifier, WaveKey{-1, +10}},
        {Qt::Key_BraceLeft, Qt::ShiftModifier, WaveKey{-1, -10}},
        // The character decides: a layout may give braces without Shift, or report the bracket
        // key with Shift held.
        {Qt::Key_BraceRight, Qt::NoModifier, WaveKey{-1, +10}},
        {Qt::Key_BracketLeft, Qt::ShiftModifier, WaveKey{-1, -10}},
        {Qt::Key_BracketRight, Qt::GroupSwitchModifier, WaveKey{-1, +1}},
        // Another command's keys.
        {Qt::Key_1, Qt::ControlModifier, std::nullopt},
        {Qt::Key_BracketRight, Qt::ControlModifier, std::nullopt},
        {Qt::Key_6, Qt::AltModifier, std::nullopt},
        {Qt::Key_BraceLeft, Qt::MetaModifier | Qt::ShiftModifier, std::nullopt},
        {Qt::Key_W, Qt::NoModifier, std::nullopt},
    };
    for (const Case& c : cases) {
        const QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(WaveKeyOf(key), c.expected)
            << "key " << std::hex << c.key << " modifiers " << c.modifiers.toInt();
    }
}

// Where the keys are pressed: the focus on a control of a designed window that is no text field.
struct Place {
    const char* name;
    QWidget* (*focus)(Editor&);
};
const Place kPlaces[] = {
    {"the map", [](Editor& e) -> QWidget* { return e.form1->ClientArea; }},
    {"the main window itself", [](Editor& e) -> QWidget* { return e.form1; }},
    {"Add Wave", [](Editor& e) -> QWidget* { return e.form2->Button2; }},
    {"Custom", [](Editor& e) -> QWidget* { return e.form2->CheckBox1; }},
};

TEST(WaveKeys, DigitsChooseTheDirectionAsTheListDoesWithThePreviewInBothWindows) {
    struct Digit {
        Qt::Key key;
        int direction;
    };
    const Digit digits[] = {{Qt::Key_8, 0}, {Qt::Key_9, 1}, {Qt::Key_6, 3}, {Qt::Key_3, 2},
                            {Qt::Key_2, 4}, {Qt::Key_1, 5}, {Qt::Key_4, 6}, {Qt::Key_7, 7}};
    for (const Place& place : kPlaces)
        for (const bool keypad : {false, true}) {
            SCOPED_TRACE(std::string(place.name) + (keypad ? ", keypad" : ", number row"));
            Editor e;
            ASSERT_TRUE(GiveFocus(place.focus(e)));
            for (const Digit& d : digits) {
                PressKey(d.key, keypad ? Qt::KeypadModifier : Qt::NoModifier);
                EXPECT_EQ(e.form2->DirectionIndex(), d.direction);
                EXPECT_EQ(e.form2->ComboBox1->currentText(),
                          e.form2->ComboBox1->itemText(d.direction));
                EXPECT_EQ(e.form2->Image2->Picture(), Arrow(d.direction)) << "the preview";
            }
            // 5 and 0 point nowhere.
            for (const Qt::Key nowhere : {Qt::Key_5, Qt::Key_0})
                PressKey(nowhere, keypad ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(e.form2->DirectionIndex(), 7);
            EXPECT_TRUE(e.boxes.errors.empty());
        }
}

TEST(WaveKeys, ADigitChoosesItsDirectionAfterThePickersTextNamedNone) {
    struct Case {
        const char* name;
        Qt::Key key;
        int direction;
    };
    // The picker's text cut to "Nort" keeps North as its item: the digit of that very item
    // must still give it its name again.
    const Case cases[] = {{"the same item", Qt::Key_8, 0}, {"another item", Qt::Key_6, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
        PressKey(Qt::Key_End);
        PressKey(Qt::Key_Backspace);
        ASSERT_EQ(e.form2->ComboBox1->currentText(), "Nort");
        ASSERT_EQ(e.form2->DirectionIndex(), -1);
        ASSERT_TRUE(GiveFocus(e.form2->CheckBox1));
        PressKey(c.key);
        EXPECT_EQ(e.form2->ComboBox1->currentText(), e.form2->ComboBox1->itemText(c.direction));
        EXPECT_EQ(e.form2->DirectionIndex(), c.direction);
        EXPECT_EQ(e.form2->Image2->Picture(), Arrow(c.direction));
    }
}

TEST(WaveKeys, BracketsPressTheSpinnersArrowsOnceOrTenTimesAndStopAtOneAndFiveHundred) {
    struct Case {
        std::string keys; // typed one after another
        int length;       // the spinner's position after them
    };
    // From 1, in order.
    const Case cases[] = {
        {"]", 2},   {"}", 12},
        {"{", 2},   {"[[[", 1},
        {"{", 1},   {std::string(10, '}'), 101},
        {"[", 100}, {std::string(45, '}'), 500},
        {"]", 500}, {"{", 490},
        {"]", 491},
    };
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.name);
        Editor e;
        e.Import(e.WriteBmp("land.bmp", 20, 20, WhiteLand));
        ASSERT_TRUE(GiveFocus(place.focus(e)));
        for (const Case& c : cases) {
            for (const char k : c.keys)
                PressLengthKey(k);
            EXPECT_EQ(e.form2->UpDown1->Position(), c.length) << "after " << c.keys;
            EXPECT_EQ(e.form2->Edit1->text(), QString::number(c.length)) << "after " << c.keys;
        }
    }
}

TEST(WaveKeys, TheSpinnerFirstTakesAWholeNumberTypedInItsBox) {
    struct Case {
        const char* typed;
        char key;
        int length;
    };
    // From 1 each time: a number in range is taken, anything else leaves the position.
    const Case cases[] = {
        {"250", ']', 251}, {"250", '{', 240}, {"500", '}', 500}, {"0", ']', 2},
        {"501", ']', 2},   {"abc", '}', 11},  {" 42 ", '[', 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\", then " + c.key);
        Editor e;
        e.Import(e.WriteBmp("land.bmp", 20, 20, WhiteLand));
        ASSERT_TRUE(GiveFocus(e.form2->Edit1));
        Retype(QString::fromLatin1(c.typed));
        ASSERT_TRUE(GiveFocus(e.form2->CheckBox1));
        PressLengthKey(c.key);
        EXPECT_EQ(e.form2->UpDown1->Position(), c.length);
        EXPECT_EQ(e.form2->Edit1->text(), QString::number(c.length));
    }
}

TEST(WaveKeys, BeforeTheFirstImportTheLengthChangesWhileItsBoxStaysEmpty) {
    Editor e;
    ASSERT_TRUE(GiveFocus(e.form1->ClientArea));
    PressKey(Qt::Key_BraceRight, Qt::ShiftModifier);
    PressKey(Qt::Key_BracketRight);
    PressKey(Qt::Key_BracketRight);
    EXPECT_EQ(e.form2->UpDown1->Position(), 13);
    EXPECT_EQ(e.form2->Edit1->text(), "");
    e.Import(e.WriteBmp("land.bmp", 20, 20, WhiteLand));
    EXPECT_EQ(e.form2->Edit1->text(), "13") << "the box shows it once bound";
}

TEST(WaveKeys, TextFieldsAndTheOtherWindowsKeepTheKeys) {
    Editor e;
    e.Import(e.WriteBmp("land.bmp", 20, 20, WhiteLand));
    // The length's box takes them as text.
    ASSERT_TRUE(GiveFocus(e.form2->Edit1));
    Retype(QStringLiteral("7"));
    PressKey(Qt::Key_BracketRight);
    PressKey(Qt::Key_BraceRight, Qt::ShiftModifier);
    PressKey(Qt::Key_6, Qt::KeypadModifier);
    PressKey(Qt::Key_W);
    EXPECT_EQ(e.form2->Edit1->text(), "7]}6w");
    EXPECT_EQ(e.form2->DirectionIndex(), 0);
    EXPECT_FALSE(e.form1->PlaceWaves1->isChecked());

    // The picker takes them as its text, and completes "w" by its own rule.
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
    Retype(QStringLiteral("w"));
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "West");
    EXPECT_FALSE(e.form1->PlaceWaves1->isChecked());
    Retype(QStringLiteral("]"));
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "]");
    EXPECT_EQ(e.form2->UpDown1->Position(), 1) << "the box's own text is the length still";

    // The Waves window is no designed window: its keys are its own.
    ASSERT_TRUE(GiveFocus(e.form2->CheckBox1));
    PressKey(Qt::Key_8);
    ASSERT_EQ(e.form2->DirectionIndex(), 0);
    ASSERT_TRUE(Activate(e.form1)); // View -> Waves: Ctrl+2
    PressKey(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(GiveFocus(e.windows->Waves.Table));
    PressKey(Qt::Key_6);
    PressKey(Qt::Key_BracketRight);
    PressKey(Qt::Key_W);
    EXPECT_EQ(e.form2->DirectionIndex(), 0);
    EXPECT_EQ(e.form2->UpDown1->Position(), 1);
    EXPECT_FALSE(e.form1->PlaceWaves1->isChecked());
}

} // namespace
} // namespace tidemoor::ui::test
