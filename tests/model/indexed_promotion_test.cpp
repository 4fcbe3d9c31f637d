// An indexed picture becomes 24-bit only when an edit must write a colour its table lacks; the
// 24-bit picture shows the same colours, remembers where it came from, and its undo record gives
// the indexed picture back bit for bit.
#include "model/core/Exceptions.h"
#include "model/editing/BlueWater.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace tidemoor {
namespace {

// Random indices everywhere (padding bits included), some past the table's end; a 1-bit picture
// takes the table's first two entries.
RasterImage RandomIndexed(int bits, std::vector<TColor> table, std::int32_t width,
                          std::int32_t height, unsigned seed) {
    // Each index a 1-bit pixel can hold then has its own entry: the five river shades are cut to
    // the first two, and both depths below 8 still get a table that fits.
    if (table.size() > (std::size_t(1) << bits))
        table.resize(std::size_t(1) << bits);
    RasterImage r(width, height, bits, std::move(table), {}, RowOrder::TopDown);
    std::mt19937 random(seed);
    // The fill runs over the raw rows, not over pixels, so padding gets random bits as well. A
    // 4-bit picture with five entries can then hold indices 5 to 15, which have no entry.
    for (auto& byte : r.Bytes())
        byte = std::uint8_t(random());
    return r;
}

// None of the five is red, water blue or a wave marker, so an edit with those colours always finds
// them lacking. On a 4-bit picture indices 5 to 15 lie past the table's end.
const std::vector<TColor> kRiverShades{clWhite, 0xF0D0B0, 0xE0A070, 0xC08040, 0x808080};

TEST(IndexedPromotion, HoldsExactlyOnlyWhatTheTableHolds) {
    const RasterImage direct(4, 4, 24);
    const RasterImage withEditorColours(4, 4, 8, {clWhite, clBlue, clRed, 0xFF9AA4});
    const RasterImage shades(4, 4, 4, kRiverShades);
    struct Case {
        // A reference, so the pictures above must outlive the cases; several cases share one
        // picture.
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
    // One lacking colour is enough for false, as red with yellow shows; an empty list asks for
    // nothing and is held by any table.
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
    // A 24-bit picture has no table to search for bluish shades, so water blue is named regardless
    // of its pixels.
    EXPECT_EQ(BlueWaterColors(RasterImage(2, 2, 24)), std::vector<TColor>{clBlue});
    // A table with a bluish shade needs water blue; one whose only bluish entry is water blue
    // already, or with none at all, writes nothing new.
    EXPECT_EQ(BlueWaterColors(RasterImage(2, 2, 4, kRiverShades)), std::vector<TColor>{clBlue});
    EXPECT_TRUE(BlueWaterColors(RasterImage(2, 2, 1, {clWhite, clBlue})).empty());
    EXPECT_TRUE(BlueWaterColors(RasterImage(2, 2, 1, {clWhite, clRed})).empty());
}

TEST(IndexedPromotion, TheDirectPictureShowsTheSameColoursAndRemembersItsSource) {
    for (int bits : {1, 4, 8}) {
        // At 37 pixels a row, 1-bit rows end 5 bits into a byte and 4-bit rows end on half a byte,
        // so a conversion that loses its place at the row's end shows in the pixel comparison.
        const RasterImage indexed = RandomIndexed(bits, {clWhite, 0xC08040, clBlue}, 37, 5, 3);
        const RasterImage direct = PromotedToDirect(indexed);
        EXPECT_EQ(direct.BitsPerPixel(), 24);
        EXPECT_EQ(direct.Order(), RowOrder::TopDown);
        ASSERT_NE(direct.Origin(), nullptr);
        // The table is taken from the picture and not from the list above, because the 1-bit
        // picture holds only the first two of the three entries.
        EXPECT_EQ(*direct.Origin(), (IndexedOrigin{bits, indexed.ColorTable()}));
        for (std::int32_t y = 0; y < indexed.Height(); ++y)
            for (std::int32_t x = 0; x < indexed.Width(); ++x)
                ASSERT_EQ(direct.ReadPixel(x, y), indexed.ReadPixel(x, y))
                    << bits << " bits at " << x << "," << y;
    }
}

// An indexed picture whose pixels hold the indices given, row by row (a 1-bit picture's
// padding bits set, which no pixel holds).
RasterImage Holding(int bits, std::vector<TColor> table, const std::vector<std::uint32_t>& held) {
    // The width is the number of indices given, and both rows hold the same list, so each index is
    // held by two pixels, one above the other.
    RasterImage r(std::int32_t(held.size()), 2, bits, std::move(table));
    // The fill must come before the pixels are written. With three 1-bit pixels of index 0 the
    // rest of the row stays ones; if padding were counted, index 1 would seem held and no index
    // would be free.
    std::fill(r.Bytes().begin(), r.Bytes().end(), std::uint8_t(0xFF));
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WriteRaw(x, y, held[std::size_t(x)]);
    return r;
}

// Counts from `from` up to but not including `to`. The default skip is beyond every 8-bit index,
// so it leaves nothing out; Indices(0, 256, 77) gives 255 values.
std::vector<std::uint32_t> Indices(std::uint32_t from, std::uint32_t to, std::uint32_t skip = 999) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = from; i < to; ++i)
        if (i != skip)
            v.push_back(i);
    return v;
}

std::vector<TColor> Greys(std::size_t n) {
    std::vector<TColor> t;
    // The added bit keeps entry 0 at 0x010000 instead of black, so it differs from the black that
    // an index past the table's end shows. Entries stay distinct through their low byte, and none
    // equals red or water blue.
    for (std::size_t i = 0; i < n; ++i)
        t.push_back(MakeColor(std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)) | 0x010000);
    return t;
}

// Works on its own copy. Growing fills the gap with black: With(Greys(5), 16, clBlue) has 17
// entries, with black at 5 to 15, which is what pixels holding those indices showed before.
std::vector<TColor> With(std::vector<TColor> t, std::size_t at, TColor c) {
    if (t.size() <= at)
        t.resize(at + 1, clBlack);
    t[at] = c;
    return t;
}

TEST(IndexedPromotion, ALackingColourTakesAFreeIndexOrThePictureWidensOrBecomesDirect) {
    const TColor marker = kWaveDirections[0].markerColor;
    const std::vector<TColor> wave{clRed, marker};
    // The cases follow the order of choice: nothing to do, then indices no pixel holds at the same
    // depth, then 8 bits for a smaller depth, and 24 bits only when an 8-bit picture has too few
    // free indices for all the colours.
    struct Case {
        const char* name;
        RasterImage picture;
        std::vector<TColor> colors;
        TableRoom room;
        std::vector<TColor> table; // after, for NewEntries and Widened
    } cases[] = {
        {"held already", Holding(8, {clWhite, clRed, marker}, {0, 1}), wave, TableRoom::Held, {}},
        {"short table: past its end",
         Holding(8, {clWhite, 0xC08040}, {0, 1}),
         wave,
         TableRoom::NewEntries,
         {clWhite, 0xC08040, clRed, marker}},
        {"asked twice, taken once",
         Holding(8, {clWhite}, {0}),
         {clBlue, clBlue},
         TableRoom::NewEntries,
         {clWhite, clBlue}},
        {"an index past the end held (black): the next",
         Holding(8, {clWhite}, {0, 1}),
         {clBlue},
         TableRoom::NewEntries,
         {clWhite, clBlack, clBlue}},
        {"full table, one entry unused",
         Holding(8, Greys(256), Indices(0, 256, 77)),
         {clBlue},
         TableRoom::NewEntries,
         With(Greys(256), 77, clBlue)},
        {"full table, one unused, two lacking",
         Holding(8, Greys(256), Indices(0, 256, 77)),
         wave,
         TableRoom::Direct,
         {}},
        {"short table, every index held",
         Holding(8, Greys(4), Indices(0, 256)),
         {clBlue},
         TableRoom::Direct,
         {}},
        {"4-bit, all sixteen held", Holding(4, Greys(16), Indices(0, 16)), wave, TableRoom::Widened,
         With(With(Greys(16), 16, clRed), 17, marker)},
        {"4-bit short table, past its end held",
         Holding(4, Greys(5), Indices(0, 16)),
         {clBlue},
         TableRoom::Widened,
         With(Greys(5), 16, clBlue)},
        {"4-bit, an unused entry inside",
         Holding(4, Greys(16), Indices(0, 16, 3)),
         {clBlue},
         TableRoom::NewEntries,
         With(Greys(16), 3, clBlue)},
        {"1-bit, only land held",
         Holding(1, {clWhite, 0xE0A070}, {0, 0, 0}),
         {clBlue},
         TableRoom::NewEntries,
         {clWhite, clBlue}},
        {"1-bit, one free index for two colours",
         Holding(1, {clWhite, 0xE0A070}, {0, 0}),
         wave,
         TableRoom::Widened,
         {clWhite, 0xE0A070, clRed, marker}},
        {"direct", RasterImage(3, 3, 24), wave, TableRoom::Held, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only works out the change and leaves the picture alone; for Held and Direct the table it
        // reports is empty. PromoteFor below must arrive at the same choice on a copy.
        const FormatChange change = FormatChangeFor(c.picture, c.colors);
        EXPECT_EQ(change.room, c.room);
        EXPECT_EQ(change.table, c.table);
        // Applied, every pixel keeps its colour and each colour is held exactly.
        RasterImage changed = c.picture;
        // The return value tells whether the picture was changed at all, so it is false only for
        // the cases already held.
        EXPECT_EQ(PromoteFor(changed, c.colors), c.room != TableRoom::Held);
        EXPECT_TRUE(HoldsExactly(changed, c.colors));
        const int bits = c.picture.BitsPerPixel();
        EXPECT_EQ(changed.BitsPerPixel(), c.room == TableRoom::Widened  ? 8
                                          : c.room == TableRoom::Direct ? 24
                                                                        : bits);
        if (c.room == TableRoom::NewEntries || c.room == TableRoom::Widened) {
            EXPECT_EQ(changed.ColorTable(), c.table);
        }
        // The origin records the depth and table from before the change, even when the depth stays
        // the same and only entries were added or replaced.
        if (c.room != TableRoom::Held) {
            ASSERT_NE(changed.Origin(), nullptr);
            EXPECT_EQ(*changed.Origin(), (IndexedOrigin{bits, c.picture.ColorTable()}));
        }
        for (std::int32_t y = 0; y < c.picture.Height(); ++y)
            for (std::int32_t x = 0; x < c.picture.Width(); ++x)
                ASSERT_EQ(changed.ReadPixel(x, y), c.picture.ReadPixel(x, y)) << x << "," << y;
        // This comes after the pixel comparison because it overwrites a pixel. Every case has at
        // least two rows, so (0, 1) exists, and reading it back shows the colour was stored
        // exactly and not as a near one.
        for (TColor colour : c.colors) {
            changed.WritePixel(0, 1, colour);
            EXPECT_EQ(changed.ReadPixel(0, 1), colour);
        }
    }
}

// A picture whose table took new colours already keeps its first origin when it widens or
// becomes 24-bit: its own entries still map as the picture as imported did.
TEST(IndexedPromotion, ALaterChangeKeepsTheFirstOrigin) {
    // Fifteen of the sixteen indices are held, so index 15 is the one free place and red takes it
    // without a change of depth.
    RasterImage picture = Holding(4, Greys(15), Indices(0, 15));
    ASSERT_TRUE(PromoteFor(picture, std::vector<TColor>{clRed}));
    ASSERT_EQ(picture.BitsPerPixel(), 4);
    // Red must be held by a pixel, or its entry would count as free and blue could take it. Index
    // 0 is still held in the second row, so now all sixteen are in use and blue forces 8 bits.
    picture.WritePixel(0, 0, clRed);
    ASSERT_TRUE(PromoteFor(picture, std::vector<TColor>{clBlue}));
    EXPECT_EQ(picture.BitsPerPixel(), 8);
    const IndexedOrigin first{4, Greys(15)};
    ASSERT_NE(picture.Origin(), nullptr);
    EXPECT_EQ(*picture.Origin(), first);
    // The origin has fifteen greys without the red, both after widening and after the further step
    // to 24 bits.
    EXPECT_EQ(*PromotedToDirect(picture).Origin(), first);
}

// A step as an edit makes it: the promotion, then the header and the records of the 24-bit
// picture's changes (a wave's path and blue water).
TEST(IndexedPromotion, UndoGivesTheIndexedPictureBackAndRedoTheEditedOne) {
    for (int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        const RasterImage indexed = RandomIndexed(bits, kRiverShades, 29, 9, 5);
        RasterImage picture = indexed;
        StepStore store(1 << 20);
        // The promotion is recorded while the picture is still indexed, since its table and pixels
        // are gone from the 24-bit one; the header that follows describes the 24-bit picture.
        AppendPromotion(picture, store);
        picture = PromotedToDirect(picture);
        AppendChangeHeader(picture, store);
        const Segment path{{2, 3}, {12, 3}};
        // Made before the segment is drawn, so that it can see the old pixels, and finished after
        // it. Blue water starts its own recorder only once the path's record is in the store.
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
        // A second undo shows that redo left a picture the same records can still be undone on.
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, indexed);
    }
}

// A step made as the editor makes it, on picture (which becomes the picture the step leads
// to): the format change its colours need, then a South-West wave or the blue-water pass.
std::shared_ptr<const StepStore> EditAsTheEditorDoes(RasterImage& picture, bool blueWater) {
    const WaveDirection& sw = kWaveDirections[5];
    const std::vector<TColor> colors =
        blueWater ? BlueWaterColors(picture) : std::vector<TColor>{clRed, sw.markerColor};
    const FormatChange change = FormatChangeFor(picture, colors);
    // Empty when the picture already holds the colours. The edit then goes straight to the
    // picture; otherwise it goes to the changed copy, and the picture stays as it was until the
    // step is finished.
    std::optional<RasterImage> changed = ChangedPicture(picture, change);
    RasterImage& target = changed ? *changed : picture;
    // Takes the picture before and after the format change, so it has to be made before the first
    // pixel of target is written.
    StepRecorder step(std::make_shared<StepStore>(1 << 20), picture, change, target);
    if (blueWater) {
        NoProgress quiet;
        step.BlueWater(target, quiet);
    } else {
        // Eight steps to the South-West from x = 2 run past the left edge, so drawing and
        // recording both meet points outside the picture.
        const Segment path{{2, 3}, {2 + 8 * sw.dx, 3 + 8 * sw.dy}};
        step.Before(target, path);
        DrawSegment(target, path.start, path.end, clRed);
        // The marker lies on the path's first pixel, so it is written after the red, which would
        // otherwise cover it.
        target.WritePixel(path.start.x, path.start.y, sw.markerColor);
        step.After(target);
    }
    std::shared_ptr<const StepStore> store = step.Finish();
    // Moved only after Finish, as the step was made with both pictures; target must not be used
    // from here on.
    if (changed)
        picture = std::move(*changed);
    return store;
}

// Each way of making room, and one on a picture whose table took colours already: undo gives the
// picture back bit for bit (table, origin and padding), redo the edited one.
TEST(IndexedPromotion, EachFormatChangeIsUndoneAndRedoneBitForBit) {
    // This picture starts with an origin and an altered table, so undo must bring those back and
    // not the table as first made.
    RasterImage extended = RandomIndexed(4, kRiverShades, 29, 9, 11);
    ASSERT_TRUE(PromoteFor(extended, std::vector<TColor>{clYellow}));
    extended.WritePixel(0, 0, clYellow);
    RasterImage crowded8 = RandomIndexed(8, kRiverShades, 16, 16, 12);
    // Pixel i holds index i, so index 37 is at (5, 2). With all 256 held once, no colour can be
    // added and both edits lead to 24 bits.
    for (std::int32_t i = 0; i < 256; ++i)
        crowded8.WriteRaw(i % 16, i / 16, std::uint32_t(i));
    struct Case {
        const char* name;
        RasterImage picture;
        // The two differ where one index is free: a wave needs red and its marker, so 1 bit widens
        // to 8, while blue water needs one colour and stays at 1 bit.
        int bitsAfterWave, bitsAfterBlueWater;
    } cases[] = {
        {"8-bit, free indices", RandomIndexed(8, kRiverShades, 29, 9, 5), 8, 8},
        {"4-bit, indices past the table's end held", RandomIndexed(4, kRiverShades, 29, 9, 6), 8,
         8},
        {"1-bit, widened", RandomIndexed(1, kRiverShades, 29, 9, 7), 8, 8},
        {"1-bit, one index free", RasterImage(29, 9, 1, {clWhite, 0xC08040}), 8, 1},
        {"8-bit, every index held", crowded8, 24, 24},
        {"a table that took a colour already", extended, 8, 8},
    };
    for (const Case& c : cases)
        for (const bool blueWater : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (blueWater ? ", blue water" : ", a wave"));
            RasterImage picture = c.picture;
            const std::shared_ptr<const StepStore> store = EditAsTheEditorDoes(picture, blueWater);
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(picture.BitsPerPixel(), blueWater ? c.bitsAfterBlueWater : c.bitsAfterWave);
            if (!blueWater) {
                EXPECT_EQ(picture.ReadPixel(2, 3), kWaveDirections[5].markerColor);
            } else {
                // The pixel must be water blue exactly when it was bluish before, whatever index
                // the random fill gave it.
                EXPECT_EQ(picture.ReadPixel(2, 3) == clBlue, IsBluish(c.picture.ReadPixel(2, 3)));
            }
            const RasterImage edited = picture;
            // The second round replays on pictures that themselves came from a replay, so anything
            // a replay leaves slightly different would show.
            for (int round = 0; round < 2; ++round) {
                ReplayChanges(picture, *store, ChangeDirection::Undo);
                EXPECT_EQ(picture, c.picture);
                // The raw bytes are compared as well, so that padding bits count too.
                EXPECT_EQ(picture.Bytes(), c.picture.Bytes());
                ReplayChanges(picture, *store, ChangeDirection::Redo);
                EXPECT_EQ(picture, edited);
            }
        }
}

// A table record checks the picture it is replayed on: another table, depth or origin is
// refused and left as it was.
TEST(IndexedPromotion, ATableRecordOfAnotherPictureIsRefused) {
    RasterImage picture = RandomIndexed(8, {clWhite, 0xC08040}, 6, 6, 9);
    // With every pixel at index 1 the other indices are free, so the wave fits at 8 bits and the
    // step holds a table change, not a change of depth.
    std::fill(picture.Bytes().begin(), picture.Bytes().end(), std::uint8_t(1));
    const RasterImage original = picture;
    const std::shared_ptr<const StepStore> store = EditAsTheEditorDoes(picture, false);
    ASSERT_EQ(picture.BitsPerPixel(), 8);
    const RasterImage edited = picture;
    RasterImage otherTable = original;
    // One entry differs by one in its lowest byte and the pixels are the same, so only a check of
    // the table itself can refuse it.
    otherTable.SetColorTable({clWhite, 0xC08041});
    RasterImage withOrigin = original;
    withOrigin.SetOrigin(std::make_shared<IndexedOrigin>(IndexedOrigin{8, {clWhite}}));
    // The edited picture is wrong for redo because it already has the new table. Each replay works
    // on a copy, which must equal the wrong picture after the throw.
    for (const RasterImage& wrong : {otherTable, withOrigin, edited}) {
        RasterImage r = wrong;
        EXPECT_THROW(ReplayChanges(r, *store, ChangeDirection::Redo), Exception);
        EXPECT_EQ(r, wrong);
    }
    // The other way round: undo expects the edited table, so the picture from before the edit is
    // refused.
    RasterImage notEdited = original;
    EXPECT_THROW(ReplayChanges(notEdited, *store, ChangeDirection::Undo), Exception);
    EXPECT_EQ(notEdited, original);
}

TEST(IndexedPromotion, APromotionRecordOfAnotherPictureIsRefused) {
    const RasterImage indexed = RandomIndexed(8, kRiverShades, 6, 6, 9);
    StepStore store(1 << 20);
    // The store holds just the promotion and the header, with no pixel changes, so a refusal comes
    // from one of these two.
    AppendPromotion(indexed, store);
    RasterImage direct = PromotedToDirect(indexed);
    AppendChangeHeader(direct, store);
    store.Finish();
    RasterImage otherSize = PromotedToDirect(RandomIndexed(8, kRiverShades, 7, 6, 9));
    EXPECT_THROW(ReplayChanges(otherSize, store, ChangeDirection::Undo), Exception);
    // Same size, depth and seed, hence the same bytes; only the table differs from the recorded
    // one.
    RasterImage otherTable = RandomIndexed(8, {clWhite}, 6, 6, 9);
    EXPECT_THROW(ReplayChanges(otherTable, store, ChangeDirection::Redo), Exception);
}

} // namespace
} // namespace tidemoor
