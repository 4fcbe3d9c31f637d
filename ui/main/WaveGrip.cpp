/*
 * Turns mouse input on the map view into selecting a wave marker and sliding its selection mark.
 * Press finds the marker, has the document select it and fills held_, without which Drag and
 * Release do nothing. Positions arrive in view pixels, while markers and offsets are in picture
 * pixels.
 */
#include "ui/main/WaveGrip.h"

#include "document/MapDocument.h"
#include "model/waves/MarkerIndex.h"
#include "ui/main/MapView.h"
#include "ui/view/WaveArrows.h"

#include <QApplication>

#include <cstdlib>
#include <limits>

namespace tidemoor::ui {

std::optional<Point> WaveGrip::ArrowUnder(QPoint position) const {
    const MarkerIndex& index = document_.Waves().Index();
    const ViewScale scale = view_.Scale();
    const Point pixel = scale.ToPicture(position);
    if (index.Find(pixel))
        return pixel;
    // The arrows are the same size at every zoom: the markers whose arrow square holds the
    // position lie in the picture pixels under that square around it; the nearest wins.
    const QRect around(position - QPoint(kArrowHalf, kArrowHalf), QSize(kArrowSize, kArrowSize));
    const QRect pixels = scale.ToPicture(around & view_.PictureRect());
    // QRect::bottom() is the last row inside, hence the + 1. Only rows are narrowed here; the dx
    // test below rejects markers too far to the side.
    const auto [first, last] = index.RowRange(pixels.top(), pixels.bottom() + 1);
    std::optional<Point> nearest;
    int best = std::numeric_limits<int>::max();
    for (std::size_t i = first; i < last; ++i) {
        const Point at = index.Markers()[i].at;
        const QPoint centre = scale.Centre(at);
        const int dx = std::abs(centre.x() - position.x());
        const int dy = std::abs(centre.y() - position.y());
        // With distances 3 and 2 the sum 5 beats 4 + 4; on a tie the earlier marker in the index
        // stays.
        if (dx <= kArrowHalf && dy <= kArrowHalf && dx + dy < best) {
            best = dx + dy;
            nearest = at;
        }
    }
    return nearest;
}

bool WaveGrip::Press(QPoint position) {
    // Cleared first, so a press that selects nothing leaves no earlier hold for Drag to continue.
    held_.reset();
    std::optional<Point> marker;
    if (view_.PictureRect().contains(position)) {
        if (view_.ShowsArrows())
            marker = ArrowUnder(position);
        else
            marker = view_.ViewToPicture(position);
    }
    if (!marker || !document_.SelectWaveAt(*marker)) {
        document_.Selection().Set(std::nullopt);
        return false;
    }
    held_ = Held{position, *marker};
    return true;
}

Point WaveGrip::Offset(QPoint position) const {
    // Both ends are converted before subtracting, so the offset is in whole picture pixels: from
    // (12, 21) to (17, 21) gives (5, 0), and Drag shows a marker at (10, 20) at (15, 20).
    const Point from = view_.ViewToPicture(held_->pressed), to = view_.ViewToPicture(position);
    return {to.x - from.x, to.y - from.y};
}

void WaveGrip::Drag(QPoint position) {
    if (!held_)
        return;
    if (!held_->dragging &&
        (position - held_->pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    // Stays set until the hold ends, so coming back near the press point still moves the mark.
    held_->dragging = true;
    const Point offset = Offset(position);
    view_.SetSelectionMark(Point{held_->marker.x + offset.x, held_->marker.y + offset.y});
}

void WaveGrip::Release(QPoint position) {
    if (!held_)
        return;
    const Held held = *held_;
    held_.reset();
    // Without a drag the mark was never moved, so there is nothing to put back.
    if (!held.dragging)
        return;
    const Point offset = Offset(position);
    if ((offset.x != 0 || offset.y != 0) && document_.MoveSelectedWave(offset))
        return;
    // Not moved: the mark goes back to the wave.
    view_.SetSelectionMark(document_.Selection().Marker());
}

} // namespace tidemoor::ui
