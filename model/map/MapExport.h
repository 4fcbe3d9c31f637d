#pragma once

#include "model/core/PictureRows.h"
#include "model/core/Progress.h"
#include "model/core/RasterImage.h"
#include "model/map/StrayMarkers.h"

#include <cstdint>
#include <functional>
#include <memory>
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

// About how many pixels of the map are mapped at a time (at least one row).
inline constexpr std::int64_t kMapBandPixels = std::int64_t(1) << 19;

// How MapFileWriter writes.
struct MapWriteOptions {
    MapFormat format = MapFormat::Bmp;
    Progress* writing = nullptr; // the bytes written, reported on the thread that made the writer
    // Takes the whole map once every row is mapped, before the file is committed; empty: the map
    // of a BMP is never held whole.
    MapKeeper keep;
    bool lookForStray = false; // whether Stray() is wanted
    std::int64_t bandPixels = kMapBandPixels;
};

// The one writer of map files, the road of every export: it takes a picture's rows (PictureRows)
// and maps them onto the map palette (an 8-bit indexed picture skips the general 256-colour
// reduction; the picture itself is not changed), a band of bandPixels at
// a time into a small ring of bands. The ring's thread takes each band while the next is mapped:
// for a BMP it writes the band at its place in the file (the head first, then the rows bottom row
// first, ReplaceFileWriter), for a PNG it encodes the band's rows and the file takes the bytes as
// they come (IndexedPngEncoder), and it looks for stray markers in it when asked to. Where the file
// cannot be written as it is made (a device, a file written in place: see ReplaceFileWriter) and
// where keep is given, the map is gathered whole:
// each band of the picture is then mapped as it comes at its place in the map, and taken while the
// next one is read. Commit makes the file at path hold the map, through the safe replace of
// ReplaceFile: a failure, or a writer ended without Commit, leaves an existing file as it was and
// no temporary file behind. An empty picture writes a file of length 0.
class MapFileWriter final : public PictureRows::Sink {
public:
    MapFileWriter(std::string path, MapWriteOptions options);
    ~MapFileWriter() override;
    MapFileWriter(const MapFileWriter&) = delete;
    MapFileWriter& operator=(const MapFileWriter&) = delete;

    void Start(std::int32_t width, std::int32_t height) override;
    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override;

    // After the rows: waits until every band is taken, then gives keep the map. Throws what
    // taking a band threw. Stray() is complete from here on.
    void Finish();
    // The map's stray markers (StrayMarkers.h), when looked for.
    const DirectionCounts& Stray() const;
    // Makes the file at path hold the map; fails as ReplaceFile does ("Cannot create file <path>"
    // or "Stream write error"). Finish first.
    void Commit();

private:
    class Bands;
    std::unique_ptr<Bands> bands_;
};

// The road from a picture to a map file, the one every export takes: MapFileWriter's Start, the
// rows, Finish and Commit. keep, when given, takes the map before any failure of the write is
// reported, and a failed write leaves the map where keep put it. Fails as reading the picture
// fails, and as ReplaceFile does. stray, when given, receives the map's stray markers, looked for
// while the map is written.
void ExportMap(PictureRows& rows, const std::string& path, MapFormat format, const MapKeeper& keep,
               MapExportProgress progress = {}, DirectionCounts* stray = nullptr);

// The road for a picture in memory, in place: raster becomes its map and is written. On a failed
// write the raster stays converted; the caller releases it after success.
void ExportMap(RasterImage& raster, const std::string& path, MapFormat format = MapFormat::Bmp,
               MapExportProgress progress = {}, DirectionCounts* stray = nullptr);

// The road for the picture file at input (PictureFileRows), for a caller that has no use for the
// map: the same map as ImportWaterImage followed by ExportMap, with the same failures, but a BMP's
// rows read a band at a time (run-length and PNG pictures excepted), each band read, mapped and
// written while it is in the processor's cache, so that neither the picture nor a BMP map is
// held whole. reading, when given, follows the rows read and mapped; writing the bytes written.
// held, when given, tells how many of its rows the input held (RowsHeldOf, BmpCodec.h); stray
// receives the map's stray markers.
struct RowsHeld;
void ConvertFileToMapFile(const std::string& input, const std::string& output,
                          MapFormat format = MapFormat::Bmp, Progress* reading = nullptr,
                          Progress* writing = nullptr, RowsHeld* held = nullptr,
                          DirectionCounts* stray = nullptr);

// The 1078 bytes of a width x height BMP map file before its pixel rows: file header, info header
// and the whole map palette.
std::vector<std::uint8_t> MapFileHead(std::int32_t width, std::int32_t height);
// The bytes of the PNG map for a raster already converted to the map palette: 8 bits per pixel,
// the whole 256-entry map palette as its table, the raster's indices unfiltered. An empty raster
// gives no bytes.
std::vector<std::uint8_t> EncodeMapPng(const RasterImage& mapped);

} // namespace tidemoor
