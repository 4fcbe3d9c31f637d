/*
 * Paints a line by passing each in-picture position from ForEachSegmentPixel to WritePixel;
 * clipping and rounding happen in that walk.
 */
#include "model/editing/DrawSegment.h"

#include "model/editing/SegmentPixels.h"

namespace tidemoor {

void DrawSegment(RasterImage& raster, Point start, Point end, TColor color) {
    ForEachSegmentPixel(raster.Width(), raster.Height(), start, end,
                        [&](std::int32_t x, std::int32_t y) { raster.WritePixel(x, y, color); });
}

} // namespace tidemoor
