#pragma once

#include "model/core/Progress.h"
#include "model/core/RasterImage.h"

#include <cstdint>

namespace tidemoor {

// Where the rows of a picture come from for a pass over all of them (the map export): a picture
// in memory hands them over at once (RasterRows); a picture file may hand them over a band at a
// time (PictureFileRows, model/files), so that a big picture is never held whole.
class PictureRows {
public:
    // What takes the rows: told the picture's size first, then given every row once, top row
    // first, a band of rows at a time.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void Start(std::int32_t width, std::int32_t height) = 0;
        // band holds the picture's rows first, first + 1, ... in the picture's own format.
        // progress, when given, is for the sink to report the band's rows as it takes them.
        virtual void Take(const RasterImage& band, std::int32_t first, Progress* progress) = 0;
        // The count rows first, first + 1, ... are each like the one row of row: the rows that a
        // file cut short lacks, handed over without being read. A sink that can take them
        // without a look at each does so here; by default they are taken as bands of copies.
        virtual void TakeRepeated(const RasterImage& row, std::int32_t first, std::int32_t count);
    };

    virtual ~PictureRows() = default;
    // Hands the whole picture to sink. progress, when given, follows the rows handed over. Fails as
    // reading the picture fails.
    virtual void SendTo(Sink& sink, Progress* progress) = 0;
};

// A picture in memory: all its rows as one band, the raster itself, with no copy. The raster is
// read only during SendTo.
class RasterRows final : public PictureRows {
public:
    explicit RasterRows(const RasterImage& raster) : raster_(raster) {}
    void SendTo(Sink& sink, Progress* progress) override {
        sink.Start(raster_.Width(), raster_.Height());
        sink.Take(raster_, 0, progress);
    }

private:
    const RasterImage& raster_;
};

} // namespace tidemoor
