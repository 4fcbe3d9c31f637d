// The recovery journal through the map document: random edits, undo, redo, imports and exports
// journaled, the journal cut at record boundaries and inside records, and the document restored
// from what is left must be the document as it was after the last whole record.
#include "DrawnScan.h"
#include "FakeSettings.h"
#include "InChild.h"
#include "JournalFiles.h"
#include "TempDir.h"

#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/editing/CleanUp.h"
#include "model/journal/DiedJournals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::TempDir;

// 24-bit, or indexed: the edits' colours then take free indices of an 8- or 4-bit table, widen a
// 1-bit one, or make an 8-bit one whose every index is held 24-bit.
RasterImage Picture(std::mt19937& random, ViewExtent size = {30, 20}) {
    const int kind = std::uniform_int_distribution<int>(0, 5)(random);
    std::vector<TColor> shades{clWhite, TColor(0xC08040), clBlack};
    if (kind == 4)
        for (std::uint32_t i = 3; i < 256; ++i)
            shades.push_back(MakeColor(std::uint8_t(i), 30, 60));
    const int bits = kind == 1 || kind == 4 ? 8 : kind == 2 ? 4 : kind == 3 ? 1 : 24;
    RasterImage r(size.width, size.height, bits,
                  bits == 24  ? std::vector<TColor>{}
                  : bits == 1 ? std::vector<TColor>(shades.begin(), shades.begin() + 2)
                              : shades);
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            r.WritePixel(x, y, (x * 7 + y * 3) % 5 == 0 ? TColor(0xC08040) : clWhite);
    if (kind == 4)
        for (std::int32_t i = 0; i < 256 && i < size.width * size.height; ++i)
            r.WriteRaw(i % size.width, size.height - 1 - i / size.width, std::uint32_t(i));
    return r;
}

// What a restore must give back.
struct State {
    std::optional<RasterImage> picture;
    int count = 0, index = 0;
    QString undoText, redoText;
    bool canErase = false;
    Segment lastWave;
    friend bool operator==(const State&, const State&) = default;
};

State StateOf(MapDocument& d) {
    State s;
    if (d.WorkBitmap())
        s.picture = *d.WorkBitmap();
    s.count = d.UndoStack().count();
    s.index = d.UndoStack().index();
    s.undoText = d.UndoStack().undoText();
    s.redoText = d.UndoStack().redoText();
    s.canErase = d.CanEraseLastWave();
    if (s.canErase)
        s.lastWave = d.Placement().LastWave;
    return s;
}

std::string Describe(const State& s) {
    return "picture " + std::string(s.picture ? "yes" : "no") + ", steps " +
           std::to_string(s.count) + ", done " + std::to_string(s.index) + ", undo '" +
           s.undoText.toStdString() + "', redo '" + s.redoText.toStdString() + "', erase " +
           std::to_string(s.canErase);
}

// One random edit of the document, as a user would make it.
void RandomEdit(MapDocument& d, FakeSettings& settings, std::mt19937& random,
                const std::string& folder, ViewExtent size = {30, 20}) {
    const int what = std::uniform_int_distribution<int>(0, 19)(random);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    if (what == 0 || !d.WorkBitmap()) {
        d.ImportPicture(Picture(random, size));
    } else if (what == 1) {
        try {
            d.Export(folder + "/map.bmp");
        } catch (const std::exception&) {
        }
        if (pick(2) == 0) { // the last zoom step out takes the view's picture back
            d.ZoomIn();
            d.ZoomOut();
        }
    } else if (what < 9) {
        settings.direction = pick(8);
        settings.length = 1 + pick(12);
        d.SetCustomMode(false);
        d.ArmAddWave();
        d.ClickOnMap({pick(30), pick(20)});
    } else if (what == 9) {
        NoProgress progress;
        d.BlueWater(progress);
    } else if (what == 10) {
        d.EraseLastWave();
    } else if (what == 11) {
        const std::vector<Point> markers{d.Placement().LastWave.start, {pick(30), pick(20)}};
        d.RemoveWaves(markers);
    } else if (what < 16) {
        d.UndoStack().undo();
    } else {
        d.UndoStack().redo();
    }
}

JournalContents ReadCut(const std::string& path, std::uint64_t size, const TempDir& dir) {
    std::vector<std::uint8_t> bytes = testing::ReadBytes(path);
    bytes.resize(std::size_t(size));
    testing::WriteBytes(dir.File("cut.journal"), bytes);
    return testing::ReadWhole(dir.File("cut.journal"));
}

TEST(JournalRestore, ACutJournalRestoresTheStateAfterItsLastWholeRecord) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        TempDir dir;
        std::mt19937 random(seed);
        // Half the seeds with a budget so small that the history drops its oldest steps and the
        // journal begins anew with the steps it still keeps.
        const std::size_t budget = seed % 2 == 0 ? 3000 : EditHistory::kDefaultBudget;
        // Half of them write every base behind the editor, and often go on editing before it is
        // whole; a state is taken only once everything is on disk.
        const bool behind = seed / 2 % 2 == 1;
        FakeSettings settings;
        MapDocument live;
        live.SetWaveSettings(&settings);
        live.SetHistoryBudget(budget);
        std::unique_ptr<JournalWriter> journal = JournalWriter::Create(dir.File("recovery"));
        if (behind)
            journal->SetBaseBehindBytes(0);
        live.SetJournal(std::move(journal));
        const std::string path = live.Journal()->Path();
        // The states since the journal last began, with where each one's record ends.
        std::vector<std::pair<std::uint64_t, State>> states;
        std::uint64_t beginnings = 0;
        int checked = 0;
        for (int op = 0; op < 60; ++op) {
            RandomEdit(live, settings, random, dir.Path().string());
            if (behind && op % 15 != 14 && std::uniform_int_distribution<int>(0, 1)(random) == 0) {
                // The next edit comes while this one's records, or a base, may be on their way:
                // the cuts are taken between states whose records follow each other.
                states.clear();
                continue;
            }
            live.Journal()->Sync();
            ASSERT_FALSE(live.Journal()->Failed());
            const std::uint64_t size = testing::ReadBytes(path).size();
            if (live.Journal()->Beginnings() != beginnings) {
                beginnings = live.Journal()->Beginnings();
                states.clear();
            }
            if (states.empty() || states.back().first != size)
                states.emplace_back(size, StateOf(live));
            if (op % 15 != 14)
                continue;
            for (std::size_t k = 0; k < states.size(); ++k) {
                std::vector<std::uint64_t> cuts{states[k].first};
                if (k + 1 < states.size())
                    cuts.push_back(std::uniform_int_distribution<std::uint64_t>(
                        states[k].first, states[k + 1].first - 1)(random));
                for (std::uint64_t cut : cuts) {
                    MapDocument restored;
                    restored.SetHistoryBudget(budget);
                    const MapDocument::RestoreReport report =
                        restored.Restore(ReadCut(path, cut, dir));
                    EXPECT_EQ(report.complete, cut == states[k].first) << report.problem;
                    const State got = StateOf(restored);
                    EXPECT_TRUE(got == states[k].second)
                        << "op " << op << " cut " << cut << ": " << Describe(got) << " instead of "
                        << Describe(states[k].second);
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 0);
        // A close removes the journal.
        live.RemoveJournal();
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
    }
}

TEST(JournalRestore, UndoAfterARestoreWalksBackToTheBase) {
    TempDir dir;
    std::mt19937 random(11);
    FakeSettings settings;
    MapDocument live;
    live.SetWaveSettings(&settings);
    live.SetJournal(JournalWriter::Create(dir.Path().string()));
    live.ImportPicture(Picture(random));
    const RasterImage base = *live.WorkBitmap();
    for (int i = 0; i < 6; ++i) {
        settings.direction = i;
        live.ArmAddWave();
        live.ClickOnMap({3 + 4 * i, 10});
    }
    live.UndoStack().undo();
    live.Journal()->Sync();
    MapDocument restored;
    ASSERT_TRUE(restored.Restore(testing::ReadWhole(live.Journal()->Path())).complete);
    EXPECT_TRUE(StateOf(restored) == StateOf(live));
    restored.UndoStack().redo();
    live.UndoStack().redo();
    EXPECT_TRUE(StateOf(restored) == StateOf(live));
    while (restored.UndoStack().canUndo())
        restored.UndoStack().undo();
    EXPECT_EQ(*restored.WorkBitmap(), base);
    EXPECT_FALSE(restored.CanEraseLastWave());
}

// A clean turns pixels white as well as water blue, a fill one of them: both come back from the
// journal as they were made, and undo walks back through them to the scan.
TEST(JournalRestore, ACleanAndAFillComeBackAndUndoToTheScan) {
    TempDir dir;
    FakeSettings settings;
    settings.direction = 3;
    settings.length = 6;
    MapDocument live;
    live.SetWaveSettings(&settings);
    live.SetJournal(JournalWriter::Create(dir.Path().string()));
    const testing::ScanLayout layout;
    live.ImportPicture(testing::DrawnScan(layout));
    const RasterImage scan = *live.WorkBitmap();
    live.ArmAddWave();
    live.ClickOnMap({40, 30});
    ASSERT_TRUE(live.Fill({layout.lakeX + 2, layout.lakeY + 2}, CleanKind::Land, 40));
    ASSERT_TRUE(live.CleanUp(AutoCleanSettings(*live.WorkBitmap())));
    ASSERT_TRUE(live.Fill({2, 2}, CleanKind::Land, 10));
    live.UndoStack().undo();
    live.Journal()->Sync();
    MapDocument restored;
    ASSERT_TRUE(restored.Restore(testing::ReadWhole(live.Journal()->Path())).complete);
    EXPECT_TRUE(StateOf(restored) == StateOf(live)) << Describe(StateOf(restored));
    EXPECT_EQ(restored.UndoStack().undoText(), "Clean Up");
    restored.UndoStack().redo();
    live.UndoStack().redo();
    EXPECT_TRUE(StateOf(restored) == StateOf(live));
    while (restored.UndoStack().canUndo())
        restored.UndoStack().undo();
    EXPECT_EQ(*restored.WorkBitmap(), scan);
}

TEST(JournalRestore, EditsAfterUndosKeepTheJournalWithinTheHistorysBounds) {
    TempDir dir;
    const std::size_t budget = 20000;
    MapDocument live;
    live.SetHistoryBudget(budget);
    live.SetJournal(JournalWriter::Create(dir.Path().string()));
    // Every pixel bluish: each pass changes them all, a step bigger than the budget.
    RasterImage picture(100, 100, 24);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x)
            picture.WritePixel(x, y, TColor(0xC08040));
    live.ImportPicture(std::move(picture));
    live.Journal()->Sync();
    const std::string path = live.Journal()->Path();
    const std::uint64_t baseBytes = testing::ReadBytes(path).size();
    NoProgress quiet;
    live.BlueWater(quiet);
    live.Journal()->Sync();
    const std::uint64_t passBytes = testing::ReadBytes(path).size() - baseBytes;
    ASSERT_GT(passBytes, budget);
    // A pass, undone, then another: each new one cuts the one before from the history.
    for (int i = 0; i < 20; ++i) {
        live.UndoStack().undo();
        live.BlueWater(quiet);
    }
    live.Journal()->Sync();
    EXPECT_EQ(live.UndoStack().count(), 1);
    // The journal holds its picture, what the history holds, and at most twice the budget and a
    // pass besides (the moves are a few bytes each).
    EXPECT_LE(testing::ReadBytes(path).size(),
              baseBytes + live.History().RecordBytes() + 2 * budget + passBytes + 1024);
    EXPECT_GT(live.Journal()->Beginnings(), 2u);
    MapDocument restored;
    restored.SetHistoryBudget(budget);
    ASSERT_TRUE(restored.Restore(testing::ReadWhole(path)).complete);
    EXPECT_TRUE(StateOf(restored) == StateOf(live));
}

// The killed editor's edits: random ones, then an import and waves, so there is work to lose.
void KilledEditorsEdits(MapDocument& d, FakeSettings& settings, const std::string& folder) {
    std::mt19937 random(5);
    for (int i = 0; i < 40; ++i)
        RandomEdit(d, settings, random, folder);
    d.ImportPicture(Picture(random));
    for (int i = 0; i < 40; ++i)
        RandomEdit(d, settings, random, folder);
    for (int i = 0; i < 3; ++i) {
        d.ArmAddWave();
        d.ClickOnMap({4 + 8 * i, 5});
    }
}

TEST(JournalRestore, AnEditorKilledAfterNEditsComesBackEqual) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    // Killed with its journal written but never synced on purpose.
    const pid_t child = testing::WorkingChild([&] {
        FakeSettings settings;
        auto d = std::make_unique<MapDocument>();
        d->SetWaveSettings(&settings);
        d->SetJournal(JournalWriter::Create(folder));
        KilledEditorsEdits(*d, settings, dir.Path().string());
        (void)d.release(); // killed with it open
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(testing::KillChild(child));

    // The same edits here, without a journal, are what the restore must give.
    FakeSettings settings;
    MapDocument expected;
    expected.SetWaveSettings(&settings);
    KilledEditorsEdits(expected, settings, dir.Path().string());

    std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
    ASSERT_EQ(died.size(), 1u);
    MapDocument restored;
    const MapDocument::RestoreReport report =
        restored.Restore(ReadJournal(died[0].lock.Get(), true));
    EXPECT_TRUE(report.complete) << report.problem;
    EXPECT_TRUE(StateOf(restored) == StateOf(expected))
        << Describe(StateOf(restored)) << " instead of " << Describe(StateOf(expected));
}

// The state a restore gives back, small enough to keep one for each edit of a long run.
std::size_t Fingerprint(const State& s) {
    std::size_t h = std::hash<std::string>()(Describe(s) + std::to_string(s.lastWave.start.x) +
                                             "," + std::to_string(s.lastWave.start.y));
    if (s.picture) {
        const auto& bytes = s.picture->Bytes();
        h ^= std::hash<std::string_view>()(
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) +
             0x9e3779b97f4a7c15 + (h << 6) + (h >> 2);
        h ^= std::size_t(s.picture->BitsPerPixel()) << 1;
    }
    return h;
}

// An editor killed at a random moment while it edits pictures big enough for their bases to be
// copied while the edits go on: its restore is the state after one of the edits it made, as the
// same edits without a journal give it. Some kills must come while a base is being written (its
// file is still beside the journal).
TEST(JournalRestore, AnEditorKilledWhileABaseIsWrittenComesBackAsAfterOneOfItsEdits) {
    constexpr ViewExtent kSize{700, 500};
    constexpr int kEdits = 150;
    int duringBase = 0, compared = 0;
    // Twelve seeds at least; on a busy machine a kill may land before the journal holds anything
    // or between bases more often, so more seeds follow (up to 40) until enough kills did each.
    for (unsigned seed = 1; seed <= 12 || (seed <= 40 && (compared <= 6 || duringBase == 0));
         ++seed) {
        SCOPED_TRACE(seed);
        TempDir dir;
        const std::string folder = dir.File("recovery");
        const auto edits = [&](MapDocument& d, FakeSettings& settings, const auto& after) {
            std::mt19937 random(seed);
            for (int i = 0; i < kEdits; ++i) {
                RandomEdit(d, settings, random, dir.Path().string(), kSize);
                after();
            }
        };
        // The child tells of each edit it made; it is killed a random while after a random one.
        int made[2];
        ASSERT_EQ(::pipe(made), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(made[0]);
            FakeSettings settings;
            auto d = std::make_unique<MapDocument>();
            d->SetWaveSettings(&settings);
            std::unique_ptr<JournalWriter> journal = JournalWriter::Create(folder);
            journal->SetBaseBehindBytes(0);
            d->SetJournal(std::move(journal));
            edits(*d, settings, [&] {
                const char one = 1;
                if (::write(made[1], &one, 1) != 1)
                    ::_exit(2);
            });
            for (;;)
                ::pause();
        }
        ::close(made[1]);
        std::mt19937 when(seed * 7919);
        const int after = std::uniform_int_distribution<int>(5, kEdits - 10)(when);
        char one = 0;
        for (int i = 0; i < after; ++i)
            ASSERT_EQ(::read(made[0], &one, 1), 1);
        // Half the seeds wait for the next base's file to appear first.
        for (int tries = 0; seed % 2 == 1 && tries < 400 && !testing::HasPartFile(folder); ++tries)
            ::usleep(50);
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 3000)(when)) / (seed % 2 + 1));
        ASSERT_TRUE(testing::KillChild(child));
        ::close(made[0]);

        duringBase += testing::HasPartFile(folder);
        // The same edits here, without a journal: the state after each one.
        std::vector<std::size_t> states;
        FakeSettings settings;
        MapDocument expected;
        expected.SetWaveSettings(&settings);
        states.push_back(Fingerprint(StateOf(expected)));
        edits(expected, settings, [&] { states.push_back(Fingerprint(StateOf(expected))); });

        std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
        ASSERT_LE(died.size(), 1u);
        if (died.empty())
            continue; // killed before it held anything to lose
        MapDocument restored;
        const MapDocument::RestoreReport report =
            restored.Restore(ReadJournal(died[0].lock.Get(), true));
        // A kill in the middle of a record's write loses that record and leaves the rest whole.
        if (!report.complete) {
            EXPECT_EQ(report.problem, "the journal ends in the middle of a record");
        }
        const State got = StateOf(restored);
        EXPECT_NE(std::find(states.begin(), states.end(), Fingerprint(got)), states.end())
            << Describe(got);
        ++compared;
    }
    EXPECT_GT(compared, 6);
    EXPECT_GT(duringBase, 0);
}

// A picture file at path, as an export writes one.
void WritePictureFile(const std::string& path) {
    std::mt19937 random(11);
    MapDocument d;
    d.ImportPicture(Picture(random));
    d.Export(path);
}

// An editor in a child process: it imports the picture at path, places `waves` waves and waits
// to be killed. Returns its process id once its edits are in its journal.
pid_t RunningEditor(const std::string& folder, const std::string& path, int waves) {
    return testing::WorkingChild([&] {
        FakeSettings settings;
        auto d = std::make_unique<MapDocument>();
        d->SetWaveSettings(&settings);
        d->SetJournal(JournalWriter::Create(folder));
        d->Import(path);
        for (int i = 0; i < waves; ++i) {
            d->ArmAddWave();
            d->ClickOnMap({3 + 2 * i, 4});
        }
        (void)d.release(); // killed with it open
    });
}

TEST(JournalRestore, TwoEditorsAtOnceKeepTwoJournalsAndNeitherIsOfferedTheOthers) {
    TempDir dir;
    const std::string folder = dir.File("recovery");
    WritePictureFile(dir.File("first.bmp"));
    WritePictureFile(dir.File("second.bmp"));
    const pid_t first = RunningEditor(folder, dir.File("first.bmp"), 2);
    const pid_t second = RunningEditor(folder, dir.File("second.bmp"), 3);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              2);
    // Both running: a third editor starting is offered nothing.
    EXPECT_TRUE(FindDiedJournals(folder, std::time(nullptr)).empty());

    ASSERT_TRUE(testing::KillChild(first));
    std::vector<DiedJournal> died = FindDiedJournals(folder, std::time(nullptr));
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].name, "first.bmp");
    EXPECT_EQ(died[0].steps, 2);
    died.clear(); // declined for now: the lock goes, the journal stays

    ASSERT_TRUE(testing::KillChild(second));
    died = FindDiedJournals(folder, std::time(nullptr));
    ASSERT_EQ(died.size(), 2u);
    std::sort(died.begin(), died.end(),
              [](const DiedJournal& a, const DiedJournal& b) { return a.name < b.name; });
    EXPECT_EQ(died[0].name, "first.bmp");
    EXPECT_EQ(died[1].name, "second.bmp");
    EXPECT_EQ(died[1].steps, 3);
}

} // namespace
} // namespace tidemoor::document
