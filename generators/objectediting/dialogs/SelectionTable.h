#pragma once

#include <QString>
#include <QTableWidget>

class QGridLayout;
class QPushButton;

namespace tessaro {

// The parts both selection panels are built from.

// A window of its own with a title and a system menu, no other buttons.
inline constexpr Qt::WindowFlags selectionPanelFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::CustomizeWindowHint;

// The two-column list of a selection dialog: column 1 stretches, column 0 is
// interactive, no cell is editable.
QTableWidget* makeSelectionTable(const QString& firstHeader, const QString& secondHeader);
// Row count n; empty items created where a row lacks them.
void sizeSelectionTable(QTableWidget& table, int n);

// A push button; a tool tip only when one is given.
QPushButton* selectionButton(const QString& text, const QString& toolTip = QString());

// The top of a panel, rows 0 to 2 across the columns: the label, the list
// ("ID" and secondHeader) and the "Clear Selection" button.
struct SelectionHead
{
    QTableWidget* table;
    QPushButton* clear;
};
SelectionHead addSelectionHead(QGridLayout& grid, int columns, const QString& label, const QString& secondHeader,
                               const QString& clearToolTip);
// The "Close" button in the row, across the columns.
QPushButton* addCloseButton(QGridLayout& grid, int row, int columns);

// After an edit the title names the structure file as modified.
void markStructureModified();

}  // namespace tessaro
