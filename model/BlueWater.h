#pragma once

#include "model/Color.h"
#include "model/Progress.h"
#include "model/RasterImage.h"

namespace tidemoor {

// The bluish range: colour values from 0x323200 to 0xFFFF00 become water blue.
inline constexpr TColor kBlueWaterLow = 0x323200;
inline constexpr TColor kBlueWaterHigh = 0xFFFF00;

constexpr bool IsBluish(TColor c) {
    return c >= kBlueWaterLow && c <= kBlueWaterHigh;
}

// Turns every bluish pixel into clBlue. Progress: maximum = width, the position of each column at
// its start, left to right, and 0 at the end.
void ApplyBlueWater(RasterImage& raster, Progress& progress);

} // namespace tidemoor
