#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

#include <span>

namespace tidemoor::ui {

// The commands whose keys are actions' shortcuts; None for keys that a widget handles itself.
enum class KeyCommand {
    None,
    ExportCopy,
    Undo,
    Redo,
    WaveArrows,
    Waves,
    Overview,
    ZoomIn,
    ZoomOut,
    RemoveWaves,
    PlaceWaves
};

// One line of the keys the editor knows: the keys, where they work and what they do, in English.
// A command's line holds one of its shortcuts in Qt's portable form; a command with several has
// a line for each, the first the one its menu shows.
struct KeyRow {
    KeyCommand command;
    const char* keys;
    const char* where;
    const char* what;
};

// Every key of the windows, in the order the Keyboard Shortcuts window and the user guide list
// them. The actions take their shortcuts from here, so the list cannot fall behind them.
std::span<const KeyRow> KeyTable();

// The shortcuts of a command, as its lines give them, in their order.
QList<QKeySequence> Shortcuts(KeyCommand command);

// A row's texts as the windows show them: translated when a translation is loaded.
QString KeyText(const KeyRow& row);
QString WhereText(const KeyRow& row);
QString WhatText(const KeyRow& row);

} // namespace tidemoor::ui
