#pragma once

#include <QRect>

#include <vector>

class QWidget;

namespace tidemoor::ui {

// A window already on the screen: its outer frame, and how much of the frame's top is its title
// bar.
struct WindowOnScreen {
    QRect frame;
    int titleHeight = 0;
};

// Where a tool window whose outer frame has this size opens within area (the screen's available
// area), among the windows already there: the place nearest to wanted (its frame's top-left
// corner) that covers none of them when the screen has room for one; otherwise, of the places
// that cover no title bar, one that covers the least of the windows, the nearest to wanted. When
// every place covers a title bar, the frame is made as much lower as it takes to fit between
// them. A frame larger than the area is cut to it.
QRect ToolWindowFrame(QRect area, QSize frame, QPoint wanted,
                      const std::vector<WindowOnScreen>& windows);

// Moves a hidden tool window to where ToolWindowFrame puts it beside these windows on the screen
// at wanted, with their frames as the window manager drew them; the tool window's own frame is
// taken to be like the first window's until it has one.
void PlaceToolWindow(QWidget& window, QPoint wanted, const std::vector<const QWidget*>& others);

// Puts a tool window at wanted, moved as little as it takes to lie within the available area of
// the screen it would be on (a tool window beside the main window would otherwise hang off the
// right edge of a small screen). frame: room left for the window manager's frame.
void PlaceOnScreen(QWidget& window, QRect wanted, int frame = 12);

} // namespace tidemoor::ui
