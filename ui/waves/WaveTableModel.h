#pragma once

#include "document/WaveList.h"
#include "ui/shell/Guard.h"

#include <QAbstractTableModel>

#include <optional>
#include <utility>

namespace tidemoor::ui {

// The waves of the shown picture as a table, one row per marker, each row worked out when it is
// shown. It follows the list's signals, so an edit touches only the rows it changed. While it is
// not active (its window hidden) it has no rows and asks the list nothing: the list's markers
// are then not read at all unless something else wants them.
class WaveTableModel : public QAbstractTableModel, private GuardedHandlers {
    Q_OBJECT

public:
    enum Column { Direction, X, Y, Length, Source, Stray, Notes, ColumnCount };

    WaveTableModel(document::WaveList& waves, MessageBoxes& boxes, QObject* parent = nullptr);

    void SetActive(bool active);
    bool Active() const { return active_; }
    // The marker of a row, in the views' numbering; none for a row that is not there (or is
    // leaving: the views hear of a removal after the list has made it).
    std::optional<Point> MarkerAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void RowsReplaced(int first, int removed, int inserted);
    void RowsChanged(int first, int last);
    void Reset();
    // The list's row behind a row of the views, or none.
    std::optional<std::size_t> ListRow(int row) const;
    // A row of the list, kept for the next cells of the same row.
    const document::WaveRow& RowAt(std::size_t row) const;

    document::WaveList& waves_;
    bool active_ = false;
    // The rows the views know of; the list may hold others for a moment while it tells them.
    int count_ = 0;
    // While the views are told of a splice, their rows first..first + gone - 1 have left the list
    // already, and the list holds `hidden` new rows there that they do not know of yet.
    struct Splice {
        int first = 0;
        int gone = 0;
        int hidden = 0;
    };
    std::optional<Splice> splice_;
    mutable std::optional<std::pair<std::size_t, document::WaveRow>> cached_;
};

} // namespace tidemoor::ui
