/*
 * Pins down the fixed table of eight wave directions that the placement and map code index into.
 * Lookup by index and lookup by marker colour must lead to the same row, and both give null when
 * nothing matches. Marker colours must stay unique, since a direction is recovered from the colour
 * alone.
 */
#include "model/editing/WaveDirection.h"

#include <gtest/gtest.h>

#include <set>

namespace tidemoor {
namespace {

TEST(WaveDirection, TableRows) {
    struct Row {
        const char* name;
        int dx, dy;
        TColor marker;
        int entry;
        const char* arrow;
    };
    const Row rows[kDirectionCount] = {
        {"North", 0, -1, 0xFF9AA4, 7, "ID_BMP1"},
        {"North-East", 1, -1, 0x00FFFF, 2, "ID_BMP2"},
        {"South-East", 1, 1, 0x00FF00, 3, "ID_BMP3"},
        {"East", 1, 0, 0x1C7700, 8, "ID_BMP4"},
        {"South", 0, 1, 0xFFFF00, 4, "ID_BMP5"},
        {"South-West", -1, 1, 0xFF00FF, 5, "ID_BMP6"},
        {"West", -1, 0, 0x008080, 9, "ID_BMP7"},
        {"North-West", -1, -1, 0x808080, 6, "ID_BMP8"},
    };
    for (int i = 0; i < kDirectionCount; ++i) {
        const WaveDirection* d = FindWaveDirection(i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->index, i);
        EXPECT_EQ(d->name, rows[i].name);
        EXPECT_EQ(d->dx, rows[i].dx);
        EXPECT_EQ(d->dy, rows[i].dy);
        EXPECT_EQ(d->markerColor, rows[i].marker);
        EXPECT_EQ(d->paletteEntry, rows[i].entry);
        EXPECT_EQ(d->arrowPicture, rows[i].arrow);
        // Looks the row up backwards by its colour and expects the very same pointer, not just an
        // equal row.
        EXPECT_EQ(DirectionOfMarker(d->markerColor), d);
    }
}

TEST(WaveDirection, MarkersAreDistinctFromEachOtherAndFromTheMapColors) {
    // Starting with the map's own colours makes a marker that equals one of them fail to insert,
    // just like a duplicate.
    std::set<TColor> seen{clRed, clBlue, clWhite};
    std::set<int> entries;
    for (const WaveDirection& d : kWaveDirections) {
        EXPECT_TRUE(seen.insert(d.markerColor).second) << d.name;
        EXPECT_TRUE(entries.insert(d.paletteEntry).second) << d.name;
    }
    // Eight distinct entries with lowest 2 and highest 9 must fill that range without a gap.
    EXPECT_EQ(*entries.begin(), 2);
    EXPECT_EQ(*entries.rbegin(), 9);
}

TEST(WaveDirection, IndicesOutsideTheTableHaveNoRow) {
    for (int i : {-1, 8, 1000, INT32_MIN})
        EXPECT_EQ(FindWaveDirection(i), nullptr) << i;
    EXPECT_EQ(DirectionOfMarker(clRed), nullptr);
}

} // namespace
} // namespace tidemoor
