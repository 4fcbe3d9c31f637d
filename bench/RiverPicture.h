// The test picture of the in-process figures: a noisy bluish river and a round lake on white
// land, 24 bits, as bench/peers/make_picture.py draws it for the whole-process comparison (the
// same shapes; the noise comes from another generator). Seeded: every run sees the same picture.
#pragma once

#include "model/RasterImage.h"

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
    const std::size_t stride = r.Stride();
    const std::size_t image = stride * std::size_t(r.Height());
    std::vector<std::uint8_t> b(54 + image, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(r.Width()));
    put32(22, std::uint32_t(r.Height()));
    b[26] = 1;
    b[28] = 24;
    put32(34, std::uint32_t(image));
    for (std::int32_t y = 0; y < r.Height(); ++y) {
        const std::uint8_t* row = r.Row(r.Height() - 1 - y);
        std::copy(row, row + stride, b.begin() + std::ptrdiff_t(54 + std::size_t(y) * stride));
    }
    return b;
}

} // namespace tidemoor::bench
