#include "ui/waves/WavesWindow.h"

#include "document/MapDocument.h"
#include "model/editing/WaveDirection.h"
#include "ui/settings/DirectionPicker.h"
#include "ui/shell/KeyTable.h"
#include "ui/shell/ToolWindowPlace.h"
#include "ui/waves/WaveNoteTexts.h"
#include "ui/waves/WaveTableModel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tidemoor::ui {
namespace {

// A table of rows: Home and End go to the first and last row, as Ctrl+Home and Ctrl+End do in
// any table, instead of to the ends of the row.
class RowTable : public QTableView {
public:
    using QTableView::QTableView;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        if (action == MoveHome || action == MoveEnd)
            modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
    // A key that would move the cursor where it already is, unselected (Home on the first row
    // just after the table took the focus), selects that row.
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex before = currentIndex();
        QTableView::keyPressEvent(event);
        const int key = event->key();
        const bool moves = key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Up ||
                           key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        if (moves && event->modifiers() == Qt::NoModifier && before.isValid() &&
            currentIndex() == before && !selectionModel()->isRowSelected(before.row()))
            selectionModel()->select(before, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    }
};

// Beside the main window's designed place (left 376, width 590), as tall as it.
constexpr QRect kGeometry(976, 198, 352, 444);

// Gives each column the width of its title or of its widest cell, whichever is wider, in the
// table's own font and style (a fixed width cuts them off in a larger font); returns their sum.
int FitColumns(QTableView& table) {
    table.ensurePolished();
    const QFontMetrics metrics = table.fontMetrics();
    int direction = 0;
    for (const WaveDirection& d : kWaveDirections)
        direction = std::max(direction, metrics.horizontalAdvance(DirectionName(d)));
    // Five digits for a coordinate, three for a length; the texts of the other columns.
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    const int widest[WaveTableModel::ColumnCount] = {
        direction,
        5 * digit,
        5 * digit,
        3 * digit,
        std::max(metrics.horizontalAdvance(WaveTableModel::tr("placed")),
                 metrics.horizontalAdvance(WaveTableModel::tr("found"))),
        metrics.horizontalAdvance(WaveTableModel::tr("yes")),
        metrics.horizontalAdvance(WidestNotesText())};
    // As the item delegate pads a cell's text, and the grid line.
    const int padding =
        2 * (table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1) +
        (table.showGrid() ? 1 : 0);
    int total = 0;
    for (int column = 0; column < WaveTableModel::ColumnCount; ++column) {
        const int width =
            std::max(table.horizontalHeader()->sectionSizeHint(column), widest[column] + padding);
        table.setColumnWidth(column, width);
        total += width;
    }
    return total;
}

} // namespace

WavesWindow::WavesWindow(document::MapDocument& document, MessageBoxes& boxes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::Tool), GuardedHandlers(boxes), document_(document) {
    setObjectName(QStringLiteral("WavesWindow"));
    setWindowTitle(tr("Waves"));
    // Closing it hides it; only the main window ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);

    Model = new WaveTableModel(document_.Waves(), boxes, this);
    Table = new RowTable(this);
    Table->setObjectName(QStringLiteral("WavesTable"));
    Table->setModel(Model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setTabKeyNavigation(false);
    Table->setWordWrap(false);
    // Fixed row heights and column widths: nothing is measured over the rows, so a list of a
    // hundred thousand waves opens as fast as a short one.
    Table->verticalHeader()->hide();
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Table->horizontalHeader()->setStretchLastSection(true);
    const int columnsWidth = FitColumns(*Table);

    RemoveButton = new QPushButton(tr("&Remove"), this);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    RemoveButton->setFocusPolicy(Qt::TabFocus);
    RemoveAction = new QAction(tr("Remove"), this);
    RemoveAction->setShortcuts(Shortcuts(KeyCommand::RemoveWaves));
    RemoveAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(RemoveAction);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RemoveButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table);
    layout->addLayout(buttons);

    connect(RemoveButton, &QPushButton::clicked, this, GuardedSlot([this] { RemoveSelected(); }));
    connect(RemoveAction, &QAction::triggered, this, GuardedSlot([this] { RemoveSelected(); }));
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            GuardedSlot([this] { SelectionChanged(); }));
    connect(Table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            GuardedSlot([this] { SelectionChanged(); }));
    // A reset drops the selection without a word from the selection model.
    connect(Model, &QAbstractItemModel::modelReset, this,
            GuardedSlot([this] { SelectionChanged(); }));
    connect(Table, &QTableView::doubleClicked, this, GuardedSlot([this](const QModelIndex& index) {
                if (const std::optional<Point> marker = Model->MarkerAt(index.row()))
                    emit waveActivated(*marker);
            }));
    connect(&document_, &document::MapDocument::editableChanged, this,
            GuardedSlot([this] { UpdateRemovable(); }));
    UpdateRemovable();

    // As wide as its columns with the scroll bar beside them, at least as designed.
    const QMargins margins = layout->contentsMargins();
    const int width = columnsWidth + Table->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                      2 * Table->frameWidth() + margins.left() + margins.right();
    PlaceOnScreen(*this, QRect(kGeometry.topLeft(),
                               QSize(std::max(kGeometry.width(), width), kGeometry.height())));
}

WavesWindow::~WavesWindow() = default;

void WavesWindow::ShowAndRaise() {
    show();
    raise();
    activateWindow();
    Table->setFocus(Qt::ActiveWindowFocusReason);
}

void WavesWindow::showEvent(QShowEvent* event) {
    Model->SetActive(true);
    QWidget::showEvent(event);
    Table->setFocus(Qt::ActiveWindowFocusReason);
}

void WavesWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden, it reads nothing: an import is not slowed by the list.
    Model->SetActive(false);
}

std::optional<Point> WavesWindow::SelectedMarker() const {
    const QModelIndex current = Table->selectionModel()->currentIndex();
    if (current.isValid() && Table->selectionModel()->isRowSelected(current.row()))
        if (const std::optional<Point> marker = Model->MarkerAt(current.row()))
            return marker;
    // The first selected row that is still there (a removal being told may hold others).
    for (const QModelIndex& row : Table->selectionModel()->selectedRows())
        if (const std::optional<Point> marker = Model->MarkerAt(row.row()))
            return marker;
    return std::nullopt;
}

void WavesWindow::SelectionChanged() {
    UpdateRemovable();
    emit waveSelected(SelectedMarker());
}

void WavesWindow::UpdateRemovable() {
    const bool enabled = document_.CanRemoveWaves() && Table->selectionModel()->hasSelection();
    RemoveButton->setEnabled(enabled);
    RemoveAction->setEnabled(enabled);
}

void WavesWindow::RemoveSelected() {
    if (!document_.CanRemoveWaves())
        return;
    QModelIndexList rows = Table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    std::vector<Point> markers;
    int first = Model->rowCount();
    for (const QModelIndex& row : rows) {
        if (const std::optional<Point> marker = Model->MarkerAt(row.row()))
            markers.push_back(*marker);
        first = std::min(first, row.row());
    }
    document_.RemoveWaves(markers);
    // The wave that took the first removed one's place is selected next, as in any list.
    const int count = Model->rowCount();
    if (count > 0) {
        const QModelIndex next = Model->index(std::min(first, count - 1), 0);
        Table->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
}

} // namespace tidemoor::ui
