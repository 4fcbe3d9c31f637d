#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/map/ColorMapper.h"

#include <optional>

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

// Takes out the found wave whose marker is the pixel at marker: the marker and its run of path
// red (FoundWaveLength) are painted water blue, as Delete Last Wave paints. Returns the path
// painted, or nothing (the picture untouched) when that pixel is not a marker or lies outside.
// An indexed picture must hold water blue exactly (PromoteFor, IndexedPromotion.h), or the paint
// becomes the table's nearest colour instead.
std::optional<Segment> RemoveFoundWave(RasterImage& picture, Point marker);

} // namespace tidemoor
