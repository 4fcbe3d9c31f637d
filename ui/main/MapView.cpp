#include "ui/main/MapView.h"

#include "ui/view/DisplayImage.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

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
    update(Scale().ToView(rect) & target);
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

ViewScale MapView::Scale() const {
    return ViewScale(display_.size(), PictureRect().size());
}

void MapView::SetMark(std::optional<Point> pixel) {
    if (pixel == mark_)
        return;
    update(MarkRect());
    mark_ = pixel;
    update(MarkRect());
}

QRect MapView::MarkRect() const {
    if (!mark_ || PictureRect().isEmpty())
        return {};
    // A cross of 11 view pixels on the middle of those that show the marked pixel.
    return QRect(Scale().Centre(*mark_) - QPoint(5, 5), QSize(11, 11));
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
    const QRect exposed = rect & PictureRect();
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    const ViewScale scale = Scale();
    if (scale.IsIdentity())
        painter.drawImage(exposed.topLeft(), display_, exposed);
    else
        PaintScaled(painter, exposed, scale);
}

void MapView::PaintScaled(QPainter& painter, const QRect& exposed, const ViewScale& scale) {
    // Only the picture pixels under the exposed rectangle are read, in Qt's 32-bit colours, and
    // each view pixel takes the one the scale gives it: Qt's own scaling samples pixel centres,
    // which would show a different pixel than a click there edits. Zoomed in, every one of them
    // shows and they are converted at once; zoomed out, only the rows that show are.
    const QRect source = scale.ToPicture(exposed);
    const bool atOnce =
        qint64(source.width()) * source.height() <= qint64(exposed.width()) * exposed.height();
    const QImage converted =
        atOnce ? display_.copy(source).convertToFormat(QImage::Format_RGB32) : QImage();
    std::vector<int> columns(std::size_t(exposed.width()));
    for (int i = 0; i < exposed.width(); ++i)
        columns[std::size_t(i)] = scale.PictureX(exposed.left() + i) - source.left();
    QImage block(exposed.size(), QImage::Format_RGB32);
    const std::size_t rowBytes = std::size_t(exposed.width()) * sizeof(QRgb);
    QImage line;
    int lastRow = -1;
    for (int j = 0; j < exposed.height(); ++j) {
        auto* out = reinterpret_cast<QRgb*>(block.scanLine(j));
        const int row = scale.PictureY(exposed.top() + j);
        if (row == lastRow) {
            std::memcpy(out, block.constScanLine(j - 1), rowBytes);
            continue;
        }
        lastRow = row;
        if (!atOnce)
            line = display_.copy(source.left(), row, source.width(), 1)
                       .convertToFormat(QImage::Format_RGB32);
        const auto* in = reinterpret_cast<const QRgb*>(
            atOnce ? converted.constScanLine(row - source.top()) : line.constScanLine(0));
        for (int i = 0; i < exposed.width(); ++i)
            out[i] = in[columns[std::size_t(i)]];
    }
    painter.drawImage(exposed.topLeft(), block);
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
