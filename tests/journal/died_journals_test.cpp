#include "InChild.h"
#include "JournalFixture.h"
#include "ReadOnly.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"
#include "model/journal/RecoveryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <stop_token>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

using testing::Entries;
using testing::TempDir;

// A journal of one wave on a small picture, whose writer is still running.
std::unique_ptr<JournalWriter> OneWaveJournal(const std::string& folder) {
    RasterImage picture = testing::SmallMap();
    auto writer = JournalWriter::Create(folder);
    writer->StartAnew({0, "coast.bmp", {40, 30}, {}}, testing::Held(picture));
    writer->AppendStep(testing::WaveStep(picture, {{1, 1}, {6, 1}}, {}));
    writer->Sync();
    return writer;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

TEST(DiedJournals, OnlyJournalsWhoseLockCanBeTakenAreOfferedAndStayLocked) {
    TempDir dir;
    const std::string folder = dir.File("state/tidemoor/recovery");
    auto running = OneWaveJournal(folder);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(running->Path()), 0600u);
    // A running editor's journal is not offered.
    EXPECT_TRUE(FindDiedJournals(folder, std::time(nullptr)).empty());

    const std::string path = running->Path();
    running.reset(); // the editor dies: its lock goes, its journal stays
    // Another open file description holding the lock: someone has it, so it is not offered.
    {
        Descriptor other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
        EXPECT_TRUE(FindDiedJournals(folder, std::time(nullptr)).empty());
    }
    std::vector<DiedJournal> found = FindDiedJournals(folder, std::time(nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, path);
    EXPECT_EQ(found[0].name, "coast.bmp");
    EXPECT_EQ(found[0].steps, 1);
    EXPECT_EQ(found[0].problem, "");
    EXPECT_LE(std::abs(found[0].lastEdit - std::time(nullptr)), 5);
    // While the first asker holds it, a second one (another editor starting) is not offered it.
    EXPECT_TRUE(FindDiedJournals(folder, std::time(nullptr)).empty());
    RemoveDiedJournal(found[0]);
    EXPECT_TRUE(dir.Names().size() == 1 && ::access(path.c_str(), F_OK) != 0);
}

TEST(DiedJournals, NothingToLoseOldAndHalfMadeJournalsAreRemoved) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    std::string empty, old;
    {
        RasterImage picture = testing::SmallMap();
        auto writer = JournalWriter::Create(folder);
        writer->StartAnew({}, testing::Held(picture));
        empty = writer->Path();
        old = OneWaveJournal(folder)->Path();
    }
    const std::time_t now = std::time(nullptr);
    const timespec times[2] = {{now - kJournalKeepSeconds - 10, 0},
                               {now - kJournalKeepSeconds - 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    // Left half made by an editor: its own, with the mode it gives its files.
    testing::WriteBytes(dir.File("1-2-3.journal.4.part"), {1, 2, 3});
    ::chmod(dir.File("1-2-3.journal.4.part").c_str(), 0600);
    EXPECT_TRUE(FindDiedJournals(folder, now).empty());
    EXPECT_TRUE(dir.Names().empty());
}

TEST(DiedJournals, AStoppedSearchEndsAtOnceAndRemovesNothing) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    {
        RasterImage picture = testing::SmallMap();
        auto empty = JournalWriter::Create(folder);
        empty->StartAnew({}, testing::Held(picture));
        OneWaveJournal(folder);
    }
    std::stop_source stop;
    stop.request_stop();
    const Descriptor opened = OpenRecoveryFolder(folder);
    EXPECT_TRUE(
        FindDiedJournals(opened.Get(), folder, std::time(nullptr), stop.get_token()).empty());
    // Neither the one with nothing to lose nor the one with a wave is touched.
    EXPECT_EQ(dir.Names().size(), 2u);
    EXPECT_EQ(FindDiedJournals(folder, std::time(nullptr)).size(), 1u);
}

TEST(DiedJournals, AnEditorKilledWhileANewBaseIsWrittenLeavesAWholeJournal) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const pid_t child = testing::WorkingChild([&] {
        auto writer = OneWaveJournal(folder);
        // Big enough to be written by a process of its own, which the kill below takes along.
        RasterImage big(2048, 1600, 24);
        writer->StartAnew({0, "big.bmp", {2048, 1600}, {}}, testing::Held(big));
        writer->AppendStep(testing::WaveStep(big, {{1, 1}, {6, 1}}, {}));
        (void)writer.release(); // killed with it open
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(testing::KillChild(child));

    // The base's writer dies with its editor; until it has, it still holds the new file's lock.
    std::vector<DiedJournal> found;
    for (int tries = 0; tries < 500 && found.empty(); ++tries) {
        found = FindDiedJournals(folder, std::time(nullptr));
        if (found.empty())
            ::usleep(10000);
    }
    // Killed before the new base was whole: the journal before it; after: the new one.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].problem, "");
    EXPECT_EQ(found[0].steps, 1);
    EXPECT_TRUE(found[0].name == "coast.bmp" || found[0].name == "big.bmp") << found[0].name;
    const JournalContents read = ReadJournal(found[0].lock.Get(), true);
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(read.picture->Width(), found[0].name == "big.bmp" ? 2048 : 40);
    // The half-made file goes once its writer has: nothing else is offered, nothing is left.
    RemoveDiedJournal(found[0]);
    bool empty = false;
    for (int tries = 0; tries < 500 && !empty; ++tries) {
        EXPECT_TRUE(FindDiedJournals(folder, std::time(nullptr)).empty());
        empty = std::filesystem::is_empty(folder);
        if (!empty)
            ::usleep(10000);
    }
    EXPECT_TRUE(empty);
}

TEST(DiedJournals, ADamagedJournalIsOfferedWithWhatIsWrong) {
    TempDir dir;
    const std::string path = OneWaveJournal(dir.Path().string())->Path();
    std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    bytes.back() ^= 1; // the step's digest
    testing::WriteBytes(path, bytes);
    std::vector<DiedJournal> found = FindDiedJournals(dir.Path().string(), std::time(nullptr));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].steps, 0);
    EXPECT_EQ(found[0].unreadSteps, 1);
    EXPECT_NE(found[0].problem, "");
}

TEST(DiedJournals, AReadOnlyFolderFailsCleanlyAndOnce) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    auto writer = JournalWriter::Create(folder);
    {
        testing::ReadOnly readOnly(folder);
        if (!readOnly.Works())
            GTEST_SKIP() << "no way to make a folder read-only here";
        EXPECT_THROW(JournalWriter::Create(folder), Exception);
        // A new beginning needs a new file in the folder: it fails, and says so once.
        RasterImage picture = testing::SmallMap();
        writer->StartAnew({}, testing::Held(picture));
        EXPECT_TRUE(writer->Failed());
        const std::optional<std::string> failure = writer->TakeFailure();
        ASSERT_TRUE(failure);
        EXPECT_NE(failure->find(folder), std::string::npos) << *failure;
        EXPECT_FALSE(writer->TakeFailure());
        // Nothing more is written, and nothing throws.
        writer->AppendMove(0);
        writer->Sync();
    }
}

// Another user who can write in the folder could plant a journal there, or a link to one: only
// regular files of the user's own with mode 0600 are journals, and what is not one is never
// offered nor removed, however old or half made it looks.
TEST(DiedJournals, OnlyRegularFilesOfTheUsersOwnWithMode0600AreJournals) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const std::string elsewhere = dir.File("elsewhere");
    const std::string genuine = OneWaveJournal(folder)->Path();
    const std::string target = OneWaveJournal(elsewhere)->Path();
    const std::vector<std::uint8_t> journal = testing::ReadBytes(genuine);
    const std::time_t now = std::time(nullptr);
    const auto plant = [&](const std::string& name, mode_t mode, bool old = false) {
        std::string path = folder + "/" + name;
        testing::WriteBytes(path, journal);
        ::chmod(path.c_str(), mode);
        const timespec times[2] = {{now - kJournalKeepSeconds - 10, 0},
                                   {now - kJournalKeepSeconds - 10, 0}};
        if (old)
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    plant("1-1-0.journal", 0666);
    plant("1-1-1.journal", 0644);
    plant("1-1-2.journal", 0400);
    plant("1-1-3.journal", 0666, true);
    plant("1-1-4.journal.1.part", 0644);
    ASSERT_EQ(::symlink(target.c_str(), (folder + "/1-1-5.journal").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/1-1-6.journal").c_str(), 0600), 0);
    if (::geteuid() == 0) {
        // Another user's, with the right mode: as root the tests can make one.
        ASSERT_EQ(::chown(plant("1-1-7.journal", 0600).c_str(), 4242, 4242), 0);
        ASSERT_EQ(::chown(plant("1-1-8.journal", 0600, true).c_str(), 4242, 4242), 0);
        ASSERT_EQ(::lchown((folder + "/1-1-5.journal").c_str(), 4242, 4242), 0);
    }
    const std::map<std::string, std::string> before = Entries(folder);
    {
        std::vector<DiedJournal> found = FindDiedJournals(folder, now);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].path, genuine);
    }
    EXPECT_EQ(Entries(folder), before);
    // Nor is one taken over when it is handed over all the same.
    {
        DiedJournal planted;
        planted.path = folder + "/1-1-0.journal";
        planted.file = "1-1-0.journal";
        planted.folder = std::make_shared<const Descriptor>(
            ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        planted.lock = Descriptor(::open(planted.path.c_str(), O_RDWR | O_CLOEXEC));
        planted.wholeBytes = 8;
        EXPECT_THROW(JournalWriter::Adopt(planted), Exception);
    }
    EXPECT_EQ(Entries(folder), before);
    // The link's target was not taken through it: it is still there, and free.
    std::vector<DiedJournal> there = FindDiedJournals(elsewhere, now);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].path, target);
}

// Once the folder is open, the writer reaches its files through it: a folder put in its place
// afterwards gets nothing, and the journal goes from where it is.
TEST(DiedJournals, AFolderSwappedAfterItWasOpenedIsNeitherWrittenNorEmptied) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const std::string moved = dir.File("moved");
    RasterImage picture = testing::SmallMap();
    auto writer = JournalWriter::Create(folder);
    writer->StartAnew({0, "coast.bmp", {40, 30}, {}}, testing::Held(picture));
    writer->Sync();
    ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    testing::WriteBytes(folder + "/planted", {1, 2, 3});
    const std::map<std::string, std::string> planted = Entries(folder);
    // A new beginning makes a file, writes it and puts it in the journal's place.
    writer->StartAnew({0, "again.bmp", {40, 30}, {}}, testing::Held(picture));
    writer->AppendStep(testing::WaveStep(picture, {{1, 1}, {6, 1}}, {}));
    writer->Sync();
    EXPECT_FALSE(writer->Failed());
    EXPECT_EQ(Entries(folder), planted);
    ASSERT_EQ(Entries(moved).size(), 1u);
    {
        const std::string name = Entries(moved).begin()->first;
        Descriptor fd(::open((moved + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
        const JournalContents read = ReadJournal(fd.Get(), false);
        EXPECT_EQ(read.base.name, "again.bmp");
        EXPECT_EQ(read.steps, 1);
    }
    writer->Remove();
    EXPECT_TRUE(Entries(moved).empty());
    EXPECT_EQ(Entries(folder), planted);
}

// The folders the editor makes, and its journals, are its owner's only whatever the umask.
TEST(RecoveryFolder, WhatTheEditorMakesIsItsOwnersOnlyWhateverTheUmask) {
    TempDir dir;
    const std::string folder = dir.File("state/tidemoor/recovery");
    const mode_t kept = ::umask(0277);
    std::unique_ptr<JournalWriter> writer;
    try {
        writer = JournalWriter::Create(folder);
    } catch (const Exception& e) {
        ADD_FAILURE() << e.Message();
    }
    ::umask(kept);
    ASSERT_TRUE(writer);
    for (const std::string& made : {dir.File("state"), dir.File("state/tidemoor"), folder})
        EXPECT_EQ(ModeOf(made), 0700u) << made;
    EXPECT_EQ(ModeOf(writer->Path()), 0600u);
}

TEST(RecoveryFolder, FollowsXdgStateHomeElseHome) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    const std::string keptState = state ? state : "", keptHome = home ? home : "";
    ::setenv("XDG_STATE_HOME", "/s/state/", 1);
    EXPECT_EQ(RecoveryFolder(), "/s/state/tidemoor/recovery");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    ::setenv("HOME", "/h/user", 1);
    EXPECT_EQ(RecoveryFolder(), "/h/user/.local/state/tidemoor/recovery");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(RecoveryFolder(), "/h/user/.local/state/tidemoor/recovery");
    if (state)
        ::setenv("XDG_STATE_HOME", keptState.c_str(), 1);
    ::setenv("HOME", keptHome.c_str(), 1);
}

} // namespace
} // namespace tidemoor
