#pragma once

#include "model/editing/WaveDirection.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tidemoor {

// Stray markers: direction-marker pixels of a map that are converted water shades rather than the
// starts of waves.
//
// The rule is the one stray-cluster rule, written down in model/editing/StrayClusters.h: with
// marker pixels the map indices 2 to 9, any direction, a cluster of 8-connected markers that holds
// a marker whose eight neighbours are markers too is stray, all of it. The scan below follows it
// a row at a time; MarkStrayClusters is its marking form on a grid held whole, and a test holds
// the two to the same counts.
//
// Counted per direction (the index of WaveDirection).
using DirectionCounts = std::array<std::uint64_t, kDirectionCount>;

std::uint64_t Total(const DirectionCounts& counts);

// The direction of a map palette index (2 to 9), or nullptr for every other index.
const WaveDirection* DirectionOfMapIndex(std::uint8_t index);

// One bit for each of a row's width map indices, set where it is a marker index (2 to 9): bit
// x % 64 of word x / 64, (width + 63) / 64 words.
void MarkerBits(const std::uint8_t* indices, std::int32_t width, std::uint64_t* bits);

// Finds the stray markers of a map given a row at a time, top row first, in one pass: linear in
// the pixels, memory in proportion to the width alone (a cluster is settled as soon as a row no
// longer touches it). The rows are looked at 64 columns at a time. Once a cluster is solid its
// identity no longer matters, only which markers touch it: its markers are kept as bits of the
// row, and a run of the next row that touches one of them is stray at once. Only the clusters
// that are not solid (yet) are followed by runs of markers and joined as they meet, so a picture
// whose shades make large stray areas costs a few operations a word there.
class StrayMarkerScan {
public:
    explicit StrayMarkerScan(std::int32_t width);

    // The next row's map palette indices, width of them.
    void AddRow(const std::uint8_t* indices);
    // The next count rows, stride bytes apart from first.
    void AddRows(const std::uint8_t* first, std::size_t stride, std::int32_t count);
    // Settles the clusters that reach the last row; the counts are then complete.
    void Finish();

    const DirectionCounts& Stray() const { return stray_; }

private:
    // A cluster of markers that held no solid square when it was last looked at.
    struct Cluster {
        std::int32_t parent;
        bool solid; // found to hold the middle of a 3 x 3 square of markers during this row
        std::array<std::uint64_t, 8> count; // its markers by index, the first marker index first
    };
    // Markers side by side in one row, columns start..end - 1, and the cluster they belong to.
    struct Run {
        std::int32_t start;
        std::int32_t end;
        std::int32_t label;
    };
    std::int32_t Find(std::int32_t label);
    std::int32_t Join(std::int32_t a, std::int32_t b);
    void MakeSolid(Cluster& cluster);
    void FindSolidRuns();
    void FindRuns();
    void LinkRuns();
    void TouchSolid();
    void EndRow(const std::uint8_t* indices);
    void CountSolid(const std::uint8_t* indices);

    std::int32_t width_;
    std::size_t words_; // 64 columns to a word
    // Which columns hold markers, one bit each, in this row and the two above (the rows of a
    // square); which of this row's and the row above's markers belong to solid clusters; the
    // runs of this row and the one above that do not, and their clusters.
    std::vector<std::uint64_t> here_, above_, twoAbove_;
    std::vector<std::uint64_t> hereSolid_, aboveSolid_, seeds_;
    std::vector<Run> hereRuns_, aboveRuns_;
    std::vector<Cluster> clusters_, open_;
    std::vector<std::int32_t> renumber_;
    std::array<std::uint64_t, 8> strayByIndex_{}; // stray markers by index, until Finish
    bool aboveWithout_ = true; // the row above this one held no marker (or there is none)
    DirectionCounts stray_{};
};

} // namespace tidemoor
