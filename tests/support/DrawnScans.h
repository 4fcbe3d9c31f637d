#pragma once

// Drawn scans of water maps and their truth, for the clean's quality tests and bench: a wavy coast
// with the sea on the left, a lake of another tint on the land, a canal three pixels wide from the
// coast to the lake, a pier three pixels wide into the sea, islets of 12 pixels, and a few waves
// of both kinds placed on the water; then the troubles of a real scan laid over it, each alone or
// several at once. The same size, troubles and seed always draw the same scan.
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tidemoor::testing {

enum class ScanTrouble : std::uint32_t {
    OffWhite = 1U << 0,   // paper about 248, 248, 248
    Yellowed = 1U << 1,   // old paper
    Tinted = 1U << 2,     // paper with a pink tint
    Dust = 1U << 3,       // dark and light specks of 1 to 3 pixels
    Blocking = 1U << 4,   // a lossy codec's 8 x 8 blocks, softened edges and ringing
    PaleWater = 1U << 5,  // water drawn pale, near the paper
    DarkWater = 1U << 6,  // water drawn dark
    Hatching = 1U << 7,   // printed diagonal lines on the land
    Ripples = 1U << 8,    // drawn strokes of another blue on the water
    Palette16 = 1U << 9,  // stored with 4 bits a pixel and a table of 16 colours of its own
    HeavyNoise = 1U << 10 // strong grain over everything, and a few salt and pepper pixels
};
using ScanTroubles = std::uint32_t;
constexpr ScanTroubles operator|(ScanTrouble a, ScanTrouble b) {
    return ScanTroubles(a) | ScanTroubles(b);
}
constexpr ScanTroubles operator|(ScanTroubles a, ScanTrouble b) {
    return a | ScanTroubles(b);
}
inline bool Has(ScanTroubles troubles, ScanTrouble t) {
    return (troubles & ScanTroubles(t)) != 0;
}

struct DrawnScan {
    RasterImage picture;
    // Per pixel: what the map must hold, 0 land, 1 water, 2 a wave pixel (its exact colour kept);
    // and 1 on the thin features (the canal, the pier, the islets).
    std::vector<std::uint8_t> truth, thin;
    std::int32_t waves = 0;
};

inline DrawnScan DrawScan(std::int32_t width, std::int32_t height, ScanTroubles troubles,
                          unsigned seed) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    DrawnScan s;
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    s.truth.assign(pixels, 0);
    s.thin.assign(pixels, 0);
    auto at = [&](std::int32_t x, std::int32_t y) {
        return std::size_t(y) * std::size_t(width) + std::size_t(x);
    };
    // The shapes.
    const double phase = uniform(0, 6.28);
    auto coastAt = [&](std::int32_t y) {
        return std::int32_t(width * 0.4 + width * 0.04 * std::sin(y * 0.05 + phase) +
                            width * 0.02 * std::sin(y * 0.013 + 2 * phase));
    };
    const std::int32_t lakeX = width * 3 / 4, lakeY = height / 3;
    const std::int32_t lakeR = std::max(4, std::min(width, height) / 6);
    const std::int32_t canalY = lakeY - 1, pierY = height * 3 / 4;
    const std::int32_t pierLength = std::max(6, width / 8);
    const std::int32_t pierEnd = coastAt(pierY) - pierLength; // a square end
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t coast = coastAt(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::int64_t dx = x - lakeX, dy = y - lakeY;
            const bool lake = dx * dx + dy * dy <= std::int64_t(lakeR) * lakeR;
            const bool canal = y >= canalY && y < canalY + 3 && x >= coast && x < lakeX;
            const bool pier = y >= pierY && y < pierY + 3 && x < coast && x >= pierEnd;
            s.truth[at(x, y)] = std::uint8_t(((x < coast && !pier) || lake || canal) ? 1 : 0);
            s.thin[at(x, y)] = std::uint8_t(((canal && !lake) || pier) ? 1 : 0);
        }
    }
    // Islets of 4 x 3 in the sea, away from the coast, the pier and each other.
    for (int i = 0; i < 6; ++i) {
        const std::int32_t y = height / 8 + i * (height * 3 / 4) / 6;
        const std::int32_t x = std::max(2, coastAt(y) / 3 + (i % 2) * coastAt(y) / 4);
        if (y + 3 >= height || std::abs(y - pierY) < 6 || x + 4 >= coastAt(y) - 4)
            continue;
        for (std::int32_t yy = y; yy < y + 3; ++yy)
            for (std::int32_t xx = x; xx < x + 4; ++xx) {
                s.truth[at(xx, yy)] = 0;
                s.thin[at(xx, yy)] = 1;
            }
    }
    // The colours of the drawing.
    std::array<double, 3> paper{255, 255, 255}, sea{92, 150, 214}, lakeInk{110, 170, 222};
    if (Has(troubles, ScanTrouble::OffWhite))
        paper = {248, 248, 248};
    if (Has(troubles, ScanTrouble::Yellowed))
        paper = {240, 228, 196};
    if (Has(troubles, ScanTrouble::Tinted))
        paper = {244, 226, 228};
    if (Has(troubles, ScanTrouble::PaleWater)) {
        sea = {196, 218, 240};
        lakeInk = {204, 224, 242};
    }
    if (Has(troubles, ScanTrouble::DarkWater)) {
        sea = {26, 52, 118};
        lakeInk = {36, 66, 128};
    }
    auto inLake = [&](std::int32_t x, std::int32_t y) {
        const std::int64_t dx = x - lakeX, dy = y - lakeY;
        return dx * dx + dy * dy <= std::int64_t(lakeR) * lakeR || x >= coastAt(y);
    };
    std::vector<std::array<float, 3>> rgb(pixels);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const auto& c = s.truth[at(x, y)] == 0 ? paper : inLake(x, y) ? lakeInk : sea;
            rgb[at(x, y)] = {float(c[0]), float(c[1]), float(c[2])};
        }
    auto paint = [&](std::int32_t x, std::int32_t y, std::array<float, 3> c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            rgb[at(x, y)] = c;
    };
    if (Has(troubles, ScanTrouble::Hatching))
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                if (s.truth[at(x, y)] == 0 && s.thin[at(x, y)] == 0 && (x + 2 * y) % 9 == 0)
                    rgb[at(x, y)] = {96, 88, 80};
    if (Has(troubles, ScanTrouble::Ripples))
        for (std::int32_t y = 2; y < height; y += 7)
            for (std::int32_t x = 0; x < width; ++x)
                if (s.truth[at(x, y)] == 1 && s.thin[at(x, y)] == 0 && (x / 6 + y) % 3 == 0) {
                    const std::int32_t ry = y + ((x % 6) == 2 || (x % 6) == 3 ? -1 : 0);
                    if (s.truth[at(x, ry)] == 1)
                        paint(x, ry, {float(sea[0] * 0.6), float(sea[1] * 0.65), 190});
                }
    if (Has(troubles, ScanTrouble::Dust)) {
        const std::size_t specks = pixels / 400;
        for (std::size_t i = 0; i < specks; ++i) {
            const auto x = std::int32_t(random() % unsigned(width));
            const auto y = std::int32_t(random() % unsigned(height));
            // Dark specks of up to 3 x 3; light ones (paper, which a speck in the water cannot
            // be told from but by its size) of one or two pixels.
            const bool dark = random() % 4 != 0;
            const int size = int(random() % (dark ? 3 : 2)) + 1;
            const std::array<float, 3> c =
                dark ? std::array<float, 3>{40, 36, 32} : std::array<float, 3>{250, 250, 246};
            for (int yy = 0; yy < (dark ? size : 1); ++yy)
                for (int xx = 0; xx < size; ++xx)
                    paint(x + xx, y + yy, c);
        }
    }
    if (Has(troubles, ScanTrouble::Blocking)) {
        // Softened edges: each pixel half itself and half its four neighbours' mean.
        std::vector<std::array<float, 3>> soft(rgb);
        for (std::int32_t y = 1; y + 1 < height; ++y)
            for (std::int32_t x = 1; x + 1 < width; ++x)
                for (std::size_t k = 0; k < 3; ++k)
                    soft[at(x, y)][k] = 0.6F * rgb[at(x, y)][k] +
                                        0.1F * (rgb[at(x - 1, y)][k] + rgb[at(x + 1, y)][k] +
                                                rgb[at(x, y - 1)][k] + rgb[at(x, y + 1)][k]);
        // Ringing: the overshoot beside each edge; each block's own shift of level.
        for (std::int32_t y = 1; y + 1 < height; ++y)
            for (std::int32_t x = 1; x + 1 < width; ++x)
                for (std::size_t k = 0; k < 3; ++k) {
                    const float lap = 4 * rgb[at(x, y)][k] - rgb[at(x - 1, y)][k] -
                                      rgb[at(x + 1, y)][k] - rgb[at(x, y - 1)][k] -
                                      rgb[at(x, y + 1)][k];
                    soft[at(x, y)][k] += 0.06F * lap;
                }
        rgb = std::move(soft);
        const std::int32_t bw = (width + 7) / 8;
        std::vector<float> level(std::size_t(bw) * std::size_t((height + 7) / 8));
        for (float& l : level)
            l = float(uniform(-6, 6));
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                for (float& v : rgb[at(x, y)])
                    v += level[std::size_t(y / 8) * std::size_t(bw) + std::size_t(x / 8)];
    }
    {
        // Grain: a scanner's always, strong with heavy noise.
        const bool heavy = Has(troubles, ScanTrouble::HeavyNoise);
        std::normal_distribution<float> grain(0, heavy ? 16.0F : 3.0F);
        for (auto& c : rgb) {
            for (float& v : c)
                v += grain(random);
            if (heavy && random() % 100 == 0) {
                const float v = random() % 2 == 0 ? 0.0F : 255.0F;
                c = {v, v, v};
            }
        }
    }
    // Stored: 24-bit, or 4-bit with a table of the drawing's own 16 colours.
    auto clampByte = [](float v) { return std::uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    if (Has(troubles, ScanTrouble::Palette16)) {
        std::vector<TColor> table;
        auto shade = [&](const std::array<double, 3>& c, double f) {
            return MakeColor(clampByte(float(c[0] * f)), clampByte(float(c[1] * f)),
                             clampByte(float(c[2] * f)));
        };
        for (double f : {1.0, 0.97, 0.93, 0.88})
            table.push_back(shade(paper, f));
        for (double f : {1.0, 0.92, 1.06, 0.84})
            table.push_back(shade(sea, f));
        for (double f : {1.0, 0.9})
            table.push_back(shade(lakeInk, f));
        for (TColor c : {MakeColor(40, 36, 32), MakeColor(96, 88, 80), MakeColor(140, 134, 128),
                         MakeColor(60, 90, 190), MakeColor(180, 170, 150), MakeColor(20, 20, 24)})
            table.push_back(c);
        s.picture = RasterImage(width, height, 4, table);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const auto& c = rgb[at(x, y)];
                s.picture.WritePixel(x, y,
                                     MakeColor(clampByte(c[0]), clampByte(c[1]), clampByte(c[2])));
            }
    } else {
        s.picture = RasterImage(width, height, 24);
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = s.picture.Row(y);
            for (std::int32_t x = 0; x < width; ++x, row += 3) {
                const auto& c = rgb[at(x, y)];
                row[0] = clampByte(c[2]);
                row[1] = clampByte(c[1]);
                row[2] = clampByte(c[0]);
            }
        }
        // Waves on the sea, drawn last as the editor draws them: one-click ones of each direction
        // and two-click ones at odd angles, away from the thin features.
        const std::int32_t count = std::max(2, height / 60);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::int32_t y = height / (count + 1) * (i + 1);
            const std::int32_t x = std::max(12, coastAt(y) / 2);
            const WaveDirection& d = kWaveDirections[std::size_t(i % kDirectionCount)];
            const WavePlan plan =
                i % 2 == 0 ? QuickWavePlan(Point{x, y}, d, 8)
                           : CustomWavePlan(Point{x, y}, Point{x + 9, y + 4 - (i % 3) * 4}, d);
            bool clear = true;
            for (std::int32_t yy = y - 6; yy <= y + 10; ++yy)
                for (std::int32_t xx = x - 10; xx <= x + 10; ++xx)
                    if (yy < 0 || xx < 0 || yy >= height || xx >= width ||
                        s.truth[at(xx, yy)] != 1 || s.thin[at(xx, yy)] != 0)
                        clear = false;
            if (!clear)
                continue;
            DrawWave(s.picture, plan);
            ++s.waves;
        }
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const TColor c = s.picture.ReadPixel(x, y);
                if (c == clRed || DirectionOfMarker(c) != nullptr)
                    s.truth[at(x, y)] = 2;
            }
    }
    return s;
}

// The figures of a map exported from a cleaned scan (map palette indices, 8 bits), as the
// clean's targets count them.
struct ScanFigures {
    std::int64_t interior = 0, interiorWrong = 0; // pixels whose four neighbours are their kind
    std::int64_t thin = 0, thinWrong = 0;
    std::int64_t falseEditorIndices = 0; // a marker or path index from a pixel of another colour
    double InteriorRight() const {
        return interior == 0 ? 100.0 : 100.0 * double(interior - interiorWrong) / double(interior);
    }
    double ThinRight() const {
        return thin == 0 ? 100.0 : 100.0 * double(thin - thinWrong) / double(thin);
    }
};

inline ScanFigures MeasureMap(const DrawnScan& s, const RasterImage& map) {
    const std::int32_t w = map.Width(), h = map.Height();
    auto at = [&](std::int32_t x, std::int32_t y) {
        return std::size_t(y) * std::size_t(w) + std::size_t(x);
    };
    // The index the map gives each exact editor colour a wave is drawn in.
    RasterImage exact(kDirectionCount + 1, 1, 24);
    for (const WaveDirection& d : kWaveDirections)
        exact.WritePixel(d.index, 0, d.markerColor);
    exact.WritePixel(kDirectionCount, 0, clRed);
    RasterImage exactMap = MapCanvas(exact.Width(), 1);
    PaletteMapping(exact).MapRows(exact, 0, 1, exactMap, 0);
    auto editorIndex = [&](TColor c) -> int {
        if (c == clRed)
            return int(exactMap.ReadRaw(kDirectionCount, 0));
        const WaveDirection* d = DirectionOfMarker(c);
        return d == nullptr ? -1 : int(exactMap.ReadRaw(d->index, 0));
    };
    ScanFigures f;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t index = map.ReadRaw(x, y);
            const std::uint8_t truth = s.truth[at(x, y)];
            if (index > 1 && int(index) != editorIndex(s.picture.ReadPixel(x, y)))
                ++f.falseEditorIndices;
            if (truth == 2)
                continue;
            const bool right = index == truth;
            if (s.thin[at(x, y)] != 0) {
                ++f.thin;
                f.thinWrong += !right;
            }
            auto same = [&](std::int32_t nx, std::int32_t ny) {
                return nx >= 0 && ny >= 0 && nx < w && ny < h && s.truth[at(nx, ny)] == truth;
            };
            if (same(x - 1, y) && same(x + 1, y) && same(x, y - 1) && same(x, y + 1)) {
                ++f.interior;
                f.interiorWrong += !right;
            }
        }
    return f;
}

// The troubles one at a time, by name, and three mixes of several.
struct NamedTroubles {
    std::string name;
    ScanTroubles troubles;
};
// A test's parameter prints as its name.
inline void PrintTo(const NamedTroubles& t, std::ostream* out) {
    *out << t.name;
}
inline std::vector<NamedTroubles> TroubleTable() {
    using T = ScanTrouble;
    return {
        {"OffWhitePaper", ScanTroubles(T::OffWhite)},
        {"YellowedPaper", ScanTroubles(T::Yellowed)},
        {"TintedPaper", ScanTroubles(T::Tinted)},
        {"Dust", ScanTroubles(T::Dust)},
        {"Blocking", ScanTroubles(T::Blocking)},
        {"PaleWater", ScanTroubles(T::PaleWater)},
        {"DarkWater", ScanTroubles(T::DarkWater)},
        {"Hatching", ScanTroubles(T::Hatching)},
        {"Ripples", ScanTroubles(T::Ripples)},
        {"SixteenColours", ScanTroubles(T::Palette16)},
        {"HeavyNoise", ScanTroubles(T::HeavyNoise)},
        {"Mixed", T::Yellowed | T::Dust | T::Blocking | T::PaleWater | T::Hatching | T::Ripples},
        {"DarkHatchedRipples",
         T::OffWhite | T::DarkWater | T::Hatching | T::Ripples | T::HeavyNoise},
        {"SixteenMixed",
         T::Palette16 | T::Yellowed | T::Dust | T::Hatching | T::Ripples | T::Blocking},
    };
}

// Beyond what the clean promises: pale water about 50 from tinted paper under heavy grain and a
// codec's blocks, where a pixel's own colour says little. Its areas come out right; a feature
// three pixels wide cannot be told from the grain.
inline std::vector<NamedTroubles> StressTable() {
    using T = ScanTrouble;
    return {{"PaleNoisyBlocks", T::Tinted | T::PaleWater | T::HeavyNoise | T::Blocking | T::Dust}};
}

} // namespace tidemoor::testing
