#include "model/map/MapCheck.h"

#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>

namespace tidemoor {

namespace {

// Counts the first rows of mapped and hands them to the scan.
void CountRows(const RasterImage& mapped, std::int32_t rows, MapCounts& counts,
               StrayMarkerScan& scan) {
    for (std::int32_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = mapped.Row(y);
        // Four tallies side by side: a long run of one index then does not wait on its own
        // previous increment at every pixel.
        std::array<std::array<std::uint32_t, 256>, 4> tally{};
        const std::int32_t w = mapped.Width();
        std::int32_t x = 0;
        for (; x + 4 <= w; x += 4)
            for (std::size_t k = 0; k < 4; ++k)
                ++tally[k][row[x + std::int32_t(k)]];
        for (; x < w; ++x)
            ++tally[0][row[x]];
        std::array<std::uint64_t, 256> byIndex{};
        for (std::size_t i = 0; i < byIndex.size(); ++i)
            byIndex[i] = std::uint64_t(tally[0][i]) + tally[1][i] + tally[2][i] + tally[3][i];
        counts.land += byIndex[kMapLand];
        counts.water += byIndex[kMapWater];
        counts.path += byIndex[kMapPath];
        for (std::size_t i = 0; i < byIndex.size(); ++i) {
            if (const WaveDirection* d = DirectionOfMapIndex(std::uint8_t(i)))
                counts.markers[std::size_t(d->index)] += byIndex[i];
            else if (i != kMapLand && i != kMapWater && i != kMapPath)
                counts.other += byIndex[i];
        }
        scan.AddRow(row);
    }
}

} // namespace

MapCounts CountMapOf(const RasterImage& picture, std::int64_t bandPixels) {
    if (picture.IsEmpty())
        return {};
    MapCounts counts;
    StrayMarkerScan scan(picture.Width());
    const std::int32_t bandRows = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(bandPixels / picture.Width(), 1, picture.Height()));
    // The export's mapping, made once for the picture (its table and the indexed picture it was
    // made from included); each pixel's index depends on its value alone, so a band of rows maps
    // as the whole picture would.
    PaletteMapping mapping(picture);
    RasterImage mapped = MapCanvas(picture.Width(), bandRows);
    for (std::int32_t first = 0; first < picture.Height(); first += bandRows) {
        const std::int32_t rows = std::min(bandRows, picture.Height() - first);
        mapping.MapRows(picture, first, first + rows, mapped, -first);
        CountRows(mapped, rows, counts, scan);
    }
    scan.Finish();
    counts.stray = scan.Stray();
    return counts;
}

} // namespace tidemoor
