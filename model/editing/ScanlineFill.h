#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tidemoor {

// Fills the area connected to (x, y) in a width x height grid, a run of a row at a time: inside
// tells whether a cell belongs to the area and is not filled yet (it must turn false once set
// marks the cell), and set marks every cell of a run, columns x0..x1 - 1 of row y. Cells are
// 4-connected, or 8-connected when diagonal is true. The only memory is a stack of row spans
// still to look at, never a list of cells.
template <typename Inside, typename Set>
void ScanlineFill(std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                  bool diagonal, Inside inside, Set set) {
    struct Span {
        std::int32_t y, x0, x1; // columns x0..x1 - 1 of row y, to look for the area's runs in
    };
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    const std::int32_t reach = diagonal ? 1 : 0;
    std::vector<Span> spans{{y, x, x + 1}};
    while (!spans.empty()) {
        const Span span = spans.back();
        spans.pop_back();
        for (std::int32_t at = span.x0; at < span.x1; ++at) {
            if (!inside(at, span.y))
                continue;
            std::int32_t start = at, end = at + 1;
            while (start > 0 && inside(start - 1, span.y))
                --start;
            while (end < width && inside(end, span.y))
                ++end;
            set(span.y, start, end);
            const std::int32_t x0 = std::max(0, start - reach);
            const std::int32_t x1 = std::min(width, end + reach);
            if (span.y > 0)
                spans.push_back({span.y - 1, x0, x1});
            if (span.y + 1 < height)
                spans.push_back({span.y + 1, x0, x1});
            at = end;
        }
    }
}

} // namespace tidemoor
