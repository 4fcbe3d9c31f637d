// A wave read from the picture: its marker and the longest straight segment of path red after it,
// at any angle, and its removal by that rule, which leaves what crossing waves cover.
#include "FoundPathOracle.h"
#include "MapOracle.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/SegmentPixels.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"
#include "model/waves/FoundWave.h"
#include "model/waves/RemovalPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

// Finds a direction by its name in the shared table and returns a reference to that entry, not a
// copy.
const WaveDirection& Dir(const char* name) {
    for (const WaveDirection& d : kWaveDirections)
        if (d.name == name)
            return d;
    // A misspelt name stops the test here instead of running it with a wrong direction.
    throw std::invalid_argument(name);
}

RasterImage Water(std::int32_t w, std::int32_t h, int bits = 24) {
    return testing::WaterPicture(w, h, bits, [](std::int32_t, std::int32_t) { return false; });
}

void Quick(RasterImage& r, Point at, const char* direction, int length) {
    DrawWave(r, QuickWavePlan(at, Dir(direction), length));
}

TEST(FoundWave, LengthIsTheLongestSegmentThatRedContinues) {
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
             r.WritePixel(5, 4, clRed); // a pixel off: not its path
             r.WritePixel(3, 6, clRed);
         },
         {3, 4},
         "West",
         1},
        {"red behind the marker is a path against it",
         20,
         10,
         24,
         [](RasterImage& r) {
             Quick(r, {3, 4}, "West", 1);
             r.WritePixel(4, 4, clRed);
         },
         {3, 4},
         "West",
         2},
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
        {"a custom wave at a shallow angle is found whole",
         30,
         10,
         24,
         [](RasterImage& r) {
             DrawWave(r, CustomWavePlan({2, 2}, {20, 6}, Dir("East")));
         },
         {2, 2},
         "East",
         18},
        {"a steep custom wave",
         12,
         12,
         24,
         [](RasterImage& r) {
             DrawWave(r, CustomWavePlan({2, 1}, {5, 10}, Dir("South")));
         },
         {2, 1},
         "South",
         9},
        {"a custom wave running against its marker",
         30,
         10,
         24,
         [](RasterImage& r) {
             DrawWave(r, CustomWavePlan({25, 7}, {4, 2}, Dir("East")));
         },
         {25, 7},
         "East",
         21},
        {"a crossing wave neither stops nor turns the path",
         20,
         12,
         24,
         [](RasterImage& r) {
             Quick(r, {2, 5}, "East", 9);
             Quick(r, {6, 10}, "North", 9); // its red over the first one's at (6, 5)
         },
         {2, 5},
         "East",
         9},
        {"a path stops at another wave's marker",
         20,
         12,
         24,
         [](RasterImage& r) {
             Quick(r, {2, 5}, "East", 9);
             Quick(r, {6, 5}, "North", 3);
         },
         {2, 5},
         "East",
         4},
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

std::vector<Point> PixelsOf(const RasterImage& picture, const Segment& path) {
    return testing::SegmentPixelsOf(picture.Width(), picture.Height(), path);
}

// Every wave drawn alone on water is found as drawn, whatever its angle: a quick one in each
// direction, and a two-click one to each point of the rings around its marker.
TEST(FoundWave, EveryDrawnWaveIsFoundWithThePixelsItDrew) {
    std::vector<WavePlan> plans;
    for (const WaveDirection& d : kWaveDirections)
        for (const int length : {1, 2, 7, 15})
            plans.push_back(QuickWavePlan({15, 15}, d, length));
    for (std::int32_t dy = -15; dy <= 15; ++dy)
        for (std::int32_t dx = -15; dx <= 15; ++dx)
            plans.push_back(CustomWavePlan({15, 15}, {15 + dx, 15 + dy},
                                           kWaveDirections[std::size_t(dx + 15 + dy + 15) % 8]));
    for (const WavePlan& plan : plans) {
        SCOPED_TRACE(std::to_string(plan.path.end.x) + "," + std::to_string(plan.path.end.y));
        RasterImage picture = Water(31, 31);
        DrawWave(picture, plan);
        const PixelMapIndex map(picture);
        const WaveDirection& d = *DirectionOfMarker(plan.marker);
        const FoundPath found = FindWavePath(picture, map, {15, 15}, d);
        EXPECT_EQ(found.length, std::max<std::int64_t>(PathSteps(plan.path), 1));
        if (plan.path.start != plan.path.end)
            EXPECT_EQ(PixelsOf(picture, found.path), PixelsOf(picture, plan.path));
        else
            EXPECT_EQ(found.path, (Segment{{15, 15}, {15 + d.dx, 15 + d.dy}}));
    }
}

// On pictures of random red lines and specks, the search finds what trying every end finds.
TEST(FoundWave, FindsWhatTryingEveryEndFinds) {
    std::mt19937 random(20270102);
    for (int round = 0; round < 300; ++round) {
        RasterImage picture = Water(18, 14);
        std::uniform_int_distribution<std::int32_t> x(0, 17), y(0, 13), lines(1, 5), specks(0, 40);
        for (int i = lines(random); i > 0; --i)
            DrawSegment(picture, {x(random), y(random)}, {x(random), y(random)}, clRed);
        for (int i = specks(random); i > 0; --i)
            picture.WritePixel(x(random), y(random), clRed);
        const Point marker{x(random), y(random)};
        const WaveDirection& d = kWaveDirections[std::size_t(round % 8)];
        picture.WritePixel(marker.x, marker.y, d.markerColor);
        const PixelMapIndex map(picture);
        SCOPED_TRACE(round);
        EXPECT_EQ(FindWavePath(picture, map, marker, d),
                  testing::FoundPathByEveryEnd(picture, marker, d));
    }
}

// Where two segments are as long, the one nearer the marker's direction is taken, then the
// higher, then the one further left.
TEST(FoundWave, EquallyLongPathsAreToldApartByTheirEnds) {
    struct Case {
        const char* what;
        std::vector<Segment> red;
        const char* direction;
        Point end;
    } cases[] = {
        {"East and West, marker East",
         {{{11, 10}, {16, 10}}, {{9, 10}, {4, 10}}},
         "East",
         {16, 10}},
        {"East and West, marker West", {{{11, 10}, {16, 10}}, {{9, 10}, {4, 10}}}, "West", {4, 10}},
        {"North and South, marker East: the higher",
         {{{10, 9}, {10, 4}}, {{10, 11}, {10, 16}}},
         "East",
         {10, 4}},
        {"North-East and North-West, marker North: the one on the left",
         {{{11, 9}, {16, 4}}, {{9, 9}, {4, 4}}},
         "North",
         {4, 4}},
        {"a field of red, marker South-West: the quick wave's end", {}, "South-West", {-1, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage picture = Water(21, 21);
        if (c.red.empty()) {
            for (std::int32_t y = 0; y < 21; ++y)
                DrawSegment(picture, {0, y}, {21, y}, clRed);
        }
        for (const Segment& s : c.red)
            DrawSegment(picture, s.start, s.end, clRed);
        picture.WritePixel(10, 10, Dir(c.direction).markerColor);
        const PixelMapIndex map(picture);
        const FoundPath found = FindWavePath(picture, map, {10, 10}, Dir(c.direction));
        EXPECT_EQ(found.path.end, c.end);
        EXPECT_EQ(found, testing::FoundPathByEveryEnd(picture, {10, 10}, Dir(c.direction)));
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
    Quick(picture, {5, 6}, "North", 3); // ends below the first one's row, two pixels off
    Quick(picture, {20, 5}, "West", 3);
    RasterImage expected = Water(30, 8);
    Quick(expected, {5, 6}, "North", 3);
    Quick(expected, {20, 5}, "West", 3);
    const std::optional<Segment> removed = RemoveFound(picture, {2, 2});
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, (Segment{{2, 2}, {8, 2}}));
    EXPECT_EQ(picture, expected);

    // The run reaching into another wave's path in line is taken with it: the other one's red
    // is all on it, so that wave crosses nothing (the file cannot tell the two apart).
    RasterImage inLine = Water(30, 4);
    Quick(inLine, {2, 1}, "East", 4);
    Quick(inLine, {12, 1}, "West", 7);
    ASSERT_TRUE(RemoveFound(inLine, {2, 1}));
    RasterImage onlyMarker = Water(30, 4);
    onlyMarker.WritePixel(12, 1, Dir("West").markerColor);
    EXPECT_EQ(inLine, onlyMarker);

    // A wave that ends just before the path reads as one that crosses it: the file is the same,
    // and the pixel where it would cross stays red.
    RasterImage touching = Water(30, 8);
    Quick(touching, {2, 2}, "East", 6);
    Quick(touching, {5, 6}, "North", 4); // its undrawn end is (5, 2), on the first one's path
    ASSERT_TRUE(RemoveFound(touching, {2, 2}));
    RasterImage crossedThere = Water(30, 8);
    Quick(crossedThere, {5, 6}, "North", 5);
    EXPECT_EQ(touching, crossedThere);
}

// Removing a found wave gives the picture drawn without it, where other waves cross it at single
// pixels, pass it, or lie beside it.
TEST(FoundWave, RemoveLeavesThePixelsOtherWavesCross) {
    const auto quick = [](Point at, const char* d, int length) {
        return QuickWavePlan(at, Dir(d), length);
    };
    const auto custom = [](Point from, Point to, const char* d) {
        return CustomWavePlan(from, to, Dir(d));
    };
    struct Case {
        const char* what;
        std::vector<WavePlan> waves; // drawn in this order
        std::size_t removed;
    } cases[] = {
        {"crossed after it was drawn", {quick({2, 5}, "East", 9), quick({6, 10}, "North", 9)}, 0},
        {"crossed before it was drawn", {quick({6, 10}, "North", 9), quick({2, 5}, "East", 9)}, 1},
        {"the one that crosses", {quick({2, 5}, "East", 9), quick({6, 10}, "North", 9)}, 1},
        {"a two-click wave crossed twice",
         {custom({1, 1}, {22, 9}, "South-East"), quick({8, 10}, "North", 10),
          quick({14, 0}, "South-West", 9)},
         0},
        {"crossing a two-click wave at a steep angle",
         {custom({3, 11}, {9, 0}, "North"), quick({1, 4}, "East", 12)},
         1},
        {"crossed at its last pixel", {quick({2, 5}, "East", 5), quick({6, 9}, "North", 8)}, 0},
        {"diagonals that pass without a common pixel",
         {quick({2, 2}, "South-East", 8), quick({2, 9}, "North-East", 8)},
         0},
        {"a wave whose marker lies beside it",
         {quick({2, 6}, "East", 8), quick({5, 7}, "South", 4)},
         0},
        {"two waves crossing each other and it",
         {quick({1, 6}, "East", 16), custom({3, 1}, {12, 11}, "South"),
          custom({12, 1}, {4, 11}, "South-West")},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RasterImage picture = Water(24, 12), expected = Water(24, 12);
        for (std::size_t i = 0; i < c.waves.size(); ++i) {
            DrawWave(picture, c.waves[i]);
            if (i != c.removed)
                DrawWave(expected, c.waves[i]);
        }
        ASSERT_TRUE(RemoveFound(picture, c.waves[c.removed].path.start));
        EXPECT_EQ(testing::MapPaletteCopy(picture), testing::MapPaletteCopy(expected));
    }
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
