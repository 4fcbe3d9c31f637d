#include "MapSurvey.h"

#include "model/MapPalette.h"

#include <algorithm>
#include <sstream>

namespace tidemoor::maptool {

namespace {

// White land, water blue, the red ramp and black, the markers: the entries that give each
// colour the editor draws its own index.
constexpr std::size_t kOwnEntries = 32;

} // namespace

MapSurvey Survey(const RasterImage& raster) {
    MapSurvey s;
    s.width = raster.Width();
    s.height = raster.Height();
    s.bitsPerPixel = raster.BitsPerPixel();
    const MapPaletteTable map = BuildMapPalette();
    const std::vector<TColor>& table = raster.ColorTable();
    s.mapPalette = table.size() >= kOwnEntries &&
                   std::equal(map.begin(), map.begin() + kOwnEntries, table.begin());
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        for (std::int32_t x = 0; x < raster.Width(); ++x) {
            const TColor c = raster.ReadPixel(x, y);
            if (c == clWhite) {
                ++s.land;
            } else if (c == clBlue) {
                ++s.water;
            } else if (c == clRed) {
                ++s.path;
            } else if (const WaveDirection* d = DirectionOfMarker(c)) {
                ++s.marker;
                s.markers.push_back({x, y, d});
            } else {
                ++s.other;
            }
        }
    return s;
}

std::string AsText(const MapSurvey& s) {
    std::ostringstream out;
    out << "size: " << s.width << " x " << s.height << "\n"
        << "bits per pixel: " << s.bitsPerPixel << "\n"
        << "map palette: " << (s.mapPalette ? "yes" : "no") << "\n"
        << "land: " << s.land << "\n"
        << "water: " << s.water << "\n"
        << "wave path: " << s.path << "\n"
        << "marker: " << s.marker << "\n"
        << "other: " << s.other << "\n";
    for (const MarkerPixel& m : s.markers)
        out << "marker at " << m.x << ", " << m.y << ": " << m.direction->name << "\n";
    return out.str();
}

std::string AsJson(const MapSurvey& s) {
    std::ostringstream out;
    out << "{\"width\":" << s.width << ",\"height\":" << s.height
        << ",\"bitsPerPixel\":" << s.bitsPerPixel
        << ",\"mapPalette\":" << (s.mapPalette ? "true" : "false")
        << ",\"counts\":{\"land\":" << s.land << ",\"water\":" << s.water << ",\"path\":" << s.path
        << ",\"marker\":" << s.marker << ",\"other\":" << s.other << "},\"markers\":[";
    // Direction names are letters and hyphens: nothing to escape.
    for (std::size_t i = 0; i < s.markers.size(); ++i)
        out << (i ? "," : "") << "{\"x\":" << s.markers[i].x << ",\"y\":" << s.markers[i].y
            << ",\"direction\":\"" << s.markers[i].direction->name << "\"}";
    out << "]}\n";
    return out.str();
}

} // namespace tidemoor::maptool
