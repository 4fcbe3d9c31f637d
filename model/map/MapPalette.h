#pragma once

#include "model/core/Color.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tidemoor {

// The map palette's indices, by what they hold. A consumer reads the map by these; every colour
// the editor draws has one of them as its own.
inline constexpr std::uint8_t kMapLand = 0;        // white
inline constexpr std::uint8_t kMapWater = 1;       // water blue, clBlue
inline constexpr std::uint8_t kMapFirstMarker = 2; // the eight direction markers, 2..9, each at
inline constexpr std::uint8_t kMapLastMarker = 9;  // its direction's WaveDirection::paletteEntry
inline constexpr std::uint8_t kMapBlack = 10;      // black, 10..15 (10 the one a mapping gives)
inline constexpr std::uint8_t kMapPath = 16;       // the wave path's red, clRed: the ramp's top
// Entries 0..31 are the palette's own colours; from here on it is white again.
inline constexpr std::size_t kMapOwnEntries = 32;

// Whether a map index is a direction marker, and whether it is part of a wave (a marker or the
// path's red).
constexpr bool IsMarkerIndex(std::uint8_t index) {
    return index >= kMapFirstMarker && index <= kMapLastMarker;
}
constexpr bool IsWaveIndex(std::uint8_t index) {
    return index == kMapPath || IsMarkerIndex(index);
}

// The fixed 256-entry palette of an exported map: white land 0, water blue 1, the eight markers
// 2..9, black 10..15, a red ramp 16..31 (16 is the wave red), white 32..255.
using MapPaletteTable = std::array<TColor, 256>;
MapPaletteTable BuildMapPalette();

} // namespace tidemoor
