#include "BmpBuilder.h"
#include "MapOracle.h"
#include "TempDir.h"
#include "ToolRun.h"

#include "model/editing/WaveDirection.h"
#include "model/files/PictureImport.h"
#include "model/map/MapCheck.h"
#include "model/map/MapPalette.h"
#include "model/waves/FoundWave.h"
#include "model/waves/MarkerIndex.h"
#include "model/waves/WaveNotes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// inspect --json --waves of the picture at path as the editor's own roads give it for the whole
// picture in memory: the counts of Check Map, the marker index and each marker's found wave with
// its notes.
std::string WholePictureJson(const std::string& path) {
    RasterImage picture;
    ImportWaterImage(path, picture);
    const MapCounts counts = CountMapOf(picture);
    MarkerIndex index;
    index.Build(picture);
    std::uint64_t markers = 0;
    for (std::uint64_t n : counts.markers)
        markers += n;
    const MapPaletteTable map = BuildMapPalette();
    const bool mapPalette =
        picture.ColorTable().size() >= kMapOwnEntries &&
        std::equal(map.begin(), map.begin() + kMapOwnEntries, picture.ColorTable().begin());
    std::string json = "{\"width\":" + std::to_string(picture.Width()) +
                       ",\"height\":" + std::to_string(picture.Height()) +
                       ",\"bitsPerPixel\":" + std::to_string(picture.BitsPerPixel()) +
                       ",\"mapPalette\":" + (mapPalette ? "true" : "false") +
                       ",\"counts\":{\"land\":" + std::to_string(counts.land) +
                       ",\"water\":" + std::to_string(counts.water) +
                       ",\"path\":" + std::to_string(counts.path) +
                       ",\"marker\":" + std::to_string(markers) +
                       ",\"other\":" + std::to_string(counts.other) + "},\"markers\":[";
    std::string waves;
    for (const Marker& m : index.Markers()) {
        const WaveDirection& d = kWaveDirections[m.direction];
        const std::string at = "{\"x\":" + std::to_string(m.at.x) +
                               ",\"y\":" + std::to_string(m.at.y) + ",\"direction\":\"" +
                               std::string(d.name) + "\"";
        json += (json.back() == '[' ? "" : ",") + at + "}";
        const FoundPath path = FindWavePath(picture, *index.Mapper(), m.at, d);
        std::string notes;
        if (!m.stray)
            for (const std::string& note :
                 NoteTexts(FoundWaveNotes(picture, *index.Mapper(), m.at, d, path)))
                notes += (notes.empty() ? "\"" : ",\"") + note + "\"";
        waves += (waves.empty() ? "" : ",") + at + ",\"length\":" + std::to_string(path.length) +
                 ",\"stray\":" + (m.stray ? "true" : "false") + ",\"notes\":[" + notes + "]}";
    }
    std::uint64_t stray = 0;
    for (std::uint64_t n : counts.stray)
        stray += n;
    json += "],\"stray\":{\"total\":" + std::to_string(stray);
    for (const WaveDirection& d : kWaveDirections)
        json += ",\"" + std::string(d.name) +
                "\":" + std::to_string(counts.stray[std::size_t(d.index)]);
    return json + "},\"waves\":[" + waves + "]}\n";
}

// A map 4096 wide is read in chunks of 128 rows, and the rows a wave can reach are kept in a ring
// of 1254: waves of every direction and of lengths up to past the longest found, starting on
// either side of those borders and at the picture's edges, run across them; a stray square lies
// across one too.
TEST(InspectStream, WavesAcrossTheBandsAreFoundAsInThePictureWhole) {
    TempDir dir;
    const std::int32_t width = 4096, height = 2700;
    RasterImage map = MapCanvas(width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; x += 3)
            map.WriteRaw(x, y, kMapWater);
    const std::int32_t rows[] = {0, 127, 128, 129, 640, 1253, 1254, 1255, 2050, height - 1};
    const int lengths[] = {0, 1, 130, 498, 499, 520};
    int k = 0;
    for (const WaveDirection& d : kWaveDirections)
        for (std::int32_t y : rows) {
            const int run = lengths[std::size_t(k++) % std::size(lengths)];
            // Each wave in a column of its own, far from the others.
            const std::int32_t x = 20 + 50 * (k % 80) + (d.dx < 0 ? 520 : 0) % width;
            map.WriteRaw(x, y, std::uint32_t(d.paletteEntry));
            for (int s = 1; s <= run; ++s) {
                const std::int64_t px = x + std::int64_t(d.dx) * s, py = y + std::int64_t(d.dy) * s;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    break;
                map.WriteRaw(std::int32_t(px), std::int32_t(py), kMapPath);
            }
        }
    for (std::int32_t y = 1252; y < 1257; ++y)
        for (std::int32_t x = 4000; x < 4004; ++x)
            map.WriteRaw(x, y, kWaveDirections[3].paletteEntry);
    const std::string path = dir.File("map.bmp");
    WriteBytes(path, MapFileBytes(map));
    const Outcome o = RunTool(dir, {"inspect", path, "--json", "--waves"});
    ASSERT_EQ(o.exitCode, 0) << o.err;
    const std::string expected = WholePictureJson(path);
    EXPECT_EQ(o.out, expected);
    EXPECT_NE(expected.find("\"length\":500,"), std::string::npos) << "a wave as long as found";
    EXPECT_NE(expected.find("\"stray\":true"), std::string::npos);
}

// A file cut short holds only its first rows in file order; the rest of the picture, read as
// zero bytes, is counted rather than read. The zero index here is path red, so the waves of the
// markers next to the cut run into the rows the file lacks; and where it is a marker, every one
// of those rows is a row of markers.
TEST(InspectStream, TheRowsACutFileLacksCountAsTheImportReadsThem) {
    TempDir dir;
    const TColor north = kWaveDirections[0].markerColor, south = kWaveDirections[4].markerColor;
    struct Case {
        const char* name;
        std::int32_t height; // negative: top-down
        std::vector<TColor> table;
    };
    const Case cases[] = {
        {"bottom-up, path in the rows it lacks", 20000, {clRed, north}},
        {"top-down, path in the rows it lacks", -20000, {clRed, south}},
        {"bottom-up, land in the rows it lacks", 20000, {clWhite, north}},
        {"markers in the rows it lacks", 3000, {north, clRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 127 pixels a row at 1 bit: 16 bytes; 40 rows and part of the next are held.
        Bytes pixels;
        for (int i = 0; i < 16 * 40 + 5; ++i)
            pixels.push_back(std::uint8_t(i % 7 == 0 ? 0x81 : i % 5 == 0 ? 0x10 : 0));
        const std::string path = dir.File("cut.bmp");
        WriteBytes(
            path,
            Bmp({.header = InfoHeader({.width = 127, .height = c.height, .bits = 1, .clrUsed = 2}),
                 .table = Table(c.table),
                 .pixels = pixels}));
        const Outcome o = RunTool(dir, {"inspect", path, "--json", "--waves"});
        ASSERT_EQ(o.exitCode, 0) << o.err;
        EXPECT_EQ(o.out, WholePictureJson(path));
    }
}

} // namespace
} // namespace tidemoor
