#pragma once

// The map's bytes and counts by the plainest means, for tests to hold the export against: no
// program needs them, which is why they live here.
#include "model/codecs/BmpCodec.h"
#include "model/core/RasterImage.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tidemoor::testing {

// A picture of water blue, land wherever land(x, y) says; at 1 to 8 bits its colour table holds
// white, water blue, red and the eight markers, so that waves drawn on it keep their colours.
template <typename Land>
RasterImage WaterPicture(std::int32_t width, std::int32_t height, int bits, Land land) {
    std::vector<TColor> table;
    if (bits <= 8) {
        table = {clWhite, clBlue, clRed};
        for (const WaveDirection& d : kWaveDirections)
            table.push_back(d.markerColor);
    }
    RasterImage r(width, height, bits, table);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            r.WritePixel(x, y, land(x, y) ? clWhite : clBlue);
    return r;
}

// The export's mapping of a whole raster into a new one, the source untouched.
inline RasterImage MapPaletteCopy(const RasterImage& raster) {
    RasterImage map = MapCanvas(raster.Width(), raster.Height());
    if (!raster.IsEmpty())
        PaletteMapping(raster).MapRows(raster, 0, raster.Height(), map, 0);
    return map;
}

// The bytes of the BMP map file for a raster already in the map palette, whole in memory.
inline std::vector<std::uint8_t> MapFileBytes(const RasterImage& mapped) {
    if (mapped.IsEmpty())
        return {};
    if (mapped.BitsPerPixel() != 8)
        throw std::invalid_argument("a map file is written from an 8-bit raster");
    std::vector<std::uint8_t> file = MapFileHead(mapped.Width(), mapped.Height());
    AppendBmpRows(file, mapped);
    return file;
}

// The stray markers of a raster in the map palette, its rows given to one scan top row first.
inline DirectionCounts StrayMarkersOf(const RasterImage& mapped) {
    if (mapped.IsEmpty())
        return {};
    StrayMarkerScan scan(mapped.Width());
    for (std::int32_t y = 0; y < mapped.Height(); ++y)
        scan.AddRow(mapped.Row(y));
    scan.Finish();
    return scan.Stray();
}

// The counts of a raster in the map palette, pixel by pixel.
inline MapCounts CountMap(const RasterImage& mapped) {
    MapCounts counts;
    for (std::int32_t y = 0; y < mapped.Height(); ++y)
        for (std::int32_t x = 0; x < mapped.Width(); ++x) {
            const auto i = static_cast<std::uint8_t>(mapped.ReadRaw(x, y));
            if (const WaveDirection* d = DirectionOfMapIndex(i))
                ++counts.markers[std::size_t(d->index)];
            else if (i == kMapLand)
                ++counts.land;
            else if (i == kMapWater)
                ++counts.water;
            else if (i == kMapPath)
                ++counts.path;
            else
                ++counts.other;
        }
    counts.stray = StrayMarkersOf(mapped);
    return counts;
}

} // namespace tidemoor::testing
