#pragma once

#include <cstdint>

namespace tidemoor {

// A colour value laid out 0x00BBGGRR: red in the low byte. Every colour a raster holds lies in
// 0x000000..0xFFFFFF; kNoColor (-1) is what reading outside a raster gives.
using TColor = std::int32_t;

inline constexpr TColor kNoColor = -1;

inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clGray = 0x808080;

constexpr std::uint8_t RedOf(TColor c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
constexpr std::uint8_t GreenOf(TColor c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(TColor c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}

// Squared distance over red, green and blue: the measure of nearness for every colour match.
constexpr int ColorDistance(TColor a, TColor b) {
    const int dr = int(RedOf(a)) - int(RedOf(b));
    const int dg = int(GreenOf(a)) - int(GreenOf(b));
    const int db = int(BlueOf(a)) - int(BlueOf(b));
    return dr * dr + dg * dg + db * db;
}

} // namespace tidemoor
