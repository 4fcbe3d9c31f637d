#pragma once

#include "model/core/RasterImage.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>

namespace tidemoor {

// What a map holds, by palette index (MapPalette.h): land, water, wave path, the markers by
// direction (and how many of them are stray, see StrayMarkers.h); every other index is other.
// The stray markers are counted as the export counts them (MapFileWriter): one StrayMarkerScan.
struct MapCounts {
    std::uint64_t land = 0, water = 0, path = 0, other = 0;
    DirectionCounts markers{};
    DirectionCounts stray{};
    friend bool operator==(const MapCounts&, const MapCounts&) = default;
};

// The counts of the map that exporting picture would write now, picture untouched: it is mapped a
// band of at most bandPixels pixels at a time, never copied whole.
MapCounts CountMapOf(const RasterImage& picture, std::int64_t bandPixels = std::int64_t(1) << 22);

} // namespace tidemoor
