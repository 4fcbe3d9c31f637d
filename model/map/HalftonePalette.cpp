#include "model/map/HalftonePalette.h"

#include "model/editing/WaveDirection.h"

#include <stdexcept>

namespace tidemoor {

namespace {

constexpr int kLevels = 6;
constexpr int kLevelStep = 51;
constexpr int kCubeEntries = kLevels * kLevels * kLevels;
constexpr int kGreysStart = kCubeEntries + 4; // after the four marker colours off the grid

HalftoneTable MakeHalftone() {
    HalftoneTable t{};
    for (int r = 0; r < kLevels; ++r)
        for (int g = 0; g < kLevels; ++g)
            for (int b = 0; b < kLevels; ++b)
                t[std::size_t(r * 36 + g * 6 + b)] =
                    MakeColor(std::uint8_t(r * kLevelStep), std::uint8_t(g * kLevelStep),
                              std::uint8_t(b * kLevelStep));
    std::size_t next = kCubeEntries;
    // The marker colours off the cube's grid: North, East, West (olive) and North-West (grey).
    for (const WaveDirection& d : kWaveDirections) {
        const TColor c = d.markerColor;
        if (RedOf(c) % kLevelStep != 0 || GreenOf(c) % kLevelStep != 0 ||
            BlueOf(c) % kLevelStep != 0)
            t[next++] = c;
    }
    if (next != kGreysStart)
        throw std::logic_error("the halftone palette lost its layout");
    for (int v = 7; next < t.size(); v += 7)
        t[next++] = MakeColor(std::uint8_t(v), std::uint8_t(v), std::uint8_t(v));
    return t;
}

// Nearest cube level of a channel value. No value lies halfway between two levels (51 is odd),
// so the cube entry nearest to a colour is unique and found channel by channel.
constexpr int CubeLevel(int v) {
    return (v + kLevelStep / 2) / kLevelStep;
}

} // namespace

const HalftoneTable& HalftonePalette() {
    static const HalftoneTable table = MakeHalftone();
    return table;
}

std::uint8_t NearestHalftoneIndex(TColor c) {
    const HalftoneTable& t = HalftonePalette();
    int best = CubeLevel(RedOf(c)) * 36 + CubeLevel(GreenOf(c)) * 6 + CubeLevel(BlueOf(c));
    int bestDistance = ColorDistance(t[std::size_t(best)], c);
    // The other entries all come after the cube, so only a strictly nearer one may win.
    auto tryEntries = [&](int from, int to) {
        for (int i = from; i < to && bestDistance != 0; ++i) {
            const int d = ColorDistance(t[std::size_t(i)], c);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    };
    tryEntries(kCubeEntries, kGreysStart);
    // No grey lies nearer than the colour's spread around its own mean, sum - (r + g + b)^2 / 3:
    // most colours skip the greys on that bound alone.
    const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    const int sum = r + g + b;
    if (3 * (r * r + g * g + b * b) - sum * sum < 3 * bestDistance)
        tryEntries(kGreysStart, int(t.size()));
    return static_cast<std::uint8_t>(best);
}

} // namespace tidemoor
