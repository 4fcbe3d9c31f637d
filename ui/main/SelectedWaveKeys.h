#pragma once

#include "model/core/Geometry.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class MessageBoxes;

// The keys that change the selected wave while the main window has the keyboard focus: Delete
// and Backspace remove it, the arrows move it a pixel (Shift: ten), the direction digits turn it,
// "]" "[" "}" "{" change a one-click wave's length by 1 or 10. It looks first, before the focus
// widget and any shortcut; without a selection, or for any other key, the key goes on as if it
// were not there (the arrows scroll the map), and so it does while no wave can be changed (after
// an export). Esc drops the selection and goes on too.
class SelectedWaveKeys final : public QObject {
public:
    // moved: the wave's marker is now at this pixel, to be kept in sight.
    SelectedWaveKeys(document::MapDocument& document, QWidget& window, MessageBoxes& boxes,
                     std::function<void(Point)> moved, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether the key changes the selected wave; does it when act.
    bool Handle(const QKeyEvent& key, bool act);

    document::MapDocument& document_;
    QWidget& window_;
    MessageBoxes& boxes_;
    std::function<void(Point)> moved_;
};

} // namespace tidemoor::ui
