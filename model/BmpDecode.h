#pragma once

#include "model/RasterImage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tidemoor {

// Where the BMP reader takes its bytes from: a file on disk or a buffer in memory. Reading at an
// offset lets the reader put pixel rows straight into the raster, never holding the file twice.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Copies up to n bytes from offset into dst and returns how many there were (fewer only at
    // the end of the data). Throws Exception("Stream read error") when the medium fails.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
};

class SpanSource final : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// Decodes a BMP (withFileHeader) or a DIB into raster. maxPixelBytes caps the raster's pixel
// buffer below the editor's own limit (the fuzzer keeps its inputs small this way). On failure
// raster is left empty and Exception carries "Stream read error" or "Bitmap image is not valid".
void DecodeBmp(ByteSource& source, bool withFileHeader, RasterImage& raster,
               std::uint64_t maxPixelBytes = RasterImage::kMaxPixelBytes);

// Run-length decoding (RLE8 when bitsPerPixel is 8, RLE4 when 4) into a 24-bit raster that is
// already sized and zeroed. Pixels the data never reaches stay black; runs that leave the picture
// are clipped. topDown says whether the first decoded row is the top one.
void DecodeRle(std::span<const std::uint8_t> data, int bitsPerPixel,
               const std::vector<TColor>& colorTable, bool topDown, RasterImage& out);

} // namespace tidemoor
