#include "model/editing/BlueWater.h"
#include "model/editing/BlueWaterRow.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapPalette.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

// Every call in order: maximum as 'M', position as 'P'.
struct ProgressRecorder final : Progress {
    std::vector<std::pair<char, int>> calls;
    void SetMaximum(int maximum) override { calls.emplace_back('M', maximum); }
    void SetPosition(int position) override { calls.emplace_back('P', position); }
};

// The pass as the rule states it: column by column, pixel by pixel, through the raster's
// single-pixel operations. The fast pass must agree with it on every format.
void ReferenceBlueWater(RasterImage& raster, Progress& progress) {
    progress.SetMaximum(raster.Width());
    for (int x = 0; x < raster.Width(); ++x) {
        progress.SetPosition(x);
        for (int y = 0; y < raster.Height(); ++y)
            if (raster.ReadPixel(x, y) >= 0x323200 && raster.ReadPixel(x, y) <= 0xFFFF00)
                raster.WritePixel(x, y, clBlue);
    }
    progress.SetPosition(0);
}

std::vector<TColor> MapPaletteHead(std::size_t count) {
    const MapPaletteTable palette = BuildMapPalette();
    return std::vector<TColor>(palette.begin(), palette.begin() + std::ptrdiff_t(count));
}

struct RangeCase {
    TColor color;
    bool becomesBlue;
};

const RangeCase kRange[] = {
    {0xFFFFFF, false},                    // white land
    {0xFF0000, true},                     // water blue, written again
    {0x0000FF, false},                    // wave red
    {0x000000, false}, {0x00FFFF, false}, // North-East marker
    {0x00FF00, false},                    // South-East marker
    {0x1C7700, false},                    // East marker
    {0x008080, false},                    // West marker
    {0xFF9AA4, true},                     // North marker
    {0xFFFF00, true},                     // South marker, the upper bound
    {0xFF00FF, true},                     // South-West marker
    {0x808080, true},                     // North-West marker
    {0xC0C0C0, true},  {0xF0F0F0, true},  {0xFEFEFE, true},  {0x800000, true}, // navy
    {0x320000, false}, {0x330000, true},  {0xFFFF01, false}, {0xFFFEFF, true},
    {0x323200, true}, // the lower bound
    {0x3231FF, false}, {0x3232FF, true},  {0x31FFFF, false}, {0xFEFFFF, true},
};

TEST(BlueWater, RangeOn24Bits) {
    RasterImage r(int(std::size(kRange)), 2, 24);
    for (int x = 0; x < r.Width(); ++x)
        for (int y = 0; y < 2; ++y)
            r.WritePixel(x, y, kRange[x].color);
    NoProgress none;
    ApplyBlueWater(r, none);
    for (int x = 0; x < r.Width(); ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(r.ReadPixel(x, y), kRange[x].becomesBlue ? clBlue : kRange[x].color)
                << std::hex << kRange[x].color;
}

TEST(BlueWater, RangeOnAnIndexedRaster) {
    // Every colour of the range table in the colour table, blue at an index of its own.
    std::vector<TColor> table;
    for (const RangeCase& c : kRange)
        if (c.color != clBlue)
            table.push_back(c.color);
    table.push_back(clBlue);
    const std::uint32_t blueIndex = std::uint32_t(table.size() - 1);
    RasterImage r(int(table.size()), 1, 8, table);
    for (int x = 0; x < r.Width(); ++x)
        r.WriteRaw(x, 0, std::uint32_t(x));
    NoProgress none;
    ApplyBlueWater(r, none);
    for (int x = 0; x < r.Width(); ++x) {
        const bool bluish = table[std::size_t(x)] >= 0x323200 && table[std::size_t(x)] <= 0xFFFF00;
        EXPECT_EQ(r.ReadRaw(x, 0), bluish ? blueIndex : std::uint32_t(x))
            << std::hex << table[std::size_t(x)];
    }
}

TEST(BlueWater, TableWithoutPureBlueTakesItsNearestEntryAndASecondPassKeepsIt) {
    // Navy is the nearest entry to clBlue and is itself in the range.
    RasterImage r(4, 1, 4, {clWhite, 0x800000, 0xC0C0C0, clRed});
    for (int x = 0; x < 4; ++x)
        r.WriteRaw(x, 0, std::uint32_t(x));
    NoProgress none;
    ApplyBlueWater(r, none);
    EXPECT_EQ(r.ReadPixel(0, 0), clWhite);
    EXPECT_EQ(r.ReadPixel(1, 0), 0x800000);
    EXPECT_EQ(r.ReadPixel(2, 0), 0x800000);
    EXPECT_EQ(r.ReadPixel(3, 0), clRed);
    const RasterImage once = r;
    ApplyBlueWater(r, none);
    EXPECT_EQ(r, once);
}

TEST(BlueWater, ProgressFollowsTheColumnsAndEndsAtZero) {
    RasterImage r(5, 3, 24);
    ProgressRecorder p;
    ApplyBlueWater(r, p);
    const std::vector<std::pair<char, int>> expected = {{'M', 5}, {'P', 0}, {'P', 1}, {'P', 2},
                                                        {'P', 3}, {'P', 4}, {'P', 0}};
    EXPECT_EQ(p.calls, expected);
}

TEST(BlueWater, EmptyRasterSetsMaximumZeroAndVisitsNothing) {
    RasterImage r;
    ProgressRecorder p;
    ApplyBlueWater(r, p);
    const std::vector<std::pair<char, int>> expected = {{'M', 0}, {'P', 0}};
    EXPECT_EQ(p.calls, expected);
    EXPECT_EQ(r, RasterImage());
}

TEST(BlueWater, MarkersOfFourDirectionsAreLostAndPathsKept) {
    // One wave per direction, each in a column of its own, on white land.
    RasterImage r(80, 20, 24);
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, clWhite);
    PlacementState state;
    for (const WaveDirection& d : kWaveDirections)
        PlaceQuickWave(r, state, {10 * d.index + 5, 10}, d, 4);
    NoProgress none;
    ApplyBlueWater(r, none);
    for (const WaveDirection& d : kWaveDirections) {
        const bool lost = d.name == "North" || d.name == "South" || d.name == "South-West" ||
                          d.name == "North-West";
        const Point marker{10 * d.index + 5, 10};
        EXPECT_EQ(r.ReadPixel(marker.x, marker.y), lost ? clBlue : d.markerColor) << d.name;
        for (int step = 1; step < 4; ++step)
            EXPECT_EQ(r.ReadPixel(marker.x + step * d.dx, marker.y + step * d.dy), clRed)
                << d.name << " step " << step;
    }
}

struct FormatCase {
    const char* name;
    int width;
    int bits;
    std::vector<TColor> table;
    ChannelMasks masks;
};

// Random pixel bytes (padding included) in every format, wide enough to span several column
// blocks and with widths that end inside a byte or a word: the fast pass must leave exactly the
// raster and report exactly the progress of the per-pixel loop. Running it twice equals once.
TEST(BlueWater, FastPassMatchesThePerPixelLoopOnEveryFormat) {
    std::vector<TColor> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(
            MakeColor(std::uint8_t(i * 17), std::uint8_t(i * 5), std::uint8_t(i * 16)));
    std::vector<TColor> gradient;
    for (int i = 0; i < 200; ++i)
        gradient.push_back(MakeColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i + 55)));
    const std::vector<FormatCase> cases = {
        {"1 bpp", 33003, 1, {clWhite, 0xC0C0C0}, {}},
        {"1 bpp, one entry", 13, 1, {0x808080}, {}},
        {"4 bpp", 8195, 4, sixteen, {}},
        {"8 bpp map palette head", 4099, 8, MapPaletteHead(32), {}},
        {"8 bpp, 200 entries, no blue", 4101, 8, gradient, {}},
        {"16 bpp 5-5-5", 2050, 16, {}, {}},
        {"16 bpp 5-6-5", 2051, 16, {}, {0xF800, 0x07E0, 0x001F}},
        {"24 bpp", 2731, 24, {}, {}},
        {"32 bpp", 1025, 32, {}, {}},
        {"32 bpp byte channels reordered", 1027, 32, {}, {0xFF000000, 0x0000FF00, 0x00FF0000}},
        {"32 bpp 10-bit channels", 1029, 32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    std::mt19937 rng(20240611);
    for (const FormatCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        // Noise (with many 0xFF bytes), then a map-like picture: runs of white land and pure
        // water with the range table's colours scattered in, the near misses among them.
        RasterImage noise(fc.width, 7, fc.bits, fc.table, fc.masks);
        for (std::uint8_t& b : noise.Bytes())
            b = std::uint8_t(rng() % 3 == 0 ? 0xFF : rng());
        RasterImage map = noise;
        for (int y = 0; y < map.Height(); ++y) {
            TColor run = clWhite;
            for (int x = 0; x < map.Width(); ++x) {
                if (rng() % 40 == 0)
                    run = run == clWhite ? clBlue : clWhite;
                map.WritePixel(x, y,
                               rng() % 25 == 0 ? kRange[rng() % std::size(kRange)].color : run);
            }
        }
        for (const RasterImage* start : {&noise, &map}) {
            RasterImage fast = *start;
            RasterImage plain = *start;
            ProgressRecorder fastProgress, plainProgress;
            ApplyBlueWater(fast, fastProgress);
            ReferenceBlueWater(plain, plainProgress);
            EXPECT_TRUE(fast == plain) << (start == &noise ? "noise" : "map");
            EXPECT_EQ(fastProgress.calls, plainProgress.calls);

            const RasterImage once = fast;
            NoProgress none;
            ApplyBlueWater(fast, none);
            EXPECT_TRUE(fast == once) << (start == &noise ? "noise" : "map");
        }
    }
}

// Each instruction set's row kernel, where this processor has it, against the rule applied byte
// by byte: rows of every length around the kernels' step sizes, noisy and map-like, with guard
// bytes after the row that must stay untouched.
TEST(BlueWater, EveryRowKernelFollowsTheRule) {
    using detail::RowKernel;
    std::mt19937 rng(99);
    for (RowKernel kernel : {RowKernel::Scalar, RowKernel::Sse2, RowKernel::Avx2}) {
        if (!detail::HasRowKernel(kernel))
            continue;
        for (int pixels : {0, 1, 4, 5, 6, 10, 11, 15, 16, 20, 21, 31, 40, 333, 1000}) {
            for (bool mapLike : {false, true}) {
                SCOPED_TRACE(std::to_string(int(kernel)) + " " + std::to_string(pixels) +
                             (mapLike ? " map" : " noise"));
                std::vector<std::uint8_t> row(std::size_t(pixels) * 3 + 32);
                for (std::uint8_t& b : row)
                    b = std::uint8_t(rng() % 3 == 0 ? 0xFF : rng());
                if (mapLike) {
                    TColor run = clWhite;
                    for (int i = 0; i < pixels; ++i) {
                        if (rng() % 30 == 0)
                            run = run == clWhite ? clBlue : clWhite;
                        const TColor c =
                            rng() % 20 == 0 ? kRange[rng() % std::size(kRange)].color : run;
                        row[std::size_t(i) * 3] = BlueOf(c);
                        row[std::size_t(i) * 3 + 1] = GreenOf(c);
                        row[std::size_t(i) * 3 + 2] = RedOf(c);
                    }
                }
                std::vector<std::uint8_t> expected = row;
                for (int i = 0; i < pixels; ++i) {
                    std::uint8_t* p = &expected[std::size_t(i) * 3];
                    if (IsBluish(MakeColor(p[2], p[1], p[0]))) {
                        p[0] = 0xFF;
                        p[1] = 0;
                        p[2] = 0;
                    }
                }
                detail::BlueWaterRow24(row.data(), row.data() + std::size_t(pixels) * 3, kernel);
                EXPECT_EQ(row, expected);
            }
        }
    }
}

// Counts the pixels the pass has finished, as its watcher is shown them, and at each position
// the bar is given notes how many were finished then.
struct WorkFollower final : Progress, BlueWaterWatcher {
    std::int64_t done = 0;
    std::vector<std::pair<int, std::int64_t>> positions; // position, pixels done at that moment
    void SetMaximum(int) override {}
    void SetPosition(int position) override { positions.emplace_back(position, done); }
    void Piece(std::int32_t, std::int32_t x0, std::int32_t x1, const std::uint8_t*,
               const std::uint8_t*) override {
        done += x1 - x0;
    }
};

// The bar stands at column x once the work of columns 0 to x - 1 is done, never before, and
// lags the work by less than one row of the picture; the positions are still every column once,
// left to right, then 0.
TEST(BlueWater, TheBarFollowsTheWorkDone) {
    struct Case {
        const char* name;
        int width, height, bits;
        ChannelMasks masks;
    };
    const Case cases[] = {
        {"640 x 480, one block", 640, 480, 24, {}},
        {"wide and low, many blocks", 20000, 3, 24, {}},
        {"narrow and tall", 3, 1000, 24, {}},
        {"1 bpp, blocks of many columns", 70001, 5, 1, {}},
        {"16 bpp", 5000, 7, 16, {}},
        {"32 bpp", 3000, 41, 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterImage r(c.width, c.height, c.bits,
                      c.bits == 1 ? std::vector<TColor>{clWhite, 0xC0C0C0} : std::vector<TColor>{},
                      c.masks);
        WorkFollower follower;
        ApplyBlueWater(r, follower, &follower);
        ASSERT_EQ(follower.positions.size(), std::size_t(c.width) + 1);
        for (int x = 0; x < c.width; ++x) {
            const auto [position, done] = follower.positions[std::size_t(x)];
            ASSERT_EQ(position, x);
            const std::int64_t columnsDone = std::int64_t(x) * c.height;
            ASSERT_GE(done, columnsDone) << "column " << x << " shown before its start";
            ASSERT_LT(done - columnsDone, c.width) << "column " << x << " shown late";
        }
        EXPECT_EQ(follower.positions.back().first, 0);
        EXPECT_EQ(follower.done, std::int64_t(c.width) * c.height);
    }
}

TEST(BlueWater, WhiteLandAndPureWaterStayAsTheyWere) {
    RasterImage r(9, 9, 8, MapPaletteHead(32));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            r.WritePixel(x, y, (x + y) % 3 == 0 ? clBlue : clWhite);
    const RasterImage before = r;
    NoProgress none;
    ApplyBlueWater(r, none);
    EXPECT_EQ(r, before);
}

} // namespace
} // namespace tidemoor
