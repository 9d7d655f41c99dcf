/*
 * Reads and resets a distribution table's cells by their text, taking the row count from the inner
 * table widget.
 */
#include "modules/materialdb/panels/TableCells.h"

#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/QTableWithCopyPaste.h"

#include <QSignalBlocker>

namespace tessaro {

int tableRows(const DistributionTableWidget* table)
{
    return table->innerTable->rowCount();
}

void resetTable(DistributionTableWidget* table)
{
    // The blocker puts the inner table's earlier signal state back when the function returns.
    const QSignalBlocker block(table->innerTable);
    table->setRowCount(0);
    table->setRowCount(1);
    for (int c = 0; c < table->numberOfColumns; ++c)
        table->setCellText(0, c, QStringLiteral("0.0"));
}

std::vector<double> columnNumbers(const DistributionTableWidget* table, int column)
{
    std::vector<double> numbers;
    for (int r = 0; r < tableRows(table); ++r) {
        const QString text = table->getCellText(r, column);
        if (!text.isEmpty())
            numbers.push_back(text.toDouble());
    }
    return numbers;
}

QString shownNumber(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace tessaro
