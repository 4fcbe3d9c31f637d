#pragma once

#include "ui/view/ViewScale.h"

#include <QImage>
#include <QPoint>
#include <QRect>

namespace tidemoor {
class MarkerIndex;
}

namespace tidemoor::ui {

// The wave arrows over the map view: on every marker pixel an arrow in the marker's direction,
// kArrowSize view pixels square whatever the zoom, in the marker's colour with an outline that
// stands out from it; and around the pixels of stray clusters a dashed black and white line.
// They are drawn over the view, never into the picture.
inline constexpr int kArrowHalf = 6;
inline constexpr int kArrowSize = 2 * kArrowHalf + 1;

// The view pixels that the arrows and outlines of the markers inside picture (picture pixels)
// can cover.
QRect ArrowReach(const ViewScale& scale, const QRect& picture);

// Draws the arrows and stray outlines that fall on block, a Format_RGB32 image of the view
// pixels from origin on, for the markers of index.
void DrawWaveArrows(QImage& block, QPoint origin, const ViewScale& scale, const MarkerIndex& index);

} // namespace tidemoor::ui
