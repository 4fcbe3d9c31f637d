#include "MapOracle.h"
#include "TextMaps.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tidemoor {
namespace {

using testing::TextMap;

TextMap Parse(const std::vector<std::string>& rows) {
    return testing::ParseTextMap(rows);
}

DirectionCounts Scan(const TextMap& m) {
    return testing::ScanStray(m);
}

// The rule as written, the slow way: flood every 8-connected cluster of markers and count it
// when one of its pixels has eight marker neighbours.
DirectionCounts ReferenceStray(const TextMap& m) {
    auto marker = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < m.width && y < m.height &&
               DirectionOfMapIndex(m.indices[std::size_t(y) * std::size_t(m.width) + x]);
    };
    std::vector<bool> seen(m.indices.size());
    DirectionCounts stray{};
    for (std::int32_t y0 = 0; y0 < m.height; ++y0)
        for (std::int32_t x0 = 0; x0 < m.width; ++x0) {
            if (!marker(x0, y0) || seen[std::size_t(y0) * m.width + x0])
                continue;
            DirectionCounts count{};
            bool solid = false;
            std::deque<std::pair<std::int32_t, std::int32_t>> todo{{x0, y0}};
            seen[std::size_t(y0) * m.width + x0] = true;
            while (!todo.empty()) {
                const auto [x, y] = todo.front();
                todo.pop_front();
                const std::uint8_t index = m.indices[std::size_t(y) * m.width + x];
                ++count[std::size_t(DirectionOfMapIndex(index)->index)];
                int around = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx || dy) && marker(x + dx, y + dy)) {
                            ++around;
                            const std::size_t at = std::size_t(y + dy) * m.width + (x + dx);
                            if (!seen[at]) {
                                seen[at] = true;
                                todo.push_back({x + dx, y + dy});
                            }
                        }
                    }
                solid = solid || around == 8;
            }
            if (solid)
                for (std::size_t d = 0; d < stray.size(); ++d)
                    stray[d] += count[d];
        }
    return stray;
}

TEST(StrayMarkers, HandMadeMaps) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        DirectionCounts stray;
    };
    const Case cases[] = {
        {"a one-click wave", {".....", "..r..", "..r..", "..0..", "....."}, {}},
        {"a length-1 wave", {"...", ".3.", "..."}, {}},
        {"waves side by side in a row", {".rrrrrr.", ".000000.", "........"}, {}},
        {"waves side by side along a diagonal",
         {"2r.....", ".2r....", "..2r...", "...2r..", "....2r."},
         {}},
        {"two adjacent rows of waves", {".rrrrrrr.", ".0000000.", ".4444444.", ".rrrrrrr."}, {}},
        {"waves crossing, a marker on another's path",
         {"...r...", ".r.r...", "..1r...", "rrr6rrr", "...0..."},
         {}},
        {"a one-pixel shade beside land", {"###.", "##0.", "...."}, {}},
        {"a ring of markers round a water pixel",
         {".....", ".000.", ".0.0.", ".000.", "....."},
         {}},
        {"markers split by a wave path", {"00r00", "00r00", "00r00"}, {}},
        {"a square of shades", {".....", ".000.", ".000.", ".000.", "....."}, {9}},
        {"the whole map a square of shades", {"444", "444", "444"}, {0, 0, 0, 0, 9}},
        {"a square of shades beside land", {"####", "#000", "#000", "#000"}, {9}},
        {"a square of mixed directions", {"012", "345", "670"}, {2, 1, 1, 1, 1, 1, 1, 1}},
        {"a square with a thin tail, and a marker apart",
         {"000....", "000....", "0001...", "....1..", "......5"},
         {9, 2}},
        {"arms joined below a square at the top",
         {"000..0", "000..0", "000..0", "0....0", "000000"},
         {20}},
        {"the square in the last rows joins two arms",
         {"0...0", "0...0", ".000.", ".000.", ".000."},
         {13}},
        {"a square settled early, a thin cluster going on",
         {"000....", "000....", "000..7.", ".....7.", ".....7."},
         {9}},
        {"a square of markers beside a wave", {"r3333", ".3333", ".3333"}, {0, 0, 0, 12}},
        {"rows without markers first", {"...", "...", "...", "000", "000", "000"}, {9}},
        {"squares one empty row apart", {"000", "000", "000", "...", "111", "111", "111"}, {9, 9}},
        {"squares two empty rows apart",
         {"000", "000", "000", "...", "...", "111", "111", "111"},
         {9, 9}},
        {"a square, empty rows, then a thin tail",
         {"000", "000", "000", "...", "...", "...", "2..", "2.."},
         {9}},
        {"a thin marker, empty rows, then a square",
         {"3..", "...", "...", "000", "000", "000"},
         {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextMap m = Parse(c.rows);
        EXPECT_EQ(Scan(m), c.stray);
        EXPECT_EQ(ReferenceStray(m), c.stray);
    }
}

// Random maps of every density against the slow reference, in widths that leave a part-word at
// the end of each row, so the quick skip over land and water and the row-by-row bookkeeping are
// both exercised.
TEST(StrayMarkers, AgreesWithFloodFillOnRandomMaps) {
    std::mt19937 rng(20261215);
    const std::uint8_t others[] = {0, 1, 16, 10, 200};
    int withStray = 0, withoutStray = 0;
    // Some maps get runs of rows without any marker, which the scan passes over quickly.
    std::bernoulli_distribution emptyRow(0.5);
    for (const std::int32_t width : {1, 2, 3, 7, 8, 9, 17, 63, 64, 65, 127, 128, 130, 200}) {
        for (const double density : {0.2, 0.5, 0.8, 0.95}) {
            for (int round = 0; round < 6; ++round) {
                TextMap m;
                m.width = width;
                m.height = std::uniform_int_distribution<std::int32_t>(1, 40)(rng);
                std::bernoulli_distribution isMarker(density);
                for (std::int32_t y = 0; y < m.height; ++y) {
                    const bool empty = round >= 4 && emptyRow(rng);
                    for (std::int32_t x = 0; x < m.width; ++x)
                        m.indices.push_back(!empty && isMarker(rng)
                                                ? std::uint8_t(rng() % 8 + 2)
                                                : others[rng() % std::size(others)]);
                }
                const DirectionCounts expected = ReferenceStray(m);
                EXPECT_EQ(Scan(m), expected) << "width " << width << " density " << density;
                (Total(expected) ? withStray : withoutStray) += 1;
            }
        }
    }
    EXPECT_GT(withStray, 10);
    EXPECT_GT(withoutStray, 10);
}

RasterImage WaterPicture(std::int32_t w, std::int32_t h) {
    RasterImage r(w, h, 24);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            r.WritePixel(x, y, (x * 7 + y * 3) % 11 == 0 ? clWhite : clBlue);
    return r;
}

// Maps drawn only with the editor's own placement: single waves of every length from 1 (quick
// and two-click, any angle, crossing whatever is there), rows of waves started side by side
// along any of the eight ways, and pairs of such rows next to each other.
TEST(StrayMarkers, MapsOfWavesAloneHaveNone) {
    std::mt19937 rng(7031);
    auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    std::uint64_t markers = 0, touching = 0;
    for (int map = 0; map < 60; ++map) {
        RasterImage picture = WaterPicture(96, 80);
        PlacementState state;
        for (int group = 0; group < 30; ++group) {
            const WaveDirection& direction = kWaveDirections[std::size_t(pick(0, 7))];
            const Point start{pick(-4, 99), pick(-4, 83)};
            switch (pick(0, 3)) {
            case 0:
                PlaceQuickWave(picture, state, start, direction, pick(1, 30));
                break;
            case 1:
                BeginCustomWave(state, start);
                FinishCustomWave(picture, state, {start.x + pick(-20, 20), start.y + pick(-20, 20)},
                                 direction);
                break;
            default: {
                // A row of starts one pixel apart; sometimes a second row right beside it.
                const WaveDirection& way = kWaveDirections[std::size_t(pick(0, 7))];
                const int length = pick(1, 12), count = pick(2, 14), rows = pick(1, 2);
                for (int row = 0; row < rows; ++row)
                    for (int k = 0; k < count; ++k)
                        PlaceQuickWave(picture, state,
                                       {start.x + k * way.dx - row * way.dy,
                                        start.y + k * way.dy + row * way.dx},
                                       direction, length);
            }
            }
        }
        const MapCounts counts = testing::CountMap(testing::MapPaletteCopy(picture));
        ASSERT_EQ(Total(counts.stray), 0u) << "map " << map;
        markers += Total(counts.markers);
        // Markers that touch another marker: the side-by-side starts.
        const RasterImage mapped = testing::MapPaletteCopy(picture);
        for (std::int32_t y = 1; y + 1 < mapped.Height(); ++y)
            for (std::int32_t x = 1; x + 1 < mapped.Width(); ++x)
                if (DirectionOfMapIndex(mapped.Row(y)[x]) &&
                    (DirectionOfMapIndex(mapped.Row(y)[x + 1]) ||
                     DirectionOfMapIndex(mapped.Row(y + 1)[x]) ||
                     DirectionOfMapIndex(mapped.Row(y + 1)[x + 1])))
                    ++touching;
    }
    EXPECT_GT(markers, 2000u);
    EXPECT_GT(touching, 1000u);
}

TEST(MapCounts, CountsEachIndexClass) {
    const TextMap m = Parse({"##..r", "x0001", "0000.", "000.2"});
    RasterImage mapped = testing::MapPaletteCopy(RasterImage(m.width, m.height, 24));
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x)
            mapped.Row(y)[x] = m.indices[std::size_t(y * m.width + x)];
    MapCounts expected;
    expected.land = 2;
    expected.water = 4;
    expected.path = 1;
    expected.other = 1;
    expected.markers = {10, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(testing::CountMap(mapped), expected);
    // One more North completes a square: the whole cluster is stray, the North-East and the
    // South-East that touch it included.
    mapped.Row(3)[3] = 7;
    expected.water = 3;
    expected.markers[0] = 11;
    expected.stray = {11, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(testing::CountMap(mapped), expected);
}

// The editor's check maps the picture a band at a time: the counts equal those of the whole
// copy, with a square of shades and waves lying across band borders, and the picture is left
// as it was.
TEST(MapCounts, BandsGiveTheWholeMapsCounts) {
    RasterImage picture = WaterPicture(37, 29);
    for (std::int32_t y = 5; y < 14; ++y)
        for (std::int32_t x = 3; x < 12; ++x)
            picture.WritePixel(x, y, kWaveDirections[std::size_t(x + y) % 8].markerColor);
    PlacementState state;
    PlaceQuickWave(picture, state, {20, 7}, kWaveDirections[2], 9);
    PlaceQuickWave(picture, state, {30, 20}, kWaveDirections[6], 1);
    const RasterImage before = picture;
    const MapCounts whole = testing::CountMap(testing::MapPaletteCopy(picture));
    EXPECT_EQ(Total(whole.stray), 81u);
    EXPECT_EQ(Total(whole.markers), 83u);
    for (const std::int64_t bandPixels : {1, 37, 37 * 4, 37 * 6 + 5, 1 << 22}) {
        EXPECT_EQ(CountMapOf(picture, bandPixels), whole) << bandPixels;
        EXPECT_EQ(picture, before);
    }
    EXPECT_EQ(CountMapOf(RasterImage()), MapCounts{});
}

TEST(MapCheck, APictureMadeFromAnIndexedOneCountsAsItsExportMapsIt) {
    // A dark colour whose halftone reduction is a marker's, though an 8-bit picture's table maps
    // it to black. Made 24-bit by an edit, the picture's map still gives its pixels black, and the
    // check counts that map: no markers.
    const TColor dark = 0x231E00;
    RasterImage indexed(40, 30, 8, {clWhite, clBlue, dark});
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            indexed.WriteRaw(x, y, std::uint32_t((x * 7 + y * 3) % 3));
    const RasterImage promoted = PromotedToDirect(indexed);
    ASSERT_NE(promoted.Origin(), nullptr);
    const MapCounts exported = testing::CountMap(testing::MapPaletteCopy(promoted));
    EXPECT_EQ(Total(exported.markers), 0u);
    for (const std::int64_t bandPixels : {40, 40 * 7, 1 << 22})
        EXPECT_EQ(CountMapOf(promoted, bandPixels), exported) << bandPixels;
}

} // namespace
} // namespace tidemoor
