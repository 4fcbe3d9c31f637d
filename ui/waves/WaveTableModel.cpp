/*
 * Feeds a wave list to Qt views by turning the list's change signals into model signals, and
 * answers cell requests by asking the list for one row at a time. Every handler drops the single
 * cached row before it tells the views anything, so a view that reads back at once gets fresh
 * values. While inactive, the row count stays zero and list edits are ignored; switching on resets
 * the model to catch up.
 */
#include "ui/waves/WaveTableModel.h"

#include "model/editing/WaveDirection.h"

namespace tidemoor::ui {

WaveTableModel::WaveTableModel(document::WaveList& waves, QObject* parent)
    : QAbstractTableModel(parent), waves_(waves) {
    using document::WaveList;
    connect(&waves_, &WaveList::rowsReplaced, this, &WaveTableModel::RowsReplaced);
    connect(&waves_, &WaveList::rowsChanged, this, &WaveTableModel::RowsChanged);
    connect(&waves_, &WaveList::listReset, this, &WaveTableModel::Reset);
}

void WaveTableModel::SetActive(bool active) {
    if (active == active_)
        return;
    // Set before Reset, which reads it to choose between the list's count and zero.
    active_ = active;
    Reset();
}

void WaveTableModel::Reset() {
    beginResetModel();
    cached_.reset();
    count_ = active_ ? int(waves_.Count()) : 0;
    endResetModel();
}

// Removal is announced before insertion, both at the same first row. With 10 rows, first 4,
// removed 3 and inserted 1, rows 4 to 6 go, leaving 7, then row 4 comes in, making 8.
void WaveTableModel::RowsReplaced(int first, int removed, int inserted) {
    if (!active_)
        return;
    cached_.reset();
    if (removed > 0) {
        beginRemoveRows(QModelIndex(), first, first + removed - 1);
        count_ -= removed;
        endRemoveRows();
    }
    if (inserted > 0) {
        beginInsertRows(QModelIndex(), first, first + inserted - 1);
        count_ += inserted;
        endInsertRows();
    }
}

void WaveTableModel::RowsChanged(int first, int last) {
    if (!active_)
        return;
    cached_.reset();
    // Here last is one past the final changed row: first 3 and last 5 report rows 3 and 4. A range
    // wholly beyond the known rows reports nothing.
    last = std::min(last, count_);
    if (first < last)
        emit dataChanged(index(first, 0), index(last - 1, ColumnCount - 1));
}

const document::WaveRow& WaveTableModel::RowAt(int row) const {
    // The returned reference points into the cache, so it holds only until another row is asked
    // for or a list signal clears it.
    if (!cached_ || cached_->first != row)
        cached_.emplace(row, waves_.Row(std::size_t(row)));
    return cached_->second;
}

Point WaveTableModel::MarkerAt(int row) const {
    return waves_.Index().Markers().at(std::size_t(row)).at;
}

int WaveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int WaveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WaveTableModel::data(const QModelIndex& index, int role) const {
    // Checked against both counts, because they can differ between the two steps of a replacement.
    if (!index.isValid() || index.row() >= count_ || std::size_t(index.row()) >= waves_.Count())
        return {};
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == X || index.column() == Y || index.column() == Length;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return {};
    const document::WaveRow& wave = RowAt(index.row());
    switch (index.column()) {
    case Direction: {
        const std::string_view name = kWaveDirections[std::size_t(wave.direction)].name;
        return QString::fromUtf8(name.data(), qsizetype(name.size()));
    }
    case X:
        return wave.at.x;
    case Y:
        return wave.at.y;
    case Length:
        return wave.length;
    case Source:
        return wave.placed ? QStringLiteral("placed") : QStringLiteral("found");
    case Stray:
        return wave.stray ? QStringLiteral("yes") : QString();
    default:
        return {};
    }
}

QVariant WaveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const titles[ColumnCount] = {"Direction", "X",      "Y",
                                                    "Length",    "Source", "Stray"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section])
                                                 : QVariant();
}

} // namespace tidemoor::ui
