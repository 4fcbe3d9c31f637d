// A picture made 24-bit by an edit maps every pixel the edit did not write to the index its
// indexed source would have given it, and the pixels the edit wrote to the editor's own indices;
// a picture whose table took the edit's colours instead (or that widened to 8 bits) gives the
// same map, byte for byte.
#include "MapOracle.h"
#include "TempDir.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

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

// The edits of a session, each through the road the editor's edits take (PromoteFor makes room
// for the colours each writes): blue water, two waves, one of them painted over.
void EditSession(RasterImage& picture) {
    NoProgress quiet;
    PromoteFor(picture, BlueWaterColors(picture));
    ApplyBlueWater(picture, quiet);
    const struct {
        Point at;
        const WaveDirection& d;
    } waves[] = {{{20, 4}, kWaveDirections[5]}, {{3, 17}, kWaveDirections[3]}};
    for (const auto& w : waves) {
        const WavePlan plan = QuickWavePlan(w.at, w.d, 9);
        PromoteFor(picture, WaveColors(plan));
        DrawWave(picture, plan);
    }
    const WavePlan last = QuickWavePlan(waves[1].at, waves[1].d, 9);
    PromoteFor(picture, PaintOverColors());
    DrawSegment(picture, last.path.start, last.path.end, clBlue);
}

// Indices drawn from those below `use`, each of them held, the others by no pixel.
RasterImage Indexed(int bits, std::vector<TColor> table, std::uint32_t use, unsigned seed) {
    RasterImage r(61, 23, bits, std::move(table));
    std::mt19937 random(seed);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WriteRaw(x, y, std::uint32_t(random() % use));
    for (std::uint32_t i = 0; i < use; ++i)
        r.WriteRaw(std::int32_t(i) % r.Width(), r.Height() - 1 - std::int32_t(i) / r.Width(), i);
    return r;
}

std::vector<TColor> Table(std::size_t n) {
    std::vector<TColor> t(kShades.begin(),
                          kShades.begin() + std::ptrdiff_t(std::min<std::size_t>(n, 16)));
    for (std::size_t i = t.size(); i < n; ++i)
        t.push_back(MakeColor(std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 3)));
    return t;
}

TEST(PromotedMap, AnEditedIndexedPictureExportsAsTheOneMadeTwentyFourBitWould) {
    const struct {
        const char* name;
        RasterImage picture;
        int bitsAfter;
    } cases[] = {
        {"8-bit, short table", Indexed(8, Table(16), 16, 1), 8},
        {"8-bit, 256 entries, some unused", Indexed(8, Table(256), 250, 2), 8},
        {"8-bit, every index held", Indexed(8, Table(256), 256, 3), 24},
        {"8-bit, indices past a short table held", Indexed(8, Table(6), 40, 4), 8},
        {"4-bit, some unused", Indexed(4, Table(16), 13, 5), 4},
        {"4-bit, every index held", Indexed(4, Table(16), 16, 6), 8},
        {"4-bit, short table, past its end held", Indexed(4, Table(5), 16, 7), 8},
        {"1-bit", Indexed(1, {clWhite, 0xC08040}, 2, 8), 8},
    };
    testing::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // As every such edit left it before: 24-bit from the first.
        RasterImage today = PromotedToDirect(c.picture);
        EditSession(today);
        RasterImage ours = c.picture;
        EditSession(ours);
        ASSERT_EQ(ours.BitsPerPixel(), c.bitsAfter);
        for (std::int32_t y = 0; y < ours.Height(); ++y)
            for (std::int32_t x = 0; x < ours.Width(); ++x)
                ASSERT_EQ(ours.ReadPixel(x, y), today.ReadPixel(x, y)) << x << "," << y;
        EXPECT_EQ(testing::MapPaletteCopy(ours), testing::MapPaletteCopy(today));
        // And through the writer, every byte of the file.
        ExportMap(today, dir.File("today.bmp"));
        ExportMap(ours, dir.File("ours.bmp"));
        EXPECT_EQ(testing::ReadBytes(dir.File("ours.bmp")),
                  testing::ReadBytes(dir.File("today.bmp")));
    }
}

// A 1- or 4-bit picture's own entries go through the halftone reduction, an 8-bit one's straight
// onto the map, whatever new entries the table took: (70, 20, 20) is 31 from a 4-bit picture
// and 29, the nearest map entry, from an 8-bit one.
TEST(PromotedMap, ThePicturesOwnEntriesKeepTheirRoadOntoTheMap) {
    const TColor darkRed = MakeColor(70, 20, 20);
    for (const auto& [bits, expected] : {std::pair{4, 31u}, std::pair{8, 29u}}) {
        SCOPED_TRACE(bits);
        RasterImage picture(8, 2, bits, {clWhite, darkRed});
        for (std::int32_t x = 0; x < 8; ++x)
            picture.WriteRaw(x, 1, 1);
        EXPECT_EQ(testing::MapPaletteCopy(picture).ReadRaw(0, 1), expected);
        ASSERT_TRUE(PromoteFor(picture, std::vector<TColor>{clRed}));
        ASSERT_EQ(picture.BitsPerPixel(), bits);
        picture.WritePixel(0, 0, clRed);
        const RasterImage map = testing::MapPaletteCopy(picture);
        EXPECT_EQ(map.ReadRaw(3, 1), expected);
        EXPECT_EQ(map.ReadRaw(0, 0), std::uint32_t(kMapPath));
        EXPECT_EQ(map.ReadRaw(1, 0), std::uint32_t(kMapLand));
    }
}

} // namespace
} // namespace tidemoor
