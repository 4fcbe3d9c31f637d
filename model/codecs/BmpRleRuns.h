#pragma once

// The run-length walk shared by the full decoder (a raster of the whole picture) and the preview
// (only the pixels a thumbnail samples, read from the file in bounded pieces).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tidemoor {

// Run-length input over bytes already in memory.
class RleSpanInput {
public:
    explicit RleSpanInput(std::span<const std::uint8_t> data) : data_(data) {}
    // Up to want bytes (fewer only at the end) made readable at Data(); returns how many.
    std::size_t Ensure(std::size_t want) { return std::min(want, data_.size() - pos_); }
    const std::uint8_t* Data() const { return data_.data() + pos_; }
    void Skip(std::size_t n) { pos_ += n; }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// Walks RLE8 (bitsPerPixel 8) or RLE4 (4) data from input and hands every run that lands inside
// width x height to sink(fileRow, x, count, indexOf): count pixels from x on file row fileRow
// (0 the first row the data describes), the k-th of them with table index indexOf(k). Runs that
// leave the picture are clipped; file rows only grow from one call to the next.
template <class Input, class Sink>
void WalkRle(Input& input, int bitsPerPixel, std::int64_t width, std::int64_t height, Sink&& sink) {
    const bool nibbles = bitsPerPixel == 4;
    // Positions only grow, by at most 255 a step, so 64 bits never overflow.
    std::int64_t x = 0;
    std::int64_t y = 0;

    auto put = [&](std::int64_t count, auto indexOf) {
        if (y < height && x < width)
            sink(y, x, std::min(count, width - x), indexOf);
        x += count;
    };

    while (y < height && input.Ensure(2) == 2) {
        const std::uint8_t count = input.Data()[0];
        const std::uint8_t value = input.Data()[1];
        input.Skip(2);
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
            if (input.Ensure(2) < 2)
                return;
            x += input.Data()[0];
            y += input.Data()[1];
            input.Skip(2);
            break;
        default: { // an absolute run of `value` indices, padded to a 16-bit boundary
            const std::size_t bytes = nibbles ? (std::size_t(value) + 1) / 2 : value;
            const std::size_t got = input.Ensure(bytes + (bytes & 1));
            const std::size_t have = std::min(bytes, got);
            const std::uint8_t* src = input.Data();
            const std::int64_t pixels =
                nibbles ? std::min<std::int64_t>(value, 2 * have) : std::int64_t(have);
            if (nibbles)
                put(pixels,
                    [src](std::int64_t k) { return (k & 1) ? src[k / 2] & 0xF : src[k / 2] >> 4; });
            else
                put(pixels, [src](std::int64_t k) { return src[k]; });
            input.Skip(got);
            break;
        }
        }
    }
}

} // namespace tidemoor
