#pragma once

// The PNG codec, through libspng: the reader (PngRead.cpp) and the writer of indexed pictures
// (PngWrite.cpp). A file that begins with the PNG signature is read as PNG wherever a picture file
// is read (PictureFormat.h); every other file goes to the BMP reader.

#include "model/codecs/PicturePreview.h"
#include "model/core/Color.h"
#include "model/core/RasterImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tidemoor {

class ByteSource;

inline constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 'P',  'N',  'G',
                                                           '\r', '\n', 0x1A, '\n'};

// Decodes the PNG in source into raster, rows top first:
// - palette pictures stay indexed with their own table and indices: 1, 4 and 8 bits as they are,
//   2 bits widened to 4 bits;
// - grey and RGB become 24 bits; grey with alpha and RGBA 32 bits, the alpha in the top byte,
//   which no colour reads (as in a 32-bit BMP);
// - 16-bit channels keep their high byte; tRNS, gamma and the other ancillary chunks are ignored,
//   though their CRCs are checked as the critical chunks' are;
// - interlaced pictures are put together from their passes.
// The picture must stay within RasterImage's limits and maxPixelBytes, checked before anything is
// allocated. Fails with Exception of kind ReadError ("Stream read error") when the data ends inside
// the image data, and of kind NotValid ("Bitmap image is not valid") for every other fault, a file
// that ends before its image data among them; raster is then left empty. A complete image whose
// file ends without the end chunk is read.
void DecodePng(ByteSource& source, RasterImage& raster,
               std::uint64_t maxPixelBytes = RasterImage::kMaxPixelBytes);

// The open dialog's preview of a PNG (see PicturePreview.h). Rows are decoded one
// at a time (an interlaced picture pass by pass) and only the sampled pixels are kept, so memory
// follows the picture's width, never its area; the whole file is read, and a file that the import
// rejects fails with the import's error.
PicturePreview PreviewPng(ByteSource& source, std::int32_t side);

// The zlib level of the PNG map (zlib's own default).
inline constexpr int kPngMapCompressionLevel = 6;

// The writer of an indexed PNG of width x height (neither 0), 8 bits per pixel, table as its
// palette (at most 256 entries), the indices unfiltered, at kPngMapCompressionLevel, given its rows
// one at a time, top row first: each part of the file goes to out as soon as it is made (the
// signature and the header at once, the end with the last row), so neither the picture nor the
// file need be held whole. A lack of memory, out's included (out throwing std::bad_alloc), is
// thrown as std::bad_alloc; what else out throws, as the encoder's failure.
class IndexedPngEncoder {
public:
    using Out = std::function<void(std::span<const std::uint8_t> bytes)>;
    IndexedPngEncoder(std::int32_t width, std::int32_t height, std::span<const TColor> table,
                      Out out);
    ~IndexedPngEncoder();
    IndexedPngEncoder(const IndexedPngEncoder&) = delete;
    IndexedPngEncoder& operator=(const IndexedPngEncoder&) = delete;
    // The next row's width indices.
    void Row(const std::uint8_t* indices);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The bytes of an indexed PNG for an 8-bit raster, as IndexedPngEncoder makes them from its rows.
// An empty raster gives no bytes. The PNG map is this with the map palette (EncodeMapPng,
// MapExport.h).
std::vector<std::uint8_t> EncodeIndexedPng(const RasterImage& indexed,
                                           std::span<const TColor> table);

} // namespace tidemoor
