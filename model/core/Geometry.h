#pragma once

#include <cstdint>

namespace tidemoor {

// Pixel positions: x to the right, y downwards, (0, 0) the top-left pixel.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// The size of the map view, in screen pixels.
struct ViewExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const ViewExtent&, const ViewExtent&) = default;
};

// A segment from start to end; the end pixel is not part of the drawn line.
struct Segment {
    Point start;
    Point end;
    friend bool operator==(const Segment&, const Segment&) = default;
};

} // namespace tidemoor
