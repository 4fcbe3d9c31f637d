#pragma once

#include "model/RasterImage.h"

#include <QImage>

namespace tidemoor::ui {

// The raster as Qt draws it. Every pixel shows the colour ReadPixel gives; the conversion works
// a row at a time and keeps the raster's own layout wherever Qt has a matching format, so it
// costs little more than a copy of the pixel bytes. An empty raster gives a null image.
QImage ToDisplayImage(const RasterImage& raster);

// The same picture, but for 24-bit rows, which Qt reads as they are stored, the image refers to
// the raster's bytes instead of copying them: it is then valid only while the raster lives
// unchanged. For a view that keeps its own raster this halves the memory of a big map.
QImage SharedDisplayImage(const RasterImage& raster);

// The colour value as Qt's opaque 0xAARRGGBB.
constexpr QRgb ToQRgb(TColor c) {
    return 0xFF000000u | (QRgb(RedOf(c)) << 16) | (QRgb(GreenOf(c)) << 8) | QRgb(BlueOf(c));
}

} // namespace tidemoor::ui
