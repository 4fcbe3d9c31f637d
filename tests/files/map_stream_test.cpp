// The batch conversion that reads a picture a band of rows at a time must write exactly the map
// that the import followed by the export writes, and fail exactly as they fail.
#include "BmpBuilder.h"
#include "SuiteFiles.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"
#include "model/map/MapCheck.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using testing::Bytes;

struct Outcome {
    std::vector<char> map;            // the file written, when it was written
    std::optional<std::string> error; // the message, when it failed
    bool operator==(const Outcome&) const = default;
};

std::vector<char> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename Convert> Outcome Run(const std::string& output, Convert convert) {
    try {
        convert();
        return {ReadAll(output), std::nullopt};
    } catch (const Exception& e) {
        return {{}, e.Message()};
    }
}

// Both ways on one input file.
void ExpectSameMap(const std::string& input, const testing::TempDir& dir) {
    const Outcome banded =
        Run(dir.File("banded.bmp"), [&] { ConvertFileToMap(input, dir.File("banded.bmp")); });
    const Outcome whole = Run(dir.File("whole.bmp"), [&] {
        RasterImage raster;
        ImportWaterImage(input, raster);
        ExportMap(raster, dir.File("whole.bmp"));
    });
    EXPECT_EQ(banded.error, whole.error) << input;
    EXPECT_TRUE(banded.map == whole.map) << input;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A picture of a few hundred colours, big enough to be read in several bands.
Bytes BigPicture(int bits, bool topDown, std::size_t keep) {
    const std::int32_t width = 2999, height = 3001;
    const std::size_t stride = (std::size_t(width) * bits / 8 + 3) / 4 * 4;
    std::mt19937 random(99);
    std::vector<std::uint32_t> colours(300);
    for (std::uint32_t& c : colours)
        c = std::uint32_t(random());
    Bytes pixels(stride * height);
    for (std::size_t row = 0; row < std::size_t(height); ++row)
        for (std::size_t x = 0; x < std::size_t(width); ++x) {
            const std::uint32_t c = colours[random() % colours.size()];
            for (int k = 0; k < bits / 8; ++k)
                pixels[row * stride + x * (bits / 8) + std::size_t(k)] = std::uint8_t(c >> (8 * k));
        }
    Bytes file = testing::Bmp(
        {.header = testing::InfoHeader(
             {.width = width, .height = topDown ? -height : height, .bits = std::uint16_t(bits)}),
         .pixels = pixels});
    if (keep < file.size())
        file.erase(file.begin() + std::ptrdiff_t(keep), file.end());
    return file;
}

TEST(BandedConversion, WritesTheMapOfTheImportAndExportForPicturesOfSeveralBands) {
    struct Case {
        const char* name;
        int bits;
        bool topDown;
        std::size_t keep; // bytes of the file kept: a picture cut short in its second band
    };
    const Case cases[] = {
        {"24-bit bottom-up", 24, false, SIZE_MAX},
        {"24-bit top-down", 24, true, SIZE_MAX},
        {"32-bit cut short", 32, false, 30'000'000},
        {"24-bit top-down cut short", 24, true, 25'000'000},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.File("in.bmp"), BigPicture(c.bits, c.topDown, c.keep));
        ExpectSameMap(dir.File("in.bmp"), dir);
    }
}

TEST(BandedConversion, WritesTheSameMapOrFailsTheSameWayForEveryFileOfTheSuites) {
    const testing::TempDir dir;
    const std::vector<std::filesystem::path> inputs =
        testing::SuiteAndCorpusBmps(TIDEMOOR_BMPSUITE_DIR, TIDEMOOR_WRITERS_DIR, dir);
    ASSERT_GT(inputs.size(), 2u);
    for (const auto& input : inputs)
        ExpectSameMap(input.string(), dir);
}

// An 8-bit top-down picture whose table holds land, water and the eight marker colours (index
// 2 + direction): the blocks of markers given, the rest land with a water stripe.
struct MarkerBlock {
    std::int32_t x, y, width, height;
    int direction; // -1: each pixel's direction is (x + y) % 8
    bool hollow;   // only the block's border: a ring, which is not stray
};
Bytes MarkerPicture(std::int32_t width, std::int32_t height, const std::vector<MarkerBlock>& blocks,
                    DirectionCounts& stray) {
    std::vector<TColor> table{clWhite, clBlue};
    for (const WaveDirection& d : kWaveDirections)
        table.push_back(d.markerColor);
    const std::size_t stride = (std::size_t(width) + 3) / 4 * 4;
    Bytes pixels(stride * std::size_t(height), 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            pixels[std::size_t(y) * stride + std::size_t(x)] = (x / 5) % 3 == 0 ? 1 : 0;
    stray = {};
    for (const MarkerBlock& b : blocks)
        for (std::int32_t y = b.y; y < b.y + b.height; ++y)
            for (std::int32_t x = b.x; x < b.x + b.width; ++x) {
                const bool border =
                    x == b.x || y == b.y || x == b.x + b.width - 1 || y == b.y + b.height - 1;
                if (b.hollow && !border)
                    continue;
                const int d = b.direction >= 0 ? b.direction : (x + y) % 8;
                pixels[std::size_t(y) * stride + std::size_t(x)] = std::uint8_t(2 + d);
                if (!b.hollow)
                    ++stray[std::size_t(d)];
            }
    return testing::Bmp(
        {.header = testing::InfoHeader({.width = width, .height = -height, .bits = 8}),
         .table = testing::Table(table),
         .pixels = pixels});
}

// The stray markers the conversion finds while it writes are those of the map it wrote, and
// asking for them changes nothing in the file; blocks of markers lie across the border of the
// bands the picture is read in (2048 rows of 4096), at its edges and in its last rows.
TEST(BandedConversion, FindsTheStrayMarkersOfTheMapItWrites) {
    struct Case {
        const char* name;
        std::int32_t width, height;
        std::vector<MarkerBlock> blocks;
    };
    const Case cases[] = {
        {"no markers", 37, 29, {}},
        {"a ring of markers alone", 37, 29, {{4, 4, 3, 3, 2, true}}},
        {"a square and a ring", 37, 29, {{4, 4, 3, 3, 2, false}, {20, 10, 5, 4, 6, true}}},
        {"a block filling the picture", 5, 4, {{0, 0, 5, 4, -1, false}}},
        {"blocks across the bands' border, at the edges and at the end",
         4096,
         2100,
         {{0, 2046, 3, 3, 0, false},
          {4093, 2047, 3, 4, 5, false},
          {100, 2097, 3, 3, -1, false},
          {2000, 2046, 3, 3, 3, true},
          {300, 0, 64, 5, -1, false}}},
    };
    const testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectionCounts expected{};
        WriteBytes(dir.File("in.bmp"), MarkerPicture(c.width, c.height, c.blocks, expected));
        DirectionCounts stray{};
        stray.fill(99);
        const RasterImage map = ConvertFileToMap(dir.File("in.bmp"), dir.File("looked.bmp"),
                                                 MapFormat::Bmp, nullptr, nullptr, nullptr, &stray);
        ConvertFileToMap(dir.File("in.bmp"), dir.File("plain.bmp"));
        EXPECT_EQ(stray, expected);
        EXPECT_EQ(StrayMarkersOf(map), expected);
        EXPECT_TRUE(ReadAll(dir.File("looked.bmp")) == ReadAll(dir.File("plain.bmp")));
    }
    // A write that fails fails as it does without the look, which has ended by then.
    DirectionCounts stray{};
    try {
        ConvertFileToMap(dir.File("in.bmp"), dir.File("no/such/folder/map.bmp"), MapFormat::Bmp,
                         nullptr, nullptr, nullptr, &stray);
        ADD_FAILURE() << "the write into a missing folder succeeded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Kind(), ErrorKind::CannotCreate);
    }
}

// Keeps every report of a step.
struct RecordedProgress final : Progress {
    void SetMaximum(int m) override { maximum = m; }
    void SetPosition(int p) override { positions.push_back(p); }
    // From 0 (or near it) up to the maximum, never back.
    void ExpectWholeRun(const char* step) const {
        SCOPED_TRACE(step);
        ASSERT_GT(maximum, 0);
        ASSERT_GE(positions.size(), 2u);
        EXPECT_LE(positions.front(), maximum / 50);
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_EQ(positions.back(), maximum);
    }
    int maximum = -1;
    std::vector<int> positions;
};

// The steps that report their progress to the batch tool's terminal line give the same picture,
// map and file as without, and each report runs from the start to the end.
TEST(Progress, ReportingStepsChangeNothingAndRunFromStartToEnd) {
    const testing::TempDir dir;
    const std::string input = dir.File("in.bmp");
    WriteBytes(input, BigPicture(24, false, SIZE_MAX));

    RecordedProgress reading, writing;
    ConvertFileToMap(input, dir.File("banded.bmp"), MapFormat::Bmp, &reading, &writing);
    ConvertFileToMap(input, dir.File("plain.bmp"));
    EXPECT_TRUE(ReadAll(dir.File("banded.bmp")) == ReadAll(dir.File("plain.bmp")));
    reading.ExpectWholeRun("reading and mapping");
    writing.ExpectWholeRun("writing");

    RasterImage plain, reported;
    ImportWaterImage(input, plain);
    RecordedProgress imported;
    ImportWaterImage(input, reported, imported);
    EXPECT_EQ(reported, plain);
    imported.ExpectWholeRun("reading");

    RecordedProgress mapping, written;
    ConvertToMapPalette(reported, mapping);
    ConvertToMapPalette(plain);
    EXPECT_EQ(reported, plain);
    mapping.ExpectWholeRun("mapping");
    WriteMapFile(reported, dir.File("written.bmp"), MapFormat::Bmp, &written);
    EXPECT_TRUE(ReadAll(dir.File("written.bmp")) == ReadAll(dir.File("plain.bmp")));
    written.ExpectWholeRun("writing");
}

} // namespace
} // namespace tidemoor
