// A picture made 24-bit by an edit maps every pixel the edit did not write to the index its
// indexed source would have given it, and the pixels the edit wrote to the editor's own indices.
#include "MapOracle.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <random>

namespace tidemoor {
namespace {

// Shades a scanned river picture holds, none of them an editor colour, and one duplicate.
const std::vector<TColor> kShades{clWhite,  0xF0D0B0, 0xE0A070, 0xC08040, 0x808070, 0xF0D0B0,
                                  0x20E0F0, 0x7F7F7F, 0x101010, 0xA0C0FF, 0xFFFFF0, 0x40FF40,
                                  0x3333CC, 0xAAAAAA, 0x0000F0, 0x9A9AFF};

RasterImage RandomIndexed(int bits, std::int32_t width, std::int32_t height, unsigned seed) {
    std::vector<TColor> table(kShades.begin(),
                              kShades.begin() + std::min<std::ptrdiff_t>(1 << bits, 16));
    RasterImage r(width, height, bits, table);
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            r.WriteRaw(x, y, std::uint32_t(random() % table.size()));
    return r;
}

TEST(PromotedMap, UntouchedPixelsKeepTheirIndicesAndEditedOnesTakeTheEditorsOwn) {
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const RasterImage indexed = RandomIndexed(bits, 61, 23, 7);
        const RasterImage asIndexed = testing::MapPaletteCopy(indexed);
        RasterImage picture = PromotedToDirect(indexed);
        // Untouched, the promoted picture's map is the indexed one's.
        EXPECT_EQ(testing::MapPaletteCopy(picture), asIndexed);

        // A South-West wave and one pixel of water blue.
        const WaveDirection& sw = kWaveDirections[5];
        DrawSegment(picture, {20, 4}, {20 + 10 * sw.dx, 4 + 10 * sw.dy}, clRed);
        picture.WritePixel(20, 4, sw.markerColor);
        picture.WritePixel(50, 20, clBlue);
        RasterImage expected = asIndexed;
        for (int k = 1; k < 10; ++k)
            expected.WriteRaw(20 + k * sw.dx, 4 + k * sw.dy, 16);
        expected.WriteRaw(20, 4, std::uint32_t(sw.paletteEntry));
        expected.WriteRaw(50, 20, 1);
        EXPECT_EQ(testing::MapPaletteCopy(picture), expected);
    }
}

} // namespace
} // namespace tidemoor
