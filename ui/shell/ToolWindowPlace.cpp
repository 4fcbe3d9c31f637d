#include "ui/shell/ToolWindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <QMargins>

#include <tuple>

namespace tidemoor::ui {

namespace {

qint64 Covered(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

QRect TitleBar(const WindowOnScreen& window) {
    return {window.frame.topLeft(), QSize(window.frame.width(), window.titleHeight)};
}

// The frame margins the window manager draws around a window (none before it has drawn them).
QMargins FrameMargins(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

namespace {

// Title bars covered, then windows covered, then the distance from wanted.
using Cost = std::tuple<qint64, qint64, qint64>;

// The best place for a frame of this size, and its cost.
std::pair<QRect, Cost> BestPlace(QRect area, QSize size, QPoint wanted,
                                 const std::vector<WindowOnScreen>& windows) {
    // What is covered changes only where an edge of the frame meets an edge of a window, its
    // title bar or the area, so the best place lies on those lines, or on those through wanted.
    std::vector<int> xs{wanted.x(), area.left(), area.right() + 1 - size.width()};
    std::vector<int> ys{wanted.y(), area.top(), area.bottom() + 1 - size.height()};
    for (const WindowOnScreen& w : windows) {
        for (const int x : {w.frame.left(), w.frame.right() + 1}) {
            xs.push_back(x);
            xs.push_back(x - size.width());
        }
        for (const int y : {w.frame.top(), w.frame.top() + w.titleHeight, w.frame.bottom() + 1}) {
            ys.push_back(y);
            ys.push_back(y - size.height());
        }
    }
    QRect best;
    Cost bestCost{};
    for (const int y : ys) {
        for (const int x : xs) {
            const QRect place(QPoint(x, y), size);
            if (!area.contains(place))
                continue;
            qint64 titles = 0, covered = 0;
            for (const WindowOnScreen& w : windows) {
                titles += Covered(place, TitleBar(w));
                covered += Covered(place, w.frame);
            }
            const QPoint off = place.topLeft() - wanted;
            const Cost cost{titles, covered, qint64(off.x()) * off.x() + qint64(off.y()) * off.y()};
            if (best.isNull() || cost < bestCost) {
                best = place;
                bestCost = cost;
            }
        }
    }
    return {best, bestCost};
}

} // namespace

QRect ToolWindowFrame(QRect area, QSize frame, QPoint wanted,
                      const std::vector<WindowOnScreen>& windows) {
    const QSize size = frame.boundedTo(area.size());
    const auto [place, cost] = BestPlace(area, size, wanted, windows);
    if (std::get<0>(cost) == 0)
        return place;
    // Every place of that size covers a title bar: the tallest frame that fits between them,
    // found by halving (a frame that fits stays fitting as it gets lower).
    QRect fitting;
    for (int low = 1, high = size.height() - 1; low <= high;) {
        const int height = low + (high - low) / 2;
        const auto [lower, lowerCost] =
            BestPlace(area, QSize(size.width(), height), wanted, windows);
        if (std::get<0>(lowerCost) == 0) {
            fitting = lower;
            low = height + 1;
        } else {
            high = height - 1;
        }
    }
    return fitting.isNull() ? place : fitting;
}

void PlaceToolWindow(QWidget& window, QPoint wanted, const std::vector<const QWidget*>& others) {
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (screen == nullptr && !others.empty())
        screen = others.front()->screen();
    if (screen == nullptr)
        return;
    QMargins margins = FrameMargins(window);
    if (margins.isNull() && !others.empty())
        margins = FrameMargins(*others.front());
    std::vector<WindowOnScreen> windows;
    windows.reserve(others.size());
    for (const QWidget* other : others)
        windows.push_back({other->frameGeometry(), FrameMargins(*other).top()});
    const QRect frame = ToolWindowFrame(screen->availableGeometry(), window.size().grownBy(margins),
                                        wanted, windows);
    window.resize(frame.size().shrunkBy(margins));
    // The frame's corner: Qt asks the window manager to put the frame there.
    window.move(frame.topLeft());
}

void PlaceOnScreen(QWidget& window, QRect wanted, int frame) {
    QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry().adjusted(frame, 3 * frame, -frame, -frame);
        wanted = ToolWindowFrame(area, wanted.size(), wanted.topLeft(), {});
    }
    window.setGeometry(wanted);
}

} // namespace tidemoor::ui
