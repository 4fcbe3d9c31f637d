/*
 * Draws the reduced picture with the visible rectangle over it and turns mouse input into signals.
 * Nothing here moves the main view: the outline changes only when SetVisibleRect is called. The
 * area keeps a bare pointer to the picture and reads it again on resizing and on pixel changes, so
 * SetPicture must replace it before the picture goes away.
 */
#include "ui/overview/OverviewWindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace tidemoor::ui {

OverviewArea::OverviewArea(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held, and hovering would report no
    // pixel.
    setMouseTracking(true);
    setMinimumSize(32, 32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void OverviewArea::SetPicture(const RasterImage* picture) {
    picture_ = picture;
    overview_.Build(picture, size());
    update();
}

void OverviewArea::PixelsChanged(const QRect& rect) {
    if (picture_ == nullptr)
        return;
    overview_.Update(*picture_, rect);
    update(overview_.ToOverview(rect));
}

void OverviewArea::SetVisibleRect(const QRect& rect) {
    if (rect == visible_)
        return;
    visible_ = rect;
    update();
}

void OverviewArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (overview_.Image().isNull())
        return;
    painter.drawImage(QPoint(0, 0), overview_.Image());
    const QRect visible = overview_.ToOverview(visible_);
    if (visible.isEmpty())
        return;
    // Two outlines, dark and light, so the rectangle shows on land and on water alike.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel pen covers one column and row more than the rectangle's size. For columns 10 to
    // 14 the dark outline runs from 9 to 15 and the light one from 10 to 14.
    painter.drawRect(visible.adjusted(-1, -1, 0, 0));
    painter.setPen(QPen(QColor(255, 200, 0), 1));
    painter.drawRect(visible.adjusted(0, 0, -1, -1));
}

void OverviewArea::resizeEvent(QResizeEvent*) {
    overview_.Build(picture_, size());
}

void OverviewArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !overview_.Image().isNull())
        emit centreRequested(overview_.PictureAt(event->position().toPoint()));
}

void OverviewArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (overview_.Image().isNull())
        return;
    // A drag may leave the image: PictureAt clamps the position, so centring goes on along the
    // edge while the pointer is reported over no pixel.
    if (event->buttons() & Qt::LeftButton)
        emit centreRequested(overview_.PictureAt(at));
    const bool over = QRect(QPoint(0, 0), overview_.Image().size()).contains(at);
    emit pointerMoved(over ? std::optional<Point>(overview_.PictureAt(at)) : std::nullopt);
}

void OverviewArea::leaveEvent(QEvent*) {
    emit pointerMoved(std::nullopt);
}

void OverviewArea::wheelEvent(QWheelEvent* event) {
    emit wheelTurned(event->angleDelta());
    // Accepting stops Qt from passing the wheel on to the parent widget as well.
    event->accept();
}

OverviewWindow::OverviewWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(tr("Overview"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    Area = new OverviewArea(this);
    Status = new QLabel(this);
    Status->setWordWrap(true);
    layout->addWidget(Area, 1);
    layout->addWidget(Status);
}

void OverviewWindow::SetStatus(const QString& text) {
    Status->setText(text);
}

} // namespace tidemoor::ui
