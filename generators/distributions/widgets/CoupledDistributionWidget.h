#pragma once

#include "generators/distributions/CoupledDistribution.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace tessaro {

// One line for a coupled distribution: the column names with their units
// and "Edit ..." for the table dialog. Each value column is held in its own
// display unit (stored value times its factor); probabilities have none.
class CoupledDistributionWidget : public QWidget
{
    Q_OBJECT

public:
    // No factor may be 0.
    CoupledDistributionWidget(const QStringList& names, const QList<double>& unitFactors,
                              const QStringList& unitLabels);

    void setNames(const QStringList& names);
    void updateText();
    void setUnits(const QList<double>& unitFactors, const QStringList& unitLabels);
    // In stored units.
    void setDistribution(const CoupledDistribution& distribution);
    CoupledDistribution getDistribution() const;

    QToolButton* editButton = nullptr;
    QLabel* namesLabel = nullptr;
    CoupledDistribution distribution;
    QStringList names;
    QList<double> unitFactors;
    QStringList unitLabels;

public slots:
    void startDialog();

private:
    // Columns beyond the lists count as factor 1 without a unit.
    double factorOf(const QList<double>& factors, int column) const;
    QStringList headers() const;
};

}  // namespace tessaro
