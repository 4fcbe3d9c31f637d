#pragma once

#include <QPushButton>

namespace tidemoor::ui {

// A plain push button that looks pressed while the command it started is armed. Qt lets a
// button's pressed look go whenever it loses the focus, is disabled or a press slides off it;
// this one takes the look back as long as it is armed, whatever has the focus.
class ArmButton : public QPushButton {
public:
    explicit ArmButton(const QString& text, QWidget* parent = nullptr)
        : QPushButton(text, parent) {}

    void SetArmed(bool armed);
    bool Armed() const { return armed_; }

protected:
    bool event(QEvent* event) override;
    // A pressed look that only shows the armed state has no press for Esc to cancel: the key
    // goes on to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool armed_ = false;
};

} // namespace tidemoor::ui
