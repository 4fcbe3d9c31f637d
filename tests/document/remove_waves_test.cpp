// The waves of the shown picture and their removal: placed waves give back what was under them
// (except what later steps wrote), found ones are painted over in water blue, as one undo step;
// the wave list follows every change.
#include "AddressSpace.h"
#include "FakeSettings.h"
#include "InChild.h"
#include "LakeWaves.h"

#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/core/Progress.h"
#include "model/editing/DrawSegment.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/map/MapExport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::Drawn;
using testing::Lake;
using testing::Wave;

// A document holding picture, with these quick waves placed by clicks.
struct Session {
    MapDocument d;
    FakeSettings settings;
    explicit Session(const RasterImage& picture) {
        d.SetWaveSettings(&settings);
        d.ImportPicture(picture);
    }
    void Place(const Wave& w) {
        settings.direction = w.direction;
        settings.length = w.length;
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap(w.at), ClickOutcome::WaveCompleted);
    }
    void PlaceCustom(int direction, Point from, Point to) {
        settings.direction = direction;
        d.SetCustomMode(true);
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap(from), ClickOutcome::FirstPointTaken);
        ASSERT_EQ(d.ClickOnMap(to), ClickOutcome::WaveCompleted);
        d.SetCustomMode(false);
    }
};

TEST(RemoveWaves, APlacedWaveGivesBackWhatWasUnderItAndUndoRedoAreExact) {
    const std::vector<Wave> waves{{4, 10, {10, 5}}, {3, 12, {20, 20}}, {7, 6, {40, 30}}};
    struct Case {
        const char* name;
        std::vector<std::size_t> removed; // indices into waves
    };
    const Case cases[] = {{"the first", {0}},
                          {"the middle one", {1}},
                          {"the last", {2}},
                          {"two of them", {0, 2}},
                          {"all", {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Lake());
        for (const Wave& w : waves)
            s.Place(w);
        const RasterImage before = *s.d.WorkBitmap();
        std::vector<Point> markers;
        std::vector<Wave> kept;
        for (std::size_t i = 0; i < waves.size(); ++i) {
            if (std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end())
                markers.push_back(waves[i].at);
            else
                kept.push_back(waves[i]);
        }
        EXPECT_EQ(s.d.RemoveWaves(markers), markers.size());
        EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), kept));
        EXPECT_EQ(s.d.UndoStack().undoText(),
                  markers.size() == 1 ? QString("Remove Wave") : QString("Remove Waves"));
        const RasterImage after = *s.d.WorkBitmap();
        s.d.UndoStack().undo();
        EXPECT_EQ(*s.d.WorkBitmap(), before);
        s.d.UndoStack().redo();
        EXPECT_EQ(*s.d.WorkBitmap(), after);
    }
}

TEST(RemoveWaves, PixelsALaterStepWroteStayAndWavesRemovedTogetherGoWhole) {
    // A runs east along row 20, B runs south down column 25 and crosses it at (25, 20).
    const Wave a{3, 20, {15, 20}}, b{4, 10, {25, 15}};
    {
        SCOPED_TRACE("the earlier of two crossing waves");
        Session s(Lake());
        s.Place(a);
        s.Place(b);
        s.d.RemoveWaves(std::vector<Point>{a.at});
        // B's red at the crossing stays; the rest of A is water again.
        RasterImage expected = Drawn(Lake(), {b});
        EXPECT_EQ(*s.d.WorkBitmap(), expected);
    }
    {
        SCOPED_TRACE("the later of the two");
        Session s(Lake());
        s.Place(a);
        s.Place(b);
        s.d.RemoveWaves(std::vector<Point>{b.at});
        // The crossing pixel gets back A's red, which was there before B.
        EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), {a}));
    }
    {
        SCOPED_TRACE("both at once, and undo");
        Session s(Lake());
        s.Place(a);
        s.Place(b);
        const RasterImage both = *s.d.WorkBitmap();
        EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{a.at, b.at}), 2u);
        EXPECT_EQ(*s.d.WorkBitmap(), Lake());
        s.d.UndoStack().undo();
        EXPECT_EQ(*s.d.WorkBitmap(), both);
    }
    {
        SCOPED_TRACE("a wave drawn over after Blue Water");
        RasterImage shaded = Lake();
        for (std::int32_t x = 5; x < 55; ++x)
            shaded.WritePixel(x, 10, 0x904020); // a bluish shade, not water yet
        Session s(shaded);
        // A two-click wave with the East marker, which Blue Water leaves alone (most markers are
        // bluish to it); it crosses row 10 at (25, 10).
        s.PlaceCustom(3, {30, 5}, {20, 15});
        NoProgress quiet;
        ASSERT_TRUE(s.d.BlueWater(quiet));
        s.d.RemoveWaves(std::vector<Point>{{30, 5}});
        // Under the wave the shade comes back: Blue Water never saw those pixels.
        EXPECT_EQ(s.d.WorkBitmap()->ReadPixel(25, 10), TColor(0x904020));
        EXPECT_EQ(s.d.WorkBitmap()->ReadPixel(26, 9), clBlue);
        EXPECT_EQ(s.d.WorkBitmap()->ReadPixel(30, 5), clBlue);
        EXPECT_EQ(s.d.WorkBitmap()->ReadPixel(24, 10), clBlue);
    }
}

TEST(RemoveWaves, AFoundWaveIsPaintedOverInWaterBlueWithItsRun) {
    const Wave w{2, 7, {12, 8}}; // South-East
    Session s(Drawn(Lake(), {w}));
    ASSERT_EQ(s.d.Waves().Count(), 1u);
    const WaveRow row = s.d.Waves().Row(0);
    EXPECT_EQ(row, (WaveRow{w.at, 2, 7, false, false}));
    EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{w.at}), 1u);
    EXPECT_EQ(*s.d.WorkBitmap(), Lake());
    EXPECT_EQ(s.d.Waves().Count(), 0u);
    // A pixel without a marker removes nothing and makes no step.
    EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{{30, 30}, {-1, 4}, {60, 0}}), 0u);
    EXPECT_EQ(s.d.UndoStack().count(), 1);
}

// A found two-click wave is listed with the length it was drawn with and goes whole; the pixel
// where a found quick wave crosses it stays that wave's red, and Undo gives both back.
TEST(RemoveWaves, AFoundTwoClickWaveGoesWholeAndLeavesTheOneCrossingIt) {
    const WavePlan slanted = CustomWavePlan({10, 8}, {40, 20}, kWaveDirections[2]);
    const Wave crossing{0, 12, {25, 25}}; // North, through the slanted one at (25, 14)
    RasterImage picture = Lake();
    DrawWave(picture, slanted);
    picture = Drawn(picture, {crossing});
    Session s(picture);
    ASSERT_EQ(s.d.Waves().Count(), 2u);
    EXPECT_EQ(s.d.Waves().Row(0), (WaveRow{{10, 8}, 2, 30, false, false, {}}));
    EXPECT_EQ(s.d.Waves().Row(1), (WaveRow{crossing.at, 0, 12, false, false, {}}));
    EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{{10, 8}}), 1u);
    EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), {crossing}));
    ASSERT_EQ(s.d.Waves().Count(), 1u);
    EXPECT_EQ(s.d.Waves().Row(0).length, 12);
    s.d.UndoStack().undo();
    EXPECT_EQ(*s.d.WorkBitmap(), picture);
}

TEST(RemoveWaves, OnAnIndexedPictureTheValuesFollowItsFormat) {
    // The table holds red and the markers but no pure blue: the waves keep it as it is, the
    // removal of a found wave (which writes blue) gives blue an index no pixel holds, or, with
    // none free, makes the picture 24-bit; a placed wave's pixels come back as they were.
    std::vector<TColor> table{clWhite, 0xF02010, clRed};
    for (const WaveDirection& d : kWaveDirections)
        table.push_back(d.markerColor);
    std::vector<TColor> full = table;
    for (std::uint32_t i = std::uint32_t(full.size()); i < 256; ++i)
        full.push_back(MakeColor(std::uint8_t(i), 40, 40));
    for (const bool free : {true, false}) {
        SCOPED_TRACE(free ? "a free index" : "every index held");
        RasterImage indexed(300, 20, 8, free ? table : full);
        for (std::int32_t y = 0; y < 20; ++y)
            for (std::int32_t x = 0; x < 300; ++x)
                indexed.WriteRaw(x, y, x < 15 ? 0 : y == 19 && !free ? std::uint32_t(x % 256) : 1);
        DrawWave(indexed, QuickWavePlan({2, 2}, kWaveDirections[4], 5)); // found, on land
        Session s(indexed);
        s.Place({3, 6, {16, 4}}); // East, over the shade
        ASSERT_EQ(s.d.WorkBitmap()->BitsPerPixel(), 8);
        EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{{2, 2}, {16, 4}}), 2u);
        const RasterImage& now = *s.d.WorkBitmap();
        ASSERT_EQ(now.BitsPerPixel(), free ? 8 : 24);
        for (std::int32_t x = 16; x < 22; ++x)
            EXPECT_EQ(now.ReadPixel(x, 4), TColor(0xF02010)) << x;
        for (std::int32_t y = 2; y < 7; ++y)
            EXPECT_EQ(now.ReadPixel(2, y), clBlue) << y;
        s.d.UndoStack().undo();
        EXPECT_EQ(*s.d.WorkBitmap(), Drawn(indexed, {{3, 6, {16, 4}}}));
    }
}

// An entry that lost its last pixel to a wave is free, and a later wave's marker may take it:
// taking out the first wave gives its pixel its colour back, not the marker that now holds its
// index.
TEST(RemoveWaves, AnIndexALaterStepTookGivesBackItsOldColour) {
    const TColor lone = 0x306090;
    const WaveDirection& east = kWaveDirections[3];
    std::vector<TColor> table{clWhite, lone, clRed};
    for (const WaveDirection& d : kWaveDirections)
        if (&d != &east)
            table.push_back(d.markerColor);
    for (std::uint32_t i = std::uint32_t(table.size()); i < 256; ++i)
        table.push_back(MakeColor(std::uint8_t(i), 200, 10));
    // Every index held, index 1 by (10, 5) alone.
    RasterImage indexed(300, 20, 8, table);
    for (std::int32_t x = 0; x < 300; ++x)
        indexed.WriteRaw(x, 19, x % 256 == 1 ? 0 : std::uint32_t(x % 256));
    indexed.WriteRaw(10, 5, 1);
    Session s(indexed);
    s.Place({4, 4, {10, 5}}); // South, its marker over the lone pixel
    ASSERT_EQ(s.d.WorkBitmap()->ColorTable(), table) << "the table held the wave's colours";
    s.Place({3, 4, {100, 10}}); // East: its marker takes index 1, the only one free
    ASSERT_EQ(s.d.WorkBitmap()->BitsPerPixel(), 8);
    ASSERT_EQ(s.d.WorkBitmap()->ColorTable()[1], east.markerColor);

    EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{{10, 5}}), 1u);
    const RasterImage& now = *s.d.WorkBitmap();
    EXPECT_EQ(now.ReadPixel(10, 5), lone);
    EXPECT_EQ(now.ReadPixel(100, 10), east.markerColor);
    s.d.UndoStack().undo();
    EXPECT_EQ(s.d.WorkBitmap()->ReadPixel(10, 5), kWaveDirections[4].markerColor);
    s.d.UndoStack().undo();
    EXPECT_EQ(s.d.WorkBitmap()->ColorTable(), table);
}

TEST(RemoveWaves, DeleteLastWaveIsWithdrawnOnlyWhenTheLastWaveGoes) {
    Session s(Lake());
    s.Place({4, 5, {10, 10}});
    s.Place({4, 5, {20, 10}});
    s.d.RemoveWaves(std::vector<Point>{{10, 10}});
    EXPECT_TRUE(s.d.CanEraseLastWave());
    s.d.RemoveWaves(std::vector<Point>{{20, 10}});
    EXPECT_FALSE(s.d.CanEraseLastWave());
    s.d.UndoStack().undo();
    EXPECT_TRUE(s.d.CanEraseLastWave());
}

TEST(RemoveWaves, NotWithoutAWorkingPictureShownAndTheListStillShowsTheShownOne) {
    Session s(Lake());
    s.Place({4, 5, {10, 10}});
    EXPECT_TRUE(s.d.CanRemoveWaves());
    int editable = 0;
    QObject::connect(&s.d, &MapDocument::editableChanged, [&] { ++editable; });
    const std::string path = ::testing::TempDir() + "remove_waves_export.bmp";
    ASSERT_TRUE(s.d.Export(path));
    EXPECT_GE(editable, 1);
    EXPECT_FALSE(s.d.CanRemoveWaves());
    EXPECT_EQ(s.d.RemoveWaves(std::vector<Point>{{10, 10}}), 0u);
    ASSERT_EQ(s.d.Waves().Count(), 1u);
    // The history ended with the export: the wave is found now.
    EXPECT_EQ(s.d.Waves().Row(0), (WaveRow{{10, 10}, 4, 5, false, false}));
    std::remove(path.c_str());
}

TEST(WaveList, RowsFollowWavesUndoRedoAndKnowPlacedFromFound) {
    const Wave found{6, 4, {50, 30}}; // West, in the picture before any step
    Session s(Drawn(Lake(), {found}));
    // Not built until asked: rows are reported only once they exist.
    EXPECT_FALSE(s.d.Waves().Built());
    std::vector<WaveRow> shadow;
    auto sync = [&] {
        shadow.clear();
        for (std::size_t i = 0; i < s.d.Waves().Count(); ++i)
            shadow.push_back(s.d.Waves().Row(i));
    };
    sync();
    // The list as a view keeps it: replaced rows, then rows to show again.
    std::vector<Point> mirrored;
    for (const WaveRow& r : shadow)
        mirrored.push_back(r.at);
    QObject::connect(
        &s.d.Waves(), &WaveList::rowsReplaced, [&](int first, int removed, int inserted) {
            mirrored.erase(mirrored.begin() + first, mirrored.begin() + first + removed);
            for (int i = 0; i < inserted; ++i)
                mirrored.insert(mirrored.begin() + first + i,
                                s.d.Waves().Row(std::size_t(first + i)).at);
        });
    QObject::connect(&s.d.Waves(), &WaveList::listReset, [&] {
        mirrored.clear();
        for (std::size_t i = 0; i < s.d.Waves().Count(); ++i)
            mirrored.push_back(s.d.Waves().Row(i).at);
    });
    auto check = [&](const std::vector<WaveRow>& expected) {
        sync();
        EXPECT_EQ(shadow, expected);
        std::vector<Point> at;
        for (const WaveRow& r : expected)
            at.push_back(r.at);
        EXPECT_EQ(mirrored, at);
    };
    const WaveRow foundRow{found.at, 6, 4, false, false};
    check({foundRow});
    s.Place({4, 8, {20, 5}});
    s.PlaceCustom(3, {10, 30}, {25, 33});
    const WaveRow first{{20, 5}, 4, 8, true, false};
    const WaveRow custom{{10, 30}, 3, 15, true, false};
    check({first, custom, foundRow});
    s.d.UndoStack().undo();
    check({first, foundRow});
    s.d.UndoStack().redo();
    check({first, custom, foundRow});
    // A wave placed over the found one's marker makes it placed, with its own length.
    s.Place({6, 9, found.at});
    check({first, custom, {found.at, 6, 9, true, false}});
    s.d.UndoStack().undo();
    check({first, custom, foundRow});
    // A new picture: the list starts again.
    s.d.ImportPicture(Lake());
    check({});
}

TEST(WaveList, StrayClustersAreFlaggedAndFollowEdits) {
    // A solid 3 x 3 block of the South marker: stray. A wave's marker beside it joins the cluster.
    RasterImage picture = Lake();
    for (std::int32_t y = 10; y < 13; ++y)
        for (std::int32_t x = 10; x < 13; ++x)
            picture.WritePixel(x, y, kWaveDirections[4].markerColor);
    Session s(picture);
    ASSERT_EQ(s.d.Waves().Count(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_TRUE(s.d.Waves().Row(i).stray) << i;
    s.Place({3, 3, {13, 13}});
    ASSERT_EQ(s.d.Waves().Count(), 10u);
    EXPECT_TRUE(s.d.Waves().Row(9).stray);
    // Taking out the block's middle ends the square: nothing is stray any more.
    s.d.RemoveWaves(std::vector<Point>{{11, 11}});
    for (std::size_t i = 0; i < s.d.Waves().Count(); ++i)
        EXPECT_FALSE(s.d.Waves().Row(i).stray) << i;
}

#if !defined(TIDEMOOR_UNDER_ASAN)
TEST(IndexedEdits, AnEditThatCannotMakeThePicture24BitIsRefusedAndChangesNothing) {
    // Pictures without red whose every index is held: a wave needs a 48 MB 24-bit copy of the
    // 8-bit one and a 36 MB 8-bit copy of the 4-bit one, which an address-space limit refuses.
    auto everyIndexHeld = [](std::int32_t side, int bits) {
        RasterImage r(side, side, bits, {clWhite, 0xE0A070});
        for (std::int32_t x = 0; x < (1 << bits); ++x)
            r.WriteRaw(x, 0, std::uint32_t(x));
        return r;
    };
    for (const RasterImage& big : {everyIndexHeld(4000, 8), everyIndexHeld(6000, 4)}) {
        SCOPED_TRACE(big.BitsPerPixel());
        EXPECT_EQ(testing::InChild([&]() -> std::string {
                      MapDocument d;
                      FakeSettings settings;
                      settings.direction = 4;
                      settings.length = 5;
                      d.SetWaveSettings(&settings);
                      d.ImportPicture(big);
                      const rlim_t limit = testing::AddressSpaceInUse() + (rlim_t(16) << 20);
                      const rlimit as{limit, limit};
                      if (::setrlimit(RLIMIT_AS, &as) != 0)
                          return "no limit";
                      d.ArmAddWave();
                      try {
                          d.ClickOnMap({10, 10});
                          return "the wave was drawn";
                      } catch (const Exception& e) {
                          if (e.Kind() != ErrorKind::OutOfMemory)
                              return e.what();
                      }
                      if (!(*d.WorkBitmap() == big))
                          return "the picture changed";
                      if (d.UndoStack().count() != 0)
                          return "a step was made";
                      return "";
                  }),
                  "");
    }
}
#endif

} // namespace
} // namespace tidemoor::document
