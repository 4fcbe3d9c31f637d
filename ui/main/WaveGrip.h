#pragma once

#include "model/core/Geometry.h"

#include <QPoint>

#include <optional>

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class MapView;

// A wave picked up with the mouse while nothing is armed: a left press on its marker, or on its
// arrow while the arrows show, selects it; dragged further than a click's wobble, its mark
// follows the pointer and the release moves the wave by as many picture pixels as the pointer
// went. A press anywhere else drops the selection.
class WaveGrip {
public:
    WaveGrip(document::MapDocument& document, MapView& view) : document_(document), view_(view) {}

    // A left press at this view position; true when it picked a wave up.
    bool Press(QPoint position);
    // The pointer moved with the left button down.
    void Drag(QPoint position);
    // The left button came up here.
    void Release(QPoint position);

private:
    // While the arrows show: the marker whose pixel, or else whose arrow, is under the position.
    std::optional<Point> ArrowUnder(QPoint position) const;
    // The picture pixels the pointer went since the press.
    Point Offset(QPoint position) const;

    document::MapDocument& document_;
    MapView& view_;
    struct Held {
        QPoint pressed;
        Point marker;
        bool dragging = false;
    };
    std::optional<Held> held_;
};

} // namespace tidemoor::ui
