/*
 * Feeds table views from a wave list, translating between the row numbers the views know and those
 * the list has. The list has already changed when its signals arrive, so count_ and splice_ keep
 * the views' numbering until Qt's begin and end calls have told them. A cell request takes its
 * list row from ListRow and then its contents from RowAt. Switching between active and inactive
 * ends in a full reset, so the signals ignored while inactive leave nothing to catch up on.
 */
#include "ui/waves/WaveTableModel.h"

#include "model/editing/WaveDirection.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/waves/WaveNoteTexts.h"

namespace tidemoor::ui {

WaveTableModel::WaveTableModel(document::WaveList& waves, MessageBoxes& boxes, QObject* parent)
    : QAbstractTableModel(parent), GuardedHandlers(boxes), waves_(waves) {
    using document::WaveList;
    connect(&waves_, &WaveList::rowsReplaced, this,
            GuardedSlot([this](int first, int removed, int inserted) {
                RowsReplaced(first, removed, inserted);
            }));
    connect(&waves_, &WaveList::rowsChanged, this,
            GuardedSlot([this](int first, int last) { RowsChanged(first, last); }));
    connect(&waves_, &WaveList::listReset, this, GuardedSlot([this] { Reset(); }));
}

void WaveTableModel::SetActive(bool active) {
    // A repeated call must not reach Reset, since a model reset makes the views drop their
    // selection.
    if (active == active_)
        return;
    active_ = active;
    Reset();
}

void WaveTableModel::Reset() {
    beginResetModel();
    cached_.reset();
    count_ = active_ ? int(waves_.Count()) : 0;
    endResetModel();
}

void WaveTableModel::RowsReplaced(int first, int removed, int inserted) {
    if (!active_)
        return;
    // The list's rows may have shifted, so the cached row number could now stand for another wave.
    cached_.reset();
    // The selection model moves the current row and tells of it while the rows are going, in
    // the numbering from before: what a view asks meanwhile is translated to the list's rows.
    splice_ = Splice{first, removed, inserted};
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), first, first + removed - 1);
        count_ -= removed;
        // The views have dropped these rows from their numbering; only the new rows they do not
        // know of still shift it.
        splice_->gone = 0;
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), first, first + inserted - 1);
        count_ += inserted;
        // With the new rows counted, both numberings agree again; this has to hold before
        // endInsertRows, when views may ask for the new cells.
        splice_.reset();
        endInsertRows();
    }
    splice_.reset();
}

void WaveTableModel::RowsChanged(int first, int last) {
    if (!active_)
        return;
    cached_.reset();
    // last is exclusive: 4 and 7 report rows 4 to 6. Rows beyond those the views know are cut off.
    last = std::min(last, count_);
    if (first < last)
        emit dataChanged(index(first, 0), index(last - 1, ColumnCount - 1));
}

std::optional<std::size_t> WaveTableModel::ListRow(int row) const {
    if (row < 0 || row >= count_)
        return std::nullopt;
    if (splice_ && row >= splice_->first) {
        if (row < splice_->first + splice_->gone)
            return std::nullopt;
        // With first 2, three rows gone and one hidden, the views' row 5 is list row 3. Once the
        // removal is told and gone is 0, the same wave is the views' row 2 and still gives 3.
        row += splice_->hidden - splice_->gone;
    }
    if (std::size_t(row) >= waves_.Count())
        return std::nullopt;
    return std::size_t(row);
}

// The reference holds only until another row is asked for or the cache is reset.
const document::WaveRow& WaveTableModel::RowAt(std::size_t row) const {
    if (!cached_ || cached_->first != row)
        cached_.emplace(row, waves_.Row(row));
    return cached_->second;
}

std::optional<Point> WaveTableModel::MarkerAt(int row) const {
    const std::optional<std::size_t> at = ListRow(row);
    if (!at)
        return std::nullopt;
    return waves_.Index().Markers()[*at].at;
}

int WaveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int WaveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WaveTableModel::data(const QModelIndex& index, int role) const {
    const std::optional<std::size_t> row = index.isValid() ? ListRow(index.row()) : std::nullopt;
    if (!row)
        return {};
    // Answered before RowAt, so asking for the alignment does not work out the wave.
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == X || index.column() == Y || index.column() == Length;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return {};
    const document::WaveRow& wave = RowAt(*row);
    switch (index.column()) {
    case Direction:
        return DirectionName(kWaveDirections[std::size_t(wave.direction)]);
    case X:
        return wave.at.x;
    case Y:
        return wave.at.y;
    case Length:
        return wave.length;
    case Source:
        return wave.placed ? tr("placed") : tr("found");
    case Stray:
        return wave.stray ? tr("yes") : QString();
    case Notes:
        return NotesText(wave.notes);
    default:
        return {};
    }
}

QVariant WaveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles must stand in the order of Column. QT_TR_NOOP only marks them for translation; tr
    // looks them up at each call.
    static const char* const titles[ColumnCount] = {
        QT_TR_NOOP("Direction"), QT_TR_NOOP("X"),     QT_TR_NOOP("Y"),    QT_TR_NOOP("Length"),
        QT_TR_NOOP("Source"),    QT_TR_NOOP("Stray"), QT_TR_NOOP("Notes")};
    return section >= 0 && section < ColumnCount ? tr(titles[section]) : QVariant();
}

} // namespace tidemoor::ui
