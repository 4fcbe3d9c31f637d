#pragma once

#include "model/waves/WaveNotes.h"

#include <QString>

namespace tidemoor::ui {

// A wave's notes as the Waves window shows them, in the order of WaveNotes, separated by
// commas: "on land, cut at the edge: 21 of 100".
QString NotesText(const WaveNotes& notes);

// The widest notes a wave can have together, for the column's width.
QString WidestNotesText();

// Check Map's lines for the notes: a count of each.
QString NoteCountsText(const NoteCounts& counts);

} // namespace tidemoor::ui
