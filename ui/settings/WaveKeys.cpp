/*
 * Turns a key press into a direction or a change of length and passes it to the handler through
 * the guard. WaveKeyOf keeps no state; the event filter calls it for key presses and lets
 * everything it does not recognise go on.
 */
#include "ui/settings/WaveKeys.h"

#include "model/editing/WaveDirection.h"
#include "ui/shell/Guard.h"

#include <QKeyEvent>

namespace tidemoor::ui {

std::optional<WaveKey> WaveKeyOf(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    switch (key.key()) {
    case Qt::Key_BracketRight:
        return WaveKey{-1, shift ? +10 : +1};
    case Qt::Key_BracketLeft:
        return WaveKey{-1, shift ? -10 : -1};
    case Qt::Key_BraceRight:
        return WaveKey{-1, +10};
    case Qt::Key_BraceLeft:
        return WaveKey{-1, -10};
    default:
        break;
    }
    if (key.key() < Qt::Key_1 || key.key() > Qt::Key_9)
        return std::nullopt;
    // The keypad's rows: 7 8 9 on top, 1 2 3 at the bottom; y grows downwards.
    const int place = key.key() - Qt::Key_1;
    // Key 9 has place 8, so dx = 1 and dy = -1, up and to the right; key 5 gives 0, 0.
    const int dx = place % 3 - 1;
    const int dy = 1 - place / 3;
    for (const WaveDirection& d : kWaveDirections)
        if (d.dx == dx && d.dy == dy)
            return WaveKey{d.index, 0};
    return std::nullopt;
}

bool WaveKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        if (const std::optional<WaveKey> key = WaveKeyOf(*static_cast<QKeyEvent*>(event))) {
            RunGuarded(boxes_, [&] { handler_(*key); });
            // The key counts as handled even when the handler threw, since RunGuarded has already
            // dealt with the exception.
            return true;
        }
    return QObject::eventFilter(watched, event);
}

} // namespace tidemoor::ui
