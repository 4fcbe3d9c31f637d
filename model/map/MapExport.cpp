#include "model/map/MapExport.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/core/ThreadStart.h"
#include "model/files/PictureFileRows.h"
#include "model/files/ReplaceFile.h"
#include "model/map/MapCheck.h"
#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {

namespace {

// The mapping of a picture's bands into its map, made for the picture's format when the first
// band comes (every band of a picture has the same format).
class BandMapping {
public:
    void Map(const RasterImage& band, RasterImage& map, std::int32_t shift, Progress* progress) {
        if (band.IsEmpty())
            return;
        if (!mapping_)
            mapping_.emplace(band);
        mapping_->MapRows(band, 0, band.Height(), map, shift, progress);
    }

private:
    std::optional<PaletteMapping> mapping_;
};

// Takes a picture's rows into its map.
class Mapping final : public PictureRows::Sink {
public:
    void Start(std::int32_t width, std::int32_t height) override {
        map_ = MapCanvas(width, height);
    }
    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override {
        mapping_.Map(band, map_, first, progress);
    }
    RasterImage& Map() { return map_; }

private:
    BandMapping mapping_;
    RasterImage map_;
};

RasterImage MapOf(PictureRows& rows, Progress* progress) {
    Mapping mapping;
    rows.SendTo(mapping, progress);
    return std::move(mapping.Map());
}

RasterImage MapOf(const RasterImage& raster, Progress* progress) {
    RasterRows rows(raster);
    return MapOf(rows, progress);
}

} // namespace

RasterImage MapPaletteCopy(const RasterImage& raster) {
    return MapOf(raster, nullptr);
}

void ConvertToMapPalette(RasterImage& raster) {
    raster = MapOf(raster, nullptr);
}

void ConvertToMapPalette(RasterImage& raster, Progress& progress) {
    raster = MapOf(raster, &progress);
}

namespace {

void CheckMapped(const RasterImage& mapped) {
    if (mapped.BitsPerPixel() != 8)
        throw std::invalid_argument("a map file is written from an 8-bit raster");
}

} // namespace

std::vector<std::uint8_t> MapFileHead(std::int32_t width, std::int32_t height) {
    const MapPaletteTable map = BuildMapPalette();
    return BmpHead({.width = width,
                    .height = height,
                    .bitsPerPixel = 8,
                    .colorsUsed = static_cast<std::uint32_t>(map.size())},
                   map, true);
}

std::vector<std::uint8_t> EncodeMapPng(const RasterImage& mapped) {
    return EncodeIndexedPng(mapped, BuildMapPalette());
}

std::vector<std::uint8_t> EncodeMapFile(const RasterImage& mapped) {
    if (mapped.IsEmpty())
        return {};
    CheckMapped(mapped);
    std::vector<std::uint8_t> file = MapFileHead(mapped.Width(), mapped.Height());
    AppendBmpRows(file, mapped);
    return file;
}

void WriteMapFile(RasterImage& raster, const std::string& path, MapFormat format,
                  Progress* progress) {
    if (raster.IsEmpty()) {
        ReplaceFile(path, std::span<const std::uint8_t>());
        return;
    }
    CheckMapped(raster);
    if (format == MapFormat::Png) {
        const std::vector<std::uint8_t> png = EncodeMapPng(raster);
        ReplaceFile(path, std::vector<ByteSpan>{png}, progress);
        return;
    }
    // The rows go out straight from the raster, bottom row first, with no copy of the file.
    const std::vector<std::uint8_t> head = MapFileHead(raster.Width(), raster.Height());
    std::vector<ByteSpan> pieces{head};
    AppendBmpRowPieces(pieces, raster);
    ReplaceFile(path, pieces, progress);
}

namespace {

// Takes a picture's rows into its map, as Mapping does, and writes each band of the BMP map file
// as soon as it is mapped, so that the disk works while the next band is read and mapped.
class StreamedMapping final : public PictureRows::Sink {
public:
    StreamedMapping(std::string path, Progress* writing)
        : path_(std::move(path)), writing_(writing) {}
    void Start(std::int32_t width, std::int32_t height) override {
        map_ = MapCanvas(width, height);
        if (map_.IsEmpty())
            return; // an empty file, written as WriteMapFile writes it
        const std::vector<std::uint8_t> head = MapFileHead(map_.Width(), map_.Height());
        headBytes_ = head.size();
        writer_.emplace(path_, headBytes_ + map_.Stride() * std::uint64_t(height), writing_);
        const ByteSpan piece[] = {head};
        writer_->WriteAt(0, piece);
    }
    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override {
        mapping_.Map(band, map_, first, progress);
        if (!writer_ || !writer_->Streaming() || band.IsEmpty())
            return;
        // The file holds the rows bottom row first: the band's rows lie together, last one first.
        const std::int32_t last = first + band.Height();
        const std::size_t stride = map_.Stride();
        const std::size_t used = std::size_t(map_.Width());
        std::vector<ByteSpan> rows;
        rows.reserve(std::size_t(band.Height()));
        for (std::int32_t y = last - 1; y >= first; --y) {
            std::uint8_t* row = map_.Row(y);
            std::fill(row + used, row + stride, std::uint8_t(0));
            rows.emplace_back(row, stride);
        }
        writer_->WriteAt(headBytes_ + stride * std::uint64_t(map_.Height() - last), rows);
    }
    RasterImage& Map() { return map_; }
    // Writes what is left at path (the whole map where it was not streamed); map is the map, moved
    // wherever the caller keeps it.
    void Commit(RasterImage& map) {
        if (!writer_) {
            WriteMapFile(map, path_, MapFormat::Bmp, writing_);
            return;
        }
        const std::vector<std::uint8_t> head = MapFileHead(map.Width(), map.Height());
        std::vector<ByteSpan> whole{head};
        if (!writer_->Streaming())
            AppendBmpRowPieces(whole, map);
        writer_->Commit(whole);
    }

private:
    std::string path_;
    Progress* writing_;
    BandMapping mapping_;
    RasterImage map_;
    std::uint64_t headBytes_ = 0;
    std::optional<ReplaceFileWriter> writer_;
};

// Writes the map through write, looking for its stray markers meanwhile when stray is given: on a
// thread of their own, since the write ends in a sync that mostly waits for the disk, and the
// mapping's other core is free by then, so the look costs no time where a pass after the write

template <typename Write>
void WriteLooking(const RasterImage& map, DirectionCounts* stray, Write write) {
    if (stray == nullptr) {
        write();
        return;
    }
    DirectionCounts found{};
    std::exception_ptr failure;
    std::thread look = StartThread([&] {
        try {
            found = StrayMarkersOf(map);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (!look.joinable()) {
        // No thread for the look: it follows the write.
        write();
        *stray = StrayMarkersOf(map);
        return;
    }
    try {
        write();
    } catch (...) {
        look.join();
        throw;
    }
    look.join();
    if (failure)
        std::rethrow_exception(failure);
    *stray = found;
}

} // namespace

void ExportMap(PictureRows& rows, const std::string& path, MapFormat format, const MapKeeper& keep,
               MapExportProgress progress, DirectionCounts* stray) {
    if (format == MapFormat::Png) {
        RasterImage& map = keep(MapOf(rows, progress.mapping));
        WriteLooking(map, stray, [&] { WriteMapFile(map, path, format, progress.writing); });
        return;
    }
    // A failed write is only reported by Commit, after keep has the map.
    StreamedMapping mapping(path, progress.writing);
    rows.SendTo(mapping, progress.mapping);
    RasterImage& map = keep(std::move(mapping.Map()));
    WriteLooking(map, stray, [&] { mapping.Commit(map); });
}

void ExportMap(RasterImage& raster, const std::string& path, MapFormat format,
               MapExportProgress progress) {
    RasterRows rows(raster);
    ExportMap(
        rows, path, format,
        [&raster](RasterImage&& map) -> RasterImage& { return raster = std::move(map); }, progress);
}

RasterImage ConvertFileToMap(const std::string& input, const std::string& output, MapFormat format,
                             Progress* reading, Progress* writing, RowsHeld* held,
                             DirectionCounts* stray) {
    PictureFileRows rows(input);
    RasterImage map;
    ExportMap(
        rows, output, format,
        [&map](RasterImage&& made) -> RasterImage& { return map = std::move(made); },
        {reading, writing}, stray);
    if (held)
        *held = rows.Held();
    return map;
}

} // namespace tidemoor
