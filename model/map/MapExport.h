#pragma once

#include "model/core/PictureRows.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tidemoor {

// The map file's format: the 8-bit BMP, or an indexed PNG holding the same palette and indices.
enum class MapFormat { Bmp, Png };

// The progress of the road's two stages, each reported where it is given.
struct MapExportProgress {
    Progress* mapping = nullptr; // the rows mapped (for a file read in bands: read and mapped)
    Progress* writing = nullptr; // the bytes written
};

// Where the caller keeps the map while it is written, and after a failed write: keep(map) takes
// the new map and returns it where it now lies.
using MapKeeper = std::function<RasterImage&(RasterImage&& map)>;

// The road from a picture to a map file, the one every export takes:
// 1. the picture's rows, as rows hands them over, are mapped into a new 8-bit raster whose colour
//    table is the map palette (an 8-bit indexed picture skips the general 256-colour reduction);
//    the picture itself is not changed;
// 2. keep takes the map;
// 3. the map is written at path in format through ReplaceFile: to a temporary file beside it,
//    renamed over the target only when every byte is written, so a failure leaves an existing
//    file as it was. A BMP map's rows go to that file a band at a time as they are mapped
//    (ReplaceFileWriter), so the disk works while the rest is mapped; keep still takes the map
//    before any failure of the write is reported.
// Fails as reading the picture fails, and as ReplaceFile does ("Cannot create file <path>" or
// "Stream write error"); a failed write leaves the map where keep put it. An empty picture writes
// a file of length 0. stray, when given, receives the map's stray markers (StrayMarkersOf,
// MapCheck.h), looked for while step 3 ends the write (its sync) rather than after it.
void ExportMap(PictureRows& rows, const std::string& path, MapFormat format, const MapKeeper& keep,
               MapExportProgress progress = {}, DirectionCounts* stray = nullptr);

// The road for a picture in memory, in place: raster becomes its map and is written. On a failed
// write the raster stays converted; the caller releases it after success.
void ExportMap(RasterImage& raster, const std::string& path, MapFormat format = MapFormat::Bmp,
               MapExportProgress progress = {});

// The road for the picture file at input (PictureFileRows): the same map as ImportWaterImage
// followed by ExportMap, with the same failures, but a BMP's rows read a band at a time instead of
// holding the whole picture first (run-length and PNG pictures excepted). Returns the map it
// wrote (8 bits, map palette), for a look at what it holds. reading, when given, follows the rows
// read and mapped; writing the bytes written.
// held, when given, tells how many of its rows the input held (RowsHeldOf, BmpCodec.h); stray
// receives the map's stray markers, found as ExportMap finds them.
struct RowsHeld;
RasterImage ConvertFileToMap(const std::string& input, const std::string& output,
                             MapFormat format = MapFormat::Bmp, Progress* reading = nullptr,
                             Progress* writing = nullptr, RowsHeld* held = nullptr,
                             DirectionCounts* stray = nullptr);

// The road's stages on their own.
// The mapping step, in place.
void ConvertToMapPalette(RasterImage& raster);
// The same, reporting the rows mapped.
void ConvertToMapPalette(RasterImage& raster, Progress& progress);
// The same mapping into a new raster, the source untouched.
RasterImage MapPaletteCopy(const RasterImage& raster);
// The writing step, for a raster already converted to the map palette (its row padding is cleared
// on the way); fails as ExportMap does. progress, when given, follows the bytes written.
void WriteMapFile(RasterImage& raster, const std::string& path, MapFormat format = MapFormat::Bmp,
                  Progress* progress = nullptr);

// The 1078 bytes of a width x height BMP map file before its pixel rows: file header, info header
// and the whole map palette.
std::vector<std::uint8_t> MapFileHead(std::int32_t width, std::int32_t height);
// The bytes of the map file for a raster already converted to the map palette.
std::vector<std::uint8_t> EncodeMapFile(const RasterImage& mapped);
// The same as an indexed PNG: 8 bits per pixel, the whole 256-entry map palette as its table, the
// raster's indices unfiltered. An empty raster gives no bytes.
std::vector<std::uint8_t> EncodeMapPng(const RasterImage& mapped);

} // namespace tidemoor
