#pragma once

#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"

#include <utility>
#include <vector>

namespace tidemoor::testing {

// A lake of water blue on white land, 60 x 40: the picture the removal tests draw their waves on.
inline RasterImage Lake(int bits = 24, std::vector<TColor> table = {}) {
    RasterImage r(60, 40, bits, std::move(table));
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WritePixel(x, y, x >= 5 && x < 55 && y >= 3 && y < 37 ? clBlue : clWhite);
    return r;
}

// A quick wave: its direction's index, its length and its marker.
struct Wave {
    int direction;
    int length;
    Point at;
};

// The picture with the waves drawn by the model alone.
inline RasterImage Drawn(RasterImage picture, const std::vector<Wave>& waves) {
    for (const Wave& w : waves)
        DrawWave(picture, QuickWavePlan(w.at, kWaveDirections[std::size_t(w.direction)], w.length));
    return picture;
}

} // namespace tidemoor::testing
