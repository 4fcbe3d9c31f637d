#include "model/editing/HeldIndices.h"

#include "model/core/ThreadStart.h"
#include "model/core/WorkerTeam.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tidemoor {
namespace {

// What a share of the rows holds: each byte value of the rows' whole bytes, and the indices of
// the pixels of each row's last byte that shares its bits with the padding.
struct Seen {
    std::array<bool, 256> bytes{};
    std::array<bool, 256> tail{};
};

// Marks the byte values of n bytes. A map is mostly long runs of one index: eight bytes that
// repeat the last one seen are passed over with one comparison.
void MarkBytes(const std::uint8_t* s, std::size_t n, std::array<bool, 256>& seen) {
    if (n == 0)
        return;
    std::uint64_t run = 0x0101010101010101ULL * s[0];
    seen[s[0]] = true;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, s + i, 8);
        if (v == run)
            continue;
        for (std::size_t k = 0; k < 8; ++k)
            seen[s[i + k]] = true;
        run = 0x0101010101010101ULL * s[i + 7];
    }
    for (; i < n; ++i)
        seen[s[i]] = true;
}

void MarkRows(const RasterImage& raster, std::int32_t first, std::int32_t last, Seen& seen) {
    const int bits = raster.BitsPerPixel();
    const std::size_t whole = std::size_t(raster.Width()) * std::size_t(bits) / 8;
    const auto tailFrom = static_cast<std::int32_t>(whole * 8 / std::size_t(bits));
    for (std::int32_t y = first; y < last; ++y) {
        MarkBytes(raster.Row(y), whole, seen.bytes);
        for (std::int32_t x = tailFrom; x < raster.Width(); ++x)
            seen.tail[raster.ReadRaw(x, y)] = true;
    }
}

// Rows to a thread at least: fewer would cost more to start than they take to read.
constexpr std::int64_t kPixelsPerThread = std::int64_t(1) << 22;

} // namespace

std::bitset<256> HeldIndices(const RasterImage& raster) {
    std::bitset<256> held;
    if (!raster.IsIndexed() || raster.IsEmpty())
        return held;
    const std::int32_t rows = raster.Height();
    const std::int32_t threads = ThreadsFor(std::int64_t(raster.Width()) * rows, kPixelsPerThread,
                                            std::min<std::int64_t>(16, rows));
    const std::int32_t share = (rows + threads - 1) / threads;
    std::vector<Seen> seen(static_cast<std::size_t>(threads));
    auto mark = [&](std::int32_t index) {
        const std::int32_t from = index * share;
        MarkRows(raster, from, std::min(rows, from + share), seen[std::size_t(index)]);
    };
    // A share whose helper cannot start is marked on this thread: the indices are the same.
    WorkerTeam team(threads - 1);
    team.Run((rows + share - 1) / share, [&](std::int32_t index, int) { mark(index); });

    const int bits = raster.BitsPerPixel();
    for (const Seen& s : seen)
        for (std::uint32_t b = 0; b < 256; ++b) {
            if (s.tail[b])
                held.set(b);
            if (!s.bytes[b])
                continue;
            switch (bits) {
            case 8:
                held.set(b);
                break;
            case 4:
                held.set(b >> 4);
                held.set(b & 0xF);
                break;
            default:
                if (b != 0)
                    held.set(1);
                if (b != 0xFF)
                    held.set(0);
            }
        }
    return held;
}

} // namespace tidemoor
