#pragma once

#include "ui/shell/Guard.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace tidemoor::ui {

// An up-down spinner: a whole-number position between a minimum and a maximum, moved in steps
// of one by its arrows, stopping at both ends. It stands alone until it is associated with an
// edit box; from then on the box shows the position, and the position query takes the box's
// text when that text is a whole number in range.
class UpDown : public QWidget {
public:
    // The arrows' clicks run through guard.
    UpDown(int minimum, int maximum, int position, const GuardedHandlers& guard,
           QWidget* parent = nullptr);

    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    // The position, after taking over valid text from the associated edit box.
    int Position();
    void SetPosition(int position);
    // One arrow step (+1 up, -1 down).
    void Step(int delta);

    // Binds to edit (again): writes the position into it and moves next to its right edge.
    void Associate(QLineEdit* edit);
    QLineEdit* Associated() const { return associate_; }

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowPosition();

    int minimum_;
    int maximum_;
    int position_;
    QLineEdit* associate_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
};

} // namespace tidemoor::ui
