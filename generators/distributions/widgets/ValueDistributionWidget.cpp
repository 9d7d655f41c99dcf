/*
 * Turns a distribution into its one-line summary, rescales it between display factors, and wraps
 * the line's parts in a widget with a row of its own. The slots only pass signals on to the line,
 * which is no QObject and has no slots itself.
 */
#include "generators/distributions/widgets/ValueDistributionWidget.h"

#include "generators/distributions/widgets/DistributionLineLayout.h"

namespace tessaro {

namespace valuesummary {

QString text(const ValueDistribution& d)
{
    switch (d.type) {
    case ValueDistribution::Constant:
        // Six significant digits, so 1234567 shows as 1.23457e+06.
        return QString::number(d.value, 'g', 6);
    case ValueDistribution::Uniform:
        return QStringLiteral("<Uniformly in [") + QString::number(d.lowerBound, 'g', 6) + QLatin1Char(',')
               + QString::number(d.upperBound, 'g', 6) + QStringLiteral("]>");
    case ValueDistribution::Gaussian:
        return QStringLiteral("<Gaussian>");
    case ValueDistribution::Table:
        return QStringLiteral("<Probability Distribution>");
    default:
        return QStringLiteral("<Log-Normal>");
    }
}

void convert(ValueDistribution& d, double oldFactor, double newFactor)
{
    // Goes back to stored units first and then to the new ones: 2 at factor 1000 becomes 0.002,
    // then 2000 for factor 1000000. The old factor must not be zero.
    d.transform(1.0 / oldFactor, 1.0);
    d.transform(newFactor, 1.0);
}

}  // namespace valuesummary

ValueDistributionWidget::ValueDistributionWidget(const QString& nameText, double factor, const QString& unit,
                                                 int offered)
    : ValueDistributionLine(nameText, offered)
{
    layOutDistributionLine(this, nameLabel, summaryLine, editButton);

    connect(editButton, &QToolButton::clicked, this, &ValueDistributionWidget::startDialog);
    connect(summaryLine, &QLineEdit::textChanged, this, &ValueDistributionWidget::textChanged);
    // Fills in the label and the summary. The factor starts at 1, so this also scales the default
    // distribution by the given one.
    setUnit(factor, unit);
}

void ValueDistributionWidget::setUnit(double factor, const QString& unit)
{
    changeUnit(factor, unit);
}

void ValueDistributionWidget::startDialog()
{
    editInDialog();
}

void ValueDistributionWidget::textChanged(const QString& text)
{
    takeText(text);
}

}  // namespace tessaro
