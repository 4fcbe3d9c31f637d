#include "model/map/StrayMarkers.h"

#include "model/map/MapPalette.h"

#include <algorithm>
#include <numeric>

namespace tidemoor {

namespace {

bool IsMarkerIndex(std::uint8_t index) {
    return index >= kMapFirstMarker && index <= kMapLastMarker;
}

// Whether any of the block's bytes is a marker index: a loop without an early exit, which the
// compiler turns into vector instructions. Most of a map is land and water, skipped this way.
constexpr std::int32_t kBlock = 32;
bool AnyMarkerIndex(const std::uint8_t* block) {
    unsigned any = 0;
    for (std::int32_t i = 0; i < kBlock; ++i)
        any |= static_cast<std::uint8_t>(block[i] - kMapFirstMarker) <=
               kMapLastMarker - kMapFirstMarker;
    return any != 0;
}

std::array<std::int8_t, 256> DirectionByMapIndex() {
    std::array<std::int8_t, 256> table;
    table.fill(-1);
    for (const WaveDirection& d : kWaveDirections)
        table[std::size_t(d.paletteEntry)] = static_cast<std::int8_t>(d.index);
    return table;
}

const std::array<std::int8_t, 256> kDirectionByMapIndex = DirectionByMapIndex();

} // namespace

std::uint64_t Total(const DirectionCounts& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t(0));
}

const WaveDirection* DirectionOfMapIndex(std::uint8_t index) {
    return FindWaveDirection(kDirectionByMapIndex[index]);
}

StrayMarkerScan::StrayMarkerScan(std::int32_t width)
    : width_(std::max(width, 0)), above_(std::size_t(width_), -1), here_(std::size_t(width_), -1),
      lastRow_(std::size_t(width_), -2), run_(std::size_t(width_), 0) {}

std::int32_t StrayMarkerScan::Find(std::int32_t label) {
    while (clusters_[std::size_t(label)].parent != label) {
        Cluster& c = clusters_[std::size_t(label)];
        c.parent = clusters_[std::size_t(c.parent)].parent;
        label = c.parent;
    }
    return label;
}

std::int32_t StrayMarkerScan::Join(std::int32_t a, std::int32_t b) {
    if (a == b)
        return a;
    Cluster& keep = clusters_[std::size_t(a)];
    Cluster& gone = clusters_[std::size_t(b)];
    gone.parent = a;
    keep.solid = keep.solid || gone.solid;
    for (std::size_t d = 0; d < keep.count.size(); ++d)
        keep.count[d] += gone.count[d];
    return a;
}

std::int32_t StrayMarkerScan::LabelPixel(std::int32_t x, std::int32_t direction) {
    std::int32_t label = -1;
    auto meet = [&](std::int32_t neighbour) {
        if (neighbour < 0)
            return;
        const std::int32_t root = Find(neighbour);
        label = label < 0 ? root : Join(label, root);
    };
    if (x > 0) {
        meet(here_[std::size_t(x) - 1]);
        meet(above_[std::size_t(x) - 1]);
    }
    meet(above_[std::size_t(x)]);
    if (x + 1 < width_)
        meet(above_[std::size_t(x) + 1]);
    if (label < 0) {
        label = static_cast<std::int32_t>(clusters_.size());
        clusters_.push_back({label, false, {}});
    }
    ++clusters_[std::size_t(label)].count[std::size_t(direction)];
    return label;
}

void StrayMarkerScan::AddRow(const std::uint8_t* indices) {
    for (std::int32_t x = 0; x < width_;) {
        const std::int32_t end = std::min(width_, x + kBlock);
        if (end - x == kBlock && !AnyMarkerIndex(indices + x)) {
            x = end;
            continue;
        }
        for (; x < end; ++x)
            if (IsMarkerIndex(indices[x]))
                AddMarker(x, kDirectionByMapIndex[indices[x]]);
    }
    EndRow();
}

void StrayMarkerScan::AddMarker(std::int32_t x, std::int32_t direction) {
    const std::size_t at = std::size_t(x);
    const std::int32_t label = LabelPixel(x, direction);
    here_[at] = label;
    hereXs_.push_back(x);
    // The column's run of markers ending here; three columns of runs of three rows make a solid
    // square whose middle is the pixel above the left neighbour.
    run_[at] = lastRow_[at] == row_ - 1 ? static_cast<std::uint8_t>(std::min(run_[at] + 1, 3))
                                        : std::uint8_t(1);
    lastRow_[at] = row_;
    if (x >= 2 && run_[at] == 3 && lastRow_[at - 1] == row_ && run_[at - 1] == 3 &&
        lastRow_[at - 2] == row_ && run_[at - 2] == 3)
        clusters_[std::size_t(label)].solid = true;
}

void StrayMarkerScan::Settle(const Cluster& cluster) {
    if (!cluster.solid)
        return;
    for (std::size_t d = 0; d < stray_.size(); ++d)
        stray_[d] += cluster.count[d];
}

// Clusters that the row just labelled does not touch are complete: settled and dropped. The
// others are renumbered from 0, so the table never holds more than a row's worth.
void StrayMarkerScan::EndRow() {
    renumber_.assign(clusters_.size(), -1);
    std::vector<Cluster> open;
    for (const std::int32_t x : hereXs_) {
        const std::int32_t root = Find(here_[std::size_t(x)]);
        if (renumber_[std::size_t(root)] < 0) {
            renumber_[std::size_t(root)] = static_cast<std::int32_t>(open.size());
            open.push_back(clusters_[std::size_t(root)]);
            open.back().parent = renumber_[std::size_t(root)];
        }
        here_[std::size_t(x)] = renumber_[std::size_t(root)];
    }
    for (std::size_t i = 0; i < clusters_.size(); ++i)
        if (clusters_[i].parent == std::int32_t(i) && renumber_[i] < 0)
            Settle(clusters_[i]);
    clusters_ = std::move(open);
    for (const std::int32_t x : aboveXs_)
        above_[std::size_t(x)] = -1;
    std::swap(above_, here_);
    std::swap(aboveXs_, hereXs_);
    hereXs_.clear();
    ++row_;
}

void StrayMarkerScan::Finish() {
    for (const Cluster& c : clusters_)
        Settle(c);
    clusters_.clear();
    for (const std::int32_t x : aboveXs_)
        above_[std::size_t(x)] = -1;
    aboveXs_.clear();
}

} // namespace tidemoor
