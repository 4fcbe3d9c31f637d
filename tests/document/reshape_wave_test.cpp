// The selected wave picked up and changed: moved, turned, resized and removed, each one step that
// takes the wave away as a removal does and draws it again of the same kind. A wave placed on
// water and then changed exports as the batch tool draws it at its new place.
#include "BmpBuilder.h"
#include "FakeSettings.h"
#include "JournalFiles.h"
#include "LakeWaves.h"
#include "TempDir.h"
#include "ToolWaves.h"

#include "document/MapDocument.h"
#include "model/editing/WaveDirection.h"
#include "model/editing/WavePlacement.h"
#include "model/journal/DiedJournals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace tidemoor::document {
namespace {

using testing::Bytes;
using testing::Drawn;
using testing::Lake;
using testing::TempDir;
using testing::ToolWave;
using testing::Wave;

// The map the batch tool writes of picture with these waves drawn on it.
Bytes ToolMap(const TempDir& dir, const RasterImage& picture, const std::vector<ToolWave>& waves) {
    testing::WriteBytes(dir.File("tool-input.bmp"), testing::Bmp24Of(picture));
    return testing::ToolMap(dir.File("tool-input.bmp"), dir.File("tool.bmp"), waves);
}

// A document on the picture, imported from a file as the editor imports it.
struct Session {
    TempDir dir;
    MapDocument d;
    FakeSettings settings;
    explicit Session(const RasterImage& picture) {
        d.SetWaveSettings(&settings);
        testing::WriteBytes(dir.File("picture.bmp"), testing::Bmp24Of(picture));
        d.Import(dir.File("picture.bmp"));
    }
    void Place(const ToolWave& w) {
        settings.direction = w.direction;
        settings.length = w.length;
        d.SetCustomMode(w.length == 0);
        d.ArmAddWave();
        if (w.length == 0) {
            ASSERT_EQ(d.ClickOnMap(w.at), ClickOutcome::FirstPointTaken);
        }
        ASSERT_EQ(d.ClickOnMap(w.length == 0 ? w.to : w.at), ClickOutcome::WaveCompleted);
        d.SetCustomMode(false);
    }
    Bytes Exported() {
        EXPECT_TRUE(d.Export(dir.File("editor.bmp")));
        return testing::ReadBytes(dir.File("editor.bmp"));
    }
};

TEST(ReshapeWave, EachOperationExportsAsTheToolDrawsTheWaveAtItsNewPlace) {
    // East, length 25, on the lake's water; a second wave stays where it is.
    const ToolWave first{3, 25, {10, 10}}, other{4, 6, {40, 20}};
    struct Case {
        const char* name;
        std::function<bool(MapDocument&)> operation;
        QString text;
        ToolWave expected;
    };
    const Case cases[] = {
        {"moved five to the right, over its own path",
         [](MapDocument& d) {
             return d.MoveSelectedWave({5, 0});
         },
         "Move Wave",
         {3, 25, {15, 10}}},
        {"moved one down and to the left",
         [](MapDocument& d) {
             return d.MoveSelectedWave({-1, 1});
         },
         "Move Wave",
         {3, 25, {9, 11}}},
        {"moved ten up",
         [](MapDocument& d) {
             return d.MoveSelectedWave({0, -6});
         },
         "Move Wave",
         {3, 25, {10, 4}}},
        {"turned South-West",
         [](MapDocument& d) { return d.TurnSelectedWave(5); },
         "Turn Wave",
         {5, 25, {10, 10}}},
        {"turned North-East",
         [](MapDocument& d) { return d.TurnSelectedWave(1); },
         "Turn Wave",
         {1, 25, {10, 10}}},
        {"one longer",
         [](MapDocument& d) { return d.ResizeSelectedWave(1); },
         "Resize Wave",
         {3, 26, {10, 10}}},
        {"ten shorter",
         [](MapDocument& d) { return d.ResizeSelectedWave(-10); },
         "Resize Wave",
         {3, 15, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(Lake());
        s.Place(first);
        s.Place(other);
        const RasterImage placed = *s.d.WorkBitmap();
        ASSERT_TRUE(s.d.SelectWaveAt(first.at));
        ASSERT_TRUE(c.operation(s.d));
        EXPECT_EQ(s.d.UndoStack().undoText(), c.text);
        EXPECT_EQ(s.d.UndoStack().count(), 3);
        EXPECT_EQ(s.d.Selection().Marker(), std::optional<Point>(c.expected.at));
        const RasterImage changed = *s.d.WorkBitmap();
        EXPECT_EQ(changed,
                  Drawn(Lake(), {{other.direction, other.length, other.at},
                                 {c.expected.direction, c.expected.length, c.expected.at}}));
        s.d.UndoStack().undo();
        EXPECT_EQ(*s.d.WorkBitmap(), placed);
        s.d.UndoStack().redo();
        EXPECT_EQ(*s.d.WorkBitmap(), changed);
        // The list takes it for a wave this history placed, with its new length.
        const std::optional<std::size_t> row = s.d.Waves().RowOf(c.expected.at);
        ASSERT_TRUE(row);
        // (Its notes are the list's own: a wave turned off the lake is cut at the picture's edge.)
        const WaveRow listed = s.d.Waves().Row(*row);
        EXPECT_EQ(listed.direction, c.expected.direction);
        EXPECT_EQ(listed.length, c.expected.length);
        EXPECT_TRUE(listed.placed);
        EXPECT_TRUE(s.Exported() == ToolMap(s.dir, Lake(), {other, c.expected}));
    }
}

TEST(ReshapeWave, AMovedWaveRemovedLeavesWhatWasThereBeforeItWasPlaced) {
    // Moved along its own path, the new path's pixels held the old red at the move: its removal
    // must give back the water under the first placing, not that red.
    Session s(Lake());
    s.Place({3, 25, {10, 10}});
    s.Place({6, 4, {30, 30}}); // another wave, crossed by nothing
    ASSERT_TRUE(s.d.SelectWaveAt({10, 10}));
    ASSERT_TRUE(s.d.MoveSelectedWave({1, 0}));
    ASSERT_TRUE(s.d.MoveSelectedWave({3, 2}));
    ASSERT_TRUE(s.d.TurnSelectedWave(4));
    ASSERT_TRUE(s.d.RemoveSelectedWave());
    EXPECT_EQ(s.d.UndoStack().undoText(), QString("Remove Wave"));
    EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), {{6, 4, {30, 30}}}));
    EXPECT_EQ(s.d.Selection().Marker(), std::nullopt);
    // Each step comes back in turn.
    s.d.UndoStack().undo();
    EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), {{6, 4, {30, 30}}, {4, 25, {14, 12}}}));
    s.d.UndoStack().undo();
    EXPECT_EQ(*s.d.WorkBitmap(), Drawn(Lake(), {{6, 4, {30, 30}}, {3, 25, {14, 12}}}));
}

TEST(ReshapeWave, ATwoClickWaveMovesBothEndsTurnsOnlyItsMarkerAndKeepsItsLength) {
    const ToolWave custom{2, 0, {12, 8}, {30, 14}};
    Session s(Lake());
    s.Place(custom);
    ASSERT_TRUE(s.d.SelectWaveAt(custom.at));
    ASSERT_TRUE(s.d.MoveSelectedWave({-2, 10}));
    EXPECT_TRUE(s.Exported() == ToolMap(s.dir, Lake(), {{2, 0, {10, 18}, {28, 24}}}));

    Session t(Lake());
    t.Place(custom);
    ASSERT_TRUE(t.d.SelectWaveAt(custom.at));
    const RasterImage placed = *t.d.WorkBitmap();
    EXPECT_FALSE(t.d.ResizeSelectedWave(1));
    EXPECT_FALSE(t.d.ResizeSelectedWave(-10));
    EXPECT_EQ(t.d.UndoStack().count(), 1);
    EXPECT_EQ(*t.d.WorkBitmap(), placed);
    ASSERT_TRUE(t.d.TurnSelectedWave(6));
    EXPECT_TRUE(t.Exported() == ToolMap(t.dir, Lake(), {{6, 0, {12, 8}, {30, 14}}}));
}

TEST(ReshapeWave, AFoundWaveLeavesWaterAndIsDrawnAgainAsTheHistorysOwn) {
    // South-East, length 7, in the picture when it is imported.
    const RasterImage withFound = Drawn(Lake(), {{2, 7, {12, 8}}});
    struct Case {
        const char* name;
        std::function<bool(MapDocument&)> operation;
        ToolWave expected;
    };
    const Case cases[] = {
        {"moved",
         [](MapDocument& d) {
             return d.MoveSelectedWave({2, 0});
         },
         {2, 7, {14, 8}}},
        {"turned", [](MapDocument& d) { return d.TurnSelectedWave(0); }, {0, 7, {12, 8}}},
        {"resized", [](MapDocument& d) { return d.ResizeSelectedWave(10); }, {2, 17, {12, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s(withFound);
        ASSERT_TRUE(s.d.SelectWaveAt({12, 8}));
        ASSERT_TRUE(c.operation(s.d));
        EXPECT_EQ(*s.d.WorkBitmap(),
                  Drawn(Lake(), {{c.expected.direction, c.expected.length, c.expected.at}}));
        const std::optional<std::size_t> row = s.d.Waves().RowOf(c.expected.at);
        ASSERT_TRUE(row);
        EXPECT_TRUE(s.d.Waves().Row(*row).placed);
        s.d.UndoStack().undo();
        EXPECT_EQ(*s.d.WorkBitmap(), withFound);
    }
}

TEST(ReshapeWave, NothingHappensPastTheLimitsOffThePictureOrWithoutASelection) {
    Session s(Lake());
    s.Place({3, 495, {2, 2}});
    s.Place({0, 1, {30, 20}});
    ASSERT_TRUE(s.d.SelectWaveAt({2, 2}));
    ASSERT_TRUE(s.d.ResizeSelectedWave(10));
    const RasterImage longest = *s.d.WorkBitmap();
    EXPECT_EQ(longest, Drawn(Lake(), {{3, 500, {2, 2}}, {0, 1, {30, 20}}}));
    EXPECT_FALSE(s.d.ResizeSelectedWave(1));
    // The marker would leave the picture; a path may, as a placed one may.
    EXPECT_FALSE(s.d.MoveSelectedWave({-3, 0}));
    EXPECT_FALSE(s.d.MoveSelectedWave({0, -3}));
    EXPECT_FALSE(s.d.TurnSelectedWave(3)); // it faces East already
    EXPECT_FALSE(s.d.MoveSelectedWave({0, 0}));
    EXPECT_EQ(*s.d.WorkBitmap(), longest);
    EXPECT_EQ(s.d.UndoStack().count(), 3);
    EXPECT_EQ(s.d.Selection().Marker(), std::optional<Point>({2, 2}));

    ASSERT_TRUE(s.d.SelectWaveAt({30, 20}));
    EXPECT_FALSE(s.d.ResizeSelectedWave(-1));
    ASSERT_TRUE(s.d.ResizeSelectedWave(-10 + 11)); // from 1 to 2
    EXPECT_FALSE(s.d.SelectWaveAt({31, 20}));      // red path, not a marker
    EXPECT_EQ(s.d.Selection().Marker(), std::nullopt);
    EXPECT_FALSE(s.d.MoveSelectedWave({1, 0}));
    EXPECT_FALSE(s.d.RemoveSelectedWave());
    EXPECT_EQ(s.d.UndoStack().count(), 4);
}

TEST(ReshapeWave, DeleteLastWaveIsWithdrawnWhenItsWaveChanges) {
    for (const bool lastOne : {true, false}) {
        SCOPED_TRACE(lastOne ? "the last wave" : "an earlier wave");
        Session s(Lake());
        s.Place({4, 5, {10, 10}});
        s.Place({4, 5, {20, 10}});
        ASSERT_TRUE(s.d.SelectWaveAt(lastOne ? Point{20, 10} : Point{10, 10}));
        ASSERT_TRUE(s.d.MoveSelectedWave({0, 2}));
        EXPECT_EQ(s.d.CanEraseLastWave(), !lastOne);
        s.d.UndoStack().undo();
        EXPECT_TRUE(s.d.CanEraseLastWave());
    }
}

TEST(ReshapeWave, TheSelectionFollowsItsWaveThroughUndoAndGoesWhenPlacementIsArmed) {
    Session s(Lake());
    s.Place({3, 8, {10, 10}});
    ASSERT_TRUE(s.d.SelectWaveAt({10, 10}));
    std::vector<std::optional<Point>> told;
    QObject::connect(&s.d.Selection(), &WaveSelection::changed,
                     [&](std::optional<Point> marker) { told.push_back(marker); });
    ASSERT_TRUE(s.d.MoveSelectedWave({0, 5}));
    EXPECT_EQ(told.back(), std::optional<Point>({10, 15}));
    // Undo and redo take the selection along with the wave.
    s.d.UndoStack().undo();
    EXPECT_EQ(s.d.Selection().Marker(), std::optional<Point>({10, 10}));
    s.d.UndoStack().redo();
    EXPECT_EQ(s.d.Selection().Marker(), std::optional<Point>({10, 15}));
    // A selected marker that an undo takes away goes.
    s.Place({4, 3, {40, 20}});
    ASSERT_TRUE(s.d.SelectWaveAt({40, 20}));
    s.d.UndoStack().undo();
    EXPECT_EQ(s.d.Selection().Marker(), std::nullopt);
    // The move, undone again from its new place, and redone with nothing selected.
    ASSERT_TRUE(s.d.SelectWaveAt({10, 15}));
    s.d.UndoStack().undo();
    EXPECT_EQ(s.d.Selection().Marker(), std::optional<Point>({10, 10}));
    s.d.Selection().Set(std::nullopt);
    s.d.UndoStack().redo();
    EXPECT_EQ(s.d.Selection().Marker(), std::nullopt);
    ASSERT_TRUE(s.d.SelectWaveAt({10, 15}));
    s.d.ArmAddWave();
    EXPECT_EQ(s.d.Selection().Marker(), std::nullopt);
    EXPECT_EQ(told.back(), std::nullopt);
    // So does arming any tool that takes the map's presses, or Place Waves.
    for (const MapTool tool : {MapTool::PickWater, MapTool::PickLand, MapTool::FillWater,
                               MapTool::FillLand, MapTool::PlaceWaves}) {
        s.d.SetTool(MapTool::None);
        ASSERT_TRUE(s.d.SelectWaveAt({10, 15}));
        s.d.SetTool(tool);
        EXPECT_EQ(s.d.Selection().Marker(), std::nullopt) << int(tool);
    }
}

TEST(ReshapeWave, TheStepsAreJournaledAndComeBackFromTheJournal) {
    TempDir dir;
    Session s(Lake());
    s.d.SetJournal(JournalWriter::Create(dir.Path().string()));
    s.Place({3, 12, {10, 10}});
    ASSERT_TRUE(s.d.SelectWaveAt({10, 10}));
    ASSERT_TRUE(s.d.MoveSelectedWave({4, 4}));
    ASSERT_TRUE(s.d.TurnSelectedWave(7));
    ASSERT_TRUE(s.d.ResizeSelectedWave(-2));
    s.d.Journal()->Sync();
    MapDocument restored;
    ASSERT_TRUE(restored.Restore(testing::ReadWhole(s.d.Journal()->Path())).complete);
    EXPECT_EQ(*restored.WorkBitmap(), *s.d.WorkBitmap());
    EXPECT_EQ(restored.UndoStack().undoText(), QString("Resize Wave"));
    // The restored history knows the wave as its own: its removal leaves the lake.
    ASSERT_TRUE(restored.SelectWaveAt({14, 14}));
    ASSERT_TRUE(restored.RemoveSelectedWave());
    EXPECT_EQ(*restored.WorkBitmap(), Lake());
}

} // namespace
} // namespace tidemoor::document
