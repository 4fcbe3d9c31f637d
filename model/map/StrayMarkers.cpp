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

// For a marker index, 1 in the byte of a 64-bit word that counts that index (byte 0 for the
// first marker index); 0 for every other index. Eight counts side by side in one register.
constexpr std::array<std::uint64_t, 256> MarkerLanes() {
    std::array<std::uint64_t, 256> lanes{};
    for (int i = kMapFirstMarker; i <= kMapLastMarker; ++i)
        lanes[std::size_t(i)] = std::uint64_t(1) << (8 * (i - kMapFirstMarker));
    return lanes;
}
constexpr std::array<std::uint64_t, 256> kMarkerLanes = MarkerLanes();

} // namespace

std::uint64_t Total(const DirectionCounts& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t(0));
}

const WaveDirection* DirectionOfMapIndex(std::uint8_t index) {
    return FindWaveDirection(kDirectionByMapIndex[index]);
}

StrayMarkerScan::StrayMarkerScan(std::int32_t width)
    : width_(std::max(width, 0)), words_((std::size_t(width_) + 63) / 64), here_(words_, 0),
      above_(words_, 0), twoAbove_(words_, 0), solid_(words_, 0) {}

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
    if (keep.solid || gone.solid) {
        // A solid cluster's markers are counted as stray as they come; the other's so far now.
        MakeSolid(keep.solid ? gone : keep);
        keep.solid = true;
    } else {
        for (std::size_t k = 0; k < keep.count.size(); ++k)
            keep.count[k] += gone.count[k];
    }
    return a;
}

void StrayMarkerScan::MakeSolid(Cluster& cluster) {
    for (std::size_t k = 0; k < cluster.count.size(); ++k)
        strayByIndex_[k] += cluster.count[k];
    cluster.count = {};
    cluster.solid = true;
}

void StrayMarkerScan::AddRow(const std::uint8_t* indices) {
    MarkerBits(indices, width_, here_.data());
    FindRuns();
    LinkRuns();
    MarkSolid();
    CountRow(indices);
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
// cluster of its own.
void StrayMarkerScan::LinkRuns() {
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
            while (hereRuns_[run].end <= x)
                ++run;
            Cluster& cluster = clusters_[std::size_t(Find(hereRuns_[run].label))];
            if (!cluster.solid)
                MakeSolid(cluster);
            // The run's other centres in this word have nothing to add.
            const std::int32_t past = hereRuns_[run].end - static_cast<std::int32_t>(w * 64);
            centres = past >= 64 ? 0 : centres & (~std::uint64_t(0) << past);
        }
        left = middle;
        middle = right;
    }
}

// The row's markers by index: those of clusters not (yet) solid into their cluster, one by one,
// and those of solid clusters, the most by far where a picture's shades make markers, straight
// into the stray counts, a word of the row's marker bits at a time, eight counts in one register.
void StrayMarkerScan::CountRow(const std::uint8_t* indices) {
    if (hereRuns_.empty())
        return;
    std::copy(here_.begin(), here_.end(), solid_.begin());
    for (Run& run : hereRuns_) {
        run.label = Find(run.label);
        Cluster& cluster = clusters_[std::size_t(run.label)];
        if (cluster.solid)
            continue;
        for (std::int32_t x = run.start; x < run.end; ++x) {
            ++cluster.count[std::size_t(indices[x] - kMapFirstMarker)];
            solid_[std::size_t(x) / 64] &= ~(std::uint64_t(1) << (x & 63));
        }
    }
    std::uint64_t lanes = 0;
    int inLanes = 0; // words counted since the last flush: at most 255 counts to a byte
    auto flush = [&] {
        for (std::size_t k = 0; k < strayByIndex_.size(); ++k)
            strayByIndex_[k] += (lanes >> (8 * k)) & 0xFF;
        lanes = 0;
        inLanes = 0;
    };
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t bits = solid_[w];
        if (bits == 0)
            continue;
        if (inLanes == 255 / 64)
            flush();
        ++inLanes;
        const std::uint8_t* at = indices + w * 64;
        for (; bits != 0; bits &= bits - 1)
            lanes += kMarkerLanes[at[std::countr_zero(bits)]];
    }
    flush();
}

// Clusters that the row just looked at does not touch are complete: a solid one's markers are
// counted already, and the others are not stray. The rest are renumbered from 0, so the table
// never holds more than a row's worth.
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
    std::swap(clusters_, open_);
    std::swap(aboveRuns_, hereRuns_);
    std::swap(twoAbove_, above_);
    std::swap(above_, here_);
}

void StrayMarkerScan::Finish() {
    for (std::size_t k = 0; k < strayByIndex_.size(); ++k)
        stray_[std::size_t(kDirectionByMapIndex[kMapFirstMarker + k])] += strayByIndex_[k];
    strayByIndex_ = {};
    clusters_.clear();
    aboveRuns_.clear();
    std::fill(above_.begin(), above_.end(), 0);
    std::fill(twoAbove_.begin(), twoAbove_.end(), 0);
}

} // namespace tidemoor
