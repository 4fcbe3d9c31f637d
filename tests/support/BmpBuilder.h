#pragma once

// Small BMP files built byte by byte in the tests, independent of the reader and writer.

#include "model/core/Color.h"
#include "model/core/RasterImage.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tidemoor::testing {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
// Low half first, so 0x00804020 is stored as 20 40 80 00.
inline void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

struct Info {
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t clrUsed = 0;
    std::uint32_t headerSize = 40;
    std::uint16_t planes = 1;
    ChannelMasks masks{}; // written into headers of 52 bytes and more
};

inline Bytes InfoHeader(const Info& i) {
    Bytes b;
    Put32(b, i.headerSize);
    Put32(b, std::uint32_t(i.width));
    // The cast keeps the two's complement bits: a height of -2 is stored as FE FF FF FF.
    Put32(b, std::uint32_t(i.height));
    Put16(b, i.planes);
    Put16(b, i.bits);
    Put32(b, i.compression);
    Put32(b, i.sizeImage);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, i.clrUsed);
    Put32(b, 0);
    if (i.headerSize >= 52) {
        Put32(b, i.masks.red);
        Put32(b, i.masks.green);
        Put32(b, i.masks.blue);
    }
    // A 108-byte header gets 56 zeros after the 52 bytes written; the max keeps a headerSize below
    // 40 from cutting off fields already written.
    b.resize(std::max<std::size_t>(b.size(), i.headerSize), 0);
    return b;
}

inline Bytes CoreHeader(std::uint16_t width, std::uint16_t height, std::uint16_t bits) {
    Bytes b;
    Put32(b, 12);
    Put16(b, width);
    Put16(b, height);
    Put16(b, 1);
    Put16(b, bits);
    return b;
}

inline Bytes Masks(ChannelMasks m) {
    Bytes b;
    Put32(b, m.red);
    Put32(b, m.green);
    Put32(b, m.blue);
    return b;
}

// Colour-table entries: blue, green, red and a zero byte each (three bytes for core headers).
inline Bytes Table(const std::vector<TColor>& colors, bool core = false) {
    Bytes b;
    for (TColor c : colors) {
        b.push_back(BlueOf(c));
        b.push_back(GreenOf(c));
        b.push_back(RedOf(c));
        if (!core)
            b.push_back(0);
    }
    return b;
}

// Rows as stored, each padded with zeros to the given stride.
inline Bytes Rows(const std::vector<Bytes>& rows, std::size_t stride) {
    Bytes b;
    for (const Bytes& r : rows) {
        b.insert(b.end(), r.begin(), r.end());
        // Each row ends up exactly stride bytes long: 6 bytes at stride 8 gain two zeros, and a
        // longer row is cut.
        b.resize(b.size() + stride - r.size(), 0);
    }
    return b;
}

struct FilePieces {
    Bytes header;
    Bytes masks;
    Bytes table;
    Bytes gap;
    Bytes pixels;
    std::optional<std::uint32_t> offBits; // default: where the pixels are put
};

inline Bytes Dib(const FilePieces& p) {
    Bytes b = p.header;
    for (const Bytes* part : {&p.masks, &p.table, &p.gap, &p.pixels})
        b.insert(b.end(), part->begin(), part->end());
    return b;
}

inline Bytes Bmp(const FilePieces& p) {
    const Bytes dib = Dib(p);
    // With a 40-byte header and an 8-byte table this is 62.
    const auto pixelsAt =
        std::uint32_t(14 + p.header.size() + p.masks.size() + p.table.size() + p.gap.size());
    Bytes b{'B', 'M'};
    Put32(b, std::uint32_t(14 + dib.size()));
    Put32(b, 0);
    // An explicit offBits changes this field alone; the pixels stay where they are.
    Put32(b, p.offBits.value_or(pixelsAt));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A 24-bit picture with the colour of each pixel from colorAt(x, y), stored bottom-up.
template <typename ColorAt>
Bytes Picture(std::int32_t width, std::int32_t height, ColorAt colorAt) {
    const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
    std::vector<Bytes> rows;
    for (std::int32_t y = height - 1; y >= 0; --y) {
        Bytes row;
        for (std::int32_t x = 0; x < width; ++x) {
            const TColor c = colorAt(x, y);
            row.insert(row.end(), {BlueOf(c), GreenOf(c), RedOf(c)});
        }
        rows.push_back(row);
    }
    return Bmp({.header = InfoHeader({.width = width, .height = height, .bits = 24}),
                .pixels = Rows(rows, stride)});
}

// The 24-bit BMP file of a picture's colours, whatever its own format.
inline Bytes Bmp24Of(const RasterImage& picture) {
    return Picture(picture.Width(), picture.Height(),
                   [&](std::int32_t x, std::int32_t y) { return picture.ReadPixel(x, y); });
}

} // namespace tidemoor::testing
