/*
 * Holds a centre distribution in display units and converts it at the borders. setDistribution
 * scales stored values up by unitFactor, getDistribution scales a copy back, and setUnit moves the
 * held values from one unit to another. The dialog works directly on the held object, so what it
 * stores is already in display units. Density functions over relative positions skip every
 * conversion.
 */
#include "generators/distributions/widgets/CenterDistributionWidget.h"

#include "generators/distributions/widgets/CenterDistributionDialog.h"
#include "generators/distributions/widgets/DistributionLineLayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

CenterDistributionWidget::CenterDistributionWidget(const QString& nameText, double factor, const QString& unit,
                                                   int offered, bool fixRelativeFlag)
    : mask(offered)
    , name(nameText)
    , unitFactor(factor)
    , fixRelative(fixRelativeFlag)
{
    // The label has to exist before setUnit runs below, since that ends in setUnitLabel, which
    // writes to it.
    editButton = makeEditButton(QStringLiteral("Edit the distribution"));
    nameLabel = new QLabel;
    summaryLine = new QLineEdit;

    layOutDistributionLine(this, nameLabel, summaryLine, editButton);
    connect(editButton, &QToolButton::clicked, this, &CenterDistributionWidget::startDialog);
    // Same factor in and out: the default distribution stays as it is.
    setUnit(unitFactor, unit);
}

bool CenterDistributionWidget::hasUnit() const
{
    return !(distribution.mode == CenterDistribution::ByDensity && distribution.relativeDensity);
}

void CenterDistributionWidget::setUnit(double factor, const QString& unit)
{
    const double old = unitFactor;
    unitFactor = factor;
    if (hasUnit()) {
        // Goes back to stored units with the old factor, then on to the new one. From factor 1000
        // to 10 the scales are 0.001 and 10, together 0.01. The old factor must not be zero.
        distribution.transform(1.0 / old, 1.0);
        distribution.transform(unitFactor, 1.0);
    }
    setUnitLabel(unit);
}

void CenterDistributionWidget::setUnitLabel(const QString& unit)
{
    unitLabel = unit;
    nameLabel->setText(unitLabel.isEmpty() ? name : name + QStringLiteral(" [") + unitLabel + QStringLiteral("]"));
}

void CenterDistributionWidget::setDistribution(const CenterDistribution& stored)
{
    // The new distribution has to be in place before setUnit, because hasUnit looks at its mode.
    // Setting unitFactor to 1 marks the values as stored units, so setUnit's first scale is 1 and
    // the factor is applied once.
    distribution = stored;
    const double factor = unitFactor;
    unitFactor = 1.0;
    setUnit(factor, unitLabel);
    updateText();
}

CenterDistribution CenterDistributionWidget::getDistribution() const
{
    CenterDistribution stored = distribution;
    if (hasUnit())
        stored.transform(1.0 / unitFactor, 1.0);
    return stored;
}

void CenterDistributionWidget::updateText()
{
    switch (distribution.mode) {
    case CenterDistribution::InDomain:
        summaryLine->setText(QStringLiteral("<Uniformly Distributed>"));
        break;
    case CenterDistribution::OnStructure:
        summaryLine->setText(QStringLiteral("<On Current Objects>"));
        break;
    case CenterDistribution::InBox:
        summaryLine->setText(QStringLiteral("<Uniformly in Bounded Box>"));
        break;
    default:
        summaryLine->setText(QStringLiteral("<Density Distribution>"));
        break;
    }
    summaryLine->setReadOnly(true);
}

void CenterDistributionWidget::setOnCurrentObjectsOffered(bool off)
{
    // Bit 2 is the dialog's id for "On Current Objects": a mask of 15 becomes 13 when off is true
    // and 15 again when it is false.
    if (off)
        mask &= ~2;
    else
        mask |= 2;
}

void CenterDistributionWidget::startDialog()
{
    // The dialog takes the mask by value when it is built, so later changes to it show up in the
    // next dialog.
    CenterDistributionDialog dialog(&distribution, nameLabel->text(), unitLabel, fixRelative, mask);
    dialog.exec();
    updateText();
}

}  // namespace tessaro
