#pragma once

#include "model/codecs/PicturePreview.h"
#include "model/core/RasterImage.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tidemoor::ui {

// The whole picture small enough for an area, by the open dialog's preview rule (PicturePreview.h):
// each overview pixel shows the picture pixel under its centre, no smoothing, one sample per
// overview pixel, so a huge map costs what the overview's pixels cost. An edit samples again only
// the overview pixels whose sample lies in the changed rectangle.
class OverviewImage {
public:
    // The picture (none: an empty image) for an area of this size.
    void Build(const RasterImage* picture, QSize area);
    // The picture's pixels changed inside rect (picture pixels).
    void Update(const RasterImage& picture, const QRect& rect);

    const QImage& Image() const { return image_; }
    QSize PictureSize() const { return picture_; }
    // The picture pixel shown at overview pixel at, which is clamped into the overview first.
    Point PictureAt(QPoint at) const;
    // The overview pixels that cover a rectangle of picture pixels, at least one pixel wide and
    // high where it meets the picture.
    QRect ToOverview(const QRect& rect) const;

private:
    void Sample(const RasterImage& picture, std::size_t i0, std::size_t i1, std::size_t j0,
                std::size_t j1);

    PreviewSamples samples_;
    QSize picture_;
    QImage image_;
};

} // namespace tidemoor::ui
