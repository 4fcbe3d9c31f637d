#include "model/core/RasterImage.h"
#include "model/editing/WaveDirection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

std::vector<TColor> MapPaletteColors() {
    // The first 32 map palette entries; the rest are white.
    std::vector<TColor> t(256, clWhite);
    const TColor head[10] = {clWhite,   clBlue, clYellow, clLime,   clAqua,
                             clFuchsia, clGray, 0xFF9AA4, 0x1C7700, clOlive};
    for (int i = 0; i < 10; ++i)
        t[i] = head[i];
    for (int i = 10; i < 16; ++i)
        t[i] = clBlack;
    int r = 255;
    for (int i = 16; i < 32; ++i) {
        t[i] = MakeColor(std::uint8_t(r), 0, 0);
        r -= (r == 157) ? 13 : 14;
    }
    return t;
}

std::vector<TColor> EditorColors() {
    std::vector<TColor> colors{clWhite, clBlue, clRed, clBlack};
    for (const WaveDirection& d : kWaveDirections)
        colors.push_back(d.markerColor);
    return colors;
}

TEST(RasterImage, EmptyRasterHasNoInsidePoints) {
    RasterImage r;
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Height(), 0);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.ReadPixel(0, 0), kNoColor);
    r.WritePixel(0, 0, clRed);
    EXPECT_EQ(r, RasterImage());
}

TEST(RasterImage, ReadsOutsideGiveNoColorAndWritesOutsideDoNothing) {
    RasterImage r(5, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            r.WritePixel(x, y, clWhite);
    const RasterImage before = r;
    EXPECT_EQ(r.ReadPixel(0, 0), clWhite);
    const Point outside[] = {{-1, 0}, {5, 0}, {0, -1}, {0, 4}, {5, 4}, {INT32_MIN, INT32_MAX}};
    for (Point p : outside) {
        EXPECT_EQ(r.ReadPixel(p.x, p.y), kNoColor) << p.x << "," << p.y;
        r.WritePixel(p.x, p.y, clRed);
    }
    EXPECT_EQ(r, before);
}

// How a colour written to a format reads back: as written, reduced to the format's channel
// widths, or as the table's nearest entry.
enum class ReadBack { Exact, Reduced, Nearest };

struct FormatCase {
    const char* name;
    int bits;
    std::vector<TColor> table;
    ChannelMasks masks;
    ReadBack readBack;
};

// Every editor colour stored in every pixel format reads back as the format holds it: exactly at
// 24 and 32 bits and on a table that holds it, reduced at 16 bits, nearest entry otherwise.
TEST(RasterImage, EditorColorsInEveryFormat) {
    const std::vector<TColor> bw{clBlack, clWhite};
    std::vector<TColor> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(MakeColor(std::uint8_t(i * 17), std::uint8_t(255 - i * 17), 128));
    const std::vector<FormatCase> cases = {
        {"1 bpp black/white", 1, bw, {}, ReadBack::Nearest},
        {"4 bpp", 4, sixteen, {}, ReadBack::Nearest},
        {"8 bpp map palette", 8, MapPaletteColors(), {}, ReadBack::Exact},
        {"16 bpp 5-5-5", 16, {}, {}, ReadBack::Reduced},
        {"16 bpp 5-6-5", 16, {}, {0xF800, 0x07E0, 0x001F}, ReadBack::Reduced},
        {"24 bpp", 24, {}, {}, ReadBack::Exact},
        {"32 bpp", 32, {}, {}, ReadBack::Exact},
        {"32 bpp shuffled masks", 32, {}, {0xFF000000, 0x00000FF0, 0x00FF0000}, ReadBack::Exact},
    };
    for (const FormatCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        RasterImage r(7, 3, fc.bits, fc.table, fc.masks);
        for (TColor c : EditorColors()) {
            r.WritePixel(6, 2, c);
            const TColor back = r.ReadPixel(6, 2);
            if (fc.readBack == ReadBack::Exact) {
                EXPECT_EQ(back, c) << std::hex << c;
            } else if (fc.readBack == ReadBack::Reduced) {
                const bool is565 = fc.masks.green == 0x07E0;
                const int tolG = is565 ? 4 : 8;
                EXPECT_NEAR(RedOf(back), RedOf(c), 8) << std::hex << c;
                EXPECT_NEAR(GreenOf(back), GreenOf(c), tolG) << std::hex << c;
                EXPECT_NEAR(BlueOf(back), BlueOf(c), 8) << std::hex << c;
                // Stored again, a reduced colour stays what it is.
                r.WritePixel(6, 2, back);
                EXPECT_EQ(r.ReadPixel(6, 2), back);
            } else {
                // The nearest entry by squared distance, lowest index on ties.
                int best = 0;
                for (std::size_t i = 1; i < fc.table.size(); ++i)
                    if (ColorDistance(fc.table[i], c) < ColorDistance(fc.table[best], c))
                        best = int(i);
                EXPECT_EQ(back, fc.table[best]) << std::hex << c;
                EXPECT_EQ(r.ReadRaw(6, 2), std::uint32_t(best));
            }
            // Neighbours in the packed row are untouched.
            EXPECT_EQ(r.ReadRaw(5, 2), 0u);
            EXPECT_EQ(r.ReadRaw(6, 1), 0u);
        }
    }
}

TEST(RasterImage, MapPaletteIndicesForRedAndBlue) {
    RasterImage r(2, 2, 8, MapPaletteColors());
    r.WritePixel(0, 0, clRed);
    r.WritePixel(1, 0, clBlue);
    r.WritePixel(0, 1, clWhite);
    r.WritePixel(1, 1, clBlack);
    EXPECT_EQ(r.ReadRaw(0, 0), 16u);
    EXPECT_EQ(r.ReadPixel(0, 0), clRed);
    EXPECT_EQ(r.ReadRaw(1, 0), 1u);
    EXPECT_EQ(r.ReadRaw(0, 1), 0u) << "white is entry 0, never 32..255";
    EXPECT_EQ(r.ReadRaw(1, 1), 10u) << "black is entry 10, the first of six";
}

TEST(RasterImage, IndexedTableIsNeverExtendedAndTiesTakeTheLowestIndex) {
    // Red is equally far from both entries: the lower index wins.
    const std::vector<TColor> table{MakeColor(255, 10, 0), MakeColor(255, 0, 10)};
    RasterImage r(1, 1, 1, table);
    r.WritePixel(0, 0, MakeColor(255, 0, 0));
    EXPECT_EQ(r.ReadRaw(0, 0), 0u);
    EXPECT_EQ(r.ColorTable(), table);
}

TEST(RasterImage, IndexPastTheTableReadsBlack) {
    RasterImage r(2, 1, 8, {clWhite, clRed});
    r.WriteRaw(0, 0, 1);
    r.WriteRaw(1, 0, 200);
    EXPECT_EQ(r.ReadPixel(0, 0), clRed);
    EXPECT_EQ(r.ReadPixel(1, 0), clBlack);
}

TEST(RasterImage, RowsArePaddedToWholeWords) {
    struct Row {
        int width, bits;
        std::size_t stride;
    };
    const Row rows[] = {{1, 8, 4}, {5, 8, 8},  {2338, 8, 2340}, {1, 1, 4},   {33, 1, 8},
                        {9, 4, 8}, {3, 16, 8}, {1, 24, 4},      {5, 24, 16}, {3, 32, 12}};
    for (const Row& row : rows) {
        RasterImage r(row.width, 2, row.bits);
        EXPECT_EQ(r.Stride(), row.stride) << row.width << "x" << row.bits;
        EXPECT_EQ(r.Bytes().size(), row.stride * 2);
    }
}

TEST(RasterImage, CopyIsIndependent) {
    RasterImage a(3, 3, 24);
    RasterImage b = a;
    b.WritePixel(1, 1, clRed);
    EXPECT_EQ(a.ReadPixel(1, 1), clBlack);
    EXPECT_EQ(b.ReadPixel(1, 1), clRed);
    EXPECT_FALSE(a == b);
}

// A band's last rows dropped: the first rows keep their pixels in the same buffer, and the
// raster equals one made with that many rows; a count out of range is refused.
TEST(RasterImage, KeepFirstRowsKeepsTheirPixelsInTheSameBuffer) {
    RasterImage r(5, 4, 8, {clWhite, clBlue, clRed});
    RasterImage expected(5, 2, 8, {clWhite, clBlue, clRed});
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 5; ++x) {
            r.WriteRaw(x, y, std::uint32_t((x + y) % 3));
            if (y < 2)
                expected.WriteRaw(x, y, std::uint32_t((x + y) % 3));
        }
    const std::uint8_t* before = r.Row(0);
    r.KeepFirstRows(2);
    EXPECT_EQ(r.Height(), 2);
    EXPECT_EQ(r.Row(0), before);
    EXPECT_EQ(r, expected);
    EXPECT_THROW(r.KeepFirstRows(0), std::invalid_argument);
    EXPECT_THROW(r.KeepFirstRows(3), std::invalid_argument);
    EXPECT_EQ(r, expected);
}

TEST(RasterImage, RejectsFormatsAndSizesOutsideTheLimits) {
    EXPECT_THROW(RasterImage(1, 1, 2), std::invalid_argument);
    EXPECT_THROW(RasterImage(1, 1, 64), std::invalid_argument);
    EXPECT_THROW(RasterImage(-1, 1, 24), std::invalid_argument);
    EXPECT_THROW(RasterImage(16777216, 1, 8), std::invalid_argument);
    EXPECT_THROW(RasterImage(20000, 20000, 32), std::invalid_argument) << "1.6 GB of pixels";
    EXPECT_THROW(RasterImage(1, 1, 1, {1, 2, 3}), std::invalid_argument);
    EXPECT_THROW(RasterImage(1, 1, 24, {clRed}), std::invalid_argument);
    EXPECT_TRUE(RasterImage::FitsLimits(16384, 16384, 32));
    EXPECT_FALSE(RasterImage::FitsLimits(16385, 16384, 32));
    EXPECT_NO_THROW(RasterImage(0, 5, 24));
}

// Whether the kernel marked the mapping that holds address for transparent huge pages (the "hg"
// of its VmFlags in /proc/self/smaps); nullopt where the kernel has no such pages or shows no
// such flags.
std::optional<bool> MarkedForHugePages(const void* address) {
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        return std::nullopt;
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &begin, &end) == 2)
            inside = begin <= a && a < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return (line + " ").find(" hg ") != std::string::npos;
    }
    return std::nullopt;
}

// Big pixel buffers start on a huge-page boundary and are marked for huge pages so that the
// kernel can back them with huge pages; small ones come from the ordinary allocator, unmarked
// (where they land is that allocator's affair: ThreadSanitizer's puts a block of 2 MiB on a
// boundary by chance). Either way a new raster is all zero and copies, moves and compares as
// before.
TEST(RasterImage, BigBuffersAreHugePageAlignedAndBehaveAsSmallOnes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    struct Case {
        std::int32_t width, height;
        bool big;
    };
    for (const Case& c : {Case{1000, 699, false},    // 2 MiB less a little
                          Case{1024, 683, true},     // 2 MiB and a little more
                          Case{3000, 1000, true}}) { // several huge pages, not a multiple
        SCOPED_TRACE(c.width);
        RasterImage r(c.width, c.height, 24);
        const PixelBytes& bytes = r.Bytes();
        ASSERT_EQ(bytes.size(), r.Stride() * std::size_t(c.height));
        if (c.big) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % kHugePage, 0u);
        }
        if (const std::optional<bool> marked = MarkedForHugePages(bytes.data())) {
            EXPECT_EQ(*marked, c.big);
        }
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; }));
        r.WritePixel(c.width - 1, c.height - 1, clBlue);
        const RasterImage copy = r;
        EXPECT_EQ(copy, r);
        RasterImage moved = std::move(r);
        EXPECT_EQ(moved, copy);
        EXPECT_EQ(moved.ReadPixel(c.width - 1, c.height - 1), clBlue);
    }
}

} // namespace
} // namespace tidemoor
