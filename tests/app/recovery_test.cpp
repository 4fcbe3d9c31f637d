// Recovery through the windows: an editor that ends without a close leaves its journal, and the
// next one asks once whether to bring the work back.
#include "JournalDamage.h"
#include "KeyTestSupport.h"
#include "ReadOnly.h"
#include "TempDir.h"
#include "WindowTestSupport.h"

#include "app/Recovery.h"
#include "model/core/ThreadStart.h"
#include "model/journal/RecoveryFolder.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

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

// Start-up's recovery in the editor, to its end: the question (if any), the restore, the journal.
bool Recover(Editor& editor) {
    std::optional<bool> restored;
    app::StartRecovery(*editor.windows, editor.boxes, [&](bool r) { restored = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return restored.has_value(); }));
    return restored.value_or(false);
}

// An editor that imports a picture and places two waves, then dies: its windows and document go
// without a close, as in a kill.
RasterImage EditAndDie(const QString& name = QStringLiteral("coast.bmp"), int waves = 2,
                       std::string* journal = nullptr) {
    Editor editor;
    EXPECT_FALSE(Recover(editor));
    editor.Import(editor.WriteBmp(name, 60, 40,
                                  [](int x, int) { return x < 30 ? clWhite : TColor(0xC08040); }));
    for (int i = 0; i < waves; ++i) {
        QTest::mouseClick(editor.form2->Button2, Qt::LeftButton);
        editor.Click(QPoint(5 + 10 * i, 5));
    }
    EXPECT_EQ(editor.document->UndoStack().count(), waves);
    editor.document->Journal()->Sync();
    if (journal != nullptr)
        *journal = editor.document->Journal()->Path();
    return *editor.document->WorkBitmap();
}

// Sets when the journal at path was last written, seconds before now.
void Age(const std::string& path, int seconds) {
    const std::time_t when = std::time(nullptr) - seconds;
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What a folder (or a file in its place) holds, itself included.
std::map<std::string, std::string> Contents(const std::string& path) {
    std::map<std::string, std::string> contents = tidemoor::testing::Entries(path);
    contents["."] = tidemoor::testing::Described(path);
    return contents;
}

TEST(Recovery, RestoreBringsBackThePictureAndItsHistory) {
    StateFolder state;
    const RasterImage before = EditAndDie();
    Editor next;
    next.boxes.answer = RecoveryAnswer::Restore;
    EXPECT_TRUE(Recover(next));
    ASSERT_EQ(next.boxes.questions.size(), 1u);
    EXPECT_TRUE(next.boxes.questions[0].contains("coast.bmp, last edit "));
    EXPECT_TRUE(next.boxes.questions[0].contains(", 2 edit(s)"));
    EXPECT_EQ(next.boxes.restoreOffered, std::vector<bool>{true});
    EXPECT_TRUE(next.boxes.messages.empty()) << next.boxes.messages[0].toStdString();
    ASSERT_NE(next.document->WorkBitmap(), nullptr);
    EXPECT_EQ(*next.document->WorkBitmap(), before);
    EXPECT_EQ(next.document->UndoStack().undoText(), "Wave");
    EXPECT_TRUE(next.document->CanEraseLastWave());
    EXPECT_TRUE(next.boxes.errors.empty());
    // The restored journal is this editor's now: a close removes it, and the next start asks
    // nothing.
    next.form1->Close1->trigger();
    EXPECT_EQ(state.Journals(), 0u);
    Editor third;
    Recover(third);
    EXPECT_TRUE(third.boxes.questions.empty());
}

TEST(Recovery, DiscardRemovesAndLaterKeeps) {
    StateFolder state;
    EditAndDie();
    {
        Editor later;
        later.boxes.answer = RecoveryAnswer::Later;
        EXPECT_FALSE(Recover(later));
        EXPECT_EQ(later.boxes.questions.size(), 1u);
        EXPECT_EQ(later.document->WorkBitmap(), nullptr);
        later.form1->close();
    }
    Editor discard;
    discard.boxes.answer = RecoveryAnswer::Discard;
    EXPECT_FALSE(Recover(discard));
    EXPECT_EQ(discard.boxes.questions.size(), 1u);
    discard.form1->close();
    Editor last;
    Recover(last);
    EXPECT_TRUE(last.boxes.questions.empty());
}

TEST(Recovery, OffInTheEnvironmentWritesNothingAndAsksNothing) {
    StateFolder state;
    EditAndDie();
    ::setenv("TIDEMOOR_RECOVERY", "off", 1);
    Editor editor;
    editor.boxes.answer = RecoveryAnswer::Restore;
    EXPECT_FALSE(Recover(editor));
    ::unsetenv("TIDEMOOR_RECOVERY");
    EXPECT_TRUE(editor.boxes.questions.empty());
    EXPECT_EQ(editor.document->Journal(), nullptr);
    EXPECT_EQ(state.Journals(), 1u);
}

TEST(Recovery, AFolderThatCannotBeWrittenShowsOneBoxAndEditingGoesOn) {
    StateFolder state;
    OpenRecoveryFolder(RecoveryFolder());
    tidemoor::testing::ReadOnly readOnly(RecoveryFolder());
    if (!readOnly.Works())
        GTEST_SKIP() << "no way to make a folder read-only here";
    Editor editor;
    Recover(editor);
    ASSERT_EQ(editor.boxes.errors.size(), 1u);
    // Made read-only by its mode, the folder is not used; by its attribute, no file can be made.
    EXPECT_TRUE(editor.boxes.errors[0].startsWith("Recovery is off: "));
    EXPECT_TRUE(editor.boxes.errors[0].contains(QString::fromStdString(RecoveryFolder())))
        << editor.boxes.errors[0].toStdString();
    editor.Import(editor.WriteBmp("land.bmp", 20, 20, [](int, int) { return clWhite; }));
    QTest::mouseClick(editor.form2->Button2, Qt::LeftButton);
    editor.Click(QPoint(3, 3));
    EXPECT_EQ(editor.document->UndoStack().count(), 1);
    EXPECT_EQ(editor.boxes.errors.size(), 1u);
}

// A recovery folder that another user could write in, or that is not a real folder of the user's
// own, is not used: one box says why, nothing in it is offered, read, moved or removed, and the
// editor goes on without a journal.
TEST(Recovery, AFolderOthersCouldUseTurnsRecoveryOffAndIsLeftAlone) {
    struct BadFolder {
        const char* name;
        void (*make)(const std::string& folder);
        const char* reason;
        bool asRoot; // only root can give a folder to another user
    };
    const BadFolder cases[] = {
        {"writable by all", [](const std::string& f) { ::chmod(f.c_str(), 0777); },
         "its mode is 0777, not 0700", false},
        {"open to its group", [](const std::string& f) { ::chmod(f.c_str(), 0750); },
         "its mode is 0750, not 0700", false},
        {"another user's",
         [](const std::string& f) { ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0); },
         "it belongs to another user", true},
        {"a link to a good folder",
         [](const std::string& f) {
             ASSERT_EQ(::rename(f.c_str(), (f + "-real").c_str()), 0);
             ASSERT_EQ(::symlink((f + "-real").c_str(), f.c_str()), 0);
         },
         "it is a symbolic link", false},
        {"a file in its place",
         [](const std::string& f) {
             std::filesystem::remove_all(f);
             tidemoor::testing::WriteBytes(f, {'J', 'R', 'E', 'C'});
         },
         "it is not a folder", false},
    };
    for (const BadFolder& bad : cases) {
        SCOPED_TRACE(bad.name);
        if (bad.asRoot && ::geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << bad.name << ": needs root\n";
            continue;
        }
        StateFolder state;
        // A died editor's journal, or one planted there: either way it must not be offered.
        EditAndDie();
        const std::string folder = RecoveryFolder();
        bad.make(folder);
        // Through the link, what the good folder holds.
        const std::map<std::string, std::string> before =
            Contents(std::filesystem::canonical(folder).string());
        Editor editor;
        editor.boxes.answer = RecoveryAnswer::Discard;
        EXPECT_FALSE(Recover(editor));
        EXPECT_TRUE(editor.boxes.questions.empty());
        EXPECT_EQ(editor.boxes.errors,
                  std::vector<QString>{QString::fromStdString("Recovery is off: " + folder + ": " +
                                                              bad.reason + ".")});
        EXPECT_EQ(editor.document->Journal(), nullptr);
        editor.Import(editor.WriteBmp("land.bmp", 20, 20, WhiteLand));
        QTest::mouseClick(editor.form2->Button2, Qt::LeftButton);
        editor.Click(QPoint(3, 3));
        EXPECT_EQ(editor.document->UndoStack().count(), 1);
        editor.form1->Close1->trigger();
        EXPECT_EQ(editor.boxes.errors.size(), 1u);
        EXPECT_EQ(Contents(std::filesystem::canonical(folder).string()), before);
    }
}

// A journal whose base picture fails its check cannot be restored: the question lists it with
// what is wrong, and Restore brings back the newest journal whose base is sound.
TEST(Recovery, ABaseThatFailsItsCheckIsListedAndTheNewestSoundJournalIsRestored) {
    StateFolder state;
    std::string sound, damaged;
    const RasterImage soundPicture = EditAndDie(QStringLiteral("sound.bmp"), 1, &sound);
    EditAndDie(QStringLiteral("flipped.bmp"), 2, &damaged);
    const std::vector<std::uint8_t> good = tidemoor::testing::ReadBytes(damaged);
    for (const tidemoor::testing::BasePlace& place : tidemoor::testing::BasePlaces(good)) {
        SCOPED_TRACE(place.name);
        std::vector<std::uint8_t> bytes = good;
        bytes.at(place.at) ^= 0x10;
        tidemoor::testing::WriteBytes(damaged, bytes);
        // The damaged one is the newest.
        Age(sound, 100);
        Age(damaged, 10);
        Editor next;
        next.boxes.answer = RecoveryAnswer::Restore;
        EXPECT_TRUE(Recover(next));
        ASSERT_EQ(next.boxes.questions.size(), 1u);
        EXPECT_EQ(next.boxes.restoreOffered, std::vector<bool>{true});
        const QString question = next.boxes.questions[0];
        EXPECT_TRUE(question.contains("sound.bmp, last edit ")) << question.toStdString();
        EXPECT_TRUE(question.contains(QRegularExpression(
            "\\n\\(no picture name\\), last edit [^\\n]*, cannot be restored: [^\\n]*the "
            "picture it began from")))
            << question.toStdString();
        ASSERT_NE(next.document->WorkBitmap(), nullptr);
        EXPECT_EQ(*next.document->WorkBitmap(), soundPicture);
        EXPECT_EQ(next.document->UndoStack().count(), 1);
        // The restored journal is this editor's now, and it leaves it as it found it; the damaged
        // one stays for the next start.
        next.document->Journal()->Sync();
        const std::string adopted = next.document->Journal()->Path();
        EXPECT_EQ(adopted, sound);
        next.windows.reset();
        EXPECT_EQ(tidemoor::testing::ReadBytes(damaged), bytes);
    }
}

TEST(Recovery, WithNoSoundJournalRestoreIsNotOfferedAndNothingIsRestored) {
    StateFolder state;
    std::string damaged;
    EditAndDie(QStringLiteral("flipped.bmp"), 2, &damaged);
    std::vector<std::uint8_t> bytes = tidemoor::testing::ReadBytes(damaged);
    bytes.at(tidemoor::testing::BasePlaces(bytes).back().at) ^= 0x01;
    tidemoor::testing::WriteBytes(damaged, bytes);
    {
        Editor later;
        // Enter takes the question's default: here, Later.
        later.boxes.answer = RecoveryAnswer::Restore;
        EXPECT_FALSE(Recover(later));
        ASSERT_EQ(later.boxes.questions.size(), 1u);
        EXPECT_EQ(later.boxes.restoreOffered, std::vector<bool>{false});
        EXPECT_TRUE(later.boxes.questions[0].contains("cannot be restored"))
            << later.boxes.questions[0].toStdString();
        EXPECT_EQ(later.document->WorkBitmap(), nullptr);
        EXPECT_TRUE(later.boxes.messages.empty());
        later.form1->Close1->trigger();
        EXPECT_EQ(tidemoor::testing::ReadBytes(damaged), bytes);
    }
    Editor discard;
    discard.boxes.answer = RecoveryAnswer::Discard;
    EXPECT_FALSE(Recover(discard));
    EXPECT_EQ(discard.boxes.questions.size(), 1u);
    EXPECT_NE(::access(damaged.c_str(), F_OK), 0);
}

TEST(Recovery, TheJournalsAreFoundBehindTheWindowsAndTheQuestionComesWhenThatIsDone) {
    StateFolder state;
    EditAndDie();
    Editor next;
    ASSERT_TRUE(Activate(next.form1));
    // A key the person pressed as the editor started, waiting for the event loop: the windows
    // take it while the journals are looked at, before the question comes.
    int zoomAsked = -1;
    next.boxes.asking = [&] { zoomAsked = next.document->ZoomLevel(); };
    QWidget* receiver = KeyReceiver();
    ASSERT_NE(receiver, nullptr);
    QCoreApplication::postEvent(receiver,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier));
    QCoreApplication::postEvent(
        receiver, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Plus, Qt::ControlModifier));
    EXPECT_FALSE(Recover(next));
    ASSERT_EQ(next.boxes.questions.size(), 1u);
    EXPECT_EQ(zoomAsked, 1);
    EXPECT_EQ(next.document->ZoomLevel(), 1);
}

TEST(Recovery, WithNoThreadToGiveTheSearchIsMadeAtOnceAndTheQuestionStillComes) {
    StateFolder state;
    EditAndDie();
    Editor next;
    {
        const ThreadStartLimit none(0);
        EXPECT_FALSE(Recover(next));
        EXPECT_EQ(none.Refused(), 2); // the search's thread, then the new journal's
    }
    EXPECT_EQ(next.boxes.questions.size(), 1u);
    ASSERT_EQ(next.boxes.errors.size(), 1u);
    EXPECT_TRUE(next.boxes.errors[0].startsWith("Recovery is off: "))
        << next.boxes.errors[0].toStdString();
}

} // namespace
} // namespace tidemoor::ui::test
