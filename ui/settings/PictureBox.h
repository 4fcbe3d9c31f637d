#pragma once

#include "model/core/RasterImage.h"

#include <QImage>
#include <QWidget>

namespace tidemoor::ui {

// A picture shown unscaled with its top-left corner at the control's; an empty box shows the
// background.
class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetPicture(RasterImage picture);
    const RasterImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RasterImage picture_;
    QImage display_;
};

// A rectangle filled with one colour and outlined in black: a legend swatch.
class Shape : public QWidget {
public:
    Shape(QColor fill, QWidget* parent = nullptr) : QWidget(parent), fill_(fill) {}
    QColor Fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

} // namespace tidemoor::ui
