#pragma once

#include "generators/distributions/ValueDistribution.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolButton>

namespace tessaro {

// The state and the three parts of one value-distribution line: name [unit],
// a summary (editable while the distribution is a constant) and "Edit ..."
// for the dialog. The held distribution is in display units (stored value
// times unitFactor). The widget and the settings input lay the parts out
// and connect them each in their own way.
class ValueDistributionLine
{
public:
    void setUnitLabel(const QString& unitLabel);
    void setLabel(const QString& name);
    // In stored units.
    void setDistribution(ValueDistribution distribution);
    ValueDistribution getDistribution() const;
    void updateText();

    QPointer<QToolButton> editButton;
    QPointer<QLabel> nameLabel;
    QPointer<QLineEdit> summaryLine;
    ValueDistribution distribution;
    int mask = 0;
    QString name;
    double unitFactor = 1.0;
    QString unitLabel;

protected:
    // Creates the parts without a parent.
    ValueDistributionLine(const QString& name, int mask);
    ~ValueDistributionLine();

    // Rescales the held distribution to the new display factor.
    void changeUnit(double factor, const QString& unitLabel);
    // The dialog on the held distribution, titled by the name label.
    void editInDialog();
    // Typing sets a constant; the other kinds are read-only.
    void takeText(const QString& text);
};

}  // namespace tessaro
