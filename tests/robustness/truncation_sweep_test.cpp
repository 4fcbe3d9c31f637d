// Every prefix of a picture file must read without a crash: as the picture with the part the
// file no longer holds left zero, or with one of the reader's messages and an empty raster.
#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

const std::string kReadError = "Stream read error";
const std::string kNotValid = "Bitmap image is not valid";

// Pixel bytes that differ from their neighbours and are seldom zero, so a byte that went
// missing shows.
Bytes PixelBytes(std::size_t count) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i)
        b[i] = std::uint8_t(1 + (i * 37 + 11) % 255);
    return b;
}

// Colours without black, so a decoded run-length pixel is never zero.
const std::vector<TColor> kTable{0xF0E0D0, 0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0x010101,
                                 0x808080, 0xFFFFFF, 0x00C0FF, 0x405060, 0x7F7F7F, 0x202020,
                                 0x102030, 0x332211, 0xABCDEF, 0x0A0B0C};

std::vector<TColor> TableOf(std::size_t n) {
    return {kTable.begin(), kTable.begin() + std::ptrdiff_t(n)};
}

struct Sample {
    const char* name;
    Bytes file;
    std::size_t pixelsAt; // where the pixel data starts: every shorter prefix lacks a header part
    bool rle;
};

Sample Uncompressed(const char* name, const Bytes& header, const Bytes& masks, const Bytes& table,
                    std::size_t pixelBytes) {
    const Bytes file =
        Bmp({.header = header, .masks = masks, .table = table, .pixels = PixelBytes(pixelBytes)});
    return {name, file, file.size() - pixelBytes, false};
}

Sample RunLength(const char* name, const Info& info, const Bytes& table, const Bytes& data) {
    Info i = info;
    i.sizeImage = std::uint32_t(data.size());
    const Bytes file = Bmp({.header = InfoHeader(i), .table = table, .pixels = data});
    return {name, file, file.size() - data.size(), true};
}

// A handful of small files: each header form, each depth, bit fields, top-down rows and both
// run-length encodings.
std::vector<Sample> Samples() {
    const ChannelMasks m565{0xF800, 0x07E0, 0x001F};
    const ChannelMasks mRgba{0xFF000000, 0x00FF0000, 0x0000FF00};
    return {
        Uncompressed("core4", CoreHeader(5, 3, 4), {}, Table(kTable, true), 4 * 3),
        Uncompressed("core24", CoreHeader(3, 2, 24), {}, {}, 12 * 2),
        Uncompressed("info1", InfoHeader({.width = 9, .height = 3, .bits = 1, .clrUsed = 2}), {},
                     Table(TableOf(2)), 4 * 3),
        Uncompressed("info8TopDown",
                     InfoHeader({.width = 5, .height = -3, .bits = 8, .clrUsed = 5}), {},
                     Table(TableOf(5)), 8 * 3),
        Uncompressed("info24", InfoHeader({.width = 3, .height = 3, .bits = 24}), {}, {}, 12 * 3),
        Uncompressed("info16", InfoHeader({.width = 3, .height = 2, .bits = 16}), {}, {}, 8 * 2),
        Uncompressed("info32WithSizeImage",
                     InfoHeader({.width = 2, .height = 2, .bits = 32, .sizeImage = 16}), {}, {},
                     16),
        Uncompressed("bitFields16",
                     InfoHeader({.width = 3, .height = 2, .bits = 16, .compression = 3}),
                     Masks(m565), {}, 8 * 2),
        Uncompressed("v4BitFields32",
                     InfoHeader({.width = 3,
                                 .height = 2,
                                 .bits = 32,
                                 .compression = 3,
                                 .headerSize = 108,
                                 .masks = mRgba}),
                     {}, {}, 12 * 2),
        Uncompressed(
            "v5Indexed8",
            InfoHeader({.width = 3, .height = 2, .bits = 8, .clrUsed = 3, .headerSize = 124}), {},
            Table(TableOf(3)), 4 * 2),
        RunLength("rle8", {.width = 6, .height = 4, .bits = 8, .compression = 1, .clrUsed = 4},
                  Table(TableOf(4)), {3, 1,             // a run
                                      0, 3, 2, 0, 1, 0, // an absolute run, padded
                                      0, 0,             // end of line
                                      0, 2, 1, 1,       // delta
                                      2, 3, 0, 0,       // run, end of line
                                      0, 4, 3, 2, 1, 0, // absolute run of four
                                      0, 1}),           // end of picture
        RunLength("rle8TopDown",
                  {.width = 4, .height = -3, .bits = 8, .compression = 1, .clrUsed = 4},
                  Table(TableOf(4)), {4, 2, 0, 0, 0, 5, 1, 2, 3, 0, 1, 0, 2, 3, 0, 1}),
        RunLength("rle4", {.width = 7, .height = 3, .bits = 4, .compression = 2, .clrUsed = 6},
                  Table(TableOf(6)),
                  {5, 0x12, 0,    0,                // nibble run, end of line
                   0, 3,    0x34, 0x50,             // absolute run of three
                   0, 0,                            // end of line
                   0, 5,    0x01, 0x23, 0x40, 0x00, // absolute run of five, padded
                   0, 2,    1,    0,    2,    0x45, // delta, run
                   0, 1}),
    };
}

struct Outcome {
    std::string message; // empty when the read succeeded
    RasterImage raster;
};

Outcome Read(const Bytes& bytes) {
    Outcome out;
    out.raster = RasterImage(1, 1, 24); // not empty, so a failure has something to empty
    try {
        ReadBmp(bytes, out.raster);
    } catch (const Exception& e) {
        out.message = e.Message();
    }
    return out;
}

Bytes Prefix(const Bytes& file, std::size_t n) {
    return {file.begin(), file.begin() + std::ptrdiff_t(n)};
}

bool AllZero(const RasterImage& r, std::int32_t x, std::int32_t y) {
    return r.ReadRaw(x, y) == 0;
}

void PrintTo(const Sample& c, std::ostream* os) {
    *os << c.name;
}

class TruncationSweep : public ::testing::TestWithParam<Sample> {};

TEST_P(TruncationSweep, EveryPrefixReadsOrFailsCleanly) {
    const Sample& s = GetParam();
    const Outcome full = Read(s.file);
    ASSERT_EQ(full.message, "") << "the whole file must read";
    ASSERT_FALSE(full.raster.IsEmpty());

    RasterImage previous;
    for (std::size_t n = 0; n <= s.file.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const Outcome cut = Read(Prefix(s.file, n));
        if (n == 0) {
            EXPECT_EQ(cut.message, "");
            EXPECT_TRUE(cut.raster.IsEmpty());
            continue;
        }
        if (n < s.pixelsAt) {
            // The headers, masks or colour table are incomplete.
            EXPECT_EQ(cut.message, kReadError);
            EXPECT_EQ(cut.raster, RasterImage());
            continue;
        }
        ASSERT_EQ(cut.message, "");
        ASSERT_EQ(cut.raster.Width(), full.raster.Width());
        ASSERT_EQ(cut.raster.Height(), full.raster.Height());
        ASSERT_EQ(cut.raster.BitsPerPixel(), full.raster.BitsPerPixel());
        if (!s.rle) {
            // Exactly the picture of the whole file with the missing bytes zero.
            Bytes zeroed = s.file;
            std::fill(zeroed.begin() + std::ptrdiff_t(n), zeroed.end(), std::uint8_t(0));
            EXPECT_EQ(cut.raster, Read(zeroed).raster);
            continue;
        }
        // Run-length data: each pixel is decoded as in the whole file or not at all, and a
        // longer prefix keeps every pixel a shorter one decoded.
        int differ = 0, lost = 0;
        for (std::int32_t y = 0; y < cut.raster.Height(); ++y)
            for (std::int32_t x = 0; x < cut.raster.Width(); ++x) {
                if (!AllZero(cut.raster, x, y) &&
                    cut.raster.ReadRaw(x, y) != full.raster.ReadRaw(x, y))
                    ++differ;
                if (!previous.IsEmpty() && !AllZero(previous, x, y) && AllZero(cut.raster, x, y))
                    ++lost;
            }
        EXPECT_EQ(differ, 0) << "pixels that differ from the whole file's picture";
        EXPECT_EQ(lost, 0) << "pixels that a shorter prefix had decoded";
        previous = cut.raster;
    }
    if (s.rle) {
        EXPECT_EQ(previous, full.raster) << "the whole file is the last prefix";
    }
}

// The file road gives what the memory road gives, prefix by prefix.
TEST_P(TruncationSweep, FilesOnDiskReadAsTheSameBytesInMemory) {
    const Sample& s = GetParam();
    TempDir dir;
    const std::string path = dir.File("cut.bmp");
    for (std::size_t n = 0; n <= s.file.size(); ++n) {
        SCOPED_TRACE("prefix of " + std::to_string(n) + " bytes");
        const Bytes prefix = Prefix(s.file, n);
        WriteBytes(path, prefix);
        const Outcome memory = Read(prefix);
        RasterImage fromDisk(1, 1, 24);
        std::string message;
        try {
            ImportWaterImage(path, fromDisk);
        } catch (const Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, memory.message);
        EXPECT_EQ(fromDisk, memory.raster);
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, TruncationSweep, ::testing::ValuesIn(Samples()),
                         [](const auto& info) { return std::string(info.param.name); });

// The conformance suite's files, good and bad, cut short: no crash, and a failure carries one of
// the reader's messages and leaves the raster empty. Every prefix of the first 2 KiB is tried,
// then every 61st byte and the last.
TEST(TruncationSweep, SuiteFilesCutShortReadOrFailCleanly) {
    const std::filesystem::path suite(TIDEMOOR_BMPSUITE_DIR);
    if (!std::filesystem::is_directory(suite / "g"))
        GTEST_SKIP() << "the BMP suite is not at " << suite;
    int files = 0;
    for (const char* folder : {"g", "q", "b", "x"}) {
        if (!std::filesystem::is_directory(suite / folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(suite / folder)) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            const Bytes file = ReadBytes(entry.path().string());
            for (std::size_t n = 0; n < file.size(); n += n < 2048 ? 1 : 61) {
                const Outcome cut = Read(Prefix(file, n));
                if (cut.message.empty())
                    continue;
                EXPECT_TRUE(cut.message == kReadError || cut.message == kNotValid)
                    << entry.path() << " cut at " << n << ": " << cut.message;
                EXPECT_EQ(cut.raster, RasterImage()) << entry.path() << " cut at " << n;
            }
        }
    }
    EXPECT_GT(files, 50) << "the suite looks incomplete";
}

} // namespace
} // namespace tidemoor
