#pragma once

#include "model/core/Geometry.h"

#include <algorithm>
#include <cstdint>

namespace tidemoor {

namespace detail {

// The rounding below multiplies 2 k by the minor delta: with 32-bit end points both reach 2^32,
// a product past 64 bits. (__extension__ keeps -Wpedantic quiet about the compiler's type.)
__extension__ typedef __int128 WideInt;

// floor(a / b) for b > 0.
inline std::int64_t FloorDiv(WideInt a, WideInt b) {
    WideInt q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<std::int64_t>(q);
}

} // namespace detail

// Calls visit(x, y) for each pixel of the one-pixel line from start towards end that lies inside
// a width x height picture, in drawing order: n = max(|dx|, |dy|) steps along the longer axis, the
// start pixel included and the end pixel not. The other coordinate is the ideal line's at that
// step, rounded to nearest with halves rounded up. Steps whose major coordinate lies outside are
// never visited, so a long line that is mostly outside costs no more than the picture's side.
// Drawing a segment and recording what it changed both walk it here, so they agree on its pixels.
template <typename Visit>
void ForEachSegmentPixel(std::int32_t width, std::int32_t height, Point start, Point end,
                         Visit&& visit) {
    const std::int64_t dx = std::int64_t(end.x) - start.x;
    const std::int64_t dy = std::int64_t(end.y) - start.y;
    const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    if (n == 0 || width <= 0 || height <= 0)
        return;

    const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const std::int64_t majorStart = xMajor ? start.x : start.y;
    const std::int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const std::int64_t minorStart = xMajor ? start.y : start.x;
    const std::int64_t minorDelta = xMajor ? dy : dx;
    const std::int64_t majorSize = xMajor ? width : height;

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
        const std::int64_t minor =
            minorStart +
            detail::FloorDiv(detail::WideInt(2) * k * minorDelta + n, detail::WideInt(2) * n);
        const std::int64_t x = xMajor ? major : minor;
        const std::int64_t y = xMajor ? minor : major;
        if (x >= 0 && y >= 0 && x < width && y < height)
            visit(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
}

} // namespace tidemoor
