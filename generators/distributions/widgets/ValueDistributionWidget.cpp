#include "generators/distributions/widgets/ValueDistributionWidget.h"

#include "generators/distributions/widgets/TableReading.h"
#include "generators/distributions/widgets/ValueDistributionDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaro {

namespace valuesummary {

QString text(const ValueDistribution& d)
{
    switch (d.type) {
    case ValueDistribution::Constant:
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
    d.transform(1.0 / oldFactor, 1.0);
    d.transform(newFactor, 1.0);
}

}  // namespace valuesummary

ValueDistributionWidget::ValueDistributionWidget(const QString& nameText, double factor, const QString& unit,
                                                 int offered)
    : mask(offered)
    , name(nameText)
{
    editButton = new QToolButton;
    editButton->setText(QStringLiteral("Edit ..."));
    editButton->setToolTip(QStringLiteral("Edit the count-distribution"));
    nameLabel = new QLabel;
    summaryLine = new QLineEdit;

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 100);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(summaryLine, 0, 1);
    grid->addWidget(editButton, 0, 2);

    connect(editButton, &QToolButton::clicked, this, &ValueDistributionWidget::startDialog);
    connect(summaryLine, &QLineEdit::textChanged, this, &ValueDistributionWidget::textChanged);
    setUnit(factor, unit);
}

void ValueDistributionWidget::setUnit(double factor, const QString& unit)
{
    const double old = unitFactor;
    unitFactor = factor;
    valuesummary::convert(distribution, old, unitFactor);
    setUnitLabel(unit);
    updateText();
}

void ValueDistributionWidget::setUnitLabel(const QString& unit)
{
    unitLabel = unit;
    nameLabel->setText(name + QStringLiteral(" [") + unitLabel + QStringLiteral("]"));
}

void ValueDistributionWidget::setLabel(const QString& nameText)
{
    name = nameText;
    nameLabel->setText(name + QStringLiteral(" [") + unitLabel + QStringLiteral("]"));
}

void ValueDistributionWidget::setDistribution(ValueDistribution stored)
{
    const double factor = unitFactor;
    unitFactor = 1.0;
    distribution = std::move(stored);
    setUnit(factor, unitLabel);
    updateText();
}

ValueDistribution ValueDistributionWidget::getDistribution() const
{
    ValueDistribution stored = distribution;
    stored.transform(1.0 / unitFactor, 1.0);
    return stored;
}

void ValueDistributionWidget::updateText()
{
    summaryLine->setText(valuesummary::text(distribution));
    summaryLine->setReadOnly(distribution.type != ValueDistribution::Constant);
}

void ValueDistributionWidget::startDialog()
{
    ValueDistributionDialog dialog(&distribution, nameLabel->text(), unitLabel, mask);
    dialog.exec();
    updateText();
}

void ValueDistributionWidget::textChanged(const QString& text)
{
    if (distribution.type == ValueDistribution::Constant)
        distribution.value = tablereading::numberOrZero(text);
}

}  // namespace tessaro
