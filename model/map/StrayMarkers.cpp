#include "model/map/StrayMarkers.h"

#include "model/map/MapPalette.h"

#include <algorithm>
#include <bit>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tidemoor {

namespace {

bool IsMarkerIndex(std::uint8_t index) {
    return index >= kMapFirstMarker && index <= kMapLastMarker;
}

// One bit for each of the row's width indices, set where it is a marker index: bit x % 64 of
// word x / 64. Sixteen indices at a time where the processor has the instructions for it.
void MarkerBits(const std::uint8_t* indices, std::int32_t width, std::uint64_t* bits) {
    std::int32_t x = 0;
    for (std::size_t w = 0; x < width; ++w) {
        const std::int32_t end = std::min(width, x + 64);
        std::uint64_t word = 0;
#if defined(__SSE2__)
        if (end - x == 64) {
            const __m128i first = _mm_set1_epi8(static_cast<char>(kMapFirstMarker));
            const __m128i span = _mm_set1_epi8(static_cast<char>(kMapLastMarker - kMapFirstMarker));
            for (int k = 0; k < 4; ++k) {
                const __m128i v = _mm_sub_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + x + 16 * k)), first);
                const __m128i marker = _mm_cmpeq_epi8(_mm_min_epu8(v, span), v);
                word |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(marker)) & 0xFFFFu)
                        << (16 * k);
            }
            x = end;
        }
#endif
        for (; x < end; ++x)
            word |= std::uint64_t(IsMarkerIndex(indices[x])) << (x & 63);
        bits[w] = word;
    }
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
    : width_(std::max(width, 0)), words_((std::size_t(width_) + 63) / 64), here_(words_, 0),
      above_(words_, 0), twoAbove_(words_, 0) {}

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

void StrayMarkerScan::AddRow(const std::uint8_t* indices) {
    MarkerBits(indices, width_, here_.data());
    FindRuns();
    LinkRuns(indices);
    MarkSolid();
    EndRow();
}

// The runs of the row's marker bits, left to right; a run may go on across words.
void StrayMarkerScan::FindRuns() {
    hereRuns_.clear();
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t bits = here_[w];
        while (bits != 0) {
            const int start = std::countr_zero(bits);
            const std::uint64_t beyond = ~(bits >> start);
            const int length = beyond == 0 ? 64 : std::countr_zero(beyond);
            const auto x = static_cast<std::int32_t>(w * 64) + start;
            if (!hereRuns_.empty() && hereRuns_.back().end == x)
                hereRuns_.back().end = x + length;
            else
                hereRuns_.push_back({x, x + length, -1});
            bits = start + length >= 64 ? 0 : bits & (~std::uint64_t(0) << (start + length));
        }
    }
}

// Each run joins the clusters of the runs above that touch it, corners included, or starts a
// cluster of its own; its markers are counted there by direction.
void StrayMarkerScan::LinkRuns(const std::uint8_t* indices) {
    std::size_t first = 0;
    for (Run& run : hereRuns_) {
        while (first < aboveRuns_.size() && aboveRuns_[first].end < run.start)
            ++first;
        std::int32_t label = -1;
        for (std::size_t k = first; k < aboveRuns_.size() && aboveRuns_[k].start <= run.end; ++k) {
            const std::int32_t root = Find(aboveRuns_[k].label);
            label = label < 0 ? root : Join(label, root);
        }
        if (label < 0) {
            label = static_cast<std::int32_t>(clusters_.size());
            clusters_.push_back({label, false, {}});
        }
        DirectionCounts& count = clusters_[std::size_t(label)].count;
        for (std::int32_t x = run.start; x < run.end; ++x)
            ++count[std::size_t(kDirectionByMapIndex[indices[x]])];
        run.label = label;
    }
}

// A column whose three rows up to this one are markers, with both neighbouring columns alike, is
// the middle of a solid square one row up; the square's cluster reaches this row there.
void StrayMarkerScan::MarkSolid() {
    if (hereRuns_.empty() || aboveRuns_.empty())
        return;
    auto tall = [&](std::size_t w) {
        return w < words_ ? here_[w] & above_[w] & twoAbove_[w] : std::uint64_t(0);
    };
    std::size_t run = 0;
    std::uint64_t left = 0, middle = tall(0);
    for (std::size_t w = 0; w < words_; ++w) {
        const std::uint64_t right = tall(w + 1);
        std::uint64_t centres =
            middle & ((middle << 1) | (left >> 63)) & ((middle >> 1) | (right << 63));
        while (centres != 0) {
            const auto x = static_cast<std::int32_t>(w * 64) + std::countr_zero(centres);
            centres &= centres - 1;
            while (hereRuns_[run].end <= x)
                ++run;
            clusters_[std::size_t(Find(hereRuns_[run].label))].solid = true;
        }
        left = middle;
        middle = right;
    }
}

void StrayMarkerScan::Settle(const Cluster& cluster) {
    if (!cluster.solid)
        return;
    for (std::size_t d = 0; d < stray_.size(); ++d)
        stray_[d] += cluster.count[d];
}

// Clusters that the row just looked at does not touch are complete: settled and dropped. The
// others are renumbered from 0, so the table never holds more than a row's worth.
void StrayMarkerScan::EndRow() {
    renumber_.assign(clusters_.size(), -1);
    open_.clear();
    for (Run& run : hereRuns_) {
        const std::int32_t root = Find(run.label);
        std::int32_t& to = renumber_[std::size_t(root)];
        if (to < 0) {
            to = static_cast<std::int32_t>(open_.size());
            open_.push_back(clusters_[std::size_t(root)]);
            open_.back().parent = to;
        }
        run.label = to;
    }
    for (std::size_t i = 0; i < clusters_.size(); ++i)
        if (clusters_[i].parent == std::int32_t(i) && renumber_[i] < 0)
            Settle(clusters_[i]);
    std::swap(clusters_, open_);
    std::swap(aboveRuns_, hereRuns_);
    std::swap(twoAbove_, above_);
    std::swap(above_, here_);
}

void StrayMarkerScan::Finish() {
    for (const Cluster& c : clusters_)
        Settle(c);
    clusters_.clear();
    aboveRuns_.clear();
    std::fill(above_.begin(), above_.end(), 0);
    std::fill(twoAbove_.begin(), twoAbove_.end(), 0);
}

} // namespace tidemoor
