/*
 * Holds one distribution in display units and keeps the label and the summary text in step with
 * it. Incoming stored values are multiplied by the unit factor, outgoing ones divided by it, and a
 * change of unit rescales the held copy. The dialog edits that copy directly, while typed text
 * reaches it through takeText().
 */
#include "generators/distributions/widgets/ValueDistributionLine.h"

#include "generators/distributions/widgets/DistributionLineLayout.h"
#include "generators/distributions/widgets/TableReading.h"
#include "generators/distributions/widgets/ValueDistributionDialog.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"

namespace tessaro {

ValueDistributionLine::ValueDistributionLine(const QString& nameText, int offered) : mask(offered), name(nameText)
{
    nameLabel = new QLabel;
    summaryLine = new QLineEdit;
    editButton = makeEditButton(QStringLiteral("Edit the count-distribution"));
}

ValueDistributionLine::~ValueDistributionLine() = default;

void ValueDistributionLine::changeUnit(double factor, const QString& unit)
{
    // The old factor must be read before it is overwritten, since convert() needs both: going from
    // 1 to 1000 turns a held 0.002 into 2.
    const double old = unitFactor;
    unitFactor = factor;
    valuesummary::convert(distribution, old, unitFactor);
    setUnitLabel(unit);
    updateText();
}

void ValueDistributionLine::setUnitLabel(const QString& unit)
{
    unitLabel = unit;
    nameLabel->setText(name + QStringLiteral(" [") + unitLabel + QStringLiteral("]"));
}

void ValueDistributionLine::setLabel(const QString& nameText)
{
    name = nameText;
    nameLabel->setText(name + QStringLiteral(" [") + unitLabel + QStringLiteral("]"));
}

void ValueDistributionLine::setDistribution(ValueDistribution stored)
{
    const double factor = unitFactor;
    // Stored values have factor 1, so resetting it makes changeUnit() scale from 1 to the display
    // factor. With the old factor left in place the two would be equal and nothing would be
    // scaled.
    unitFactor = 1.0;
    distribution = std::move(stored);
    changeUnit(factor, unitLabel);
    updateText();
}

ValueDistribution ValueDistributionLine::getDistribution() const
{
    ValueDistribution stored = distribution;
    stored.transform(1.0 / unitFactor, 1.0);
    return stored;
}

void ValueDistributionLine::updateText()
{
    summaryLine->setText(valuesummary::text(distribution));
    summaryLine->setReadOnly(distribution.type != ValueDistribution::Constant);
}

void ValueDistributionLine::editInDialog()
{
    ValueDistributionDialog dialog(&distribution, nameLabel->text(), unitLabel, mask);
    dialog.exec();
    updateText();
}

void ValueDistributionLine::takeText(const QString& text)
{
    // setText() emits textChanged too, so the summary of a gaussian or a table also arrives here;
    // without this test it would overwrite the constant's value.
    if (distribution.type == ValueDistribution::Constant)
        distribution.value = tablereading::numberOrZero(text);
}

}  // namespace tessaro
