#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"
#include "model/map/ColorMapper.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tidemoor {

// The longest run of path red a found wave is taken to have after its marker: the red of the
// longest quick wave.
inline constexpr int kMaxFoundRun = 499;

// A wave read from the picture rather than from the history: its marker and its path, the
// digital straight segment from the marker (the pixels DrawSegment draws, the end not drawn)
// whose every pixel after the marker the export writes as path red (index 16). The segment may
// run at any angle, as a two-click wave's does; a one-click wave's is the straight run in its
// direction.
struct FoundPath {
    Segment path;
    int length = 1; // the pixels drawn, the marker's included: 1 to 1 + kMaxFoundRun
    friend bool operator==(const FoundPath&, const FoundPath&) = default;
};

// The found path of the wave with its marker at marker, in direction: the longest segment that
// red continues. Equally long ones are told apart by their ends: the one nearest to the end a
// one-click wave of that length in the marker's direction would have (so a straight run in the
// direction is taken first), then the one with the smaller y, then the smaller x. A marker with
// no red after it is a path of one pixel, ending one step in its direction. Red outside the
// picture does not exist: a path stops at the edge. The cost follows the red it meets: a thin
// path is read a few pixels a step, a wide field of red at most its triangle.
FoundPath FindWavePath(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                       const WaveDirection& direction);

// The same over a width x height map whose index at (x, y) indexAt(x, y) gives, for a reader that
// holds the map's rows rather than the picture (inspect reads a file a band at a time).
using MapIndexAt = std::function<std::uint8_t(std::int32_t x, std::int32_t y)>;
FoundPath FindWavePathIn(std::int32_t width, std::int32_t height, Point marker,
                         const WaveDirection& direction, const MapIndexAt& indexAt);

// FindWavePath's length.
int FoundWaveLength(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                    const WaveDirection& direction);

// The pixels of path (a found wave's, from marker) that the found path of another wave of the
// picture also covers, in drawing order: where waves cross (or run together), a removal leaves
// them as they are. Another wave counts only when some of its red lies off this path: a path
// read from a marker beside this one, or in line with it, whose red is all this one's, is this
// one's red read again. When no red and no marker lies beside the path, none is; else the markers
// looked at are those within kMaxFoundRun of the path, so the cost is the path's surroundings.
std::vector<Point> CrossedPixels(const RasterImage& picture, const PixelMapIndex& map, Point marker,
                                 const Segment& path);

} // namespace tidemoor
