#pragma once

#include "generators/distributions/ValueDistribution.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaro {

// One line for a value distribution: name [unit], a summary (editable while
// the distribution is a constant) and "Edit ..." for the dialog. The held
// distribution is in display units (stored value times unitFactor).
class ValueDistributionWidget : public QWidget
{
    Q_OBJECT

public:
    ValueDistributionWidget(const QString& name, double unitFactor, const QString& unitLabel, int mask);

    void setUnit(double factor, const QString& unitLabel);
    void setUnitLabel(const QString& unitLabel);
    void setLabel(const QString& name);
    // In stored units.
    void setDistribution(ValueDistribution distribution);
    ValueDistribution getDistribution() const;
    void updateText();

    QToolButton* editButton = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* summaryLine = nullptr;
    ValueDistribution distribution;
    int mask = 0;
    QString name;
    double unitFactor = 1.0;
    QString unitLabel;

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
