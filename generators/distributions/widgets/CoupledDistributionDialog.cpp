/*
 * Shows a coupled distribution as a table and stores the edited table as a whole. buildWidgets
 * copies the probabilities into column 0 and the value columns after them; clickedOk reads the
 * cells back in the same arrangement. The distribution changes only once the probabilities have
 * passed their check, so a refused table leaves it as it was.
 */
#include "generators/distributions/widgets/CoupledDistributionDialog.h"

#include "core/TSUtilityLib/Logger.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/TableReading.h"

#include <QGridLayout>

namespace tessaro {

CoupledDistributionDialog::CoupledDistributionDialog(CoupledDistribution* edited, const QStringList& headerList)
    : TSDialog(nullptr, Qt::WindowFlags(), true, false)
    , distribution(edited)
    , headers(headerList)
{
    setWindowTitle(QStringLiteral("Coupled Distribution"));
    setMinimumSize(375, 550);
    createButtons();
    setSaveButtonVisible(false);
    setLoadButtonVisible(false);
    setRestoreButtonVisible(false);
    setSetStartupButtonVisible(false);
    setRestoreStartupButtonVisible(false);
}

QLayout* CoupledDistributionDialog::buildWidgets()
{
    contentLayout = new QGridLayout;
    // One column more than there are headers, for the probabilities. With two headers the table
    // has three columns, and distribution column 1 lands in table column 2. The filling loop below
    // goes by columnCount, so the distribution should not have more columns than headers.
    table = new DistributionTableWidget(static_cast<int>(headers.size()) + 1, headers, true, true);
    contentLayout->addWidget(table, 0, 0);

    const CoupledDistribution& d = *distribution;
    const int n = d.rowCount();
    logDebug("Number of Probabilities %u.\n", static_cast<unsigned>(n));
    // An empty distribution keeps the row count the table starts with, so there are rows to fill
    // in.
    if (n > 0)
        table->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        table->setCellText(i, 0, QString::number(d.probabilities[i], 'g', 6));
        for (int k = 0; k < d.columnCount(); ++k)
            table->setCellText(i, k + 1, QString::number(d.columns[k][i], 'g', 6));
    }
    return contentLayout;
}

void CoupledDistributionDialog::clickedOk()
{
    // Everything is read into local vectors first, so nothing has been overwritten if the check
    // below fails.
    std::vector<double> probabilities;
    for (int r = 0; r < table->numberOfRows; ++r)
        probabilities.push_back(tablereading::numberOrZero(table->getCellText(r, 0)));
    std::vector<std::vector<double>> columns;
    for (int c = 1; c < table->numberOfColumns; ++c) {
        std::vector<double> column;
        // Each column takes one value from every row, which keeps all columns as long as the
        // probabilities.
        for (int r = 0; r < table->numberOfRows; ++r)
            column.push_back(tablereading::numberOrZero(table->getCellText(r, c)));
        columns.push_back(std::move(column));
    }
    // On failure the dialog stays open with the cells as typed, so the user can correct them.
    if (!tablereading::probabilitiesAddUp(this, probabilities))
        return;
    distribution->probabilities = std::move(probabilities);
    distribution->columns = std::move(columns);
    accept();
}

}  // namespace tessaro
