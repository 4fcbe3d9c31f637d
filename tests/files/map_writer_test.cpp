// The one writer of map files (MapFileWriter) on each of its roads: the export that keeps the map
// (the editor's), the export that never holds it whole, the export in place (the batch tool's
// conversion with steps) and the conversion of a picture file (the batch tool's without steps),
// each as a BMP and as a PNG map. Every road must write exactly the bytes of the map of the
// picture as the import reads it, find the stray markers of that map whatever the bands, report
// its progress on the caller's thread, and fail as the import and the safe replace fail: an
// unreadable picture or a failed write leaves an existing file as it was and nothing beside it.
#include "BandedRows.h"
#include "BmpBuilder.h"
#include "InChild.h"
#include "MapOracle.h"
#include "SuiteFiles.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureFileRows.h"
#include "model/files/PictureImport.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// The scenes' colours by table index: land, the eight markers (index 1 + direction), water blue,
// path red, then other colours; an indexed picture takes as many as its table holds.
std::vector<TColor> SceneTable(std::size_t size) {
    std::vector<TColor> table{clWhite};
    for (const WaveDirection& d : kWaveDirections)
        table.push_back(d.markerColor);
    table.push_back(clBlue);
    table.push_back(clRed);
    for (std::uint32_t k = 0; table.size() < size; ++k)
        table.push_back(MakeColor(std::uint8_t(40 + 3 * k), std::uint8_t(90 + 2 * k), 200));
    table.resize(size);
    return table;
}

constexpr std::uint8_t kWaterIndex = 9, kPathIndex = 10, kFirstOther = 11;

// A picture as table indices, top row first: land with stripes of water and scattered other
// colours, solid blocks of markers (stray) at the edges and across every band border the cases
// use, one of them with a diagonal tail of single markers several rows long (stray as part of the
// block's cluster), and waves: single markers with a path after them and a diagonal line of
// markers, which are not stray.
struct Scene {
    std::int32_t width, height;
    std::size_t colours;
    std::vector<std::uint8_t> index;
    std::uint8_t& At(std::int32_t x, std::int32_t y) {
        return index[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

Scene MakeScene(std::int32_t width, std::int32_t height, std::size_t colours) {
    Scene s{width, height, colours, std::vector<std::uint8_t>(std::size_t(width) * height, 0)};
    std::mt19937 random(7);
    const auto markers = static_cast<std::uint8_t>(std::min<std::size_t>(8, colours - 1));
    auto marker = [&](std::int32_t x, std::int32_t y) {
        return static_cast<std::uint8_t>(1 + (x + 2 * y) % markers);
    };
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            if (colours > kWaterIndex && (x / 6) % 4 == 0)
                s.At(x, y) = kWaterIndex;
            if (colours > kFirstOther && random() % 8 == 0)
                s.At(x, y) = static_cast<std::uint8_t>(kFirstOther + random() % (colours - 11));
        }
    auto block = [&](std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
        for (std::int32_t y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (std::int32_t x = std::max(0, x0); x < std::min(width, x0 + w); ++x)
                s.At(x, y) = marker(x, y);
    };
    block(0, 0, 4, 3);                      // the top left corner
    block(width - 3, 3, 3, 4);              // the right edge, rows 3..6
    block(width / 3, 12, 5, 5);             // rows 12..16
    block(width / 2, height - 3, 3, 3);     // the last rows
    block(width / 5, height / 2 - 1, 3, 3); // the middle
    // A tail hanging down from the middle block, one marker a row.
    for (std::int32_t k = 1; k <= 8 && height / 2 + 1 + k < height - 4; ++k)
        s.At(std::min(width - 1, width / 5 + 2 + k), height / 2 + 1 + k) = marker(k, k);
    // Waves, kept two columns apart from everything else: a marker and its red path.
    for (std::int32_t y = 8; y + 2 < height - 4; y += 9)
        for (std::int32_t x = width / 2 + 3; x + 4 < width - 4; x += 11) {
            s.At(x, y) = marker(x, y);
            if (colours > kPathIndex)
                for (std::int32_t k = 1; k <= 3; ++k)
                    s.At(x + k, y) = kPathIndex;
        }
    // A diagonal line of markers down several rows, 8-connected but never a solid square.
    for (std::int32_t k = 0; k < 10 && 20 + k < height - 4; ++k)
        s.At(std::min(width - 1, 6 + k), 20 + k) = marker(k, 0);
    return s;
}

// Any colour in the water's range of shades for the direct formats' scattered pixels: most reduce
// to water, some to markers, in clusters of every shape.
TColor Shade(std::mt19937& random) {
    return MakeColor(std::uint8_t(random() % 120), std::uint8_t(100 + random() % 120),
                     std::uint8_t(150 + random() % 106));
}

// The scene as a BMP of bits per pixel (1, 4 or 8: a table of the scene's colours; 16, 24 or
// 32: the colours themselves, the scattered ones random shades), bottom-up unless topDown, or
// with run-length rows (8 bits).
Bytes SceneBmp(const Scene& s, int bits, bool topDown, bool rle = false) {
    const std::vector<TColor> table = SceneTable(s.colours);
    std::mt19937 random(11);
    const std::size_t stride = (std::size_t(s.width) * std::size_t(bits) + 31) / 32 * 4;
    std::vector<Bytes> rows;
    for (std::int32_t y = 0; y < s.height; ++y) {
        Bytes row(stride, 0);
        for (std::int32_t x = 0; x < s.width; ++x) {
            const std::uint8_t i = s.index[std::size_t(y) * std::size_t(s.width) + std::size_t(x)];
            const TColor c = i >= kFirstOther ? Shade(random) : table[i];
            const auto at = std::size_t(x);
            if (bits == 1)
                row[at / 8] |= std::uint8_t(i << (7 - at % 8));
            else if (bits == 4)
                row[at / 2] |= std::uint8_t(i << (at % 2 == 0 ? 4 : 0));
            else if (bits == 8)
                row[at] = i;
            else if (bits == 16) {
                const std::uint32_t v =
                    (RedOf(c) >> 3u) << 10 | (GreenOf(c) >> 3u) << 5 | BlueOf(c) >> 3u;
                row[2 * at] = std::uint8_t(v);
                row[2 * at + 1] = std::uint8_t(v >> 8);
            } else {
                const std::size_t p = at * std::size_t(bits / 8);
                row[p] = BlueOf(c);
                row[p + 1] = GreenOf(c);
                row[p + 2] = RedOf(c);
            }
        }
        rows.push_back(std::move(row));
    }
    if (!topDown)
        std::reverse(rows.begin(), rows.end());
    Bytes pixels;
    if (rle) {
        // Runs of one index, then the end of the row; the end of the picture after the last.
        for (const Bytes& row : rows) {
            for (std::int32_t x = 0; x < s.width;) {
                std::int32_t n = 1;
                while (x + n < s.width && n < 255 && row[std::size_t(x + n)] == row[std::size_t(x)])
                    ++n;
                pixels.push_back(std::uint8_t(n));
                pixels.push_back(row[std::size_t(x)]);
                x += n;
            }
            pixels.insert(pixels.end(), {0, 0});
        }
        pixels.insert(pixels.end(), {0, 1});
    } else {
        pixels = Rows(rows, stride);
    }
    return Bmp({.header = InfoHeader({.width = s.width,
                                      .height = topDown ? -s.height : s.height,
                                      .bits = std::uint16_t(bits),
                                      .compression = rle ? 1u : 0u,
                                      .sizeImage = rle ? std::uint32_t(pixels.size()) : 0u}),
                .table = bits <= 8 ? Table(table) : Bytes(),
                .pixels = pixels});
}

// The scene as an indexed PNG with the scene's table.
Bytes ScenePng(const Scene& s) {
    const std::vector<TColor> table = SceneTable(s.colours);
    RasterImage raster(s.width, s.height, 8, table);
    for (std::int32_t y = 0; y < s.height; ++y)
        for (std::int32_t x = 0; x < s.width; ++x)
            raster.WriteRaw(x, y, s.index[std::size_t(y) * std::size_t(s.width) + std::size_t(x)]);
    return EncodeIndexedPng(raster, table);
}

// A picture of a few hundred colours, big enough to be read in two of PictureFileRows' default
// bands; keep: the bytes of the file kept (a picture cut short).
Bytes BigPicture(int bits, bool topDown, std::size_t keep) {
    const std::int32_t width = 2999, height = 3001;
    const std::size_t stride = (std::size_t(width) * std::size_t(bits) / 8 + 3) / 4 * 4;
    std::mt19937 random(99);
    std::vector<std::uint32_t> colours(300);
    for (std::uint32_t& c : colours)
        c = std::uint32_t(random());
    Bytes pixels(stride * height);
    for (std::size_t row = 0; row < std::size_t(height); ++row)
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            const std::uint32_t c = colours[random() % colours.size()];
            for (int k = 0; k < bits / 8; ++k)
                pixels[row * stride + x * std::size_t(bits / 8) + std::size_t(k)] =
                    std::uint8_t(c >> (8 * k));
        }
    Bytes file = Bmp(
        {.header = InfoHeader(
             {.width = width, .height = topDown ? -height : height, .bits = std::uint16_t(bits)}),
         .pixels = pixels});
    if (keep < file.size())
        file.erase(file.begin() + std::ptrdiff_t(keep), file.end());
    return file;
}

// An 8-bit top-down picture whose table holds land, water and the eight marker colours (index
// 2 + direction): the blocks of markers given, the rest land with a water stripe.
struct MarkerBlock {
    std::int32_t x, y, width, height;
    int direction; // -1: each pixel's direction is (x + y) % 8
    bool hollow;   // only the block's border: a ring, which is not stray
};
Bytes MarkerPicture(std::int32_t width, std::int32_t height,
                    const std::vector<MarkerBlock>& blocks) {
    std::vector<TColor> table{clWhite, clBlue};
    for (const WaveDirection& d : kWaveDirections)
        table.push_back(d.markerColor);
    const std::size_t stride = (std::size_t(width) + 3) / 4 * 4;
    Bytes pixels(stride * std::size_t(height), 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels[std::size_t(y) * stride + std::size_t(x)] = (x / 5) % 3 == 0 ? 1 : 0;
    for (const MarkerBlock& b : blocks)
        for (std::int32_t y = b.y; y < b.y + b.height; ++y)
            for (std::int32_t x = b.x; x < b.x + b.width; ++x) {
                const bool border =
                    x == b.x || y == b.y || x == b.x + b.width - 1 || y == b.y + b.height - 1;
                if (b.hollow && !border)
                    continue;
                const int d = b.direction >= 0 ? b.direction : (x + y) % 8;
                pixels[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(2 + d);
            }
    return Bmp({.header = InfoHeader({.width = width, .height = -height, .bits = 8}),
                .table = Table(table),
                .pixels = pixels});
}

// The roads to a map file.
enum class Road {
    Kept,     // MapFileWriter with keep: the map gathered whole and handed over
    Streamed, // MapFileWriter without keep: a BMP map never held whole
    InPlace,  // the picture imported whole, then ExportMap in place
    Tool,     // ConvertFileToMapFile
};
constexpr Road kRoads[] = {Road::Kept, Road::Streamed, Road::InPlace, Road::Tool};
const char* NameOf(Road road) {
    switch (road) {
    case Road::Kept:
        return "kept";
    case Road::Streamed:
        return "streamed";
    case Road::InPlace:
        return "in place";
    case Road::Tool:
        return "tool";
    }
    return "?";
}

// About how many pixels a band of the picture holds as it is read, and how many of the map are
// mapped at a time; 0: the defaults.
struct Banding {
    std::int64_t picturePixels = 0, mapPixels = 0;
};

// What one road did: the map it handed over, where it keeps one; the stray markers it found.
struct Written {
    std::optional<RasterImage> kept;
    DirectionCounts stray{};
    RowsHeld held;
};

// Writes the picture file at input as the map at output on road.
Written Write(Road road, const std::string& input, const std::string& output, MapFormat format,
              Banding banding = {}, Progress* reading = nullptr, Progress* writing = nullptr) {
    Written w;
    w.stray.fill(99);
    if (road == Road::InPlace) {
        RasterImage raster;
        ImportWaterImage(input, raster);
        ExportMap(raster, output, format, {reading, writing}, &w.stray);
        w.kept = std::move(raster);
        return w;
    }
    if (road == Road::Tool) {
        ConvertFileToMapFile(input, output, format, reading, writing, &w.held, &w.stray);
        return w;
    }
    PictureFileRows rows(input, banding.picturePixels > 0 ? banding.picturePixels
                                                          : PictureFileRows::kBandPixels);
    MapWriteOptions options{.format = format, .writing = writing, .lookForStray = true};
    if (banding.mapPixels > 0)
        options.bandPixels = banding.mapPixels;
    if (road == Road::Kept)
        options.keep = [&w](RasterImage&& map) -> RasterImage& {
            return w.kept.emplace(std::move(map));
        };
    MapFileWriter writer(output, options);
    rows.SendTo(writer, reading);
    writer.Finish();
    writer.Commit();
    w.stray = writer.Stray();
    w.held = rows.Held();
    return w;
}

// The map of the picture file at input as the import reads it, which every road must write.
struct Reference {
    RasterImage map;
    Bytes bmp, png;
    DirectionCounts stray{};
    RowsHeld held;
};
Reference ReferenceOf(const std::string& input) {
    RasterImage picture;
    NoProgress none;
    Reference r;
    ImportWaterImage(input, picture, none, r.held);
    r.map = testing::MapPaletteCopy(picture);
    r.bmp = MapFileBytes(r.map);
    r.png = EncodeMapPng(r.map);
    r.stray = StrayMarkersOf(r.map);
    return r;
}

TEST(MapFileWriter, EveryRoadWritesTheMapOfTheImportAndItsStrayMarkersWhateverTheBands) {
    struct Case {
        const char* name;
        std::function<Bytes()> file;
        std::int32_t width;
        bool png = false;    // the picture file is a PNG
        bool scene = false;  // a scene: it holds stray clusters and waves' markers
        bool fewRows = true; // also in bands of a few rows
        bool pngMap = true;  // also written as a PNG map
    };
    auto scene = [](std::int32_t w, std::int32_t h, std::size_t colours, int bits,
                    bool topDown = false, bool rle = false) {
        return [=] { return SceneBmp(MakeScene(w, h, colours), bits, topDown, rle); };
    };
    const Case cases[] = {
        {"1-bit", scene(131, 37, 2, 1), 131, false, true},
        {"4-bit", scene(131, 37, 16, 4), 131, false, true},
        {"8-bit", scene(131, 37, 40, 8), 131, false, true},
        {"8-bit top-down", scene(70, 41, 40, 8, true), 70, false, true},
        {"8-bit run-length", scene(131, 37, 40, 8, false, true), 131, false, true},
        {"8-bit PNG", [] { return ScenePng(MakeScene(67, 37, 40)); }, 67, true, true},
        {"16-bit", scene(131, 37, 40, 16), 131, false, true},
        {"24-bit", scene(131, 37, 40, 24), 131, false, true},
        {"24-bit top-down", scene(65, 40, 40, 24, true), 65, false, true},
        {"32-bit", scene(67, 37, 40, 32), 67, false, true},
        // Tens of thousands of bands of a few rows would take seconds of system calls.
        {"8-bit, three columns and more rows than a band of the map holds", scene(3, 70000, 40, 8),
         3, false, true, false},
        {"no markers", [] { return MarkerPicture(37, 29, {}); }, 37},
        {"a ring of markers alone",
         [] {
             return MarkerPicture(37, 29, {{4, 4, 3, 3, 2, true}});
         },
         37},
        {"a block of markers filling the picture",
         [] {
             return MarkerPicture(5, 4, {{0, 0, 5, 4, -1, false}});
         },
         5},
        // Blocks across the border of the bands the picture is read in (2048 rows of 4096), at its
        // edges and in its last rows.
        {"blocks across the bands' border, at the edges and at the end",
         [] {
             return MarkerPicture(4096, 2100,
                                  {{0, 2046, 3, 3, 0, false},
                                   {4093, 2047, 3, 4, 5, false},
                                   {100, 2097, 3, 3, -1, false},
                                   {2000, 2046, 3, 3, 3, true},
                                   {300, 0, 64, 5, -1, false}});
         },
         4096, false, false, false, false},
        // Pictures of two of PictureFileRows' bands, whole and cut short in their second.
        {"24-bit of two bands", [] { return BigPicture(24, false, SIZE_MAX); }, 2999, false, false,
         false, false},
        {"24-bit top-down of two bands", [] { return BigPicture(24, true, SIZE_MAX); }, 2999, false,
         false, false, false},
        {"32-bit cut short", [] { return BigPicture(32, false, 30'000'000); }, 2999, false, false,
         false, false},
        {"24-bit top-down cut short", [] { return BigPicture(24, true, 25'000'000); }, 2999, false,
         false, false, false},
    };
    const std::pair<std::int32_t, std::int32_t> fewRows[] = {{1, 1}, {5, 3}, {2, 7}};
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File(c.png ? "in.png" : "in.bmp");
        WriteBytes(input, c.file());
        const Reference reference = ReferenceOf(input);
        if (c.scene) {
            // The scene holds what it is meant to: stray clusters, and markers that are not stray.
            const MapCounts counts = CountMap(reference.map);
            ASSERT_GT(Total(counts.stray), 0u);
            ASSERT_GT(Total(counts.markers), Total(counts.stray));
        }
        for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png}) {
            if (format == MapFormat::Png && !c.pngMap)
                continue;
            SCOPED_TRACE(format == MapFormat::Png ? "PNG map" : "BMP map");
            const Bytes& expected = format == MapFormat::Png ? reference.png : reference.bmp;
            for (const Road road : kRoads) {
                SCOPED_TRACE(NameOf(road));
                std::vector<Banding> bandings{{}};
                if (c.fewRows && (road == Road::Kept || road == Road::Streamed))
                    for (const auto& [pictureRows, mapRows] : fewRows)
                        bandings.push_back(
                            {std::int64_t(c.width) * pictureRows, std::int64_t(c.width) * mapRows});
                for (const Banding& banding : bandings) {
                    SCOPED_TRACE(::testing::Message() << banding.picturePixels << " and "
                                                      << banding.mapPixels << " pixels a band");
                    const std::string output = dir.File("map");
                    const Written w = Write(road, input, output, format, banding);
                    EXPECT_TRUE(ReadBytes(output) == expected);
                    EXPECT_EQ(w.stray, reference.stray);
                    if (w.kept) {
                        EXPECT_EQ(*w.kept, reference.map);
                    }
                    if (road != Road::InPlace) {
                        EXPECT_EQ(w.held.held, reference.held.held);
                        EXPECT_EQ(w.held.height, reference.held.height);
                    }
                }
            }
        }
    }
}

// Every file of the suites and the writers' corpus, good or bad, and a missing and an empty one,
// on every road as either map: the import's map or the import's failure, the same stray markers,
// and after a failure the file that stood at the target as it was, alone in its folder.
TEST(MapFileWriter, EveryRoadWritesTheSameMapOrFailsTheSameWayForEveryFileOfTheSuites) {
    const TempDir pictures;
    const std::vector<std::filesystem::path> inputs =
        SuiteAndCorpusBmps(TIDEMOOR_BMPSUITE_DIR, TIDEMOOR_WRITERS_DIR, pictures);
    ASSERT_GT(inputs.size(), 2u);
    const Bytes old{'o', 'l', 'd'};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.string());
        std::optional<Reference> reference;
        std::optional<std::string> importError;
        try {
            reference = ReferenceOf(input.string());
        } catch (const Exception& e) {
            importError = e.Message();
        }
        for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png})
            for (const Road road : kRoads) {
                SCOPED_TRACE(NameOf(road));
                SCOPED_TRACE(format == MapFormat::Png ? "PNG map" : "BMP map");
                const TempDir dir;
                WriteBytes(dir.File("map"), old);
                try {
                    const Written w =
                        Write(road, input.string(), dir.File("map"), format, {3000, 2000});
                    ASSERT_TRUE(reference) << "written, where the import fails: " << *importError;
                    EXPECT_TRUE(ReadBytes(dir.File("map")) ==
                                (format == MapFormat::Png ? reference->png : reference->bmp));
                    EXPECT_EQ(w.stray, reference->stray);
                } catch (const Exception& e) {
                    EXPECT_EQ(e.Message(), importError.value_or("(the import succeeds)"));
                    EXPECT_TRUE(ReadBytes(dir.File("map")) == old);
                }
                EXPECT_EQ(dir.Names(), std::vector<std::string>{"map"});
            }
    }
}

// The scene's 8-bit picture, as the import reads it.
RasterImage ScenePicture() {
    const TempDir dir;
    WriteBytes(dir.File("in.bmp"), SceneBmp(MakeScene(131, 37, 40), 8, false));
    RasterImage picture;
    ImportWaterImage(dir.File("in.bmp"), picture);
    return picture;
}

// What one write of picture into path, its rows in bands of 4, reported: its failure, whether keep
// had the map by then (with keep) and how many stray markers it found.
std::string WritePicture(const RasterImage& picture, const std::string& path, bool keep,
                         int failAfter = 1000) {
    BandedRows rows(picture, 4, failAfter);
    bool kept = false;
    RasterImage map;
    MapWriteOptions options{.lookForStray = true, .bandPixels = 131 * 3};
    if (keep)
        options.keep = [&](RasterImage&& made) -> RasterImage& {
            kept = true;
            return map = std::move(made);
        };
    MapFileWriter writer(path, options);
    try {
        rows.SendTo(writer, nullptr);
        writer.Finish();
        writer.Commit();
    } catch (const Exception& e) {
        return e.Message() + (kept ? ", map kept" : "");
    }
    return "written, " + std::to_string(Total(writer.Stray())) + " stray" +
           (kept ? ", map kept" : "");
}

TEST(MapFileWriter, AFailedWriteOrReadLeavesTheOldFileAndNothingBesideIt) {
    const Bytes old{'o', 'l', 'd'};
    const RasterImage picture = ScenePicture();
    const RasterImage map = testing::MapPaletteCopy(picture);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "streamed");
        const std::string kept = keep ? ", map kept" : "";
        {
            // Nothing fails: the whole file, and the stray markers of its map.
            const TempDir dir;
            EXPECT_EQ(WritePicture(picture, dir.File("map.bmp"), keep),
                      "written, " + std::to_string(Total(StrayMarkersOf(map))) + " stray" + kept);
            EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == MapFileBytes(map));
        }
        // 1078 bytes of head, then 132 bytes a row, the top rows (the file's last) written first:
        // the limits fail the head, the first band written and a band in the middle. A failed
        // write is reported after keep has the map.
        for (rlim_t limit : {rlim_t(100), rlim_t(1078 + 132 * 35), rlim_t(1078 + 132 * 15)}) {
            SCOPED_TRACE(limit);
            const TempDir dir;
            WriteBytes(dir.File("map.bmp"), old);
            EXPECT_EQ(UnderFileSizeLimit(
                          limit, [&] { return WritePicture(picture, dir.File("map.bmp"), keep); }),
                      "Stream write error" + kept);
            EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == old);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
        }
        // A failed read ends the write before keep has anything.
        for (int failAfter : {0, 1, 5}) {
            SCOPED_TRACE(failAfter);
            const TempDir dir;
            WriteBytes(dir.File("map.bmp"), old);
            EXPECT_EQ(WritePicture(picture, dir.File("map.bmp"), keep, failAfter),
                      "Stream read error");
            EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == old);
            EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
        }
    }
}

// A writer ended without its commit (the batch tool's --strict, when it found something) leaves
// the target as it was and nothing beside it, though its rows went to the disk; its stray markers
// are known all the same.
TEST(MapFileWriter, AWriterEndedWithoutItsCommitLeavesTheTargetAsItWas) {
    const Bytes old{'o', 'l', 'd'};
    const RasterImage picture = ScenePicture();
    for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png}) {
        SCOPED_TRACE(format == MapFormat::Png ? "PNG map" : "BMP map");
        const TempDir dir;
        WriteBytes(dir.File("map"), old);
        {
            RasterRows rows(picture);
            MapFileWriter writer(dir.File("map"), {.format = format, .lookForStray = true});
            rows.SendTo(writer, nullptr);
            writer.Finish();
            EXPECT_EQ(writer.Stray(), StrayMarkersOf(testing::MapPaletteCopy(picture)));
        }
        EXPECT_TRUE(ReadBytes(dir.File("map")) == old);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"map"});
    }
}

// Where the file cannot take the rows as they come (another hard link to it, which must see the
// new bytes; a device), the map is gathered whole and written at the end: the same bytes.
TEST(MapFileWriter, ATargetWrittenAtTheEndGetsTheSameMap) {
    const TempDir dir;
    WriteBytes(dir.File("in.bmp"), SceneBmp(MakeScene(131, 37, 40), 24, false));
    const Reference reference = ReferenceOf(dir.File("in.bmp"));
    for (const Road road : {Road::Kept, Road::Streamed}) {
        SCOPED_TRACE(NameOf(road));
        WriteBytes(dir.File("map.bmp"), {'o', 'l', 'd'});
        std::filesystem::remove(dir.File("link.bmp"));
        std::filesystem::create_hard_link(dir.File("map.bmp"), dir.File("link.bmp"));
        const Written w = Write(road, dir.File("in.bmp"), dir.File("map.bmp"), MapFormat::Bmp,
                                {131 * 5, 131 * 3});
        EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == reference.bmp);
        EXPECT_TRUE(ReadBytes(dir.File("link.bmp")) == reference.bmp);
        EXPECT_EQ(w.stray, reference.stray);
        EXPECT_EQ(std::filesystem::hard_link_count(dir.File("map.bmp")), 2u);
        if (::access("/dev/null", W_OK) == 0) {
            const Written nowhere =
                Write(road, dir.File("in.bmp"), "/dev/null", MapFormat::Bmp, {131 * 5, 131 * 3});
            EXPECT_EQ(nowhere.stray, reference.stray);
        }
    }
}

// Keeps every report of a step, and whether each came on the thread that asked for the map.
struct RecordedProgress final : Progress {
    void SetMaximum(int m) override {
        maximum = m;
        elsewhere |= std::this_thread::get_id() != caller;
    }
    void SetPosition(int p) override {
        positions.push_back(p);
        elsewhere |= std::this_thread::get_id() != caller;
    }
    // On the caller's thread, from 0 (or near it) up to the maximum, never back.
    void ExpectWholeRun(const char* step) const {
        SCOPED_TRACE(step);
        EXPECT_FALSE(elsewhere);
        ASSERT_GT(maximum, 0);
        ASSERT_GE(positions.size(), 2u);
        EXPECT_LE(positions.front(), maximum / 50);
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), maximum);
    }
    std::thread::id caller = std::this_thread::get_id();
    int maximum = -1;
    std::vector<int> positions;
    bool elsewhere = false;
};

// The bands are written on a thread of the writer's own; the progress of every road still comes
// on the caller's thread, from the start to the end, and the file is the one written without it.
TEST(MapFileWriter, ReportsItsProgressOnTheCallersThreadFromStartToEnd) {
    const TempDir dir;
    WriteBytes(dir.File("in.bmp"), BigPicture(24, false, SIZE_MAX));
    const Reference reference = ReferenceOf(dir.File("in.bmp"));
    for (const MapFormat format : {MapFormat::Bmp, MapFormat::Png})
        for (const Road road : kRoads) {
            SCOPED_TRACE(NameOf(road));
            SCOPED_TRACE(format == MapFormat::Png ? "PNG map" : "BMP map");
            RecordedProgress reading, writing;
            Write(road, dir.File("in.bmp"), dir.File("map"), format, {}, &reading, &writing);
            EXPECT_TRUE(ReadBytes(dir.File("map")) ==
                        (format == MapFormat::Png ? reference.png : reference.bmp));
            reading.ExpectWholeRun("reading and mapping");
            writing.ExpectWholeRun("writing");
        }
    // The import that the roads in place take reports its reading too, and reads the same.
    RasterImage plain, reported;
    ImportWaterImage(dir.File("in.bmp"), plain);
    RecordedProgress imported;
    ImportWaterImage(dir.File("in.bmp"), reported, imported);
    EXPECT_EQ(reported, plain);
    imported.ExpectWholeRun("reading");
}

} // namespace
} // namespace tidemoor
