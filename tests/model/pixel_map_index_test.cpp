// The map index of single pixels and parts of rows must be the export's, on every format.
#include "MapOracle.h"
#include "model/editing/IndexedPromotion.h"
#include "model/map/ColorMapper.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

// Random stored bits everywhere; an indexed table shorter than the depth allows, so some indices
// read past its end (black), and holding the editor's colours among random ones.
RasterImage RandomPicture(int bits, ChannelMasks masks, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<TColor> table;
    if (bits <= 8) {
        table = {clWhite, clBlue, clRed, 0xFF9AA4, clYellow, 0x1C7700};
        const std::size_t entries = bits == 1 ? 2 : (std::size_t(1) << bits) - 3;
        while (table.size() < entries)
            table.push_back(TColor(random() & 0xFFFFFF));
        table.resize(entries);
    }
    RasterImage r(37, 11, bits, table, masks, RowOrder::TopDown);
    for (auto& byte : r.Bytes())
        byte = std::uint8_t(random());
    // Some pixels of the editor's own colours, which direct pictures rarely hit at random.
    for (int i = 0; i < 60; ++i)
        r.WritePixel(std::int32_t(random() % 37), std::int32_t(random() % 11),
                     table.empty() ? TColor(std::vector<TColor>{clBlue, clRed, clAqua,
                                                                0xFF9AA4}[random() % 4])
                                   : table[random() % table.size()]);
    return r;
}

void ExpectAgreesWithTheExport(const RasterImage& picture) {
    const RasterImage map = testing::MapPaletteCopy(picture);
    const PixelMapIndex index(picture);
    EXPECT_TRUE(index.Fits(picture));
    for (std::int32_t y = 0; y < picture.Height(); ++y) {
        std::vector<std::uint8_t> row(std::size_t(picture.Width()));
        index.Span(picture, y, 0, picture.Width(), row.data());
        for (std::int32_t x = 0; x < picture.Width(); ++x) {
            ASSERT_EQ(index.At(picture, x, y), map.ReadRaw(x, y)) << x << "," << y;
            ASSERT_EQ(row[std::size_t(x)], map.ReadRaw(x, y)) << x << "," << y;
        }
        // A part of the row, starting inside a byte of a packed picture.
        std::uint8_t part[7];
        index.Span(picture, y, 3, 10, part);
        for (std::int32_t x = 3; x < 10; ++x)
            ASSERT_EQ(part[x - 3], map.ReadRaw(x, y)) << x << "," << y;
    }
}

TEST(PixelMapIndex, AtAndSpanGiveTheExportsIndexOnEveryFormat) {
    struct Case {
        int bits;
        ChannelMasks masks;
    } cases[] = {
        {1, {}},
        {4, {}},
        {8, {}},
        {16, {}},
        {16, {0xF800, 0x07E0, 0x001F}},
        {24, {}},
        {32, {}},
        {32, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
    };
    unsigned seed = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, red mask " + std::to_string(c.masks.red));
        ExpectAgreesWithTheExport(RandomPicture(c.bits, c.masks, ++seed));
    }
}

// A picture made 24-bit from an indexed one maps its old colours as the indexed one did, and
// the colours written since by their own.
TEST(PixelMapIndex, APromotedPictureMapsByItsOrigin) {
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        RasterImage promoted = PromotedToDirect(RandomPicture(bits, {}, 40u + unsigned(bits)));
        ASSERT_NE(promoted.Origin(), nullptr);
        ExpectAgreesWithTheExport(promoted);
        for (std::int32_t x = 0; x < promoted.Width(); x += 3)
            promoted.WritePixel(x, 5, x % 2 ? clRed : 0xF0B070);
        ExpectAgreesWithTheExport(promoted);
    }
}

TEST(PixelMapIndex, FitsOnlyTheFormatItWasMadeFor) {
    const RasterImage indexed = RandomPicture(8, {}, 3);
    const PixelMapIndex index(indexed);
    EXPECT_TRUE(index.Fits(indexed));
    EXPECT_FALSE(index.Fits(PromotedToDirect(indexed)));
    EXPECT_FALSE(index.Fits(RasterImage(indexed.Width(), indexed.Height(), 8, {clWhite, clBlue})));
    EXPECT_FALSE(index.Fits(RandomPicture(24, {}, 3)));
}

} // namespace
} // namespace tidemoor
