/*
 * Watches for the platform's cancel key and has the document disarm, through RunGuarded; other
 * events go to QObject's own filter.
 */
#include "ui/DisarmOnEscape.h"

#include "document/MapDocument.h"
#include "ui/shell/Guard.h"

#include <QKeyEvent>

namespace tidemoor::ui {

bool DisarmOnEscape::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        RunGuarded(boxes_, [this] { document_.Disarm(); });
        // The key ends here, whether or not anything was armed.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tidemoor::ui
