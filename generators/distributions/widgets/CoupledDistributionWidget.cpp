/*
 * Shows the column names of a coupled distribution with their units and holds the distribution
 * itself in display units. Stored values come in through setDistribution, which scales them by way
 * of setUnits, and go out through getDistribution, which divides a copy by the same factors. The
 * dialog edits the held distribution directly, so it works in display units as well.
 */
#include "generators/distributions/widgets/CoupledDistributionWidget.h"

#include "generators/distributions/widgets/CoupledDistributionDialog.h"
#include "generators/distributions/widgets/DistributionLineLayout.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace tessaro {

CoupledDistributionWidget::CoupledDistributionWidget(const QStringList& nameList, const QList<double>& factors,
                                                     const QStringList& labels)
    : names(nameList)
    , unitFactors(factors)
    , unitLabels(labels)
{
    editButton = makeEditButton(QStringLiteral("Edit the count-distribution"));
    namesLabel = new QLabel;

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 100);
    grid->addWidget(namesLabel, 0, 0);
    grid->addWidget(editButton, 0, 1);
    setNames(names);
    connect(editButton, &QToolButton::clicked, this, &CoupledDistributionWidget::startDialog);
}

void CoupledDistributionWidget::setNames(const QStringList& nameList)
{
    names = nameList;
    updateText();
}

QStringList CoupledDistributionWidget::headers() const
{
    QStringList result;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString unit = k < unitLabels.size() ? unitLabels[k] : QString();
        result << (unit.isEmpty() ? names[k] : names[k] + QStringLiteral(" [") + unit + QStringLiteral("]"));
    }
    return result;
}

void CoupledDistributionWidget::updateText()
{
    // Padding with empty strings gives each name a label entry, and an empty label leaves the
    // brackets out of the header.
    while (unitLabels.size() < names.size())
        unitLabels << QString();
    namesLabel->setText(headers().join(QStringLiteral(", ")));
}

double CoupledDistributionWidget::factorOf(const QList<double>& factors, int column) const
{
    return column < factors.size() ? factors[column] : 1.0;
}

void CoupledDistributionWidget::setUnits(const QList<double>& factors, const QStringList& labels)
{
    // The old factors are needed to take a column back to stored units before the new factor is
    // applied: 2 at factor 1000 becomes 0.002 and then, at factor 10, 0.02. The factor lists leave
    // out the probabilities, hence the column index k + 1.
    const QList<double> old = unitFactors;
    unitFactors = factors;
    for (int k = 0; k < distribution.columnCount(); ++k) {
        distribution.transform(1.0 / factorOf(old, k), 1.0, k + 1);
        distribution.transform(factorOf(unitFactors, k), 1.0, k + 1);
    }
    unitLabels = labels;
    updateText();
}

void CoupledDistributionWidget::setDistribution(const CoupledDistribution& stored)
{
    // The incoming values are unscaled, so the member factors become 1 first and the division in
    // setUnits changes nothing. With factor 1000, a stored 0.002 is then held as 2. The copy keeps
    // the real factors, which the loop overwrites.
    const QList<double> factors = unitFactors;
    for (double& f : unitFactors)
        f = 1.0;
    distribution = stored;
    setUnits(factors, unitLabels);
}

CoupledDistribution CoupledDistributionWidget::getDistribution() const
{
    CoupledDistribution stored = distribution;
    for (int k = 0; k < stored.columnCount(); ++k)
        stored.transform(1.0 / factorOf(unitFactors, k), 1.0, k + 1);
    return stored;
}

void CoupledDistributionWidget::startDialog()
{
    CoupledDistributionDialog dialog(&distribution, headers());
    dialog.exec();
    updateText();
}

}  // namespace tessaro
