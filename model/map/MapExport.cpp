#include "model/map/MapExport.h"

#include "model/codecs/BmpCodec.h"
#include "model/codecs/PngCodec.h"
#include "model/core/ColorMatch.h"
#include "model/core/LittleEndian.h"
#include "model/files/PictureFileRows.h"
#include "model/files/ReplaceFile.h"
#include "model/map/ColorMapper.h"
#include "model/map/HalftonePalette.h"
#include "model/map/MapCheck.h"
#include "model/map/MapPalette.h"

#include <algorithm>
#include <array>
#include <exception>
#include <future>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tidemoor {

namespace {

// Each channel of a 32-bit pixel held as a whole byte (the default and its reorderings): the
// byte's position, or -1.
int BytePosition(std::uint32_t mask) {
    for (int k = 0; k < 4; ++k)
        if (mask == (0xFFu << (8 * k)))
            return k;
    return -1;
}

// The rows of one band of the mapping: first..last of src into out, row y of src going to row
// y + shift of out. progress, when given, follows the band's rows.
struct Band {
    std::int32_t first;
    std::int32_t last;
    Progress* progress;
};
void MapIndexedRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                    const std::uint8_t* lut, Band band);
void MapDirectRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                   const ColorMapper& mapper, Band band);

void ReportRow(const Band& band, std::int32_t y) {
    if (band.progress) {
        if (y == band.first)
            band.progress->SetMaximum(band.last);
        band.progress->SetPosition(y + 1);
    }
}

// Runs mapRows(band) over bands of rows, on several threads when the picture is big enough to pay
// for them. Each band is mapped on its own, so the result does not depend on how the rows are
// split. The first band, mapped on the calling thread, reports to progress: the bands are of one
// size and run side by side, so its share done is the whole's.
template <typename MapRows>
void ForRowBands(const RasterImage& src, Progress* progress, MapRows mapRows) {
    constexpr std::int64_t kPixelsPerThread = std::int64_t(1) << 21;
    const std::int64_t pixels = std::int64_t(src.Width()) * src.Height();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        pixels / kPixelsPerThread, 1, std::min<std::int64_t>({cores, 16, src.Height()})));
    if (threads <= 1) {
        mapRows(Band{0, src.Height(), progress});
        return;
    }
    // A failure in a band (out of memory) is rethrown here, after every thread has ended.
    const std::int32_t band = (src.Height() + threads - 1) / threads;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    auto guarded = [&](std::int32_t index) {
        const std::int32_t first = index * band;
        try {
            mapRows(
                Band{first, std::min(src.Height(), first + band), index == 0 ? progress : nullptr});
        } catch (...) {
            failures[std::size_t(index)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::int32_t index = 1; index * band < src.Height(); ++index)
        helpers.emplace_back(guarded, index);
    guarded(0);
    for (std::thread& t : helpers)
        t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

void MapIndexed(const RasterImage& src, RasterImage& out, std::int32_t shift,
                const std::uint8_t* lut, Progress* progress) {
    ForRowBands(src, progress, [&](Band band) { MapIndexedRows(src, out, shift, lut, band); });
}

void MapIndexedRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                    const std::uint8_t* lut, Band band) {
    const int bits = src.BitsPerPixel();
    const std::int32_t w = src.Width();
    for (std::int32_t y = band.first; y < band.last; ++y) {
        ReportRow(band, y);
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = out.Row(y + shift);
        if (bits == 8) {
            for (std::int32_t x = 0; x < w; ++x)
                d[x] = lut[s[x]];
        } else {
            for (std::int32_t x = 0; x < w; ++x)
                d[x] = lut[src.ReadRaw(x, y)];
        }
    }
}

// One row of w direct-colour pixels into d, colorAt(x) giving pixel x's colour; each pixel of
// the 24-bit and the whole-byte 32-bit layouts gets a loop of its own from this template. Land
// and water come in long runs of one colour: a pixel like the one before it takes its index
// without a look in the cache.
template <typename ColorAt>
void MapPixelRow(std::int32_t w, std::uint8_t* d, ColorCache& cache, const ColorMapper& mapper,
                 ColorAt colorAt) {
    TColor last = kNoColor;
    std::uint8_t lastIndex = 0;
    for (std::int32_t x = 0; x < w; ++x) {
        const TColor c = colorAt(x);
        if (c != last) {
            last = c;
            lastIndex =
                cache.Get(static_cast<std::uint32_t>(c), [&] { return mapper.OfDirect(c); });
        }
        d[x] = lastIndex;
    }
}

void MapDirect(const RasterImage& src, RasterImage& out, std::int32_t shift,
               const ColorMapper& mapper, Progress* progress) {
    ForRowBands(src, progress, [&](Band band) { MapDirectRows(src, out, shift, mapper, band); });
}

void MapDirectRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                   const ColorMapper& mapper, Band band) {
    const int bits = src.BitsPerPixel();
    const std::int32_t w = src.Width();
    if (bits == 16) {
        // Every 16-bit value once at most (per band).
        std::array<std::uint8_t, 65536> lut{};
        for (std::int32_t y = band.first; y < band.last; ++y) {
            ReportRow(band, y);
            const std::uint8_t* s = src.Row(y);
            std::uint8_t* d = out.Row(y + shift);
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t v = LoadU16(s + 2 * x);
                if (lut[v] == 0)
                    lut[v] = static_cast<std::uint8_t>(mapper.Reduced(src.DecodeDirect(v)) + 1);
                d[x] = static_cast<std::uint8_t>(lut[v] - 1);
            }
        }
        return;
    }

    ColorCache cache;
    // Byte positions of blue, green and red: 24-bit pixels are stored that way, 32-bit ones
    // whenever each mask is one whole byte.
    int pb = 0, pg = 1, pr = 2;
    if (bits == 32) {
        pb = BytePosition(src.Masks().blue);
        pg = BytePosition(src.Masks().green);
        pr = BytePosition(src.Masks().red);
    }
    const bool bytewise = pb >= 0 && pg >= 0 && pr >= 0;
    for (std::int32_t y = band.first; y < band.last; ++y) {
        ReportRow(band, y);
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = out.Row(y + shift);
        if (bits == 24)
            MapPixelRow(w, d, cache, mapper, [s](std::int32_t x) {
                const std::uint8_t* p = s + 3 * std::size_t(x);
                return MakeColor(p[2], p[1], p[0]);
            });
        else if (bytewise)
            MapPixelRow(w, d, cache, mapper, [s, pr, pg, pb](std::int32_t x) {
                const std::uint8_t* p = s + 4 * std::size_t(x);
                return MakeColor(p[pr], p[pg], p[pb]);
            });
        else
            MapPixelRow(w, d, cache, mapper, [s, &src](std::int32_t x) {
                return src.DecodeDirect(LoadU32(s + 4 * std::size_t(x)));
            });
    }
}

// Maps every row of raster into out (an 8-bit raster in the map palette), starting at out's row
// shift. progress, when given, follows the rows.
void MapRowsInto(const RasterImage& raster, RasterImage& out, std::int32_t shift,
                 Progress* progress) {
    if (raster.IsEmpty())
        return;
    const MapPaletteTable map = BuildMapPalette();
    ColorMapper mapper(map);
    if (const IndexedOrigin* origin = raster.Origin())
        mapper.TakeOrigin(*origin);
    if (raster.IsIndexed()) {
        // Once per table entry; indices past the table's end read as black.
        std::array<std::uint8_t, 256> lut{};
        const bool reduce = raster.BitsPerPixel() != 8;
        for (std::size_t i = 0; i < lut.size(); ++i) {
            const TColor c = raster.TableColor(std::uint32_t(i));
            lut[i] = reduce ? mapper.Reduced(c) : mapper.MapIndexOf(c);
        }
        MapIndexed(raster, out, shift, lut.data(), progress);
    } else {
        MapDirect(raster, out, shift, mapper, progress);
    }
}

RasterImage MapCanvas(std::int32_t width, std::int32_t height) {
    const MapPaletteTable map = BuildMapPalette();
    return RasterImage(width, height, 8, std::vector<TColor>(map.begin(), map.end()));
}

// Takes a picture's rows into its map.
class Mapping final : public PictureRows::Sink {
public:
    void Start(std::int32_t width, std::int32_t height) override {
        map_ = MapCanvas(width, height);
    }
    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override {
        MapRowsInto(band, map_, first, progress);
    }
    RasterImage& Map() { return map_; }

private:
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

// The 1078 bytes before the pixel rows: file header, info header and the whole map palette.
std::vector<std::uint8_t> MapFileHead(const RasterImage& mapped) {
    const MapPaletteTable map = BuildMapPalette();
    return BmpHead({.width = mapped.Width(),
                    .height = mapped.Height(),
                    .bitsPerPixel = 8,
                    .colorsUsed = static_cast<std::uint32_t>(map.size())},
                   map, true);
}

void CheckMapped(const RasterImage& mapped) {
    if (mapped.BitsPerPixel() != 8)
        throw std::invalid_argument("a map file is written from an 8-bit raster");
}

} // namespace

std::vector<std::uint8_t> EncodeMapPng(const RasterImage& mapped) {
    return EncodeIndexedPng(mapped, BuildMapPalette());
}

std::vector<std::uint8_t> EncodeMapFile(const RasterImage& mapped) {
    if (mapped.IsEmpty())
        return {};
    CheckMapped(mapped);
    std::vector<std::uint8_t> file = MapFileHead(mapped);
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
    const std::vector<std::uint8_t> head = MapFileHead(raster);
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
        const std::vector<std::uint8_t> head = MapFileHead(map_);
        headBytes_ = head.size();
        writer_.emplace(path_, headBytes_ + map_.Stride() * std::uint64_t(height), writing_);
        const ByteSpan piece[] = {head};
        writer_->WriteAt(0, piece);
    }
    void Take(const RasterImage& band, std::int32_t first, Progress* progress) override {
        MapRowsInto(band, map_, first, progress);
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
        const std::vector<std::uint8_t> head = MapFileHead(map);
        std::vector<ByteSpan> whole{head};
        if (!writer_->Streaming())
            AppendBmpRowPieces(whole, map);
        writer_->Commit(whole);
    }

private:
    std::string path_;
    Progress* writing_;
    RasterImage map_;
    std::uint64_t headBytes_ = 0;
    std::optional<ReplaceFileWriter> writer_;
};

// Writes the map through write, looking for its stray markers meanwhile when stray is given: on a
// thread of their own, since the write ends in a sync that mostly waits for the disk, and the
// mapping's other core is free by then, so the look costs no time where a pass after the write
// would. The write touches only the rows' padding, which the look does not read; the future waits
// for the look, even on a failure.
template <typename Write>
void WriteLooking(const RasterImage& map, DirectionCounts* stray, Write write) {
    if (stray == nullptr) {
        write();
        return;
    }
    std::future<DirectionCounts> look;
    try {
        look = std::async(std::launch::async, [&map] { return StrayMarkersOf(map); });
    } catch (const std::system_error&) {
        look = std::async(std::launch::deferred, [&map] { return StrayMarkersOf(map); });
    }
    write();
    *stray = look.get();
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
