/*
 * Moves blocks of cells between a table and the clipboard as text, with tabs between columns and a
 * newline after each row. The menu actions and the key presses end in the same copy and paste
 * methods. Paste works out the size of the block from the separators and checks that it fits
 * before it writes a cell, so a refused block changes nothing. Once the cells are written it emits
 * sizeChanged.
 */
#include "generators/distributions/widgets/QTableWithCopyPaste.h"

#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace tessaro {

namespace {

// Qt promises no order for selectedIndexes, so the cells are sorted row by row: copy needs this to
// place its separators, and paste takes the first cell as the top left corner of its target.
// Without a selection model the list is empty.
QModelIndexList sortedSelection(const QTableWidget& table)
{
    QModelIndexList cells = table.selectionModel() ? table.selectionModel()->selectedIndexes() : QModelIndexList();
    std::sort(cells.begin(), cells.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    return cells;
}

// The strings bring their own leading space: 2 with " row" and " rows" gives "2 rows". Counts of 0
// and 1 take the singular.
QString plural(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1String(count > 1 ? many : one);
}

}  // namespace

QTableWithCopyPaste::QTableWithCopyPaste()
{
    contextMenu = new QMenu(this);
    QAction* copyAction = contextMenu->addAction(QStringLiteral("Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    QAction* pasteAction = contextMenu->addAction(QStringLiteral("Paste"));
    pasteAction->setShortcut(QKeySequence::Paste);
    // The keys are handled by keyPressEvent; the menu only shows them.
    copyAction->setShortcutContext(Qt::WidgetShortcut);
    pasteAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyAction, &QAction::triggered, this, &QTableWithCopyPaste::copy);
    connect(pasteAction, &QAction::triggered, this, &QTableWithCopyPaste::paste);

    // Qt emits customContextMenuRequested only under this policy.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &QTableWithCopyPaste::ShowContextMenu);
}

// Leaves out hidden columns because paste skips them too. A negative column counts from 0, and one
// past the end gives 0. With five columns of which column 3 is hidden, starting at 2 gives 2
// (columns 2 and 4).
int QTableWithCopyPaste::visibleColumnsFrom(int column) const
{
    int count = 0;
    for (int c = std::max(column, 0); c < columnCount(); ++c)
        if (!isColumnHidden(c))
            ++count;
    return count;
}

void QTableWithCopyPaste::ShowContextMenu(const QPoint& point)
{
    // For scroll areas such as this table, Qt reports the point in viewport coordinates, so it is
    // mapped from the viewport and not from the widget itself.
    contextMenu->exec(viewport()->mapToGlobal(point));
}

void QTableWithCopyPaste::copy()
{
    const QModelIndexList cells = sortedSelection(*this);
    if (cells.isEmpty())
        return;
    QString text;
    QModelIndex previous = cells.front();
    for (qsizetype i = 1; i < cells.size(); ++i) {
        const QModelIndex& cell = cells[i];
        if (isColumnHidden(cell.column()))
            continue;
        // Each cell is written one step late, once the next one shows which separator must follow.
        // Cells (0,0), (0,1) and (1,0) holding a, b and c give "a\tb\nc\n".
        text += previous.data(Qt::DisplayRole).toString();
        text += previous.row() == cell.row() ? QLatin1Char('\t') : QLatin1Char('\n');
        previous = cell;
    }
    text += previous.data(Qt::DisplayRole).toString();
    // The last row needs its newline as well, since paste counts rows by newlines.
    text += QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void QTableWithCopyPaste::paste()
{
    const QModelIndexList selected = sortedSelection(*this);
    // Without a target cell there is nowhere to paste to.
    if (selected.isEmpty())
        return;
    const int targetRow = selected.front().row();
    const int targetColumn = selected.front().column();
    logDebug("Selected row: %d.\n", targetRow);

    const QString text = QApplication::clipboard()->text();
    QStringList cells;
    for (const QString& line : text.split(QLatin1Char('\n')))
        cells += line.split(QLatin1Char('\t'));
    // The split leaves an empty string after the final newline that is no cell and would distort
    // the column count: "a\tb\nc\td\n" splits into five strings, of which four remain.
    while (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();

    // Text without a newline counts as no rows and is ignored, which also keeps the division below
    // from dividing by zero. Four cells in two rows give two columns.
    const int rows = static_cast<int>(text.count(QLatin1Char('\n')));
    if (rows == 0)
        return;
    const int columns = static_cast<int>(cells.size()) / rows;
    logDebug("(cells,rows,cols) = (%d,%d,%d).\n", static_cast<int>(cells.size()), rows, columns);

    const int visible = visibleColumnsFrom(targetColumn);
    if (visible < columns) {
        messageBoxCritical(this, QStringLiteral("Tessaro"),
                           QStringLiteral("The table you have tried to insert has ")
                               + plural(columns, " column,", " columns,") + QStringLiteral(" but only ")
                               + plural(visible, " column is", " columns are")
                               + QStringLiteral(" left at you current position. No data will be inserted. Check your "
                                                "insert position and adjust the size of the table to insert."));
        return;
    }
    // Rows count from 0: in a table of 5 rows with target row 3, a block of two rows just fits (3
    // + 2 = 5) and one of three is refused. The table is not enlarged.
    if (rowCount() < targetRow + rows) {
        messageBoxCritical(this, QStringLiteral("Tessaro"),
                           QStringLiteral("The table you have tried to insert has ") + plural(rows, " row", " rows")
                               + QStringLiteral(", but only ") + plural(rowCount() - targetRow, " row is", " rows are")
                               + QStringLiteral(" left at you current position. No data will be inserted. Check your "
                                                "insert position and adjust the size of the table to insert."));
        return;
    }

    // Runs through the cells row by row. It cannot pass the end of the list, because columns was
    // rounded down and so rows * columns is at most cells.size(). A hidden column uses up no text;
    // the next visible one takes it.
    qsizetype next = 0;
    for (int r = targetRow; r < targetRow + rows; ++r) {
        int taken = 0;
        for (int c = targetColumn; c < columnCount() && taken < columns; ++c) {
            if (isColumnHidden(c))
                continue;
            const QString& cellText = cells[next++];
            ++taken;
            // An existing item gets new text only and so keeps its font, colours and flags. A cell
            // that was never filled has no item, and setItem passes ownership of the new one to
            // the table.
            if (QTableWidgetItem* cellItem = item(r, c))
                cellItem->setText(cellText);
            else
                setItem(r, c, new QTableWidgetItem(cellText));
        }
    }
    emit sizeChanged();
}

void QTableWithCopyPaste::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        logDebug("Copy table.\n");
        copy();
    } else if (event->matches(QKeySequence::Paste)) {
        logDebug("Paste table.\n");
        paste();
    } else {
        // Keys other than copy and paste must reach the base class, or cell navigation and typing
        // would stop working.
        QTableWidget::keyPressEvent(event);
    }
}

}  // namespace tessaro
