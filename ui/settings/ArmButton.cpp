#include "ui/settings/ArmButton.h"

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

} // namespace tidemoor::ui
