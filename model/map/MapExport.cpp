#include "model/map/MapExport.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/core/RowTidy.h"
#include "model/files/PictureFileRows.h"
#include "model/files/ReplaceFile.h"
#include "model/map/MapBandRing.h"
#include "model/map/MapPalette.h"
#include "model/map/PaletteMapping.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace tidemoor {

namespace {

// Rows narrower than this go to the file gathered into one piece for the band rather than a piece
// each: a piece costs the system about what a few hundred bytes do.
constexpr std::size_t kGatherBelowStride = 4096;

// Bands of the ring between the mapping and the writing: one being filled, one being written, one
// spare for when the writing lags a little behind.
constexpr int kRingBands = 3;
// A narrow picture's bands are kept to this many rows, so that its rows, which cost the stray scan
// more than their pixels, still take turns with the mapping, while a band of a picture one pixel
// wide still holds pixels enough for every mapping thread.
constexpr std::int32_t kMaxBandRows = 1 << 18;

// The writing's progress as the ring's thread reports it, passed on on the thread that made the
// relay, where the caller's progress belongs: at once when reported there, else when Forward is
// called there.
class ProgressRelay final : public Progress {
public:
    explicit ProgressRelay(Progress* to) : to_(to), owner_(std::this_thread::get_id()) {}
    void SetMaximum(int maximum) override {
        maximum_ = maximum;
        if (std::this_thread::get_id() == owner_)
            Forward();
    }
    void SetPosition(int position) override {
        position_ = position;
        if (std::this_thread::get_id() == owner_)
            Forward();
    }
    void Forward() {
        if (to_ == nullptr || maximum_ < 0)
            return;
        const int maximum = maximum_, position = position_;
        if (maximum != forwardedMaximum_)
            to_->SetMaximum(forwardedMaximum_ = maximum);
        if (position != forwardedPosition_)
            to_->SetPosition(forwardedPosition_ = position);
    }
    Progress* To() const { return to_; }

private:
    Progress* to_;
    std::thread::id owner_;
    std::atomic<int> maximum_{-1}, position_{-1};
    int forwardedMaximum_ = -1, forwardedPosition_ = -1;
};

// A band's rows as the mapping of a part of them reports them, against the band's height: the
// part's own maximum is left out.
class RowsOfBand final : public Progress {
public:
    explicit RowsOfBand(Progress& to) : to_(to) {}
    void SetMaximum(int) override {}
    void SetPosition(int position) override { to_.SetPosition(position); }

private:
    Progress& to_;
};

} // namespace

// Maps a picture's rows a band at a time into the bands of a ring (or, where the map is gathered
// whole, straight into its place in the map), whose thread writes each band to its place in the
// BMP file and looks for stray markers in it when asked to. The band buffers' and the map's row
// padding, which the file holds, stays zero: MapCanvas makes it so and the mapping leaves it.
class MapFileWriter::Bands {
public:
    Bands(std::string path, MapWriteOptions options)
        : path_(std::move(path)), options_(std::move(options)), writing_(options_.writing) {}

    void Start(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
        if (width == 0 || height == 0) {
            whole_ = MapCanvas(width, height);
            return; // an empty file
        }
        stride_ = RasterImage::StrideFor(width, 8);
        if (options_.format == MapFormat::Bmp) {
            head_ = MapFileHead(width, height);
            writer_.emplace(path_, head_.size() + stride_ * std::uint64_t(height), &writing_);
            const ByteSpan piece[] = {head_};
            writer_->WriteAt(0, piece);
        } else if (!options_.keep) {
            // A PNG map nobody keeps goes to the file as it is encoded, row by row in the ring's
            // thread, where the file takes its bytes as they come: neither the map nor the file's
            // bytes are held whole.
            writer_.emplace(path_, ReplaceFileWriter::kUnknownSize);
            if (writer_->Streaming()) {
                png_.emplace(width, height, BuildMapPalette(),
                             [this](std::span<const std::uint8_t> bytes) {
                                 const ByteSpan piece[] = {bytes};
                                 writer_->WriteAt(pngBytes_, piece);
                                 pngBytes_ += bytes.size();
                             });
                writing_.SetMaximum(height);
                writing_.SetPosition(0);
            }
        }
        // Where the file takes nothing before the end, or the map is kept, the rows are gathered.
        gathered_ = options_.keep || !writer_ || !writer_->Streaming();
        if (gathered_)
            whole_ = MapCanvas(width, height);
        if (options_.lookForStray)
            scan_.emplace(width);
        if (!gathered_) {
            // Made now, so that the ring's thread clears its bands while the first rows are read.
            bandRows_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                options_.bandPixels / width, 1, std::min(height, kMaxBandRows)));
            MakeRing(width, bandRows_);
        }
    }

    // The ring of bands of width (0: the bands are the gathered map's), passed rows of the picture
    // at a time.
    void MakeRing(std::int32_t width, std::int32_t passed) {
        const auto bands =
            static_cast<int>(std::min<std::int64_t>(kRingBands, (height_ + passed - 1) / passed));
        ring_.emplace(width, bandRows_, bands,
                      [this](const RasterImage& mapped, std::int32_t top, std::int32_t rows,
                             std::int32_t at) { Put(mapped, top, rows, at); });
    }

    void Take(const RasterImage& band, std::int32_t first, Progress* progress) {
        if (width_ == 0 || height_ == 0 || band.IsEmpty())
            return;
        if (!mapping_) {
            // The first band tells the picture's format.
            mapping_.emplace(band);
            if (gathered_) {
                // Each of the picture's bands is mapped at its place in the map as it comes, its
                // mapping spread over the cores, and taken while the next one is read.
                bandRows_ = height_;
                MakeRing(0, band.Height());
            }
        }
        std::optional<RowsOfBand> rowsDone;
        if (progress) {
            progress->SetMaximum(band.Height());
            rowsDone.emplace(*progress);
        }
        Progress* rowsProgress = rowsDone ? &*rowsDone : nullptr;
        for (std::int32_t top = 0; top < band.Height(); top += bandRows_) {
            const std::int32_t rows = std::min(bandRows_, band.Height() - top);
            const std::int32_t into = ring_->Next();
            writing_.Forward();
            if (gathered_)
                mapping_->MapRows(band, top, top + rows, whole_, first, rowsProgress);
            else
                mapping_->MapRows(band, top, top + rows, ring_->Rows(), into - top, rowsProgress);
            ring_->Pass(rows, first + top);
            if (progress)
                progress->SetPosition(top + rows);
        }
    }

    void Finish() {
        if (ring_)
            ring_->Finish();
        writing_.Forward();
        if (scan_)
            scan_->Finish();
        map_ = &whole_;
        if (options_.keep)
            map_ = &options_.keep(std::move(whole_));
    }

    const DirectionCounts& Stray() const { return scan_ ? scan_->Stray() : none_; }

    void Commit() {
        if (width_ == 0 || height_ == 0) {
            ReplaceFile(path_, std::span<const std::uint8_t>());
            return;
        }
        if (png_) {
            writer_->Commit({});
            return;
        }
        if (options_.format == MapFormat::Png) {
            const std::vector<std::uint8_t> png = EncodeMapPng(*map_);
            ReplaceFile(path_, std::vector<ByteSpan>{png}, writing_.To());
            return;
        }
        std::vector<ByteSpan> pieces{head_};
        if (!writer_->Streaming())
            AppendBmpRowPieces(pieces, *map_);
        writer_->Commit(pieces);
    }

private:
    // On the ring's thread: the count rows of mapped from top, picture rows first.., to the stray
    // scan and to their place in the file; a gathered map's rows are read where they lie in it.
    // The file holds the rows bottom row first, so the band's rows lie together there, its last
    // row first.
    void Put(const RasterImage& mapped, std::int32_t top, std::int32_t count, std::int32_t first) {
        const RasterImage& rows = gathered_ ? whole_ : mapped;
        const std::int32_t from = gathered_ ? first : top;
        if (scan_)
            scan_->AddRows(rows.Row(from), stride_, count);
        if (!writer_ || !writer_->Streaming())
            return;
        if (png_) {
            // The rows come in order, top row first, as the encoder takes them.
            for (std::int32_t y = from; y < from + count; ++y)
                png_->Row(rows.Row(y));
            writing_.SetPosition(first + count);
            return;
        }
        pieces_.clear();
        if (stride_ < kGatherBelowStride) {
            fileOrder_.assign(rows.Row(from), rows.Row(from) + stride_ * std::size_t(count));
            TidyRows(fileOrder_.data(), stride_, count, stride_, true);
            pieces_.emplace_back(fileOrder_);
        } else {
            for (std::int32_t y = from + count - 1; y >= from; --y)
                pieces_.emplace_back(rows.Row(y), stride_);
        }
        const std::int32_t below = height_ - (first + count);
        writer_->WriteAt(head_.size() + stride_ * std::uint64_t(below), pieces_);
    }

    std::string path_;
    MapWriteOptions options_;
    ProgressRelay writing_;
    std::int32_t width_ = 0, height_ = 0;
    std::int32_t bandRows_ = 0;
    std::size_t stride_ = 0;
    bool gathered_ = false; // the bands are mapped at their place in the whole map
    std::vector<std::uint8_t> head_;
    std::optional<ReplaceFileWriter> writer_;
    std::optional<IndexedPngEncoder> png_; // a PNG written as it is encoded
    std::uint64_t pngBytes_ = 0;           // the bytes it has given the file
    std::optional<PaletteMapping> mapping_;
    std::optional<StrayMarkerScan> scan_;
    DirectionCounts none_{};
    RasterImage whole_;          // the map, where it is gathered
    RasterImage* map_ = &whole_; // where the map lies after Finish
    std::vector<ByteSpan> pieces_;
    std::vector<std::uint8_t> fileOrder_; // a band of narrow rows in file order
    std::optional<MapBandRing> ring_;     // last: its thread ends before what it uses goes
};

MapFileWriter::MapFileWriter(std::string path, MapWriteOptions options)
    : bands_(std::make_unique<Bands>(std::move(path), std::move(options))) {}

MapFileWriter::~MapFileWriter() = default;

void MapFileWriter::Start(std::int32_t width, std::int32_t height) {
    bands_->Start(width, height);
}

void MapFileWriter::Take(const RasterImage& band, std::int32_t first, Progress* progress) {
    bands_->Take(band, first, progress);
}

void MapFileWriter::Finish() {
    bands_->Finish();
}

const DirectionCounts& MapFileWriter::Stray() const {
    return bands_->Stray();
}

void MapFileWriter::Commit() {
    bands_->Commit();
}

void ExportMap(PictureRows& rows, const std::string& path, MapFormat format, const MapKeeper& keep,
               MapExportProgress progress, DirectionCounts* stray) {
    MapWriteOptions options;
    options.format = format;
    options.writing = progress.writing;
    options.keep = keep;
    options.lookForStray = stray != nullptr;
    MapFileWriter writer(path, options);
    rows.SendTo(writer, progress.mapping);
    writer.Finish();
    // A failed write is only reported here, after keep has the map.
    writer.Commit();
    if (stray)
        *stray = writer.Stray();
}

void ExportMap(RasterImage& raster, const std::string& path, MapFormat format,
               MapExportProgress progress, DirectionCounts* stray) {
    RasterRows rows(raster);
    ExportMap(
        rows, path, format,
        [&raster](RasterImage&& map) -> RasterImage& { return raster = std::move(map); }, progress,
        stray);
}

void ConvertFileToMapFile(const std::string& input, const std::string& output, MapFormat format,
                          Progress* reading, Progress* writing, RowsHeld* held,
                          DirectionCounts* stray) {
    // The picture's bands as big as the map's, so that each is read, mapped and written while it
    // is in the processor's cache, the same few buffers reused band after band.
    PictureFileRows rows(input, kMapBandPixels);
    ExportMap(rows, output, format, {}, {reading, writing}, stray);
    if (held)
        *held = rows.Held();
}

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

} // namespace tidemoor
