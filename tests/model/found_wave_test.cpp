// A wave read from the picture: its marker and the straight run of path red after it, and its
// removal by that rule.
#include "MapOracle.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "model/waves/FoundWave.h"
#include "model/waves/RemovalPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

const WaveDirection& Dir(const char* name) {
    for (const WaveDirection& d : kWaveDirections)
        if (d.name == name)
            return d;
    throw std::invalid_argument(name);
}

RasterImage Water(std::int32_t w, std::int32_t h, int bits = 24) {
    std::vector<TColor> table;
    if (bits <= 8) {
        table = {clWhite, clBlue, clRed};
        for (const WaveDirection& d : kWaveDirections)
            table.push_back(d.markerColor);
    }
    RasterImage r(w, h, bits, table);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            r.WritePixel(x, y, clBlue);
    return r;
}

void Quick(RasterImage& r, Point at, const char* direction, int length) {
    DrawWave(r, QuickWavePlan(at, Dir(direction), length));
}

TEST(FoundWave, LengthIsOnePlusTheStraightRunOfPathRed) {
    struct Case {
        const char* what;
        std::int32_t w, h;
        int bits;
        std::function<void(RasterImage&)> draw;
        Point marker;
        const char* direction;
        int length;
    } cases[] = {
        {"a quick wave",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {3, 4}, "East", 7);
         },
         {3, 4},
         "East",
         7},
        {"a quick wave, 8 bits",
         20,
         10,
         8,
         [](RasterImage& r) {
             Quick(r, {3, 4}, "East", 7);
         },
         {3, 4},
         "East",
         7},
        {"the run stops at land",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {3, 8}, "North", 8);
             r.WritePixel(3, 5, clWhite);
         },
         {3, 8},
         "North",
         3},
        {"a marker with no red after it",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {3, 4}, "West", 1);
             r.WritePixel(4, 4, clRed); // behind the marker: not its run
         },
         {3, 4},
         "West",
         1},
        {"the run stops at the edge",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {15, 2}, "East", 9);
         },
         {15, 2},
         "East",
         5},
        {"a marker on the edge facing out",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {0, 0}, "North-West", 5);
         },
         {0, 0},
         "North-West",
         1},
        {"diagonal south-east",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {2, 1}, "South-East", 6);
         },
         {2, 1},
         "South-East",
         6},
        {"diagonal north-east to the top edge",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {4, 5}, "North-East", 12);
         },
         {4, 5},
         "North-East",
         6},
        {"diagonal south-west",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {10, 2}, "South-West", 4);
         },
         {10, 2},
         "South-West",
         4},
        {"a longest quick wave",
         600,
         3,
         24,
         [](RasterImage& r) {
             Quick(r, {5, 1}, "East", 500);
         },
         {5, 1},
         "East",
         500},
        {"red beyond 499 is cut off",
         600,
         3,
         24,
         [](RasterImage& r) {
             DrawSegment(r, {0, 1}, {600, 1}, clRed);
             r.WritePixel(2, 1, Dir("East").markerColor);
         },
         {2, 1},
         "East",
         500},
        {"a run that reaches another wave's path in line",
         30,
         5,
         24,
         [](RasterImage& r) {
             Quick(r, {2, 2}, "East", 4);  // red 3..5
             Quick(r, {14, 2}, "West", 9); // red 13..6, marker at 14
         },
         {2, 2},
         "East",
         12},
        {"a custom wave shows only its straight first pixels",
         30,
         10,
         24,
         [](RasterImage& r) {
             DrawWave(r, CustomWavePlan({2, 2}, {20, 6}, Dir("East")));
         },
         {2, 2},
         "East",
         3},
        {"a path red pixel of an indexed table",
         20,
         4,
         4,
         [](RasterImage& r) {
             Quick(r, {1, 1}, "East", 5);
         },
         {1, 1},
         "East",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage picture = Water(c.w, c.h, c.bits);
        c.draw(picture);
        const PixelMapIndex map(picture);
        int expected = c.length;
        if (expected == 0) {
            // Through the reduction, whatever the export makes of the table's red decides.
            const RasterImage exported = testing::MapPaletteCopy(picture);
            expected = 1;
            while (exported.ReadRaw(c.marker.x + expected, c.marker.y) == 16)
                ++expected;
        }
        EXPECT_EQ(FoundWaveLength(picture, map, c.marker, Dir(c.direction)), expected);
    }
}

// The path of a found wave covers the marker and its run and nothing else.
TEST(FoundWave, PathCoversTheMarkerAndItsRun) {
    for (const WaveDirection& d : kWaveDirections) {
        SCOPED_TRACE(std::string(d.name));
        RasterImage picture = Water(21, 21);
        const WavePlan plan = QuickWavePlan({10, 10}, d, 7);
        DrawWave(picture, plan);
        const PixelMapIndex map(picture);
        const int length = FoundWaveLength(picture, map, {10, 10}, d);
        ASSERT_EQ(length, 7);
        EXPECT_EQ(FoundWavePath({10, 10}, d, length), plan.path);
    }
}

// The removal of the wave whose marker is at marker with no history, as convert takes it: the
// plan made on planned (the picture, or the indexed one picture was promoted from), carried out
// on picture. The path painted, or none.
std::optional<Segment> RemoveFound(RasterImage& picture, Point marker,
                                   const RasterImage* planned = nullptr) {
    const RemovalPlan plan = PlanWaveRemoval(planned != nullptr ? *planned : picture,
                                             std::span(&marker, 1), DoneSteps{});
    struct Paths final : PathWatcher {
        std::vector<Segment> seen;
        void Before(const RasterImage&, const Segment& path) override { seen.push_back(path); }
        void After(const RasterImage&) override {}
    } paths;
    ApplyWaveRemoval(picture, plan, &paths);
    EXPECT_LE(paths.seen.size(), 1u);
    EXPECT_EQ(plan.Colors().empty(), paths.seen.empty());
    return paths.seen.empty() ? std::nullopt : std::optional<Segment>(paths.seen[0]);
}

TEST(FoundWave, RemovePaintsTheMarkerAndItsRunWaterBlue) {
    RasterImage picture = Water(30, 8);
    Quick(picture, {2, 2}, "East", 6);
    Quick(picture, {5, 6}, "North", 4); // crosses the first one's row below it, not its path
    Quick(picture, {20, 5}, "West", 3);
    RasterImage expected = Water(30, 8);
    Quick(expected, {5, 6}, "North", 4);
    Quick(expected, {20, 5}, "West", 3);
    const std::optional<Segment> removed = RemoveFound(picture, {2, 2});
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, (Segment{{2, 2}, {8, 2}}));
    EXPECT_EQ(picture, expected);

    // The run reaching into another wave's path in line is taken with it: the rule, not a fault.
    RasterImage inLine = Water(30, 4);
    Quick(inLine, {2, 1}, "East", 4);
    Quick(inLine, {12, 1}, "West", 7);
    ASSERT_TRUE(RemoveFound(inLine, {2, 1}));
    RasterImage onlyMarker = Water(30, 4);
    onlyMarker.WritePixel(12, 1, Dir("West").markerColor);
    EXPECT_EQ(inLine, onlyMarker);
}

TEST(FoundWave, RemoveWithoutAMarkerChangesNothing) {
    RasterImage picture = Water(10, 6);
    Quick(picture, {2, 2}, "East", 4);
    const RasterImage before = picture;
    for (const Point p : {Point{3, 2}, Point{0, 0}, Point{-1, 2}, Point{10, 2}, Point{2, 6}})
        EXPECT_FALSE(RemoveFound(picture, p)) << p.x << "," << p.y;
    EXPECT_EQ(picture, before);
}

// An indexed picture made 24-bit first (its table lacks water blue) keeps the marker its table
// gave, and the paint is exact water: the plan is made on the indexed picture, as convert makes
// it before the promotion.
TEST(FoundWave, RemoveOnAPromotedPicture) {
    const WaveDirection& east = Dir("East");
    RasterImage indexed(12, 3, 8, {clWhite, 0xF0C080, clRed, east.markerColor});
    for (std::int32_t x = 0; x < 12; ++x)
        for (std::int32_t y = 0; y < 3; ++y)
            indexed.WriteRaw(x, y, 1);
    Quick(indexed, {1, 1}, "East", 5);
    ASSERT_FALSE(HoldsExactly(indexed, std::vector<TColor>{clBlue}));
    RasterImage picture = PromotedToDirect(indexed);
    ASSERT_TRUE(RemoveFound(picture, {1, 1}, &indexed));
    const RasterImage map = testing::MapPaletteCopy(picture);
    for (std::int32_t x = 1; x < 6; ++x)
        EXPECT_EQ(map.ReadRaw(x, 1), 1u) << x;
    EXPECT_EQ(map.ReadRaw(6, 1), testing::MapPaletteCopy(indexed).ReadRaw(6, 1));
}

} // namespace
} // namespace tidemoor
