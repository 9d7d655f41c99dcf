#pragma once

#include <QString>

#include <vector>

class QTableWidget;

namespace tessaro {

// Cell helpers of the editor's number tables.

// Empties a cell whose text is not a number as soon as it is edited.
void checkNumericCells(QTableWidget* table);
// Sets a cell's text, creating its item when missing; cellChanged follows
// when the text changed.
void setCellText(QTableWidget* table, int row, int column, const QString& text);
QString cellText(const QTableWidget* table, int row, int column);
// The numbers of the non-empty cells of one column, top to bottom; empty
// cells are skipped, so two columns of one table may differ in length.
std::vector<double> columnNumbers(const QTableWidget* table, int column);
// 'g' with 6 significant digits, the form values are shown in.
QString shownNumber(double value);

}  // namespace tessaro
