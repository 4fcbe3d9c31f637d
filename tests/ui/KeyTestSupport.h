#pragma once

// Keys sent where a person's keys arrive: to the widget that has the focus, or into the popup
// that is open, through the application's event delivery.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace tidemoor::ui::test {

// The widget Qt hands the next key to: the focus widget of an open popup (a list, a menu),
// else the focus widget, else the active window itself.
inline QWidget* KeyReceiver() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    return QApplication::activeWindow();
}

// Makes the window the active one, as a click on it does; true when the platform did. (A
// dialog counts as active with its parent for QTest's own wait, so the wait is for Qt's active
// window, where keys go.)
inline bool Activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// Activates the widget's window and gives the widget the focus, as a click or Tab does; true
// when the platform did.
inline bool GiveFocus(QWidget* widget) {
    if (!Activate(widget->window()))
        return false;
    widget->setFocus(Qt::TabFocusReason);
    return widget->hasFocus();
}

// One key to the widget that has the focus now.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(KeyReceiver(), key, modifiers);
}

// Replaces the focused field's text as a person does: all selected, Delete, then the text key by
// key.
inline void Retype(const QString& text) {
    PressKey(Qt::Key_A, Qt::ControlModifier);
    PressKey(Qt::Key_Delete);
    QTest::keyClicks(KeyReceiver(), text);
}

} // namespace tidemoor::ui::test
