#include "model/waves/MarkerIndex.h"

#include "model/map/StrayMarkers.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace tidemoor {

namespace {

bool Before(const Marker& a, const Marker& b) {
    return a.at.y != b.at.y ? a.at.y < b.at.y : a.at.x < b.at.x;
}

bool SameMarker(const Marker& a, const Marker& b) {
    return a.at == b.at && a.direction == b.direction;
}

PixelBox Clipped(PixelBox box, const RasterImage& picture) {
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, picture.Width());
    box.bottom = std::min(box.bottom, picture.Height());
    return box;
}

// Union-find over positions, for the clusters of a whole picture.
std::uint32_t Root(std::vector<std::uint32_t>& parent, std::uint32_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

} // namespace

std::pair<std::size_t, std::size_t> SettleStrayFlags(std::vector<Marker>& markers) {
    // The stray rule over the whole list in one pass: each marker meets its neighbours to the
    // left and on the row above, so every adjacent pair is seen once and counted for both.
    const std::size_t n = markers.size();
    std::vector<std::uint32_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0u);
    std::vector<std::uint8_t> neighbours(n, 0);
    std::size_t rowBegin = 0, aboveBegin = 0, aboveEnd = 0;
    auto meet = [&](std::size_t a, std::size_t b) {
        ++neighbours[a];
        ++neighbours[b];
        parent[Root(parent, std::uint32_t(a))] = Root(parent, std::uint32_t(b));
    };
    for (std::size_t i = 0; i < n; ++i) {
        const Marker& m = markers[i];
        if (i == 0 || m.at.y != markers[i - 1].at.y) {
            const bool adjacent = i > 0 && markers[i - 1].at.y == m.at.y - 1;
            aboveBegin = adjacent ? rowBegin : i;
            aboveEnd = i;
            rowBegin = i;
        }
        if (i > rowBegin && markers[i - 1].at.x == m.at.x - 1)
            meet(i, i - 1);
        while (aboveBegin < aboveEnd && markers[aboveBegin].at.x < m.at.x - 1)
            ++aboveBegin;
        for (std::size_t q = aboveBegin; q < aboveEnd && markers[q].at.x <= m.at.x + 1; ++q)
            meet(i, q);
    }
    std::vector<bool> solid(n, false);
    for (std::size_t i = 0; i < n; ++i)
        if (neighbours[i] == 8)
            solid[Root(parent, std::uint32_t(i))] = true;
    std::size_t first = n, last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool stray = solid[Root(parent, std::uint32_t(i))];
        if (markers[i].stray != stray) {
            markers[i].stray = stray;
            first = std::min(first, i);
            last = i + 1;
        }
    }
    if (first >= last)
        return {0, 0};
    return {first, last};
}

void MarkerIndex::Build(const RasterImage& picture) {
    markers_.clear();
    mapper_ = std::make_unique<PixelMapIndex>(picture);
    width_ = picture.Width();
    height_ = picture.Height();
    ReadRows(picture, {0, 0, picture.Width(), picture.Height()}, markers_);
    built_ = true;

    SettleStrayFlags(markers_);
}

std::pair<std::size_t, std::size_t> MarkerIndex::SettleAllStray() {
    return SettleStrayFlags(markers_);
}

void MarkerIndex::Clear() {
    markers_.clear();
    markers_.shrink_to_fit();
    mapper_.reset();
    built_ = false;
}

void MarkerIndex::ReadRows(const RasterImage& picture, PixelBox box,
                           std::vector<Marker>& out) const {
    if (box.IsEmpty())
        return;
    std::vector<std::uint8_t> indices(std::size_t(box.right - box.left));
    for (std::int32_t y = box.top; y < box.bottom; ++y) {
        mapper_->Span(picture, y, box.left, box.right, indices.data());
        for (std::int32_t x = box.left; x < box.right; ++x)
            if (const WaveDirection* d = DirectionOfMapIndex(indices[std::size_t(x - box.left)]))
                out.push_back({{x, y}, std::uint8_t(d->index), false});
    }
}

MarkerIndex::Splice MarkerIndex::Update(const RasterImage& picture, PixelBox box) {
    // A table that took new entries at indices no pixel held (or gave them back) maps every
    // pixel outside the edit's box as before: only the box is read again, with the new table.
    if (built_ && !mapper_->Fits(picture) && mapper_->SameDepth(picture) &&
        picture.Width() == width_ && picture.Height() == height_)
        mapper_ = std::make_unique<PixelMapIndex>(picture);
    // A picture of another format (an indexed one made 24-bit, or given back) is read again
    // whole: its pixels map as before, but that is for the export to promise, not the index. So
    // is one of another size, whose markers past the old edges no box would reach.
    if (!built_ || !mapper_->Fits(picture) || picture.Width() != width_ ||
        picture.Height() != height_) {
        const std::size_t before = markers_.size();
        Build(picture);
        return {0, before, markers_.size(), 0, 0};
    }
    box = Clipped(box, picture);
    if (box.IsEmpty())
        return {};
    const auto [lo, hi] = RowRange(box.top, box.bottom);
    // The rows' markers outside the box stay; those inside are read again.
    std::vector<Marker> fresh;
    ReadRows(picture, box, fresh);
    std::vector<Marker> rows;
    rows.reserve(hi - lo + fresh.size());
    for (std::size_t i = lo; i < hi; ++i) {
        const Point at = markers_[i].at;
        if (at.x < box.left || at.x >= box.right)
            rows.push_back(markers_[i]);
    }
    const std::size_t kept = rows.size();
    rows.insert(rows.end(), fresh.begin(), fresh.end());
    std::inplace_merge(rows.begin(), rows.begin() + std::ptrdiff_t(kept), rows.end(), Before);

    // Only what differs is replaced, so the markers an edit did not touch keep their places.
    std::size_t prefix = 0;
    while (prefix < rows.size() && lo + prefix < hi &&
           SameMarker(rows[prefix], markers_[lo + prefix]))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < rows.size() - prefix && hi - suffix > lo + prefix &&
           SameMarker(rows[rows.size() - 1 - suffix], markers_[hi - 1 - suffix]))
        ++suffix;
    Splice splice;
    splice.first = lo + prefix;
    splice.removed = (hi - suffix) - (lo + prefix);
    splice.inserted = rows.size() - suffix - prefix;
    markers_.erase(markers_.begin() + std::ptrdiff_t(splice.first),
                   markers_.begin() + std::ptrdiff_t(splice.first + splice.removed));
    markers_.insert(markers_.begin() + std::ptrdiff_t(splice.first),
                    rows.begin() + std::ptrdiff_t(prefix),
                    rows.begin() + std::ptrdiff_t(prefix + splice.inserted));

    // A marker's neighbours lie one pixel around it: the clusters the change could join, split
    // or fill meet the box grown by one. Walking them seed by seed costs a search a neighbour;
    // once the box holds a good part of the markers (an undone Blue Water brings back millions),
    // one linear pass over the whole list costs less.
    const auto [boxFirst, boxLast] = RowRange(box.top - 1, box.bottom + 1);
    const auto [flagsFirst, flagsLast] =
        (boxLast - boxFirst) * 8 >= markers_.size()
            ? SettleAllStray()
            : SettleStray({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1});
    splice.flagsFirst = flagsFirst;
    splice.flagsLast = flagsLast;
    return splice;
}

template <typename Visit> void MarkerIndex::ForEachNeighbour(std::size_t i, Visit visit) const {
    const Point p = markers_[i].at;
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                if (const std::optional<std::size_t> n = Find({p.x + dx, p.y + dy}))
                    visit(*n);
}

std::pair<std::size_t, std::size_t> MarkerIndex::SettleStray(PixelBox box) {
    std::size_t first = markers_.size(), last = 0;
    std::unordered_set<std::size_t> settled; // flags decided here
    auto settle = [&](std::size_t i, bool stray) {
        markers_[i].stray = stray;
        settled.insert(i);
        first = std::min(first, i);
        last = std::max(last, i + 1);
    };
    std::unordered_set<std::size_t> seen;
    std::vector<std::size_t> queue;
    const auto [lo, hi] = RowRange(box.top, box.bottom);
    for (std::size_t seed = lo; seed < hi; ++seed) {
        const Point at = markers_[seed].at;
        if (at.x < box.left || at.x >= box.right || settled.count(seed) != 0)
            continue;
        // The seed's cluster, nearest markers first, until one with eight neighbours shows it
        // stray: inside a stray area of millions of markers that is a few steps away. Only a
        // cluster that is not stray is walked whole.
        seen.clear();
        seen.insert(seed);
        queue.assign(1, seed);
        bool solid = false;
        for (std::size_t head = 0; head < queue.size() && !solid; ++head) {
            int neighbours = 0;
            ForEachNeighbour(queue[head], [&](std::size_t n) {
                ++neighbours;
                if (seen.insert(n).second)
                    queue.push_back(n);
            });
            solid = neighbours == 8;
        }
        if (!solid) {
            for (std::size_t i : queue)
                settle(i, false);
            continue;
        }
        // Stray. Its markers that were not marked so (read again from the box, or of a cluster
        // the edit joined to it or made solid) meet the seed through such markers, all of them
        // reached from a seed in the box: the others were stray already.
        if (markers_[seed].stray) {
            settled.insert(seed);
            continue;
        }
        settle(seed, true);
        queue.assign(1, seed);
        for (std::size_t head = 0; head < queue.size(); ++head)
            ForEachNeighbour(queue[head], [&](std::size_t n) {
                if (!markers_[n].stray) {
                    settle(n, true);
                    queue.push_back(n);
                }
            });
    }
    if (first >= last)
        return {0, 0};
    return {first, last};
}

std::optional<std::size_t> MarkerIndex::Find(Point pixel) const {
    const Marker probe{pixel, 0, false};
    const auto it = std::lower_bound(markers_.begin(), markers_.end(), probe, Before);
    if (it == markers_.end() || it->at != pixel)
        return std::nullopt;
    return std::size_t(it - markers_.begin());
}

std::pair<std::size_t, std::size_t> MarkerIndex::RowRange(std::int32_t top,
                                                          std::int32_t bottom) const {
    const auto byRow = [](const Marker& m, std::int32_t y) { return m.at.y < y; };
    const auto a = std::lower_bound(markers_.begin(), markers_.end(), top, byRow);
    const auto b = std::lower_bound(a, markers_.end(), bottom, byRow);
    return {std::size_t(a - markers_.begin()), std::size_t(b - markers_.begin())};
}

std::size_t MarkerIndex::MemoryBytes() const {
    return markers_.capacity() * sizeof(Marker) +
           (mapper_ ? sizeof(PixelMapIndex) + (std::size_t(1) << 18) : 0);
}

} // namespace tidemoor
