#pragma once

#include "model/core/Color.h"

#include <array>

namespace tidemoor {

// The fixed 256-entry palette of an exported map: white land 0, water blue 1, the eight markers
// 2..9, black 10..15, a red ramp 16..31 (16 is the wave red), white 32..255.
using MapPaletteTable = std::array<TColor, 256>;
MapPaletteTable BuildMapPalette();

} // namespace tidemoor
