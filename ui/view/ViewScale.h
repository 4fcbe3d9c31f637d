#pragma once

#include "model/core/Geometry.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace tidemoor::ui {

// The one rule between the map view's pixels and the picture's. Along each axis, view pixel v
// shows picture pixel floor(v * picture / shown), where shown is the side the picture takes in
// the view; so picture pixel p covers the view pixels from ceil(p * shown / picture) up to the
// first of p + 1. A click edits the pixel the view shows under the pointer, and a repaint covers
// exactly the view pixels of the picture pixels that changed. In whole numbers throughout: a
// double would round differently on a 16384-pixel side.
class ViewScale {
public:
    // One view pixel per picture pixel.
    ViewScale() = default;
    // No picture shown (an empty shown size) is one view pixel per picture pixel as well.
    ViewScale(QSize picture, QSize shown) {
        if (shown.isEmpty() || picture.isEmpty())
            return;
        x_ = {picture.width(), shown.width()};
        y_ = {picture.height(), shown.height()};
    }

    bool IsIdentity() const { return x_.IsIdentity() && y_.IsIdentity(); }

    // The picture pixel a view pixel shows; left of, above or past the picture too.
    int PictureX(int view) const { return x_.ToPicture(view); }
    int PictureY(int view) const { return y_.ToPicture(view); }
    Point ToPicture(QPoint view) const { return {PictureX(view.x()), PictureY(view.y())}; }

    // The first view column (row) that shows picture column (row) p, or that would show it; p at
    // the picture's side gives the view's side.
    int ViewX(int picture) const { return x_.ToView(picture); }
    int ViewY(int picture) const { return y_.ToView(picture); }

    // The view pixels that show the picture pixels of rect (empty where none does, when the view
    // is smaller than the picture).
    QRect ToView(const QRect& picture) const {
        return QRect(QPoint(ViewX(picture.left()), ViewY(picture.top())),
                     QPoint(ViewX(picture.right() + 1) - 1, ViewY(picture.bottom() + 1) - 1));
    }
    // The picture pixels the view pixels of rect show.
    QRect ToPicture(const QRect& view) const {
        return QRect(QPoint(PictureX(view.left()), PictureY(view.top())),
                     QPoint(PictureX(view.right()), PictureY(view.bottom())));
    }
    // The view pixel in the middle of those that show the picture pixel (the first of them when
    // the pixel's share is a single one).
    QPoint Centre(Point picture) const { return {x_.Centre(picture.x), y_.Centre(picture.y)}; }

private:
    struct Axis {
        std::int64_t picture = 1;
        std::int64_t shown = 1;

        bool IsIdentity() const { return picture == shown; }
        int ToPicture(int view) const { return int(FloorDiv(view * picture, shown)); }
        int ToView(int p) const { return int(-FloorDiv(-p * shown, picture)); }
        int Centre(int p) const {
            const int first = ToView(p);
            const int count = ToView(p + 1) - first;
            return first + (count > 0 ? (count - 1) / 2 : 0);
        }
        // Rounded down, also for negative a (b > 0).
        static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
            return a >= 0 ? a / b : -((-a + b - 1) / b);
        }
    };
    Axis x_;
    Axis y_;
};

} // namespace tidemoor::ui
