#pragma once

#include "model/core/PictureRows.h"
#include "model/core/Progress.h"
#include "model/map/MapExport.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>
#include <string>

namespace tidemoor {

struct RowsHeld;

// The BMP map file of a picture written while its rows come, without the map ever being held
// whole: each band of rows is mapped into one of a few band buffers, which a thread of its own
// writes at its place in the file (ReplaceFileWriter) and looks through for stray markers while
// the next band is read and mapped. The same file as ExportMap(rows, path, MapFormat::Bmp, ...)
// writes, with the same failures: a picture that cannot be read, or a failed write, leaves an
// existing file as it was and no temporary file behind. Where the file cannot be written as it is
// made (a device, a file written in place: see ReplaceFileWriter), the map is gathered whole and
// written at the end. stray, when given, receives the map's stray markers (StrayMarkersOf).
// progress is reported on the calling thread. bandPixels: about how many pixels are mapped at a
// time (at least one row).
inline constexpr std::int64_t kStreamedMapBandPixels = std::int64_t(1) << 19;
void WriteStreamedMapFile(PictureRows& rows, const std::string& path,
                          MapExportProgress progress = {}, DirectionCounts* stray = nullptr,
                          std::int64_t bandPixels = kStreamedMapBandPixels);

// ConvertFileToMap for a caller that has no use for the map: the same file, the same failures and
// the same reports, but a BMP map is written by WriteStreamedMapFile, so that the map is never held
// whole (nor the picture, where PictureFileRows reads it a band at a time). A PNG map takes
// ConvertFileToMap's road.
void ConvertFileToMapFile(const std::string& input, const std::string& output,
                          MapFormat format = MapFormat::Bmp, Progress* reading = nullptr,
                          Progress* writing = nullptr, RowsHeld* held = nullptr,
                          DirectionCounts* stray = nullptr);

} // namespace tidemoor
