// Cleaning a scan into land and water: drawn scans with one kind of trouble each, their maps,
// the figures on larger scans of each kind, waves kept, the fill, and undo through the recorder.
#include "model/editing/CleanUp.h"
#include "model/editing/WaveDirection.h"
#include "model/history/PixelChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

enum class Trouble { Tinted, Dust, Noise, PaleWater, DarkWater, Hatching, Ripples, Palette };

// A drawn scan and what its map must be: water on the left and in a lake, a canal 3 pixels wide
// across the land, an islet of 12 pixels in the water.
struct Scan {
    RasterImage picture;
    std::vector<std::uint8_t> water; // 1 where the map is water
    std::vector<std::uint8_t> thin;  // 1 on the canal's and the islet's pixels
};

Scan DrawScan(Trouble trouble, std::int32_t width, std::int32_t height, unsigned seed) {
    std::mt19937 random(seed);
    TColor paper = MakeColor(248, 248, 248), ink = MakeColor(120, 160, 210);
    if (trouble == Trouble::Tinted)
        paper = MakeColor(238, 226, 196);
    if (trouble == Trouble::PaleWater)
        ink = MakeColor(196, 218, 242);
    if (trouble == Trouble::DarkWater)
        ink = MakeColor(30, 52, 122);
    const std::vector<TColor> table{clBlack,  0x000080,  0x008000, 0x008080, 0x800000, 0x800080,
                                    0x808000, 0xC0C0C0,  0x808080, clRed,    clLime,   clYellow,
                                    clBlue,   clFuchsia, clAqua,   clWhite};
    if (trouble == Trouble::Palette) {
        paper = 0xC0C0C0;
        ink = 0x808000; // blue 0x80, green 0x80: teal, the palette's nearest to a water tint
    }
    Scan s{trouble == Trouble::Palette ? RasterImage(width, height, 4, table)
                                       : RasterImage(width, height, 24),
           std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height)),
           std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    const std::int32_t coast = width * 2 / 5, canal = height / 2;
    const std::int32_t lakeX = width * 3 / 4, lakeY = height / 4, lakeR = height / 6;
    const std::int32_t isleX = coast / 2, isleY = height * 3 / 4;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const bool isle = x >= isleX && x < isleX + 4 && y >= isleY && y < isleY + 3;
            const bool canalHere = x >= coast && y >= canal && y < canal + 3;
            const bool lake =
                (x - lakeX) * (x - lakeX) + (y - lakeY) * (y - lakeY) <= lakeR * lakeR;
            const bool water = ((x < coast) && !isle) || canalHere || lake;
            s.water[at] = water;
            s.thin[at] = isle || canalHere;
            TColor c = water ? ink : paper;
            if (trouble == Trouble::Hatching && !water && (x + y) % 7 == 0)
                c = MakeColor(110, 100, 90);
            if (trouble == Trouble::Ripples && water && !canalHere && y % 6 == 0 && x % 9 < 5)
                c = MakeColor(60, 90, 170);
            if (trouble == Trouble::Dust && !s.thin[at] && random() % 200 == 0)
                c = MakeColor(40, 36, 30);
            if (trouble == Trouble::Noise) {
                std::uniform_int_distribution<int> n(-22, 22);
                const int block = int((x / 8 + y / 8 * 7) % 5) - 2; // the blocks of a lossy codec
                auto channel = [&](int v) {
                    return std::uint8_t(std::clamp(v + n(random) + block * 3, 0, 255));
                };
                c = MakeColor(channel(RedOf(c)), channel(GreenOf(c)), channel(BlueOf(c)));
            }
            s.picture.WritePixel(x, y, c);
        }
    return s;
}

struct Figures {
    double interior = 0, thin = 0;
    std::int64_t wrongInterior = 0, wrongThin = 0, wrongAll = 0;
};

Figures Measure(const Scan& s, const RasterImage& map) {
    const std::int32_t w = map.Width(), h = map.Height();
    std::int64_t interior = 0, thin = 0;
    Figures f;
    auto truth = [&](std::int32_t x, std::int32_t y) {
        return s.water[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const TColor c = map.ReadPixel(x, y);
            const bool right = c == (truth(x, y) ? clBlue : clWhite);
            f.wrongAll += !right;
            if (s.thin[std::size_t(y) * std::size_t(w) + std::size_t(x)]) {
                ++thin;
                f.wrongThin += !right;
            }
            const bool inside = x > 0 && y > 0 && x + 1 < w && y + 1 < h &&
                                truth(x - 1, y) == truth(x, y) && truth(x + 1, y) == truth(x, y) &&
                                truth(x, y - 1) == truth(x, y) && truth(x, y + 1) == truth(x, y);
            if (inside) {
                ++interior;
                f.wrongInterior += !right;
            }
        }
    f.interior = 100.0 * double(interior - f.wrongInterior) / double(interior);
    f.thin = 100.0 * double(thin - f.wrongThin) / double(thin);
    return f;
}

const std::vector<std::pair<const char*, Trouble>> kTroubles{
    {"tinted paper", Trouble::Tinted},  {"dust", Trouble::Dust},
    {"noise", Trouble::Noise},          {"pale water", Trouble::PaleWater},
    {"dark water", Trouble::DarkWater}, {"hatching", Trouble::Hatching},
    {"ripples", Trouble::Ripples},      {"16 colours", Trouble::Palette}};

// Cleans a drawn scan with the settings found in it, and measures the map against the truth.
Figures CleanDrawnScan(Trouble trouble, std::int32_t width, std::int32_t height, unsigned seed,
                       CleanSettings& settings) {
    const Scan s = DrawScan(trouble, width, height, seed);
    RasterImage map = s.picture;
    settings = AutoCleanSettings(map);
    CleanUp(map, settings);
    EXPECT_EQ(map.BitsPerPixel(), s.picture.BitsPerPixel());
    return Measure(s, map);
}

TEST(CleanUp, SmallScansOfEachTroubleGiveTheirMaps) {
    for (const auto& [name, trouble] : kTroubles) {
        SCOPED_TRACE(name);
        CleanSettings settings;
        const Figures f = CleanDrawnScan(trouble, 72, 48, 7, settings);
        // A speck on the coast itself (a hatching line or a ripple running into it) has as
        // much of either kind around it, so only the coast may differ, and only there.
        EXPECT_EQ(f.wrongInterior, 0);
        EXPECT_EQ(f.wrongThin, 0);
        EXPECT_LE(f.wrongAll, trouble == Trouble::Hatching || trouble == Trouble::Ripples ? 8 : 0);
    }
}

TEST(CleanUp, LargeScansReachTheQualityFigures) {
    for (const auto& [name, trouble] : kTroubles) {
        SCOPED_TRACE(name);
        CleanSettings settings;
        const Figures f = CleanDrawnScan(trouble, 600, 400, 2027, settings);
        std::printf("%-14s water %06x land %06x tolerance %3d: interior %.4f %%, thin %.2f %%\n",
                    name, unsigned(settings.water), unsigned(settings.land), settings.tolerance,
                    f.interior, f.thin);
        EXPECT_GE(f.interior, 99.95);
        EXPECT_GE(f.thin, 99.5);
    }
}

TEST(CleanUp, KeepsWavesAndCleansStrayClusters) {
    Scan s = DrawScan(Trouble::Noise, 72, 48, 3);
    // A wave going East: its marker and the path red after it; a lone marker of another
    // direction; a solid 4 x 4 block of exact marker colour, which is stray.
    const WaveDirection& east = kWaveDirections[3];
    s.picture.WritePixel(5, 5, east.markerColor);
    for (std::int32_t x = 6; x < 12; ++x)
        s.picture.WritePixel(x, 5, clRed);
    s.picture.WritePixel(20, 30, clYellow);
    for (std::int32_t y = 10; y < 14; ++y)
        for (std::int32_t x = 10; x < 14; ++x)
            s.picture.WritePixel(x, y + 10, clLime);
    // Path red that no marker starts is dirt.
    s.picture.WritePixel(50, 40, clRed);
    RasterImage map = s.picture;
    CleanUp(map, AutoCleanSettings(map));
    EXPECT_EQ(map.ReadPixel(5, 5), east.markerColor);
    for (std::int32_t x = 6; x < 12; ++x)
        EXPECT_EQ(map.ReadPixel(x, 5), clRed) << x;
    EXPECT_EQ(map.ReadPixel(20, 30), clYellow);
    for (std::int32_t y = 20; y < 24; ++y)
        for (std::int32_t x = 10; x < 14; ++x)
            EXPECT_EQ(map.ReadPixel(x, y), clBlue);
    EXPECT_EQ(map.ReadPixel(50, 40), clWhite);
    // Nothing else holds an editor colour it did not hold before.
    for (std::int32_t y = 0; y < map.Height(); ++y)
        for (std::int32_t x = 0; x < map.Width(); ++x) {
            const TColor c = map.ReadPixel(x, y);
            if (c != clBlue && c != clWhite) {
                EXPECT_EQ(c, s.picture.ReadPixel(x, y)) << x << "," << y;
            }
        }
}

TEST(CleanUp, GivenSettingsDecideByTheNearerColourAndSpecksByTheirSurroundings) {
    RasterImage r(5, 3, 24);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            r.WritePixel(x, y, x < 2 ? 0xBE643C : 0xEBF3F6); // water 3c64be, land f6f3eb
    r.WritePixel(1, 1, 0xB0603A);                            // near water
    r.WritePixel(3, 1, clBlack);                             // a speck in land
    const CleanSettings settings{0xBE643C, 0xEBF3F6, 30};
    CleanUp(r, settings);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(r.ReadPixel(x, y), x < 2 ? clBlue : clWhite) << x << "," << y;
}

TEST(CleanUp, FillsTheConnectedAreaWithinTheToleranceAndStopsAtWaves) {
    // Sea on the left, a lake of another tint on the right, land between, a wave in the lake.
    RasterImage r(30, 10, 24);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            r.WritePixel(x, y, x < 8 ? 0xD2A078 : x >= 20 ? 0xF0DCB4 : 0xF8F8F8);
    r.WritePixel(25, 0, clYellow);
    for (std::int32_t y = 1; y < 10; ++y)
        r.WritePixel(25, y, clAqua); // a wall of markers across the lake, each stray-free
    RasterImage before = r;
    ASSERT_TRUE(FloodFill(r, Point{22, 4}, CleanKind::Water, 20));
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 30; ++x) {
            const TColor want = x >= 20 && x < 25 ? clBlue : before.ReadPixel(x, y);
            EXPECT_EQ(r.ReadPixel(x, y), want) << x << "," << y;
        }
    RasterImage unchanged = r;
    EXPECT_FALSE(FloodFill(r, Point{30, 0}, CleanKind::Land, 20));
    EXPECT_FALSE(FloodFill(r, Point{-1, 3}, CleanKind::Land, 20));
    EXPECT_FALSE(FloodFill(r, Point{25, 0}, CleanKind::Land, 20));
    EXPECT_EQ(r, unchanged);
}

TEST(CleanUp, UndoAndRedoThroughTheRunRecorderAreBitForBit) {
    for (const auto& [name, trouble] : kTroubles) {
        SCOPED_TRACE(name);
        const Scan s = DrawScan(trouble, 72, 48, 5);
        RasterImage picture = s.picture;
        StepStore store(std::size_t(16) << 20);
        AppendChangeHeader(picture, store);
        RunRecorder recorder(picture, store);
        CleanUp(picture, AutoCleanSettings(picture), &recorder);
        store.Finish();
        ASSERT_FALSE(recorder.Failed());
        const RasterImage cleaned = picture;
        ASSERT_NE(cleaned, s.picture);
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture.Bytes(), s.picture.Bytes());
        ReplayChanges(picture, store, ChangeDirection::Redo);
        EXPECT_EQ(picture.Bytes(), cleaned.Bytes());
    }
}

} // namespace
} // namespace tidemoor
