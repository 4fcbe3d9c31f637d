#pragma once

#include "model/core/RasterImage.h"
#include "ui/view/ViewScale.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace tidemoor {
class MarkerIndex;
}
namespace tidemoor::document {
class CleanPreview;
}

namespace tidemoor::ui {

// The map view: shows the view's picture (kept by the map document), scaled to the largest
// rectangle of the same proportions that fits the view, anchored at the top-left corner, each
// picture pixel a block of whole view pixels. The rest shows the window's background.
class MapView : public QWidget {
public:
    explicit MapView(QWidget* parent = nullptr);

    // Shows raster (or none) from now on, and repaints. The raster must stay in place while it
    // is shown; a change of its pixels is told through PixelsChanged.
    void SetPicture(const RasterImage* raster);
    const RasterImage* Picture() const { return picture_; }
    // The shown raster's pixels changed inside rect (picture pixels): only that part is converted
    // again and repainted.
    void PixelsChanged(const QRect& rect);
    const QImage& DisplayImage() const { return display_; }

    // Where the picture lands in the view at the current size.
    QRect PictureRect() const;
    // The view's one rule between its pixels and the picture's (ViewScale): clicks, the mark,
    // repaints and the painting itself all go through it.
    ViewScale Scale() const;
    // The picture pixel a press at position (view pixels) lands on: the pixel the view shows
    // there; past the picture where the view shows none.
    Point ViewToPicture(QPoint position) const { return Scale().ToPicture(position); }

    // A picture pixel marked on top of the picture (the pending first point of a two-click
    // wave), or none. The mark is drawn over the view, never into the picture.
    void SetMark(std::optional<Point> pixel);
    std::optional<Point> Mark() const { return mark_; }
    // The wave selected in the list of waves, marked by a square of its own until the selection
    // changes; it can show together with the pending point's cross.
    void SetSelectionMark(std::optional<Point> pixel);
    std::optional<Point> SelectionMark() const { return selectionMark_; }

    // The markers whose arrows show over the picture (WaveArrows.h), or none. The index must
    // stay in place and follow the shown picture while it is set.
    void SetArrows(const MarkerIndex* markers);
    bool ShowsArrows() const { return arrows_ != nullptr; }
    // The stray flags of the markers inside rect (picture pixels) may have changed.
    void StrayChanged(const QRect& rect);

    // The clean's preview tinted over the picture (PlanTint.h), or none. It must stay in place
    // while it is set.
    void SetTint(const document::CleanPreview* preview);
    const document::CleanPreview* Tint() const { return tint_; }
    // The tint of picture rows [top, bottom) changed.
    void TintRowsChanged(int top, int bottom);

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseMove;
    std::function<void(QMouseEvent*)> onMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void PaintPicture(QPainter& painter, const QRect& rect);
    // The picture pixels under the view pixels of exposed, each in the view pixels that show it
    // (a zoomed view), in Format_RGB32.
    QImage ScaledBlock(const QRect& exposed, const ViewScale& scale) const;
    // A Format_RGB32 image of this size to draw the arrows into, sharing a buffer that is kept.
    QImage ArrowCanvas(QSize size);
    // The view rectangle a mark on the pixel covers (half is its half size).
    QRect MarkRect(const std::optional<Point>& pixel, int half) const;
    // The view pixels that show picture pixels of rect, with the arrows reaching out of them.
    QRect RepaintRect(const QRect& rect) const;
    // What the picture or its markers show changed: the composed view is no longer it.
    void ForgetComposed();

    const RasterImage* picture_ = nullptr;
    const MarkerIndex* arrows_ = nullptr;
    const document::CleanPreview* tint_ = nullptr;
    std::optional<Point> mark_;
    std::optional<Point> selectionMark_;
    QImage display_;
    QImage arrowBuffer_;
    // The picture with its arrows as last composed for the view pixels of composedRect_, while
    // the picture took composedPicture_ in the view: kept while nothing it shows changes, so that
    // a repaint of an unchanged view costs about what one without arrows does.
    QImage composed_;
    QRect composedRect_;
    QRect composedPicture_;
};

} // namespace tidemoor::ui
