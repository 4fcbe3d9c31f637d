// The map file written a band at a time without the map held whole (the batch tool's conversion
// without steps) must hold exactly the bytes of the export of the picture in memory, find the
// stray markers of that map, whatever the bands, and fail as the export fails: an unreadable
// picture or a failed write leaves an existing file as it was and nothing beside it.
#include "BandedRows.h"
#include "BmpBuilder.h"
#include "InChild.h"
#include "SuiteFiles.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureFileRows.h"
#include "model/files/PictureImport.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"
#include "model/map/StreamedMapFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// What the export of the picture in memory writes, and the counts of its map.
struct Reference {
    Bytes file;
    MapCounts counts;
};
Reference ExportInMemory(const std::string& input, const std::string& output) {
    RasterImage raster;
    ImportWaterImage(input, raster);
    ExportMap(raster, output);
    return {ReadBytes(output), CountMap(raster)};
}

TEST(StreamedMapFile, WritesTheMapOfTheExportInMemoryAndItsStrayMarkersWhateverTheBands) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::size_t colours; // of the scene: a table's size for the indexed formats
        int bits;
        bool topDown = false;
        bool rle = false;
        bool png = false;
    };
    const Case cases[] = {
        {"1-bit", 131, 37, 2, 1},
        {"4-bit", 131, 37, 16, 4},
        {"8-bit", 131, 37, 40, 8},
        {"8-bit top-down", 70, 41, 40, 8, true},
        {"8-bit run-length", 131, 37, 40, 8, false, true},
        {"8-bit PNG", 67, 37, 40, 8, false, false, true},
        {"16-bit", 131, 37, 40, 16},
        {"24-bit", 131, 37, 40, 24},
        {"24-bit top-down", 65, 40, 40, 24, true},
        {"32-bit", 67, 37, 40, 32},
        {"8-bit, three columns and more rows than a band of the map holds", 3, 70000, 40, 8},
    };
    // Rows a band of the picture holds as it is read, and rows of the map mapped at a time: one
    // row each, bands of the picture across the map's and the other way round, and the defaults.
    const std::pair<std::int32_t, std::int32_t> bandings[] = {{1, 1}, {5, 3}, {2, 7}, {0, 0}};
    const TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene scene = MakeScene(c.width, c.height, c.colours);
        const std::string input = dir.File(c.png ? "in.png" : "in.bmp");
        WriteBytes(input, c.png ? ScenePng(scene) : SceneBmp(scene, c.bits, c.topDown, c.rle));
        const Reference reference = ExportInMemory(input, dir.File("whole.bmp"));
        // The scene holds what it is meant to: stray clusters, and markers that are not stray.
        ASSERT_GT(Total(reference.counts.stray), 0u);
        ASSERT_GT(Total(reference.counts.markers), Total(reference.counts.stray));

        for (const auto& [pictureRows, mapRows] : bandings) {
            // The tall picture in the default bands alone: tens of thousands of bands of a few
            // rows would take seconds of system calls.
            if (c.height > 1000 && pictureRows > 0)
                continue;
            SCOPED_TRACE(::testing::Message() << pictureRows << " and " << mapRows << " rows");
            PictureFileRows rows(input, pictureRows > 0 ? std::int64_t(c.width) * pictureRows
                                                        : PictureFileRows::kBandPixels);
            DirectionCounts stray;
            stray.fill(99);
            WriteStreamedMapFile(rows, dir.File("banded.bmp"), {}, &stray,
                                 mapRows > 0 ? std::int64_t(c.width) * mapRows
                                             : kStreamedMapBandPixels);
            EXPECT_TRUE(ReadBytes(dir.File("banded.bmp")) == reference.file);
            EXPECT_EQ(stray, reference.counts.stray);
        }
        // Without the look for stray markers: the same file.
        PictureFileRows rows(input, std::int64_t(c.width) * (c.height > 1000 ? 5000 : 5));
        WriteStreamedMapFile(rows, dir.File("unlooked.bmp"), {}, nullptr,
                             std::int64_t(c.width) * (c.height > 1000 ? 3000 : 3));
        EXPECT_TRUE(ReadBytes(dir.File("unlooked.bmp")) == reference.file);
        // The batch tool's call, as a BMP and as a PNG map.
        DirectionCounts stray{};
        RowsHeld held;
        ConvertFileToMapFile(input, dir.File("tool.bmp"), MapFormat::Bmp, nullptr, nullptr, &held,
                             &stray);
        EXPECT_TRUE(ReadBytes(dir.File("tool.bmp")) == reference.file);
        EXPECT_EQ(stray, reference.counts.stray);
        EXPECT_EQ(held.held, c.height);
        EXPECT_EQ(held.height, c.height);
        ConvertFileToMapFile(input, dir.File("tool.png"), MapFormat::Png);
        ConvertFileToMap(input, dir.File("whole.png"), MapFormat::Png);
        EXPECT_TRUE(ReadBytes(dir.File("tool.png")) == ReadBytes(dir.File("whole.png")));
    }
}

// Every file of the suites and the writers' corpus, good or bad, and a missing and an empty one:
// the same map or the same failure as the road that keeps the map, the same stray markers, and
// after a failure the file that stood at the target as it was, alone in its folder.
TEST(StreamedMapFile, WritesTheSameMapOrFailsTheSameWayAsTheRoadThatKeepsTheMap) {
    const TempDir pictures;
    const std::vector<std::filesystem::path> inputs =
        SuiteAndCorpusBmps(TIDEMOOR_BMPSUITE_DIR, TIDEMOOR_WRITERS_DIR, pictures);
    ASSERT_GT(inputs.size(), 2u);
    const Bytes old{'o', 'l', 'd'};
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.string());
        const TempDir kept, streamed;
        auto run = [&](const TempDir& dir, auto convert) -> std::optional<std::string> {
            WriteBytes(dir.File("map.bmp"), old);
            try {
                convert(dir.File("map.bmp"));
                return std::nullopt;
            } catch (const Exception& e) {
                EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == old);
                return e.Message();
            }
        };
        DirectionCounts keptStray{}, streamedStray{};
        keptStray.fill(7);
        streamedStray.fill(9);
        const auto keptError = run(kept, [&](const std::string& out) {
            ConvertFileToMap(input.string(), out, MapFormat::Bmp, nullptr, nullptr, nullptr,
                             &keptStray);
        });
        const auto streamedError = run(streamed, [&](const std::string& out) {
            PictureFileRows rows(input.string(), 3000);
            WriteStreamedMapFile(rows, out, {}, &streamedStray, 2000);
        });
        EXPECT_EQ(streamedError, keptError);
        EXPECT_TRUE(ReadBytes(streamed.File("map.bmp")) == ReadBytes(kept.File("map.bmp")));
        if (!keptError) {
            EXPECT_EQ(streamedStray, keptStray);
        }
        EXPECT_EQ(streamed.Names(), std::vector<std::string>{"map.bmp"});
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

// What one streamed write of picture into path reported.
std::string WritePicture(const RasterImage& picture, const std::string& path,
                         int failAfter = 1000) {
    BandedRows rows(picture, 4, failAfter);
    DirectionCounts stray{};
    try {
        WriteStreamedMapFile(rows, path, {}, &stray, 131 * 3);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "written, " + std::to_string(Total(stray)) + " stray";
}

TEST(StreamedMapFile, AFailedWriteOrReadLeavesTheOldFileAndNothingBesideIt) {
    const Bytes old{'o', 'l', 'd'};
    const RasterImage picture = ScenePicture();
    {
        // Nothing fails: the whole file, and the stray markers of its map.
        const TempDir dir;
        RasterImage map = picture;
        ConvertToMapPalette(map);
        EXPECT_EQ(WritePicture(picture, dir.File("map.bmp")),
                  "written, " + std::to_string(Total(StrayMarkersOf(map))) + " stray");
        EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == EncodeMapFile(map));
    }
    // 1078 bytes of head, then 132 bytes a row, the top rows (the file's last) written first: the
    // limits fail the head, the first band written and a band in the middle.
    for (rlim_t limit : {rlim_t(100), rlim_t(1078 + 132 * 35), rlim_t(1078 + 132 * 15)}) {
        SCOPED_TRACE(limit);
        const TempDir dir;
        WriteBytes(dir.File("map.bmp"), old);
        EXPECT_EQ(
            UnderFileSizeLimit(limit, [&] { return WritePicture(picture, dir.File("map.bmp")); }),
            "Stream write error");
        EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == old);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
    }
    for (int failAfter : {0, 1, 5}) {
        SCOPED_TRACE(failAfter);
        const TempDir dir;
        WriteBytes(dir.File("map.bmp"), old);
        EXPECT_EQ(WritePicture(picture, dir.File("map.bmp"), failAfter), "Stream read error");
        EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == old);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"map.bmp"});
    }
}

// Where the file cannot take the rows as they come (another hard link to it, which must see the
// new bytes; a device), the map is gathered whole and written at the end: the same bytes.
TEST(StreamedMapFile, ATargetWrittenAtTheEndGetsTheSameMap) {
    const TempDir dir;
    const Scene scene = MakeScene(131, 37, 40);
    WriteBytes(dir.File("in.bmp"), SceneBmp(scene, 24, false));
    const Reference reference = ExportInMemory(dir.File("in.bmp"), dir.File("whole.bmp"));
    WriteBytes(dir.File("map.bmp"), {'o', 'l', 'd'});
    std::filesystem::create_hard_link(dir.File("map.bmp"), dir.File("link.bmp"));
    DirectionCounts stray{};
    PictureFileRows rows(dir.File("in.bmp"), 131 * 5);
    WriteStreamedMapFile(rows, dir.File("map.bmp"), {}, &stray, 131 * 3);
    EXPECT_TRUE(ReadBytes(dir.File("map.bmp")) == reference.file);
    EXPECT_TRUE(ReadBytes(dir.File("link.bmp")) == reference.file);
    EXPECT_EQ(stray, reference.counts.stray);
    EXPECT_EQ(std::filesystem::hard_link_count(dir.File("map.bmp")), 2u);

    if (::access("/dev/null", W_OK) == 0) {
        DirectionCounts nowhere{};
        PictureFileRows again(dir.File("in.bmp"), 131 * 5);
        WriteStreamedMapFile(again, "/dev/null", {}, &nowhere, 131 * 3);
        EXPECT_EQ(nowhere, reference.counts.stray);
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
    std::thread::id caller = std::this_thread::get_id();
    int maximum = -1;
    std::vector<int> positions;
    bool elsewhere = false;
};

// The bands are written on a thread of the writer's own; the progress still comes on the caller's
// thread, from the start to the end, never back.
TEST(StreamedMapFile, ReportsItsProgressOnTheCallersThreadFromStartToEnd) {
    const TempDir dir;
    WriteBytes(dir.File("in.bmp"), SceneBmp(MakeScene(131, 37, 40), 24, false));
    RecordedProgress reading, writing;
    PictureFileRows rows(dir.File("in.bmp"), 131 * 4);
    WriteStreamedMapFile(rows, dir.File("map.bmp"), {&reading, &writing}, nullptr, 131 * 3);
    for (const RecordedProgress* p : {&reading, &writing}) {
        SCOPED_TRACE(p == &reading ? "reading" : "writing");
        EXPECT_FALSE(p->elsewhere);
        ASSERT_GT(p->maximum, 0);
        ASSERT_GE(p->positions.size(), 2u);
        EXPECT_EQ(p->positions.front(), 0);
        EXPECT_TRUE(std::is_sorted(p->positions.begin(), p->positions.end()));
        EXPECT_EQ(p->positions.back(), p->maximum);
    }
}

} // namespace
} // namespace tidemoor
