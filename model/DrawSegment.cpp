#include "model/DrawSegment.h"

#include <algorithm>
#include <cstdint>

namespace tidemoor {

namespace {

// The rounding below multiplies 2 k by the minor delta: with 32-bit end points both reach 2^32,
// a product past 64 bits. (__extension__ keeps -Wpedantic quiet about the compiler's type.)
__extension__ typedef __int128 Wide;

// floor(a / b) for b > 0.
std::int64_t FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<std::int64_t>(q);
}

} // namespace

void DrawSegment(RasterImage& raster, Point start, Point end, TColor color) {
    const std::int64_t dx = std::int64_t(end.x) - start.x;
    const std::int64_t dy = std::int64_t(end.y) - start.y;
    const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (n == 0 || raster.IsEmpty())
        return;

    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t majorStart = xMajor ? start.x : start.y;
    const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minorStart = xMajor ? start.y : start.x;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t majorSize = xMajor ? raster.Width() : raster.Height();

    // Only the steps whose major coordinate lies inside the raster can draw anything, so a long
    // line that is mostly outside costs no more than the raster's side.
    std::int64_t kFirst = 0;
    std::int64_t kLast = n - 1;
    if (majorStep > 0) {
        kFirst = std::max(kFirst, -majorStart);
        kLast = std::min(kLast, majorSize - 1 - majorStart);
    } else {
        kFirst = std::max(kFirst, majorStart - (majorSize - 1));
        kLast = std::min(kLast, majorStart);
    }
    for (std::int64_t k = kFirst; k <= kLast; ++k) {
        const std::int64_t major = majorStart + majorStep * k;
        // round(k * minorDelta / n) with halves up: floor((2 k minorDelta + n) / 2n).
        const std::int64_t minor = minorStart + FloorDiv(Wide(2) * k * minorDelta + n, Wide(2) * n);
        const std::int64_t x = xMajor ? major : minor;
        const std::int64_t y = xMajor ? minor : major;
        if (x >= 0 && y >= 0 && x < raster.Width() && y < raster.Height())
            raster.WritePixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), color);
    }
}

} // namespace tidemoor
