#pragma once

#include <algorithm>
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

// The pixels a rectangle covers, inclusive of left/top and exclusive of right/bottom.
struct PixelBox {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Grows to hold count pixels of row y from x on.
    void Add(std::int32_t x, std::int32_t y, std::int32_t count = 1) {
        if (IsEmpty()) {
            *this = {x, y, x + count, y + 1};
            return;
        }
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + count);
        bottom = std::max(bottom, y + 1);
    }
    // Grows to hold box too.
    void Add(const PixelBox& box) {
        if (box.IsEmpty())
            return;
        Add(box.left, box.top, box.right - box.left);
        Add(box.left, box.bottom - 1, box.right - box.left);
    }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

} // namespace tidemoor
