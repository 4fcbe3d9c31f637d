#include "model/map/StreamedMapFile.h"

#include "model/codecs/BmpCodec.h"
#include "model/files/PictureFileRows.h"
#include "model/files/ReplaceFile.h"
#include "model/map/MapBandRing.h"
#include "model/map/PaletteMapping.h"
#include "model/map/StrayMarkers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {

namespace {

// The pixels of a band of the map for a picture of bitsPerPixel. Direct colours cost several
// times what the ring's thread does with the same rows: their bands are made big enough for the
// mapping to spread over two cores at least, whatever the rows' width takes off.
std::int64_t BandPixelsFor(int bitsPerPixel, std::int64_t bandPixels) {
    return bitsPerPixel <= 8 ? bandPixels
                             : std::max(bandPixels, 5 * PaletteMapping::kPixelsPerThread / 2);
}

// Bands of the ring between the mapping and the writing: one being filled, one being written, one
// spare for when the writing lags a little behind.
constexpr int kRingBands = 3;
// A narrow picture's bands are kept to this many rows, so that its rows, which cost the stray scan
// more than their pixels, still take turns with the mapping.
constexpr std::int32_t kMaxBandRows = 1 << 16;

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

private:
    Progress* to_;
    std::thread::id owner_;
    std::atomic<int> maximum_{-1}, position_{-1};
    int forwardedMaximum_ = -1, forwardedPosition_ = -1;
};

// Maps a picture's rows a band at a time into the bands of a ring, whose thread writes each band
// to its place in the map file, bottom row first, and looks for stray markers in it when asked to.
// The band buffers' row padding, which the file holds, stays zero: MapCanvas makes it so and the
// mapping leaves it.
class MapBandWriter final : public PictureRows::Sink {
public:
    MapBandWriter(std::string path, Progress* writing, bool lookForStray, std::int64_t bandPixels)
        : path_(std::move(path)), writing_(writing), lookForStray_(lookForStray),
          bandPixels_(bandPixels) {}

    void Start(std::int32_t width, std::int32_t height) override {
        if (width == 0 || height == 0)
            return; // an empty file, written as WriteMapFile writes it
        height_ = height;
        stride_ = RasterImage::StrideFor(width, 8);
        head_ = MapFileHead(width, height);
        writer_.emplace(path_, head_.size() + stride_ * std::uint64_t(height), &writing_);
        const ByteSpan piece[] = {head_};
        writer_->WriteAt(0, piece);
        // Where the file takes nothing before the end, the rows are gathered for then.
        if (!writer_->Streaming())
            whole_ = MapCanvas(width, height);
        if (lookForStray_)
            scan_.emplace(width);
    }

    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override {
        if (!writer_ || band.IsEmpty())
            return;
        if (!mapping_) {
            // The first band tells the picture's format.
            mapping_.emplace(band);
            const std::int64_t pixels = BandPixelsFor(band.BitsPerPixel(), bandPixels_);
            bandRows_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                pixels / band.Width(), 1, std::min(height_, kMaxBandRows)));
            const auto bands = static_cast<int>(
                std::min<std::int64_t>(kRingBands, (height_ + bandRows_ - 1) / bandRows_));
            ring_.emplace(band.Width(), bandRows_, bands,
                          [this](const RasterImage& mapped, std::int32_t top, std::int32_t rows,
                                 std::int32_t at) { Put(mapped, top, rows, at); });
        }
        if (progress)
            progress->SetMaximum(band.Height());
        for (std::int32_t top = 0; top < band.Height(); top += bandRows_) {
            const std::int32_t rows = std::min(bandRows_, band.Height() - top);
            const std::int32_t into = ring_->Next();
            writing_.Forward();
            mapping_->MapRows(band, top, top + rows, ring_->Rows(), into - top);
            ring_->Pass(rows, first + top);
            if (progress)
                progress->SetPosition(top + rows);
        }
    }

    // Makes the file hold the map; stray, when given, receives its stray markers.
    void Commit(DirectionCounts* stray) {
        if (!writer_) {
            ReplaceFile(path_, std::span<const std::uint8_t>());
            if (stray)
                *stray = {};
            return;
        }
        if (ring_)
            ring_->Finish();
        writing_.Forward();
        std::vector<ByteSpan> pieces{head_};
        if (!whole_.IsEmpty())
            AppendBmpRowPieces(pieces, whole_);
        writer_->Commit(pieces);
        if (stray) {
            scan_->Finish();
            *stray = scan_->Stray();
        }
    }

private:
    // On the ring's thread: the count rows of mapped from top, picture rows first.., to the stray
    // scan and to their place in the file. The file holds the rows bottom row first, so the band's
    // rows lie together there, its last row first.
    void Put(const RasterImage& mapped, std::int32_t top, std::int32_t count, std::int32_t first) {
        if (scan_)
            for (std::int32_t y = top; y < top + count; ++y)
                scan_->AddRow(mapped.Row(y));
        if (!writer_->Streaming()) {
            for (std::int32_t y = 0; y < count; ++y)
                std::memcpy(whole_.Row(first + y), mapped.Row(top + y), stride_);
            return;
        }
        pieces_.clear();
        for (std::int32_t y = top + count - 1; y >= top; --y)
            pieces_.emplace_back(mapped.Row(y), stride_);
        const std::int32_t below = height_ - (first + count);
        writer_->WriteAt(head_.size() + stride_ * std::uint64_t(below), pieces_);
    }

    std::string path_;
    ProgressRelay writing_;
    bool lookForStray_;
    std::int64_t bandPixels_;
    std::int32_t height_ = 0;
    std::int32_t bandRows_ = 0;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> head_;
    std::optional<ReplaceFileWriter> writer_;
    std::optional<PaletteMapping> mapping_;
    std::optional<StrayMarkerScan> scan_;
    RasterImage whole_; // the map, where the file takes nothing before the end
    std::vector<ByteSpan> pieces_;
    std::optional<MapBandRing> ring_; // last: its thread ends before what it uses goes
};

} // namespace

void WriteStreamedMapFile(PictureRows& rows, const std::string& path, MapExportProgress progress,
                          DirectionCounts* stray, std::int64_t bandPixels) {
    MapBandWriter mapping(path, progress.writing, stray != nullptr, bandPixels);
    rows.SendTo(mapping, progress.mapping);
    mapping.Commit(stray);
}

void ConvertFileToMapFile(const std::string& input, const std::string& output, MapFormat format,
                          Progress* reading, Progress* writing, RowsHeld* held,
                          DirectionCounts* stray) {
    if (format == MapFormat::Png) {
        ConvertFileToMap(input, output, format, reading, writing, held, stray);
        return;
    }
    // The picture's bands as big as the map's, so that each is read, mapped and written while it
    // is in the processor's cache.
    PictureFileRows rows(input, [](int bitsPerPixel) {
        return BandPixelsFor(bitsPerPixel, kStreamedMapBandPixels);
    });
    WriteStreamedMapFile(rows, output, {reading, writing}, stray);
    if (held)
        *held = rows.Held();
}

} // namespace tidemoor
