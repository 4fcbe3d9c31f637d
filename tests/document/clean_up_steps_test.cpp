// Clean Up and Fill as steps of the history, and the Clean Up window's tools on the map: which
// one is armed, and what a press does with it.
#include "DrawnScan.h"
#include "FakeSettings.h"

#include "document/MapDocument.h"
#include "model/editing/CleanUp.h"
#include "model/editing/IndexedPromotion.h"
#include "model/editing/WaveDirection.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::DrawnScan;
using testing::ScanLayout;

// The two colours a clean writes, water blue and white. The tests pass them to PromoteFor so that
// the expected picture can hold both before it is cleaned.
constexpr std::array<TColor, 2> kWritten{clBlue, clWhite};

// The scan in 16 colours: its table holds white but not water blue, so the clean makes it 24-bit.
RasterImage IndexedScan() {
    const RasterImage scan = DrawnScan();
    // Five colours, well within the 16 that 4 bits can index.
    const std::vector<TColor> table{clWhite, testing::kScanPaper, testing::kScanSea,
                                    testing::kScanLake, testing::kScanInk};
    RasterImage indexed(scan.Width(), scan.Height(), 4, table);
    // Pixels are copied by colour, not by index, since the scan and the indexed picture store them
    // differently.
    for (std::int32_t y = 0; y < scan.Height(); ++y)
        for (std::int32_t x = 0; x < scan.Width(); ++x)
            indexed.WritePixel(x, y, scan.ReadPixel(x, y));
    return indexed;
}

TEST(CleanUpStep, IsOneStepThatUndoesBitForBitAndRedoesTheModelsClean) {
    struct Case {
        const char* name;
        RasterImage picture;
    };
    // The first case keeps its format through the clean. The second changes it, so its undo has to
    // bring back the depth and the table as well as the pixels.
    const Case cases[] = {{"a 24-bit scan", DrawnScan()}, {"a 4-bit scan", IndexedScan()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        d.ImportPicture(c.picture);
        const CleanSettings settings = AutoCleanSettings(c.picture);
        // The expected picture is made with the model's functions alone, in the order the step
        // needs: promote first, then clean. Cleaning first would leave the 4-bit picture without
        // an entry for water blue.
        RasterImage expected = c.picture;
        PromoteFor(expected, kWritten);
        CleanUp(expected, settings);
        // Without this guard a scan that is clean already would let every comparison below pass
        // with nothing done.
        ASSERT_NE(expected, c.picture) << "the fixture has nothing to clean";

        ASSERT_TRUE(d.CleanUp(settings));
        EXPECT_EQ(*d.WorkBitmap(), expected);
        ASSERT_EQ(d.UndoStack().count(), 1);
        EXPECT_EQ(d.UndoStack().undoText(), "Clean Up");
        // Two pointers are compared: the view is given the working picture itself, not an equal
        // copy.
        EXPECT_EQ(d.ShownPicture(), d.WorkBitmap()) << "the view shows the clean";
        d.UndoStack().undo();
        EXPECT_EQ(*d.WorkBitmap(), c.picture) << "undo gives the scan back";
        EXPECT_EQ(d.WorkBitmap()->BitsPerPixel(), c.picture.BitsPerPixel());
        d.UndoStack().redo();
        EXPECT_EQ(*d.WorkBitmap(), expected) << "redo cleans again";

        // A preview's plan, decided already, is applied as it is; one of another picture's size
        // is not used.
        CleanPlan plan(c.picture);
        // The plan is decided on the picture as imported, before any promotion, as a preview would
        // do it. It must still fit once the step has changed the format.
        DecidePlan(plan, c.picture, settings);
        // One column wider than the scan is enough to make a plan unusable. This one is also left
        // undecided, so applying it could not give the expected picture by way of its contents.
        const RasterImage other(c.picture.Width() + 1, c.picture.Height(), 24);
        const CleanPlan wrongSize(other);
        // The cast gives both list elements the same type. One pointer is to a non-const plan and
        // the other to a const one, and the loop's list cannot be deduced from two types.
        for (const CleanPlan* given : {static_cast<const CleanPlan*>(&plan), &wrongSize}) {
            MapDocument withPlan;
            withPlan.ImportPicture(c.picture);
            // Both plans must lead to the same result: the fitting one is used, while for the
            // other the step decides afresh instead of refusing.
            ASSERT_TRUE(withPlan.CleanUp(settings, given));
            EXPECT_EQ(*withPlan.WorkBitmap(), expected);
            withPlan.UndoStack().undo();
            EXPECT_EQ(*withPlan.WorkBitmap(), c.picture);
        }
    }
    MapDocument none;
    // With no picture the command reports false and records nothing, so there is no empty step to
    // undo.
    EXPECT_FALSE(none.CleanUp(CleanSettings{}));
    EXPECT_EQ(none.UndoStack().count(), 0);
}

TEST(CleanUpStep, KeepsThePlacedWaveAndDeleteLastWaveStillPaintsIt) {
    // An index into kWaveDirections, used both for the panel's choice and for looking up the
    // marker's colour below.
    constexpr int kEast = 3;
    MapDocument d;
    FakeSettings panel;
    panel.direction = kEast;
    panel.length = 6;
    d.SetWaveSettings(&panel);
    d.ImportPicture(DrawnScan());
    d.ArmAddWave();
    ASSERT_EQ(d.ClickOnMap({40, 30}), ClickOutcome::WaveCompleted);
    // Copied after the click, so the clean's settings are found on a picture that already holds
    // the wave.
    const RasterImage placed = *d.WorkBitmap();
    ASSERT_TRUE(d.CleanUp(AutoCleanSettings(placed)));
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(40, 30), kWaveDirections[kEast].markerColor);
    // A wave of length 6 takes the marker at x = 40 and five path pixels, 41 to 45.
    for (std::int32_t x = 41; x < 46; ++x)
        EXPECT_EQ(d.WorkBitmap()->ReadPixel(x, 30), clRed) << x;
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(47, 30), clWhite) << "the land beside it is cleaned";
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(26, 4), clWhite) << "a speck of ink on land";
    // The clean is now the newest step, yet the last wave can still be erased: a later step of
    // another kind does not make the document forget it.
    ASSERT_TRUE(d.CanEraseLastWave());
    ASSERT_EQ(d.EraseLastWave(), MapDocument::EraseOutcome::Erased);
    // The erased marker turns water blue.
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(40, 30), clBlue);
}

TEST(FillStep, FillsTheAreaClickedAloneAndUndoesBitForBit) {
    const ScanLayout s;
    const RasterImage scan = DrawnScan(s);
    struct Case {
        const char* name;
        Point at;
        CleanKind kind;
        // A plain function pointer, so a case can use InLake or a lambda without captures. It says
        // which pixels the fill should reach, independently of the fill's own search.
        bool (*filled)(const ScanLayout&, std::int32_t x, std::int32_t y);
        TColor colour;
    };
    const Case cases[] = {
        {"the lake, with a tint of its own, becomes water; the sea keeps its tint",
         {40, 14},
         CleanKind::Water,
         testing::InLake,
         clBlue},
        {"the sea becomes land; the lake stays",
         {3, 3},
         CleanKind::Land,
         [](const ScanLayout& l, std::int32_t x, std::int32_t) { return x < l.coast; },
         clWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        d.ImportPicture(scan);
        ASSERT_TRUE(d.Fill(c.at, c.kind, 40));
        ASSERT_EQ(d.UndoStack().count(), 1);
        EXPECT_EQ(d.UndoStack().undoText(), "Fill");
        int wrong = 0;
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x) {
                // Each pixel is checked both ways. In the sea case one with x below the coast must
                // be white and any other must keep its scan colour, so a leak counts as wrong just
                // as a gap does.
                const TColor want = c.filled(s, x, y) ? c.colour : scan.ReadPixel(x, y);
                wrong += d.WorkBitmap()->ReadPixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        d.UndoStack().undo();
        EXPECT_EQ(*d.WorkBitmap(), scan);
    }
}

TEST(FillStep, AWaveAcrossTheLakeStopsTheFillAndStays) {
    constexpr int kEast = 3;
    const ScanLayout s;
    MapDocument d;
    FakeSettings panel;
    panel.direction = kEast;
    // From the lake's left edge to its right one: the lake in two halves.
    panel.length = s.lakeSide;
    d.SetWaveSettings(&panel);
    d.ImportPicture(DrawnScan(s));
    const std::int32_t row = s.lakeY + 4;
    d.ArmAddWave();
    ASSERT_EQ(d.ClickOnMap({s.lakeX, row}), ClickOutcome::WaveCompleted);
    // Taken after the wave was placed, so the comparisons below also prove that the wave's own
    // pixels are kept.
    const RasterImage before = *d.WorkBitmap();

    EXPECT_FALSE(d.Fill({s.lakeX, row}, CleanKind::Water, 40)) << "a press on the marker";
    EXPECT_FALSE(d.Fill({s.lakeX + 3, row}, CleanKind::Water, 40)) << "a press on the path";
    // The one step is the wave itself.
    EXPECT_EQ(d.UndoStack().count(), 1) << "no step for a fill that did nothing";
    // The press lands in the upper half, three rows above the wave.
    ASSERT_TRUE(d.Fill({s.lakeX + 3, s.lakeY + 1}, CleanKind::Water, 40));
    // Three rows are read across the full width: the lake's top row must be filled, the wave's row
    // untouched, and the row just below it untouched too. The last would change if the fill
    // crossed the wave or slipped round an end.
    for (std::int32_t x = s.lakeX; x < s.lakeX + s.lakeSide; ++x) {
        EXPECT_EQ(d.WorkBitmap()->ReadPixel(x, s.lakeY), clBlue) << x;
        EXPECT_EQ(d.WorkBitmap()->ReadPixel(x, row), before.ReadPixel(x, row)) << x;
        EXPECT_EQ(d.WorkBitmap()->ReadPixel(x, row + 1), before.ReadPixel(x, row + 1)) << x;
    }
}

TEST(FillStep, ChangesNothingAndLeavesNoStepWhereThereIsNothingToFill) {
    RasterImage water(10, 8, 24);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            water.WritePixel(x, y, clBlue);
    MapDocument d;
    // Asked before the import, while the document has no picture at all.
    EXPECT_FALSE(d.Fill({1, 1}, CleanKind::Water, 10)) << "no picture";
    d.ImportPicture(water);
    // One point just outside each edge of the 10 by 8 picture, where x runs from 0 to 9 and y from
    // 0 to 7. Land is asked for, so it is the position and not the colour that makes the fill
    // refuse.
    for (const Point at : {Point{-1, 0}, Point{0, -1}, Point{10, 0}, Point{0, 8}})
        EXPECT_FALSE(d.Fill(at, CleanKind::Land, 10)) << at.x << "," << at.y;
    // Inside the picture this time, but the fill would change no pixel, and that too counts as
    // nothing done.
    EXPECT_FALSE(d.Fill({4, 4}, CleanKind::Water, 10)) << "water already";
    EXPECT_EQ(d.UndoStack().count(), 0);
    EXPECT_EQ(*d.WorkBitmap(), water);
}

// One of the moves a person makes with the tools, and what is armed after it.
struct Move {
    // Only Arm reads the tool member; the other kinds leave it at None.
    enum Kind { ArmAddWave, Arm, Disarm, CustomFirstPoint } kind;
    MapTool tool = MapTool::None;
};

TEST(MapTools, ArmingOneDisarmsAddWaveAndTheOthersAndEscDisarmsThemAll) {
    struct Case {
        const char* name;
        std::vector<Move> moves;
        MapTool armed;
        // Kept apart from the tool because the two can hold together: with Place Waves on, Add
        // Wave is armed as well.
        bool addWaveArmed;
        // How often toolChanged is sent over all the moves. Arming the armed tool again adds
        // nothing, so that case expects 1, while going from Place Waves to a fill takes 3 signals
        // for two moves.
        int toolSignals;
    };
    const Case cases[] = {
        {"a pick disarms Add Wave",
         {{Move::ArmAddWave}, {Move::Arm, MapTool::PickWater}},
         MapTool::PickWater,
         false,
         1},
        {"Add Wave disarms a fill",
         {{Move::Arm, MapTool::FillLand}, {Move::ArmAddWave}},
         MapTool::None,
         true,
         2},
        {"a fill disarms a pick",
         {{Move::Arm, MapTool::PickLand}, {Move::Arm, MapTool::FillWater}},
         MapTool::FillWater,
         false,
         2},
        {"arming the armed tool again changes nothing",
         {{Move::Arm, MapTool::FillWater}, {Move::Arm, MapTool::FillWater}},
         MapTool::FillWater,
         false,
         1},
        {"Esc disarms a tool",
         {{Move::Arm, MapTool::PickLand}, {Move::Disarm}},
         MapTool::None,
         false,
         2},
        {"a tool drops a pending first point",
         {{Move::CustomFirstPoint}, {Move::Arm, MapTool::PickWater}, {Move::ArmAddWave}},
         MapTool::None,
         true,
         2},
        {"Esc with nothing armed", {{Move::Disarm}}, MapTool::None, false, 0},
        {"a fill turns Place Waves off",
         {{Move::Arm, MapTool::PlaceWaves}, {Move::Arm, MapTool::FillLand}},
         MapTool::FillLand,
         false,
         3},
        {"Place Waves turns a pick off",
         {{Move::Arm, MapTool::PickWater}, {Move::Arm, MapTool::PlaceWaves}},
         MapTool::PlaceWaves,
         true,
         2},
        {"Add Wave leaves Place Waves on",
         {{Move::Arm, MapTool::PlaceWaves}, {Move::ArmAddWave}},
         MapTool::PlaceWaves,
         true,
         1},
        {"Esc turns Place Waves off",
         {{Move::Arm, MapTool::PlaceWaves}, {Move::Disarm}},
         MapTool::None,
         false,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        d.ImportPicture(DrawnScan());
        std::vector<MapTool> tools;
        // Connected after the import, so only signals caused by the moves are counted.
        QObject::connect(&d, &MapDocument::toolChanged,
                         [&](MapTool tool) { tools.push_back(tool); });
        for (const Move& m : c.moves) {
            switch (m.kind) {
            case Move::ArmAddWave:
                d.ArmAddWave();
                break;
            case Move::Arm:
                d.SetTool(m.tool);
                break;
            case Move::Disarm:
                d.Disarm();
                break;
            case Move::CustomFirstPoint:
                // In custom mode a wave takes more than one click. The first leaves a point
                // pending, which is the state the next move has to clear.
                d.SetCustomMode(true);
                d.ArmAddWave();
                ASSERT_EQ(d.ClickOnMap({30, 20}), ClickOutcome::FirstPointTaken);
                break;
            }
        }
        EXPECT_EQ(d.ActiveTool(), c.armed);
        EXPECT_EQ(d.Placement().AddWaveArmed, c.addWaveArmed);
        // Holds after every case, including the one that took a first point and then armed a tool.
        EXPECT_TRUE(d.Placement().AwaitingFirstPoint) << "no first point is left pending";
        EXPECT_EQ(int(tools.size()), c.toolSignals);
        // Esc with nothing armed sends no signal, and back() on an empty vector is undefined.
        if (!tools.empty()) {
            EXPECT_EQ(tools.back(), c.armed);
        }
    }
}

TEST(MapTools, APressPicksAColourOrFillsWithTheDocumentsToleranceThenDisarms) {
    const RasterImage scan = DrawnScan();
    MapDocument d;
    d.ImportPicture(scan);
    const CleanSettings start{0x102030, 0x405060, 40};
    // Set before the handler is connected, so that this change is not counted among those made by
    // picks.
    d.SetCleanUpSettings(start);
    int changed = 0;
    QObject::connect(&d, &MapDocument::cleanSettingsChanged, [&] { ++changed; });

    d.SetTool(MapTool::PickWater);
    // The outcome is Nothing for a miss and for a successful pick alike, so the armed tool and the
    // signal count are what tell them apart. A miss uses up neither.
    EXPECT_EQ(d.ClickOnMap({60, 5}), ClickOutcome::Nothing) << "past the picture";
    EXPECT_EQ(d.ActiveTool(), MapTool::PickWater) << "still armed";
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(d.ClickOnMap({3, 4}), ClickOutcome::Nothing);
    // Only the water colour is replaced; the land colour and the tolerance of 40 stay as they were
    // set.
    EXPECT_EQ(d.CleanUpSettings(), (CleanSettings{scan.ReadPixel(3, 4), start.land, 40}));
    EXPECT_EQ(d.ActiveTool(), MapTool::None);
    EXPECT_EQ(changed, 1);
    d.SetTool(MapTool::PickLand);
    d.ClickOnMap({50, 30});
    EXPECT_EQ(d.CleanUpSettings().land, scan.ReadPixel(50, 30));
    EXPECT_EQ(d.UndoStack().count(), 0) << "a pick is no edit";

    d.SetTool(MapTool::FillWater);
    // The fill gets its tolerance from the document's settings, since a click carries none. The
    // picks before it changed the colours but left the 40.
    EXPECT_EQ(d.ClickOnMap({40, 14}), ClickOutcome::Nothing);
    EXPECT_EQ(d.ActiveTool(), MapTool::None);
    ASSERT_EQ(d.UndoStack().count(), 1);
    // The fill starts from the untouched scan, which is right because the picks wrote no pixel.
    RasterImage expected = scan;
    FloodFill(expected, {40, 14}, CleanKind::Water, 40);
    EXPECT_EQ(*d.WorkBitmap(), expected);
    // The same point again, now water blue from the previous fill, so this one spreads from the
    // new colour and not from the lake's original tint.
    d.SetTool(MapTool::FillLand);
    d.ClickOnMap({40, 14});
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(40, 14), clWhite) << "within 40 of water blue: the lake";
    EXPECT_EQ(d.WorkBitmap()->ReadPixel(3, 4), scan.ReadPixel(3, 4)) << "the sea is not";

    MapDocument empty;
    // A tool can be armed without a picture. It is the click that reports there is none.
    empty.SetTool(MapTool::FillLand);
    EXPECT_EQ(empty.ClickOnMap({1, 1}), ClickOutcome::NoWorkingRaster);
}

} // namespace
} // namespace tidemoor::document
