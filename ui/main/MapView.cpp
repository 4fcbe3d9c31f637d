#include "ui/main/MapView.h"

#include "model/waves/MarkerIndex.h"
#include "ui/view/DisplayImage.h"
#include "ui/view/PlanTint.h"
#include "ui/view/WaveArrows.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace tidemoor::ui {
namespace {

// The half sizes of the pending point's cross and of the selected wave's square.
constexpr int kCrossHalf = 5;
constexpr int kSquareHalf = 7;

// A frame one pixel wide along the inside of rect.
void Frame(QPainter& painter, const QRect& rect, const QColor& colour) {
    painter.fillRect(rect.left(), rect.top(), rect.width(), 1, colour);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, colour);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height(), colour);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), colour);
}

} // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // The pointer readout follows every move, not only drags.
    setMouseTracking(true);
}

void MapView::SetPicture(const RasterImage* raster) {
    // The display image may refer to the old picture's bytes: it goes first.
    ForgetComposed();
    display_ = QImage();
    picture_ = raster;
    if (picture_ != nullptr)
        display_ = SharedDisplayImage(*picture_);
    update();
}

void MapView::PixelsChanged(const QRect& rect) {
    if (picture_ == nullptr || rect.isEmpty())
        return;
    ForgetComposed();
    UpdateDisplayImage(display_, *picture_, rect);
    update(RepaintRect(rect));
}

void MapView::StrayChanged(const QRect& rect) {
    if (arrows_ != nullptr && picture_ != nullptr && !rect.isEmpty()) {
        ForgetComposed();
        update(RepaintRect(rect));
    }
}

void MapView::ForgetComposed() {
    composed_ = QImage();
    composedRect_ = QRect();
}

QRect MapView::RepaintRect(const QRect& rect) const {
    const QRect target = PictureRect();
    if (target.isEmpty())
        return {};
    const ViewScale scale = Scale();
    return (arrows_ != nullptr ? ArrowReach(scale, rect) : scale.ToView(rect)) & target;
}

void MapView::SetTint(const document::CleanPreview* preview) {
    if (preview == tint_)
        return;
    tint_ = preview;
    update();
}

void MapView::TintRowsChanged(int top, int bottom) {
    if (tint_ == nullptr || picture_ == nullptr)
        return;
    // Rows past the picture (a whole new plan says "every row") would overflow the scale.
    top = std::max(top, 0);
    bottom = std::min(bottom, picture_->Height());
    if (top >= bottom)
        return;
    update(Scale().ToView(QRect(0, top, picture_->Width(), bottom - top)) & PictureRect());
}

void MapView::SetArrows(const MarkerIndex* markers) {
    if (markers == arrows_)
        return;
    ForgetComposed();
    arrows_ = markers;
    update();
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
    update(MarkRect(mark_, kCrossHalf));
    mark_ = pixel;
    update(MarkRect(mark_, kCrossHalf));
}

void MapView::SetSelectionMark(std::optional<Point> pixel) {
    if (pixel == selectionMark_)
        return;
    update(MarkRect(selectionMark_, kSquareHalf));
    selectionMark_ = pixel;
    update(MarkRect(selectionMark_, kSquareHalf));
}

QRect MapView::MarkRect(const std::optional<Point>& pixel, int half) const {
    if (!pixel || PictureRect().isEmpty())
        return {};
    // Centred on the middle of the view pixels that show the marked pixel.
    return QRect(Scale().Centre(*pixel) - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1));
}

void MapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintPicture(painter, event->rect());
    if (const QRect exposed = event->rect() & PictureRect(); tint_ != nullptr && !exposed.isEmpty())
        painter.drawImage(exposed.topLeft(), PlanTint(*tint_, exposed, Scale()));
    const QRect square = MarkRect(selectionMark_, kSquareHalf);
    if (square.intersects(event->rect())) {
        // Yellow between black: it shows on land, water, paths and arrows alike.
        Frame(painter, square, Qt::black);
        Frame(painter, square.adjusted(1, 1, -1, -1), Qt::yellow);
        Frame(painter, square.adjusted(2, 2, -2, -2), Qt::black);
    }
    const QRect mark = MarkRect(mark_, kCrossHalf);
    if (mark.intersects(event->rect())) {
        const QPoint c = mark.center();
        // Black under white, so it shows on land and on water alike.
        for (const auto& [colour, width] : {std::pair{Qt::black, 3}, std::pair{Qt::white, 1}}) {
            painter.setPen(QPen(colour, width));
            painter.drawLine(c.x() - kCrossHalf, c.y(), c.x() + kCrossHalf, c.y());
            painter.drawLine(c.x(), c.y() - kCrossHalf, c.x(), c.y() + kCrossHalf);
        }
    }
}

void MapView::PaintPicture(QPainter& painter, const QRect& rect) {
    const QRect exposed = rect & PictureRect();
    if (exposed.isEmpty())
        return;
    const ViewScale scale = Scale();
    if (arrows_ == nullptr || arrows_->Count() == 0) {
        if (scale.IsIdentity())
            painter.drawImage(exposed.topLeft(), display_, exposed);
        else
            painter.drawImage(exposed.topLeft(), ScaledBlock(exposed, scale));
        return;
    }
    if (!composedRect_.isNull() && composedPicture_ == PictureRect() &&
        composedRect_.contains(exposed)) {
        painter.drawImage(exposed.topLeft(), composed_,
                          exposed.translated(-composedRect_.topLeft()));
        return;
    }
    // The arrows go into a copy of the exposed part, which is then drawn at once: far cheaper than
    // thousands of small drawings.
    QImage block;
    if (scale.IsIdentity()) {
        block = ArrowCanvas(exposed.size());
        QPainter copy(&block);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.drawImage(QPoint(0, 0), display_, exposed);
    } else {
        block = ScaledBlock(exposed, scale);
    }
    DrawWaveArrows(block, exposed.topLeft(), scale, *arrows_);
    composed_ = block;
    composedRect_ = exposed;
    composedPicture_ = PictureRect();
    painter.drawImage(exposed.topLeft(), block);
}

QImage MapView::ArrowCanvas(QSize size) {
    // Kept from one repaint to the next: a new image of this size each time would cost more in
    // fresh memory pages than the arrows do.
    if (arrowBuffer_.width() < size.width() || arrowBuffer_.height() < size.height()) {
        // The composed view may lie in the old buffer.
        ForgetComposed();
        arrowBuffer_ = QImage(size.expandedTo(arrowBuffer_.size()), QImage::Format_RGB32);
    }
    return QImage(arrowBuffer_.bits(), size.width(), size.height(), arrowBuffer_.bytesPerLine(),
                  QImage::Format_RGB32);
}

QImage MapView::ScaledBlock(const QRect& exposed, const ViewScale& scale) const {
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
    return block;
}

void MapView::mousePressEvent(QMouseEvent* event) {
    if (onMouseDown)
        onMouseDown(event);
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove)
        onMouseMove(event);
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouseUp)
        onMouseUp(event);
}

} // namespace tidemoor::ui
