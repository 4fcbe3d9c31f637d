#include "ui/main/MapView.h"

#include "ui/view/DisplayImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tidemoor::ui {

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // The pointer readout follows every move, not only drags.
    setMouseTracking(true);
}

void MapView::SetPicture(const RasterImage* raster) {
    // The display image may refer to the old picture's bytes: it goes first.
    display_ = QImage();
    picture_ = raster;
    if (picture_ != nullptr)
        display_ = SharedDisplayImage(*picture_);
    update();
}

void MapView::PixelsChanged(const QRect& rect) {
    if (picture_ == nullptr || rect.isEmpty())
        return;
    UpdateDisplayImage(display_, *picture_, rect);
    const QRect target = PictureRect();
    if (target.isEmpty())
        return;
    // The view pixels that show the changed picture pixels, rounded outwards.
    const double sx = double(target.width()) / display_.width();
    const double sy = double(target.height()) / display_.height();
    const QRect dirty(
        QPoint(int(std::floor(rect.left() * sx)), int(std::floor(rect.top() * sy))),
        QPoint(int(std::ceil((rect.right() + 1) * sx)), int(std::ceil((rect.bottom() + 1) * sy))));
    update(dirty & target);
}

QRect MapView::PictureRect() const {
    if (display_.isNull() || width() <= 0 || height() <= 0)
        return {};
    const qint64 iw = display_.width();
    const qint64 ih = display_.height();
    const qint64 vw = width();
    const qint64 vh = height();
    // Compare vw/iw with vh/ih without division; the narrower ratio decides.
    if (vw * ih <= vh * iw)
        return QRect(0, 0, int(vw), int(std::max<qint64>(1, (ih * vw + iw / 2) / iw)));
    return QRect(0, 0, int(std::max<qint64>(1, (iw * vh + ih / 2) / ih)), int(vh));
}

void MapView::SetMark(std::optional<Point> pixel) {
    if (pixel == mark_)
        return;
    update(MarkRect());
    mark_ = pixel;
    update(MarkRect());
}

QRect MapView::MarkRect() const {
    const QRect target = PictureRect();
    if (!mark_ || target.isEmpty())
        return {};
    // The centre of the marked pixel as the view shows it, and a cross of 11 view pixels.
    const double sx = double(target.width()) / display_.width();
    const double sy = double(target.height()) / display_.height();
    const QPoint centre(int(std::floor((mark_->x + 0.5) * sx)),
                        int(std::floor((mark_->y + 0.5) * sy)));
    return QRect(centre - QPoint(5, 5), QSize(11, 11));
}

void MapView::paintEvent(QPaintEvent* event) {
    PaintPicture(event->rect());
    const QRect mark = MarkRect();
    if (mark.intersects(event->rect())) {
        QPainter painter(this);
        const QPoint c = mark.center();
        // Black under white, so it shows on land and on water alike.
        for (const auto& [colour, width] : {std::pair{Qt::black, 3}, std::pair{Qt::white, 1}}) {
            painter.setPen(QPen(colour, width));
            painter.drawLine(c.x() - 5, c.y(), c.x() + 5, c.y());
            painter.drawLine(c.x(), c.y() - 5, c.x(), c.y() + 5);
        }
    }
}

void MapView::PaintPicture(const QRect& rect) {
    const QRect target = PictureRect();
    const QRect exposed = rect & target;
    if (exposed.isEmpty())
        return;
    // Only the picture pixels under the exposed rectangle are drawn, each as a whole block, so
    // a zoomed view stays crisp and costs no more than the visible part.
    const double sx = double(target.width()) / display_.width();
    const double sy = double(target.height()) / display_.height();
    const int x0 = std::clamp(int(std::floor(exposed.left() / sx)), 0, display_.width() - 1);
    const int y0 = std::clamp(int(std::floor(exposed.top() / sy)), 0, display_.height() - 1);
    const int x1 = std::clamp(int(std::ceil((exposed.right() + 1) / sx)), x0 + 1, display_.width());
    const int y1 =
        std::clamp(int(std::ceil((exposed.bottom() + 1) / sy)), y0 + 1, display_.height());
    const QRectF source(x0, y0, x1 - x0, y1 - y0);
    const QRectF dest(x0 * sx, y0 * sy, (x1 - x0) * sx, (y1 - y0) * sy);
    QPainter painter(this);
    painter.setClipRect(target);
    painter.drawImage(dest, display_, source);
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown)
        onMouseDown(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove)
        onMouseMove(event);
}

} // namespace tidemoor::ui
