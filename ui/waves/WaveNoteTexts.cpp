/*
 * Turns the notes on waves into translated text, for one wave as a single line and for many as a
 * block of counts. The widest text is built by the same function as the real ones, so a column
 * measured from it fits the translation in use.
 */
#include "ui/waves/WaveNoteTexts.h"

#include <QCoreApplication>
#include <QStringList>

namespace tidemoor::ui {

QString NotesText(const WaveNotes& notes) {
    QStringList texts;
    if (notes.onLand)
        texts << QCoreApplication::translate("WaveNotes", "on land");
    // The first arg fills %1 and the second %2, so a translation may name the length first.
    if (notes.cut)
        texts << QCoreApplication::translate("WaveNotes", "cut at the edge: %1 of %2")
                     .arg(notes.cut->inside)
                     .arg(notes.cut->length);
    if (notes.noPath)
        texts << QCoreApplication::translate("WaveNotes", "no path");
    if (notes.againstItsPath)
        texts << QCoreApplication::translate("WaveNotes", "against its path");
    // Without notes the list is empty and the result is an empty string.
    return texts.join(QCoreApplication::translate("WaveNotes", ", "));
}

QString WidestNotesText() {
    // A placed wave can have every note but "no path"; the numbers at their widest.
    return NotesText({true, WaveExtent{499, 500}, false, true});
}

QString NoteCountsText(const NoteCounts& counts) {
    return QCoreApplication::translate("WaveNotes", "Notes on waves:\n    on land: %1\n    cut at "
                                                    "the edge: %2\n    no path: %3\n    against "
                                                    "its path: %4")
        .arg(counts.onLand)
        .arg(counts.cut)
        .arg(counts.noPath)
        .arg(counts.againstItsPath);
}

} // namespace tidemoor::ui
