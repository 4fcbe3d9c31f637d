#pragma once

// A small scan as a map maker's scanner gives it: off-white paper, a sea of one blue tint on the
// left, a lake of a paler tint in the land, each with seeded noise, and a few specks of ink on
// the land. Drawn here for the tests, so the editor's and the batch tool's cleans have the same
// trouble to work on.

#include "model/core/Color.h"
#include "model/core/RasterImage.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

namespace tidemoor::testing {

struct ScanLayout {
    std::int32_t width = 60, height = 40;
    // The sea: columns [0, coast).
    std::int32_t coast = 20;
    // The lake: a square of side lakeSide at (lakeX, lakeY), wholly in the land.
    std::int32_t lakeX = 36, lakeY = 10, lakeSide = 10;
};

inline constexpr TColor kScanPaper = 0xF0F4F6; // (246, 244, 240)
inline constexpr TColor kScanSea = 0xBE643C;   // (60, 100, 190)
inline constexpr TColor kScanLake = 0xE6B48C;  // (140, 180, 230)
inline constexpr TColor kScanInk = 0x282828;

inline bool InLake(const ScanLayout& s, std::int32_t x, std::int32_t y) {
    return x >= s.lakeX && x < s.lakeX + s.lakeSide && y >= s.lakeY && y < s.lakeY + s.lakeSide;
}

inline RasterImage DrawnScan(const ScanLayout& s = {}, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    const auto jitter = [&](TColor c) {
        const auto channel = [&](int v) {
            return std::uint8_t(std::clamp(v + noise(random), 0, 255));
        };
        return MakeColor(channel(RedOf(c)), channel(GreenOf(c)), channel(BlueOf(c)));
    };
    RasterImage scan(s.width, s.height, 24);
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x) {
            const TColor base = x < s.coast ? kScanSea : InLake(s, x, y) ? kScanLake : kScanPaper;
            scan.WritePixel(x, y, jitter(base));
        }
    // Specks of ink on the land, away from the lake.
    for (const auto& [x, y] : {std::pair{26, 4}, std::pair{30, 30}, std::pair{52, 34}})
        scan.WritePixel(x, y, kScanInk);
    return scan;
}

} // namespace tidemoor::testing
