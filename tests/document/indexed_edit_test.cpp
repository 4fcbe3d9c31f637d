// Edits on indexed pictures: a table that lacks a colour the edit writes gives it an index no
// pixel holds, or the picture widens to 8 bits or becomes 24-bit, as part of that edit (undo gives
// the picture back bit for bit), and the map then holds the edit's own indices; a table that
// holds the colours stays as it is.
#include "FakeSettings.h"
#include "JournalFiles.h"
#include "MapOracle.h"
#include "TempDir.h"

#include "document/MapDocument.h"
#include "model/core/Progress.h"
#include "model/editing/WaveDirection.h"
#include "model/files/Descriptor.h"
#include "model/journal/JournalRecords.h"
#include "model/journal/JournalWriter.h"
#include "model/map/MapExport.h"
#include "model/map/MapPalette.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>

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

// Every index held, by rows from 11 on (the checks below look elsewhere).
RasterImage Full(int bits) {
    std::vector<TColor> table;
    for (std::uint32_t i = 0; i < (1u << bits); ++i)
        table.push_back(i < kShades.size() ? kShades[i] : MakeColor(std::uint8_t(i), 90, 30));
    RasterImage r = River(bits, table);
    for (std::int32_t i = 0; i < (1 << bits); ++i)
        r.WriteRaw(i % r.Width(), 11 + i / r.Width(), std::uint32_t(i));
    return r;
}

struct Case {
    const char* name;
    RasterImage original;
    int bitsAfter; // the depth the edits leave
};

TEST(IndexedEdits, BlueWaterAndAWaveGiveTheirOwnIndicesAndUndoGivesTheIndexedPictureBack) {
    const Case cases[] = {
        {"4-bit shades: free indices", River(4, kShades), 4},
        {"8-bit shades: free indices", River(8, kShades), 8},
        {"1-bit land and shade: widened", River(1, {clWhite, 0xE0A070}), 8},
        {"4-bit, every index held: widened", Full(4), 8},
        {"8-bit, every index held: 24-bit", Full(8), 24},
        {"8-bit with the editor's colours", River(8, WithEditorColours()), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapDocument d;
        FakeSettings settings;
        d.SetWaveSettings(&settings);
        const RasterImage& original = c.original;
        d.ImportPicture(original);
        NoProgress quiet;
        ASSERT_TRUE(d.BlueWater(quiet));
        settings.direction = 4; // South
        settings.length = 6;
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap({20, 4}), ClickOutcome::WaveCompleted);
        const RasterImage edited = *d.WorkBitmap();
        EXPECT_EQ(edited.BitsPerPixel(), c.bitsAfter);
        EXPECT_EQ(edited.Origin() == nullptr, c.original.ColorTable() == WithEditorColours());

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

// The editor stops without a word after the edits: the journal, as it is on disk, gives the
// picture back with its new table or format, and its history leads back to the picture imported.
TEST(IndexedEdits, TheJournalGivesTheEditedPictureBackAfterACrash) {
    const Case cases[] = {
        {"8-bit shades: free indices", River(8, kShades), 8},
        {"1-bit land and shade: widened", River(1, {clWhite, 0xE0A070}), 8},
        {"8-bit, every index held: 24-bit", Full(8), 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir folder;
        MapDocument d;
        FakeSettings settings;
        d.SetWaveSettings(&settings);
        d.SetJournal(JournalWriter::Create(folder.Path().string()));
        d.ImportPicture(c.original);
        NoProgress quiet;
        ASSERT_TRUE(d.BlueWater(quiet));
        d.ArmAddWave();
        ASSERT_EQ(d.ClickOnMap({20, 4}), ClickOutcome::WaveCompleted);
        ASSERT_EQ(d.WorkBitmap()->BitsPerPixel(), c.bitsAfter);
        d.Journal()->Sync();

        MapDocument restored;
        const MapDocument::RestoreReport report =
            restored.Restore(testing::ReadWhole(d.Journal()->Path()));
        EXPECT_TRUE(report.complete) << report.problem;
        ASSERT_NE(restored.WorkBitmap(), nullptr);
        EXPECT_EQ(*restored.WorkBitmap(), *d.WorkBitmap());
        EXPECT_EQ(testing::MapPaletteCopy(*restored.WorkBitmap()),
                  testing::MapPaletteCopy(*d.WorkBitmap()));
        restored.UndoStack().undo();
        restored.UndoStack().undo();
        EXPECT_EQ(*restored.WorkBitmap(), c.original);
    }
}

} // namespace
} // namespace tidemoor::document
