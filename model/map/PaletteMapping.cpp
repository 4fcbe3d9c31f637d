#include "model/map/PaletteMapping.h"

#include "model/core/LittleEndian.h"
#include "model/core/ThreadStart.h"
#include "model/map/MapPalette.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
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

// The rows of one share of the mapping: first..last of the band into out, row y of the band going
// to row y + shift of out. progress, when given, follows the share's rows.
struct Share {
    std::int32_t first;
    std::int32_t last;
    Progress* progress;
};

void ReportRow(const Share& share, std::int32_t y) {
    if (share.progress) {
        if (y == share.first)
            share.progress->SetMaximum(share.last);
        share.progress->SetPosition(y + 1);
    }
}

// Runs mapRows(share, cache) over shares of rows first..last - 1, on several threads when there
// are rows enough to pay for them. The first share, mapped on the calling thread with cache,
// reports to progress: the shares are of one size and run side by side, so its share done is the
// whole's. The other threads get colour caches of their own when cache is given.
template <typename MapRows>
void ForRowShares(std::int32_t width, std::int32_t first, std::int32_t last, Progress* progress,
                  ColorCache* cache, MapRows mapRows) {
    const std::int32_t rows = last - first;
    const std::int64_t pixels = std::int64_t(width) * rows;
    constexpr std::int64_t kPixelsPerThread = PaletteMapping::kPixelsPerThread;
    // Asked once: the answer is read from a file each time.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto threads = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        pixels / kPixelsPerThread, 1, std::min<std::int64_t>({cores, 16, rows})));
    if (threads <= 1) {
        mapRows(Share{first, last, progress}, cache);
        return;
    }
    // A failure in a share (out of memory) is rethrown here, after every thread has ended.
    const std::int32_t share = (rows + threads - 1) / threads;
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    auto guarded = [&](std::int32_t index) {
        const std::int32_t from = first + index * share;
        try {
            std::optional<ColorCache> own;
            if (index != 0 && cache != nullptr)
                own.emplace();
            mapRows(Share{from, std::min(last, from + share), index == 0 ? progress : nullptr},
                    index == 0 || cache == nullptr ? cache : &*own);
        } catch (...) {
            failures[std::size_t(index)] = std::current_exception();
        }
    };
    // A share whose thread cannot start is mapped here after the first: the map is the same.
    RunShares((rows + share - 1) / share, guarded);
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

// Eight 8-bit pixels of s into d through pairs (the map indices of two pixels side by side, the
// first in the low byte): one look-up for two pixels, and one load and one store for eight.
std::int32_t MapEightsOfIndices(const std::uint8_t* s, std::uint8_t* d, std::int32_t w,
                                const std::uint16_t* pairs) {
    std::int32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 8 <= w; x += 8) {
            std::uint64_t v;
            std::memcpy(&v, s + x, 8);
            const std::uint64_t o = std::uint64_t(pairs[v & 0xFFFF]) |
                                    std::uint64_t(pairs[(v >> 16) & 0xFFFF]) << 16 |
                                    std::uint64_t(pairs[(v >> 32) & 0xFFFF]) << 32 |
                                    std::uint64_t(pairs[v >> 48]) << 48;
            std::memcpy(d + x, &o, 8);
        }
    }
    return x;
}

void MapIndexedRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                    const std::uint8_t* lut, const std::uint16_t* pairs, Share share) {
    const int bits = src.BitsPerPixel();
    const std::int32_t w = src.Width();
    for (std::int32_t y = share.first; y < share.last; ++y) {
        ReportRow(share, y);
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = out.Row(y + shift);
        if (bits == 8) {
            for (std::int32_t x = MapEightsOfIndices(s, d, w, pairs); x < w; ++x)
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

void MapDirectRows(const RasterImage& src, RasterImage& out, std::int32_t shift,
                   const ColorMapper& mapper, ColorCache& cache, Share share) {
    const int bits = src.BitsPerPixel();
    const std::int32_t w = src.Width();
    if (bits == 16) {
        // Every 16-bit value once at most (per share).
        std::array<std::uint8_t, 65536> lut{};
        for (std::int32_t y = share.first; y < share.last; ++y) {
            ReportRow(share, y);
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

    // Byte positions of blue, green and red: 24-bit pixels are stored that way, 32-bit ones
    // whenever each mask is one whole byte.
    int pb = 0, pg = 1, pr = 2;
    if (bits == 32) {
        pb = BytePosition(src.Masks().blue);
        pg = BytePosition(src.Masks().green);
        pr = BytePosition(src.Masks().red);
    }
    const bool bytewise = pb >= 0 && pg >= 0 && pr >= 0;
    for (std::int32_t y = share.first; y < share.last; ++y) {
        ReportRow(share, y);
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

} // namespace

RasterImage MapCanvas(std::int32_t width, std::int32_t height) {
    const MapPaletteTable map = BuildMapPalette();
    return RasterImage(width, height, 8, std::vector<TColor>(map.begin(), map.end()));
}

PaletteMapping::PaletteMapping(const RasterImage& format) : mapper_(BuildMapPalette()) {
    if (const IndexedOrigin* origin = format.Origin())
        mapper_.TakeOrigin(*origin);
    if (format.IsIndexed()) {
        // Once per table entry; indices past the table's end read as black.
        for (std::size_t i = 0; i < lut_.size(); ++i)
            lut_[i] = mapper_.OfEntry(format.TableColor(std::uint32_t(i)), format.BitsPerPixel());
        if (format.BitsPerPixel() == 8) {
            pairs_.resize(std::size_t(1) << 16);
            for (std::size_t i = 0; i < pairs_.size(); ++i)
                pairs_[i] = static_cast<std::uint16_t>(lut_[i & 0xFF] | lut_[i >> 8] << 8);
        }
    }
}

void PaletteMapping::MapRows(const RasterImage& band, std::int32_t first, std::int32_t last,
                             RasterImage& out, std::int32_t shift, Progress* progress) {
    if (band.IsEmpty() || first >= last)
        return;
    if (band.IsIndexed()) {
        ForRowShares(band.Width(), first, last, progress, nullptr, [&](Share share, ColorCache*) {
            MapIndexedRows(band, out, shift, lut_.data(), pairs_.data(), share);
        });
    } else {
        if (!cache_)
            cache_.emplace();
        ForRowShares(band.Width(), first, last, progress, &*cache_,
                     [&](Share share, ColorCache* cache) {
                         MapDirectRows(band, out, shift, mapper_, *cache, share);
                     });
    }
}

} // namespace tidemoor
