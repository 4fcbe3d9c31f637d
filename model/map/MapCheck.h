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

// Counts a map given its rows top row first, as CountMapOf counts them: for a reader that maps a
// picture a band at a time itself.
class MapCounter {
public:
    explicit MapCounter(std::int32_t width);
    // The next count rows of map indices, stride bytes apart from first.
    void AddRows(const std::uint8_t* first, std::size_t stride, std::int32_t count);
    // The next times rows, each like row: the rows a file cut short lacks, counted, not read.
    void AddRepeats(const std::uint8_t* row, std::int64_t times);
    // The counts, stray markers included; nothing is added after it.
    MapCounts Finish();

private:
    // count rows from first, each counted times over.
    void Tally(const std::uint8_t* first, std::size_t stride, std::int32_t count,
               std::uint64_t times);

    std::int32_t width_;
    MapCounts counts_;
    StrayMarkerScan scan_;
};

// The counts of the map that exporting picture would write now, picture untouched: it is mapped a
// band of at most bandPixels pixels at a time, never copied whole.
MapCounts CountMapOf(const RasterImage& picture, std::int64_t bandPixels = std::int64_t(1) << 22);

} // namespace tidemoor
