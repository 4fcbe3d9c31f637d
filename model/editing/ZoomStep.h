#pragma once

#include "model/core/Geometry.h"

#include <cstdint>
#include <optional>

namespace tidemoor {

// The largest side a view may take (Qt's widget limit); a zoom-in past it does nothing.
inline constexpr std::int32_t kMaxViewSide = 16777215;

// One zoom step: a tenth of each side, truncated, so a side under ten pixels does not move.
constexpr ViewExtent TenthOf(ViewExtent view) {
    return {std::int32_t(std::int64_t(view.width) * 10 / 100),
            std::int32_t(std::int64_t(view.height) * 10 / 100)};
}

// The view after "+": a tenth larger, or nothing when either side would pass the largest side
// (the level then stays as it is).
constexpr std::optional<ViewExtent> ZoomedIn(ViewExtent view) {
    const ViewExtent step = TenthOf(view);
    const std::int64_t width = std::int64_t(view.width) + step.width;
    const std::int64_t height = std::int64_t(view.height) + step.height;
    if (width > kMaxViewSide || height > kMaxViewSide)
        return std::nullopt;
    return ViewExtent{std::int32_t(width), std::int32_t(height)};
}

// The view after "-", given the level the step leads to: a tenth smaller, except that the step
// to level 0 (or below) restores the imported size exactly, undoing the truncations.
constexpr ViewExtent ZoomedOut(ViewExtent view, int levelAfter, ViewExtent imported) {
    if (levelAfter <= 0)
        return imported;
    const ViewExtent step = TenthOf(view);
    return {view.width - step.width, view.height - step.height};
}

} // namespace tidemoor
