#pragma once

#include "model/core/Geometry.h"
#include "model/editing/WaveDirection.h"

#include <optional>

namespace tidemoor {

// The lengths a one-click wave can have.
inline constexpr int kMinWaveLength = 1;
inline constexpr int kMaxWaveLength = 500;

// A wave as it is drawn: its path (the marker at the start, the end not drawn) and its direction.
// A one-click wave's path runs its length along its direction; any other path is a two-click
// wave's. The picture cannot tell a two-click wave drawn exactly along its direction from a
// one-click one, and they draw the same, so such a wave is taken for one-click.
struct WaveShape {
    Segment path;
    const WaveDirection* direction = nullptr;
    friend bool operator==(const WaveShape&, const WaveShape&) = default;
};

// The one-click wave's length, or none for a two-click wave.
std::optional<int> OneClickLength(const WaveShape& wave);
// The same wave with both ends moved by offset.
WaveShape MovedWave(const WaveShape& wave, Point offset);
// The wave turned to face direction: a one-click wave runs its length the new way, a two-click
// wave keeps its path and only its marker says the new direction.
WaveShape TurnedWave(const WaveShape& wave, const WaveDirection& direction);
// A one-click wave made steps longer (or shorter), kept within kMinWaveLength..kMaxWaveLength; a
// two-click wave as it is.
WaveShape ResizedWave(const WaveShape& wave, int steps);

} // namespace tidemoor
