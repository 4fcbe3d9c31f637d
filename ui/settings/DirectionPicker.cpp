#include "ui/settings/DirectionPicker.h"

#include "model/editing/WaveDirection.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

#include <string>

namespace tidemoor::ui {
namespace {

// Keys whose edits only take text away.
bool TakesAway(const QKeyEvent& key) {
    return key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete ||
           key.matches(QKeySequence::Cut) || key.matches(QKeySequence::DeleteEndOfLine) ||
           key.matches(QKeySequence::DeleteCompleteLine);
}

} // namespace

namespace {

// The model's names, listed for lupdate.
[[maybe_unused]] const char* const kDirectionNames[] = {
    QT_TRANSLATE_NOOP("Directions", "North"),      QT_TRANSLATE_NOOP("Directions", "North-East"),
    QT_TRANSLATE_NOOP("Directions", "South-East"), QT_TRANSLATE_NOOP("Directions", "East"),
    QT_TRANSLATE_NOOP("Directions", "South"),      QT_TRANSLATE_NOOP("Directions", "South-West"),
    QT_TRANSLATE_NOOP("Directions", "West"),       QT_TRANSLATE_NOOP("Directions", "North-West"),
};

} // namespace

QString DirectionName(const WaveDirection& direction) {
    return QCoreApplication::translate("Directions", std::string(direction.name).c_str());
}

DirectionPicker::DirectionPicker(const GuardedHandlers& guard, QWidget* parent)
    : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's completer would rewrite the text by its own rule; the picker completes by its own.
    setCompleter(nullptr);
    setFocusPolicy(Qt::StrongFocus);
    for (const WaveDirection& d : kWaveDirections)
        addItem(DirectionName(d));
    connect(lineEdit(), &QLineEdit::textEdited, this,
            guard.GuardedSlot([this](const QString& text) { TextEdited(text); }));
}

void DirectionPicker::keyPressEvent(QKeyEvent* event) {
    // The text field edits while the key is handled here, so the kind of key holds for exactly
    // the edit it makes.
    const bool outer = takingAway_;
    takingAway_ = TakesAway(*event);
    QComboBox::keyPressEvent(event);
    takingAway_ = outer;
}

void DirectionPicker::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->accept(); // taken, so that nothing behind the picker scrolls either
        return;
    }
    QComboBox::wheelEvent(event);
}

void DirectionPicker::TextEdited(const QString& text) {
    if (!takingAway_)
        Complete(text);
    emit edited();
}

void DirectionPicker::Complete(const QString& typed) {
    if (typed.isEmpty())
        return;
    // An item's whole name first, then the first item that begins with the text; both ignore
    // letter case.
    int match = findText(typed, Qt::MatchFixedString);
    if (match < 0)
        match = findText(typed, Qt::MatchStartsWith);
    if (match < 0)
        return;
    const QString item = itemText(match);
    setCurrentIndex(match);
    setEditText(item);
    // The part the completion added stays selected (none for a whole name), so the next key
    // replaces it.
    lineEdit()->setSelection(int(item.size()), -int(item.size() - typed.size()));
}

} // namespace tidemoor::ui
