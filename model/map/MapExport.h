#pragma once

#include "model/core/Progress.h"
#include "model/core/RasterImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tidemoor {

// The map file's format: the 8-bit BMP, or an indexed PNG holding the same palette and indices.
enum class MapFormat { Bmp, Png };

// Converts raster in place to an 8-bit raster whose colour table is the map palette (an 8-bit
// indexed raster skips the general 256-colour reduction), then writes the map file at path.
// The file is written to a temporary file beside it and renamed over the target only when every
// byte is written, so a failure leaves an existing file as it was. Fails with Exception as
// ReplaceFile does ("Cannot create file <path>" or "Stream write error"); the raster then stays
// converted. The caller releases the raster after success. An empty raster writes a file of length
// 0.
void ExportMap(RasterImage& raster, const std::string& path, MapFormat format = MapFormat::Bmp);

// The conversion step alone.
void ConvertToMapPalette(RasterImage& raster);
// The same, reporting the rows mapped.
void ConvertToMapPalette(RasterImage& raster, Progress& progress);
// The same conversion into a new raster, the source untouched.
RasterImage MapPaletteCopy(const RasterImage& raster);
// The writing step alone, for a raster already converted to the map palette (its row padding is
// cleared on the way); fails as ExportMap does. progress, when given, follows the bytes written.
void WriteMapFile(RasterImage& mapped, const std::string& path, MapFormat format = MapFormat::Bmp,
                  Progress* progress = nullptr);

// The picture file at input converted straight into the map file at output: the same map as
// ImportWaterImage followed by ExportMap, with the same failures, but reading a BMP's rows a band
// at a time instead of holding the whole picture first (run-length and PNG pictures excepted).
// Returns the map it wrote (8 bits, map palette), for a look at what it holds. reading, when
// given, follows the rows read and mapped; writing the bytes written.
RasterImage ConvertFileToMap(const std::string& input, const std::string& output,
                             MapFormat format = MapFormat::Bmp, Progress* reading = nullptr,
                             Progress* writing = nullptr);

// The bytes of the map file for a raster already converted to the map palette.
std::vector<std::uint8_t> EncodeMapFile(const RasterImage& mapped);
// The same as an indexed PNG: 8 bits per pixel, the whole 256-entry map palette as its table, the
// raster's indices unfiltered. An empty raster gives no bytes.
std::vector<std::uint8_t> EncodeMapPng(const RasterImage& mapped);

} // namespace tidemoor
