// Edits on indexed pictures: a table that lacks a colour the edit writes makes the picture 24-bit
// as part of that edit (undo gives the indexed picture back bit for bit), and the map then holds
// the edit's own indices; a table that holds the colours keeps the picture indexed.
#include "FakeSettings.h"
#include "MapOracle.h"

#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/editing/WaveDirection.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tidemoor::document {
namespace {

// Land and river shades, none of them an editor colour; the river runs down the middle.
RasterImage River(int bits, std::vector<TColor> table) {
    const auto shades = std::uint32_t(std::min<std::size_t>(table.size(), 4) - 1);
    RasterImage r(40, 24, bits, std::move(table));
    for (std::int32_t y = 0; y < r.Height(); ++y)
        for (std::int32_t x = 0; x < r.Width(); ++x)
            r.WriteRaw(x, y, x >= 10 && x < 30 ? 1 + std::uint32_t(x + y) % shades : 0);
    return r;
}

const std::vector<TColor> kShades{clWhite, 0xE0A070, 0xC08040, 0x808070};
std::vector<TColor> WithEditorColours() {
    std::vector<TColor> t{clWhite, 0xE0A070, 0xC08040, clBlue, clRed};
    for (const WaveDirection& d : kWaveDirections)
        t.push_back(d.markerColor);
    return t;
}

struct Case {
    const char* name;
    int bits;
    std::vector<TColor> table;
    bool promoted; // whether the edits make the picture 24-bit
};

TEST(IndexedEdits, BlueWaterAndAWaveGiveTheirOwnIndicesAndUndoGivesTheIndexedPictureBack) {
    const Case cases[] = {
        {"4-bit shades", 4, kShades, true},
        {"8-bit shades", 8, kShades, true},
        {"1-bit land and shade", 1, {clWhite, 0xE0A070}, true},
        {"8-bit with the editor's colours", 8, WithEditorColours(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        FakeSettings settings;
        d.SetWaveSettings(&settings);
        const RasterImage original = River(c.bits, c.table);
        d.ImportPicture(original);
        NoProgress quiet;
        ASSERT_TRUE(d.BlueWater(quiet));
        EXPECT_EQ(d.WorkBitmap()->BitsPerPixel(), c.promoted ? 24 : c.bits);
        settings.direction = 4; // South
        settings.length = 6;
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap({20, 4}), ClickOutcome::WaveCompleted);
        const RasterImage edited = *d.WorkBitmap();

        d.UndoStack().undo();
        d.UndoStack().undo();
        EXPECT_EQ(*d.WorkBitmap(), original);
        d.UndoStack().redo();
        d.UndoStack().redo();
        EXPECT_EQ(*d.WorkBitmap(), edited);

        const RasterImage map = testing::MapPaletteCopy(*d.WorkBitmap());
        EXPECT_EQ(map.ReadRaw(20, 4), std::uint32_t(kWaveDirections[4].paletteEntry));
        for (std::int32_t y = 5; y < 10; ++y)
            EXPECT_EQ(map.ReadRaw(20, y), std::uint32_t(kMapPath)) << y;
        EXPECT_EQ(map.ReadRaw(12, 20), std::uint32_t(kMapWater));
        EXPECT_EQ(map.ReadRaw(2, 2), std::uint32_t(kMapLand));
    }
}

} // namespace
} // namespace tidemoor::document
