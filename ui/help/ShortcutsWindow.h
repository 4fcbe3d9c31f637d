#pragma once

#include <QWidget>

class QTableWidget;

namespace tidemoor::ui {

// The tool window "Keyboard Shortcuts": every key of the windows, as the key table lists them.
// Closing it only hides it; it never holds the program open.
class ShortcutsWindow : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutsWindow(QWidget* parent = nullptr);

    // Shows the window, or brings it to the front.
    void ShowAndRaise();

    QTableWidget* Table = nullptr;
};

} // namespace tidemoor::ui
