#pragma once

#include <QRect>

class QWidget;

namespace tidemoor::ui {

// Puts a tool window at wanted, moved as little as it takes to lie within the available area of
// the screen it would be on (a tool window beside the main window would otherwise hang off the
// right edge of a small screen). frame: room left for the window manager's frame.
void PlaceOnScreen(QWidget& window, QRect wanted, int frame = 12);

} // namespace tidemoor::ui
