#pragma once

#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/ValueDistributionLine.h"

#include <QString>
#include <QWidget>

namespace tessaro {

// One value-distribution line as a widget of its own, the three parts in a
// row of its grid.
class ValueDistributionWidget : public QWidget, public ValueDistributionLine
{
    Q_OBJECT

public:
    ValueDistributionWidget(const QString& name, double unitFactor, const QString& unitLabel, int mask);

    // Both QWidget and the line have a mask; the line's is meant.
    using ValueDistributionLine::mask;

    void setUnit(double factor, const QString& unitLabel);

public slots:
    void startDialog();
    void textChanged(const QString& text);
};

namespace valuesummary {

// "<Uniformly in [a,b]>", "<Gaussian>", ...; a constant shows its value.
QString text(const ValueDistribution& distribution);
// Rescales the value-like parameters from one display factor to another.
void convert(ValueDistribution& distribution, double oldFactor, double newFactor);

}  // namespace valuesummary

}  // namespace tessaro
