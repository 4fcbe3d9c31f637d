#include "AddressSpace.h"
#include "BmpBuilder.h"
#include "TempDir.h"

#include "model/codecs/BmpCodec.h"
#include "model/core/Exceptions.h"
#include "model/files/PictureImport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tidemoor {
namespace {

using namespace tidemoor::testing;

// Deterministic bytes for the fixtures' pixels.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next(std::uint32_t below) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % below;
    }

private:
    std::uint32_t state_;
};

const std::vector<TColor> kSixteen{clWhite,  clBlue,   clRed,    0x123456, 0x00FF00, 0xABCDEF,
                                   0x808080, 0x010203, 0xFF00FF, 0x00FFFF, 0x654321, 0x0A0B0C,
                                   0x7F7F00, 0x330066, 0xC0FFEE, 0x999999};

// An uncompressed file of random pixel bytes, each row padded with zeros.
Bytes Uncompressed(Info info, std::uint32_t seed, const Bytes& table = {}) {
    const std::size_t stride = std::size_t(RasterImage::StrideFor(info.width, info.bits));
    const std::size_t used = (std::size_t(info.width) * info.bits + 7) / 8;
    Noise noise(seed);
    std::vector<Bytes> rows(std::size_t(std::abs(info.height)));
    for (Bytes& row : rows)
        for (std::size_t i = 0; i < used; ++i)
            row.push_back(std::uint8_t(noise.Next(256)));
    Bytes masks;
    if (info.compression == 3 && info.headerSize < 52)
        masks = Masks(info.masks);
    return Bmp(
        {.header = InfoHeader(info), .masks = masks, .table = table, .pixels = Rows(rows, stride)});
}

// Run-length data for a width x rows picture of random indices below 16: encoded runs, absolute
// runs, deltas along the row, runs clipped at its end, an end of line per row and the end of the
// bitmap. absoluteOnly gives long absolute runs, so the data is long.
Bytes RleData(int bits, std::int32_t width, std::int32_t rows, std::uint32_t seed,
              bool absoluteOnly = false) {
    Noise noise(seed);
    Bytes d;
    for (std::int32_t y = 0; y < rows; ++y) {
        std::int32_t x = 0;
        while (x < width) {
            const std::uint32_t kind = absoluteOnly ? 1 : noise.Next(5);
            const auto left = std::uint32_t(width - x);
            if (kind == 1 && left >= 3) {
                const std::uint32_t n = 3 + noise.Next(std::min<std::uint32_t>(left, 255) - 2);
                d.push_back(0);
                d.push_back(std::uint8_t(n));
                const std::size_t bytes = bits == 4 ? (n + 1) / 2 : n;
                for (std::size_t i = 0; i < bytes; ++i)
                    d.push_back(bits == 4 ? std::uint8_t(noise.Next(256))
                                          : std::uint8_t(noise.Next(16)));
                if (bytes & 1)
                    d.push_back(0);
                x += std::int32_t(n);
            } else if (kind == 2 && left > 4) {
                const std::uint32_t dx = 1 + noise.Next(3);
                d.insert(d.end(), {0, 2, std::uint8_t(dx), 0});
                x += std::int32_t(dx);
            } else {
                // May run past the row's end, which clips it.
                const std::uint32_t n = 1 + noise.Next(std::min<std::uint32_t>(left + 3, 40));
                d.push_back(std::uint8_t(n));
                d.push_back(bits == 4 ? std::uint8_t(noise.Next(256))
                                      : std::uint8_t(noise.Next(16)));
                x += std::int32_t(n);
            }
        }
        d.insert(d.end(), {0, 0});
    }
    d.insert(d.end(), {0, 1});
    return d;
}

Bytes Rle(int bits, std::int32_t width, std::int32_t height, const Bytes& data) {
    return Bmp({.header = InfoHeader({.width = width,
                                      .height = height,
                                      .bits = std::uint16_t(bits),
                                      .compression = bits == 8 ? 1u : 2u,
                                      .clrUsed = 16}),
                .table = Table(kSixteen),
                .pixels = data});
}

Bytes Cut(Bytes file, std::size_t dropped) {
    file.erase(file.end() - std::ptrdiff_t(dropped), file.end());
    return file;
}

RasterImage FullRead(const Bytes& file) {
    RasterImage r;
    ReadBmp(file, r);
    return r;
}

PicturePreview Preview(const Bytes& file, std::int32_t side) {
    SpanSource source(file);
    return PreviewBmp(source, side);
}

// The preview must be the full read sampled by the stated rule.
void ExpectSampledFullRead(const PicturePreview& preview, const RasterImage& full,
                           std::int32_t side) {
    ASSERT_EQ(preview.width, full.Width());
    ASSERT_EQ(preview.height, full.Height());
    const std::int32_t longest = std::max(full.Width(), full.Height());
    const RasterImage& thumb = preview.thumbnail;
    ASSERT_EQ(thumb.Width(), PreviewLength(full.Width(), longest, side));
    ASSERT_EQ(thumb.Height(), PreviewLength(full.Height(), longest, side));
    ASSERT_LE(std::max(thumb.Width(), thumb.Height()), side);
    for (std::int32_t j = 0; j < thumb.Height(); ++j)
        for (std::int32_t i = 0; i < thumb.Width(); ++i) {
            const std::int32_t x = PreviewSample(i, thumb.Width(), full.Width());
            const std::int32_t y = PreviewSample(j, thumb.Height(), full.Height());
            ASSERT_EQ(thumb.ReadPixel(i, j), full.ReadPixel(x, y))
                << "thumbnail (" << i << ", " << j << ") = picture (" << x << ", " << y << ")";
        }
}

TEST(BmpPreview, ThumbnailLengthsAndSamples) {
    struct Case {
        std::int32_t width, height, side, thumbWidth, thumbHeight;
    };
    for (const Case& c : std::vector<Case>{
             {160, 100, 160, 160, 100}, // fits: 1:1
             {3, 2, 160, 3, 2},
             {320, 100, 160, 160, 50},
             {2338, 1614, 160, 160, 110}, // 110.45 rounds down
             {1614, 2338, 160, 110, 160},
             {1000, 3, 160, 160, 1}, // never below one pixel
             {161, 161, 160, 160, 160},
             {999, 1001, 10, 10, 10}, // 9.98 rounds up
         }) {
        const std::int32_t longest = std::max(c.width, c.height);
        EXPECT_EQ(PreviewLength(c.width, longest, c.side), c.thumbWidth)
            << c.width << "x" << c.height;
        EXPECT_EQ(PreviewLength(c.height, longest, c.side), c.thumbHeight)
            << c.width << "x" << c.height;
    }
    // The centre of each thumbnail pixel, rounded down; 1:1 is the identity.
    EXPECT_EQ(PreviewSample(0, 160, 320), 1);
    EXPECT_EQ(PreviewSample(159, 160, 320), 319);
    EXPECT_EQ(PreviewSample(0, 3, 10), 1);
    EXPECT_EQ(PreviewSample(1, 3, 10), 5);
    EXPECT_EQ(PreviewSample(2, 3, 10), 8);
    for (std::int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(PreviewSample(i, 7, 7), i);
}

TEST(BmpPreview, EqualsTheFullReadSampled) {
    const Bytes bottomUp24 = Uncompressed({.width = 37, .height = 23, .bits = 24}, 1);
    const Bytes rle8 = Rle(8, 41, 29, RleData(8, 41, 29, 7));
    struct Case {
        std::string name;
        Bytes file;
    };
    const std::vector<Case> cases{
        {"bottomUp24", bottomUp24},
        {"topDown24", Uncompressed({.width = 37, .height = -23, .bits = 24}, 2)},
        // Cut inside a pixel of a row near the top: the rows above it read as black.
        {"truncated24", Cut(bottomUp24, 5 * 112 + 7)},
        // Indexed with the rows after the declared size zero: index 0, white here.
        {"declaredShort8",
         Uncompressed(
             {.width = 30, .height = -20, .bits = 8, .sizeImage = 32 * 7 + 5, .clrUsed = 16}, 3,
             Table(kSixteen))},
        {"truncated8", Cut(Uncompressed({.width = 30, .height = 20, .bits = 8, .clrUsed = 16}, 4,
                                        Table(kSixteen)),
                           100)},
        {"oneBit", Uncompressed({.width = 45, .height = 19, .bits = 1, .clrUsed = 2}, 5,
                                Table({0x102030, 0xF0E0D0}))},
        {"fourBit",
         Uncompressed({.width = 33, .height = -21, .bits = 4, .clrUsed = 16}, 6, Table(kSixteen))},
        {"bitFields16", Uncompressed({.width = 25,
                                      .height = 31,
                                      .bits = 16,
                                      .compression = 3,
                                      .masks = {0xF800, 0x07E0, 0x001F}},
                                     8)},
        {"default32", Uncompressed({.width = 27, .height = 17, .bits = 32}, 9)},
        {"rle8BottomUp", rle8},
        {"rle8TopDown", Rle(8, 41, -29, RleData(8, 41, 29, 10))},
        {"rle4", Rle(4, 39, 27, RleData(4, 39, 27, 11))},
        {"rle8Truncated", Cut(rle8, rle8.size() / 3)},
        // More run-length data than the stream's buffer holds, commands across its refills.
        {"rle8Long", Rle(8, 400, 300, RleData(8, 400, 300, 12, true))},
        // Rows too wide to read whole: read pixel by pixel, the last row cut short.
        {"wide24", Cut(Uncompressed({.width = 100000, .height = 3, .bits = 24}, 13), 150000)},
        {"wide4", Uncompressed({.width = 600001, .height = -2, .bits = 4, .clrUsed = 16}, 14,
                               Table(kSixteen))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RasterImage full = FullRead(c.file);
        ASSERT_FALSE(full.IsEmpty());
        for (std::int32_t side : {7, 16, 1000}) {
            SCOPED_TRACE(side);
            ExpectSampledFullRead(Preview(c.file, side), full, side);
        }
    }
}

TEST(BmpPreview, FromAFileOnDiskAsFromMemory) {
    const Bytes file = Rle(4, 39, 27, RleData(4, 39, 27, 15));
    TempDir dir;
    WriteBytes(dir.File("map.pic"), file);
    const PicturePreview preview = PreviewPictureFile(dir.File("map.pic"), 16);
    ExpectSampledFullRead(preview, FullRead(file), 16);
    EXPECT_EQ(preview.thumbnail, Preview(file, 16).thumbnail);
}

// The kind the full read fails with, none when it reads.
std::optional<ErrorKind> ReadFailure(const Bytes& file) {
    try {
        FullRead(file);
    } catch (const Exception& e) {
        return e.Kind();
    }
    return std::nullopt;
}

TEST(BmpPreview, ARejectedFileGivesNoPictureAndTheSameError) {
    const Bytes good = Uncompressed({.width = 4, .height = 4, .bits = 24}, 16);
    Bytes notBm = good;
    notBm[0] = 'X';
    Bytes twoPlanes = Uncompressed({.width = 4, .height = 4, .bits = 24, .planes = 2}, 17);
    struct Case {
        std::string name;
        Bytes file;
    };
    const std::vector<Case> cases{
        {"notBm", notBm},
        {"twoPlanes", twoPlanes},
        {"headerCut", Bytes(good.begin(), good.begin() + 30)},
        {"rleAt24Bits", Uncompressed({.width = 4, .height = 4, .bits = 24, .compression = 1}, 18)},
        {"noRowsButData", Bmp({.header = InfoHeader({.width = 4, .height = 0, .bits = 24}),
                               .pixels = {1, 2, 3, 4}})},
        {"tableCut", Cut(Uncompressed({.width = 1, .height = 1, .bits = 8, .clrUsed = 200}, 20,
                                      Table(kSixteen)),
                         6)},
        {"tooBig", Bmp({.header = InfoHeader({.width = 16384, .height = 16385, .bits = 32})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ErrorKind> expected = ReadFailure(c.file);
        ASSERT_TRUE(expected.has_value()) << "the fixture must be one the reader rejects";
        std::optional<PicturePreview> preview;
        try {
            preview = Preview(c.file, 16);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Kind(), *expected);
        }
        EXPECT_FALSE(preview.has_value());
    }

    // An empty file reads as an empty raster, and previews as nothing with size 0 x 0.
    const PicturePreview empty = Preview({}, 16);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_TRUE(empty.thumbnail.IsEmpty());
    TempDir dir;
    EXPECT_THROW(PreviewPictureFile(dir.File("missing.bmp"), 16), Exception);
}

// Files that declare 1 GiB of pixels but hold a few bytes are previewed in a child whose address
// space may grow by 64 MiB only: the full read cannot get its raster there, the preview needs
// nothing in proportion to the declared size and shows what the file holds.
// (An address-space limit applies only outside AddressSanitizer: see AddressSpace.h.)
TEST(BmpPreview, AHugeDeclaredPictureCostsNothingInProportion) {
#ifdef TIDEMOOR_UNDER_ASAN
    GTEST_SKIP() << "an address-space limit cannot be applied under AddressSanitizer";
#endif
    // 16384 x 16384 at 32 bits, top-down, holding rows 0 to 50 black and the first 1024 pixels
    // of row 51, the top row the thumbnail shows.
    auto value = [](std::uint32_t x) { return 0x00010203u * (x % 64) + x; };
    // Its colour in the default 32-bit layout, red in bits 16 to 23.
    auto color = [&](std::uint32_t x) {
        const std::uint32_t v = value(x);
        return MakeColor(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
    };
    Bytes held(std::size_t(51) * 16384 * 4, 0);
    for (std::uint32_t x = 0; x < 1024; ++x)
        Put32(held, value(x));
    const Bytes rows =
        Bmp({.header = InfoHeader({.width = 16384, .height = -16384, .bits = 32}), .pixels = held});
    // 16384 x 21845 decoded to 24 bits, 1 GiB: a few runs at the bottom row, then nothing.
    const Bytes rle = Rle(8, 16384, 21845, {200, 2, 200, 3, 0, 1});
    struct Case {
        std::string name;
        Bytes file;
        TColor firstPixel;  // thumbnail (0, 0)
        TColor secondPixel; // thumbnail (1, 0)
    };
    const std::vector<Case> cases{
        // Thumbnail pixels (0, 0) and (1, 0) show picture pixels (51, 51) and (153, 51).
        {"rows", rows, color(51), color(153)},
        // The top thumbnail row is not the bottom picture row: black.
        {"rle", rle, clBlack, clBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteBytes(dir.File("huge.bmp"), c.file);
        const std::string path = dir.File("huge.bmp");
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const rlim_t limit = AddressSpaceInUse() + (rlim_t(64) << 20);
            const rlimit as{limit, limit};
            if (::setrlimit(RLIMIT_AS, &as) != 0)
                ::_exit(20);
            RasterImage full;
            try {
                ImportWaterImage(path, full);
                ::_exit(21); // the limit did not bite: the test shows nothing
            } catch (const Exception&) {
            }
            try {
                const PicturePreview p = PreviewPictureFile(path, 160);
                if (p.width != 16384 || p.height != std::abs(c.name == "rows" ? 16384 : 21845))
                    ::_exit(22);
                const RasterImage& t = p.thumbnail;
                if (std::max(t.Width(), t.Height()) != 160)
                    ::_exit(23);
                if (t.ReadPixel(0, 0) != c.firstPixel || t.ReadPixel(1, 0) != c.secondPixel ||
                    t.ReadPixel(0, 1) != clBlack)
                    ::_exit(24);
                ::_exit(0);
            } catch (...) {
                ::_exit(25);
            }
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << "20 no limit, 21 the full read fit, 22 size, 23 thumbnail size, 24 pixels, 25 error";
    }
}

} // namespace
} // namespace tidemoor
