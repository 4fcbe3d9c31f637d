// The test picture of the in-process figures: a noisy bluish river and a round lake on white
// land, 24 bits, as bench/peers/make_picture.py draws it for the whole-process comparison (the
// same shapes; the noise comes from another generator). Seeded: every run sees the same picture.
#pragma once

#include "model/codecs/BmpCodec.h"
#include "model/core/RasterImage.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace tidemoor::bench {

inline RasterImage RiverPicture(std::int32_t width, std::int32_t height) {
    RasterImage r(width, height, 24);
    std::mt19937 random(7);
    const double w = width, h = height, pi = std::numbers::pi;
    const double lx = w * 0.25, ly = h * 0.35, lr = std::min(w, h) * 0.12;
    for (std::int32_t y = 0; y < height; ++y) {
        const double centre = w * (0.55 + 0.18 * std::sin(2 * pi * y / (0.7 * h)));
        const double half = w * (0.035 + 0.012 * std::sin(2 * pi * y / (0.23 * h)));
        std::uint8_t* p = r.Row(y);
        for (std::int32_t x = 0; x < width; ++x, p += 3) {
            const bool water =
                std::abs(x - centre) < half || (x - lx) * (x - lx) + (y - ly) * (y - ly) < lr * lr;
            if (!water) {
                p[0] = p[1] = p[2] = 0xFF;
                continue;
            }
            const std::uint32_t noise = random();
            p[0] = std::uint8_t(150 + noise % 100);       // blue
            p[1] = std::uint8_t(40 + (noise >> 8) % 150); // green
            p[2] = std::uint8_t((noise >> 16) % 120);     // red
        }
    }
    return r;
}

// The picture as a 24-bit BMP file, bottom row first.
inline std::vector<std::uint8_t> Bmp24(const RasterImage& r) {
    std::vector<std::uint8_t> file =
        BmpHead({.width = r.Width(), .height = r.Height(), .bitsPerPixel = 24}, {}, true);
    AppendBmpRows(file, r);
    return file;
}

} // namespace tidemoor::bench
