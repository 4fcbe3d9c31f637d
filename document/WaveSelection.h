#pragma once

#include "model/core/Geometry.h"

#include <QObject>

#include <optional>

namespace tidemoor::document {

// The one wave picked up on the map or in the Waves window, named by its marker pixel; the keys
// and drags that change a wave act on it. The document keeps it on a marker: when the pixel stops
// holding one, the selection goes.
class WaveSelection : public QObject {
    Q_OBJECT

public:
    std::optional<Point> Marker() const { return marker_; }
    // Tells the change, if it is one.
    void Set(std::optional<Point> marker) {
        if (marker == marker_)
            return;
        marker_ = marker;
        emit changed(marker_);
    }

signals:
    void changed(std::optional<Point> marker);

private:
    std::optional<Point> marker_;
};

} // namespace tidemoor::document
