/*
 * Edits a value distribution on one page per mode. The bits of mask choose which pages are built,
 * and the same bit identifies a page in addMode, selectMode and isModeChecked. The constructor
 * fills the edits from the distribution, and clickedOk parses the checked page back into the same
 * object, which must therefore stay alive as long as the dialog is used. Table and log-normal
 * input is checked first, and a failed check returns before accept.
 */
#include "generators/distributions/widgets/ValueDistributionDialog.h"

#include "core/startup/MessageBox.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "generators/distributions/widgets/TableReading.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace tessaro {

namespace {

// Six significant digits, with an exponent where that is shorter: 0.5 stays "0.5" and 1234567
// becomes "1.23457e+06", a form that numberOrZero can read back.
QString number(double v)
{
    return QString::number(v, 'g', 6);
}

// Puts the caption in column 0, for example "Minimum [nm]" for the unit nm, and the edit in column
// 1. Only the edit is returned, since clickedOk has to read it later. A tool tip goes on both
// widgets, so it shows wherever the mouse rests on the row.
QLineEdit* addRow(QGridLayout* grid, int row, const QString& label, const QString& unit, double value,
                  const QString& toolTip = QString())
{
    auto* caption = new QLabel(label + QStringLiteral(" [") + unit + QStringLiteral("]"));
    auto* edit = new QLineEdit(number(value));
    if (!toolTip.isEmpty()) {
        caption->setToolTip(toolTip);
        edit->setToolTip(toolTip);
    }
    grid->addWidget(caption, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

}  // namespace

ValueDistributionDialog::ValueDistributionDialog(ValueDistribution* edited, const QString& title,
                                                 const QString& unitLabel, int offered)
    : DistributionDialog(title)
    , distribution(edited)
    , mask(offered)
    , unit(unitLabel)
{
    const ValueDistribution& d = *distribution;
    // A page's widgets are created only under its mask bit, so code elsewhere must not touch them
    // unless that mode is known to be offered; clickedOk reads them only in the branch of the
    // checked mode.
    if (mask & 1) {
        auto* grid = new QGridLayout;
        valueEdit = addRow(grid, 0, QStringLiteral("Value"), unit, d.value);
        addMode(QStringLiteral("Constant"), 1, grid);
    }
    if (mask & 2) {
        auto* grid = new QGridLayout;
        minimumEdit = addRow(grid, 0, QStringLiteral("Minimum"), unit, d.lowerBound);
        maximumEdit = addRow(grid, 1, QStringLiteral("Maximum"), unit, d.upperBound);
        addMode(QStringLiteral("Uniformly in interval"), 2, grid);
    }
    if (mask & 4) {
        auto* grid = new QGridLayout;
        meanEdit = addRow(grid, 0, QStringLiteral("Mean Value"), unit, d.mean);
        deviationEdit = addRow(grid, 1, QStringLiteral("Standard Deviation"), unit, d.standardDeviation);
        boundEdit = addRow(grid, 2, QStringLiteral("Distribution Bound"), unit, d.bound,
                           QStringLiteral("Take only values from mean-bound to mean+bound."));
        addMode(QStringLiteral("Gaussian"), 4, grid);
    }
    if (mask & 8) {
        auto* grid = new QGridLayout;
        table = new DistributionTableWidget(2, {QStringLiteral("Value [") + unit + QStringLiteral("]")}, true, true);
        // Takes the shorter length, so vectors of unequal size are not read past their end. With
        // no pairs the table starts with three rows to type into.
        const std::size_t rows = std::min(d.probabilities.size(), d.values.size());
        table->setRowCount(rows == 0 ? 3 : static_cast<int>(rows));
        for (std::size_t i = 0; i < rows; ++i) {
            table->setCellText(static_cast<int>(i), 0, number(d.probabilities[i]));
            table->setCellText(static_cast<int>(i), 1, number(d.values[i]));
        }
        grid->addWidget(table, 0, 0);
        addMode(QStringLiteral("Probability Distribution"), 8, grid);
    }
    if (mask & 16) {
        auto* grid = new QGridLayout;
        const QString bounds = QStringLiteral("Take only values from lower bound to upper bound.");
        logMeanEdit = addRow(grid, 0, QStringLiteral("Arithmetic Mean Value"), unit, d.logMean,
                             QStringLiteral("Mean value of the realized distribution."));
        logDeviationEdit = addRow(grid, 1, QStringLiteral("Arithmetic Standard Deviation"), unit,
                                  d.logStandardDeviation,
                                  QStringLiteral("Standard deviation value of the realized distribution."));
        logLowerEdit = addRow(grid, 2, QStringLiteral("Lower Bound"), unit, d.logLowerBound, bounds);
        logUpperEdit = addRow(grid, 3, QStringLiteral("Upper Bound"), unit, d.logUpperBound, bounds);
        addMode(QStringLiteral("Log-Normal"), 16, grid);
    }
    // Turns the type into its page bit, so type 3 selects 1 << 3 = 8, the probability page. The
    // enum order must therefore match the page bits. The range check keeps the shift within a
    // positive int; other types pass 0, which is no page's bit. This runs last because the pages
    // have to be added before one can be selected.
    selectMode(d.type >= 0 && d.type < 31 ? 1 << d.type : 0);
}

ValueDistributionDialog::~ValueDistributionDialog() = default;

// Writes only the fields of the checked mode, so the parameters of the other modes keep their
// earlier values. In the first three modes a text that is no number is stored as 0 without a
// warning.
void ValueDistributionDialog::clickedOk()
{
    ValueDistribution& d = *distribution;
    if (isModeChecked(1)) {
        d.type = ValueDistribution::Constant;
        d.value = tablereading::numberOrZero(valueEdit->text());
    } else if (isModeChecked(2)) {
        d.type = ValueDistribution::Uniform;
        d.lowerBound = tablereading::numberOrZero(minimumEdit->text());
        d.upperBound = tablereading::numberOrZero(maximumEdit->text());
    } else if (isModeChecked(4)) {
        d.type = ValueDistribution::Gaussian;
        d.mean = tablereading::numberOrZero(meanEdit->text());
        d.standardDeviation = tablereading::numberOrZero(deviationEdit->text());
        d.bound = tablereading::numberOrZero(boundEdit->text());
    }

    // The table is read into local vectors, so when the sum is off, the stored probabilities and
    // values stay as they were and the return skips accept, leaving the user to correct the input.
    // On success the vectors are moved in together, which keeps them equally long.
    if (isModeChecked(8)) {
        std::vector<double> probabilities;
        std::vector<double> values;
        if (!tablereading::readProbabilityTable(this, *table, probabilities, values))
            return;
        d.type = ValueDistribution::Table;
        d.probabilities = std::move(probabilities);
        d.values = std::move(values);
    }

    if (isModeChecked(16)) {
        const double logMean = tablereading::numberOrZero(logMeanEdit->text());
        const double logDeviation = tablereading::numberOrZero(logDeviationEdit->text());
        const double logLower = tablereading::numberOrZero(logLowerEdit->text());
        const double logUpper = tablereading::numberOrZero(logUpperEdit->text());
        const char* problem = nullptr;
        // Written as !(x > 0.0) so that NaN is refused along with zero and negative numbers. A
        // text that is no number arrives as 0 and gets the same message. The chain stops at the
        // first problem, so the user sees one warning at a time: a mean of 0 with a deviation of
        // -1 reports only the mean.
        if (!(logMean > 0.0))
            problem = "The mean value must be positive";
        else if (!(logDeviation > 0.0))
            problem = "The standard deviation must be positive";
        else if (!(logLower > 0.0))
            problem = "The lower bound must be positive";
        else if (!(logUpper > 0.0))
            problem = "The upper bound must be positive";
        if (problem) {
            messageBoxWarning(this, QStringLiteral("Log-Normal"), QString::fromLatin1(problem));
            return;
        }
        // Reached only with four positive values, which are handed over in one call instead of
        // field by field as in the other modes.
        d.setLogNormal(logMean, logDeviation, logLower, logUpper);
    }
    accept();
}

}  // namespace tessaro
