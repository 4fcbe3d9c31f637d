/*
 * Serves bytes from memory and gives the picture readers one shared size check and their common
 * failures.
 */
#include "model/codecs/ByteSource.h"

#include "model/core/Exceptions.h"
#include "model/core/RasterImage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tidemoor {

std::size_t SpanSource::ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) {
    // Tested first so that the subtraction below cannot wrap; an offset at or past the end reads
    // nothing.
    if (offset >= bytes_.size())
        return 0;
    const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(dst, bytes_.data() + offset, count);
    return count;
}

void ThrowReadError() {
    throw Exception(ErrorKind::ReadError, "Stream read error");
}

void ThrowNotValid() {
    throw Exception(ErrorKind::NotValid, "Bitmap image is not valid");
}

void ThrowNoMemory() {
    throw SystemError(ENOMEM);
}

void CheckPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel,
                      std::uint64_t maxPixelBytes) {
    // FitsLimits comes first, so the stride and the product are computed only for sizes it
    // accepts.
    if (!RasterImage::FitsLimits(width, height, bitsPerPixel) ||
        RasterImage::StrideFor(width, bitsPerPixel) * std::uint64_t(height) > maxPixelBytes)
        ThrowNotValid();
}

} // namespace tidemoor
