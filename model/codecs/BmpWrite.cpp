/*
 * Builds uncompressed BMP data in memory: a head made of an optional file header, an info header
 * and a colour table, then the pixel rows, bottom row first. BmpHead works out its sizes from the
 * format alone, so it can run before any pixels exist. The rows come either as a copy at the end
 * of a byte vector or as spans into the raster itself. Both ways emit whole strides in the same
 * order.
 */
#include "model/codecs/BmpCodec.h"
#include "model/core/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace tidemoor {

namespace {

constexpr std::size_t kTableEntrySize = 4;

std::size_t ImageSize(const BmpFormat& format) {
    return RasterImage::StrideFor(format.width, format.bitsPerPixel) * std::size_t(format.height);
}

// Bytes of a row that hold pixels; the rest of the stride is padding.
std::size_t UsedBytes(const RasterImage& raster) {
    // Rounds the bits up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3
    // bytes.
    return (std::size_t(raster.Width()) * std::size_t(raster.BitsPerPixel()) + 7) / 8;
}

void PutInfoHeader(std::uint8_t* p, const BmpFormat& format, std::size_t imageSize) {
    StoreU32(p, kBmpInfoHeaderSize);
    StoreU32(p + 4, static_cast<std::uint32_t>(format.width));
    // A positive height tells BMP readers that the bottom row is stored first, which is the order
    // the row functions below produce.
    StoreU32(p + 8, static_cast<std::uint32_t>(format.height));
    StoreU16(p + 12, 1); // planes
    StoreU16(p + 14, static_cast<std::uint16_t>(format.bitsPerPixel));
    StoreU32(p + 16, 0); // no compression
    StoreU32(p + 20, static_cast<std::uint32_t>(imageSize));
    StoreU32(p + 24, static_cast<std::uint32_t>(format.pixelsPerMetre));
    StoreU32(p + 28, static_cast<std::uint32_t>(format.pixelsPerMetre));
    StoreU32(p + 32, format.colorsUsed);
    StoreU32(p + 36, format.colorsImportant);
}

void PutColorTable(std::uint8_t* p, std::span<const TColor> table) {
    for (TColor c : table) {
        p[0] = BlueOf(c);
        p[1] = GreenOf(c);
        p[2] = RedOf(c);
        p[3] = 0;
        p += kTableEntrySize;
    }
}

} // namespace

void PutBmpFileHeader(std::uint8_t* out, std::uint32_t fileSize, std::uint32_t pixelOffset) {
    out[0] = 'B';
    out[1] = 'M';
    StoreU32(out + 2, fileSize);
    StoreU32(out + 6, 0); // reserved
    StoreU32(out + 10, pixelOffset);
}

std::vector<std::uint8_t> BmpHead(const BmpFormat& format, std::span<const TColor> table,
                                  bool withFileHeader) {
    const std::size_t imageSize = ImageSize(format);
    const std::size_t fileHeader = withFileHeader ? kBmpFileHeaderSize : 0;
    // The pixels follow the head directly, so this sum is also the pixel offset in the file
    // header. A table of 256 entries adds 1024 bytes to it.
    const std::size_t headSize = fileHeader + kBmpInfoHeaderSize + table.size() * kTableEntrySize;
    std::vector<std::uint8_t> head(headSize);
    if (withFileHeader)
        PutBmpFileHeader(head.data(), static_cast<std::uint32_t>(headSize + imageSize),
                         static_cast<std::uint32_t>(headSize));
    PutInfoHeader(head.data() + fileHeader, format, imageSize);
    PutColorTable(head.data() + fileHeader + kBmpInfoHeaderSize, table);
    return head;
}

// Calls fill with the picture's row number, from height - 1 down to 0, and the place of that row
// in out. fill must not grow out, since a reallocation would invalidate the pointer it writes
// through.
void AppendBmpRows(std::vector<std::uint8_t>& out, const BmpFormat& format,
                   const BmpRowFill& fill) {
    const std::size_t stride = RasterImage::StrideFor(format.width, format.bitsPerPixel);
    std::size_t at = out.size();
    out.resize(at + ImageSize(format)); // zeros: the padding stays so
    for (std::int32_t y = format.height - 1; y >= 0; --y, at += stride)
        fill(y, out.data() + at);
}

void AppendBmpRows(std::vector<std::uint8_t>& out, const RasterImage& raster) {
    const BmpFormat format{
        .width = raster.Width(), .height = raster.Height(), .bitsPerPixel = raster.BitsPerPixel()};
    // Copying the used bytes alone keeps whatever the raster holds in its row padding out of the
    // result.
    const std::size_t used = UsedBytes(raster);
    AppendBmpRows(out, format, [&](std::int32_t y, std::uint8_t* row) {
        std::memcpy(row, raster.Row(y), used);
    });
}

// The pieces refer to the raster's own memory, so it must outlive them and keep its buffer. The
// raster is not const because its padding is zeroed in place, which lets each piece cover a full
// stride.
void AppendBmpRowPieces(std::vector<std::span<const std::uint8_t>>& pieces, RasterImage& raster) {
    const std::size_t stride = raster.Stride();
    const std::size_t used = UsedBytes(raster);
    pieces.reserve(pieces.size() + std::size_t(raster.Height()));
    for (std::int32_t y = raster.Height() - 1; y >= 0; --y) {
        std::uint8_t* row = raster.Row(y);
        std::fill(row + used, row + stride, std::uint8_t(0));
        pieces.emplace_back(row, stride);
    }
}

} // namespace tidemoor
