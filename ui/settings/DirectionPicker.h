#pragma once

#include "model/editing/WaveDirection.h"
#include "ui/shell/Guard.h"

#include <QComboBox>

namespace tidemoor::ui {

// A direction's name as the windows show it: the model's name, through a translation when one
// gives it (context "Directions").
QString DirectionName(const WaveDirection& direction);

// The direction picker: the eight directions in table order, with editable text that completes
// as the user types. A name typed in full (letter case ignored) selects that direction; any other
// typed text completes to the first direction in list order that begins with it, the added part
// selected so the next key replaces it. Keys that take text away (Backspace, Delete, cut) never
// complete, so what is left stands as it is, even when it names no direction.
class DirectionPicker : public QComboBox {
    Q_OBJECT

public:
    // Its text field's edits run through guard.
    explicit DirectionPicker(const GuardedHandlers& guard, QWidget* parent = nullptr);

signals:
    // The user changed the text, after any completion.
    void edited();

protected:
    // Keys reach the picker itself, which hands them to its text field: this is where the kind
    // of each edit is known.
    void keyPressEvent(QKeyEvent* event) override;
    // The wheel turns the direction only while the picker has the keyboard focus.
    void wheelEvent(QWheelEvent* event) override;

private:
    void TextEdited(const QString& text);
    void Complete(const QString& typed);

    bool takingAway_ = false;
};

} // namespace tidemoor::ui
