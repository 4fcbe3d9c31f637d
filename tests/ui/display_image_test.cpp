#include "ui/view/DisplayImage.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tidemoor::ui {
namespace {

// Fills every stored byte, padding included, from a fixed sequence, so each format meets all
// kinds of values (indices past the table, unused bits of 32-bit words).
void FillBytes(RasterImage& r) {
    std::uint32_t state = 12345;
    for (std::uint8_t& b : r.Bytes()) {
        state = state * 1103515245u + 12345u;
        b = std::uint8_t(state >> 16);
    }
}

TEST(DisplayImage, EveryPixelShowsTheColourReadPixelGives) {
    struct Case {
        const char* name;
        int bits;
        std::vector<TColor> table;
        ChannelMasks masks;
    };
    const std::vector<TColor> someColours{clWhite, clBlue, clRed, 0x123456, 0xFF9AA4};
    const Case cases[] = {
        {"1-bit", 1, {clWhite, clBlue}, {}},
        {"4-bit, short table", 4, someColours, {}},
        {"8-bit, short table", 8, someColours, {}},
        {"16-bit 5-5-5", 16, {}, {}},
        {"16-bit 5-6-5", 16, {}, {0xF800, 0x07E0, 0x001F}},
        {"24-bit", 24, {}, {}},
        {"32-bit usual masks", 32, {}, {}},
        {"32-bit other order", 32, {}, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {"32-bit 10-bit channels", 32, {}, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    for (const Case& c : cases) {
        // Odd widths leave partial bytes and padding at the end of each row.
        RasterImage raster(13, 7, c.bits, c.table, c.masks);
        FillBytes(raster);
        for (const QImage& image : {ToDisplayImage(raster), SharedDisplayImage(raster)}) {
            ASSERT_EQ(image.size(), QSize(13, 7)) << c.name;
            int wrong = 0;
            for (int y = 0; y < raster.Height(); ++y)
                for (int x = 0; x < raster.Width(); ++x)
                    wrong += image.pixel(x, y) != ToQRgb(raster.ReadPixel(x, y));
            EXPECT_EQ(wrong, 0) << c.name;
        }
    }
}

TEST(DisplayImage, AnEmptyRasterGivesNoImage) {
    EXPECT_TRUE(ToDisplayImage(RasterImage()).isNull());
    EXPECT_TRUE(SharedDisplayImage(RasterImage()).isNull());
}

TEST(DisplayImage, TheSharedImageOfATwentyFourBitRasterIsItsOwnBytes) {
    const RasterImage raster(5, 3, 24);
    EXPECT_EQ(SharedDisplayImage(raster).constBits(), raster.Row(0));
}

} // namespace
} // namespace tidemoor::ui
