#pragma once

// The BMP codec: the reader (BmpRead.cpp, BmpReadRle.cpp), its preview (BmpPreview.cpp) and the
// writer (BmpWrite.cpp) side by side. Picture files are read through ImportWaterImage and its kin
// (model/files/PictureImport.h), which choose the codec (PictureFormat.h), and maps are written by
// the map export (MapExport.h); these are the parts they share with the embedded pictures and the
// tests.

#include "model/codecs/ByteSource.h"
#include "model/codecs/PicturePreview.h"
#include "model/core/Color.h"
#include "model/core/RasterImage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tidemoor {

// The 14-byte file header, and the 40-byte info header that the writer writes and the reader
// takes as the shortest of the long ones (it also takes the 12-byte core header).
inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;

// ---------------------------------------------------------------------------------------------
// Reading, from a ByteSource, failing with the readers' errors (ByteSource.h)

// Decodes a BMP (withFileHeader) or a DIB into raster. maxPixelBytes caps the raster's pixel
// buffer below the editor's own limit (the fuzzer keeps its inputs small this way). On failure
// raster is left empty and the reader's failure is thrown.
void DecodeBmp(ByteSource& source, bool withFileHeader, RasterImage& raster,
               std::uint64_t maxPixelBytes = RasterImage::kMaxPixelBytes);

// The same reader over a whole BMP file held in memory.
void ReadBmp(std::span<const std::uint8_t> file, RasterImage& raster);

// A device-independent bitmap: a BMP without its 14-byte file header, as embedded pictures are
// stored. The pixel data follows the colour table.
void ReadDib(std::span<const std::uint8_t> dib, RasterImage& raster);

// The open dialog's preview of the BMP file in source (see PicturePreview.h). A file the import
// would reject fails with the import's own error (and no preview); pixels the file does not hold
// are shown as the import shows them.
PicturePreview PreviewBmp(ByteSource& source, std::int32_t side);

// What a BMP's headers say about its pixels, read and checked exactly as DecodeBmp reads them,
// without the pixels themselves: for readers that take only some of them (the preview).
struct BmpLayout {
    // The raster's size as DecodeBmp gives it: 0 x 0 for a file of length 0 or without rows.
    std::int32_t width = 0;
    std::int32_t height = 0;
    int bitsPerPixel = 24; // as stored; run-length data (rle) decodes to 24 bits
    bool rle = false;
    bool topDown = false;
    std::vector<TColor> colorTable; // indexed and run-length pictures
    ChannelMasks masks;             // as the raster takes them: all zero means the default
    std::uint64_t dataStart = 0;    // where the pixel data starts in the source
    std::uint64_t dataBytes = 0;    // how much of it the reader uses; rows past it read as zero
};

// Throws what DecodeBmp throws for the same headers.
BmpLayout ReadBmpLayout(ByteSource& source, bool withFileHeader);

// How many of its rows a picture's file holds whole (every pixel byte of the row, its padding
// aside), counted in the file's own order, of the picture's height; the rows after them read as
// black. Run-length data, whose rows cannot be counted without decoding, counts as whole.
struct RowsHeld {
    std::int32_t held = 0;
    std::int32_t height = 0;
    bool CutShort() const { return held < height; }
};
RowsHeld RowsHeldOf(const BmpLayout& layout);

// Bytes [from, from + n) of the pixel data into dst; what the reader does not use reads as zero,
// as the import leaves it.
void ReadPixelData(ByteSource& source, const BmpLayout& layout, std::uint64_t from,
                   std::uint8_t* dst, std::size_t n);

// Picture rows [first, first + count) into rows: count rows of the stride, the topmost first, as
// a raster holds them. They are read in blocks of about 256 KiB, whatever their number, each put
// in picture order while it is in the processor's cache; what the reader does not use reads as
// zero, and each row's padding is zero.
void ReadPictureRows(ByteSource& source, const BmpLayout& layout, std::int32_t first,
                     std::int32_t count, std::uint8_t* rows);

// The stored row that holds picture row y (0 the top), and the other way round: stored rows run
// bottom-up unless the header says otherwise.
std::int32_t StoredRow(const BmpLayout& layout, std::int64_t y);

// Run-length decoding (RLE8 when bitsPerPixel is 8, RLE4 when 4) into a 24-bit raster that is
// already sized and zeroed. Pixels the data never reaches stay black; runs that leave the picture
// are clipped. topDown says whether the first decoded row is the top one.
void DecodeRle(std::span<const std::uint8_t> data, int bitsPerPixel,
               const std::vector<TColor>& colorTable, bool topDown, RasterImage& out);

// ---------------------------------------------------------------------------------------------
// Writing: uncompressed, bottom-up, with the 40-byte info header

// The info header's fields that a writer chooses; the rest follow from them.
struct BmpFormat {
    std::int32_t width = 0;
    std::int32_t height = 0; // written positive: rows bottom-up
    int bitsPerPixel = 24;
    std::int32_t pixelsPerMetre = 0; // both directions
    std::uint32_t colorsUsed = 0;
    std::uint32_t colorsImportant = 0;
};

// The 14-byte file header at out: "BM", the file's size and where its pixel data starts.
void PutBmpFileHeader(std::uint8_t* out, std::uint32_t fileSize, std::uint32_t pixelOffset);

// Everything before the pixel rows: the file header (withFileHeader), the info header and the
// colour table as given (blue, green, red, 0 each). The image size written is the rows' size.
std::vector<std::uint8_t> BmpHead(const BmpFormat& format, std::span<const TColor> table,
                                  bool withFileHeader);

// The pixel rows in file order, bottom row first, each padded with zeros to whole 32-bit words,
// appended to out. fill(y, row) writes the pixel bytes of picture row y (0 the top) into row.
using BmpRowFill = std::function<void(std::int32_t y, std::uint8_t* row)>;
void AppendBmpRows(std::vector<std::uint8_t>& out, const BmpFormat& format, const BmpRowFill& fill);
// The same with the rows of a raster in its own format.
void AppendBmpRows(std::vector<std::uint8_t>& out, const RasterImage& raster);

// The same rows of a raster as pieces that point into the raster itself, appended to pieces, so
// that a big file is written with no copy of its pixels. The raster's row padding is set to zero
// in place.
void AppendBmpRowPieces(std::vector<std::span<const std::uint8_t>>& pieces, RasterImage& raster);

} // namespace tidemoor
