#include "model/editing/BlueWater.h"
#include "model/editing/BlueWaterRow.h"

#include "model/core/LittleEndian.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TIDEMOOR_HAVE_AVX2_PATH 1
#endif

namespace tidemoor {
namespace {

// The pass is defined column by column, but rows are contiguous in memory. Columns are taken in
// blocks that span about this many bytes of a row; every row of the block is processed before
// the next block. The sequence of progress positions stays exactly that of the column-by-column
// loop, each column's position reported once the block's rows done stand for that column's start.
constexpr std::int64_t kBlockBits = 8 * 4096;

// Columns per block: a multiple of 8 so blocks of 1- and 4-bit rows start on a byte.
std::int32_t BlockColumns(int bitsPerPixel) {
    return std::int32_t(std::max<std::int64_t>(8, kBlockBits / bitsPerPixel / 8 * 8));
}

constexpr bool IsBluishValue(std::uint32_t c) {
    return c - std::uint32_t(kBlueWaterLow) <= std::uint32_t(kBlueWaterHigh - kBlueWaterLow);
}

// Runs body(y, x0, x1) on every row of each column block in turn. Column x0 + k of a block of n
// columns is reported once k / n of the block's rows are done: the bar moves with the work, never
// ahead of it, and never more than one row of the block behind. A watcher is shown each row's
// piece before and after.
template <typename Body>
void ForEachPiece(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher, Body body) {
    const std::int32_t width = raster.Width();
    const std::int32_t height = raster.Height();
    const int bits = raster.BitsPerPixel();
    const std::int32_t step = BlockColumns(bits);
    std::vector<std::uint8_t> before;
    for (std::int32_t x0 = 0; x0 < width; x0 += std::min(step, width - x0)) {
        const std::int32_t x1 = x0 + std::min(step, width - x0);
        const std::int64_t columns = x1 - x0;
        std::int32_t due = x0; // the next column whose position is to be reported
        const std::size_t from = std::size_t(x0) * bits / 8;
        const std::size_t to = (std::size_t(x1) * bits + 7) / 8;
        for (std::int32_t y = 0; y < height; ++y) {
            while (due < x1 && std::int64_t(due - x0) * height <= std::int64_t(y) * columns)
                progress.SetPosition(due++);
            if (watcher == nullptr) {
                body(y, x0, x1);
                continue;
            }
            before.assign(raster.Row(y) + from, raster.Row(y) + to);
            try {
                body(y, x0, x1);
                watcher->Piece(y, x0, x1, before.data(), raster.Row(y) + from);
            } catch (...) {
                // The watcher holds what came before this piece; the piece gets its bytes back.
                std::copy(before.begin(), before.end(), raster.Row(y) + from);
                throw;
            }
        }
        while (due < x1)
            progress.SetPosition(due++);
    }
}

// Indexed rasters: each table index is decided once, then whole bytes (1, 2 or 8 pixels) are
// translated through a 256-entry table. The last byte of a row may hold padding bits past the
// width; those are kept as they were.
void PassIndexed(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher) {
    const int bits = raster.BitsPerPixel();
    const std::uint32_t blueIndex = raster.NearestIndex(clBlue);
    const std::uint32_t indexMask = (1u << bits) - 1;

    std::array<std::uint8_t, 256> translate{};
    const int perByte = 8 / bits;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t out = 0;
        for (int k = 0; k < perByte; ++k) {
            const int shift = 8 - bits * (k + 1);
            std::uint32_t index = (byte >> shift) & indexMask;
            if (IsBluish(raster.TableColor(index)))
                index = blueIndex;
            out |= (index & indexMask) << shift;
        }
        translate[byte] = std::uint8_t(out);
    }

    const std::int32_t width = raster.Width();
    ForEachPiece(raster, progress, watcher, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        const std::size_t firstByte = std::size_t(x0) * bits / 8;
        const std::size_t fullEnd = std::size_t(x1) * bits / 8; // bytes wholly inside the width
        const int tailPixels = int(std::int64_t(x1) * bits % 8) / bits;
        // High bits of the last byte hold the pixels before the width's end.
        const std::uint8_t tailMask =
            x1 == width && tailPixels != 0 ? std::uint8_t(0xFF00u >> (tailPixels * bits)) : 0;
        std::uint8_t* row = raster.Row(y);
        for (std::size_t i = firstByte; i < fullEnd; ++i)
            row[i] = translate[row[i]];
        if (tailMask != 0) {
            const std::uint8_t old = row[fullEnd];
            row[fullEnd] = std::uint8_t((old & ~tailMask) | (translate[old] & tailMask));
        }
    });
}

#if defined(__SSE2__)
// Five pixels a step, in the 15 low bytes of a 16-byte load; the 16th byte is stored back as it
// was. Lanes 0, 3, 6, 9 and 12 hold blue; shifting the register by one and two bytes brings each
// pixel's green and red into the same lane, and the decision is spread back to them after.
// Returns where the scalar loop takes over (fewer than 16 bytes before end).
std::uint8_t* Pass24Simd(std::uint8_t* p, const std::uint8_t* end) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi8(-1);
    const __m128i v50 = _mm_set1_epi8(50);
    const __m128i v51 = _mm_set1_epi8(51);
    const __m128i blueLanes = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    if (end - p < 16)
        return p;
    // The next load is issued before this store: a load overlapping a store still in flight
    // would wait for it. The byte they share is never changed by the store.
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    for (;;) {
        std::uint8_t* const next = p + 15;
        const bool more = end - next >= 16;
        const __m128i following =
            more ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(next)) : zero;
        // Land (all white) and water already pure need no work: maps are mostly both.
        const int white = _mm_movemask_epi8(_mm_cmpeq_epi8(b, ones));
        const int pure = _mm_movemask_epi8(_mm_cmpeq_epi8(b, blueLanes));
        if ((white & 0x7FFF) == 0x7FFF || (pure & 0x7FFF) == 0x7FFF) {
            p = next;
            if (!more)
                return p;
            b = following;
            continue;
        }
        const __m128i g = _mm_srli_si128(b, 1);
        const __m128i r = _mm_srli_si128(b, 2);
        // value >= 0x323200: blue 51 or more, or blue 50 and green 50 or more.
        const __m128i blueFrom51 = _mm_cmpeq_epi8(_mm_subs_epu8(v51, b), zero);
        const __m128i greenFrom50 = _mm_cmpeq_epi8(_mm_subs_epu8(v50, g), zero);
        const __m128i low =
            _mm_or_si128(blueFrom51, _mm_and_si128(_mm_cmpeq_epi8(b, v50), greenFrom50));
        // value > 0xFFFF00: blue and green 255 and red not 0.
        const __m128i high =
            _mm_andnot_si128(_mm_cmpeq_epi8(r, zero),
                             _mm_and_si128(_mm_cmpeq_epi8(b, ones), _mm_cmpeq_epi8(g, ones)));
        const __m128i hit = _mm_and_si128(_mm_andnot_si128(high, low), blueLanes);
        const __m128i pixel =
            _mm_or_si128(hit, _mm_or_si128(_mm_slli_si128(hit, 1), _mm_slli_si128(hit, 2)));
        // A hit pixel becomes blue 255, green 0, red 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_or_si128(_mm_andnot_si128(pixel, b), hit));
        p = next;
        if (!more)
            return p;
        b = following;
    }
}
#endif

#if defined(TIDEMOOR_HAVE_AVX2_PATH)
// The same step on two 16-byte lanes at once, ten pixels: the lanes load p and p + 15 (byte
// shifts stay within a lane). The low lane is stored first, so the byte both lanes hold takes the
// high lane's result. Chosen at run time on processors that have AVX2.
__attribute__((target("avx2"))) inline __m256i LoadLanes(const std::uint8_t* at) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 15)), 1);
}

__attribute__((target("avx2"))) std::uint8_t* Pass24Avx2(std::uint8_t* p, const std::uint8_t* end) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi8(-1);
    const __m256i v50 = _mm256_set1_epi8(50);
    const __m256i v51 = _mm256_set1_epi8(51);
    const __m256i blueLanes = _mm256_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0,
                                               -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0);
    constexpr std::uint32_t kPixelBytes = 0x7FFF7FFF;
    if (end - p < 31)
        return p;
    __m256i b = LoadLanes(p);
    for (;;) {
        std::uint8_t* const next = p + 30;
        const bool more = end - next >= 31;
        const __m256i following = more ? LoadLanes(next) : zero;
        const auto white = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, ones)));
        const auto pure = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, blueLanes)));
        if ((white & kPixelBytes) != kPixelBytes && (pure & kPixelBytes) != kPixelBytes) {
            const __m256i g = _mm256_srli_si256(b, 1);
            const __m256i r = _mm256_srli_si256(b, 2);
            const __m256i blueFrom51 = _mm256_cmpeq_epi8(_mm256_subs_epu8(v51, b), zero);
            const __m256i greenFrom50 = _mm256_cmpeq_epi8(_mm256_subs_epu8(v50, g), zero);
            const __m256i low = _mm256_or_si256(
                blueFrom51, _mm256_and_si256(_mm256_cmpeq_epi8(b, v50), greenFrom50));
            const __m256i high = _mm256_andnot_si256(
                _mm256_cmpeq_epi8(r, zero),
                _mm256_and_si256(_mm256_cmpeq_epi8(b, ones), _mm256_cmpeq_epi8(g, ones)));
            const __m256i hit = _mm256_and_si256(_mm256_andnot_si256(high, low), blueLanes);
            const __m256i pixel = _mm256_or_si256(
                hit, _mm256_or_si256(_mm256_slli_si256(hit, 1), _mm256_slli_si256(hit, 2)));
            const __m256i out = _mm256_or_si256(_mm256_andnot_si256(pixel, b), hit);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 15), _mm256_extracti128_si256(out, 1));
        }
        p = next;
        if (!more)
            return p;
        b = following;
    }
}

#endif

void Pass24(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher) {
    const detail::RowKernel kernel = detail::BestRowKernel();
    ForEachPiece(raster, progress, watcher, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        detail::BlueWaterRow24(raster.Row(y) + std::size_t(x0) * 3,
                               raster.Row(y) + std::size_t(x1) * 3, kernel);
    });
}

// 32 bits with three 8-bit channels (the usual masks, in any order): shifts alone decode a pixel.
bool HasByteChannels(const ChannelMasks& m) {
    for (std::uint32_t mask : {m.red, m.green, m.blue})
        if (mask == 0 || (mask >> std::countr_zero(mask)) != 0xFF)
            return false;
    return true;
}

void Pass32Bytes(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher) {
    const ChannelMasks& m = raster.Masks();
    const int rs = std::countr_zero(m.red);
    const int gs = std::countr_zero(m.green);
    const int bs = std::countr_zero(m.blue);
    const std::uint32_t blue = raster.EncodeDirect(clBlue);
    ForEachPiece(raster, progress, watcher, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        std::uint8_t* p = raster.Row(y) + std::size_t(x0) * 4;
        std::uint8_t* const end = raster.Row(y) + std::size_t(x1) * 4;
        for (; p != end; p += 4) {
            const std::uint32_t v = LoadU32(p);
            const std::uint32_t c =
                ((v >> rs) & 0xFF) | (((v >> gs) & 0xFF) << 8) | (((v >> bs) & 0xFF) << 16);
            if (IsBluishValue(c))
                StoreU32(p, blue);
        }
    });
}

// 16 bits, and 32 bits with other masks: each distinct stored value is decoded once. 16-bit
// values are remembered in a table of all 65536; 32-bit ones only while they repeat in a row.
void PassDirectCached(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher) {
    const std::uint32_t blue = raster.EncodeDirect(clBlue);
    enum : std::uint8_t { kUnknown, kStays, kBecomesBlue };
    std::vector<std::uint8_t> decided(raster.BitsPerPixel() == 16 ? 65536 : 0, kUnknown);
    std::uint32_t lastValue = 0;
    bool lastBluish = IsBluish(raster.DecodeDirect(0));
    auto bluish = [&](std::uint32_t v) {
        if (!decided.empty()) {
            if (decided[v] == kUnknown)
                decided[v] = IsBluish(raster.DecodeDirect(v)) ? kBecomesBlue : kStays;
            return decided[v] == kBecomesBlue;
        }
        if (v != lastValue) {
            lastValue = v;
            lastBluish = IsBluish(raster.DecodeDirect(v));
        }
        return lastBluish;
    };
    ForEachPiece(raster, progress, watcher, [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        for (std::int32_t x = x0; x < x1; ++x)
            if (bluish(raster.ReadRaw(x, y)))
                raster.WriteRaw(x, y, blue);
    });
}

} // namespace

void ApplyBlueWater(RasterImage& raster, Progress& progress, BlueWaterWatcher* watcher) {
    progress.SetMaximum(raster.Width());
    if (!raster.IsEmpty()) {
        if (raster.IsIndexed())
            PassIndexed(raster, progress, watcher);
        else if (raster.BitsPerPixel() == 24)
            Pass24(raster, progress, watcher);
        else if (raster.BitsPerPixel() == 32 && HasByteChannels(raster.Masks()))
            Pass32Bytes(raster, progress, watcher);
        else
            PassDirectCached(raster, progress, watcher);
    }
    progress.SetPosition(0);
}

namespace detail {

bool HasRowKernel(RowKernel kernel) {
    switch (kernel) {
    case RowKernel::Scalar: // NOLINT(bugprone-branch-clone): the next is alike in SSE2 builds only
        return true;
    case RowKernel::Sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case RowKernel::Avx2:
#if defined(TIDEMOOR_HAVE_AVX2_PATH)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

RowKernel BestRowKernel() {
    static const RowKernel best = HasRowKernel(RowKernel::Avx2)   ? RowKernel::Avx2
                                  : HasRowKernel(RowKernel::Sse2) ? RowKernel::Sse2
                                                                  : RowKernel::Scalar;
    return best;
}

void BlueWaterRow24(std::uint8_t* p, std::uint8_t* end, RowKernel kernel) {
    // The wide kernels stop short of the row's end; the narrower ones finish it.
#if defined(TIDEMOOR_HAVE_AVX2_PATH)
    if (kernel == RowKernel::Avx2)
        p = Pass24Avx2(p, end);
#endif
#if defined(__SSE2__)
    if (kernel != RowKernel::Scalar)
        p = Pass24Simd(p, end);
#endif
    // Stored blue, green, red: the colour value is blue << 16 | green << 8 | red.
    for (; p != end; p += 3) {
        const std::uint32_t c = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
        if (IsBluishValue(c)) {
            p[0] = 0xFF;
            p[1] = 0;
            p[2] = 0;
        }
    }
}

} // namespace detail
} // namespace tidemoor
