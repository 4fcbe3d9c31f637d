/*
 * Fits a requested rectangle into a screen's available area by shrinking it first and shifting it
 * second.
 */
#include "ui/shell/ToolWindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tidemoor::ui {

void PlaceOnScreen(QWidget& window, QRect wanted, int frame) {
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry().adjusted(frame, 3 * frame, -frame, -frame);
        // Must precede the clamps: a window wider than the area would put std::clamp's upper bound
        // below its lower one, which is undefined.
        wanted.setSize(wanted.size().boundedTo(area.size()));
        wanted.moveLeft(std::clamp(wanted.left(), area.left(), area.right() + 1 - wanted.width()));
        wanted.moveTop(std::clamp(wanted.top(), area.top(), area.bottom() + 1 - wanted.height()));
    }
    window.setGeometry(wanted);
}

} // namespace tidemoor::ui
