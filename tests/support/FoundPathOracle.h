#pragma once

// The found-wave rule by the plainest means, for tests to hold the search against: every end at
// every distance, the longest segment whose pixels after the marker are all path red and inside
// the picture, equally long ones told apart by the rule's order (nearest to the one-click end in
// the marker's direction, then the smaller y, then the smaller x). Slow: for small pictures.
#include "model/core/RasterImage.h"
#include "model/editing/SegmentPixels.h"
#include "model/map/ColorMapper.h"
#include "model/map/MapPalette.h"
#include "model/waves/FoundWave.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace tidemoor::testing {

// The pixels a segment draws inside a width x height picture, in order.
inline std::vector<Point> SegmentPixelsOf(std::int32_t width, std::int32_t height,
                                          const Segment& path) {
    std::vector<Point> pixels;
    ForEachSegmentPixel(width, height, path.start, path.end, [&](std::int32_t x, std::int32_t y) {
        pixels.push_back({x, y});
    });
    return pixels;
}

inline FoundPath FoundPathByEveryEnd(const RasterImage& picture, Point marker,
                                     const WaveDirection& d) {
    const PixelMapIndex map(picture);
    FoundPath best{{marker, {marker.x + d.dx, marker.y + d.dy}}, 1};
    std::tuple<std::int64_t, std::int32_t, std::int32_t> bestKey{};
    const std::int32_t reach =
        std::min(std::max(picture.Width(), picture.Height()) + 1, 1 + kMaxFoundRun);
    for (std::int32_t n = 2; n <= reach; ++n)
        for (std::int32_t ey = -n; ey <= n; ++ey)
            for (std::int32_t ex = -n; ex <= n; ++ex) {
                if (std::max(std::abs(ex), std::abs(ey)) != n)
                    continue;
                const Point end{marker.x + ex, marker.y + ey};
                const std::vector<Point> pixels =
                    SegmentPixelsOf(picture.Width(), picture.Height(), {marker, end});
                bool red = pixels.size() == std::size_t(n);
                for (std::size_t k = 1; red && k < pixels.size(); ++k)
                    red = map.At(picture, pixels[k].x, pixels[k].y) == kMapPath;
                if (!red)
                    continue;
                const std::int64_t tx = std::int64_t(marker.x) + d.dx * n - end.x,
                                   ty = std::int64_t(marker.y) + d.dy * n - end.y;
                const auto key = std::make_tuple(tx * tx + ty * ty, end.y, end.x);
                if (n > best.length || key < bestKey) {
                    best = {{marker, end}, n};
                    bestKey = key;
                }
            }
    return best;
}

} // namespace tidemoor::testing
