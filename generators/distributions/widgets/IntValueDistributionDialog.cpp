/*
 * Lets the user choose one of up to four kinds of integer distribution and edit its parameters.
 * The constructor reads the distribution into the input fields of the offered modes, and clickedOk
 * writes the checked mode back into the same object. One bit per mode serves as mask flag and as
 * mode identifier, and 1 shifted by the stored type gives that bit.
 */
#include "generators/distributions/widgets/IntValueDistributionDialog.h"

#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/TableReading.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace tessaro {

namespace {

// Takes up two grid columns, label and edit, which is why a second field in the same row starts at
// column 2. The widgets get their parent when addMode installs the grid on a page.
QLineEdit* addEdit(QGridLayout* grid, int row, int column, const QString& label, const QString& text)
{
    grid->addWidget(new QLabel(label), row, column);
    auto* edit = new QLineEdit(text);
    grid->addWidget(edit, row, column + 1);
    return edit;
}

QLineEdit* addIntEdit(QGridLayout* grid, int row, int column, const QString& label, int value)
{
    QLineEdit* edit = addEdit(grid, row, column, label, QString::number(value));
    // The validator belongs to the edit and is deleted with it. It lets an unfinished entry such
    // as "-" stand, so the text may still not be a number when it is read.
    edit->setValidator(new QIntValidator(edit));
    return edit;
}

QLineEdit* addDoubleEdit(QGridLayout* grid, int row, int column, const QString& label, double value)
{
    // Shows six significant digits, and OK stores what is shown: a mean of 12.3456789 appears as
    // 12.3457 and is stored like that.
    return addEdit(grid, row, column, label, QString::number(value, 'g', 6));
}

int intOrZero(const QLineEdit* edit)
{
    // The detour through double loses nothing for an entry that fits an int.
    return tablereading::truncatedInt(tablereading::numberOrZero(edit->text()));
}

}  // namespace

IntValueDistributionDialog::IntValueDistributionDialog(IntValueDistribution* edited, const QString& title,
                                                       int offered)
    : DistributionDialog(title)
    , distribution(edited)
    , mask(offered)
{
    const IntValueDistribution& d = *distribution;
    // Fields of a mode that is not offered stay null. clickedOk reaches them only behind
    // isModeChecked, which is false for such a mode.
    if (mask & 1) {
        auto* grid = new QGridLayout;
        valueEdit = addIntEdit(grid, 0, 0, QStringLiteral("Value"), d.value);
        addMode(QStringLiteral("Constant"), 1, grid);
    }
    if (mask & 2) {
        auto* grid = new QGridLayout;
        minimumEdit = addIntEdit(grid, 0, 0, QStringLiteral("Minimum"), d.lowerBound);
        maximumEdit = addIntEdit(grid, 0, 2, QStringLiteral("Maximum"), d.upperBound);
        addMode(QStringLiteral("Uniformly in interval"), 2, grid);
    }
    if (mask & 4) {
        auto* grid = new QGridLayout;
        meanEdit = addDoubleEdit(grid, 0, 0, QStringLiteral("Mean Value"), d.mean);
        deviationEdit = addDoubleEdit(grid, 0, 2, QStringLiteral("Standard Deviation"), d.standardDeviation);
        boundEdit = addDoubleEdit(grid, 1, 0, QStringLiteral("Distribution Bound"), d.bound);
        addMode(QStringLiteral("Gaussian"), 4, grid);
    }
    if (mask & 8) {
        auto* grid = new QGridLayout;
        table = new DistributionTableWidget(2, {QStringLiteral("Value")}, true, true);
        // The shorter list sets the row count, so no index runs past either one. An empty table
        // starts with three blank rows for typing.
        const std::size_t rows = std::min(d.probabilities.size(), d.values.size());
        table->setRowCount(rows == 0 ? 3 : static_cast<int>(rows));
        for (std::size_t i = 0; i < rows; ++i) {
            table->setCellText(static_cast<int>(i), 0, QString::number(d.probabilities[i], 'g', 6));
            table->setCellText(static_cast<int>(i), 1, QString::number(d.values[i]));
        }
        grid->addWidget(table, 0, 0);
        addMode(QStringLiteral("Probability Distribution"), 8, grid);
    }
    // Type 2 becomes identifier 4, the Gaussian page. A type outside 0 to 30 cannot be shifted in
    // an int and becomes 0, which no mode uses, so selectMode checks the first option, as it does
    // for a type that is not offered.
    selectMode(d.type >= 0 && d.type < 31 ? 1 << d.type : 0);
}

void IntValueDistributionDialog::clickedOk()
{
    IntValueDistribution& d = *distribution;
    // Only the fields of the checked mode are written; the parameters of the other modes keep
    // their earlier values.
    if (isModeChecked(1)) {
        d.type = IntValueDistribution::Constant;
        d.value = intOrZero(valueEdit);
    } else if (isModeChecked(2)) {
        d.type = IntValueDistribution::Uniform;
        d.lowerBound = intOrZero(minimumEdit);
        d.upperBound = intOrZero(maximumEdit);
    } else if (isModeChecked(4)) {
        d.type = IntValueDistribution::Gaussian;
        d.mean = tablereading::numberOrZero(meanEdit->text());
        d.standardDeviation = tablereading::numberOrZero(deviationEdit->text());
        d.bound = tablereading::numberOrZero(boundEdit->text());
    }

    if (isModeChecked(8)) {
        // The table is read into local lists, so when the reading fails the distribution is still
        // unchanged and the dialog stays open for corrections.
        std::vector<double> probabilities;
        std::vector<double> values;
        if (!tablereading::readProbabilityTable(this, *table, probabilities, values))
            return;
        d.type = IntValueDistribution::Table;
        d.probabilities = std::move(probabilities);
        d.values.clear();
        for (double v : values)
            d.values.push_back(tablereading::truncatedInt(v));
    }
    accept();
}

}  // namespace tessaro
