#pragma once

#include "model/core/Color.h"

#include <array>
#include <cstdint>

namespace tidemoor {

// Our general 256-colour palette for reducing a picture to 8 bits: a 6 x 6 x 6 colour cube with
// the levels 0, 51, 102, 153, 204 and 255 (entries 0..215, index 36 r + 6 g + b), the four colours
// the editor draws that the cube lacks (216..219), and 36 greys 7, 14, ..., 252 (220..255). It
// holds white, black, clBlue, clRed and all eight marker colours exactly, so a reduction keeps
// every colour the editor draws.
using HalftoneTable = std::array<TColor, 256>;
const HalftoneTable& HalftonePalette();

// The entry nearest to c by squared RGB distance, lowest index on ties: the same answer as
// NearestColorIndex over the whole table, found from the cube's grid and the 40 other entries.
std::uint8_t NearestHalftoneIndex(TColor c);

} // namespace tidemoor
