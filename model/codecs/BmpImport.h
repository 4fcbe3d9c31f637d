#pragma once

#include "model/core/Progress.h"
#include "model/core/RasterImage.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tidemoor {

class ByteSource;

// Reads the BMP file at path into raster, keeping the file's own pixel format (RLE files are
// decoded to 24 bits); a file that begins with the PNG signature is read as PNG (DecodePng). A file
// of length 0 gives an empty raster. Fails with Exception of kind CannotOpen ("Cannot open file
// <path>"), ReadError ("Stream read error") or NotValid ("Bitmap image is not valid"), and then
// leaves raster empty (0 x 0).
void ImportWaterImage(const std::string& path, RasterImage& raster);
// The same, reporting how much of the file has been read (maximum 100).
void ImportWaterImage(const std::string& path, RasterImage& raster, Progress& progress);

// Opens the file at path as the import does, failing the same way, and hands it to read.
void ReadBmpFile(const std::string& path, const std::function<void(ByteSource&)>& read);

// The same reader over a whole file held in memory.
void ReadBmp(std::span<const std::uint8_t> file, RasterImage& raster);

// A device-independent bitmap: a BMP without its 14-byte file header, as embedded pictures are
// stored. The pixel data follows the colour table.
void ReadDib(std::span<const std::uint8_t> dib, RasterImage& raster);

} // namespace tidemoor
