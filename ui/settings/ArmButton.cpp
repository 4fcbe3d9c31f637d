#include "ui/settings/ArmButton.h"

#include <QKeyEvent>

namespace tidemoor::ui {

void ArmButton::SetArmed(bool armed) {
    armed_ = armed;
    setDown(armed);
}

bool ArmButton::event(QEvent* event) {
    const bool handled = QPushButton::event(event);
    // Whatever the event took away (focus out, disabling, a release), the armed look comes back.
    if (armed_ && !isDown())
        setDown(true);
    return handled;
}

void ArmButton::keyPressEvent(QKeyEvent* event) {
    if (armed_ && event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace tidemoor::ui
