#pragma once

// Picture files read from disk: the import and the open dialog's preview. Each opens the file
// safely (PictureFile.h) and lets the one format check choose the codec (PictureFormat.h): a PNG
// signature means PNG, anything else BMP.

#include "model/codecs/PicturePreview.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tidemoor {

class ByteSource;

// Reads the picture file at path into raster, keeping the file's own pixel format (RLE files are
// decoded to 24 bits; PNG as DecodePng gives it). A file of length 0 gives an empty raster. Fails
// with Exception of kind CannotOpen ("Cannot open file <path>"), ReadError ("Stream read error") or
// NotValid ("Bitmap image is not valid"), and then leaves raster empty (0 x 0).
void ImportWaterImage(const std::string& path, RasterImage& raster);
// The same, reporting how much of the file has been read (maximum 100).
void ImportWaterImage(const std::string& path, RasterImage& raster, Progress& progress);

// The same, telling also how many of its rows the file held (RowsHeldOf, BmpCodec.h): a BMP cut
// short loads with the rows it lacks black.
struct RowsHeld;
void ImportWaterImage(const std::string& path, RasterImage& raster, Progress& progress,
                      RowsHeld& held);

// Opens the file at path as the import does, failing the same way, and hands it to read.
void ReadPictureFile(const std::string& path, const std::function<void(ByteSource&)>& read);

// The open dialog's preview of the picture file at path (see PicturePreview.h). A file the import
// would reject fails with the import's own error (and no preview).
PicturePreview PreviewPictureFile(const std::string& path, std::int32_t side);

} // namespace tidemoor
