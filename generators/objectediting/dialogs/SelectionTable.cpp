/*
 * Builds the common parts of a selection dialog: a read-only two-column table under a label, a
 * clear button and a close button. addSelectionHead fills grid rows 0 to 2 and returns the table
 * and button, since no signals are connected here and that is left to the caller.
 */
#include "generators/objectediting/dialogs/SelectionTable.h"

#include "app/core/TS.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace tessaro {

QTableWidget* makeSelectionTable(const QString& firstHeader, const QString& secondHeader)
{
    auto* table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({firstHeader, secondHeader});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// Afterwards every cell in rows 0 to n-1 has an item, so callers can set texts without null
// checks. Existing items are kept: growing from 2 to 5 rows creates six. Shrinking deletes the
// items of the dropped rows.
void sizeSelectionTable(QTableWidget& table, int n)
{
    table.setRowCount(n);
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < 2; ++column)
            if (!table.item(row, column))
                table.setItem(row, column, new QTableWidgetItem());
}

QPushButton* selectionButton(const QString& text, const QString& toolTip)
{
    auto* b = new QPushButton(text);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

SelectionHead addSelectionHead(QGridLayout& grid, int columns, const QString& label, const QString& secondHeader,
                               const QString& clearToolTip)
{
    grid.addWidget(new QLabel(label), 0, 0, 1, columns);
    QTableWidget* table = makeSelectionTable(QStringLiteral("ID"), secondHeader);
    grid.addWidget(table, 1, 0, 1, columns);
    QPushButton* clear = selectionButton(QStringLiteral("Clear Selection"), clearToolTip);
    grid.addWidget(clear, 2, 0, 1, columns);
    return {table, clear};
}

// In a grid filled by addSelectionHead, row has to be at least 3.
QPushButton* addCloseButton(QGridLayout& grid, int row, int columns)
{
    QPushButton* close = selectionButton(QStringLiteral("Close"),
                                         QStringLiteral("Click to close this dialog and to go back to 'View Mode'."));
    grid.addWidget(close, row, 0, 1, columns);
    return close;
}

void markStructureModified()
{
    TS& core = TS::instance();
    // Rebuilt from the file name, so repeated calls do not pile up the suffix.
    core.setTitle(core.getStructureFileName() + QStringLiteral(" (modified)"));
}

}  // namespace tessaro
