// The removal's planning on records made as the editor makes them, without the editor: which
// pixels each wave gives back and what, and the picture once the plan is carried out.
#include "LakeWaves.h"

#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepStore.h"
#include "model/waves/RemovalPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tidemoor {
namespace {

constexpr TColor kShade = 0x904020; // bluish, not water yet

using testing::Drawn;
using testing::Lake;
using testing::Wave;

// A picture and its undo history, the records written the way the editor writes them: the
// promotion when the edit needs one, the header, then a path or the blue-water runs.
struct History {
    explicit History(RasterImage start) : picture(std::move(start)) {}
    RasterImage picture;
    struct Step {
        std::shared_ptr<StepStore> changes;
        PixelBox box;
        std::optional<PlacedWave> wave;
    };
    std::vector<Step> steps;
    int done = 0;

    template <typename Edit> void Record(std::vector<TColor> colors, Edit edit) {
        steps.resize(std::size_t(done));
        auto store = std::make_shared<StepStore>(std::size_t(1) << 24);
        if (!HoldsExactly(picture, colors)) {
            AppendPromotion(picture, *store);
            picture = PromotedToDirect(picture);
        }
        AppendChangeHeader(picture, *store);
        Step step{store, edit(*store), std::nullopt};
        store->Finish();
        steps.push_back(std::move(step));
        ++done;
    }
    void Place(const Wave& w) {
        const WavePlan plan =
            QuickWavePlan(w.at, kWaveDirections[std::size_t(w.direction)], w.length);
        Record({clRed, plan.marker}, [&](StepStore& store) {
            const PathChange change(picture, plan.path);
            DrawWave(picture, plan);
            change.Finish(picture, store);
            return change.Box();
        });
        steps.back().wave = PlacedWave{plan.path, w.direction, w.length};
    }
    void BlueWater() {
        Record(BlueWaterColors(picture), [&](StepStore& store) {
            NoProgress quiet;
            RunRecorder recorder(picture, store);
            ApplyBlueWater(picture, quiet, &recorder);
            return recorder.Box();
        });
    }
    void Undo() {
        --done;
        ReplayChanges(picture, *steps[std::size_t(done)].changes, ChangeDirection::Undo);
    }
    DoneSteps Done() const {
        return {done, [this](int i) {
                    const Step& s = steps[std::size_t(i)];
                    return DoneStep{s.changes.get(), s.box, s.wave ? &*s.wave : nullptr};
                }};
    }
};

// What a placed wave's pixels get back, as colours: the values the plan holds, read as the
// picture that step changed stores them.
std::map<std::pair<int, int>, TColor> RestoredColors(const WaveRemoval& r,
                                                     const RasterImage& stepPicture) {
    std::map<std::pair<int, int>, TColor> out;
    RasterImage probe = stepPicture;
    for (const auto& [at, value] : r.restore) {
        probe.WriteRaw(at.x, at.y, value);
        out[{at.x, at.y}] = probe.ReadPixel(at.x, at.y);
    }
    return out;
}

// The pixels of a quick wave's path with the colour a picture holds there.
std::map<std::pair<int, int>, TColor> PathOn(const Wave& w, const RasterImage& picture) {
    std::map<std::pair<int, int>, TColor> out;
    const WaveDirection& d = kWaveDirections[std::size_t(w.direction)];
    for (int i = 0; i < w.length; ++i) {
        const int x = w.at.x + d.dx * i, y = w.at.y + d.dy * i;
        if (picture.Contains(x, y))
            out[{x, y}] = picture.ReadPixel(x, y);
    }
    return out;
}

// A runs east along row 20, B runs south down column 25 and crosses it at (25, 20).
const Wave kA{3, 20, {15, 20}}, kB{4, 10, {25, 15}};

TEST(RemovalPlan, PlacedWavesGetBackWhatWasUnderThemExceptWhatLaterStepsWrote) {
    struct Case {
        const char* name;
        std::vector<Wave> placed;
        std::vector<Point> removed;
        bool undoLast = false; // the last step placed is undone before the removal
        // The waves of the plan in order: marker and the pixels (with colours) it gives back.
        std::vector<std::pair<Point, std::map<std::pair<int, int>, TColor>>> expected;
        std::vector<Wave> left; // what stays on the lake
    };
    auto pathOnLake = [](const Wave& w) { return PathOn(w, Lake()); };
    auto without = [](std::map<std::pair<int, int>, TColor> m, std::pair<int, int> at) {
        m.erase(at);
        return m;
    };
    // B's pixels as they were before B: A's red at the crossing.
    auto bBefore = pathOnLake(kB);
    bBefore[{25, 20}] = clRed;
    const Case cases[] = {
        {"one wave", {kA}, {kA.at}, false, {{kA.at, pathOnLake(kA)}}, {}},
        {"the earlier of two crossing waves: the crossing stays B's",
         {kA, kB},
         {kA.at},
         false,
         {{kA.at, without(pathOnLake(kA), {25, 20})}},
         {kB}},
        {"the later of the two: the crossing gets A's red back",
         {kA, kB},
         {kB.at},
         false,
         {{kB.at, bBefore}},
         {kA}},
        {"both, asked earlier first: the later goes first",
         {kA, kB},
         {kA.at, kB.at},
         false,
         {{kB.at, bBefore}, {kA.at, pathOnLake(kA)}},
         {}},
        {"an undone step is no later step", {kA, kB}, {kA.at}, true, {{kA.at, pathOnLake(kA)}}, {}},
        {"a marker drawn twice: the latest step's wave",
         {{4, 6, {30, 10}}, {3, 4, {30, 10}}},
         {{30, 10}},
         false,
         {{{30, 10}, PathOn({3, 4, {30, 10}}, Drawn(Lake(), {{4, 6, {30, 10}}}))}},
         {{4, 6, {30, 10}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History h{Lake()};
        for (const Wave& w : c.placed)
            h.Place(w);
        if (c.undoLast)
            h.Undo();
        const RemovalPlan plan = PlanWaveRemoval(h.picture, c.removed, h.Done());
        ASSERT_EQ(plan.removals.size(), c.expected.size());
        for (std::size_t k = 0; k < c.expected.size(); ++k) {
            const WaveRemoval& r = plan.removals[k];
            EXPECT_EQ(r.marker, c.expected[k].first) << k;
            ASSERT_TRUE(r.step) << k;
            EXPECT_EQ(RestoredColors(r, h.picture), c.expected[k].second) << k;
            EXPECT_TRUE(std::is_sorted(r.restore.begin(), r.restore.end(), [](auto& a, auto& b) {
                return std::pair(a.first.y, a.first.x) < std::pair(b.first.y, b.first.x);
            }));
        }
        EXPECT_TRUE(plan.Colors().empty());
        ApplyWaveRemoval(h.picture, plan);
        EXPECT_EQ(h.picture, Drawn(Lake(), c.left));
    }
}

TEST(RemovalPlan, FoundWavesArePaintedOverWithTheRunAsItIsWhenTheirTurnComes) {
    // F, in the picture before any step, runs east along row 8 from the land onto the water; P, a
    // placed wave, crosses it going south with its marker on F's path.
    const Wave f{3, 10, {1, 8}}, p{4, 6, {6, 8}};
    struct Case {
        const char* name;
        std::vector<Point> removed;
        std::vector<std::optional<int>> steps; // the plan's waves in order: placed step or found
        RasterImage expected;
    };
    RasterImage fGone = Lake();
    DrawSegment(fGone, {1, 8}, {11, 8}, clBlue);
    RasterImage fCut = Drawn(Lake(), {f, p});
    DrawSegment(fCut, {1, 8}, {6, 8}, clBlue); // F's run ends at P's marker
    const Case cases[] = {
        {"the found wave alone: its run stops at the placed marker", {f.at}, {std::nullopt}, fCut},
        {"both, the found one asked first: P gives its pixels back first, then F's whole run "
         "is painted over",
         {f.at, p.at},
         {0, std::nullopt},
         fGone},
        {"the placed one alone: F is whole again", {p.at}, {0}, Drawn(Lake(), {f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        History h{Drawn(Lake(), {f})};
        h.Place(p);
        const RemovalPlan plan = PlanWaveRemoval(h.picture, c.removed, h.Done());
        std::vector<std::optional<int>> steps;
        for (const WaveRemoval& r : plan.removals)
            steps.push_back(r.step);
        EXPECT_EQ(steps, c.steps);
        const bool found = std::find(steps.begin(), steps.end(), std::nullopt) != steps.end();
        EXPECT_EQ(plan.Colors(), found ? std::vector<TColor>{clBlue} : std::vector<TColor>{});
        ApplyWaveRemoval(h.picture, plan);
        EXPECT_EQ(h.picture, c.expected);
    }
}

TEST(RemovalPlan, AfterBlueWaterAWaveGetsBackWhatWasUnderItWhenItWasDrawn) {
    // A shaded row under two East waves (Blue Water leaves the East marker alone): one drawn
    // before the pass, whose pixels the pass never saw, and one drawn after it.
    RasterImage shaded = Lake();
    for (std::int32_t x = 5; x < 55; ++x)
        shaded.WritePixel(x, 10, kShade);
    const Wave before{3, 8, {10, 10}}, after{3, 8, {30, 10}};
    History h{shaded};
    h.Place(before);
    h.BlueWater();
    h.Place(after);
    const Point markers[] = {before.at, after.at};
    const RemovalPlan plan = PlanWaveRemoval(h.picture, markers, h.Done());
    ASSERT_EQ(plan.removals.size(), 2u);
    EXPECT_EQ(plan.removals[0].step, 2);
    EXPECT_EQ(RestoredColors(plan.removals[0], h.picture), PathOn(after, Lake()));
    EXPECT_EQ(plan.removals[1].step, 0);
    EXPECT_EQ(RestoredColors(plan.removals[1], h.picture), PathOn(before, shaded));
    ApplyWaveRemoval(h.picture, plan);
    RasterImage expected = Lake();
    for (std::int32_t x = 10; x < 18; ++x)
        expected.WritePixel(x, 10, kShade);
    EXPECT_EQ(h.picture, expected);
}

TEST(RemovalPlan, ValuesRecordedOnAnIndexedPictureComeBackAsItsTableColours) {
    // The wave fits the table; the found wave's water blue does not, so the picture is made
    // 24-bit for the removal and the placed wave's recorded indices become colours.
    std::vector<TColor> table{clWhite, kShade, clRed};
    for (const WaveDirection& d : kWaveDirections)
        table.push_back(d.markerColor);
    RasterImage indexed(30, 20, 8, table);
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            indexed.WriteRaw(x, y, x < 15 ? 0 : 1);
    const Wave found{4, 5, {2, 2}}, placed{3, 6, {16, 4}};
    History h{Drawn(indexed, {found})};
    h.Place(placed);
    ASSERT_EQ(h.picture.BitsPerPixel(), 8);
    const Point markers[] = {found.at, placed.at};
    const RemovalPlan plan = PlanWaveRemoval(h.picture, markers, h.Done());
    ASSERT_EQ(plan.removals.size(), 2u);
    EXPECT_EQ(plan.removals[0].bits, 8);
    ASSERT_FALSE(HoldsExactly(h.picture, plan.Colors()));
    RasterImage promoted = PromotedToDirect(h.picture);
    ApplyWaveRemoval(promoted, plan);
    RasterImage expected = PromotedToDirect(indexed);
    DrawSegment(expected, {2, 2}, {2, 7}, clBlue);
    EXPECT_EQ(promoted, expected);
}

TEST(RemovalPlan, OnlyMarkersAreRemovedOnceAndADrawnOverMarkerIsFound) {
    History h{Lake()};
    h.Place({4, 6, {30, 10}});
    // Another direction's marker now at (30, 10), drawn outside the history: the step's wave
    // is not what the picture holds there.
    h.picture.WritePixel(30, 10, kWaveDirections[3].markerColor);
    const Point markers[] = {{30, 10}, {30, 10}, {31, 10}, {-1, 5}, {60, 0}, {20, 20}};
    const RemovalPlan plan = PlanWaveRemoval(h.picture, markers, h.Done());
    ASSERT_EQ(plan.removals.size(), 1u);
    EXPECT_EQ(plan.removals[0].step, std::nullopt);
    EXPECT_EQ(plan.removals[0].direction, &kWaveDirections[3]);
    EXPECT_TRUE(plan.Removes({30, 10}));
    EXPECT_FALSE(plan.Removes({31, 10}));
    // The step drew it going south; the marker there now says east.
    EXPECT_EQ(StepThatDrew(h.Done(), {30, 10}, 4), 0);
    EXPECT_EQ(StepThatDrew(h.Done(), {30, 10}, 3), std::nullopt);
    History empty{Lake()};
    EXPECT_TRUE(PlanWaveRemoval(empty.picture, markers, empty.Done()).Empty());
}

TEST(RemovalPlan, StepThatDrewFindsTheLatestDoneStep) {
    History h{Lake()};
    h.Place({4, 6, {30, 10}});
    h.Place({3, 4, {40, 10}});
    h.Place({4, 3, {30, 10}});
    EXPECT_EQ(StepThatDrew(h.Done(), {30, 10}, 4), 2);
    EXPECT_EQ(StepThatDrew(h.Done(), {40, 10}, 3), 1);
    EXPECT_EQ(StepThatDrew(h.Done(), {40, 10}, 4), std::nullopt);
    h.Undo();
    EXPECT_EQ(StepThatDrew(h.Done(), {30, 10}, 4), 0);
    EXPECT_EQ(StepThatDrew(h.Done(), {20, 20}, 4), std::nullopt);
}

// The watcher hears each path before and after it is written, in the plan's order: recorded as
// the editor records them, the removal undoes bit for bit.
TEST(RemovalPlan, TheWatcherRecordsEachPathAroundItsWriting) {
    History h{Lake()};
    h.Place(kA);
    h.Place(kB);
    struct Recorder final : PathWatcher {
        StepStore store{std::size_t(1) << 20};
        std::vector<PathChange> paths;
        std::vector<Segment> order;
        void Before(const RasterImage& raster, const Segment& path) override {
            paths.emplace_back(raster, path);
            order.push_back(path);
        }
        void After(const RasterImage& raster) override { paths.back().Finish(raster, store); }
    } recorder;
    AppendChangeHeader(h.picture, recorder.store);
    const RasterImage before = h.picture;
    const Point markers[] = {kA.at, kB.at};
    const RemovalPlan plan = PlanWaveRemoval(h.picture, markers, h.Done());
    ApplyWaveRemoval(h.picture, plan, &recorder);
    recorder.store.Finish();
    EXPECT_EQ(recorder.order, (std::vector<Segment>{h.steps[1].wave->path, h.steps[0].wave->path}));
    EXPECT_EQ(h.picture, Lake());
    ReplayChanges(h.picture, recorder.store, ChangeDirection::Undo);
    EXPECT_EQ(h.picture, before);
}

} // namespace
} // namespace tidemoor
