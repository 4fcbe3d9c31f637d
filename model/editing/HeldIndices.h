#pragma once

#include "model/core/RasterImage.h"

#include <bitset>

namespace tidemoor {

// The table indices the pixels of an indexed picture hold, inside the table or past its end, in
// one pass over its rows (their padding left out), spread over the cores on a big picture. An
// index none holds can take a colour without any pixel changing. Empty for a direct picture.
std::bitset<256> HeldIndices(const RasterImage& raster);

} // namespace tidemoor
