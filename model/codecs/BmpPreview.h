#pragma once

// The open dialog's preview of a BMP file: a thumbnail read from the file with work bounded by
// the thumbnail's size, not the picture's. Only the rows and pixels the thumbnail shows are read
// (run-length data, which cannot be entered in the middle, in one streaming pass through a small
// buffer); the picture is never held whole.
//
// Sampling rule: a picture of at most side x side pixels is shown 1:1. A larger one is scaled to
// fit side x side with its proportions kept, each thumbnail length rounded to the nearest whole
// pixel and at least 1 (PreviewLength), and thumbnail pixel (i, j) shows the picture pixel under
// its centre: column (2i + 1) * width / (2 * thumbWidth), row likewise, rounded down
// (PreviewSample). No smoothing.

#include "model/core/RasterImage.h"

#include <cstdint>
#include <string>

namespace tidemoor {

class ByteSource;

struct BmpPreview {
    // The picture's size as the import reads it (0 x 0 for an empty file).
    std::int32_t width = 0;
    std::int32_t height = 0;
    // 24 bits per pixel, at most side x side; empty when the picture is.
    RasterImage thumbnail;
};

// The thumbnail's length along a side of the given length, when the picture's longer side is
// longest.
std::int32_t PreviewLength(std::int32_t length, std::int32_t longest, std::int32_t side);
// The picture column (or row) that thumbnail column (or row) index shows.
std::int32_t PreviewSample(std::int32_t index, std::int32_t thumbLength,
                           std::int32_t pictureLength);

// The preview of the BMP file in source, or of the file at path (a PNG there: PreviewPng). A file
// the import would reject fails with the import's own error (and no preview); pixels the file does
// not hold are shown as the import shows them.
BmpPreview PreviewBmp(ByteSource& source, std::int32_t side);
BmpPreview PreviewBmpFile(const std::string& path, std::int32_t side);

} // namespace tidemoor
