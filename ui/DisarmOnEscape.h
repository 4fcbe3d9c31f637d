#pragma once

#include <QObject>

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class MessageBoxes;

// Esc ends an armed placement and drops a pending first point, in whichever window it is
// pressed, but only when nothing in that window took the key first: Esc that closes the
// picker's list, a menu or a dialog only closes it. Installed as an event filter on each
// window, it sees the key once the focus widget and its parents have let it pass.
class DisarmOnEscape : public QObject {
public:
    DisarmOnEscape(document::MapDocument& document, MessageBoxes& boxes)
        : document_(document), boxes_(boxes) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    document::MapDocument& document_;
    MessageBoxes& boxes_;
};

} // namespace tidemoor::ui
