// Notes on waves: what the picture tells of a found wave, what its step tells of a placed one.
#include "MapOracle.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepStore.h"
#include "model/waves/WaveNotes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

// The index goes straight into the table with no range check, so callers must pass the position of
// an existing direction.
const WaveDirection& Dir(int index) {
    return kWaveDirections[std::size_t(index)];
}
// These are positions in kWaveDirections, which does not run in even compass steps: north-east is
// 1 but east is 3, so an angle cannot be worked out from an index.
constexpr int kNorth = 0, kNorthEast = 1, kEast = 3, kSouth = 4;

// Water, with land where land says; 8 bits with every colour the editor draws, or 24.
RasterImage Picture(std::int32_t w, std::int32_t h, const std::function<bool(int, int)>& land,
                    int bits = 24) {
    return testing::WaterPicture(w, h, bits, land);
}

// The expected answers follow the sign of the dot product of path and direction, with y growing
// downwards; only a negative one is against. North-east is (1,-1), so a path of (5,5) gives 5-5=0
// and is not against, while (4,5) gives 4-5=-1 and is. A path with no length gives 0 whatever the
// direction.
TEST(WaveNotes, APathRunsAgainstItsDirectionPastNinetyDegrees) {
    const struct Case {
        Segment path;
        int direction;
        bool against;
    } cases[] = {
        {{{10, 10}, {20, 10}}, kEast, false},      {{{10, 10}, {0, 10}}, kEast, true},
        {{{10, 10}, {10, 20}}, kEast, false}, // at right angles: not past them
        {{{10, 10}, {9, 20}}, kEast, true},        {{{10, 10}, {11, 0}}, kSouth, true},
        {{{10, 10}, {15, 15}}, kNorthEast, false}, {{{10, 10}, {14, 15}}, kNorthEast, true},
        {{{10, 10}, {10, 10}}, kNorth, false}, // the marker alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunsAgainst(c.path, Dir(c.direction)), c.against)
            << c.path.end.x << "," << c.path.end.y << " " << Dir(c.direction).name;
}

// A found wave's notes from the picture around its marker and its found path.
TEST(WaveNotes, AFoundWaveIsOnLandWhenMostOfItsMarkersOtherNeighboursAreLand) {
    // Each wave goes south with length 3, so the pixel below its marker is its own red and has no
    // vote. On the top edge that leaves four neighbours, two of land and two of water, and a tie
    // is not "on land". In the corner only (1,0) and (1,1) remain, both land: positions outside
    // the picture must not count as water, or they would outvote these two.
    const struct Case {
        const char* what;
        std::function<bool(int, int)> land;
        Point marker;
        std::vector<std::string> notes;
    } cases[] = {
        {"on water", [](int, int) { return false; }, {5, 5}, {}},
        {"on land", [](int x, int) { return x < 8; }, {5, 5}, {"on land"}},
        // Of the seven neighbours that are not its red: land on four, water on three.
        {"at the shore, mostly land", [](int x, int) { return x <= 5; }, {5, 5}, {"on land"}},
        {"at the shore, less land than water", [](int x, int) { return x < 5; }, {5, 5}, {}},
        // On the top edge: two of land, two of water.
        {"on the edge, as much water as land", [](int x, int) { return x < 5; }, {5, 0}, {}},
        {"in a corner of the picture, land around",
         [](int, int) { return true; },
         {0, 0},
         {"on land"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage picture = Picture(12, 10, c.land);
        // The wave has to be on the picture before the index is built and the path looked for,
        // because the notes of a found wave come from the pixels alone and not from the plan.
        DrawWave(picture, QuickWavePlan(c.marker, Dir(kSouth), 3));
        const PixelMapIndex map(picture);
        const FoundPath path = FindWavePath(picture, map, c.marker, Dir(kSouth));
        EXPECT_EQ(NoteTexts(FoundWaveNotes(picture, map, c.marker, Dir(kSouth), path)), c.notes);
    }

    // No path, against its path, and both of the picture's notes at once.
    RasterImage picture = Picture(30, 12, [](int x, int) { return x < 6; });
    // A marker colour with no red next to it, so there is a wave to ask about but no path to
    // follow from it.
    picture.WritePixel(20, 2, Dir(kNorth).markerColor);
    // This path moves by (13,-4), up the picture while its marker says south, and it starts at x =
    // 12, well clear of the land.
    DrawWave(picture, CustomWavePlan({12, 8}, {25, 4}, Dir(kSouth)));
    // Marker and path both stay within x < 6, and the path climbs eight rows against south, so two
    // notes apply to the one wave.
    DrawWave(picture, CustomWavePlan({3, 9}, {1, 1}, Dir(kSouth)));
    const PixelMapIndex map(picture);
    const auto notes = [&](Point at, int direction) {
        return NoteTexts(FoundWaveNotes(picture, map, at, Dir(direction),
                                        FindWavePath(picture, map, at, Dir(direction))));
    };
    EXPECT_EQ(notes({20, 2}, kNorth), std::vector<std::string>{"no path"});
    EXPECT_EQ(notes({12, 8}, kSouth), std::vector<std::string>{"against its path"});
    // The lists are compared in order, so this also fixes that the note on land comes before the
    // one on direction.
    EXPECT_EQ(notes({3, 9}, kSouth), (std::vector<std::string>{"on land", "against its path"}));
}

// A wave's step, recorded as the editor records it, on picture.
DoneStep Placed(RasterImage& picture, const WavePlan& plan, int direction,
                std::shared_ptr<StepStore>& store, PlacedWave& wave) {
    // The returned step holds bare pointers to the store and to wave. Both belong to the caller,
    // who must keep them alive, and leave wave in place, for as long as the step is used.
    store = std::make_shared<StepStore>(std::size_t(1) << 20);
    AppendChangeHeader(picture, *store);
    // The change is set up over the path before the wave is drawn and finished after it. What lay
    // under the marker can only be had before DrawWave paints over it, and the note on land
    // depends on that.
    const PathChange change(picture, plan.path);
    DrawWave(picture, plan);
    change.Finish(picture, *store);
    store->Finish();
    wave = {plan.path, direction, int(PathSteps(plan.path))};
    return {store.get(), change.Box(), &wave};
}

// A placed wave is judged by the ground its marker covered, not by a vote of the neighbours. The
// wave from (7,3) going east with length 9 has one pixel on land and eight in the water, and is
// still on land. For the cut, pixels inside the picture are counted: from x = 25 in a width of 30,
// columns 25 to 29 hold 5 of 10; from x = 3 leaving on the left, columns 3 to 0 hold 4 of 10.
TEST(WaveNotes, APlacedWaveIsToldByWhatItsStepRecorded) {
    const struct Case {
        const char* what;
        int bits;
        WavePlan plan;
        int direction;
        bool promotedAfter; // a later step made the picture 24-bit
        std::vector<std::string> notes;
    } cases[] = {
        {"on water", 24, QuickWavePlan({15, 5}, Dir(kEast), 5), kEast, false, {}},
        {"its marker on land", 24, QuickWavePlan({2, 5}, Dir(kEast), 5), kEast, false, {"on land"}},
        {"on land, 8 bits", 8, QuickWavePlan({2, 5}, Dir(kEast), 5), kEast, false, {"on land"}},
        {"on land, 8 bits made 24 since",
         8,
         QuickWavePlan({2, 5}, Dir(kEast), 5),
         kEast,
         true,
         {"on land"}},
        {"from land into the water: its marker decides",
         24,
         QuickWavePlan({7, 3}, Dir(kEast), 9),
         kEast,
         false,
         {"on land"}},
        {"from the water onto land", 24, QuickWavePlan({12, 3}, Dir(6), 9), 6, false, {}},
        {"cut at the edge",
         24,
         QuickWavePlan({25, 3}, Dir(kEast), 10),
         kEast,
         false,
         {"cut at the edge: 5 of 10"}},
        {"length 1 is no note", 24, QuickWavePlan({15, 5}, Dir(kEast), 1), kEast, false, {}},
        {"against its path",
         24,
         CustomWavePlan({20, 8}, {12, 2}, Dir(kEast)),
         kEast,
         false,
         {"against its path"}},
        {"on land, cut and against",
         24,
         CustomWavePlan({3, 8}, {-7, 2}, Dir(kEast)),
         kEast,
         false,
         {"on land", "cut at the edge: 4 of 10", "against its path"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage picture = Picture(
            30, 10, [](int x, int) { return x < 8; }, c.bits);
        std::shared_ptr<StepStore> store;
        PlacedWave wave;
        const DoneStep step = Placed(picture, c.plan, c.direction, store, wave);
        // The step was recorded while the picture had 8 bits and is now read against one with 24,
        // so the notes must not take the present depth for that of the records.
        if (c.promotedAfter)
            picture = PromotedToDirect(picture);
        const PixelMapIndex map(picture);
        EXPECT_EQ(NoteTexts(PlacedWaveNotes(picture, map, step)), c.notes);
        // Without its records a step tells all but what lay under the marker.
        WaveNotes unread = PlacedWaveNotes(picture, map, {nullptr, step.box, step.wave});
        WaveNotes expected = PlacedWaveNotes(picture, map, step);
        // Clearing this one field and comparing the whole value shows that the cut and the
        // direction need only the step's box and wave, not its records.
        expected.onLand = false;
        EXPECT_EQ(unread, expected);
    }
}

// Each note adds one to its own count, whatever it carries: the extent of 3 of 9 counts as one cut
// wave, not as pixels. The first flag is set in two of the four calls, the other notes in one
// each, and a wave without notes adds nothing.
TEST(WaveNotes, CountsAddEachNoteOnce) {
    NoteCounts counts;
    counts.Add({true, WaveExtent{3, 9}, false, true});
    counts.Add({});
    counts.Add({false, std::nullopt, true, false});
    counts.Add({true, std::nullopt, false, false});
    EXPECT_EQ(counts, (NoteCounts{2, 1, 1, 1}));
}

} // namespace
} // namespace tidemoor
