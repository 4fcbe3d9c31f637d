// The undo history of the map document: short sequences of edits, undo, redo, imports, exports
// and zooms, each checked against a replay of the applied edits by the model alone; and the
// memory budget.
#include "FakeSettings.h"
#include "HistoryOracle.h"
#include "MapOracle.h"

#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::HistoryOracle;
using Edit = HistoryOracle::Edit;

// White land, a bluish band and a few shades, in the given format.
RasterImage Coast(int bits, std::int32_t width = 48, std::int32_t height = 32) {
    // Only the 8-bit format gets a palette. It lists clBlue twice, at indexes 2 and 3, so a replay
    // or undo that restores colours but not raw indexes would show up as a difference in row 0.
    RasterImage r = bits == 8
                        ? RasterImage(width, height, 8, {clWhite, 0xC08040, clBlue, clBlue, clRed})
                        : RasterImage(width, height, bits);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            r.WritePixel(x, y,
                         x >= 20 && x < 30 ? TColor(0xC08040)
                         : (x + y) % 7     ? clWhite
                                           : 0x808080);
    // This overwrites the whole top row, band included, so in 8-bit the bluish band starts at row
    // 1.
    if (bits == 8)
        for (std::int32_t x = 0; x < width; ++x)
            r.WriteRaw(x, 0, 3); // the second blue entry: only the index tells it from the first
    return r;
}

// Runs one document and one oracle side by side. Each step acts on the document, tells the oracle
// what that should have meant, and then compares the two. Anything that replaces the working
// picture restarts the oracle from the new one, because the old edits no longer lead to it.
class Session {
public:
    explicit Session(int bits) : bits_(bits) {
        d_.SetWaveSettings(&settings_);
        d_.ImportPicture(Coast(bits));
        // The oracle starts from the picture the document holds after the import, not from Coast
        // itself, so whatever the import does to the pixels is part of the baseline.
        oracle_.Start(*d_.WorkBitmap(), d_.Placement().LastWave, d_.CanEraseLastWave());
    }

    // One step; returns what differs from the oracle afterwards, or nothing.
    std::string Step(const std::string& op) {
        // Counted before the step runs, so the first step is 1. Wave derives its position,
        // direction and length from this number, which makes a sequence repeatable while its waves
        // differ.
        ++count_;
        // Kept to see afterwards whether the step moved the oracle. An undo or redo with nothing
        // to do leaves the number alone, and then a detached view stays detached.
        const std::size_t applied = oracle_.Applied();
        if (op == "wave" || op == "custom")
            Wave(op == "custom");
        else if (op == "bwater")
            BlueWater();
        else if (op == "delete")
            Delete();
        else if (op == "undo")
            Expect(oracle_.Undo(), d_.UndoStack().canUndo(), [&] { d_.UndoStack().undo(); });
        else if (op == "redo")
            Expect(oracle_.Redo(), d_.UndoStack().canRedo(), [&] { d_.UndoStack().redo(); });
        else if (op == "import")
            Import();
        else if (op == "import-fails")
            EXPECT_THROW(d_.Import(folder_.filePath("missing.bmp").toStdString()), Exception);
        else if (op == "export")
            Export(folder_.filePath("map.bmp"));
        else if (op == "export-fails")
            Export(folder_.filePath("missing/map.bmp"));
        else if (op == "zoom-out")
            ZoomInAndOut();
        else
            return "unknown step " + op;
        // A failed export leaves the view on the picture as it was before the reduction, until
        // the next change of the working picture.
        if (op == "export-fails")
            viewDetached_ = true;
        else if (oracle_.Applied() != applied || op == "import" || op == "zoom-out")
            viewDetached_ = false;
        // Compared last, because Compare reads viewDetached_, which has just been brought up to
        // date for this step.
        return Compare();
    }

private:
    // Places a wave by clicks and, if the document had a picture to draw on, gives the oracle the
    // same path and marker colour. A custom wave takes its end from a second click; otherwise the
    // end comes from direction and length.
    void Wave(bool custom) {
        settings_.direction = count_ % 8;
        // The product is reduced before 3 is added, so lengths run from 3 to 38 in steps of 5.
        // Step 3 gives 3 + 15 = 18.
        settings_.length = 3 + count_ * 5 % 40;
        // The start lies within columns 0 to 44 and rows 0 to 29, inside the 48 x 32 picture a
        // session begins with.
        const Point at{(count_ * 13) % 45, (count_ * 7) % 30};
        // The second point may miss the picture: x runs from -2 to 47 and y from -1 to 32, so
        // custom paths that leave the edge are covered too.
        const Point second{(count_ * 29) % 50 - 2, (count_ * 11) % 34 - 1};
        const WaveDirection& direction = kWaveDirections[std::size_t(settings_.direction)];
        d_.SetCustomMode(custom);
        d_.ArmAddWave();
        ClickOutcome outcome;
        if (custom) {
            // The first click only sets the start, so its outcome is not kept; the second one
            // completes the wave or fails.
            d_.ClickOnMap(at);
            outcome = d_.ClickOnMap(second);
        } else {
            outcome = d_.ClickOnMap(at);
        }
        // Disarmed before the early return below, so a click that found no picture does not leave
        // placement armed for the next step.
        d_.Disarm();
        // Reached after a successful export, which leaves no working picture. Nothing was drawn,
        // so the oracle must not get an edit.
        if (!d_.WorkBitmap()) {
            EXPECT_EQ(outcome, ClickOutcome::NoWorkingRaster);
            return;
        }
        // The end point is one past the last pixel drawn. At step 3 the wave faces East from (39,
        // 21) with length 18, so the path ends at (57, 21) and runs off a 48-wide picture.
        const Segment path = custom ? Segment{at, second}
                                    : Segment{at,
                                              {at.x + direction.dx * settings_.length,
                                               at.y + direction.dy * settings_.length}};
        oracle_.Apply({Edit::Wave, path, direction.markerColor});
    }

    void BlueWater() {
        NoProgress quiet;
        // The oracle replays blue water only when the document reports that it did it; otherwise
        // its count of steps would run ahead of the undo stack.
        if (d_.BlueWater(quiet))
            oracle_.Apply({Edit::BlueWater});
    }

    void Delete() {
        // The document acts first, and the oracle is asked afterwards about its state from before
        // the erase. The order of the branches is part of the check: a withdrawn offer is reported
        // even when there is no picture either.
        const MapDocument::EraseOutcome outcome = d_.EraseLastWave();
        if (!oracle_.CanErase()) {
            EXPECT_EQ(outcome, MapDocument::EraseOutcome::NotAvailable);
        } else if (!d_.WorkBitmap()) {
            EXPECT_EQ(outcome, MapDocument::EraseOutcome::NoWorkingPicture);
        } else {
            EXPECT_EQ(outcome, MapDocument::EraseOutcome::Erased);
            // The path to erase is the oracle's own last wave, not the document's, so a document
            // that remembers the wrong wave is caught by the comparison.
            oracle_.Apply({Edit::Erase, oracle_.LastWave()});
        }
    }

    // The oracle has already moved when this is called, while the document moves only in act. That
    // is why documentCan is read by the caller, before the move. act runs even when there is
    // nothing to undo or redo, which checks that such a call changes nothing.
    template <typename Act> void Expect(bool oracleMoved, bool documentCan, Act act) {
        EXPECT_EQ(documentCan, oracleMoved);
        act();
    }

    void Import() {
        // Read before the import: the last wave's path is expected to survive it, while the offer
        // to delete that wave is withdrawn.
        const Segment lastWave = d_.Placement().LastWave;
        // A smaller picture than the first, 40 x 20, so a step left over from the old history
        // could not pass unnoticed.
        d_.ImportPicture(Coast(bits_, 40, 20));
        oracle_.Start(*d_.WorkBitmap(), lastWave, false);
    }

    void Export(const QString& path) {
        // Copied before the export, because a successful one takes the working picture away and a
        // failed one leaves it reduced.
        const std::optional<RasterImage> before = oracle_.Picture();
        bool failed = false;
        try {
            d_.Export(path.toStdString());
        } catch (const Exception&) {
            failed = true;
        }
        // After a failure the history restarts on the palette copy and the delete offer stays;
        // this needs a picture to have been there. After a success there is no working picture,
        // and the offer is withdrawn only if the export had one to take.
        if (failed)
            oracle_.Start(testing::MapPaletteCopy(*before), d_.Placement().LastWave,
                          oracle_.CanErase());
        else
            oracle_.Start(std::nullopt, d_.Placement().LastWave,
                          before ? false : oracle_.CanErase());
    }

    void ZoomInAndOut() {
        // The address is kept, not the content: the history restarts when another picture object
        // becomes the working one, even if its pixels are equal.
        const RasterImage* before = d_.WorkBitmap();
        // Copied by value before zooming, since the zoom may replace the picture this points to.
        const std::optional<RasterImage> shown =
            d_.ShownPicture() ? std::optional<RasterImage>(*d_.ShownPicture()) : std::nullopt;
        d_.ZoomIn();
        d_.ZoomOut();
        // Another picture, the view's, becomes the working one: its history starts here.
        if (d_.WorkBitmap() != before)
            oracle_.Start(shown ? *shown : RasterImage(), d_.Placement().LastWave,
                          oracle_.CanErase());
    }

    // Gathers every difference into one text instead of stopping at the first; an empty text means
    // document and oracle agree.
    std::string Compare() {
        std::ostringstream problems;
        // Presence is compared before pixels, so neither side is dereferenced when it has no
        // picture.
        const std::optional<RasterImage> expected = oracle_.Picture();
        if (expected.has_value() != (d_.WorkBitmap() != nullptr))
            problems << "working picture present: " << (d_.WorkBitmap() != nullptr) << "; ";
        else if (expected && *expected != *d_.WorkBitmap())
            problems << "picture differs from the replay; ";
        // Skipped while the view is knowingly detached, and when there is no working picture to
        // compare it with.
        if (!viewDetached_ && d_.WorkBitmap() &&
            (!d_.ShownPicture() || *d_.ShownPicture() != *d_.WorkBitmap()))
            problems << "the view's picture is not the working one; ";
        if (d_.Placement().LastWave != oracle_.LastWave())
            problems << "last wave; ";
        if (d_.CanEraseLastWave() != oracle_.CanErase())
            problems << "Delete Last Wave enabled " << d_.CanEraseLastWave() << "; ";
        const QUndoStack& stack = d_.UndoStack();
        if (stack.canUndo() != oracle_.CanUndo() || stack.canRedo() != oracle_.CanRedo())
            problems << "can undo " << stack.canUndo() << ", can redo " << stack.canRedo() << "; ";
        if (stack.undoText().toStdString() != oracle_.UndoText() ||
            stack.redoText().toStdString() != oracle_.RedoText())
            problems << "texts \"" << stack.undoText().toStdString() << "\", \""
                     << stack.redoText().toStdString() << "\"; ";
        return problems.str();
    }

    int bits_;
    int count_ = 0;
    bool viewDetached_ = false;
    // Declared before d_, which is given its address, and therefore destroyed after it.
    FakeSettings settings_;
    MapDocument d_;
    HistoryOracle oracle_;
    // Holds the exported files. Nothing creates missing.bmp or the subfolder "missing" in it,
    // which is what makes the failing import and export fail.
    QTemporaryDir folder_;
};

TEST(UndoHistory, SequencesLeadToThePictureTheirEditsGive) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    };
    // Several cases undo or redo once more than there are steps. In the third, blue water drops
    // the undone second wave, so the redo does nothing, two undos empty the history and the last
    // undo finds nothing.
    const Case cases[] = {
        {"a wave, undone and redone", {"wave", "undo", "redo", "undo"}},
        {"a custom wave and blue water, back and forth",
         {"custom", "bwater", "undo", "undo", "redo", "redo", "undo"}},
        {"a new edit after an undo drops the redo steps",
         {"wave", "wave", "undo", "bwater", "redo", "undo", "undo", "undo"}},
        {"Delete Last Wave and its undo give back the land and the offer",
         {"wave", "delete", "undo", "delete", "undo", "undo", "delete"}},
        {"after undoing the newest wave, Delete Last Wave paints the one before",
         {"wave", "custom", "undo", "delete", "undo", "redo", "redo", "delete"}},
        {"blue water over markers and back", {"wave", "custom", "bwater", "undo", "redo"}},
        {"an import starts a new history", {"wave", "bwater", "import", "undo", "wave", "undo"}},
        {"a failed import keeps it", {"wave", "import-fails", "undo", "redo"}},
        {"an export starts a new one", {"wave", "export", "undo", "wave", "delete"}},
        {"a failed export starts one on the reduced picture",
         {"wave", "bwater", "export-fails", "undo", "wave", "undo", "redo", "delete", "undo"}},
        {"a zoom-out after an export takes the view's picture with a new history",
         {"wave", "export", "zoom-out", "undo", "wave", "bwater", "undo", "undo", "redo"}},
        {"a zoom-out on the same picture keeps the history",
         {"wave", "bwater", "zoom-out", "undo", "undo", "redo"}},
    };
    for (const int bits : {24, 8, 16}) {
        for (const Case& c : cases) {
            // A new session for each case, so step numbers, and with them the waves, start over
            // and do not depend on the cases before.
            Session run(bits);
            for (std::size_t i = 0; i < c.steps.size(); ++i) {
                const std::string problem = run.Step(c.steps[i]);
                EXPECT_EQ(problem, "") << bits << "-bit, " << c.name << ", step " << i + 1 << " ("
                                       << c.steps[i] << ")";
            }
        }
    }
}

std::string Describe(const QRect& r) {
    return r.isNull() ? "all"
                      : std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                            std::to_string(r.width()) + "x" + std::to_string(r.height());
}

TEST(UndoHistory, UndoAndRedoSignalTheChangedRectangleOnly) {
    MapDocument d;
    FakeSettings settings;
    settings.direction = 3; // East
    settings.length = 6;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Coast(24));
    d.ArmAddWave();
    d.ClickOnMap({10, 20});
    // The listeners are connected after the wave is placed, so only what undo and redo signal is
    // collected.
    std::vector<std::string> seen;
    QObject::connect(&d, &MapDocument::pixelsChanged,
                     [&](const QRect& r) { seen.push_back(Describe(r)); });
    // A full replacement is logged as "all", so a document that refreshed everything instead of
    // the changed rectangle would fail the comparison.
    QObject::connect(&d, &MapDocument::pictureReplaced, [&] { seen.push_back("all"); });
    d.UndoStack().undo();
    d.UndoStack().redo();
    // Length 6 going East from (10, 20) covers columns 10 to 15 of one row, hence 6x1.
    EXPECT_EQ(seen, (std::vector<std::string>{"10,20 6x1", "10,20 6x1"}));

    // Blue water: the rows and columns of the pixels it changed, here the band alone.
    RasterImage band(48, 32, 24);
    // Plain white around the band, without Coast's grey pixels, so the rectangle blue water
    // changes is known exactly: columns 20 to 29 over all 32 rows.
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 48; ++x)
            band.WritePixel(x, y, x >= 20 && x < 30 ? TColor(0xC08040) : clWhite);
    d.ImportPicture(band);
    NoProgress quiet;
    d.BlueWater(quiet);
    // This still becomes a step of its own, so the first undo below takes back this one and the
    // second undo the real change.
    d.BlueWater(quiet); // changes nothing
    // The import and the edits have signalled too; only undo and redo are to be compared.
    seen.clear();
    d.UndoStack().undo();
    EXPECT_TRUE(seen.empty()) << "a step that changed nothing shows nothing";
    d.UndoStack().undo();
    d.UndoStack().redo();
    EXPECT_EQ(seen, (std::vector<std::string>{"20,0 10x32", "20,0 10x32"}));
}

// A wave of length 40 going east from a row of its own.
void PlaceWave(MapDocument& d, FakeSettings& settings, int row) {
    // The fixed length matters to the memory tests, which count on each of these waves costing the
    // same. It covers columns 2 to 41. The settings must be the ones the document was given.
    settings.direction = 3;
    settings.length = 40;
    d.ArmAddWave();
    d.ClickOnMap({2, row});
}

TEST(UndoHistory, StepsBeyondTheBudgetDropTheOldestAndUndoStopsThereIntact) {
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Coast(24, 60, 64));
    // A wave of 40 pixels keeps 2 x 40 x 3 bytes and a little more.
    const std::size_t budget = 2500;
    d.SetHistoryBudget(budget);
    HistoryOracle oracle;
    oracle.Start(*d.WorkBitmap(), {}, false);
    // Even rows from 0 to 58 keep the waves apart, so none draws over another. At 240 bytes or
    // more each, at most ten fit in 2500, and the oldest must go.
    for (int row = 0; row < 30; ++row) {
        PlaceWave(d, settings, row * 2);
        oracle.Apply({Edit::Wave, {{2, row * 2}, {42, row * 2}}, kWaveDirections[3].markerColor});
        EXPECT_LE(d.History().MemoryBytes(), budget);
    }
    const int kept = d.UndoStack().count();
    // The exact number depends on what a step keeps besides its pixels, so only its bounds are
    // checked.
    EXPECT_GT(kept, 1);
    EXPECT_LT(kept, 30);
    const RasterImage last = *d.WorkBitmap();
    // Each undo is checked, not just the last, so a dropped step that damaged one still kept would
    // show where it happens. The oracle has no budget and could go on undoing; the loop stops with
    // the document.
    while (d.UndoStack().canUndo()) {
        d.UndoStack().undo();
        oracle.Undo();
        ASSERT_EQ(*d.WorkBitmap(), *oracle.Picture()) << oracle.Applied() << " waves left";
    }
    // The oldest steps are gone: their waves stay.
    EXPECT_EQ(oracle.Applied(), std::size_t(30 - kept));
    EXPECT_TRUE(d.CanEraseLastWave());
    // The last wave is now the newest of those that can no longer be undone. With 10 steps kept,
    // 20 waves stay, the last has index 19 and its row is 38.
    EXPECT_EQ(d.Placement().LastWave, (Segment{{2, (29 - kept) * 2}, {42, (29 - kept) * 2}}));
    while (d.UndoStack().canRedo())
        d.UndoStack().redo();
    EXPECT_EQ(*d.WorkBitmap(), last);
}

// The history's count of memory is what the steps it keeps report: it follows a push that drops
// the steps that could be redone, a drop of the oldest ones and a new history.
TEST(UndoHistory, TheMemoryCountFollowsTheStepsThatStay) {
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    d.ImportPicture(Coast(24, 60, 64));
    EXPECT_EQ(d.History().MemoryBytes(), 0u);
    PlaceWave(d, settings, 0);
    const std::size_t one = d.History().MemoryBytes();
    ASSERT_GT(one, 0u);
    PlaceWave(d, settings, 2);
    PlaceWave(d, settings, 4);
    EXPECT_EQ(d.History().MemoryBytes(), 3 * one) << "waves of one length keep as much each";
    d.UndoStack().undo();
    d.UndoStack().undo();
    EXPECT_EQ(d.History().MemoryBytes(), 3 * one) << "steps to redo are kept";
    // Two of the three waves are undone here, so this push drops both and leaves the first wave
    // and itself.
    PlaceWave(d, settings, 6);
    EXPECT_EQ(d.UndoStack().count(), 2);
    EXPECT_EQ(d.History().MemoryBytes(), 2 * one);
    // Exactly three waves fit. Four more join the two kept, six in all, and the three oldest are
    // dropped.
    d.SetHistoryBudget(3 * one);
    for (int row = 8; row < 16; row += 2)
        PlaceWave(d, settings, row);
    EXPECT_EQ(d.UndoStack().count(), 3);
    EXPECT_EQ(d.History().MemoryBytes(), 3 * one);
    d.ImportPicture(Coast(24, 60, 64));
    EXPECT_EQ(d.History().MemoryBytes(), 0u);
}

TEST(UndoHistory, AStepTooBigForTheBudgetGoesToAFileAndComesBackExactly) {
    // Declared before the document, so the folder is removed only after the document is gone.
    QTemporaryDir spill;
    MapDocument d;
    d.SetHistorySpillFolder(spill.path().toStdString());
    const RasterImage original = Coast(24, 300, 200);
    d.ImportPicture(original);
    // The band alone is 10 x 200 pixels, 6000 bytes at 24 bits, which is already more than this.
    d.SetHistoryBudget(4096);
    NoProgress quiet;
    d.BlueWater(quiet);
    const RasterImage blue = *d.WorkBitmap();
    ASSERT_NE(blue, original);
    EXPECT_TRUE(d.UndoStack().canUndo());
    EXPECT_LE(d.History().MemoryBytes(), 4096u);
    EXPECT_TRUE(QDir(spill.path()).isEmpty()) << "the file has no name";
    d.UndoStack().undo();
    EXPECT_EQ(*d.WorkBitmap(), original);
    d.UndoStack().redo();
    EXPECT_EQ(*d.WorkBitmap(), blue);
}

TEST(UndoHistory, AStepNothingCanHoldClearsTheHistoryAndTheEditStays) {
    MapDocument d;
    FakeSettings settings;
    d.SetWaveSettings(&settings);
    // The folder does not exist, so a step over the budget has nowhere to go.
    d.SetHistorySpillFolder("/nonexistent-folder-for-undo");
    d.ImportPicture(Coast(24, 300, 200));
    // A step that fits, recorded first, to show that it goes as well: its pixels belong to the
    // picture before blue water, which cannot be brought back once that step is lost.
    PlaceWave(d, settings, 5);
    ASSERT_TRUE(d.UndoStack().canUndo());
    d.SetHistoryBudget(4096);
    // The expected picture is made by the model alone on a copy, before the document changes its
    // own.
    RasterImage expected = *d.WorkBitmap();
    NoProgress quiet;
    ApplyBlueWater(expected, quiet);
    d.BlueWater(quiet);
    EXPECT_EQ(*d.WorkBitmap(), expected);
    EXPECT_FALSE(d.UndoStack().canUndo());
    EXPECT_EQ(d.UndoStack().count(), 0);
    // Edits that fit go on being recorded.
    PlaceWave(d, settings, 9);
    EXPECT_TRUE(d.UndoStack().canUndo());
    d.UndoStack().undo();
    EXPECT_EQ(*d.WorkBitmap(), expected);
}

// What an observer of the history was told, one line each, in order.
class ToldLog final : public HistoryObserver {
public:
    void Cut(int count) override { Add("cut " + std::to_string(count)); }
    void Pushed(const EditRecord& record) override { Add("pushed " + record.text); }
    void Dropped(int count) override { Add("dropped " + std::to_string(count)); }
    void Undone(int done) override { Add("undone " + std::to_string(done)); }
    void Redone(int done) override { Add("redone " + std::to_string(done)); }
    void Cleared() override { Add("cleared"); }
    // Returns the lines and empties the log, so each check sees only what was told since the one
    // before.
    std::vector<std::string> Take() { return std::exchange(told_, {}); }

private:
    void Add(std::string line) { told_.push_back(std::move(line)); }
    std::vector<std::string> told_;
};

// A step of `bytes` bytes of records, named text.
EditRecord Step(const EditHistory& history, const std::string& text, std::size_t bytes) {
    // The store comes from the history itself, is filled and finished, and only then moves into
    // the record. The bytes have no meaning: the test's callback notes names and never reads them.
    auto store = history.NewStore();
    const std::vector<std::uint8_t> records(bytes, 7);
    store->Append(records.data(), records.size());
    store->Finish();
    return {text, std::move(store), {}, {}, {}, std::nullopt};
}

TEST(UndoHistory, ItsObserversAreToldOfEachPushUndoRedoCutDropAndClear) {
    std::vector<std::string> applied;
    // Stands in for the document: it notes which step was to be applied and in which direction,
    // with no picture involved.
    EditHistory history([&](const EditRecord& record, ChangeDirection direction) {
        applied.push_back((direction == ChangeDirection::Undo ? "undo " : "redo ") + record.text);
    });
    ToldLog log;
    history.AddObserver(log);
    using Lines = std::vector<std::string>;

    for (const char* text : {"a", "b", "c"})
        history.Push(Step(history, text, 100));
    EXPECT_EQ(log.Take(), (Lines{"pushed a", "pushed b", "pushed c"}));
    EXPECT_TRUE(applied.empty()); // a pushed step has happened already

    // The number told is how many steps remain applied, so undoing c of three gives 2. setIndex(0)
    // then passes through b and a one by one.
    history.Stack().undo();
    history.Stack().setIndex(0); // one step at a time, each told
    history.Stack().redo();
    EXPECT_EQ(log.Take(), (Lines{"undone 2", "undone 1", "undone 0", "redone 1"}));
    EXPECT_EQ(applied, (Lines{"undo c", "undo b", "undo a", "redo a"}));

    // An edit after undos: the steps that could be redone go first.
    history.Push(Step(history, "d", 100));
    EXPECT_EQ(log.Take(), (Lines{"cut 2", "pushed d"}));

    // Over the budget the oldest go, once the push is told.
    history.SetBudget(history.MemoryBytes()); // two steps of the same size
    history.Push(Step(history, "e", 100));
    // The budget was set to what a and d take, so e goes over it and a, the oldest, is dropped
    // after the push is told.
    EXPECT_EQ(log.Take(), (Lines{"pushed e", "dropped 1"}));
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.RecordAt(0).text, "d");
    // The rebuilt stack tells its moves from the steps' new places.
    history.Stack().undo();
    // One, not two: with a gone, d is the first step and the only one still applied once e is
    // undone.
    EXPECT_EQ(log.Take(), (Lines{"undone 1"}));

    history.DropAll();
    // Both steps count as dropped, including e, which was undone and waiting to be redone.
    EXPECT_EQ(log.Take(), (Lines{"dropped 2"}));
    history.DropAll(); // nothing left to drop: nothing told
    history.Clear();
    // Unlike DropAll, Clear is told even when the history is already empty.
    EXPECT_EQ(log.Take(), (Lines{"cleared"}));

    history.RemoveObserver(log);
    history.Push(Step(history, "f", 10));
    EXPECT_TRUE(log.Take().empty());
}

} // namespace
} // namespace tidemoor::document
