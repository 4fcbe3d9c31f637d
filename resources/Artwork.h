#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The code that draws the program's own pictures. The build runs it to make the embedded
// pictures, and it draws the example water image for new users. Plain pixels only: no Qt.
namespace tidemoor::artwork {

// An arrow picture, 100 x 100 at 24 bits: a red arrow on white with smoothed edges, pointing in
// the direction with this picker index (0 North .. 7 North-West).
RasterImage DrawArrow(int directionIndex);

// A wave of the sample map: its marker pixel, the map palette index of the marker, the last
// pixel of its path and the points the path bends at, in order from the marker.
struct SampleWave {
    Point marker;
    std::uint32_t markerIndex;
    Point end;
    int pathPixels; // path pixels after the marker, the end included
    std::vector<Point> bends;
};
const std::vector<SampleWave>& SampleWaves();

// The river's bounds: every water pixel lies in these columns and rows.
inline constexpr int kRiverLeft = 1568;
inline constexpr int kRiverRight = 2296;
inline constexpr int kRiverTop = 64;
inline constexpr int kRiverBottom = 1530;

// The sample map, 2338 x 1614 at 8 bits with the first 32 map palette entries: a river of
// hexagonal cells on white land and five waves in it.
RasterImage DrawSampleMap();

// The application icon, side x side at 8 bits with a 256-entry table: the embedded one is 32 a
// side, and the desktop's icon theme gets it drawn anew at each of its sizes.
inline constexpr int kIconSide = 32;
RasterImage DrawIcon(int side = kIconSide);

// The example water image for new users: white land and a river in uneven bluish shades, at 24
// bits, of the given size (at least 64 a side).
RasterImage DrawExampleWater(int width, int height);
// The same river and lake as a scanner gives a printed map of them: off-white, slightly yellowed
// paper, one muted blue for the water, the grain of both, and dust and ink specks over them;
// what Clean Up is for.
RasterImage DrawExampleScan(int width, int height);
inline constexpr int kExampleWidth = 640;
inline constexpr int kExampleHeight = 420;

// The header fields a device-independent bitmap carries beyond size and format.
struct DibFields {
    std::int32_t pixelsPerMetre = 0;
    std::uint32_t colorsUsed = 0; // 0: the table's size when it is not full
    std::uint32_t colorsImportant = 0;
};

// A BMP without its 14-byte file header: BITMAPINFOHEADER, the raster's colour table, rows
// bottom-up padded to 4 bytes. Only 1/4/8/24-bit rasters.
std::vector<std::uint8_t> EncodeDib(const RasterImage& raster, const DibFields& fields);
// The same with the file header in front: a BMP file.
std::vector<std::uint8_t> EncodeBmpFile(const RasterImage& raster, const DibFields& fields);
// A BMP file made of a device-independent bitmap (colour table sized by its header).
std::vector<std::uint8_t> AddFileHeader(const std::vector<std::uint8_t>& dib);

// Every embedded picture's name and device-independent bitmap, drawn anew.
inline constexpr std::array<std::string_view, 10> kPictureNames = {
    "ID_BMP1", "ID_BMP2", "ID_BMP3", "ID_BMP4", "ID_BMP5",
    "ID_BMP6", "ID_BMP7", "ID_BMP8", "ID_PAL",  "MAINICON"};
std::vector<std::uint8_t> DrawPictureDib(std::string_view name);

} // namespace tidemoor::artwork
