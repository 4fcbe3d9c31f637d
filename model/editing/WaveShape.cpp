/*
 * Edits waves by value: each function takes a shape and returns a new one. OneClickLength tells
 * the two kinds apart by rebuilding the path, and turning and resizing both rest on its answer.
 */
#include "model/editing/WaveShape.h"

#include "model/editing/WavePlacement.h"

#include <algorithm>
#include <cstdint>

namespace tidemoor {
namespace {

// A coordinate moved by delta, held within 32 bits as the placement holds a quick wave's end.
std::int32_t Shifted(std::int32_t at, std::int64_t delta) {
    // The 64-bit delta widens the sum, so it is clamped before it can overflow.
    return std::int32_t(std::clamp<std::int64_t>(at + delta, INT32_MIN, INT32_MAX));
}

Segment OneClickPath(Point marker, const WaveDirection& direction, int length) {
    return {marker,
            {Shifted(marker.x, std::int64_t(direction.dx) * length),
             Shifted(marker.y, std::int64_t(direction.dy) * length)}};
}

} // namespace

std::optional<int> OneClickLength(const WaveShape& wave) {
    if (wave.direction == nullptr || wave.path.start == wave.path.end)
        return std::nullopt;
    const std::int64_t steps = PathSteps(wave.path);
    // East from (0, 0) to (5, 0) rebuilds exactly and gives 5; an end at (5, 1) also takes 5 steps
    // but does not match, so it counts as two-click. The range test comes first, keeping the cast
    // to int exact.
    if (steps < kMinWaveLength || steps > kMaxWaveLength ||
        OneClickPath(wave.path.start, *wave.direction, int(steps)) != wave.path)
        return std::nullopt;
    return int(steps);
}

WaveShape MovedWave(const WaveShape& wave, Point offset) {
    const auto move = [&](Point p) {
        return Point{Shifted(p.x, offset.x), Shifted(p.y, offset.y)};
    };
    return {{move(wave.path.start), move(wave.path.end)}, wave.direction};
}

WaveShape TurnedWave(const WaveShape& wave, const WaveDirection& direction) {
    if (const std::optional<int> length = OneClickLength(wave))
        return {OneClickPath(wave.path.start, direction, *length), &direction};
    // The shape keeps the address of direction, which must outlive it.
    return {wave.path, &direction};
}

WaveShape ResizedWave(const WaveShape& wave, int steps) {
    const std::optional<int> length = OneClickLength(wave);
    if (!length)
        return wave;
    // A length of 498 made 10 longer stops at 500.
    const int resized = int(
        std::clamp<std::int64_t>(std::int64_t(*length) + steps, kMinWaveLength, kMaxWaveLength));
    return {OneClickPath(wave.path.start, *wave.direction, resized), wave.direction};
}

} // namespace tidemoor
