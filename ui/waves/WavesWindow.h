#pragma once

#include "model/core/Geometry.h"
#include "ui/shell/Guard.h"

#include <QWidget>

#include <optional>

class QAction;
class QPushButton;
class QTableView;

namespace tidemoor::document {
class MapDocument;
}

namespace tidemoor::ui {

class WaveTableModel;

// The tool window "Waves": every wave of the shown picture in a table, and the removal of the
// selected ones as one step of the history. Closing it only hides it; it never holds the program
// open. It reads the waves only while it is shown.
class WavesWindow : public QWidget, private GuardedHandlers {
    Q_OBJECT

public:
    WavesWindow(document::MapDocument& document, MessageBoxes& boxes, QWidget* parent = nullptr);
    ~WavesWindow() override;

    // Shows the window, or brings it to the front, with the table taking the keys.
    void ShowAndRaise();
    // Delete and the Remove button: the selected waves go, as one step.
    void RemoveSelected();
    // The marker of the wave that the selection marks, or none.
    std::optional<Point> SelectedMarker() const;
    // Selects the row of the wave with this marker alone (none: no row), unless it is the one
    // the selection marks already; only while the list is shown.
    void SelectMarker(std::optional<Point> marker);

    QTableView* Table = nullptr;
    QPushButton* RemoveButton = nullptr;
    QAction* RemoveAction = nullptr;
    WaveTableModel* Model = nullptr;

signals:
    // The selection changed: the wave now selected in the document, or none.
    void waveSelected(std::optional<Point> marker);
    // A row was double-clicked: the map is wanted in front, showing this wave.
    void waveActivated(Point marker);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SelectionChanged();
    void UpdateRemovable();

    document::MapDocument& document_;
};

} // namespace tidemoor::ui
