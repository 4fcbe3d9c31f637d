// Edit -> Undo and Redo: their texts, their shortcuts from both windows, and text fields keeping
// those keys for their own text.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "ui/main/MapView.h"
#include "ui/main/Unit1.h"
#include "ui/settings/Unit2.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tidemoor::ui::test {
namespace {

// White land with a bluish band in columns 10 to 19.
TColor Coast(int x, int) {
    return x >= 10 && x < 20 ? TColor(0xC08040) : clWhite;
}

struct Steps {
    RasterImage imported, wave, blueWater;
};

// Imports the coast, places a quick wave and runs BWater, keeping the picture after each.
Steps WaveThenBlueWater(Editor& e) {
    Steps s;
    e.Import(e.WriteBmp("coast.bmp", 40, 30, Coast));
    s.imported = *e.document->WorkBitmap();
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({3, 20});
    s.wave = *e.document->WorkBitmap();
    QTest::mouseClick(e.form2->Button1, Qt::LeftButton);
    s.blueWater = *e.document->WorkBitmap();
    e.boxes.messages.clear();
    return s;
}

TEST(EditMenu, UndoAndRedoNameTheStepAndShowNothing) {
    Editor e;
    QStringList items;
    for (QAction* a : e.form1->EditMenu1->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"&Undo", "&Redo", "Place &Waves"}));
    EXPECT_FALSE(e.form1->Undo1->isEnabled());
    EXPECT_FALSE(e.form1->Redo1->isEnabled());

    const Steps s = WaveThenBlueWater(e);
    ASSERT_NE(s.wave, s.imported);
    ASSERT_NE(s.blueWater, s.wave);
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Blue Water");
    EXPECT_FALSE(e.form1->Redo1->isEnabled());
    const int barMaximum = e.form2->ProgressBar1->maximum();

    e.form1->Undo1->trigger();
    EXPECT_EQ(*e.document->WorkBitmap(), s.wave);
    EXPECT_EQ(*e.form1->Image1->Picture(), s.wave) << "the view follows";
    EXPECT_EQ(e.form1->Undo1->text(), "&Undo Wave");
    EXPECT_EQ(e.form1->Redo1->text(), "&Redo Blue Water");
    e.form1->Undo1->trigger();
    EXPECT_EQ(*e.document->WorkBitmap(), s.imported);
    EXPECT_FALSE(e.form1->Undo1->isEnabled());
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled()) << "no wave left to paint over";
    e.form1->Redo1->trigger();
    EXPECT_EQ(*e.document->WorkBitmap(), s.wave);
    EXPECT_TRUE(e.form1->RemoveAllWaves1->isEnabled());

    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.boxes.errors.empty());
    EXPECT_EQ(e.form2->ProgressBar1->value(), 0);
    EXPECT_EQ(e.form2->ProgressBar1->maximum(), barMaximum);
}

TEST(EditMenu, ShortcutsWorkFromBothWindows) {
    struct Case {
        const char* name;
        bool inPanel;
        QKeyCombination key;
        const RasterImage Steps::*expected;
    };
    const Case cases[] = {
        {"Ctrl+Z in the main window", false, Qt::CTRL | Qt::Key_Z, &Steps::wave},
        {"Ctrl+Z in the panel", true, Qt::CTRL | Qt::Key_Z, &Steps::wave},
        {"Ctrl+Shift+Z in the main window", false, Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
         &Steps::blueWater},
        {"Ctrl+Y in the panel", true, Qt::CTRL | Qt::Key_Y, &Steps::blueWater},
    };
    for (const Case& c : cases) {
        Editor e;
        const Steps s = WaveThenBlueWater(e);
        const bool redo = c.expected == &Steps::blueWater;
        if (redo)
            e.form1->Undo1->trigger();
        QWidget* window = c.inPanel ? static_cast<QWidget*>(e.form2) : e.form1;
        window->activateWindow();
        // Keys go to the window itself, not to a text field in it.
        window->setFocus();
        QTest::keyClick(window, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(*e.document->WorkBitmap(), s.*c.expected) << c.name;
    }
}

TEST(EditMenu, ATextFieldKeepsTheKeysForItsOwnText) {
    Editor e;
    const Steps s = WaveThenBlueWater(e);
    // Both undo (the wave) and redo (blue water) are possible: every key would change the picture.
    e.form1->Undo1->trigger();
    // The picker takes keys as itself (its text field is behind it), the length as its box.
    QWidget* fields[] = {e.form2->ComboBox1, e.form2->Edit1};
    for (QWidget* field : fields) {
        ASSERT_TRUE(GiveFocus(field));
        ASSERT_TRUE(field->hasFocus());
        const QKeyCombination keys[] = {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::SHIFT | Qt::Key_Z,
                                        Qt::CTRL | Qt::Key_Y};
        for (const QKeyCombination key : keys) {
            PressKey(key.key(), key.keyboardModifiers());
            EXPECT_EQ(*e.document->WorkBitmap(), s.wave) << field->objectName().toStdString();
        }
    }
    // The picker with its list open keeps them too.
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
    e.form2->ComboBox1->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}) {
        PressKey(key.key(), key.keyboardModifiers());
        EXPECT_EQ(*e.document->WorkBitmap(), s.wave) << "the open list";
    }
    PressKey(Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    // Its own undo still works on its text.
    QLineEdit* length = e.form2->Edit1;
    length->setFocus();
    const QString before = length->text();
    length->end(false);
    QTest::keyClick(length, Qt::Key_5);
    ASSERT_EQ(length->text(), before + "5");
    QTest::keyClick(length, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(length->text(), before);
    EXPECT_EQ(*e.document->WorkBitmap(), s.wave);
    // And the picker's on its own.
    ASSERT_TRUE(GiveFocus(e.form2->ComboBox1));
    PressKey(Qt::Key_End);
    PressKey(Qt::Key_X);
    ASSERT_EQ(e.form2->ComboBox1->currentText(), "Northx");
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.form2->ComboBox1->currentText(), "North");
    EXPECT_EQ(*e.document->WorkBitmap(), s.wave);
}

} // namespace
} // namespace tidemoor::ui::test
