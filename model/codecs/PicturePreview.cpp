/*
 * Works out which picture columns and rows a thumbnail shows. The limiting side is chosen first,
 * PreviewLength scales both lengths by it, and PreviewSample then gives the picture position for
 * each thumbnail position. Products are formed in 64 bits, as lengths multiplied together could
 * overflow 32.
 */
#include "model/codecs/PicturePreview.h"

#include <algorithm>

namespace tidemoor {

namespace {

std::vector<std::int32_t> Samples(std::int32_t thumbLength, std::int32_t pictureLength) {
    std::vector<std::int32_t> samples(static_cast<std::size_t>(thumbLength));
    for (std::int32_t i = 0; i < thumbLength; ++i)
        samples[std::size_t(i)] = PreviewSample(i, thumbLength, pictureLength);
    return samples;
}

} // namespace

std::int32_t PreviewLength(std::int32_t length, std::int32_t longest, std::int32_t side) {
    if (longest <= side)
        return length;
    // Adding half of longest rounds to nearest: length 333 with longest 1000 and side 100 gives
    // (33300 + 500) / 1000 = 33.
    const std::int64_t scaled = (std::int64_t(length) * side + longest / 2) / longest;
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, scaled));
}

std::int32_t PreviewSample(std::int32_t index, std::int32_t thumbLength,
                           std::int32_t pictureLength) {
    // With 4 thumbnail columns over 10 picture columns, indices 0 to 3 give 1, 3, 6 and 8.
    return static_cast<std::int32_t>((2 * std::int64_t(index) + 1) * pictureLength /
                                     (2 * std::int64_t(thumbLength)));
}

PreviewSamples SamplesOf(std::int32_t width, std::int32_t height, std::int32_t side) {
    const std::int32_t longest = std::max(width, height);
    return {Samples(PreviewLength(width, longest, side), width),
            Samples(PreviewLength(height, longest, side), height)};
}

PreviewSamples SamplesFitting(std::int32_t width, std::int32_t height, std::int32_t areaWidth,
                              std::int32_t areaHeight) {
    // An area side of 0 or less counts as 1, so the ratios compared below stay meaningful.
    areaWidth = std::max(areaWidth, 1);
    areaHeight = std::max(areaHeight, 1);
    // Width limits when width / areaWidth >= height / areaHeight.
    if (std::int64_t(width) * areaHeight >= std::int64_t(height) * areaWidth)
        return {Samples(PreviewLength(width, width, areaWidth), width),
                Samples(PreviewLength(height, width, areaWidth), height)};
    return {Samples(PreviewLength(width, height, areaHeight), width),
            Samples(PreviewLength(height, height, areaHeight), height)};
}

} // namespace tidemoor
