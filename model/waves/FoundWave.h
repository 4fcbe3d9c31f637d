#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/map/ColorMapper.h"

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

// The path of that wave as a segment, the way a quick wave's is: from the marker, length steps
// along the direction, the end not drawn.
Segment FoundWavePath(Point marker, const WaveDirection& direction, int length);

} // namespace tidemoor
