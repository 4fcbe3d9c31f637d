#pragma once

#include "model/codecs/BmpCodec.h"
#include "model/core/PictureRows.h"

#include <cstdint>
#include <string>
#include <utility>

namespace tidemoor {

// The rows of the picture file at path, read as the import reads them (PictureImport.h) and
// failing as it fails: an uncompressed BMP's a band at a time straight from the file, so that the
// picture is never held whole; a run-length BMP or a PNG, which cannot be entered in the middle,
// decoded whole first. progress follows the bands read (not reported for a picture read whole).
class PictureFileRows final : public PictureRows {
public:
    // bandPixels: about how many pixels a band holds (at least one row).
    explicit PictureFileRows(std::string path, std::int64_t bandPixels = kBandPixels)
        : path_(std::move(path)), bandPixels_(bandPixels) {}
    void SendTo(Sink& sink, Progress* progress) override;
    // After SendTo: how many of its rows the file held (RowsHeldOf).
    const RowsHeld& Held() const { return held_; }

    // Bands of about 8 million pixels: enough for every core to take a share of the band's
    // mapping, small enough that the picture itself is never held whole.
    static constexpr std::int64_t kBandPixels = std::int64_t(1) << 23;

private:
    std::string path_;
    std::int64_t bandPixels_;
    RowsHeld held_;
};

} // namespace tidemoor
