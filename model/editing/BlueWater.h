#pragma once

#include "model/core/Color.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"

#include <cstdint>

namespace tidemoor {

// The bluish range: colour values from 0x323200 to 0xFFFF00 become water blue.
inline constexpr TColor kBlueWaterLow = 0x323200;
inline constexpr TColor kBlueWaterHigh = 0xFFFF00;

constexpr bool IsBluish(TColor c) {
    return c >= kBlueWaterLow && c <= kBlueWaterHigh;
}

// Shown every piece of a row as the pass leaves it, with the bytes it held before, so that what
// changed can be recorded. A piece is columns [x0, x1) of row y; before and after point at the
// byte holding column x0, which starts that byte. A watcher that throws ends the pass: the piece
// it was shown gets its bytes back, and the pieces before it are the watcher's to put back.
class BlueWaterWatcher {
public:
    virtual ~BlueWaterWatcher() = default;
    virtual void Piece(std::int32_t y, std::int32_t x0, std::int32_t x1, const std::uint8_t* before,
                       const std::uint8_t* after) = 0;
};

// Turns every bluish pixel into clBlue. Progress: maximum = width, the position of each column at
// its start, left to right, and 0 at the end.
void ApplyBlueWater(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher = nullptr);

} // namespace tidemoor
