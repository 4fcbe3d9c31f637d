#pragma once

#include "model/core/RasterImage.h"

#include <QImage>
#include <QRect>

namespace tidemoor::ui {

// The raster as Qt draws it. Every pixel shows the colour ReadPixel gives; the conversion works
// a row at a time and keeps the raster's own layout wherever Qt has a matching format, so it
// costs little more than a copy of the pixel bytes. An empty raster gives a null image.
QImage ToDisplayImage(const RasterImage& raster);

// The same picture for a view that follows the raster's edits. Where Qt reads the rows as they
// are stored (1, 8 and 24 bits per pixel) the image refers to the raster's bytes instead of
// copying them, so a big map is held once; it is then valid only while the raster lives, and sees
// its pixel edits at once. Other formats are converted into an image of the view's own.
QImage SharedDisplayImage(const RasterImage& raster);

// After the raster's pixels changed inside rect (picture pixels): brings an image made by
// SharedDisplayImage up to date there, converting that rectangle only.
void UpdateDisplayImage(QImage& display, const RasterImage& raster, const QRect& rect);

// The colour value as Qt's opaque 0xAARRGGBB.
constexpr QRgb ToQRgb(TColor c) {
    return 0xFF000000u | (QRgb(RedOf(c)) << 16) | (QRgb(GreenOf(c)) << 8) | QRgb(BlueOf(c));
}

} // namespace tidemoor::ui
