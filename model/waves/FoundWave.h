#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/map/ColorMapper.h"
#include "model/map/MapPalette.h"

#include <cstdint>

namespace tidemoor {

// The longest run of path red a found wave is taken to have after its marker: the red of the
// longest quick wave.
inline constexpr int kMaxFoundRun = 499;

// A wave read from the picture rather than from the history: its marker at marker, in
// direction, and the straight run of pixels that the export writes as path red (index 16)
// following it in that direction (the shape a quick wave draws), at most kMaxFoundRun. Its
// length is 1 + that run.
int FoundWaveLength(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                    const WaveDirection& direction);

// The same over a width x height map whose index at (x, y) indexAt(x, y) gives, for a reader that
// holds the map's rows rather than the picture (inspect reads a file a band at a time).
template <typename IndexAt>
int FoundWaveLengthIn(std::int32_t width, std::int32_t height, Point marker,
                      const WaveDirection& direction, IndexAt indexAt) {
    int run = 0;
    std::int64_t x = marker.x, y = marker.y;
    while (run < kMaxFoundRun) {
        x += direction.dx;
        y += direction.dy;
        if (x < 0 || y < 0 || x >= width || y >= height)
            break;
        if (indexAt(std::int32_t(x), std::int32_t(y)) != kMapPath)
            break;
        ++run;
    }
    return 1 + run;
}

// The path of that wave as a segment, the way a quick wave's is: from the marker, length steps
// along the direction, the end not drawn.
Segment FoundWavePath(Point marker, const WaveDirection& direction, int length);

} // namespace tidemoor
