/*
 * Fills a read-only table from the key table once, when the window is constructed; after that,
 * showing it again only brings the same widget forward and gives the table the keyboard.
 */
#include "ui/help/ShortcutsWindow.h"

#include "ui/shell/KeyTable.h"
#include "ui/shell/ToolWindowPlace.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tidemoor::ui {

ShortcutsWindow::ShortcutsWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::Tool) {
    setObjectName(QStringLiteral("ShortcutsWindow"));
    setWindowTitle(tr("Keyboard Shortcuts"));
    setAttribute(Qt::WA_QuitOnClose, false);

    const std::span<const KeyRow> rows = KeyTable();
    Table = new QTableWidget(int(rows.size()), 3, this);
    Table->setObjectName(QStringLiteral("ShortcutsTable"));
    Table->setHorizontalHeaderLabels({tr("Key"), tr("Where"), tr("What")});
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table instead of stepping through its cells.
    Table->setTabKeyNavigation(false);
    Table->verticalHeader()->hide();
    for (int r = 0; r < int(rows.size()); ++r) {
        const KeyRow& row = rows[std::size_t(r)];
        const QString cells[] = {KeyText(row), WhereText(row), WhatText(row)};
        // The table takes ownership of each item set here.
        for (int column = 0; column < 3; ++column)
            Table->setItem(r, column, new QTableWidgetItem(cells[column]));
    }
    // The keys and places as wide as they are; what they do wraps in the rest.
    Table->setWordWrap(true);
    // This measures the cells once, so it has to come after the rows are filled.
    Table->resizeColumnToContents(0);
    Table->resizeColumnToContents(1);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Table);
    PlaceOnScreen(*this, QRect(976, 198, 720, 520));
}

// For a window already open show() does nothing, so raising and activating are what bring it out
// from behind others.
void ShortcutsWindow::ShowAndRaise() {
    show();
    raise();
    activateWindow();
    // With the focus here, the arrow and page keys move through the rows at once.
    Table->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace tidemoor::ui
