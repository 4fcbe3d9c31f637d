// Recovery through the windows: an editor that ends without a close leaves its journal, and the
// next one asks once whether to bring the work back.
#include "ReadOnly.h"
#include "WindowTestSupport.h"

#include "app/Recovery.h"
#include "model/journal/RecoveryFolder.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace tidemoor::ui::test {
namespace {

// The state folder of these tests: a temporary one, put back afterwards.
class StateFolder {
public:
    // The old value is copied into old_ before setenv, because the pointer getenv returns may no
    // longer be valid once the variable changes. The tests declare this object before any Editor,
    // so it is destroyed after them and the variable stays redirected for as long as they live.
    StateFolder() {
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            old_ = old;
        ::setenv("XDG_STATE_HOME", folder_.path().toStdString().c_str(), 1);
    }
    // An empty old_ means the variable was not set at all, so it is removed again rather than left
    // as an empty string.
    ~StateFolder() {
        if (old_)
            ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }
    // Counts every entry directly in the folder, whatever its name. A folder that does not exist
    // sets ec, which ends the loop before its first pass and gives 0 instead of an exception.
    std::size_t Journals() const {
        std::error_code ec;
        std::size_t n = 0;
        for (auto it = std::filesystem::directory_iterator(RecoveryFolder(), ec);
             !ec && it != std::filesystem::directory_iterator(); ++it)
            ++n;
        return n;
    }

private:
    QTemporaryDir folder_;
    std::optional<std::string> old_;
};

// An editor that imports a picture and places two waves, then dies: its windows and document go
// without a close, as in a kill.
RasterImage EditAndDie() {
    Editor editor;
    // False because the state folder is still empty: there is nothing to bring back.
    EXPECT_FALSE(app::StartRecovery(*editor.windows, editor.boxes));
    editor.Import(editor.WriteBmp("coast.bmp", 60, 40,
                                  [](int x, int) { return x < 30 ? clWhite : TColor(0xC08040); }));
    // Button2 is clicked anew before each wave; the waves go to (5, 5) and (15, 5).
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(editor.form2->Button2, Qt::LeftButton);
        editor.Click(QPoint(5 + 10 * i, 5));
    }
    EXPECT_EQ(editor.document->UndoStack().count(), 2);
    // The next editor has only the files to go by, so the journal is synced while the document
    // still exists.
    editor.document->Journal()->Sync();
    // Returned by value: the copy is made before the local editor, and the document with it, is
    // destroyed.
    return *editor.document->WorkBitmap();
}

TEST(Recovery, RestoreBringsBackThePictureAndItsHistory) {
    StateFolder state;
    const RasterImage before = EditAndDie();
    Editor next;
    // Set before StartRecovery, which asks its question during the call.
    next.boxes.answer = RecoveryAnswer::Restore;
    EXPECT_TRUE(app::StartRecovery(*next.windows, next.boxes));
    ASSERT_EQ(next.boxes.questions.size(), 1u);
    EXPECT_TRUE(next.boxes.questions[0].contains("coast.bmp, last edit "));
    EXPECT_TRUE(next.boxes.questions[0].contains(", 2 edit(s)"));
    // The streamed text is evaluated only when the check fails, so messages[0] is not read from an
    // empty list.
    EXPECT_TRUE(next.boxes.messages.empty()) << next.boxes.messages[0].toStdString();
    ASSERT_NE(next.document->WorkBitmap(), nullptr);
    EXPECT_EQ(*next.document->WorkBitmap(), before);
    EXPECT_EQ(next.document->UndoStack().undoText(), "Wave");
    EXPECT_TRUE(next.document->CanEraseLastWave());
    EXPECT_TRUE(next.boxes.errors.empty());
    // The restored journal is this editor's now: a close removes it, and the next start asks
    // nothing.
    next.form1->Close1->trigger();
    // The editor next is still in scope here, so it is the close that removes the journal, not the
    // destructor.
    EXPECT_EQ(state.Journals(), 0u);
    Editor third;
    app::StartRecovery(*third.windows, third.boxes);
    EXPECT_TRUE(third.boxes.questions.empty());
}

// The order matters: Later comes first, and the question put to the second editor proves that the
// journal survived it. Only then does Discard remove it, which the silence of the last start
// shows.
TEST(Recovery, DiscardRemovesAndLaterKeeps) {
    StateFolder state;
    EditAndDie();
    {
        Editor later;
        later.boxes.answer = RecoveryAnswer::Later;
        EXPECT_FALSE(app::StartRecovery(*later.windows, later.boxes));
        EXPECT_EQ(later.boxes.questions.size(), 1u);
        EXPECT_EQ(later.document->WorkBitmap(), nullptr);
        later.form1->close();
    }
    Editor discard;
    discard.boxes.answer = RecoveryAnswer::Discard;
    EXPECT_FALSE(app::StartRecovery(*discard.windows, discard.boxes));
    EXPECT_EQ(discard.boxes.questions.size(), 1u);
    discard.form1->close();
    Editor last;
    app::StartRecovery(*last.windows, last.boxes);
    EXPECT_TRUE(last.boxes.questions.empty());
}

TEST(Recovery, OffInTheEnvironmentWritesNothingAndAsksNothing) {
    StateFolder state;
    // Runs before the variable is set, so that a journal exists which the switched-off start has
    // to leave alone; it is the one counted at the end.
    EditAndDie();
    ::setenv("TIDEMOOR_RECOVERY", "off", 1);
    Editor editor;
    editor.boxes.answer = RecoveryAnswer::Restore;
    EXPECT_FALSE(app::StartRecovery(*editor.windows, editor.boxes));
    ::unsetenv("TIDEMOOR_RECOVERY");
    EXPECT_TRUE(editor.boxes.questions.empty());
    EXPECT_EQ(editor.document->Journal(), nullptr);
    EXPECT_EQ(state.Journals(), 1u);
}

TEST(Recovery, AFolderThatCannotBeWrittenShowsOneBoxAndEditingGoesOn) {
    StateFolder state;
    // The folder has to exist before its permissions can be taken away.
    MakeRecoveryFolder(RecoveryFolder());
    tidemoor::testing::ReadOnly readOnly(RecoveryFolder());
    if (!readOnly.Works())
        GTEST_SKIP() << "no way to make a folder read-only here";
    Editor editor;
    app::StartRecovery(*editor.windows, editor.boxes);
    ASSERT_EQ(editor.boxes.errors.size(), 1u);
    EXPECT_TRUE(editor.boxes.errors[0].startsWith("Recovery is off: Cannot create file "))
        << editor.boxes.errors[0].toStdString();
    editor.Import(editor.WriteBmp("land.bmp", 20, 20, [](int, int) { return clWhite; }));
    QTest::mouseClick(editor.form2->Button2, Qt::LeftButton);
    editor.Click(QPoint(3, 3));
    EXPECT_EQ(editor.document->UndoStack().count(), 1);
    // Still the one error from the start: neither the import nor the wave reports the failure
    // again.
    EXPECT_EQ(editor.boxes.errors.size(), 1u);
}

} // namespace
} // namespace tidemoor::ui::test
