#include "ui/shell/KeyTable.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

namespace tidemoor::ui {
namespace {

// The context the texts are marked in for translation (lupdate reads the marks literally).
constexpr const char* kContext = "KeyTable";

constexpr std::array kRows = {
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+F, Alt+W, Alt+E, Alt+V, Alt+H"),
           QT_TRANSLATE_NOOP("KeyTable", "Main window"),
           QT_TRANSLATE_NOOP("KeyTable", "Open the File, Water Image, Edit, View and Help menus")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+D"),
           QT_TRANSLATE_NOOP("KeyTable", "Main window"),
           QT_TRANSLATE_NOOP("KeyTable", "Delete Last Wave, when it is offered")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "The underlined letter"),
           QT_TRANSLATE_NOOP("KeyTable", "An open menu"),
           QT_TRANSLATE_NOOP("KeyTable", "Choose that item")},
    KeyRow{KeyCommand::Undo, "Ctrl+Z", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "Undo the last edit (a text field with the focus keeps the key)")},
    KeyRow{
        KeyCommand::Redo, "Ctrl+Shift+Z or Ctrl+Y", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
        QT_TRANSLATE_NOOP(
            "KeyTable", "Redo the edit last undone (a text field with the focus keeps the keys)")},
    KeyRow{KeyCommand::WaveArrows, "Ctrl+1", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP("KeyTable", "Show or hide the wave arrows")},
    KeyRow{KeyCommand::Waves, "Ctrl+2", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP("KeyTable", "Open the Waves window")},
    KeyRow{KeyCommand::Overview, "Ctrl+3", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP("KeyTable", "Open the Overview window")},
    KeyRow{KeyCommand::ZoomIn, "Ctrl++ or Ctrl+=", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP(
               "KeyTable",
               "Zoom in, as the panel's + does (a text field with the focus keeps the keys)")},
    KeyRow{KeyCommand::ZoomOut, "Ctrl+-", QT_TRANSLATE_NOOP("KeyTable", "Every window"),
           QT_TRANSLATE_NOOP(
               "KeyTable",
               "Zoom out, as the panel's - does (a text field with the focus keeps the key)")},
    KeyRow{
        KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Esc"),
        QT_TRANSLATE_NOOP("KeyTable", "Every window"),
        QT_TRANSLATE_NOOP("KeyTable",
                          "End an armed Add Wave and drop a pending first point (Esc that closes a "
                          "list, a menu or a box only closes it)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Left, Right, Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Map, once clicked"),
           QT_TRANSLATE_NOOP("KeyTable", "Scroll 25 pixels")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Page Up, Page Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Map, once clicked"),
           QT_TRANSLATE_NOOP("KeyTable", "Scroll a page up or down")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Home"),
           QT_TRANSLATE_NOOP("KeyTable", "Map, once clicked"),
           QT_TRANSLATE_NOOP("KeyTable", "Scroll to the top-left corner")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "End"),
           QT_TRANSLATE_NOOP("KeyTable", "Map, once clicked"),
           QT_TRANSLATE_NOOP("KeyTable", "Scroll to the bottom-right corner")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Tab, Shift+Tab"),
           QT_TRANSLATE_NOOP("KeyTable", "Settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "Move the focus to the next or the previous control")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Space"),
           QT_TRANSLATE_NOOP("KeyTable", "Settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "Press the button or tick the box that has the focus")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "The previous or the next direction")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "Open the list of directions")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Backspace, Delete"),
           QT_TRANSLATE_NOOP("KeyTable", "Direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "Take text away without completing it")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Length box"),
           QT_TRANSLATE_NOOP("KeyTable", "One more or one less")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down, Page Up, Page Down"),
           QT_TRANSLATE_NOOP("KeyTable", "Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Move the selection")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Home, End"),
           QT_TRANSLATE_NOOP("KeyTable", "Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Select the first or the last row")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Shift or Ctrl with those keys"),
           QT_TRANSLATE_NOOP("KeyTable", "Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Extend the selection")},
    KeyRow{KeyCommand::RemoveWaves, "Delete", QT_TRANSLATE_NOOP("KeyTable", "Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Remove the selected waves as one step")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Enter or Esc"),
           QT_TRANSLATE_NOOP("KeyTable", "A message box"),
           QT_TRANSLATE_NOOP("KeyTable", "Close it with OK (the recovery question: Enter is "
                                         "Restore when it is offered, Esc is Later)")},
};

QString Translated(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

} // namespace

std::span<const KeyRow> KeyTable() {
    return kRows;
}

QList<QKeySequence> Shortcuts(KeyCommand command) {
    QList<QKeySequence> out;
    for (const KeyRow& row : kRows)
        if (row.command == command && command != KeyCommand::None)
            for (const QString& key : QString::fromLatin1(row.keys).split(QStringLiteral(" or ")))
                out << QKeySequence::fromString(key, QKeySequence::PortableText);
    return out;
}

QString KeyText(const KeyRow& row) {
    // Shortcuts are written as the actions take them, the same in every language.
    return row.command == KeyCommand::None ? Translated(row.keys) : QString::fromLatin1(row.keys);
}

QString WhereText(const KeyRow& row) {
    return Translated(row.where);
}

QString WhatText(const KeyRow& row) {
    return Translated(row.what);
}

} // namespace tidemoor::ui
