#pragma once

#include "model/core/Geometry.h"

namespace tidemoor {

// What a step restores besides pixels: the last wave, which Delete Last Wave would paint over,
// and whether it may.
struct WaveMemory {
    Segment lastWave;
    bool canErase = false;
    friend bool operator==(const WaveMemory&, const WaveMemory&) = default;
};

// The wave a step drew: its path (marker at the start), its direction and its drawn length.
struct PlacedWave {
    Segment path;
    int direction = 0;
    int length = 1;
    friend bool operator==(const PlacedWave&, const PlacedWave&) = default;
};

} // namespace tidemoor
