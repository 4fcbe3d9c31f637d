// The batch conversion that reads a picture a band of rows at a time must write exactly the map
// that the import followed by the export writes, and fail exactly as they fail.
#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"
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
    std::vector<std::filesystem::path> inputs;
    for (const char* folder : {"g", "q", "b", "x"}) {
        const std::filesystem::path suite = std::filesystem::path(TIDEMOOR_BMPSUITE_DIR) / folder;
        if (std::filesystem::is_directory(suite))
            for (const auto& f : std::filesystem::directory_iterator(suite))
                inputs.push_back(f.path());
    }
    for (const auto& f : std::filesystem::recursive_directory_iterator(TIDEMOOR_WRITERS_DIR))
        if (f.path().extension() == ".bmp")
            inputs.push_back(f.path());
    ASSERT_FALSE(inputs.empty());
    const testing::TempDir dir;
    WriteBytes(dir.File("empty.bmp"), {});
    inputs.push_back(dir.File("empty.bmp"));
    inputs.push_back(dir.File("missing.bmp"));
    for (const auto& input : inputs)
        ExpectSameMap(input.string(), dir);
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
