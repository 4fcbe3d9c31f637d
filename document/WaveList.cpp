#include "document/WaveList.h"

#include "document/MapDocument.h"
#include "model/core/Exceptions.h"
#include "model/waves/FoundWave.h"
#include "model/waves/RemovalPlan.h"

#include <unordered_map>

namespace tidemoor::document {

namespace {

std::uint64_t PointKey(Point p) {
    return (std::uint64_t(std::uint32_t(p.y)) << 32) | std::uint32_t(p.x);
}

} // namespace

WaveList::WaveList(const MapDocument& document) : document_(document) {}

// With no picture shown the index stays unbuilt, and the next query tries again.
void WaveList::EnsureBuilt() {
    if (!index_.Built() && document_.ShownPicture() != nullptr)
        index_.Build(*document_.ShownPicture());
}

std::size_t WaveList::Count() {
    EnsureBuilt();
    return index_.Count();
}

WaveRow WaveList::Row(std::size_t row) {
    EnsureBuilt();
    const Marker& marker = index_.Markers().at(row);
    const DoneSteps history = document_.History().Done();
    return RowOf(marker, history, StepThatDrew(history, marker.at, marker.direction));
}

WaveRow WaveList::RowOf(const Marker& marker, const DoneSteps& history,
                        std::optional<int> step) const {
    WaveRow wave{marker.at, marker.direction, 1, false, marker.stray, {}};
    const RasterImage& shown = *document_.ShownPicture();
    if (step) {
        const DoneStep drawn = history.step(*step);
        wave.placed = true;
        wave.length = drawn.wave->length;
        try {
            if (!marker.stray)
                wave.notes = PlacedWaveNotes(shown, *index_.Mapper(), drawn);
        } catch (const Exception&) {
            // Records that cannot be read back tell nothing of the pixel under the marker; the
            // other notes need none of them.
            wave.notes = PlacedWaveNotes(shown, *index_.Mapper(), {nullptr, drawn.box, drawn.wave});
        }
    } else {
        const WaveDirection& direction = kWaveDirections[marker.direction];
        const FoundPath path = FindWavePath(shown, *index_.Mapper(), marker.at, direction);
        wave.length = path.length;
        if (!marker.stray)
            wave.notes = FoundWaveNotes(shown, *index_.Mapper(), marker.at, direction, path);
    }
    return wave;
}

NoteCounts WaveList::CountNotes() {
    EnsureBuilt();
    // The latest done step that drew a wave at each marker, read once rather than once a
    // marker: StepThatDrew's answer for all of them.
    const DoneSteps history = document_.History().Done();
    std::unordered_map<std::uint64_t, int> latest;
    for (int i = 0; i < history.done; ++i)
        if (const PlacedWave* wave = history.step(i).wave)
            latest[PointKey(wave->path.start)] = i;
    NoteCounts counts;
    for (const Marker& marker : index_.Markers()) {
        if (marker.stray)
            continue;
        std::optional<int> step;
        if (const auto it = latest.find(PointKey(marker.at)); it != latest.end())
            if (history.step(it->second).wave->direction == marker.direction)
                step = it->second;
        counts.Add(RowOf(marker, history, step).notes);
    }
    return counts;
}

std::optional<std::size_t> WaveList::RowOf(Point marker) {
    EnsureBuilt();
    return index_.Find(marker);
}

const MarkerIndex& WaveList::Index() {
    EnsureBuilt();
    return index_;
}

void WaveList::PixelsChanged(const QRect& rect) {
    const RasterImage* shown = document_.ShownPicture();
    if (!index_.Built() || shown == nullptr)
        return;
    // QRect's right() and bottom() are the last pixels inside, hence the + 1: left 10 and width 5
    // give right() 14, passed as 15.
    const MarkerIndex::Splice splice =
        index_.Update(*shown, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
    // Sent before rowsChanged, whose range already uses the new row count.
    if (splice.removed != 0 || splice.inserted != 0)
        emit rowsReplaced(int(splice.first), int(splice.removed), int(splice.inserted));
    if (splice.flagsFirst < splice.flagsLast) {
        const auto& markers = index_.Markers();
        QRect settled;
        for (std::size_t i = splice.flagsFirst; i < splice.flagsLast; ++i)
            settled |= QRect(markers[i].at.x, markers[i].at.y, 1, 1);
        emit strayChanged(settled);
    }
    // A found wave's length reads path red up to kMaxFoundRun pixels around its marker, and which
    // waves are placed follows the history: the rows are worked out when shown, so telling that
    // any may have changed costs only the shown ones.
    if (index_.Count() != 0)
        emit rowsChanged(0, int(index_.Count()));
}

void WaveList::PictureReplaced() {
    // Cleared before the signal, so a listener that asks for rows at once gets an index of the
    // picture now shown.
    index_.Clear();
    emit listReset();
}

void WaveList::HistoryMoved() {
    if (index_.Built() && index_.Count() != 0)
        emit rowsChanged(0, int(index_.Count()));
}

} // namespace tidemoor::document
