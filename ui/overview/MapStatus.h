#pragma once

#include "model/core/Geometry.h"

#include <QSize>
#include <QString>

#include <optional>

namespace tidemoor::ui {

// The overview's status line: the map pixel under the pointer ("Map: 3235, 701", "Map: –" when
// the pointer is over no picture pixel), the picture's size, and the shown size as a share of the
// imported one ("Scale: 121 %", "Scale: –" before any import). Each part is kept whole by
// no-break spaces; the parts are apart by four plain ones.
QString MapStatusText(std::optional<Point> mapPixel, QSize picture, QSize shown, QSize imported);

} // namespace tidemoor::ui
