#pragma once

#include <QString>
#include <QTableWidget>

namespace tessaro {

// The two-column list of a selection dialog: column 1 stretches, column 0 is
// interactive, no cell is editable.
QTableWidget* makeSelectionTable(const QString& firstHeader, const QString& secondHeader);
// Row count n; empty items created where a row lacks them.
void sizeSelectionTable(QTableWidget& table, int n);

}  // namespace tessaro
