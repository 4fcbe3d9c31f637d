/*
 * Keeps a whole number within fixed bounds, moved by two arrow buttons or by the Up and Down keys
 * of a bound edit box. A step first takes over valid typed text, then clamps the sum and writes it
 * back, so the box and the position agree afterwards.
 */
#include "ui/settings/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace tidemoor::ui {

UpDown::UpDown(int minimum, int maximum, int position, const GuardedHandlers& guard,
               QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum),
      position_(std::clamp(position, minimum, maximum)), up_(new QToolButton(this)),
      down_(new QToolButton(this)) {
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    // The slot holds a pointer to guard, so guard must outlive these connections.
    connect(up_, &QToolButton::clicked, this, guard.GuardedSlot([this] { Step(+1); }));
    connect(down_, &QToolButton::clicked, this, guard.GuardedSlot([this] { Step(-1); }));
}

int UpDown::Position() {
    if (associate_ != nullptr) {
        bool ok = false;
        const int typed = associate_->text().trimmed().toInt(&ok, 10);
        // Other text is ignored, not clamped, and stays in the box: with bounds 1 to 500 and
        // position 40, "900" still gives 40.
        if (ok && typed >= minimum_ && typed <= maximum_)
            position_ = typed;
    }
    return position_;
}

void UpDown::SetPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
    ShowPosition();
}

void UpDown::Step(int delta) {
    SetPosition(Position() + delta);
}

void UpDown::Associate(QLineEdit* edit) {
    if (associate_ != nullptr && associate_ != edit)
        associate_->removeEventFilter(this);
    associate_ = edit;
    if (edit == nullptr)
        return;
    edit->installEventFilter(this);
    // right() is x + width - 1, so one more places the spinner flush against the box.
    setGeometry(edit->geometry().right() + 1, edit->y(), width(), edit->height());
    ShowPosition();
}

void UpDown::ShowPosition() {
    if (associate_ != nullptr)
        associate_->setText(QString::number(position_));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    // While bound, the arrow keys in the edit box work like the spinner's arrows.
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            // Consumed, so the edit box does not act on the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: height 21 gives 10 and 11.
    down_->setGeometry(0, half, width(), height() - half);
}

} // namespace tidemoor::ui
