// The stray-cluster rule's marking form against the map's own scan (StrayMarkerScan), on drawn
// cluster shapes and on random marker fields, and the scanline fill both use against a plain
// flood of cells.
#include "TextMaps.h"
#include "model/editing/ScanlineFill.h"
#include "model/editing/StrayClusters.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using testing::TextMap;

// The marking form on cells that are 7 for a marker and 0 or 1 otherwise, then its stray cells
// counted by their markers' directions; the other cells must stay as they were.
DirectionCounts MarkedCounts(const TextMap& f) {
    std::vector<std::uint8_t> cells(f.indices.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = DirectionOfMapIndex(f.indices[i]) != nullptr ? 7 : f.indices[i] % 2;
    MarkStrayClusters(cells.data(), f.width, f.height, 7, 9);
    DirectionCounts counts{};
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const WaveDirection* d = DirectionOfMapIndex(f.indices[i]);
        if (cells[i] == 9)
            ++counts[std::size_t(d->index)];
        else
            EXPECT_EQ(cells[i], d != nullptr ? 7 : f.indices[i] % 2) << "cell " << i;
    }
    return counts;
}

struct Shape {
    std::string name;
    std::vector<std::string> rows;
    std::uint64_t stray; // the markers stray, by the rule
};

void PrintTo(const Shape& shape, std::ostream* out) {
    *out << shape.name;
}

class StrayShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(StrayShapes, MarkingAgreesWithTheMapsScan) {
    const TextMap f = testing::ParseTextMap(GetParam().rows);
    const DirectionCounts scan = testing::ScanStray(f);
    EXPECT_EQ(Total(scan), GetParam().stray);
    EXPECT_EQ(MarkedCounts(f), scan);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, StrayShapes,
    ::testing::Values(
        Shape{"SolidSquare", {".....", ".012.", ".345.", ".670.", "....."}, 9},
        Shape{"RingWithoutItsMiddle", {".....", ".111.", ".1.1.", ".111.", "....."}, 0},
        Shape{"SquareLessACorner", {".....", ".22..", ".222.", ".222.", "....."}, 0},
        Shape{"TwoWideBand", {"........", ".444444.", ".444444.", "........"}, 0},
        Shape{"ThreeWideBandWithATail",
              {"........", ".55555..", ".555555.", ".55555.6", "......6."},
              18},
        // A snake of markers leads from a solid square far away: the whole cluster is stray.
        Shape{"SnakeToASquare",
              {"3.........", ".3........", "..3333....", "......3...", ".......333", ".......333",
               ".......333"},
              16},
        Shape{"SnakeAlone",
              {"3.........", ".3........", "..3333....", "......3...", "......3..."},
              0},
        // Squares that touch only at a corner are one cluster; a square's neighbour across a
        // water pixel is another.
        Shape{"CornerToCorner", {"111...", "111...", "111...", "...222", "...222", "...222"}, 18},
        Shape{"AcrossAGap", {"111.22", "111.22", "111.22"}, 9},
        // At the picture's edge a pixel has neighbours outside, which are no markers.
        Shape{"BandAlongTheTopEdge", {"77777", "77777", "....."}, 0},
        Shape{"SquareInTheCorner", {"000", "000", "000"}, 9}, Shape{"OneRow", {"0123456701"}, 0},
        Shape{"OneColumn", {"0", "1", "2", "3"}, 0}, Shape{"Empty", {"....", "#..#"}, 0}),
    [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

// Random fields of every density, in sizes down to a single row or column, against the scan.
TEST(StrayClusters, MarkingAgreesWithTheMapsScanOnRandomFields) {
    std::mt19937 random(3301);
    int withStray = 0, withoutStray = 0;
    for (const auto& [width, height] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, 30}, {30, 1}, {2, 2}, {3, 3}, {37, 23}, {64, 64}, {130, 5}, {65, 40}}) {
        for (const double density : {0.3, 0.6, 0.8, 0.95}) {
            for (int round = 0; round < 3; ++round) {
                TextMap f;
                f.width = width;
                f.height = height;
                std::bernoulli_distribution isMarker(density);
                for (std::int32_t i = 0; i < width * height; ++i)
                    f.indices.push_back(isMarker(random) ? std::uint8_t(random() % 8 + 2)
                                                         : std::uint8_t(random() % 2));
                const DirectionCounts scan = testing::ScanStray(f);
                EXPECT_EQ(MarkedCounts(f), scan) << width << " x " << height << " at " << density;
                (Total(scan) != 0 ? withStray : withoutStray) += 1;
            }
        }
    }
    // Both kinds of field came up, so neither answer was given every time.
    EXPECT_GT(withStray, 10);
    EXPECT_GT(withoutStray, 10);
}

// The scanline fill against a flood one cell at a time, 4- and 8-connected, on random grids
// whose areas wind (a comb, then noise), from every kind of start.
TEST(ScanlineFill, FillsWhatAPlainFloodFills) {
    std::mt19937 random(77);
    for (const bool diagonal : {false, true}) {
        for (int round = 0; round < 40; ++round) {
            const std::int32_t w = 1 + std::int32_t(random() % 60),
                               h = 1 + std::int32_t(random() % 40);
            std::vector<std::uint8_t> open(std::size_t(w) * std::size_t(h));
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w; ++x)
                    open[std::size_t(y * w + x)] =
                        round % 2 == 0 ? std::uint8_t(x % 2 == 0 || y == (x % 4 == 1 ? 0 : h - 1))
                                       : std::uint8_t(random() % 100 < 55);
            const std::int32_t sx = std::int32_t(random() % unsigned(w));
            const std::int32_t sy = std::int32_t(random() % unsigned(h));
            std::vector<std::uint8_t> expected(open.size()), filled(open.size());
            if (open[std::size_t(sy * w + sx)] != 0) {
                std::deque<std::pair<std::int32_t, std::int32_t>> queue{{sx, sy}};
                expected[std::size_t(sy * w + sx)] = 1;
                while (!queue.empty()) {
                    const auto [x, y] = queue.front();
                    queue.pop_front();
                    for (std::int32_t dy = -1; dy <= 1; ++dy)
                        for (std::int32_t dx = -1; dx <= 1; ++dx) {
                            const std::int32_t nx = x + dx, ny = y + dy;
                            if ((!diagonal && dx != 0 && dy != 0) || nx < 0 || ny < 0 || nx >= w ||
                                ny >= h)
                                continue;
                            const auto i = std::size_t(ny * w + nx);
                            if (open[i] != 0 && expected[i] == 0) {
                                expected[i] = 1;
                                queue.emplace_back(nx, ny);
                            }
                        }
                }
            }
            int sets = 0;
            ScanlineFill(
                w, h, sx, sy, diagonal,
                [&](std::int32_t x, std::int32_t y) {
                    const auto i = std::size_t(y * w + x);
                    return open[i] != 0 && filled[i] == 0;
                },
                [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
                    ++sets;
                    for (std::int32_t x = x0; x < x1; ++x) {
                        EXPECT_EQ(filled[std::size_t(y * w + x)], 0) << "a cell set twice";
                        filled[std::size_t(y * w + x)] = 1;
                    }
                });
            EXPECT_EQ(filled, expected) << w << " x " << h << " from " << sx << "," << sy
                                        << (diagonal ? " 8-connected" : " 4-connected");
        }
    }
}

} // namespace
} // namespace tidemoor
