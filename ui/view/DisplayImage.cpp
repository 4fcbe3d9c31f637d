#include "ui/view/DisplayImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tidemoor::ui {
namespace {

// An indexed raster's table padded to 2^bits entries: an index past the table reads as black.
QList<QRgb> PaddedTable(const RasterImage& raster) {
    const int size = 1 << raster.BitsPerPixel();
    QList<QRgb> table(size, ToQRgb(clBlack));
    for (std::size_t i = 0; i < raster.ColorTable().size(); ++i)
        table[qsizetype(i)] = ToQRgb(raster.ColorTable()[i]);
    return table;
}

// Rows whose stored bytes Qt reads as they are (1-bit MSB first, 8-bit indices, 24-bit blue,
// green, red): copied, and only the colour table added.
QImage CopyRows(const RasterImage& raster, QImage::Format format) {
    QImage image(raster.Width(), raster.Height(), format);
    const std::size_t bytes = std::min<std::size_t>(raster.Stride(), image.bytesPerLine());
    for (std::int32_t y = 0; y < raster.Height(); ++y)
        std::memcpy(image.scanLine(y), raster.Row(y), bytes);
    if (raster.IsIndexed())
        image.setColorTable(PaddedTable(raster));
    return image;
}

QImage FromFourBit(const RasterImage& raster) {
    QImage image(raster.Width(), raster.Height(), QImage::Format_Indexed8);
    image.setColorTable(PaddedTable(raster));
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        uchar* out = image.scanLine(y);
        for (std::int32_t x = 0; x < raster.Width(); ++x)
            out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
    }
    return image;
}

// 16-bit values go through a table of all 65536 decoded colours, built with the raster's own
// decoding, so the display cannot disagree with ReadPixel.
QImage FromSixteenBit(const RasterImage& raster) {
    std::vector<QRgb> decoded(65536);
    for (std::uint32_t v = 0; v < decoded.size(); ++v)
        decoded[v] = ToQRgb(raster.DecodeDirect(v));
    QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < raster.Width(); ++x, in += 2)
            out[x] = decoded[std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8)];
    }
    return image;
}

QImage FromThirtyTwoBit(const RasterImage& raster) {
    QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
    const bool qtLayout = raster.Masks() == kDefaultMasks32;
    for (std::int32_t y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < raster.Width(); ++x, in += 4) {
            const std::uint32_t v = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) |
                                    (std::uint32_t(in[2]) << 16) | (std::uint32_t(in[3]) << 24);
            // The usual masks are Qt's own layout but for the unused top byte, which Qt wants
            // opaque.
            out[x] = qtLayout ? (v | 0xFF000000u) : ToQRgb(raster.DecodeDirect(v));
        }
    }
    return image;
}

} // namespace

QImage ToDisplayImage(const RasterImage& raster) {
    if (raster.IsEmpty())
        return {};
    switch (raster.BitsPerPixel()) {
    case 1:
        return CopyRows(raster, QImage::Format_Mono);
    case 4:
        return FromFourBit(raster);
    case 8:
        return CopyRows(raster, QImage::Format_Indexed8);
    case 16:
        return FromSixteenBit(raster);
    case 24:
        return CopyRows(raster, QImage::Format_BGR888);
    default:
        return FromThirtyTwoBit(raster);
    }
}

QImage SharedDisplayImage(const RasterImage& raster) {
    if (raster.IsEmpty() || raster.BitsPerPixel() != 24)
        return ToDisplayImage(raster);
    // Rows are whole 32-bit words apart, as Qt requires of an external buffer.
    return QImage(raster.Row(0), raster.Width(), raster.Height(), qsizetype(raster.Stride()),
                  QImage::Format_BGR888);
}

} // namespace tidemoor::ui
