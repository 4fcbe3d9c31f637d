#pragma once

#include "model/core/Color.h"
#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"

namespace tidemoor {

// Draws a one-pixel line from start towards end: exactly n = max(|dx|, |dy|) pixels, one per
// step along the longer axis, the start pixel drawn and the end pixel not. The other coordinate
// is the ideal line's at that step, rounded to nearest with halves rounded up. Each pixel is
// stored as WritePixel stores it. Pixels outside the raster are skipped; those inside are exactly
// the unclipped line's, and the same segment always gives the same pixels.
void DrawSegment(RasterImage& raster, Point start, Point end, TColor color);

} // namespace tidemoor
