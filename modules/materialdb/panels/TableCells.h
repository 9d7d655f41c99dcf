#pragma once

#include <QString>

#include <vector>

namespace tessaro {

class DistributionTableWidget;

// Cell helpers of the editor's number tables.

int tableRows(const DistributionTableWidget* table);
// Rows cleared and set to one row whose cells all read "0.0", filled without
// signals.
void resetTable(DistributionTableWidget* table);
// The numbers of the non-empty cells of one column, top to bottom; empty
// cells are skipped, so two columns of one table may differ in length.
std::vector<double> columnNumbers(const DistributionTableWidget* table, int column);
// 'g' with 6 significant digits, the form values are shown in.
QString shownNumber(double value);

}  // namespace tessaro
