#pragma once

#include "model/core/Color.h"

#include <array>
#include <string_view>

namespace tidemoor {

// One of the eight directions a wave travels in. The index is the direction picker's item index;
// the arrow picture is "ID_BMP" followed by index + 1; the palette entry is where an exported map
// keeps the marker colour (a third order, unlike the other two).
struct WaveDirection {
    int index;
    std::string_view name;
    int dx;
    int dy;
    TColor markerColor;
    int paletteEntry;
    std::string_view arrowPicture;
};

inline constexpr int kDirectionCount = 8;

inline constexpr std::array<WaveDirection, kDirectionCount> kWaveDirections{{
    {0, "North", 0, -1, 0xFF9AA4, 7, "ID_BMP1"},
    {1, "North-East", +1, -1, clYellow, 2, "ID_BMP2"},
    {2, "South-East", +1, +1, clLime, 3, "ID_BMP3"},
    {3, "East", +1, 0, 0x1C7700, 8, "ID_BMP4"},
    {4, "South", 0, +1, clAqua, 4, "ID_BMP5"},
    {5, "South-West", -1, +1, clFuchsia, 5, "ID_BMP6"},
    {6, "West", -1, 0, clOlive, 9, "ID_BMP7"},
    {7, "North-West", -1, -1, clGray, 6, "ID_BMP8"},
}};

// The row of an index, or nullptr for an index outside 0..7 (the picker reports -1 when its
// text selects no item).
constexpr const WaveDirection* FindWaveDirection(int index) {
    return index >= 0 && index < kDirectionCount ? &kWaveDirections[std::size_t(index)] : nullptr;
}

// The direction whose marker is this colour, or nullptr.
constexpr const WaveDirection* DirectionOfMarker(TColor color) {
    for (const WaveDirection& d : kWaveDirections)
        if (d.markerColor == color)
            return &d;
    return nullptr;
}

} // namespace tidemoor
