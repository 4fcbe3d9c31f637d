/*
 * Finds a pixel's bits inside padded rows and converts between those bits and colours. The
 * constructor checks the format and derives the stride and, for direct formats, the channel shifts
 * that later conversions rest on. ReadPixel and WritePixel check the coordinates and then use
 * ReadRaw and WriteRaw, which do not; an indexed raster converts through its table, a direct one
 * through its channels. Matching a colour updates a cache even on a const raster, so threads
 * sharing an indexed raster must not match at the same time.
 */
#include "model/core/RasterImage.h"

#include "model/core/ColorMatch.h"
#include "model/core/LittleEndian.h"

#include <bit>
#include <stdexcept>
#include <utility>

namespace tidemoor {

bool RasterImage::IsSupportedDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

// Rows lie top first, so cutting the end of the buffer drops the bottom rows and leaves the stride
// and the kept bytes as they are. Zero rows are refused, so an empty raster always throws here.
void RasterImage::KeepFirstRows(std::int32_t rows) {
    if (rows <= 0 || rows > height_)
        throw std::invalid_argument("rows kept out of range");
    height_ = rows;
    pixels_.resize(std::size_t(rows) * stride_);
}

std::uint64_t RasterImage::StrideFor(std::int64_t width, int bitsPerPixel) {
    if (width <= 0)
        return 0;
    // Adding 31 before the division rounds up to whole words: 3 pixels of 24 bits are 72 bits, (72
    // + 31) / 32 = 3 words, so 12 bytes, the last 3 of them padding.
    return ((std::uint64_t(width) * std::uint64_t(bitsPerPixel) + 31) / 32) * 4;
}

bool RasterImage::FitsLimits(std::int64_t width, std::int64_t height, int bitsPerPixel) {
    if (!IsSupportedDepth(bitsPerPixel) || width < 0 || height < 0 || width > kMaxSide ||
        height > kMaxSide)
        return false;
    // Both sides are below 2^24 and the stride below 2^27, so the product cannot overflow.
    return StrideFor(width, bitsPerPixel) * std::uint64_t(height) <= kMaxPixelBytes;
}

RasterImage::RasterImage(std::int32_t width, std::int32_t height, int bitsPerPixel,
                         std::vector<TColor> colorTable, ChannelMasks masks, RowOrder rowOrder)
    : width_(width), height_(height), bits_(bitsPerPixel), table_(std::move(colorTable)),
      order_(rowOrder) {
    if (!FitsLimits(width, height, bitsPerPixel))
        throw std::invalid_argument("raster size or pixel format out of range");
    if (IsIndexed()) {
        if (table_.size() > (std::size_t(1) << bits_))
            throw std::invalid_argument("colour table larger than the pixel format holds");
        for (TColor& c : table_)
            c &= 0xFFFFFF;
    } else {
        if (!table_.empty())
            throw std::invalid_argument("direct pixel formats have no colour table");
        if (bits_ == 16 || bits_ == 32) {
            masks_ =
                masks == ChannelMasks{} ? (bits_ == 16 ? kDefaultMasks16 : kDefaultMasks32) : masks;
        } else {
            // A masks argument is ignored at 24 bits, where the byte order is fixed.
            masks_ = ChannelMasks{0xFF0000, 0x00FF00, 0x0000FF};
        }
        red_ = MakeChannel(masks_.red);
        green_ = MakeChannel(masks_.green);
        blue_ = MakeChannel(masks_.blue);
    }
    // One zero side clears both, so 0 x 5 and 5 x 0 become the same empty raster with a stride of
    // 0.
    if (width_ == 0 || height_ == 0) {
        width_ = 0;
        height_ = 0;
    }
    stride_ = static_cast<std::size_t>(StrideFor(width_, bits_));
    pixels_.assign(stride_ * std::size_t(height_), 0);
}

RasterImage::Channel RasterImage::MakeChannel(std::uint32_t mask) {
    Channel ch;
    ch.mask = mask;
    // A zero mask keeps max at 0, which Expand and Reduce take as an absent channel; shifting by
    // its 32 trailing zeros would be undefined. Mask 0x03E0 gives shift 5 and max 31.
    if (mask != 0) {
        ch.shift = std::countr_zero(mask);
        ch.max = mask >> ch.shift;
    }
    return ch;
}

std::uint8_t RasterImage::Expand(std::uint32_t pixel, const Channel& ch) {
    if (ch.max == 0)
        return 0;
    // Scaled to 0..255 and rounded to the nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The
    // product needs 64 bits because a mask may be up to 32 bits wide.
    const std::uint64_t v = (pixel & ch.mask) >> ch.shift;
    return static_cast<std::uint8_t>((v * 255 + ch.max / 2) / ch.max);
}

std::uint32_t RasterImage::Reduce(std::uint8_t value, const Channel& ch) {
    if (ch.max == 0)
        return 0;
    // Rounded like Expand, so 132 with max 31 gives (4092 + 127) / 255 = 16 again. The mask at the
    // end matters when a channel's bits have gaps, where the scaled value could set bits outside
    // it.
    const std::uint64_t v = (std::uint64_t(value) * ch.max + 127) / 255;
    return static_cast<std::uint32_t>(v << ch.shift) & ch.mask;
}

TColor RasterImage::DecodeDirect(std::uint32_t value) const {
    if (bits_ == 24)
        return MakeColor(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    return MakeColor(Expand(value, red_), Expand(value, green_), Expand(value, blue_));
}

// Bits that no mask covers come out zero, so at 32 bits with the default masks a write clears the
// pixel's top byte.
std::uint32_t RasterImage::EncodeDirect(TColor color) const {
    if (bits_ == 24)
        return (std::uint32_t(RedOf(color)) << 16) | (std::uint32_t(GreenOf(color)) << 8) |
               BlueOf(color);
    return Reduce(RedOf(color), red_) | Reduce(GreenOf(color), green_) |
           Reduce(BlueOf(color), blue_);
}

std::uint32_t RasterImage::NearestIndex(TColor color) const {
    if (color != lastMatchColor_) {
        lastMatchIndex_ =
            static_cast<std::uint32_t>(NearestColorIndex(table_.data(), table_.size(), color));
        lastMatchColor_ = color;
    }
    return lastMatchIndex_;
}

void RasterImage::SetColorTable(std::vector<TColor> table) {
    // Checked before anything changes, so a refused table leaves the raster as it was.
    if (!IsIndexed() || table.size() > (std::size_t(1) << bits_))
        throw std::invalid_argument("colour table larger than the pixel format holds");
    for (TColor& c : table)
        c &= 0xFFFFFF;
    table_ = std::move(table);
    // The last match may name an entry that changed.
    lastMatchColor_ = kNoColor;
}

std::uint32_t RasterImage::ReadRaw(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* row = Row(y);
    switch (bits_) {
    case 1:
        // Pixel x = 10 is in byte 1 at shift 7 - 2 = 5.
        return (row[x >> 3] >> (7 - (x & 7))) & 0x1;
    case 4:
        return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8:
        return row[x];
    case 16:
        return LoadU16(row + std::size_t(x) * 2);
    case 24:
        return LoadU24(row + std::size_t(x) * 3);
    default:
        return LoadU32(row + std::size_t(x) * 4);
    }
}

void RasterImage::WriteRaw(std::int32_t x, std::int32_t y, std::uint32_t value) {
    std::uint8_t* row = Row(y);
    switch (bits_) {
    case 1: {
        const int shift = 7 - (x & 7);
        // The byte also holds neighbouring pixels, so only this pixel's bit is cleared and set.
        row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1u << shift)) | ((value & 0x1) << shift));
        break;
    }
    case 4: {
        const int shift = (x & 1) ? 0 : 4;
        row[x >> 1] = std::uint8_t((row[x >> 1] & ~(0xFu << shift)) | ((value & 0xF) << shift));
        break;
    }
    case 8:
        row[x] = std::uint8_t(value);
        break;
    case 16:
        StoreU16(row + std::size_t(x) * 2, std::uint16_t(value));
        break;
    case 24:
        StoreU24(row + std::size_t(x) * 3, value);
        break;
    default:
        StoreU32(row + std::size_t(x) * 4, value);
        break;
    }
}

TColor RasterImage::ReadPixel(std::int32_t x, std::int32_t y) const {
    if (!Contains(x, y))
        return kNoColor;
    const std::uint32_t raw = ReadRaw(x, y);
    return IsIndexed() ? TableColor(raw) : DecodeDirect(raw);
}

void RasterImage::WritePixel(std::int32_t x, std::int32_t y, TColor color) {
    if (!Contains(x, y))
        return;
    // Table entries are cut to 24 bits in the same way, so colours are matched like for like.
    color &= 0xFFFFFF;
    WriteRaw(x, y, IsIndexed() ? NearestIndex(color) : EncodeDirect(color));
}

} // namespace tidemoor
