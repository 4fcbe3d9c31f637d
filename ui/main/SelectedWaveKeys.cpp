#include "ui/main/SelectedWaveKeys.h"

#include "document/MapDocument.h"
#include "ui/settings/WaveKeys.h"
#include "ui/shell/Guard.h"

#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>

#include <optional>

namespace tidemoor::ui {
namespace {

constexpr int kShiftStep = 10;

// The offset an arrow key moves a wave by, or none.
std::optional<Point> ArrowOffset(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return std::nullopt;
    const int step = modifiers == Qt::ShiftModifier ? kShiftStep : 1;
    switch (key.key()) {
    case Qt::Key_Left:
        return Point{-step, 0};
    case Qt::Key_Right:
        return Point{step, 0};
    case Qt::Key_Up:
        return Point{0, -step};
    case Qt::Key_Down:
        return Point{0, step};
    default:
        return std::nullopt;
    }
}

} // namespace

SelectedWaveKeys::SelectedWaveKeys(document::MapDocument& document, QWidget& window,
                                   MessageBoxes& boxes, std::function<void(Point)> moved,
                                   QObject* parent)
    : QObject(parent), document_(document), window_(window), boxes_(boxes),
      moved_(std::move(moved)) {}

bool SelectedWaveKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) ||
        !document_.Selection().Marker() || !document_.CanRemoveWaves() ||
        !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != &window_ ||
        // The menu bar, opened by Alt, takes the arrows through its menus.
        qobject_cast<QMenuBar*>(watched) != nullptr)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    // Esc lets the wave go and goes on to what else it ends (an armed placement).
    if (key.matches(QKeySequence::Cancel)) {
        if (type == QEvent::KeyPress)
            document_.Selection().Set(std::nullopt);
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        // The key is the selected wave's: no shortcut takes it first.
        if (Handle(key, false))
            event->accept();
        return false;
    }
    if (!Handle(key, false))
        return false;
    RunGuarded(boxes_, [&] { Handle(key, true); });
    return true;
}

bool SelectedWaveKeys::Handle(const QKeyEvent& key, bool act) {
    const bool plain = (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace)) {
        if (act)
            document_.RemoveSelectedWave();
        return true;
    }
    if (const std::optional<Point> offset = ArrowOffset(key)) {
        if (act && document_.MoveSelectedWave(*offset) && moved_)
            moved_(*document_.Selection().Marker());
        return true;
    }
    // The keys that choose the next wave's direction and length change this one instead.
    if (const std::optional<WaveKey> wave = WaveKeyOf(key)) {
        if (act && wave->direction >= 0)
            document_.TurnSelectedWave(wave->direction);
        else if (act)
            document_.ResizeSelectedWave(wave->lengthSteps);
        return true;
    }
    return false;
}

} // namespace tidemoor::ui
