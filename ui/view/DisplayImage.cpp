#include "ui/view/DisplayImage.h"

#include "model/core/LittleEndian.h"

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

// The formats Qt cannot read as stored, converted inside area (picture pixels, inside the
// picture) into an image of the picture's size.
void FourBitArea(const RasterImage& raster, QImage& image, const QRect& area) {
    for (std::int32_t y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        uchar* out = image.scanLine(y);
        for (std::int32_t x = area.left(); x <= area.right(); ++x)
            out[x] = (x & 1) ? (in[x >> 1] & 0x0F) : (in[x >> 1] >> 4);
    }
}

// 16-bit values go through a table of all 65536 decoded colours, built with the raster's own
// decoding, so the display cannot disagree with ReadPixel. A small area decodes its pixels one by
// one instead: building the table costs more than a wave's few hundred pixels.
void SixteenBitArea(const RasterImage& raster, QImage& image, const QRect& area) {
    const std::int64_t pixels = std::int64_t(area.width()) * area.height();
    std::vector<QRgb> decoded(pixels > 65536 ? 65536 : 0);
    for (std::uint32_t v = 0; v < decoded.size(); ++v)
        decoded[v] = ToQRgb(raster.DecodeDirect(v));
    for (std::int32_t y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* in = raster.Row(y) + std::size_t(area.left()) * 2;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = area.left(); x <= area.right(); ++x, in += 2) {
            const std::uint32_t v = LoadU16(in);
            out[x] = decoded.empty() ? ToQRgb(raster.DecodeDirect(v)) : decoded[v];
        }
    }
}

void ThirtyTwoBitArea(const RasterImage& raster, QImage& image, const QRect& area) {
    const bool qtLayout = raster.Masks() == kDefaultMasks32;
    for (std::int32_t y = area.top(); y <= area.bottom(); ++y) {
        const std::uint8_t* in = raster.Row(y) + std::size_t(area.left()) * 4;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = area.left(); x <= area.right(); ++x, in += 4) {
            const std::uint32_t v = LoadU32(in);
            // The usual masks are Qt's own layout but for the unused top byte, which Qt wants
            // opaque.
            out[x] = qtLayout ? (v | 0xFF000000u) : ToQRgb(raster.DecodeDirect(v));
        }
    }
}

// Converts area of the raster into image; false for the formats Qt reads as stored.
bool ConvertArea(const RasterImage& raster, QImage& image, const QRect& area) {
    switch (raster.BitsPerPixel()) {
    case 4:
        FourBitArea(raster, image, area);
        return true;
    case 16:
        SixteenBitArea(raster, image, area);
        return true;
    case 32:
        ThirtyTwoBitArea(raster, image, area);
        return true;
    default:
        return false;
    }
}

QImage Converted(const RasterImage& raster) {
    const bool indexed = raster.BitsPerPixel() == 4;
    QImage image(raster.Width(), raster.Height(),
                 indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (indexed)
        image.setColorTable(PaddedTable(raster));
    ConvertArea(raster, image, QRect(0, 0, raster.Width(), raster.Height()));
    return image;
}

} // namespace

QImage ToDisplayImage(const RasterImage& raster) {
    if (raster.IsEmpty())
        return {};
    switch (raster.BitsPerPixel()) {
    case 1:
        return CopyRows(raster, QImage::Format_Mono);
    case 8:
        return CopyRows(raster, QImage::Format_Indexed8);
    case 24:
        return CopyRows(raster, QImage::Format_BGR888);
    default:
        return Converted(raster);
    }
}

QImage SharedDisplayImage(const RasterImage& raster) {
    if (raster.IsEmpty())
        return {};
    const int bits = raster.BitsPerPixel();
    if (bits != 1 && bits != 8 && bits != 24)
        return Converted(raster);
    const QImage::Format format = bits == 1   ? QImage::Format_Mono
                                  : bits == 8 ? QImage::Format_Indexed8
                                              : QImage::Format_BGR888;
    // Rows are whole 32-bit words apart, as Qt requires of an external buffer. Qt takes a buffer
    // it may write to so that the colour table can be set without copying the pixels; nothing
    // draws into this image.
    QImage image(const_cast<uchar*>(raster.Row(0)), raster.Width(), raster.Height(),
                 qsizetype(raster.Stride()), format);
    if (raster.IsIndexed())
        image.setColorTable(PaddedTable(raster));
    return image;
}

void UpdateDisplayImage(QImage& display, const RasterImage& raster, const QRect& rect) {
    const QRect area = rect & QRect(0, 0, raster.Width(), raster.Height());
    if (area.isEmpty() || display.size() != QSize(raster.Width(), raster.Height()))
        return;
    // An edit may have given the table new entries (held only by the pixels it wrote), and its
    // undo taken them back.
    if (raster.IsIndexed() && display.colorCount() != 0) {
        const QList<QRgb> table = PaddedTable(raster);
        if (display.colorTable() != table)
            display.setColorTable(table);
    }
    ConvertArea(raster, display, area);
}

} // namespace tidemoor::ui
