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

// Sixteen indices at a time where the processor has the instructions for it.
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

std::uint64_t Total(const DirectionCounts& counts) {
    return std::accumulate(counts.begin(), counts.end(), std::uint64_t(0));
}

const WaveDirection* DirectionOfMapIndex(std::uint8_t index) {
    return FindWaveDirection(kDirectionByMapIndex[index]);
}

StrayMarkerScan::StrayMarkerScan(std::int32_t width)
    : width_(std::max(width, 0)), words_((std::size_t(width_) + 63) / 64), here_(words_, 0),
      above_(words_, 0), twoAbove_(words_, 0), hereSolid_(words_, 0), aboveSolid_(words_, 0),
      seeds_(words_, 0) {}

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
        // A solid cluster's markers are counted as stray already; the other's now.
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
    const bool none =
        std::all_of(here_.begin(), here_.end(), [](std::uint64_t w) { return w == 0; });
    // A row without markers below another one has nothing to do: the row above closed every
    // cluster, and no square reaches across it. So a tall picture's land and water cost their
    // pixels, not their rows.
    if (none && aboveWithout_)
        return;
    aboveWithout_ = none;
    FindSolidRuns();
    FindRuns();
    LinkRuns();
    TouchSolid();
    EndRow(indices);
}

void StrayMarkerScan::AddRows(const std::uint8_t* first, std::size_t stride, std::int32_t count) {
    for (std::int32_t y = 0; y < count; ++y) {
        const std::uint8_t* row = first + std::size_t(y) * stride;
        // Rows narrower than a word are looked at here, without a call: a tall, narrow picture
        // has millions of them, mostly without markers.
        if (aboveWithout_ && width_ < 64 && std::none_of(row, row + width_, IsMarkerIndex))
            continue;
        AddRow(row);
    }
}

namespace {

// The bits of words, each moved one column left and right as well (a marker's neighbours in the
// row), into out.
void Widen(const std::vector<std::uint64_t>& words, std::vector<std::uint64_t>& out) {
    const std::size_t n = words.size();
    for (std::size_t w = 0; w < n; ++w) {
        const std::uint64_t left = w > 0 ? words[w - 1] >> 63 : 0;
        const std::uint64_t right = w + 1 < n ? words[w + 1] << 63 : 0;
        out[w] = words[w] | (words[w] << 1) | left | (words[w] >> 1) | right;
    }
}

// The bits of within that follow a bit of from in an unbroken line of within towards the higher
// columns (from itself included, from within within).
std::uint64_t FillUp(std::uint64_t from, std::uint64_t within) {
    from |= within & (from << 1);
    within &= within << 1;
    from |= within & (from << 2);
    within &= within << 2;
    from |= within & (from << 4);
    within &= within << 4;
    from |= within & (from << 8);
    within &= within << 8;
    from |= within & (from << 16);
    within &= within << 16;
    return from | (within & (from << 32));
}

// The same towards the lower columns.
std::uint64_t FillDown(std::uint64_t from, std::uint64_t within) {
    from |= within & (from >> 1);
    within &= within >> 1;
    from |= within & (from >> 2);
    within &= within >> 2;
    from |= within & (from >> 4);
    within &= within >> 4;
    from |= within & (from >> 8);
    within &= within >> 8;
    from |= within & (from >> 16);
    within &= within >> 16;
    return from | (within & (from >> 32));
}

// Whether bits holds a bit in columns from..to - 1 (clipped to the words).
bool AnyBit(const std::vector<std::uint64_t>& bits, std::int32_t from, std::int32_t to) {
    from = std::max(from, 0);
    to = std::min<std::int32_t>(to, static_cast<std::int32_t>(bits.size() * 64));
    for (std::int32_t x = from; x < to;) {
        const std::size_t w = std::size_t(x) / 64;
        const int low = x & 63;
        const int high = std::min(64, low + (to - x));
        const std::uint64_t mask =
            (high == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << high) - 1) &
            (~std::uint64_t(0) << low);
        if (bits[w] & mask)
            return true;
        x += high - low;
    }
    return false;
}

// Sets bits' columns from..to - 1.
void SetBits(std::vector<std::uint64_t>& bits, std::int32_t from, std::int32_t to) {
    for (std::int32_t x = from; x < to;) {
        const std::size_t w = std::size_t(x) / 64;
        const int low = x & 63;
        const int high = std::min(64, low + (to - x));
        bits[w] |= (high == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << high) - 1) &
                   (~std::uint64_t(0) << low);
        x += high - low;
    }
}

} // namespace

// The runs of this row that belong to solid clusters as they stand: those that touch a solid
// marker of the row above, corners included, and those that hold the bottom row of a solid square
// (three markers below a column whose three rows up to this one are markers, with both
// neighbouring columns alike: the middle of the square is one row up). Found a word at a time:
// the seeds are those markers, and each run that holds one is filled out from it both ways.
void StrayMarkerScan::FindSolidRuns() {
    // The squares' middles, widened to the square.
    auto tall = [&](std::size_t w) {
        return w < words_ ? here_[w] & above_[w] & twoAbove_[w] : std::uint64_t(0);
    };
    std::uint64_t left = 0, middle = tall(0);
    for (std::size_t w = 0; w < words_; ++w) {
        const std::uint64_t right = tall(w + 1);
        hereSolid_[w] = middle & ((middle << 1) | (left >> 63)) & ((middle >> 1) | (right << 63));
        left = middle;
        middle = right;
    }
    Widen(hereSolid_, seeds_);
    for (std::size_t w = 0; w < words_; ++w)
        hereSolid_[w] = seeds_[w];
    Widen(aboveSolid_, seeds_);
    // Up the columns, a run going on into the next word carrying its fill there; then down.
    std::uint64_t carry = 0;
    for (std::size_t w = 0; w < words_; ++w) {
        const std::uint64_t from = here_[w] & (seeds_[w] | hereSolid_[w] | carry);
        hereSolid_[w] = from != 0 ? FillUp(from, here_[w]) : 0;
        carry = hereSolid_[w] >> 63;
    }
    carry = 0;
    for (std::size_t w = words_; w-- > 0;) {
        const std::uint64_t from = hereSolid_[w] | (here_[w] & (carry << 63));
        hereSolid_[w] = from != 0 ? FillDown(from, here_[w]) : 0;
        carry = hereSolid_[w] & 1;
    }
}

// The runs of this row's other markers, left to right; a run may go on across words.
void StrayMarkerScan::FindRuns() {
    hereRuns_.clear();
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t bits = here_[w] & ~hereSolid_[w];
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

// Each of those runs joins the clusters of the runs above that touch it, corners included, or
// starts a cluster of its own.
void StrayMarkerScan::LinkRuns() {
    const Run* above = aboveRuns_.data();
    const Run* const aboveEnd = above + aboveRuns_.size();
    for (Run& run : hereRuns_) {
        while (above != aboveEnd && above->end < run.start)
            ++above;
        if (above == aboveEnd || above->start > run.end) {
            run.label = static_cast<std::int32_t>(clusters_.size());
            clusters_.push_back({run.label, false, {}});
            continue;
        }
        std::int32_t label = Find(above->label);
        // The last run above that touches this one may touch the next one too; those before it
        // cannot.
        for (; above + 1 != aboveEnd && above[1].start <= run.end; ++above)
            label = Join(label, Find(above[1].label));
        run.label = label;
    }
}

// A run above that touches a solid run of this row, corners included, is part of a solid cluster:
// its own cluster with it (the bottom row of a new square lies below the square's other rows).
void StrayMarkerScan::TouchSolid() {
    for (const Run& run : aboveRuns_)
        if (AnyBit(hereSolid_, run.start - 1, run.end + 1)) {
            Cluster& cluster = clusters_[std::size_t(Find(run.label))];
            if (!cluster.solid)
                MakeSolid(cluster);
        }
}

// Ends the row. A run whose cluster is solid now joins this row's solid markers; the markers of
// the others are counted into their clusters by index. The solid markers are counted straight
// into the stray counts. Clusters that the row does not touch are complete: not stray, since a
// solid one's markers were counted as they came. The rest are renumbered from 0, so the table
// never holds more than a row's worth.
void StrayMarkerScan::EndRow(const std::uint8_t* indices) {
    renumber_.assign(clusters_.size(), -1);
    open_.clear();
    std::size_t kept = 0;
    for (const Run& run : hereRuns_) {
        const std::int32_t root = Find(run.label);
        if (clusters_[std::size_t(root)].solid) {
            SetBits(hereSolid_, run.start, run.end);
            continue;
        }
        std::int32_t& to = renumber_[std::size_t(root)];
        if (to < 0) {
            to = static_cast<std::int32_t>(open_.size());
            open_.push_back(clusters_[std::size_t(root)]);
            open_.back().parent = to;
        }
        Cluster& cluster = open_[std::size_t(to)];
        for (std::int32_t x = run.start; x < run.end; ++x)
            ++cluster.count[std::size_t(indices[x] - kMapFirstMarker)];
        hereRuns_[kept++] = {run.start, run.end, to};
    }
    hereRuns_.resize(kept);
    CountSolid(indices);
    std::swap(clusters_, open_);
    std::swap(aboveRuns_, hereRuns_);
    std::swap(aboveSolid_, hereSolid_);
    std::swap(twoAbove_, above_);
    std::swap(above_, here_);
}

// This row's solid markers by index into the stray counts, eight counts side by side in one
// register.
void StrayMarkerScan::CountSolid(const std::uint8_t* indices) {
    std::uint64_t lanes = 0;
    int inLanes = 0; // words counted since the last flush: at most 255 counts to a byte
    auto flush = [&] {
        for (std::size_t k = 0; k < strayByIndex_.size(); ++k)
            strayByIndex_[k] += (lanes >> (8 * k)) & 0xFF;
        lanes = 0;
        inLanes = 0;
    };
    for (std::size_t w = 0; w < words_; ++w) {
        std::uint64_t bits = hereSolid_[w];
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

void StrayMarkerScan::Finish() {
    for (std::size_t k = 0; k < strayByIndex_.size(); ++k)
        stray_[std::size_t(kDirectionByMapIndex[kMapFirstMarker + k])] += strayByIndex_[k];
    strayByIndex_ = {};
    aboveWithout_ = true;
    clusters_.clear();
    aboveRuns_.clear();
    for (std::vector<std::uint64_t>* bits : {&above_, &twoAbove_, &aboveSolid_})
        std::fill(bits->begin(), bits->end(), 0);
}

} // namespace tidemoor
