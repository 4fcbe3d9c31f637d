// Cleaning a scan into land and water: drawn scans of each kind of trouble measured on the
// exported map, given settings, the editor's own colours, indexed pictures, the fill, and undo
// and redo through the run recorder.
#include "DrawnScans.h"
#include "MapOracle.h"
#include "TempDir.h"
#include "model/editing/CleanUp.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"
#include "model/history/PixelChanges.h"
#include "model/history/StepRecorder.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidemoor {
namespace {

using testing::DrawnScan;
using testing::DrawScan;
using T = testing::ScanTrouble;
using testing::ScanTroubles;

class DrawnScans : public ::testing::TestWithParam<testing::NamedTroubles> {};

// Each kind alone and the mixes, cleaned with the settings found in them, exported through the
// map's own writer: the figures the clean promises on hidden scans.
TEST_P(DrawnScans, MeetTheFiguresOnTheExportedMap) {
    testing::TempDir dir;
    for (const unsigned seed : {1u, 2u}) {
        const DrawnScan scan = DrawScan(240, 160, GetParam().troubles, seed);
        RasterImage raster = scan.picture;
        CleanUp(raster, AutoCleanSettings(raster));
        ASSERT_TRUE(HoldsExactly(raster, CleanColors()));
        DirectionCounts stray{};
        ExportMap(raster, dir.File("map.bmp"), MapFormat::Bmp, {}, &stray);
        const testing::ScanFigures f = testing::MeasureMap(scan, raster);
        EXPECT_GT(f.interior, 30000);
        EXPECT_GT(f.thin, 100);
        EXPECT_GE(f.InteriorRight(), 99.95) << f.interiorWrong << " wrong, seed " << seed;
        EXPECT_GE(f.ThinRight(), 99.5) << f.thinWrong << " wrong, seed " << seed;
        EXPECT_EQ(f.falseEditorIndices, 0);
        EXPECT_EQ(Total(stray), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawnScans, ::testing::ValuesIn(testing::TroubleTable()),
                         [](const ::testing::TestParamInfo<testing::NamedTroubles>& info) {
                             return info.param.name;
                         });

// A scan whose grain reaches farther than halfway between its pale sea and its tinted paper: its
// areas come out right, though its thin features cannot be told from the grain.
TEST(CleanUp, AFaintScanKeepsItsAreas) {
    for (const testing::NamedTroubles& kind : testing::StressTable()) {
        SCOPED_TRACE(kind.name);
        for (const unsigned seed : {1u, 2u}) {
            const DrawnScan scan = DrawScan(400, 300, kind.troubles, seed);
            RasterImage raster = scan.picture;
            CleanUp(raster, AutoCleanSettings(raster));
            const testing::ScanFigures f =
                testing::MeasureMap(scan, testing::MapPaletteCopy(raster));
            EXPECT_GE(f.InteriorRight(), 99.95) << f.interiorWrong << " wrong, seed " << seed;
            EXPECT_EQ(f.falseEditorIndices, 0);
        }
    }
}

// The measure itself: a map that gets one thin pixel, one interior pixel and one marker wrong is
// seen to.
TEST(CleanUp, TheMeasureSeesEachKindOfMistake) {
    const DrawnScan scan = DrawScan(240, 160, ScanTroubles(T::OffWhite), 1);
    RasterImage raster = scan.picture;
    CleanUp(raster, AutoCleanSettings(raster));
    RasterImage map = testing::MapPaletteCopy(raster);
    const testing::ScanFigures right = testing::MeasureMap(scan, map);
    ASSERT_EQ(right.interiorWrong + right.thinWrong + right.falseEditorIndices, 0);
    const auto thin =
        std::int32_t(std::find(scan.thin.begin(), scan.thin.end(), 1) - scan.thin.begin());
    map.WriteRaw(thin % 240, thin / 240, 1 - map.ReadRaw(thin % 240, thin / 240));
    map.WriteRaw(120, 2, 1 - map.ReadRaw(120, 2));
    map.WriteRaw(5, 150, 4); // a marker index from a water pixel
    const testing::ScanFigures wrong = testing::MeasureMap(scan, map);
    EXPECT_EQ(wrong.thinWrong, 1);
    EXPECT_EQ(wrong.interiorWrong, 2); // the sea pixel at (5, 150) counts as wrong too
    EXPECT_EQ(wrong.falseEditorIndices, 1);
}

TEST(CleanUp, GivenSettingsDecideByTheNearerColourAndSpecksByTheirSurroundings) {
    RasterImage r(9, 5, 24);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            r.WritePixel(x, y, x < 4 ? 0xBE643C : 0xEBF3F6); // water 3c64be, land f6f3eb
    r.WritePixel(1, 1, 0xB0603A);                            // near water
    r.WritePixel(6, 2, clBlack);                             // a speck in the land
    r.WritePixel(2, 3, 0x10F0F0);                            // a speck of another hue in the water
    const CleanSettings settings{0xBE643C, 0xEBF3F6, 30};
    CleanUp(r, settings);
    for (std::int32_t y = 0; y < 5; ++y)
        for (std::int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(r.ReadPixel(x, y), x < 4 ? clBlue : clWhite) << x << "," << y;
}

// A blot of ink as wide as a canal or a pier, lying across it: the feature runs on through it,
// and a blot inside an area takes that area's kind.
TEST(CleanUp, ABlotAcrossAThinFeatureKeepsItWhole) {
    const TColor sea = 0xBE643C, paper = 0xEBF3F6;
    for (const bool canal : {true, false}) {
        SCOPED_TRACE(canal ? "a canal across land" : "a pier across the sea");
        RasterImage r(30, 15, 24);
        for (std::int32_t y = 0; y < 15; ++y)
            for (std::int32_t x = 0; x < 30; ++x)
                r.WritePixel(x, y, (y >= 6 && y < 9) == canal ? sea : paper);
        for (std::int32_t y = 6; y < 9; ++y)
            for (std::int32_t x = 12; x < 15; ++x)
                r.WritePixel(x, y, clBlack); // on the feature
        for (std::int32_t y = 1; y < 4; ++y)
            for (std::int32_t x = 20; x < 23; ++x)
                r.WritePixel(x, y, clBlack); // inside the area around it
        CleanUp(r, CleanSettings{sea, paper, 30});
        for (std::int32_t y = 0; y < 15; ++y)
            for (std::int32_t x = 0; x < 30; ++x)
                EXPECT_EQ(r.ReadPixel(x, y), (y >= 6 && y < 9) == canal ? clBlue : clWhite)
                    << x << "," << y;
    }
}

// Water blue and white already in the picture keep their kinds, however far they are from the
// settings' colours: land filled as water before the clean stays water.
TEST(CleanUp, TheEditorsOwnWaterAndLandHold) {
    const DrawnScan scan = DrawScan(160, 120, T::OffWhite | T::Dust, 3);
    RasterImage r = scan.picture;
    const CleanSettings settings = AutoCleanSettings(r);
    ASSERT_TRUE(FloodFill(r, Point{150, 110}, CleanKind::Water, 20));
    const RasterImage filled = r;
    std::int64_t blue = 0;
    CleanUp(r, settings);
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            if (filled.ReadPixel(x, y) == clBlue) {
                ++blue;
                EXPECT_EQ(r.ReadPixel(x, y), clBlue) << x << "," << y;
            }
    EXPECT_GT(blue, 5000);
}

// An indexed picture whose table lacks water blue or white becomes 24-bit, remembering its table,
// and holds exact water blue and white; one whose table holds them stays indexed and gets their
// own entries, not the nearest ones before them.
TEST(CleanUp, IndexedPicturesGetExactWaterBlueAndWhite) {
    const DrawnScan scan = DrawScan(120, 80, ScanTroubles(T::Palette16), 4);
    ASSERT_EQ(scan.picture.BitsPerPixel(), 4);
    ASSERT_FALSE(HoldsExactly(scan.picture, CleanColors()));
    // The table makes room as every edit's does: free indices, a wider table, or 24 bits.
    const TableRoom room = FormatChangeFor(scan.picture, CleanColors()).room;
    const int depth = room == TableRoom::Direct ? 24 : room == TableRoom::Widened ? 8 : 4;
    RasterImage promoted = scan.picture;
    CleanUp(promoted, AutoCleanSettings(promoted));
    EXPECT_EQ(promoted.BitsPerPixel(), depth);
    EXPECT_TRUE(HoldsExactly(promoted, CleanColors()));
    ASSERT_NE(promoted.Origin(), nullptr);
    EXPECT_EQ(promoted.Origin()->table, scan.picture.ColorTable());
    for (std::int32_t y = 0; y < promoted.Height(); ++y)
        for (std::int32_t x = 0; x < promoted.Width(); ++x) {
            const TColor c = promoted.ReadPixel(x, y);
            EXPECT_TRUE(c == clBlue || c == clWhite) << x << "," << y;
        }
    RasterImage filled = scan.picture;
    ASSERT_TRUE(FloodFill(filled, Point{1, 1}, CleanKind::Water, 60));
    EXPECT_EQ(filled.BitsPerPixel(), depth);
    EXPECT_EQ(filled.ReadPixel(1, 1), clBlue);

    // A table with near colours before the exact ones.
    RasterImage held(6, 3, 8, {0xFE0000, 0xFEFEFE, 0xC08040, 0xF0F0F0, clBlue, clWhite});
    for (std::int32_t x = 0; x < 6; ++x)
        for (std::int32_t y = 0; y < 3; ++y)
            held.WriteRaw(x, y, x < 3 ? 2 : 3);
    CleanUp(held, CleanSettings{0xC08040, 0xF0F0F0, 30});
    EXPECT_EQ(held.BitsPerPixel(), 8);
    for (std::int32_t x = 0; x < 6; ++x)
        EXPECT_EQ(held.ReadRaw(x, 1), x < 3 ? 4u : 5u) << x;
}

TEST(CleanUp, FillsTheConnectedAreaWithinTheToleranceAndStopsAtWaves) {
    // Sea on the left, a lake of another tint on the right, land between, a wave across the lake.
    RasterImage r(30, 10, 24);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            r.WritePixel(x, y, x < 8 ? 0xD2A078 : x >= 20 ? 0xF0DCB4 : 0xF8F8F8);
    r.WritePixel(25, 0, clYellow);
    for (std::int32_t y = 1; y < 10; ++y)
        r.WritePixel(25, y, clAqua); // a wall of markers across the lake, free of squares
    RasterImage before = r;
    ASSERT_TRUE(FloodFill(r, Point{22, 4}, CleanKind::Water, 20));
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t x = 0; x < 30; ++x) {
            const TColor want = x >= 20 && x < 25 ? clBlue : before.ReadPixel(x, y);
            EXPECT_EQ(r.ReadPixel(x, y), want) << x << "," << y;
        }
    // The sea: a tolerance of 0 takes its one colour only; the land beside it is not taken.
    ASSERT_TRUE(FloodFill(r, Point{0, 9}, CleanKind::Water, 0));
    for (std::int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(r.ReadPixel(x, 5), x < 8 ? clBlue : 0xF8F8F8) << x;
    RasterImage unchanged = r;
    EXPECT_FALSE(FloodFill(r, Point{30, 0}, CleanKind::Land, 20));
    EXPECT_FALSE(FloodFill(r, Point{-1, 3}, CleanKind::Land, 20));
    EXPECT_FALSE(FloodFill(r, Point{3, 10}, CleanKind::Land, 20));
    EXPECT_FALSE(FloodFill(r, Point{25, 0}, CleanKind::Land, 20));
    EXPECT_EQ(r, unchanged);
}

// A wound area the fill must follow round every bend: a spiral corridor on a big picture.
TEST(CleanUp, FillFollowsASpiralToItsEnd) {
    const std::int32_t n = 301;
    RasterImage r(n, n, 24);
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
            r.WritePixel(x, y, 0xF8F8F8);
    // Walls of ink in a square spiral, two pixels apart.
    std::int32_t x0 = 0, y0 = 0, x1 = n - 1, y1 = n - 1;
    while (x0 + 2 < x1 && y0 + 2 < y1) {
        for (std::int32_t x = x0; x <= x1; ++x)
            r.WritePixel(x, y0, clBlack);
        for (std::int32_t y = y0; y <= y1; ++y)
            r.WritePixel(x1, y, clBlack);
        for (std::int32_t x = x0; x <= x1; ++x)
            r.WritePixel(x, y1, clBlack);
        for (std::int32_t y = y0 + 2; y <= y1; ++y)
            r.WritePixel(x0, y, clBlack);
        x0 += 2;
        y0 += 2;
        x1 -= 2;
        y1 -= 2;
        r.WritePixel(x0 - 1, y0 - 1, 0xF8F8F8);
    }
    std::uint64_t paper = 0;
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x)
            paper += r.ReadPixel(x, y) == 0xF8F8F8;
    ASSERT_TRUE(FloodFill(r, Point{1, 1}, CleanKind::Water, 10));
    std::uint64_t blue = 0, left = 0;
    for (std::int32_t y = 0; y < n; ++y)
        for (std::int32_t x = 0; x < n; ++x) {
            blue += r.ReadPixel(x, y) == clBlue;
            left += r.ReadPixel(x, y) == 0xF8F8F8;
        }
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(blue, paper);
}

TEST(CleanUp, TheFillsDefaultToleranceIsTheCleans) {
    const DrawnScan scan = DrawScan(200, 120, T::Yellowed | T::HeavyNoise, 6);
    EXPECT_EQ(DefaultFillTolerance(scan.picture), AutoCleanSettings(scan.picture).tolerance);
    EXPECT_GT(DefaultFillTolerance(scan.picture), 30);
}

TEST(CleanUp, UndoAndRedoThroughTheRunRecorderAreBitForBit) {
    for (const testing::NamedTroubles& kind : testing::TroubleTable()) {
        SCOPED_TRACE(kind.name);
        const DrawnScan scan = DrawScan(72, 48, kind.troubles, 5);
        RasterImage picture = scan.picture;
        PromoteFor(picture, CleanColors());
        const RasterImage start = picture;
        StepStore store(std::size_t(16) << 20);
        AppendChangeHeader(picture, store);
        RunRecorder recorder(picture, store);
        CleanUp(picture, AutoCleanSettings(picture), &recorder);
        store.Finish();
        ASSERT_FALSE(recorder.Failed());
        const RasterImage cleaned = picture;
        ASSERT_NE(cleaned, start);
        ReplayChanges(picture, store, ChangeDirection::Undo);
        EXPECT_EQ(picture, start);
        ReplayChanges(picture, store, ChangeDirection::Redo);
        EXPECT_EQ(picture, cleaned);
    }
}

// The editor's road: the preview's plan, made from the picture as it was (indexed), applied to the
// picture the step made room in (its table's free indices, or a wider one), through the
// recorder's runs; undo gives the indexed
// picture back bit for bit and redo the cleaned one.
TEST(CleanUp, ThePlanOfAnIndexedPictureAppliesThroughTheRecordersRoad) {
    const DrawnScan scan = DrawScan(96, 64, T::Palette16 | T::Dust, 7);
    const RasterImage indexed = scan.picture;
    CleanPlan plan(indexed);
    DecidePlan(plan, indexed, AutoCleanSettings(indexed));
    RasterImage before = indexed;
    const FormatChange room = FormatChangeFor(before, CleanColors());
    ASSERT_NE(room.room, TableRoom::Held);
    std::optional<RasterImage> changed = ChangedPicture(before, room);
    RasterImage& picture = changed ? *changed : before;
    auto store = std::make_shared<StepStore>(std::size_t(16) << 20);
    StepRecorder step(store, before, room, picture);
    const PixelBox box =
        step.Runs(picture, [&](BlueWaterWatcher* watcher) { ApplyPlan(picture, plan, watcher); });
    ASSERT_TRUE(step.Finish());
    EXPECT_FALSE(box.IsEmpty());
    RasterImage cleaned = indexed;
    CleanUp(cleaned, AutoCleanSettings(indexed));
    EXPECT_EQ(picture, cleaned);
    ReplayChanges(picture, *store, ChangeDirection::Undo);
    EXPECT_EQ(picture, indexed);
    ReplayChanges(picture, *store, ChangeDirection::Redo);
    EXPECT_EQ(picture, cleaned);
}

// The record costs the pixels changed: a clean map with a few dirty pixels records those.
TEST(CleanUp, TheRecordOfACleanCostsThePixelsItChanged) {
    RasterImage picture(400, 300, 24);
    for (std::int32_t y = 0; y < 300; ++y)
        for (std::int32_t x = 0; x < 400; ++x)
            picture.WritePixel(x, y, x < 200 ? clBlue : clWhite);
    for (std::int32_t i = 0; i < 10; ++i)
        picture.WritePixel(20 + i * 37, 10 + i * 25, MakeColor(30, 30, 30));
    StepStore store(std::size_t(16) << 20);
    AppendChangeHeader(picture, store);
    const std::uint64_t header = store.Size();
    RunRecorder recorder(picture, store);
    CleanUp(picture, CleanSettings{clBlue, clWhite, 40}, &recorder);
    store.Finish();
    // A run record: its tag, row, column and count, what it became when not water blue, and
    // three bytes a pixel.
    EXPECT_LE(store.Size() - header, 10u * (1 + 12 + 4 + 3));
    EXPECT_GE(store.Size() - header, 10u * (1 + 12 + 3));
}

} // namespace
} // namespace tidemoor
