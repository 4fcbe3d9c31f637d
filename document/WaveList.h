#pragma once

#include "model/core/Geometry.h"
#include "model/waves/MarkerIndex.h"
#include "model/waves/WaveNotes.h"

#include <QObject>
#include <QRect>

#include <cstddef>
#include <optional>

namespace tidemoor::document {

class MapDocument;

// A wave of the shown picture as the Waves window lists it: one per marker.
struct WaveRow {
    Point at;
    int direction = 0; // WaveDirection::index
    // Placed: its drawn length. Found: the pixels of its found path (FoundWaveLength).
    int length = 1;
    // Drawn by a step of the current undo history that is done, and its marker still there.
    bool placed = false;
    bool stray = false;
    // What may be wrong with it (WaveNotes.h): a placed wave's from what its step recorded, a
    // found one's from the picture. A stray marker has none: it is dirt, and flagged so.
    WaveNotes notes;
    friend bool operator==(const WaveRow&, const WaveRow&) = default;
};

// The waves of the shown picture, in the order of y then x. The marker index behind them is built
// on first use (an import is not slowed by it) and from then on kept up to date from the
// rectangles the document reports changed; a replaced picture drops it until it is asked for.
class WaveList : public QObject {
    Q_OBJECT

public:
    explicit WaveList(const MapDocument& document);

    // Each builds the index first when needed.
    std::size_t Count();
    WaveRow Row(std::size_t row);
    std::optional<std::size_t> RowOf(Point marker);
    // How many waves have each note: every row worked out, so it costs the waves, as Check Map
    // may.
    NoteCounts CountNotes();
    // The markers with their stray flags, for the arrows over the view.
    const MarkerIndex& Index();
    bool Built() const { return index_.Built(); }

    // From the document: the shown picture's pixels changed inside rect, or it was replaced, or
    // the history moved (which waves count as placed).
    void PixelsChanged(const QRect& rect);
    void PictureReplaced();
    void HistoryMoved();

signals:
    // Rows first..first + removed - 1 were replaced by inserted new ones.
    void rowsReplaced(int first, int removed, int inserted);
    // What rows first..last - 1 show may have changed (stray flags, source, length).
    void rowsChanged(int first, int last);
    // Everything changed: a new picture, or none.
    void listReset();
    // The stray flags of markers inside rect (picture pixels) may have changed: an edit can join,
    // split or fill a cluster that reaches far beyond its own rectangle.
    void strayChanged(const QRect& rect);

private:
    void EnsureBuilt();
    // The row of marker, drawn by the done step step of history or found.
    WaveRow RowOf(const Marker& marker, const DoneSteps& history, std::optional<int> step) const;

    const MapDocument& document_;
    MarkerIndex index_;
};

} // namespace tidemoor::document
