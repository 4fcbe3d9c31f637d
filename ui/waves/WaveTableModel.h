#pragma once

#include "document/WaveList.h"

#include <QAbstractTableModel>

#include <optional>
#include <utility>

namespace tidemoor::ui {

// The waves of the shown picture as a table, one row per marker, each row worked out when it is
// shown. It follows the list's signals, so an edit touches only the rows it changed. While it is
// not active (its window hidden) it has no rows and asks the list nothing: the list's markers
// are then not read at all unless something else wants them.
class WaveTableModel : public QAbstractTableModel {
public:
    enum Column { Direction, X, Y, Length, Source, Stray, ColumnCount };

    explicit WaveTableModel(document::WaveList& waves, QObject* parent = nullptr);

    void SetActive(bool active);
    bool Active() const { return active_; }
    // The marker of a row.
    Point MarkerAt(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void RowsReplaced(int first, int removed, int inserted);
    void RowsChanged(int first, int last);
    void Reset();
    // A row as the list gives it, kept for the next cells of the same row.
    const document::WaveRow& RowAt(int row) const;

    document::WaveList& waves_;
    bool active_ = false;
    // The rows the views know of; the list may hold others for a moment while it tells them.
    int count_ = 0;
    mutable std::optional<std::pair<int, document::WaveRow>> cached_;
};

} // namespace tidemoor::ui
