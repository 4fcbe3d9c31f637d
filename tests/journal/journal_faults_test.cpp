// The journal's writer at the moments where it used to go wrong: another editor starting while a
// journal is made, a journal taken over, a new beginning while a big step is on its way. These
// moments are made to happen by standing in for flock(2) and write(2) in this program: the
// journal's code calls them directly, so it calls these.
#include "JournalFixture.h"
#include "TempDir.h"

#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Another editor starting: while set, each lock the journal takes first lets it look for died
// journals in this folder, as a second editor would at that very moment.
std::string gRivalFolder;
thread_local bool gInRival = false;

// While closed, a write of at least kGatedBytes waits (a slow disk under a big record).
std::mutex gGateMutex;
std::condition_variable gGateChanged;
bool gGateClosed = false;
std::atomic<int> gGated{0}; // writes waiting at the gate
constexpr std::size_t kGatedBytes = std::size_t(1) << 20;

} // namespace

extern "C" int flock(int fd, int operation) noexcept {
    if (!gRivalFolder.empty() && !gInRival) {
        gInRival = true;
        (void)tidemoor::FindDiedJournals(gRivalFolder, std::time(nullptr));
        gInRival = false;
    }
    return int(::syscall(SYS_flock, fd, operation));
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc's names are reserved
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (count >= kGatedBytes) {
        std::unique_lock lock(gGateMutex);
        ++gGated;
        gGateChanged.notify_all();
        gGateChanged.wait(lock, [] { return !gGateClosed; });
        --gGated;
    }
    return ::syscall(SYS_write, fd, buffer, count);
}

namespace tidemoor {
namespace {

using testing::TempDir;

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

void CloseGate() {
    std::lock_guard lock(gGateMutex);
    gGateClosed = true;
}

void OpenGate() {
    {
        std::lock_guard lock(gGateMutex);
        gGateClosed = false;
    }
    gGateChanged.notify_all();
}

// Appends a big step to writer and waits until its record is on its way, held at the gate.
void HoldABigStep(JournalWriter& writer) {
    RasterImage bluish = testing::BluishPicture();
    const EditRecord blue = testing::BlueWaterStep(bluish, {});
    ASSERT_GE(blue.changes->Size(), JournalWriter::kBackgroundBytes);
    CloseGate();
    writer.AppendStep(blue);
    std::unique_lock lock(gGateMutex);
    gGateChanged.wait(lock, [] { return gGated > 0; });
}

// What writer's journal holds once everything appended is on disk: a whole journal that began
// anew from the import.
JournalContents SyncedImport(JournalWriter& writer) {
    writer.Sync();
    EXPECT_FALSE(writer.Failed());
    JournalContents read = testing::ReadWhole(writer.Path());
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.base.name, "imported.bmp");
    return read;
}

// Whether this program still has a file open in folder (or the folder itself).
bool HoldsAnythingIn(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder, 0) == 0)
            return true;
    }
    return false;
}

TEST(JournalFaults, AnotherEditorStartingMeanwhileNeverTakesANewJournalOrItsBase) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    RasterImage picture = testing::SmallMap();
    gRivalFolder = folder;
    std::unique_ptr<JournalWriter> writer;
    try {
        writer = JournalWriter::Create(folder);
        // The base's file is made and locked the same way.
        writer->StartAnew({0, "coast.bmp", {40, 30}, {}}, testing::Held(picture));
        writer->AppendStep(testing::WaveStep(picture, {{1, 1}, {6, 1}}, {}));
        writer->Sync();
    } catch (...) {
        gRivalFolder.clear();
        throw;
    }
    gRivalFolder.clear();
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->Failed()) << writer->TakeFailure().value_or("");
    ASSERT_TRUE(Exists(writer->Path()));
    EXPECT_EQ(dir.Names().size(), 1u);
    const std::string path = writer->Path();
    writer.reset();
    const std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].path, path);
    EXPECT_EQ(died[0].steps, 1);
    EXPECT_EQ(died[0].problem, "");
}

TEST(JournalFaults, AnAdoptedJournalCountsTheStepsItHolds) {
    struct Case {
        const char* name;
        int priorSteps; // kept from before the last beginning
        int steps;      // journaled after it
    };
    const Case cases[] = {{"steps", 0, 3}, {"prior steps", 2, 0}, {"both", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.Path().string();
        RasterImage picture = testing::SmallMap();
        std::uint64_t held = 0;
        {
            std::vector<EditRecord> prior;
            WaveMemory memory;
            for (int i = 0; i < c.priorSteps; ++i) {
                prior.push_back(testing::WaveStep(picture, {{1, 2 + i}, {9, 2 + i}}, memory));
                memory = prior.back().after;
            }
            auto writer = JournalWriter::Create(folder);
            writer->StartAnew({0, "coast.bmp", {40, 30}, memory}, testing::Held(picture), prior);
            for (int i = 0; i < c.steps; ++i) {
                const EditRecord step =
                    testing::WaveStep(picture, {{2, 10 + i}, {20, 10 + i}}, memory);
                memory = step.after;
                writer->AppendStep(step);
            }
            writer->AppendMove(c.priorSteps + c.steps - 1);
            writer->Sync();
            held = writer->StepBytes();
            ASSERT_GT(held, 0u);
        } // the editor dies
        std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
        ASSERT_EQ(died.size(), 1u);
        const std::unique_ptr<JournalWriter> adopted = JournalWriter::Adopt(died[0]);
        EXPECT_EQ(adopted->StepBytes(), held);
    }
}

TEST(JournalFaults, ANewBeginningDoesNotWaitForABigStepOnItsWay) {
    TempDir dir;
    RasterImage live = testing::SmallMap();
    auto writer = testing::SmallJournal(dir.Path().string(), live);
    HoldABigStep(*writer);
    // An import right after it: the editor's thread goes on while the disk takes the record.
    std::future<void> anew = std::async(std::launch::async, [&] {
        writer->StartAnew({0, "imported.bmp", {40, 30}, {}}, testing::Held(live));
    });
    const bool returned = anew.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    OpenGate();
    anew.get();
    EXPECT_TRUE(returned);
    const JournalContents read = SyncedImport(*writer);
    EXPECT_TRUE(read.events.empty());
}

// The big step on its way belongs to the journal in place: the new base, written behind the
// editor while the step is still on its way, counts among its records only those after it.
TEST(JournalFaults, ARecordOnItsWayToTheJournalBeforeIsNotOneOfTheNewBasesRecords) {
    TempDir dir;
    RasterImage live = testing::SmallMap();
    auto writer = testing::SmallJournal(dir.Path().string(), live);
    HoldABigStep(*writer);
    writer->SetBaseBehindBytes(0);
    const LivePicture held = testing::Held(live);
    {
        // The base's copy waits for the picture, which changes first: its record must follow.
        std::unique_lock hold(*held.lock);
        writer->StartAnew({0, "imported.bmp", {40, 30}, {}}, held);
        held.lock->Changed();
    }
    RasterImage edited = live;
    writer->AppendStep(testing::WaveStep(edited, {{1, 1}, {6, 1}}, {}));
    OpenGate();
    const JournalContents read = SyncedImport(*writer);
    EXPECT_EQ(read.steps, 1);
}

TEST(JournalFaults, ACloseWaitsForTheDiskAtMostABoundedTime) {
    TempDir dir;
    const std::string folder = dir.Path().string();
    RasterImage live = testing::SmallMap();
    auto writer = testing::SmallJournal(folder, live);
    HoldABigStep(*writer);
    // The disk takes no more: the close still ends, and the journal is gone from the folder.
    std::future<void> closing = std::async(std::launch::async, [&] {
        writer->Remove();
        JournalWriter::End(std::move(writer));
    });
    const bool returned = closing.wait_for(JournalWriter::kEndWait + std::chrono::seconds(3)) ==
                          std::future_status::ready;
    const bool gone = dir.Names().empty();
    OpenGate();
    closing.get();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(gone);
    // Once the disk comes back the journal's threads end and let its files go.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (HoldsAnythingIn(folder) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(HoldsAnythingIn(folder));
    // The gate's last user is done with it (what the thread sanitizer sees of that ending).
    const std::lock_guard lock(gGateMutex);
}

} // namespace
} // namespace tidemoor
