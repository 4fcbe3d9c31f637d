#pragma once

#include "model/core/Color.h"
#include "model/core/Geometry.h"
#include "model/core/LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tidemoor {

// Which bits of a 16- or 32-bit pixel hold red, green and blue.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    friend bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

inline constexpr ChannelMasks kDefaultMasks16{0x7C00, 0x03E0, 0x001F};
inline constexpr ChannelMasks kDefaultMasks32{0xFF0000, 0x00FF00, 0x0000FF};

enum class RowOrder { BottomUp, TopDown };

// The indexed picture a direct one was made from when an edit needed a colour its table lacked:
// its depth and table, so that the map still gives every pixel the index the indexed picture
// would have given it.
struct IndexedOrigin {
    int bitsPerPixel = 8;
    std::vector<TColor> table;
    friend bool operator==(const IndexedOrigin&, const IndexedOrigin&) = default;
};

// An in-memory picture in the file's own format: indexed (1, 4, 8 bits per pixel with a colour
// table) or direct (16, 24, 32 bits per pixel; 16 and 32 with channel masks).
//
// Pixels live in one contiguous buffer, row 0 (the top row) first, each row padded to a multiple
// of four bytes: the layout of an uncompressed BMP row, so files move whole rows at a time. Within
// a row, indexed pixels pack from the high bits of each byte, 16/32-bit pixels are little-endian
// words and 24-bit pixels are blue, green, red bytes.
class RasterImage {
public:
    // The largest picture the editor takes: 1 GiB of pixel bytes, 16777215 pixels a side.
    static constexpr std::uint64_t kMaxPixelBytes = std::uint64_t(1) << 30;
    static constexpr std::int64_t kMaxSide = 16777215;

    // An empty (0 x 0) raster at 24 bits per pixel.
    RasterImage() = default;

    // A raster of the given size and format with every pixel byte zero. colorTable is used for
    // 1/4/8 bits (at most 2^bits entries, never extended); masks for 16/32 bits, where all-zero
    // masks mean the format's default. Throws std::invalid_argument for a format, size or table
    // outside these limits (see FitsLimits).
    RasterImage(std::int32_t width, std::int32_t height, int bitsPerPixel,
                std::vector<TColor> colorTable = {}, ChannelMasks masks = {},
                RowOrder rowOrder = RowOrder::BottomUp);

    // Bytes of one stored row: width * bits rounded up to whole 32-bit words.
    static std::uint64_t StrideFor(std::int64_t width, int bitsPerPixel);
    // Whether a raster of this size and format stays within kMaxPixelBytes and kMaxSide.
    static bool FitsLimits(std::int64_t width, std::int64_t height, int bitsPerPixel);
    static bool IsSupportedDepth(int bitsPerPixel);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool IsEmpty() const { return width_ == 0 || height_ == 0; }
    int BitsPerPixel() const { return bits_; }
    bool IsIndexed() const { return bits_ <= 8; }
    const std::vector<TColor>& ColorTable() const { return table_; }
    const ChannelMasks& Masks() const { return masks_; }
    RowOrder Order() const { return order_; }

    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    // The colour of a pixel (through the colour table for indexed rasters; an index past the
    // table's end reads as black). kNoColor outside the raster.
    TColor ReadPixel(std::int32_t x, std::int32_t y) const;
    // Stores the colour as the format can hold it: exactly at 24/32 bits with 8-bit channels,
    // reduced at 16 bits, the nearest table entry when indexed. Outside: no effect.
    void WritePixel(std::int32_t x, std::int32_t y, TColor color);

    // The stored value of an inside pixel: the table index, or the packed 16/24/32-bit word
    // (24-bit as 0x00RRGGBB, the byte order of the file read as a little-endian number).
    std::uint32_t ReadRaw(std::int32_t x, std::int32_t y) const;
    void WriteRaw(std::int32_t x, std::int32_t y, std::uint32_t value);

    // The colour a packed direct value stands for, and the packed value that holds a colour
    // (only for 16/24/32-bit rasters).
    TColor DecodeDirect(std::uint32_t value) const;
    std::uint32_t EncodeDirect(TColor color) const;
    // The colour a table index stands for (black past the table's end).
    TColor TableColor(std::uint32_t index) const {
        return index < table_.size() ? table_[index] : clBlack;
    }
    // The table index nearest to a colour, as WritePixel chooses it.
    std::uint32_t NearestIndex(TColor color) const;
    // Replaces an indexed raster's table (at most 2^bits entries), its pixels left as they are.
    // Throws std::invalid_argument for a direct raster or a table too large.
    void SetColorTable(std::vector<TColor> table);

    std::size_t Stride() const { return stride_; }
    std::uint8_t* Row(std::int32_t y) { return pixels_.data() + std::size_t(y) * stride_; }
    const std::uint8_t* Row(std::int32_t y) const {
        return pixels_.data() + std::size_t(y) * stride_;
    }
    // Keeps the first rows rows alone (1 to Height()), in the same buffer: a picture read in bands
    // whose last band holds fewer rows needs no new one for it.
    void KeepFirstRows(std::int32_t rows);

    PixelBytes& Bytes() { return pixels_; }
    const PixelBytes& Bytes() const { return pixels_; }

    // The indexed picture this one was made from (see IndexedOrigin), or none.
    const IndexedOrigin* Origin() const { return origin_.get(); }
    void SetOrigin(std::shared_ptr<const IndexedOrigin> origin) { origin_ = std::move(origin); }

    // The same picture: the row order is left out because it only records how the file stored
    // the rows (they are held top row first either way), so a top-down file and a bottom-up one
    // of the same pixels compare equal. The channels follow from the masks; the match cache is
    // no part of the picture.
    friend bool operator==(const RasterImage& a, const RasterImage& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.bits_ == b.bits_ &&
               a.table_ == b.table_ && a.masks_ == b.masks_ && a.pixels_ == b.pixels_ &&
               (a.origin_ && b.origin_ ? *a.origin_ == *b.origin_ : a.origin_ == b.origin_);
    }

private:
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        std::uint64_t max = 0; // the channel's largest value after shifting down
    };
    static Channel MakeChannel(std::uint32_t mask);
    static std::uint8_t Expand(std::uint32_t pixel, const Channel& ch);
    static std::uint32_t Reduce(std::uint8_t value, const Channel& ch);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    int bits_ = 24;
    std::size_t stride_ = 0;
    std::vector<TColor> table_;
    ChannelMasks masks_;
    RowOrder order_ = RowOrder::BottomUp;
    Channel red_, green_, blue_;
    PixelBytes pixels_;
    std::shared_ptr<const IndexedOrigin> origin_;
    // The last colour matched against the table: drawing writes one colour many times.
    mutable TColor lastMatchColor_ = kNoColor;
    mutable std::uint32_t lastMatchIndex_ = 0;
};

} // namespace tidemoor
