#pragma once

#include "model/core/Geometry.h"
#include "model/core/RasterImage.h"
#include "model/map/ColorMapper.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tidemoor {

// A marker: a pixel that the export writes as a direction index (2 to 9 of the map palette).
struct Marker {
    Point at;
    std::uint8_t direction = 0; // WaveDirection::index
    bool stray = false;         // part of a stray cluster (model/editing/StrayClusters.h)
    friend bool operator==(const Marker&, const Marker&) = default;
};

// Sets the stray flag of each of markers (every marker of a picture, in the order of y then x) by
// the stray rule, from the markers alone.
std::pair<std::size_t, std::size_t> SettleStrayFlags(std::vector<Marker>& markers);

// Every marker of a picture, in the order of y then x, each with whether it is stray. Built once
// from the whole picture, then kept up to date from the rectangles edits change: an update reads
// only those pixels again, and settles the stray rule only for the clusters they touch.
class MarkerIndex {
public:
    // What an update did to the list: the markers at first..first + removed - 1 were replaced by
    // inserted ones, and the stray flags of the markers at flagsFirst..flagsLast - 1 (positions
    // after the replacement) may have changed.
    struct Splice {
        std::size_t first = 0, removed = 0, inserted = 0;
        std::size_t flagsFirst = 0, flagsLast = 0;
        bool Changed() const { return removed != 0 || inserted != 0 || flagsFirst < flagsLast; }
    };

    // Reads every pixel of picture.
    void Build(const RasterImage& picture);
    void Clear();
    bool Built() const { return built_; }

    // The picture's pixels changed inside box (clipped to the picture); the picture's format may
    // have changed too, and a picture of another size is read again whole.
    Splice Update(const RasterImage& picture, PixelBox box);

    const std::vector<Marker>& Markers() const { return markers_; }
    std::size_t Count() const { return markers_.size(); }
    // The position in Markers() of the marker at pixel, or none.
    std::optional<std::size_t> Find(Point pixel) const;
    // The positions [first, last) of the markers on rows top..bottom - 1.
    std::pair<std::size_t, std::size_t> RowRange(std::int32_t top, std::int32_t bottom) const;
    // Bytes held, spare capacity included.
    std::size_t MemoryBytes() const;

    // The map indices of the picture's pixels, as the index reads them.
    const PixelMapIndex* Mapper() const { return mapper_.get(); }

private:
    void ReadRows(const RasterImage& picture, PixelBox box, std::vector<Marker>& out) const;
    // Settles the stray flags of every marker; returns the positions whose flags changed.
    std::pair<std::size_t, std::size_t> SettleAllStray();
    // Settles the stray flags of the clusters that hold a marker in box; returns the positions
    // whose flags it looked at.
    std::pair<std::size_t, std::size_t> SettleStray(PixelBox box);
    template <typename Visit> void ForEachNeighbour(std::size_t i, Visit visit) const;

    bool built_ = false;
    std::int32_t width_ = 0, height_ = 0; // of the picture built from
    std::vector<Marker> markers_;
    std::unique_ptr<PixelMapIndex> mapper_;
};

} // namespace tidemoor
