#include "model/editing/StrayClusters.h"

#include "model/editing/ScanlineFill.h"

#include <cstddef>
#include <cstring>

namespace tidemoor {

void MarkStrayClusters(std::uint8_t* cells, std::int32_t width, std::int32_t height,
                       std::uint8_t marker, std::uint8_t stray) {
    if (width < 3 || height < 3)
        return; // no cell has eight neighbours
    const auto w = std::size_t(width);
    auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
        return cells[std::size_t(y) * w + std::size_t(x)];
    };
    // A cell already marked stray is a marker of a cluster found stray: it still counts for the
    // squares of its own cluster, and no other cluster touches it.
    auto isMarker = [&](std::uint8_t c) { return c == marker || c == stray; };
    for (std::int32_t y = 1; y + 1 < height; ++y) {
        const std::uint8_t* row = &at(0, y);
        if (std::memchr(row + 1, marker, w - 2) == nullptr)
            continue;
        for (std::int32_t x = 1; x + 1 < width; ++x) {
            if (row[x] != marker)
                continue;
            bool solid = true;
            for (std::int32_t dy = -1; dy <= 1 && solid; ++dy)
                for (std::int32_t dx = -1; dx <= 1 && solid; ++dx)
                    solid = isMarker(at(x + dx, y + dy));
            if (!solid)
                continue;
            ScanlineFill(
                width, height, x, y, true,
                [&](std::int32_t cx, std::int32_t cy) { return at(cx, cy) == marker; },
                [&](std::int32_t cy, std::int32_t x0, std::int32_t x1) {
                    std::memset(&at(x0, cy), stray, std::size_t(x1 - x0));
                });
        }
    }
}

} // namespace tidemoor
