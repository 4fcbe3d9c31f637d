/*
 * Checks how failures reach the user as error boxes: the wording, the guard around handlers and
 * the start-up path. RecordingBoxes stands in for real boxes and collects the texts, so each test
 * throws on purpose and then compares the list. An Exception shows its message, ended by the
 * ErrorBoxText rule, while foreign exceptions give an empty text. EAbort is silent in RunGuarded
 * but gets a box from RunStartup.
 */
#include "WindowTestSupport.h"

#include "model/core/Exceptions.h"
#include "ui/shell/Guard.h"

#include <QAction>
#include <QApplication>

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace tidemoor::ui::test {
namespace {

// Only the last character decides: '7' is 0x37, above '.' at 0x2E, so a period follows, while '!'
// (0x21), ')' (0x29) and a space (0x20) lie below and leave the text as it is. An empty message
// stays empty.
TEST(ErrorBoxText, AddsAPeriodOnlyAfterCharactersAboveThePeriod) {
    struct Case {
        std::string message;
        QString shown;
    };
    const Case cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"Cannot open file /tmp/a.bmp", "Cannot open file /tmp/a.bmp."}, // 'p'
        {"Stream read error.", "Stream read error."},
        {"Wave added!", "Wave added!"},
        {"", ""},
        {"code 7", "code 7."},                 // digits lie above '.'
        {"question?", "question?."},           // so do ':' and '?'
        {"ends in slash/", "ends in slash/."}, // 0x2F, just above
        {"ends in comma,", "ends in comma,"},  // 0x2C, below
        {"ends in dash-", "ends in dash-"},    // 0x2D, below
        {"(note)", "(note)"},
        {"trailing space ", "trailing space "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(Guard, ShowsExceptionsSilencesAbortAndKeepsWhatTheHandlerChanged) {
    RecordingBoxes boxes;
    int changed = 0;
    RunGuarded(boxes, [&] {
        changed = 1;
        throw Exception(ErrorKind::CannotCreate, "Cannot create file x");
    });
    RunGuarded(boxes, [&] {
        changed = 2;
        throw EAbort();
    });
    RunGuarded(boxes, [] { throw std::bad_alloc(); });
    RunGuarded(boxes, [] { throw 42; });
    RunGuarded(boxes, [&] { changed = 3; });
    EXPECT_EQ(changed, 3);
    // Four of the five handlers throw, yet three texts arrive: EAbort adds no entry, not even an
    // empty one, and the two empty ones come from bad_alloc and the thrown int.
    EXPECT_EQ(boxes.errors, (std::vector<QString>{"Cannot create file x.", "", ""}));
    EXPECT_TRUE(boxes.messages.empty());
}

TEST(Guard, ASlotTakesTheSignalsArgumentsAndItsThrowStaysInsideTheEmitter) {
    RecordingBoxes boxes;
    const GuardedHandlers guard(boxes);
    QAction action;
    action.setCheckable(true);
    std::vector<bool> seen;
    bool after = false;
    QObject::connect(&action, &QAction::triggered, &action, guard.GuardedSlot([&](bool checked) {
        seen.push_back(checked);
        throw std::out_of_range("vector::_M_range_check");
    }));
    // A handler that takes none of the signal's arguments is connected the same way.
    QObject::connect(&action, &QAction::triggered, &action, guard.GuardedSlot([&] {
        after = true;
        throw Exception(ErrorKind::CannotCreate, "Cannot create file x");
    }));
    // Triggering a checkable action toggles it first, so the slot receives true. Qt then calls
    // both slots in the order they were connected, which fixes the order of the two error texts.
    action.trigger();
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(after) << "the emitter went on to its next slot";
    EXPECT_EQ(boxes.errors, (std::vector<QString>{"", "Cannot create file x."}));
    EXPECT_TRUE(action.isChecked());
}

TEST(Startup, AFailureShowsTheBoxRemovesTheWindowsAndEndsWithStatusZero) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QString shown;
    };
    const Case cases[] = {
        {"exception",
         [] { throw Exception(ErrorKind::ResourceMissing, "Resource MAINICON not found"); },
         "Resource MAINICON not found."},
        {"abort is shown at start-up", [] { throw EAbort(); }, "Operation aborted."},
        {"foreign exception", [] { throw std::runtime_error("detail"); }, ""},
    };
    for (const Case& c : cases) {
        RecordingBoxes boxes;
        ScriptedFiles files;
        bool mainWindowWasShown = false;
        const int status = RunStartup(boxes, [&] {
            document::MapDocument document;
            // Declared after the document it refers to, so the throw below destroys the form first
            // and the document second, before RunStartup returns.
            TForm1 form1(document, Shell{boxes, files});
            form1.show();
            // Recorded before the throw, since the form no longer exists once RunStartup returns.
            mainWindowWasShown = form1.isVisible();
            c.fail(); // as if the settings panel failed while it was made
        });
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_TRUE(mainWindowWasShown) << c.name;
        EXPECT_EQ(boxes.errors, std::vector<QString>{c.shown}) << c.name;
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << c.name;
    }
}

TEST(Startup, ANormalRunEndsWithStatusZero) {
    RecordingBoxes boxes;
    bool ran = false;
    // Failed starts return 0 too, so the flag and the empty error list are what tell a normal run
    // apart.
    EXPECT_EQ(RunStartup(boxes, [&] { ran = true; }), 0);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(boxes.errors.empty());
}

} // namespace
} // namespace tidemoor::ui::test
