// An indexed picture becomes 24-bit only when an edit must write a colour its table lacks; the
// 24-bit picture shows the same colours, remembers where it came from, and its undo record gives
// the indexed picture back bit for bit.
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/history/PixelChanges.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace tidemoor {
namespace {

// Random indices everywhere (padding bits included), some past the table's end; a 1-bit picture
// takes the table's first two entries.
RasterImage RandomIndexed(int bits, std::vector<TColor> table, std::int32_t width,
                          std::int32_t height, unsigned seed) {
    if (table.size() > (std::size_t(1) << bits))
        table.resize(std::size_t(1) << bits);
    RasterImage r(width, height, bits, std::move(table), {}, RowOrder::TopDown);
    std::mt19937 random(seed);
    for (auto& byte : r.Bytes())
        byte = std::uint8_t(random());
    return r;
}

const std::vector<TColor> kRiverShades{clWhite, 0xF0D0B0, 0xE0A070, 0xC08040, 0x808080};

TEST(IndexedPromotion, HoldsExactlyOnlyWhatTheTableHolds) {
    const RasterImage direct(4, 4, 24);
    const RasterImage withEditorColours(4, 4, 8, {clWhite, clBlue, clRed, 0xFF9AA4});
    const RasterImage shades(4, 4, 4, kRiverShades);
    struct Case {
        const RasterImage& raster;
        std::vector<TColor> colors;
        bool held;
    } cases[] = {
        {direct, {clBlue, clRed, 0x1C7700}, true},
        {withEditorColours, {clBlue}, true},
        {withEditorColours, {clRed, 0xFF9AA4}, true},
        {withEditorColours, {clRed, clYellow}, false},
        {shades, {clBlue}, false},
        {shades, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoldsExactly(c.raster, c.colors), c.held) << c.colors.size();
}

TEST(IndexedPromotion, WaveAndBlueWaterColours) {
    // A wave writes its plan's marker, whichever way it was placed.
    EXPECT_EQ(WaveColors(QuickWavePlan({1, 1}, kWaveDirections[3], 5)),
              (std::array<TColor, 2>{clRed, 0x1C7700}));
    EXPECT_EQ(WaveColors(CustomWavePlan({1, 1}, {9, 4}, kWaveDirections[5])),
              (std::array<TColor, 2>{clRed, clFuchsia}));
    EXPECT_EQ(PaintOverColors(), (std::array<TColor, 1>{clBlue}));
    EXPECT_EQ(BlueWaterColors(RasterImage(2, 2, 24)), std::vector<TColor>{clBlue});
    // A table with a bluish shade needs water blue; one whose only bluish entry is water blue
    // already, or with none at all, writes nothing new.
    EXPECT_EQ(BlueWaterColors(RasterImage(2, 2, 4, kRiverShades)), std::vector<TColor>{clBlue});
    EXPECT_TRUE(BlueWaterColors(RasterImage(2, 2, 1, {clWhite, clBlue})).empty());
    EXPECT_TRUE(BlueWaterColors(RasterImage(2, 2, 1, {clWhite, clRed})).empty());
}

TEST(IndexedPromotion, TheDirectPictureShowsTheSameColoursAndRemembersItsSource) {
    for (int bits : {1, 4, 8}) {
        const RasterImage indexed = RandomIndexed(bits, {clWhite, 0xC08040, clBlue}, 37, 5, 3);
        const RasterImage direct = PromotedToDirect(indexed);
        EXPECT_EQ(direct.BitsPerPixel(), 24);
        EXPECT_EQ(direct.Order(), RowOrder::TopDown);
        ASSERT_NE(direct.Origin(), nullptr);
        EXPECT_EQ(*direct.Origin(), (IndexedOrigin{bits, indexed.ColorTable()}));
        for (std::int32_t y = 0; y < indexed.Height(); ++y)
            for (std::int32_t x = 0; x < indexed.Width(); ++x)
                ASSERT_EQ(direct.ReadPixel(x, y), indexed.ReadPixel(x, y))
                    << bits << " bits at " << x << "," << y;
    }
}

TEST(IndexedPromotion, PromoteForChangesOnlyAPictureThatLacksAColour) {
    RasterImage holds(3, 3, 8, {clWhite, clBlue, clRed});
    const RasterImage before = holds;
    EXPECT_FALSE(PromoteFor(holds, std::vector<TColor>{clBlue}));
    EXPECT_EQ(holds, before);
    RasterImage lacks(3, 3, 8, {clWhite, 0xC08040});
    EXPECT_TRUE(PromoteFor(lacks, std::vector<TColor>{clBlue}));
    EXPECT_EQ(lacks.BitsPerPixel(), 24);
    lacks.WritePixel(1, 1, clBlue);
    EXPECT_EQ(lacks.ReadPixel(1, 1), clBlue);
}

// A step as an edit makes it: the promotion, then the header and the records of the 24-bit
// picture's changes (a wave's path and blue water).
TEST(IndexedPromotion, UndoGivesTheIndexedPictureBackAndRedoTheEditedOne) {
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const RasterImage indexed = RandomIndexed(bits, kRiverShades, 29, 9, 5);
        RasterImage picture = indexed;
        StepStore store(1 << 20);
        AppendPromotion(picture, store);
        ASSERT_TRUE(PromoteFor(picture, std::vector<TColor>{clBlue}));
        AppendChangeHeader(picture, store);
        const Segment path{{2, 3}, {12, 3}};
        const PathChange change(picture, path);
        DrawSegment(picture, path.start, path.end, clRed);
        change.Finish(picture, store);
        RunRecorder recorder(picture, store);
        NoProgress quiet;
        ApplyBlueWater(picture, quiet, &recorder);
        store.Finish();
        const RasterImage edited = picture;

        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, indexed);
        EXPECT_EQ(picture.Order(), indexed.Order());
        ReplayChanges(picture, store, ChangeDirection::Redo);
        EXPECT_EQ(picture, edited);
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, indexed);
    }
}

TEST(IndexedPromotion, APromotionRecordOfAnotherPictureIsRefused) {
    const RasterImage indexed = RandomIndexed(8, kRiverShades, 6, 6, 9);
    StepStore store(1 << 20);
    AppendPromotion(indexed, store);
    RasterImage direct = PromotedToDirect(indexed);
    AppendChangeHeader(direct, store);
    store.Finish();
    RasterImage otherSize = PromotedToDirect(RandomIndexed(8, kRiverShades, 7, 6, 9));
    EXPECT_THROW(ReplayChanges(otherSize, store, ChangeDirection::Undo), Exception);
    RasterImage otherTable = RandomIndexed(8, {clWhite}, 6, 6, 9);
    EXPECT_THROW(ReplayChanges(otherTable, store, ChangeDirection::Redo), Exception);
}

} // namespace
} // namespace tidemoor
