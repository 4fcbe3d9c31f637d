#pragma once

#include "model/core/RasterImage.h"
#include "ui/overview/OverviewImage.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace tidemoor::ui {

// The picture area of the overview: the whole picture (OverviewImage) with the main view's
// visible rectangle over it. A press or a drag asks for the main view to be centred on the picture
// pixel under the pointer; the wheel is passed on to scroll the main view.
class OverviewArea : public QWidget {
    Q_OBJECT

public:
    explicit OverviewArea(QWidget* parent = nullptr);

    void SetPicture(const RasterImage* picture);
    void PixelsChanged(const QRect& rect);
    // The main view's visible part, in picture pixels.
    void SetVisibleRect(const QRect& rect);
    const OverviewImage& Overview() const { return overview_; }
    QRect VisibleRect() const { return visible_; }

    QSize sizeHint() const override { return {256, 256}; }

signals:
    void centreRequested(Point picturePixel);
    void wheelTurned(QPoint angleDelta);
    // The picture pixel under the pointer, or none.
    void pointerMoved(std::optional<Point> picturePixel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    const RasterImage* picture_ = nullptr;
    OverviewImage overview_;
    QRect visible_;
};

// The tool window "Overview": the area and a status line. Closing it only hides it; its size is
// kept while the program runs.
class OverviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit OverviewWindow(QWidget* parent = nullptr);

    void SetStatus(const QString& text);

    OverviewArea* Area = nullptr;
    QLabel* Status = nullptr;
};

} // namespace tidemoor::ui
