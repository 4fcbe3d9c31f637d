/*
 * Compares the pictures the drawing code makes with what the rest of the program reads, imports
 * and cleans up. A DIB goes through EncodeDib and ReadDib and has to come back as an equal image.
 * The two example files must exist on disk: they are matched byte for byte against a fresh
 * drawing, then the water picture is imported and the scan cleaned. The icon is measured at
 * several sizes with EmblemShare, which counts table indices rather than colours and so relies on
 * the table being the same at each size.
 */
#include "model/codecs/BmpCodec.h"
#include "model/editing/BlueWater.h"
#include "model/editing/CleanUp.h"
#include "model/files/PictureImport.h"
#include "resources/Artwork.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

const std::string kExample = std::string(TIDEMOOR_EXAMPLES_DIR) + "/river.bmp";
const std::string kExampleScan = std::string(TIDEMOOR_EXAMPLES_DIR) + "/scan.bmp";

// The encoder writes what the reader reads back, padding and colour table included.
TEST(Artwork, DibRoundTripsThroughTheReader) {
    struct Case {
        int width, height, bits;
        std::vector<TColor> table;
    };
    // Rows are padded to four bytes, so the widths leave gaps: 13 pixels at 1 bit fill 2 bytes of
    // 4, 5 at 8 bits fill 5 of 8, and 6 at 24 bits fill 18 of 20.
    const Case cases[] = {{13, 3, 1, {clWhite, clBlue}},
                          {7, 4, 4, {clWhite, clBlue, clRed, clBlack, 0x123456}},
                          {5, 2, 8, {clWhite, clBlue, clRed}},
                          {6, 5, 24, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        RasterImage r(c.width, c.height, c.bits, c.table);
        // The remainder keeps a table index below the number of colours: with 5 colours, pixel (6,
        // 3) gets (42 + 39) % 5 = 1. At 24 bits there is no table and the raw value is the colour
        // itself.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                r.WriteRaw(x, y,
                           std::uint32_t(x * 7 + y * 13) %
                               (c.bits == 24 ? 0xFFFFFF : c.table.size()));
        const std::vector<std::uint8_t> dib = artwork::EncodeDib(r, {2834, 0, 0});
        RasterImage back;
        ReadDib(dib, back);
        EXPECT_EQ(back, r);
    }
    EXPECT_THROW(artwork::EncodeDib(RasterImage(2, 2, 16), {}), std::invalid_argument);
}

TEST(Artwork, ExampleWaterIsWhiteLandAndBluishShadesThatThePassMakesPure) {
    RasterImage image = artwork::DrawExampleWater(artwork::kExampleWidth, artwork::kExampleHeight);
    ASSERT_EQ(image.BitsPerPixel(), 24);
    std::set<TColor> shades;
    int land = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor c = image.ReadPixel(x, y);
            if (c == clWhite) {
                ++land;
                continue;
            }
            ASSERT_TRUE(IsBluish(c)) << std::hex << c << " at " << std::dec << x << "," << y;
            shades.insert(c);
        }
    const int water = image.Width() * image.Height() - land;
    EXPECT_GT(water, image.Width() * image.Height() / 10);
    EXPECT_GT(land, image.Width() * image.Height() / 2);
    EXPECT_GT(shades.size(), 1000u) << "uneven shades, not one blue";
    // No pure blue beforehand, so the blue counted after the pass can come from nowhere but the
    // pass.
    EXPECT_EQ(shades.count(clBlue), 0u);

    NoProgress none;
    ApplyBlueWater(image, none);
    int blue = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const TColor c = image.ReadPixel(x, y);
            ASSERT_TRUE(c == clWhite || c == clBlue) << std::hex << c;
            blue += c == clBlue;
        }
    EXPECT_EQ(blue, water);
}

// The example beside the sources is what the drawing code draws, and the importer takes it.
TEST(Artwork, CommittedExampleIsTheDrawnOne) {
    std::ifstream in(kExample, std::ios::binary);
    // A missing file stops the test here; otherwise it would go on to compare an empty vector.
    ASSERT_TRUE(in) << kExample;
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    const RasterImage drawn =
        artwork::DrawExampleWater(artwork::kExampleWidth, artwork::kExampleHeight);
    // The whole file is compared, headers included, so a change in the drawing code or in the
    // encoder calls for the file to be drawn again.
    EXPECT_TRUE(stored == artwork::EncodeBmpFile(drawn, {2834, 0, 0}))
        << "draw it again: tidemoor_draw_pictures --example examples/river.bmp";
    RasterImage imported;
    ImportWaterImage(kExample, imported);
    EXPECT_EQ(imported, drawn);
}

// The example scan is drawn too, and Clean Up as it opens on it gives the example's own land and
// water nearly everywhere but at the coast.
TEST(Artwork, CommittedScanIsTheDrawnOneAndCleansIntoTheExample) {
    std::ifstream in(kExampleScan, std::ios::binary);
    ASSERT_TRUE(in) << kExampleScan;
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    RasterImage scan = artwork::DrawExampleScan(artwork::kExampleWidth, artwork::kExampleHeight);
    EXPECT_TRUE(stored == artwork::EncodeBmpFile(scan, {2834, 0, 0}))
        << "draw it again: tidemoor_draw_pictures --scan examples/scan.bmp";
    RasterImage water = artwork::DrawExampleWater(artwork::kExampleWidth, artwork::kExampleHeight);
    NoProgress none;
    ApplyBlueWater(water, none);
    // The settings are worked out from the scan before CleanUp changes it in place.
    CleanUp(scan, AutoCleanSettings(scan));
    std::int64_t inland = 0, wrong = 0;
    const auto kind = [&](int x, int y) { return water.ReadPixel(x, y); };
    // The outermost pixels are left out so that the four neighbours read below lie inside the
    // image.
    for (int y = 1; y + 1 < water.Height(); ++y)
        for (int x = 1; x + 1 < water.Width(); ++x) {
            const TColor c = kind(x, y);
            // A pixel with a neighbour of the other kind is coast and does not count.
            if (kind(x - 1, y) != c || kind(x + 1, y) != c || kind(x, y - 1) != c ||
                kind(x, y + 1) != c)
                continue;
            ++inland;
            wrong += scan.ReadPixel(x, y) != c;
        }
    // At most 5 in 10,000 may differ: 200,000 inland pixels allow 100. Multiplying avoids rounding
    // but needs the 64-bit counters, since 300,000 wrong pixels would already give 3,000,000,000.
    EXPECT_LE(wrong * 10000, inland * 5) << wrong << " of " << inland << " away from the coast";
}

TEST(Artwork, UnknownNamesAndSizesAreRefused) {
    EXPECT_THROW(artwork::DrawArrow(8), std::invalid_argument);
    EXPECT_THROW(artwork::DrawArrow(-1), std::invalid_argument);
    EXPECT_THROW(artwork::DrawPictureDib("ID_BMP9"), std::invalid_argument);
    EXPECT_THROW(artwork::DrawExampleWater(63, 400), std::invalid_argument);
    EXPECT_THROW(artwork::DrawIcon(0), std::invalid_argument);
}

// The share of the icon's pixels that belong to the emblem (the dark end of the table).
double EmblemShare(const RasterImage& icon) {
    int emblem = 0;
    for (int y = 0; y < icon.Height(); ++y)
        for (int x = 0; x < icon.Width(); ++x)
            emblem += icon.ReadRaw(x, y) >= 160;
    return double(emblem) / (icon.Width() * icon.Height());
}

// Drawn at each size of the desktop's icon theme, the icon is the embedded one's picture: the
// same table, and the emblem covering the same share of it, wherever it lies.
TEST(Artwork, IconAtEveryDesktopSizeIsTheEmbeddedPicture) {
    const RasterImage embedded = artwork::DrawIcon();
    ASSERT_EQ(embedded.Width(), artwork::kIconSide);
    const double share = EmblemShare(embedded);
    // The tolerance below is a fraction of this share, so an icon without an emblem would shrink
    // it to zero; a share of 0.2 allows 0.17 to 0.23.
    ASSERT_GT(share, 0.05);
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(side);
        const RasterImage icon = artwork::DrawIcon(side);
        EXPECT_EQ(icon.Width(), side);
        EXPECT_EQ(icon.Height(), side);
        EXPECT_EQ(icon.BitsPerPixel(), 8);
        EXPECT_EQ(icon.ColorTable(), embedded.ColorTable());
        EXPECT_NEAR(EmblemShare(icon), share, share * 0.15);
        // The crest's middle: the emblem at the centre column, ground at its top and bottom.
        EXPECT_GE(icon.ReadRaw(side / 2, side / 2), 160u);
        // A sixteenth in from the edge scales with the icon: row 1 at side 16, row 16 at side 256,
        // where the bottom probe is row 239.
        EXPECT_LT(icon.ReadRaw(side / 2, side / 16), 160u);
        EXPECT_LT(icon.ReadRaw(side / 2, side - 1 - side / 16), 160u);
    }
    EXPECT_EQ(artwork::EncodeDib(artwork::DrawIcon(artwork::kIconSide), {0, 256, 0}),
              artwork::DrawPictureDib("MAINICON"));
}

} // namespace
} // namespace tidemoor
