#pragma once

#include "model/codecs/BmpCodec.h"
#include "model/core/PictureRows.h"

#include <string>
#include <utility>

namespace tidemoor {

// The rows of the picture file at path, read as the import reads them (PictureImport.h) and
// failing as it fails: an uncompressed BMP's a band at a time straight from the file, so that the
// picture is never held whole; a run-length BMP or a PNG, which cannot be entered in the middle,
// decoded whole first. progress follows the bands read (not reported for a picture read whole).
class PictureFileRows final : public PictureRows {
public:
    explicit PictureFileRows(std::string path) : path_(std::move(path)) {}
    void SendTo(Sink& sink, Progress* progress) override;
    // After SendTo: how many of its rows the file held (RowsHeldOf).
    const RowsHeld& Held() const { return held_; }

private:
    std::string path_;
    RowsHeld held_;
};

} // namespace tidemoor
