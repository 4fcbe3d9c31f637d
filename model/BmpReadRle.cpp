#include "model/BmpCodec.h"

#include <algorithm>
#include <array>

namespace tidemoor {

void DecodeRle(std::span<const std::uint8_t> data, int bitsPerPixel,
               const std::vector<TColor>& colorTable, bool topDown, RasterImage& out) {
    // Blue, green, red of every index; an index past the table is black.
    std::array<std::array<std::uint8_t, 3>, 256> bgr{};
    for (std::size_t i = 0; i < colorTable.size() && i < bgr.size(); ++i)
        bgr[i] = {BlueOf(colorTable[i]), GreenOf(colorTable[i]), RedOf(colorTable[i])};

    const std::int64_t width = out.Width();
    const std::int64_t height = out.Height();
    const bool nibbles = bitsPerPixel == 4;
    const std::size_t n = data.size();
    std::size_t i = 0;
    // Positions only grow, by at most 255 a step, so 64 bits never overflow.
    std::int64_t x = 0;
    std::int64_t y = 0;

    auto put = [&](std::int64_t count, auto indexOf) {
        if (y < height && x < width) {
            std::uint8_t* row = out.Row(static_cast<std::int32_t>(topDown ? y : height - 1 - y));
            const std::int64_t inside = std::min(count, width - x);
            for (std::int64_t k = 0; k < inside; ++k) {
                const auto& c = bgr[indexOf(k)];
                std::uint8_t* p = row + (x + k) * 3;
                p[0] = c[0];
                p[1] = c[1];
                p[2] = c[2];
            }
        }
        x += count;
    };

    while (y < height && n - i >= 2) {
        const std::uint8_t count = data[i];
        const std::uint8_t value = data[i + 1];
        i += 2;
        if (count != 0) {
            // An encoded run: one index, or two alternating nibbles, repeated.
            if (nibbles)
                put(count, [value](std::int64_t k) { return (k & 1) ? value & 0xF : value >> 4; });
            else
                put(count, [value](std::int64_t) { return value; });
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return;
        case 2: // delta: move right and up (down the file's rows)
            if (n - i < 2)
                return;
            x += data[i];
            y += data[i + 1];
            i += 2;
            break;
        default: { // an absolute run of `value` indices, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (std::size_t(value) + 1) / 2 : value;
            const std::size_t have = std::min(bytes, n - i);
            const std::uint8_t* src = data.data() + i;
            const std::int64_t pixels =
                nibbles ? std::min<std::int64_t>(value, 2 * have) : std::int64_t(have);
            if (nibbles)
                put(pixels,
                    [src](std::int64_t k) { return (k & 1) ? src[k / 2] & 0xF : src[k / 2] >> 4; });
            else
                put(pixels, [src](std::int64_t k) { return src[k]; });
            i += std::min(bytes + (bytes & 1), n - i);
            break;
        }
        }
    }
}

} // namespace tidemoor
