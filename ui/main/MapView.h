#pragma once

#include "model/RasterImage.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace tidemoor::ui {

// The map view: shows its own copy of the working raster, scaled to the largest rectangle of
// the same proportions that fits the view, anchored at the top-left corner. The rest shows the
// window's background.
class MapView : public QWidget {
public:
    explicit MapView(QWidget* parent = nullptr);

    // Replaces the picture with a copy of raster (or none), and repaints.
    void SetPicture(const RasterImage* raster);
    const std::optional<RasterImage>& Picture() const { return picture_; }
    const QImage& DisplayImage() const { return display_; }

    // Where the picture lands in the view at the current size.
    QRect PictureRect() const;

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::optional<RasterImage> picture_;
    QImage display_;
};

} // namespace tidemoor::ui
