#pragma once

// The open dialog's preview of a picture file: a thumbnail read from the file with work bounded by
// the thumbnail's size, not the picture's. Each codec reads only what the thumbnail shows and
// never holds the picture whole (PreviewBmp, PreviewPng); PreviewPicture (PictureFormat.h) picks
// the codec.
//
// Sampling rule: a picture of at most side x side pixels is shown 1:1. A larger one is scaled to
// fit side x side with its proportions kept, each thumbnail length rounded to the nearest whole
// pixel and at least 1 (PreviewLength), and thumbnail pixel (i, j) shows the picture pixel under
// its centre: column (2i + 1) * width / (2 * thumbWidth), row likewise, rounded down
// (PreviewSample). No smoothing.

#include "model/core/RasterImage.h"

#include <cstdint>
#include <vector>

namespace tidemoor {

struct PicturePreview {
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

// The picture columns and rows that the thumbnail of a width x height picture (neither 0) shows,
// left to right and top to bottom: the thumbnail is xs.size() x ys.size() pixels.
struct PreviewSamples {
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
};
PreviewSamples SamplesOf(std::int32_t width, std::int32_t height, std::int32_t side);
// The same rule for an area of areaWidth x areaHeight: a picture that fits is shown 1:1, a larger
// one scaled by the side that limits it, the other side's length rounded as PreviewLength does.
// A square area gives what SamplesOf gives.
PreviewSamples SamplesFitting(std::int32_t width, std::int32_t height, std::int32_t areaWidth,
                              std::int32_t areaHeight);

} // namespace tidemoor
