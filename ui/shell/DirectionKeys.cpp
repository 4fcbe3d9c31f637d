#include "ui/shell/DirectionKeys.h"

#include <QKeyEvent>

namespace tidemoor::ui {
namespace {

// Only Shift and the keypad's own flag leave a key what it is.
bool Plain(const QKeyEvent& key) {
    return (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier;
}

} // namespace

const WaveDirection* DirectionOfKey(const QKeyEvent& key) {
    if (!Plain(key) || key.key() < Qt::Key_1 || key.key() > Qt::Key_9)
        return nullptr;
    // The keypad's digits as steps from its middle key, 5: 7 8 9 on top, 1 2 3 below.
    const int digit = key.key() - Qt::Key_0;
    const int dx = (digit - 1) % 3 - 1;
    const int dy = 1 - (digit - 1) / 3;
    for (const WaveDirection& d : kWaveDirections)
        if (d.dx == dx && d.dy == dy)
            return &d;
    return nullptr;
}

std::optional<int> LengthStepOfKey(const QKeyEvent& key) {
    if (!Plain(key))
        return std::nullopt;
    const bool shift = key.modifiers().testFlag(Qt::ShiftModifier);
    switch (key.key()) {
    case Qt::Key_BracketRight:
        return shift ? 10 : 1;
    case Qt::Key_BracketLeft:
        return shift ? -10 : -1;
    case Qt::Key_BraceRight:
        return 10;
    case Qt::Key_BraceLeft:
        return -10;
    default:
        return std::nullopt;
    }
}

} // namespace tidemoor::ui
