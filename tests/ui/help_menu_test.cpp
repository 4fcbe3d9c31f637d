// Help after View: the About box, the Keyboard Shortcuts window, and the one table of keys that
// the actions, that window and the user guide all follow.
#include "KeyTestSupport.h"
#include "WindowTestSupport.h"

#include "ui/main/Unit1.h"
#include "ui/settings/Unit2.h"
#include "ui/shell/KeyTable.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <spng.h>
#include <zlib.h>

#include <algorithm>

namespace tidemoor::ui::test {
namespace {

// Looks the menu up by its object name among all the form's descendants and gives null when none
// has it, so callers assert before using it.
QMenu* HelpMenu(Editor& e) {
    return e.form1->findChild<QMenu*>(QStringLiteral("HelpMenu1"));
}

// The Keyboard Shortcuts window, once it was made.
QWidget* ShortcutsWindow() {
    // topLevelWidgets() also lists hidden windows, so a result shows only that the window exists;
    // a caller that needs it on screen has to wait for that itself.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ShortcutsWindow"))
            return w;
    return nullptr;
}

// Chooses an item of the Help menu as a person does: Alt+H and the item's letter, or a click on
// Help in the menu bar and one on the item.
enum class Through { Keys, Clicks };

// The keys go by letter and the clicks by item, the index in the menu, so both must name the same
// entry: K and 1 for Keyboard Shortcuts. A failed ASSERT here leaves only this function and the
// calling test runs on, so it has to check its own result.
void ChooseFromHelp(Editor& e, Through through, Qt::Key letter, int item) {
    ASSERT_TRUE(Activate(e.form1));
    QMenu* help = HelpMenu(e);
    ASSERT_NE(help, nullptr) << "no Help menu";
    if (through == Through::Keys) {
        PressKey(Qt::Key_H, Qt::AltModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), help);
        PressKey(letter);
    } else {
        QMenuBar* bar = e.form1->MainMenu1;
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(help->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == help; }));
        QTest::mouseClick(help, Qt::LeftButton, {},
                          help->actionGeometry(help->actions().at(item)).center());
    }
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stayed open";
}

TEST(HelpMenu, ComesAfterViewWithAboutAndKeyboardShortcuts) {
    Editor e;
    QStringList bar;
    for (QAction* a : e.form1->MainMenu1->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{"&File", "&Water Image", "&Delete Last Wave", "&Edit", "&View",
                                "&Help"}));
    QMenu* help = HelpMenu(e);
    ASSERT_NE(help, nullptr);
    QStringList items;
    for (QAction* a : help->actions()) {
        items << a->text();
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    }
    EXPECT_EQ(items, (QStringList{"&About Tidemoor", "&Keyboard Shortcuts"}));
}

TEST(HelpMenu, AboutTellsTheVersionTheLicenceAndEachLibraryWithItsLicence) {
    Editor e;
    ChooseFromHelp(e, Through::Keys, Qt::Key_A, 0);
    ASSERT_EQ(e.boxes.abouts.size(), 1u);
    EXPECT_EQ(e.boxes.abouts[0].caption, "About Tidemoor");
    const QString text = e.boxes.abouts[0].text;
    // The newline right after the version makes the match exact: a first line that goes on after
    // the version number fails.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Tidemoor " TIDEMOOR_VERSION "\n")))
        << text.toStdString();
    // The versions come from the libraries at run time, so the expected lines follow whichever
    // build is linked and need no edit after an update.
    const QString expected[] = {
        QStringLiteral("Licence: MIT"),
        QStringLiteral("Qt %1 (LGPL-3.0)").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("libspng %1 (BSD-2-Clause)").arg(QString::fromLatin1(spng_version_string())),
        QStringLiteral("zlib %1 (zlib licence)").arg(QString::fromLatin1(zlibVersion())),
    };
    // Splitting at newlines makes each expected text match a whole line, so extra words before or
    // after it on that line fail.
    for (const QString& line : expected)
        EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(line))
            << line.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(e.boxes.messages.empty());
    EXPECT_TRUE(e.boxes.errors.empty());
}

TEST(HelpMenu, KeyboardShortcutsListsEveryRowOfTheKeyTableCtrlZAmongThem) {
    for (const Through through : {Through::Keys, Through::Clicks}) {
        SCOPED_TRACE(through == Through::Keys ? "Alt+H, K" : "clicks");
        Editor e;
        ChooseFromHelp(e, through, Qt::Key_K, 1);
        QWidget* window = ShortcutsWindow();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_EQ(window->windowTitle(), "Keyboard Shortcuts");
        const auto* table = window->findChild<QTableView*>();
        ASSERT_NE(table, nullptr);
        const QAbstractItemModel& model = *table->model();
        const auto cell = [&](int row, int column) {
            return model.data(model.index(row, column)).toString();
        };
        ASSERT_EQ(model.columnCount(), 3);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Key");
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Where");
        EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "What");
        // This stops the test on a mismatch because the loop takes the row number as an index into
        // KeyTable(), and a longer model would read past its end.
        ASSERT_EQ(model.rowCount(), qsizetype(KeyTable().size()));
        bool undo = false;
        for (int r = 0; r < model.rowCount(); ++r) {
            const KeyRow& row = KeyTable()[std::size_t(r)];
            EXPECT_EQ(cell(r, 0), KeyText(row));
            EXPECT_EQ(cell(r, 1), WhereText(row));
            EXPECT_EQ(cell(r, 2), WhatText(row));
            // The row checks alone would still pass if both lists lacked Ctrl+Z, so the flag looks
            // for it by name.
            undo = undo || (cell(r, 0) == "Ctrl+Z" && cell(r, 2).contains("Undo"));
        }
        EXPECT_TRUE(undo) << "Ctrl+Z is not listed as Undo";
        // Closing it only hides it; the editor goes on.
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(e.form1->isVisible());
    }
}

// A menu entry's access letter, upper case, and its text without the mark.
QChar Letter(const QString& text) {
    // "&File" gives F and "Export C&opy..." gives O. Without a mark indexOf gives -1 and the first
    // character is taken; the text must not be empty.
    return text.at(text.indexOf(QLatin1Char('&')) + 1).toUpper();
}
QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Each menu of the bar opens with Alt and its letter, and its line in the table names the menu
// and its items' letters as they are.
TEST(KeyTable, AltAndTheUnderlinedLetterOpensEachMenuAsItsLineSays) {
    Editor e;
    for (QMenu* menu : {e.form1->FIle1, e.form1->WaterImage1, e.form1->EditMenu1,
                        e.form1->ViewMenu1, HelpMenu(e)}) {
        ASSERT_NE(menu, nullptr);
        SCOPED_TRACE(menu->title().toStdString());
        const QString key = QStringLiteral("Alt+") + Letter(menu->title());
        QStringList items;
        // For Help this builds "A: About Tidemoor" and "K: Keyboard Shortcuts", and the line
        // expected below is "opens the Help menu (then A: About Tidemoor, K: Keyboard Shortcuts)".
        // A renamed or added item therefore needs its table line changed too.
        for (const QAction* item : menu->actions())
            items << QStringLiteral("%1: %2").arg(Letter(item->text())).arg(Plain(item->text()));
        const QString what = QStringLiteral("opens the %1 menu (then %2)")
                                 .arg(Plain(menu->title()), items.join(QStringLiteral(", ")));
        const auto row = std::find_if(KeyTable().begin(), KeyTable().end(),
                                      [&](const KeyRow& r) { return KeyText(r) == key; });
        ASSERT_NE(row, KeyTable().end()) << "no line for " << key.toStdString();
        EXPECT_EQ(WhereText(*row), "the main window");
        EXPECT_EQ(WhatText(*row), what);

        ASSERT_TRUE(Activate(e.form1));
        PressKey(Qt::Key(Letter(menu->title()).unicode()), Qt::AltModifier);
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        // The first Escape closes the popup; the menu bar can still hold the keyboard after that,
        // and the second releases it for the next menu.
        PressKey(Qt::Key_Escape);
        PressKey(Qt::Key_Escape);
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

TEST(KeyTable, AltDRunsDeleteLastWaveWhenItIsOffered) {
    Editor e;
    e.Import(e.WriteBmp("land.bmp", 40, 30, WhiteLand));
    const RasterImage before = *e.document->WorkBitmap();
    QTest::mouseClick(e.form2->Button2, Qt::LeftButton);
    e.Click({3, 20});
    ASSERT_TRUE(e.form1->RemoveAllWaves1->isEnabled());
    ASSERT_TRUE(Activate(e.form1));
    PressKey(Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(e.form1->RemoveAllWaves1->isEnabled()) << "Delete Last Wave did not run";
    EXPECT_NE(*e.document->WorkBitmap(), before) << "painted over in water blue, not undone";
}

// Every shortcut an action of any window has, and every key a command's row gives, as Qt writes
// them; the two lists are the same when the actions follow the table.
TEST(KeyTable, EveryActionsShortcutIsTheShortcutOfItsRow) {
    Editor e;
    // A menu is a window of its own too, and holds actions that its main window also holds.
    QSet<const QAction*> all;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (const QAction* action : window->findChildren<QAction*>())
            all.insert(action);
    QStringList actions, rows;
    for (const QAction* action : all)
        for (const QKeySequence& key : action->shortcuts())
            actions << key.toString(QKeySequence::PortableText);
    for (const KeyRow& row : KeyTable())
        if (row.command != KeyCommand::None) {
            const QKeySequence key =
                QKeySequence::fromString(QString::fromLatin1(row.keys), QKeySequence::PortableText);
            // A comma between keys parses as a sequence of several strokes; a command's row must
            // give exactly one.
            EXPECT_EQ(key.count(), 1) << row.keys;
            rows << key.toString(QKeySequence::PortableText);
        }
    // The set has no fixed order, so both lists are sorted. Duplicates stay, so a key held by two
    // actions but listed in one row shows up as a difference.
    actions.sort();
    rows.sort();
    EXPECT_EQ(actions, rows);
    EXPECT_TRUE(rows.contains("Ctrl+Z"));
}

// The cells of a markdown table line, trimmed, without the emphasis or code marks around them.
QStringList Cells(const QString& line) {
    QString inner = line.trimmed();
    // For "| a | b |", nine characters, this keeps the seven of " a | b ". Without a closing bar
    // the length -1 keeps all that follows the first character.
    inner = inner.mid(1, inner.endsWith(QLatin1Char('|')) ? inner.size() - 2 : -1);
    QStringList cells;
    // Splits only at bars that have no backslash before them; an escaped bar stays in its cell and
    // loses the backslash below.
    for (QString cell : inner.split(QRegularExpression(QStringLiteral(R"((?<!\\)\|)")))) {
        cell = cell.trimmed().replace(QStringLiteral("\\|"), QStringLiteral("|"));
        // Bold is tried before code, so a code span within bold loses both marks. The size test
        // keeps a cell that is nothing but marks, such as "****", as it is.
        for (const QString& mark : {QStringLiteral("**"), QStringLiteral("`")})
            if (cell.size() > 2 * mark.size() && cell.startsWith(mark) && cell.endsWith(mark))
                cell = cell.mid(mark.size(), cell.size() - 2 * mark.size());
        cells << cell;
    }
    return cells;
}

// The rows of the table in the guide's "## Keys" section, its header first.
std::vector<QStringList> GuideKeyRows(const QString& guide) {
    std::vector<QStringList> rows;
    bool inSection = false;
    for (const QString& line : guide.split(QLatin1Char('\n'))) {
        // A heading of any level switches the section on or off, so a subheading under Keys ends
        // it.
        if (line.startsWith(QLatin1String("#"))) {
            inSection = line.trimmed() == QLatin1String("## Keys");
            continue;
        }
        if (!inSection || !line.trimmed().startsWith(QLatin1Char('|')))
            continue;
        const QStringList cells = Cells(line);
        // The line under the header, such as |---|:-:|, has only dashes and colons in each cell.
        // An empty cell would also satisfy 0 == 0, so it is ruled out explicitly.
        const bool ruler = std::all_of(cells.begin(), cells.end(), [](const QString& c) {
            return !c.isEmpty() &&
                   c.count(QLatin1Char('-')) + c.count(QLatin1Char(':')) == c.size();
        });
        if (!ruler)
            rows.push_back(cells);
    }
    return rows;
}

TEST(KeyTable, TheUserGuideListsEveryKeyAsTheTableDoes) {
    std::vector<QStringList> expected{{"Key", "Where", "What"}};
    // Builds the same table as markdown beside the expected cells; it is printed on failure, ready
    // to be pasted into the guide.
    QString section = QStringLiteral("## Keys\n\n| Key | Where | What |\n|---|---|---|\n");
    for (const KeyRow& row : KeyTable()) {
        expected.push_back({KeyText(row), WhereText(row), WhatText(row)});
        // A copy, since the expected rows hold plain bars while the markdown needs them escaped;
        // Cells() takes the escape off again when it reads the guide.
        QStringList cells = expected.back();
        for (QString& cell : cells)
            cell.replace(QStringLiteral("|"), QStringLiteral("\\|"));
        section += QStringLiteral("| %1 |\n").arg(cells.join(QStringLiteral(" | ")));
    }
    QFile file(QStringLiteral(TIDEMOOR_DOCS_DIR "/user-guide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no " << file.fileName().toStdString();
    const std::vector<QStringList> guide = GuideKeyRows(QString::fromUtf8(file.readAll()));
    // Compares the header and all rows in order, so a missing, extra or moved line in the guide
    // fails as well as a changed one.
    EXPECT_EQ(guide, expected) << "the section as the code's table has it:\n"
                               << section.toStdString();
}

} // namespace
} // namespace tidemoor::ui::test
