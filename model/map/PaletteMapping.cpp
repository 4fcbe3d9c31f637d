#include "model/map/PaletteMapping.h"

#include "model/core/LittleEndian.h"
#include "model/core/ThreadStart.h"
#include "model/core/WorkerTeam.h"
#include "model/map/MapPalette.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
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

// Indexed pixels cost a small part of what direct colours do (a look-up for two of them): a
// thread pays for itself on this many times the pixels.
constexpr std::int64_t kIndexedPixelsFactor = 16;

// How many shares rows of width pixels (indexed or not) are mapped in: one for every
// kPixelsPerThread pixels of direct colours, as many as the cores and kMaxThreads allow.
std::int32_t SharesFor(std::int32_t width, std::int32_t rows, bool indexed) {
    return ThreadsFor(std::int64_t(width) * rows,
                      PaletteMapping::kPixelsPerThread * (indexed ? kIndexedPixelsFactor : 1),
                      std::min<std::int64_t>(PaletteMapping::kMaxThreads, rows));
}

// Runs mapRows(share, cache) over shares (SharesFor) of rows first..last - 1, on the team's
// threads when there are several. The first share, mapped on the calling thread, reports to
// progress: the shares are of one size and run side by side, so its share done is the whole's.
// Given caches, the thread that maps a share does it with a cache of its own, made on that thread
// when it first needs one (so that the threads clear their fresh caches side by side) and kept
// warm in its core from band to band.
template <typename MapRows>
void ForRowShares(std::int32_t shares, std::int32_t first, std::int32_t last, Progress* progress,
                  WorkerTeam* team, std::vector<std::optional<ColorCache>>* caches,
                  MapRows mapRows) {
    const std::int32_t rows = last - first;
    const std::int32_t threads = team != nullptr ? shares : 1;
    const std::size_t workers = team != nullptr ? std::size_t(team->Helpers()) + 1 : 1;
    if (caches != nullptr && caches->size() < workers)
        caches->resize(workers);
    auto cacheOf = [caches](int worker) -> ColorCache* {
        if (caches == nullptr)
            return nullptr;
        std::optional<ColorCache>& cache = (*caches)[std::size_t(worker)];
        if (!cache)
            cache.emplace();
        return &*cache;
    };
    if (threads <= 1) {
        mapRows(Share{first, last, progress}, cacheOf(0));
        return;
    }
    // A failure in a share (out of memory) is rethrown by Run, after every share has ended.
    const std::int32_t share = (rows + threads - 1) / threads;
    team->Run((rows + share - 1) / share, [&](std::int32_t index, int worker) {
        const std::int32_t from = first + index * share;
        mapRows(Share{from, std::min(last, from + share), index == 0 ? progress : nullptr},
                cacheOf(worker));
    });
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

// The colour mapped last and its index, from row to row.
struct LastColor {
    TColor color = kNoColor;
    std::uint8_t index = 0;
};

// One row of w direct-colour pixels into d, colorAt(x) giving pixel x's colour; each pixel of
// the 24-bit and the whole-byte 32-bit layouts gets a loop of its own from this template. Land
// and water come in long runs of one colour, across rows too (a tall, narrow picture's column):
// a pixel like the one before it takes its index without a look in the cache.
template <typename ColorAt>
void MapPixelRow(std::int32_t w, std::uint8_t* d, ColorCache& cache, const ColorMapper& mapper,
                 LastColor& lastColor, ColorAt colorAt) {
    TColor last = lastColor.color;
    std::uint8_t lastIndex = lastColor.index;
    for (std::int32_t x = 0; x < w; ++x) {
        const TColor c = colorAt(x);
        if (c != last) {
            last = c;
            lastIndex =
                cache.Get(static_cast<std::uint32_t>(c), [&] { return mapper.OfDirect(c); });
        }
        d[x] = lastIndex;
    }
    lastColor = {last, lastIndex};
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
    LastColor last;
    // The rows' places kept here, not read back from the rasters after every row's stores.
    const std::size_t srcStride = src.Stride(), outStride = out.Stride();
    const std::uint8_t* s = src.Row(share.first);
    std::uint8_t* d = out.Row(share.first + shift);
    for (std::int32_t y = share.first; y < share.last; ++y, s += srcStride, d += outStride) {
        ReportRow(share, y);
        if (bits == 24)
            MapPixelRow(w, d, cache, mapper, last, [s](std::int32_t x) {
                const std::uint8_t* p = s + 3 * std::size_t(x);
                return MakeColor(p[2], p[1], p[0]);
            });
        else if (bytewise)
            MapPixelRow(w, d, cache, mapper, last, [s, pr, pg, pb](std::int32_t x) {
                const std::uint8_t* p = s + 4 * std::size_t(x);
                return MakeColor(p[pr], p[pg], p[pb]);
            });
        else
            MapPixelRow(w, d, cache, mapper, last, [s, &src](std::int32_t x) {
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

PaletteMapping::~PaletteMapping() = default;
PaletteMapping::PaletteMapping(PaletteMapping&&) noexcept = default;
PaletteMapping& PaletteMapping::operator=(PaletteMapping&&) noexcept = default;

void PaletteMapping::MapRows(const RasterImage& band, std::int32_t first, std::int32_t last,
                             RasterImage& out, std::int32_t shift, Progress* progress) {
    if (band.IsEmpty() || first >= last)
        return;
    const std::int32_t shares = SharesFor(band.Width(), last - first, band.IsIndexed());
    // The team is started by the first band that is worth sharing, and kept for the next ones.
    if (!team_ && shares > 1)
        team_ = std::make_unique<WorkerTeam>(static_cast<int>(kMaxThreads - 1));
    if (band.IsIndexed()) {
        ForRowShares(shares, first, last, progress, team_.get(), nullptr,
                     [&](Share share, ColorCache*) {
                         MapIndexedRows(band, out, shift, lut_.data(), pairs_.data(), share);
                     });
    } else {
        ForRowShares(shares, first, last, progress, team_.get(), &caches_,
                     [&](Share share, ColorCache* cache) {
                         MapDirectRows(band, out, shift, mapper_, *cache, share);
                     });
    }
}

} // namespace tidemoor
