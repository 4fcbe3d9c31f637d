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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tidemoor {
namespace {

using testing::TempDir;

// A journal of one wave on a small picture, whose writer is still running.
std::unique_ptr<JournalWriter> OneWaveJournal(const std::string& folder) {
    RasterImage picture = testing::SmallMap();
    auto writer = JournalWriter::Create(folder);
    writer->StartAnew({0, "coast.bmp", {40, 30}, {}}, &picture);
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
        writer->StartAnew({}, &picture);
        empty = writer->Path();
        old = OneWaveJournal(folder)->Path();
    }
    const std::time_t now = std::time(nullptr);
    const timespec times[2] = {{now - kJournalKeepSeconds - 10, 0},
                               {now - kJournalKeepSeconds - 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), times, 0), 0);
    testing::WriteBytes(dir.File("1-2-3.journal.4.part"), {1, 2, 3});
    EXPECT_TRUE(FindDiedJournals(folder, now).empty());
    EXPECT_TRUE(dir.Names().empty());
}

TEST(DiedJournals, AnEditorKilledWhileANewBaseIsWrittenLeavesAWholeJournal) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    const pid_t child = testing::WorkingChild([&] {
        auto writer = OneWaveJournal(folder);
        // Big enough to be written by a process of its own, which the kill below takes along.
        RasterImage big(2048, 1600, 24);
        writer->StartAnew({0, "big.bmp", {2048, 1600}, {}}, &big);
        writer->AppendStep(testing::WaveStep(big, {{1, 1}, {6, 1}}, {}));
        writer.release(); // killed with it open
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
        writer->StartAnew({}, &picture);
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
