#include "JournalDamage.h"
#include "JournalFixture.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/core/ThreadStart.h"
#include "model/editing/IndexedPromotion.h"
#include "model/files/ByteDigest.h"
#include "model/journal/DiedJournals.h"
#include "model/journal/JournalWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace tidemoor {
namespace {

using testing::TempDir;

// A journal cut to its first `size` bytes, read back.
JournalContents ReadCut(const std::string& path, std::uint64_t size, const TempDir& dir) {
    std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    bytes.resize(std::size_t(size));
    const std::string cut = dir.File("cut.journal");
    testing::WriteBytes(cut, bytes);
    return testing::ReadWhole(cut);
}

std::uint64_t FileSize(const std::string& path) {
    return testing::ReadBytes(path).size();
}

// The history a journal's events describe, replayed on its base with the model alone.
RasterImage Replayed(const JournalContents& contents, int* done = nullptr) {
    RasterImage raster = *contents.picture;
    std::vector<const EditRecord*> steps;
    int index = 0;
    for (const JournalEvent& event : contents.events) {
        if (event.kind == JournalKind::PriorStep) {
            steps.push_back(&event.step);
            index = int(steps.size());
        } else if (event.kind == JournalKind::Step) {
            steps.resize(std::size_t(index));
            ReplayChanges(raster, *event.step.changes, ChangeDirection::Redo);
            steps.push_back(&event.step);
            ++index;
        } else {
            for (; index > event.index; --index)
                ReplayChanges(raster, *steps[std::size_t(index - 1)]->changes,
                              ChangeDirection::Undo);
            for (; index < event.index; ++index)
                ReplayChanges(raster, *steps[std::size_t(index)]->changes, ChangeDirection::Redo);
        }
    }
    if (done != nullptr)
        *done = index;
    return raster;
}

TEST(JournalRecords, RoundTripKeepsThePictureTheStepsAndTheMoves) {
    RasterImage indexed(40, 30, 8, {clWhite, TColor(0xE01010), clBlack});
    indexed.WriteRaw(3, 3, 1);
    // A promoted picture carries its indexed origin, and so does one whose table took the
    // steps' colours: the base must keep it.
    RasterImage extended = indexed;
    ASSERT_TRUE(PromoteFor(extended, std::vector<TColor>{clRed, TColor(0x00FF00), clBlue}));
    ASSERT_EQ(extended.BitsPerPixel(), 8);
    for (const RasterImage& start : {PromotedToDirect(indexed), extended}) {
        SCOPED_TRACE(start.BitsPerPixel());
        TempDir dir;
        RasterImage live = start;
        ASSERT_NE(live.Origin(), nullptr);
        const RasterImage base = live;
        auto writer = JournalWriter::Create(dir.Path().string());
        writer->StartAnew({1700000000, "river.bmp", {40, 30}, {{{1, 2}, {3, 4}}, true}},
                          testing::Held(base));
        const Segment path{{5, 5}, {12, 9}};
        const EditRecord wave = testing::WaveStep(live, path, {{{1, 2}, {3, 4}}, true});
        writer->AppendStep(wave);
        writer->AppendStep(testing::BlueWaterStep(live, wave.after));
        writer->AppendMove(1);
        writer->AppendMove(2);
        writer->Sync();
        ASSERT_FALSE(writer->Failed());

        const JournalContents read = testing::ReadWhole(writer->Path());
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.unreadSteps, 0);
        EXPECT_EQ(read.steps, 2);
        EXPECT_EQ(read.base.name, "river.bmp");
        EXPECT_EQ(read.base.time, 1700000000);
        EXPECT_EQ(read.base.imported, (ViewExtent{40, 30}));
        EXPECT_EQ(read.base.memory, (WaveMemory{{{1, 2}, {3, 4}}, true}));
        ASSERT_TRUE(read.picture);
        EXPECT_EQ(*read.picture, base);
        ASSERT_EQ(read.events.size(), 4u);
        const EditRecord& back = read.events[0].step;
        EXPECT_EQ(back.text, "Wave");
        EXPECT_EQ(back.box, wave.box);
        EXPECT_EQ(back.before, wave.before);
        EXPECT_EQ(back.after, wave.after);
        EXPECT_EQ(back.wave, wave.wave);
        EXPECT_EQ(back.changes->Size(), wave.changes->Size());
        EXPECT_EQ(read.events[1].step.text, "Blue Water");
        EXPECT_FALSE(read.events[1].step.wave);
        EXPECT_EQ(read.events[2].kind, JournalKind::Move);
        EXPECT_EQ(read.events[2].index, 1);
        EXPECT_EQ(Replayed(read), live);
    }
}

// A journal of random waves, Blue Water passes, undos and redos, with the picture after each
// record kept as the oracle.
struct RandomJournal {
    std::vector<std::uint64_t> ends; // where each record ends
    std::vector<bool> isStep;        // whether it is a step
    std::vector<RasterImage> after;  // the live picture once it is written
    std::string path;
};

RandomJournal WriteRandomJournal(unsigned seed, const TempDir& dir) {
    std::mt19937 random(seed);
    RandomJournal out;
    RasterImage live = testing::SmallMap(23, 17);
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "random.bmp", {23, 17}, {}}, testing::Held(live));
    // The base is written in the background: the file is whole once it is on disk.
    writer->Sync();
    out.path = writer->Path();
    out.ends.push_back(FileSize(out.path));
    out.isStep.push_back(false);
    out.after.push_back(live);
    std::vector<EditRecord> steps;
    std::size_t index = 0;
    WaveMemory memory;
    for (int i = 0; i < 24; ++i) {
        const int what = std::uniform_int_distribution<int>(0, 9)(random);
        bool step = false;
        if (what < 2 && index > 0) {
            --index;
            ReplayChanges(live, *steps[index].changes, ChangeDirection::Undo);
            writer->AppendMove(int(index));
        } else if (what < 4 && index < steps.size()) {
            ReplayChanges(live, *steps[index].changes, ChangeDirection::Redo);
            ++index;
            writer->AppendMove(int(index));
        } else {
            steps.resize(index);
            steps.push_back(
                what == 9 ? testing::BlueWaterStep(live, memory)
                          : testing::WaveStep(live, testing::RandomPath(random, live), memory));
            memory = steps.back().after;
            ++index;
            step = true;
            writer->AppendStep(steps.back());
        }
        out.ends.push_back(FileSize(out.path));
        out.isStep.push_back(step);
        out.after.push_back(live);
    }
    writer->Sync();
    EXPECT_FALSE(writer->Failed());
    return out;
}

TEST(JournalRecords, ACutAtAnyByteRestoresEveryWholeRecordBeforeIt) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TempDir dir;
        const RandomJournal journal = WriteRandomJournal(seed, dir);
        std::mt19937 random(seed + 100);
        for (std::size_t r = 0; r < journal.ends.size(); ++r) {
            // Exactly at the end of record r: everything up to it, nothing missing.
            const JournalContents whole = ReadCut(journal.path, journal.ends[r], dir);
            EXPECT_EQ(whole.problem, "") << r;
            EXPECT_EQ(whole.unreadSteps, 0);
            EXPECT_EQ(whole.events.size(), r);
            EXPECT_EQ(Replayed(whole), journal.after[r]) << r;
            if (r + 1 == journal.ends.size())
                continue;
            // Inside the next record: the same, and the cut record is reported.
            const std::uint64_t begin = journal.ends[r], end = journal.ends[r + 1];
            for (int k = 0; k < 3; ++k) {
                const std::uint64_t at =
                    std::uniform_int_distribution<std::uint64_t>(begin + 1, end - 1)(random);
                const JournalContents cut = ReadCut(journal.path, at, dir);
                EXPECT_NE(cut.problem, "") << at;
                EXPECT_EQ(cut.events.size(), r) << at;
                EXPECT_EQ(cut.wholeBytes, begin);
                EXPECT_EQ(cut.unreadSteps, journal.isStep[r + 1] && at - begin >= 5 ? 1 : 0) << at;
                EXPECT_EQ(Replayed(cut), journal.after[r]) << at;
            }
        }
        // Cut inside the magic or the base: nothing to restore, and no crash.
        for (std::uint64_t at : {std::uint64_t(0), std::uint64_t(3), journal.ends[0] - 1}) {
            const JournalContents cut = ReadCut(journal.path, at, dir);
            EXPECT_FALSE(cut.hasBase);
            EXPECT_FALSE(cut.picture);
            EXPECT_NE(cut.problem, "");
        }
    }
}

// An editor that dies after a clean and a fill (the writer never closed, the file cut inside a
// later record): the journal read back restores both, white runs and water blue runs alike.
TEST(JournalRecords, ACleanAndAFillComeBackAfterTheEditorDies) {
    TempDir dir;
    RasterImage live(60, 40, 24);
    for (std::int32_t y = 0; y < live.Height(); ++y)
        for (std::int32_t x = 0; x < live.Width(); ++x)
            live.WritePixel(x, y,
                            x < 20                  ? TColor(0xD09050)
                            : (x * 7 + y) % 13 == 0 ? TColor(0x202020)
                                                    : TColor(0xE8F0F4));
    for (std::int32_t y = 10; y < 20; ++y)
        for (std::int32_t x = 40; x < 50; ++x)
            live.WritePixel(x, y, TColor(0xE0C0A0)); // a lake of another tint
    auto writer = testing::SmallJournal(dir.Path().string(), live);
    const CleanSettings settings{TColor(0xD09050), TColor(0xE8F0F4), 30};
    RasterImage expected = live;
    const EditRecord clean = testing::CleanStep(expected, settings);
    const RasterImage afterClean = expected;
    writer->AppendStep(clean);
    // The lake became land in the clean; filled, it is water again.
    const EditRecord fill = testing::CleanStep(expected, settings, Point{45, 15});
    writer->AppendStep(fill);
    writer->Sync();
    ASSERT_FALSE(writer->Failed());
    const std::uint64_t whole = FileSize(writer->Path());
    writer->AppendStep(testing::WaveStep(expected, {{5, 5}, {12, 9}}, {}));
    writer->Sync();

    const JournalContents read = ReadCut(writer->Path(), whole + 9, dir);
    EXPECT_NE(read.problem, "");
    ASSERT_EQ(read.events.size(), 2u);
    EXPECT_EQ(read.events[0].step.text, "Clean Up");
    EXPECT_EQ(read.events[0].step.box, clean.box);
    EXPECT_EQ(read.events[1].step.text, "Fill");
    int done = 0;
    RasterImage restored = Replayed(read, &done);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(restored.ReadPixel(45, 15), clBlue);
    EXPECT_EQ(restored.ReadPixel(30, 30), clWhite);
    const RasterImage afterFill = restored;
    // The restored steps undo to the picture before them, bit for bit, and redo again.
    ReplayChanges(restored, *read.events[1].step.changes, ChangeDirection::Undo);
    EXPECT_EQ(restored, afterClean);
    ReplayChanges(restored, *read.events[0].step.changes, ChangeDirection::Undo);
    EXPECT_EQ(restored, live);
    ReplayChanges(restored, *read.events[0].step.changes, ChangeDirection::Redo);
    ReplayChanges(restored, *read.events[1].step.changes, ChangeDirection::Redo);
    EXPECT_EQ(restored, afterFill);
}

TEST(JournalRecords, ADamagedByteStopsThereAndCountsTheStepsBeyond) {
    TempDir dir;
    const RandomJournal journal = WriteRandomJournal(7, dir);
    // The first step record after the base, damaged in its middle.
    std::size_t r = 1;
    while (!journal.isStep[r])
        ++r;
    std::vector<std::uint8_t> bytes = testing::ReadBytes(journal.path);
    bytes[std::size_t((journal.ends[r - 1] + journal.ends[r]) / 2)] ^= 0x40;
    testing::WriteBytes(dir.File("damaged.journal"), bytes);
    const JournalContents read = testing::ReadWhole(dir.File("damaged.journal"));
    EXPECT_NE(read.problem.find("damaged"), std::string::npos) << read.problem;
    EXPECT_EQ(read.events.size(), r - 1);
    EXPECT_EQ(Replayed(read), journal.after[r - 1]);
    int stepsFromThere = 0;
    for (std::size_t k = r; k < journal.isStep.size(); ++k)
        stepsFromThere += journal.isStep[k] ? 1 : 0;
    EXPECT_EQ(read.unreadSteps, stepsFromThere);
}

TEST(JournalRecords, LengthsAndSizesFromTheFileAreNeverTrusted) {
    TempDir dir;
    RasterImage picture = testing::SmallMap(8, 8);
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({}, testing::Held(picture));
    writer->Sync();
    const std::vector<std::uint8_t> good = testing::ReadBytes(writer->Path());
    struct Case {
        const char* what;
        std::size_t offset; // from the start of the base record's head
        std::vector<std::uint8_t> bytes;
    };
    // The base payload: time (8), name length (4) and name, imported size (8), wave memory (17),
    // then the picture: present (1), width (4), height (4), ...
    const std::size_t head = 8, payload = head + 13;
    const Case cases[] = {
        {"a length past the end", head + 5, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"a name too long", payload + 8, {0xFF, 0xFF, 0xFF, 0x00}},
        {"a huge width", payload + 8 + 4 + 8 + 17 + 1, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"a negative height", payload + 8 + 4 + 8 + 17 + 5, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a depth of 7 bits", payload + 8 + 4 + 8 + 17 + 9, {7}},
        {"not a journal", 0, {'X'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + std::ptrdiff_t(c.offset));
        testing::WriteBytes(dir.File("bad.journal"), bytes);
        const JournalContents read = testing::ReadWhole(dir.File("bad.journal"));
        EXPECT_FALSE(read.picture);
        EXPECT_NE(read.problem, "");
        EXPECT_EQ(read.steps, 0);
    }
}

// A bit flipped anywhere in the base record: the digest fails, so nothing of the base is taken,
// neither its picture nor its name, and the steps after it cannot be restored either.
TEST(JournalRecords, ABaseThatFailsItsCheckGivesNoPicture) {
    TempDir dir;
    RasterImage indexed(20, 10, 8, {clWhite, TColor(0xE01010), clBlack});
    indexed.WriteRaw(3, 3, 1);
    RasterImage live = testing::SmallMap();
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({1700000000, "coast.bmp", {20, 10}, {}}, testing::Held(indexed));
    writer->AppendStep(testing::WaveStep(live, {{1, 1}, {6, 1}}, {}));
    writer->AppendStep(testing::WaveStep(live, {{1, 5}, {6, 5}}, {}));
    writer->Sync();
    const std::vector<std::uint8_t> good = testing::ReadBytes(writer->Path());
    ASSERT_EQ(testing::ReadWhole(writer->Path()).steps, 2);
    for (const testing::BasePlace& place : testing::BasePlaces(good)) {
        for (int bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE(place.name + ", bit " + std::to_string(bit));
            std::vector<std::uint8_t> bytes = good;
            bytes.at(place.at) ^= std::uint8_t(1u << bit);
            testing::WriteBytes(dir.File("flipped.journal"), bytes);
            for (const bool withContents : {true, false}) {
                Descriptor fd(::open(dir.File("flipped.journal").c_str(), O_RDONLY | O_CLOEXEC));
                const JournalContents read = ReadJournal(fd.Get(), withContents);
                EXPECT_FALSE(read.hasBase);
                EXPECT_FALSE(read.picture);
                EXPECT_EQ(read.base.name, "");
                EXPECT_TRUE(read.events.empty());
                EXPECT_EQ(read.steps, 0);
                EXPECT_NE(read.problem.find("the picture it began from"), std::string::npos)
                    << read.problem;
            }
        }
    }
}

TEST(JournalRecords, ANewBeginningKeepsThePriorStepsWithoutReplayingThem) {
    TempDir dir;
    RasterImage live = testing::SmallMap();
    const EditRecord first = testing::WaveStep(live, {{2, 2}, {9, 2}}, {});
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "again.bmp", {40, 30}, first.after}, testing::Held(live), {&first, 1});
    writer->AppendMove(0);
    writer->Sync();
    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.events.size(), 2u);
    EXPECT_EQ(read.events[0].kind, JournalKind::PriorStep);
    EXPECT_EQ(read.steps, 1);
    int done = -1;
    RasterImage undone = Replayed(read, &done);
    EXPECT_EQ(done, 0);
    ReplayChanges(undone, *first.changes, ChangeDirection::Redo);
    EXPECT_EQ(undone, live);
}

// The names in folder, the folder's own entries left out.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// While it lives, this process's files may grow no further than limit bytes, and a write past
// that fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
        rlimit limited{};
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0)
            return;
        limited = old_;
        limited.rlim_cur = limit;
        inForce_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (inForce_)
            ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool InForce() const { return inForce_; }

private:
    rlimit old_{};
    void (*previous_)(int);
    bool inForce_ = false;
};

// A base big enough to be written in the background.
RasterImage BigPicture(std::uint8_t seed) {
    RasterImage picture(1800, 1700, 24);
    std::uint8_t* bytes = picture.Row(0);
    const std::size_t size = picture.Bytes().size();
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 31 + seed);
    return picture;
}

// The payload length in the head of a journal's base record, which follows the magic: the marker
// (4 bytes), the kind (1), the length (8, little-endian).
std::uint64_t BaseLength(const std::vector<std::uint8_t>& journal) {
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i)
        length = (length << 8) | journal[sizeof kJournalMagic + 5 + std::size_t(i)];
    return length;
}

// A big picture of one bluish colour: a Blue Water pass over it changes every pixel, and its
// step is big enough to be written behind the editor.
RasterImage BluishPicture() {
    RasterImage picture(1800, 1700, 24);
    for (std::int32_t y = 0; y < picture.Height(); ++y)
        for (std::int32_t x = 0; x < picture.Width(); ++x)
            picture.WritePixel(x, y, TColor(0xE01010));
    return picture;
}

// Edits made while a big base is copied, each under the picture's lock and journaled right after
// it, as the editor makes them: whatever moment the copy caught each band, the restore is the
// picture as it is now. The test holds the lock until its first edit is made, so the copy cannot
// have missed that one, and a journal cut before its record has no whole picture.
TEST(JournalRecords, EditsMadeWhileABigBaseIsWrittenComeBackWithIt) {
    TempDir dir;
    auto live = std::make_shared<RasterImage>(BluishPicture());
    ASSERT_GE(live->Bytes().size(), JournalWriter::kBackgroundBytes);
    auto lock = std::make_shared<PictureLock>();
    auto writer = JournalWriter::Create(dir.Path().string());
    RasterImage small = testing::SmallMap();
    writer->StartAnew({0, "small.bmp", {40, 30}, {}}, testing::Held(small));
    writer->AppendStep(testing::WaveStep(small, {{1, 1}, {6, 1}}, {}));
    writer->Sync();
    std::unique_lock held(*lock);
    writer->StartAnew({0, "big.bmp", {1800, 1700}, {}}, {live, lock});
    // While the base is on its way, the journal in place and the new one stay locked: another
    // editor starting now is offered neither.
    EXPECT_TRUE(FindDiedJournals(dir.Path().string(), std::time(nullptr)).empty());
    // Edits, a Blue Water pass and undos, each made under the lock and journaled after it.
    std::mt19937 random(3);
    std::vector<EditRecord> steps;
    const auto edit = [&](bool blue) {
        steps.push_back(blue ? testing::BlueWaterStep(*live, {})
                             : testing::WaveStep(*live, testing::RandomPath(random, *live), {}));
        lock->Changed();
        held.unlock();
        writer->AppendStep(steps.back());
        held.lock();
    };
    const auto undo = [&] {
        ReplayChanges(*live, *steps.back().changes, ChangeDirection::Undo);
        steps.pop_back();
        lock->Changed();
        held.unlock();
        writer->AppendMove(int(steps.size()));
        held.lock();
    };
    // The first edit is made before the copy can start, and journaled only a while later, as
    // the editor's thread may be busy between the two: the copy holds that edit, so until its
    // record is written the journal in place stays the one before.
    steps.push_back(testing::WaveStep(*live, testing::RandomPath(random, *live), {}));
    lock->Changed();
    held.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(testing::ReadWhole(writer->Path()).base.name, "small.bmp");
    writer->AppendStep(steps.back());
    held.lock();
    for (int i = 1; i < 60; ++i) {
        edit(i == 20);
        if (i % 15 == 7) {
            undo();
            undo();
        }
    }
    held.unlock();
    writer->Sync();
    ASSERT_FALSE(writer->Failed());

    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.steps, 60);
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(read.base.name, "big.bmp");
    int done = -1;
    EXPECT_TRUE(Replayed(read, &done) == *live);
    EXPECT_EQ(done, int(steps.size()));
    EXPECT_EQ(FilesIn(dir.Path().string()).size(), 1u);
    // Cut right after the base, before the record of the edit it holds.
    const std::uint64_t length = BaseLength(testing::ReadBytes(writer->Path()));
    const JournalContents cut =
        ReadCut(writer->Path(), sizeof kJournalMagic + 13 + length + 8, dir);
    EXPECT_FALSE(cut.hasBase);
    EXPECT_FALSE(cut.picture);
    EXPECT_EQ(cut.problem, "the journal ends before the picture it began from is whole");
}

// A journal left by an earlier build, whose base ends with its pixels (no count of the records it
// needs after it), is read as before.
TEST(JournalRecords, ABaseOfAnEarlierBuildWithoutItsCountIsReadAsBefore) {
    TempDir dir;
    RasterImage live = testing::SmallMap();
    const RasterImage base = live;
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "coast.bmp", {40, 30}, {}}, testing::Held(live));
    writer->AppendStep(testing::WaveStep(live, {{2, 2}, {9, 2}}, {}));
    writer->Sync();
    const std::vector<std::uint8_t> now = testing::ReadBytes(writer->Path());
    // The base record: its head (marker, kind, length) after the magic, its payload, its digest.
    const std::size_t head = sizeof kJournalMagic, payload = head + 13;
    const std::uint64_t length = BaseLength(now);
    std::vector<std::uint8_t> earlier(now.begin(), now.begin() + std::ptrdiff_t(payload));
    const std::uint64_t shorter = length - 8;
    for (int i = 0; i < 8; ++i)
        earlier[head + 5 + std::size_t(i)] = std::uint8_t(shorter >> (8 * i));
    earlier.insert(earlier.end(), now.begin() + std::ptrdiff_t(payload),
                   now.begin() + std::ptrdiff_t(payload + shorter));
    ByteDigest digest;
    digest.Add(earlier.data() + head + 4, std::size_t(9 + shorter));
    for (int i = 0; i < 8; ++i)
        earlier.push_back(std::uint8_t(digest.Value() >> (8 * i)));
    earlier.insert(earlier.end(), now.begin() + std::ptrdiff_t(payload + length + 8), now.end());
    const std::string path = dir.File("earlier.journal");
    testing::WriteBytes(path, earlier);

    const JournalContents read = testing::ReadWhole(path);
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.picture);
    EXPECT_TRUE(*read.picture == base);
    EXPECT_EQ(read.steps, 1);
    EXPECT_TRUE(Replayed(read) == live);
}

// The history's first step made an indexed picture 24-bit; while the base of the 24-bit picture
// waits for its first band, that step is undone and redone and undone again, each time giving the
// picture other bytes in place. The base's copy can only write what no restore will see, and the
// restore, applying the moves, is the indexed picture as it is now.
TEST(JournalRecords, APictureMadeIndexedAgainWhileItsBaseIsWrittenComesBackIndexed) {
    TempDir dir;
    RasterImage indexed(300, 200, 8, {clWhite, TColor(0xC08040)});
    for (std::int32_t y = 0; y < indexed.Height(); ++y)
        for (std::int32_t x = 0; x < indexed.Width(); ++x)
            indexed.WriteRaw(x, y, (x + 2 * y) % 7 == 0 ? 1 : 0);
    auto live = std::make_shared<RasterImage>(PromotedToDirect(indexed));
    auto store = std::make_shared<StepStore>(std::size_t(1) << 20);
    AppendPromotion(indexed, *store);
    AppendChangeHeader(*live, *store);
    const Segment path{{20, 30}, {20, 10}};
    const PathChange change(*live, path);
    DrawSegment(*live, path.start, path.end, clRed);
    change.Finish(*live, *store);
    store->Finish();
    const EditRecord promoted{"Wave", store,        change.Box(),
                              {},     {path, true}, PlacedWave{path, 0, 20}};
    auto lock = std::make_shared<PictureLock>();
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->SetBaseBehindBytes(0);
    std::unique_lock held(*lock);
    writer->StartAnew({0, "coast.bmp", {300, 200}, promoted.after}, {live, lock}, {&promoted, 1});
    for (const int index : {0, 1, 0}) {
        ReplayChanges(*live, *promoted.changes,
                      index == 0 ? ChangeDirection::Undo : ChangeDirection::Redo);
        lock->Changed();
        held.unlock();
        writer->AppendMove(index);
        held.lock();
    }
    held.unlock();
    writer->Sync();
    ASSERT_FALSE(writer->Failed());
    ASSERT_EQ(live->BitsPerPixel(), 8);

    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.picture);
    EXPECT_EQ(read.picture->BitsPerPixel(), 24);
    int done = -1;
    EXPECT_TRUE(Replayed(read, &done) == indexed);
    EXPECT_EQ(done, 0);
}

TEST(JournalRecords, BasesOnTheirWayAreStoppedByANewBeginningAndByAClose) {
    TempDir dir;
    RasterImage first = BigPicture(1);
    const RasterImage second = BigPicture(2);
    {
        auto writer = JournalWriter::Create(dir.Path().string());
        writer->StartAnew({0, "first.bmp", {1800, 1700}, {}}, testing::Held(first));
        writer->StartAnew({0, "second.bmp", {1800, 1700}, {}}, testing::Held(second));
        writer->AppendMove(0);
        writer->Sync();
        const JournalContents read = testing::ReadWhole(writer->Path());
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.base.name, "second.bmp");
        ASSERT_TRUE(read.picture);
        EXPECT_TRUE(*read.picture == second);
        EXPECT_EQ(FilesIn(dir.Path().string()).size(), 1u);

        writer->StartAnew({0, "third.bmp", {1800, 1700}, {}}, testing::Held(first));
        writer->Remove();
        EXPECT_TRUE(FilesIn(dir.Path().string()).empty());
    }
    // An editor that ends without a close leaves its journal whole, base and all.
    {
        auto writer = JournalWriter::Create(dir.Path().string());
        writer->StartAnew({0, "left.bmp", {1800, 1700}, {}}, testing::Held(first));
        const std::string path = writer->Path();
        writer.reset();
        ASSERT_EQ(FilesIn(dir.Path().string()).size(), 1u);
        const JournalContents read = testing::ReadWhole(path);
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.base.name, "left.bmp");
    }
}

TEST(JournalRecords, ABaseThatCannotBeWrittenFailsOnceAndKeepsTheJournalBeforeIt) {
    TempDir dir;
    RasterImage small = testing::SmallMap();
    const RasterImage big = BigPicture(3);
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "small.bmp", {40, 30}, {}}, testing::Held(small));
    writer->AppendStep(testing::WaveStep(small, {{1, 1}, {6, 1}}, {}));
    writer->Sync();
    const std::vector<std::uint8_t> before = testing::ReadBytes(writer->Path());
    {
        // The big base's writer is refused.
        const FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.InForce());
        writer->StartAnew({0, "big.bmp", {1800, 1700}, {}}, testing::Held(big));
        writer->Sync();
    }

    EXPECT_TRUE(writer->Failed());
    const std::optional<std::string> failure = writer->TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, std::string("Cannot write the recovery journal: ") + std::strerror(EFBIG));
    EXPECT_FALSE(writer->TakeFailure());
    // The journal before stays whole, and nothing half made is left beside it.
    EXPECT_EQ(testing::ReadBytes(writer->Path()), before);
    EXPECT_EQ(FilesIn(dir.Path().string()).size(), 1u);
}

TEST(JournalRecords, ABigStepGoesBehindTheEditorAndTheRecordsAfterItKeepTheirOrder) {
    TempDir dir;
    RasterImage live = testing::BluishPicture();
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "bluish.bmp", {1800, 1700}, {}}, testing::Held(live));
    writer->Sync();
    const std::uint64_t baseBytes = FileSize(writer->Path());
    const EditRecord blue = testing::BlueWaterStep(live, {});
    ASSERT_GE(blue.changes->Size(), JournalWriter::kBackgroundBytes);
    const RasterImage afterBlue = live;
    writer->AppendStep(blue);
    // Appended while the big step may still be on its way.
    writer->AppendStep(testing::WaveStep(live, {{5, 5}, {40, 9}}, blue.after));
    writer->Sync();
    ASSERT_FALSE(writer->Failed());
    // What the journal counts is what the steps take in the file.
    EXPECT_EQ(FileSize(writer->Path()) - baseBytes, writer->StepBytes());
    writer->AppendMove(1);
    writer->Sync();

    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].step.text, "Blue Water");
    EXPECT_EQ(read.events[1].step.text, "Wave");
    EXPECT_EQ(read.events[2].kind, JournalKind::Move);
    EXPECT_TRUE(Replayed(read) == afterBlue);
}

TEST(JournalRecords, ABigStepOnItsWayIsKeptByAnEndAndANewBeginningAndDroppedByAClose) {
    TempDir dir;
    RasterImage live = testing::BluishPicture();
    const RasterImage base = live;
    // An editor that ends without a close: the step reaches its journal.
    {
        auto writer = JournalWriter::Create(dir.Path().string());
        writer->StartAnew({0, "bluish.bmp", {1800, 1700}, {}}, testing::Held(live));
        const std::string path = writer->Path();
        writer->AppendStep(testing::BlueWaterStep(live, {}));
        writer.reset();
        const JournalContents read = testing::ReadWhole(path);
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.steps, 1);
        EXPECT_TRUE(Replayed(read) == live);
        std::filesystem::remove(path);
    }
    // A new beginning right after it: the step goes to the journal it was appended to, not into
    // the new one, whose base holds it already.
    live = base;
    {
        auto writer = JournalWriter::Create(dir.Path().string());
        writer->StartAnew({0, "bluish.bmp", {1800, 1700}, {}}, testing::Held(live));
        // Three of them, so that some still wait for their turn when the new beginning comes.
        const EditRecord blue = testing::BlueWaterStep(live, {});
        for (int i = 0; i < 3; ++i)
            writer->AppendStep(blue);
        writer->StartAnew({0, "blue.bmp", {1800, 1700}, {}}, testing::Held(live));
        writer->Sync();
        const JournalContents read = testing::ReadWhole(writer->Path());
        EXPECT_EQ(read.problem, "");
        EXPECT_EQ(read.base.name, "blue.bmp");
        EXPECT_TRUE(read.events.empty());
        ASSERT_TRUE(read.picture);
        EXPECT_TRUE(*read.picture == live);
        // A close right after another: nothing is left.
        writer->AppendStep(testing::BlueWaterStep(live = base, {}));
        writer->Remove();
        EXPECT_TRUE(FilesIn(dir.Path().string()).empty());
    }
}

TEST(JournalRecords, ANewBeginningsBigPriorStepsFollowItsBaseInOrder) {
    TempDir dir;
    RasterImage live = testing::BluishPicture();
    const RasterImage bluish = live;
    const EditRecord blue = testing::BlueWaterStep(live, {});
    const EditRecord wave = testing::WaveStep(live, {{2, 2}, {9, 2}}, blue.after);
    const EditRecord prior[] = {blue, wave};
    auto writer = JournalWriter::Create(dir.Path().string());
    writer->StartAnew({0, "again.bmp", {1800, 1700}, wave.after}, testing::Held(live), prior);
    writer->AppendMove(0);
    writer->Sync();
    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.events.size(), 3u);
    EXPECT_EQ(read.events[0].kind, JournalKind::PriorStep);
    EXPECT_EQ(read.events[0].step.text, "Blue Water");
    EXPECT_EQ(read.events[1].kind, JournalKind::PriorStep);
    EXPECT_EQ(read.events[2].kind, JournalKind::Move);
    int done = -1;
    EXPECT_TRUE(Replayed(read, &done) == bluish);
    EXPECT_EQ(done, 0);
}

TEST(JournalRecords, ABigStepThatCannotBeWrittenFailsOnce) {
    TempDir dir;
    RasterImage live = testing::SmallMap();
    auto writer = testing::SmallJournal(dir.Path().string(), live);
    RasterImage bluish = testing::BluishPicture();
    const EditRecord blue = testing::BlueWaterStep(bluish, {});
    {
        // The step's write is refused.
        const FileSizeLimit limit(1 << 20);
        ASSERT_TRUE(limit.InForce());
        writer->AppendStep(blue);
        writer->AppendMove(0);
        writer->Sync();
    }

    EXPECT_TRUE(writer->Failed());
    const std::optional<std::string> failure = writer->TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find(std::strerror(EFBIG)), std::string::npos) << *failure;
    EXPECT_FALSE(writer->TakeFailure());
    // What was whole before the failure is still read whole.
    const JournalContents read = testing::ReadWhole(writer->Path());
    ASSERT_TRUE(read.picture);
    EXPECT_TRUE(*read.picture == live);
    EXPECT_EQ(read.steps, 0);
}

} // namespace
} // namespace tidemoor

namespace tidemoor {
namespace {

TEST(JournalThreads, AJournalWhoseThreadsCannotStartIsRefusedWithAMessageAndLeavesNoFile) {
    // None of its two threads, or only the first.
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        TempDir dir;
        const ThreadStartLimit limit(allowed);
        try {
            JournalWriter::Create(dir.Path().string());
            ADD_FAILURE() << "a journal without its threads";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::CannotCreate);
            EXPECT_NE(std::string(e.what()).find("Cannot start a thread"), std::string::npos)
                << e.what();
        }
        EXPECT_TRUE(FilesIn(dir.Path().string()).empty());
    }
}

// Processes started in this one, as the fork handlers of every library in it see them.
std::atomic<int> forks{0};

// A big base is written by a thread of the editor's own: no process is started for it, so no
// library's fork handlers run and nothing that reaps children can turn recovery off.
TEST(JournalThreads, ABigBaseStartsNoProcess) {
    static const bool counting = ::pthread_atfork([] { ++forks; }, nullptr, nullptr) == 0;
    ASSERT_TRUE(counting);
    TempDir dir;
    auto writer = JournalWriter::Create(dir.Path().string());
    const RasterImage live = BigPicture(6);
    ASSERT_GE(live.Bytes().size(), JournalWriter::kBackgroundBytes);
    const int before = forks;
    writer->StartAnew({0, "big.bmp", {1800, 1700}, {}}, testing::Held(live));
    writer->Sync();
    EXPECT_EQ(forks - before, 0);
    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    ASSERT_TRUE(read.picture);
    EXPECT_TRUE(*read.picture == live);
}

TEST(JournalThreads, ABigBaseWithNoThreadToWaitForItIsWaitedForAtOnce) {
    TempDir dir;
    auto writer = JournalWriter::Create(dir.Path().string());
    RasterImage live = BigPicture(5);
    ASSERT_GE(live.Bytes().size(), JournalWriter::kBackgroundBytes);
    const ThreadStartLimit limit(0);
    writer->StartAnew({0, "big.bmp", {1800, 1700}, {}}, testing::Held(live));
    writer->AppendStep(testing::WaveStep(live, {{3, 3}, {40, 3}}, {}));
    writer->Sync();
    ASSERT_FALSE(writer->Failed());
    const JournalContents read = testing::ReadWhole(writer->Path());
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.steps, 1);
    ASSERT_TRUE(read.picture);
    EXPECT_TRUE(Replayed(read) == live);
    EXPECT_EQ(FilesIn(dir.Path().string()).size(), 1u);
}

} // namespace
} // namespace tidemoor
