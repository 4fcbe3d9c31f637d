/*
 * Holds one constant table that serves both as the source of the key sequences for commands and as
 * the text of a key reference. Shortcuts picks the rows of a command and parses their keys, while
 * KeyText, WhereText and WhatText turn the columns of a row into display text. Because both uses
 * read the same rows, a command's key changed here changes in its shortcut and in its description
 * together. The table stores untranslated source text; translation happens at each call, so the
 * text follows the translators installed at that moment.
 */
#include "ui/shell/KeyTable.h"

#include <QCoreApplication>

#include <array>

namespace tidemoor::ui {
namespace {

// The context the texts are marked in for translation (lupdate reads the marks literally).
constexpr const char* kContext = "KeyTable";

// A row with a command has its keys parsed, so they are written in Qt's portable form and carry no
// translation mark. A row with KeyCommand::None only describes keys that are handled elsewhere, so
// its keys are free text, such as "1-4, 6-9", and are marked. Those rows are tied to the handling
// code by nothing but their wording: a change to the digits or brackets in WaveKeyOf, or to the
// range of the length, has to be repeated here by hand. A command may have several rows, and their
// order is the order of its shortcuts.
constexpr std::array kRows = {
    KeyRow{KeyCommand::ExportCopy, "Ctrl+Shift+E", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "Water Image → Export Copy")},
    KeyRow{KeyCommand::Undo, "Ctrl+Z", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "Edit → Undo")},
    KeyRow{KeyCommand::Redo, "Ctrl+Shift+Z", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "Edit → Redo")},
    KeyRow{KeyCommand::Redo, "Ctrl+Y", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "Edit → Redo")},
    KeyRow{KeyCommand::WaveArrows, "Ctrl+1", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "View → Wave Arrows, on or off")},
    KeyRow{KeyCommand::Waves, "Ctrl+2", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "View → Waves")},
    KeyRow{KeyCommand::Overview, "Ctrl+3", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "View → Overview")},
    KeyRow{KeyCommand::ZoomIn, "Ctrl++", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "the panel's +: zoom in a step")},
    KeyRow{KeyCommand::ZoomIn, "Ctrl+=", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "the panel's +: zoom in a step")},
    KeyRow{KeyCommand::ZoomOut, "Ctrl+-", QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "the panel's -: zoom out a step")},
    KeyRow{KeyCommand::PlaceWaves, "W",
           QT_TRANSLATE_NOOP("KeyTable", "the main window, the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "Edit → Place Waves, on or off")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Esc"),
           QT_TRANSLATE_NOOP("KeyTable", "any window"),
           QT_TRANSLATE_NOOP("KeyTable", "ends an armed Add Wave, Pick or Fill without drawing "
                                         "and drops a pending first point of a Custom wave; "
                                         "turns Place Waves off")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "1-4, 6-9"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window, the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "the direction the digit points to from 5 on the keypad: 8 North, 9 "
                             "North-East, 6 East, 3 South-East, 2 South, 1 South-West, 4 West, 7 "
                             "North-West (number row, or keypad with Num Lock on)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "], ["),
           QT_TRANSLATE_NOOP("KeyTable", "the main window, the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "the length one more, one less, as the spinner's arrows (1 to 500)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "}, {"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window, the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "the length ten more, ten less (1 to 500)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Left, Right"),
           QT_TRANSLATE_NOOP("KeyTable", "the map"),
           QT_TRANSLATE_NOOP("KeyTable", "scroll 25 pixels sideways")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the map"),
           QT_TRANSLATE_NOOP("KeyTable", "scroll 25 pixels up or down")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Page Up, Page Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the map"),
           QT_TRANSLATE_NOOP("KeyTable", "scroll a page up or down")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Home"),
           QT_TRANSLATE_NOOP("KeyTable", "the map"),
           QT_TRANSLATE_NOOP("KeyTable", "scroll to the top-left corner")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "End"),
           QT_TRANSLATE_NOOP("KeyTable", "the map"),
           QT_TRANSLATE_NOOP("KeyTable", "scroll to the bottom-right corner")},
    KeyRow{
        KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Left, Right, Up, Down"),
        QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
        QT_TRANSLATE_NOOP("KeyTable", "move the selected wave a pixel (the map does not scroll)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Shift+arrow keys"),
           QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
           QT_TRANSLATE_NOOP("KeyTable", "move the selected wave ten pixels")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "1-4, 6-9"),
           QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
           QT_TRANSLATE_NOOP(
               "KeyTable",
               "turn the selected wave: 8 North, 9 North-East, 6 East, 3 "
               "South-East, 2 South, 1 South-West, 4 West, 7 North-West (number row or keypad)")},
    KeyRow{
        KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "], ["),
        QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
        QT_TRANSLATE_NOOP("KeyTable", "a one-click wave one pixel longer, one shorter (1 to 500)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "}, {"),
           QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "a one-click wave ten pixels longer, ten shorter (1 to 500)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Delete, Backspace"),
           QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
           QT_TRANSLATE_NOOP("KeyTable", "Remove Wave: the selected wave goes")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Esc"),
           QT_TRANSLATE_NOOP("KeyTable", "the map, a wave selected"),
           QT_TRANSLATE_NOOP("KeyTable", "lets the selected wave go")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Tab, Shift+Tab"),
           QT_TRANSLATE_NOOP("KeyTable", "the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "the next or the previous control")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Space"),
           QT_TRANSLATE_NOOP("KeyTable", "the settings panel"),
           QT_TRANSLATE_NOOP("KeyTable", "presses the button or ticks the box that has the focus")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "the previous or the next direction")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "opens the list of directions")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Backspace, Delete"),
           QT_TRANSLATE_NOOP("KeyTable", "the direction picker"),
           QT_TRANSLATE_NOOP("KeyTable", "take text away; what is left stays as it is")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the length field"),
           QT_TRANSLATE_NOOP("KeyTable", "one more, one less")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Up, Down, Page Up, Page Down"),
           QT_TRANSLATE_NOOP("KeyTable", "the Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "move the selection (Shift and Ctrl extend it)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Home, End"),
           QT_TRANSLATE_NOOP("KeyTable", "the Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "select the first row, the last row")},
    KeyRow{KeyCommand::RemoveWaves, "Delete", QT_TRANSLATE_NOOP("KeyTable", "the Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Remove the selected waves")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+R"),
           QT_TRANSLATE_NOOP("KeyTable", "the Waves window"),
           QT_TRANSLATE_NOOP("KeyTable", "Remove the selected waves")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Enter"),
           QT_TRANSLATE_NOOP("KeyTable", "the Clean Up window"),
           QT_TRANSLATE_NOOP("KeyTable", "Apply: the clean as the preview shows it")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Left, Right, Page Down, Page Up"),
           QT_TRANSLATE_NOOP("KeyTable", "the Clean Up window's tolerance"),
           QT_TRANSLATE_NOOP("KeyTable", "one less, one more, ten less, ten more")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+E, Alt+N"),
           QT_TRANSLATE_NOOP("KeyTable", "the Clean Up window"),
           QT_TRANSLATE_NOOP("KeyTable", "Pick Water, Pick Land: the next click on the map "
                                         "takes its colour")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+W, Alt+L"),
           QT_TRANSLATE_NOOP("KeyTable", "the Clean Up window"),
           QT_TRANSLATE_NOOP("KeyTable", "Fill Water, Fill Land: the next click on the map "
                                         "fills there")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+T, Alt+P, Alt+A"),
           QT_TRANSLATE_NOOP("KeyTable", "the Clean Up window"),
           QT_TRANSLATE_NOOP("KeyTable", "to the tolerance; Preview on or off; Apply")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Enter, Esc"),
           QT_TRANSLATE_NOOP("KeyTable", "a message"), QT_TRANSLATE_NOOP("KeyTable", "OK")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Enter"),
           QT_TRANSLATE_NOOP("KeyTable", "the recovery question"),
           QT_TRANSLATE_NOOP("KeyTable", "Restore, when it is offered (else Later)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Esc"),
           QT_TRANSLATE_NOOP("KeyTable", "the recovery question"),
           QT_TRANSLATE_NOOP("KeyTable", "Later")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+F"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "opens the File menu (then S: Show Settings Panel, C: Close)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+W"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP(
               "KeyTable",
               "opens the Water Image menu (then I: Import, E: Export, O: Export Copy..., "
               "C: Check Map, U: Clean Up...)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+D"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP("KeyTable", "Delete Last Wave, when it is offered")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+E"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "opens the Edit menu (then U: Undo, R: Redo, W: Place Waves)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+V"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP("KeyTable",
                             "opens the View menu (then A: Wave Arrows, W: Waves, O: Overview)")},
    KeyRow{KeyCommand::None, QT_TRANSLATE_NOOP("KeyTable", "Alt+H"),
           QT_TRANSLATE_NOOP("KeyTable", "the main window"),
           QT_TRANSLATE_NOOP(
               "KeyTable", "opens the Help menu (then A: About Tidemoor, K: Keyboard Shortcuts)")},
};

// Looks the text up by context and source text, and gives the source text back when no translation
// is found. The context must be spelled as in the marks of the table, or every lookup would miss.
// Equal texts share one translation, so the "Esc" rows cannot be translated differently from each
// other, and rewording a text in the table detaches it from its existing translation until that is
// updated too.
QString Translated(const char* text) {
    return QCoreApplication::translate(kContext, text);
}

} // namespace

// Gives a read-only view of all rows in table order, those without a command included. The view
// owns nothing, but the array and the literals it points to last as long as the program, so a
// caller may keep the span or a reference to a row. Several rows can share a command, so a command
// does not identify a single row.
std::span<const KeyRow> KeyTable() {
    return kRows;
}

// Collects the sequences of a command in table order: Redo gives Ctrl+Shift+Z, then Ctrl+Y. The
// order matters to a caller that hands the list to QAction::setShortcuts, where the first entry is
// the primary shortcut, the one a menu shows. A command without a row gives an empty list. The
// where column is not consulted, so the caller has to give the shortcut its scope: Delete for
// RemoveWaves is described for the Waves window alone, and other rows describe the same key for
// the map and the direction picker.
QList<QKeySequence> Shortcuts(KeyCommand command) {
    QList<QKeySequence> out;
    // The second test matters only when None itself is asked for, and makes that answer empty.
    // Without it the descriptive rows would match, and entries such as "Esc" or "Home" would be
    // parsed into working shortcuts that compete with the code handling those keys. The portable
    // format makes parsing independent of the user's language and platform, as the table is
    // written in one fixed notation.
    for (const KeyRow& row : kRows)
        if (row.command == command && command != KeyCommand::None)
            out << QKeySequence::fromString(QString::fromLatin1(row.keys),
                                            QKeySequence::PortableText);
    return out;
}

// Chooses by the same distinction as the table's marks: "Ctrl+Y" of a Redo row is shown unchanged,
// while "Page Up, Page Down" goes through the translator. A row that gains or loses its command
// must therefore gain or lose the mark on its keys as well. Latin-1 is enough for the first case
// because the keys of command rows are plain ASCII.
QString KeyText(const KeyRow& row) {
    // Shortcuts are written as the actions take them, the same in every language.
    return row.command == KeyCommand::None ? Translated(row.keys) : QString::fromLatin1(row.keys);
}

// The place is description only; changing this text does not change where a shortcut works.
QString WhereText(const KeyRow& row) {
    return Translated(row.where);
}

// Goes through translate, which reads its source text as UTF-8, so the arrows in texts such as
// "Edit → Undo" survive even without a translation. Reading them as Latin-1, as KeyText does for
// command keys, would garble them.
QString WhatText(const KeyRow& row) {
    return Translated(row.what);
}

} // namespace tidemoor::ui
