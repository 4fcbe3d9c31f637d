/*
 * The picture is converted for display once, when it is set, so painting only draws the result.
 */
#include "ui/settings/PictureBox.h"

#include "ui/view/DisplayImage.h"

#include <QPainter>

#include <utility>

namespace tidemoor::ui {

void PictureBox::SetPicture(RasterImage picture) {
    picture_ = std::move(picture);
    display_ = ToDisplayImage(picture_);
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (display_.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), display_);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(fill_);
    // Shrunk by one because the pen would otherwise put the right and bottom edges outside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace tidemoor::ui
