#pragma once

#include "generators/distributions/CenterDistribution.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaro {

// One line for a centre distribution: name [unit], a read-only summary and
// "Edit ...". The held distribution is in display units, except relative
// density positions, which have none.
class CenterDistributionWidget : public QWidget
{
    Q_OBJECT

public:
    CenterDistributionWidget(const QString& name, double unitFactor, const QString& unitLabel, int mask,
                             bool fixRelative);

    void setUnit(double factor, const QString& unitLabel);
    void setUnitLabel(const QString& unitLabel);
    // In stored units.
    void setDistribution(const CenterDistribution& distribution);
    CenterDistribution getDistribution() const;
    void updateText();
    // true leaves "On Current Objects" out of the next dialog.
    void setOnCurrentObjectsOffered(bool off);

    QToolButton* editButton = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* summaryLine = nullptr;
    CenterDistribution distribution;
    int mask = 0;
    QString name;
    QString unitLabel;
    double unitFactor = 1.0;
    bool fixRelative = false;

public slots:
    void startDialog();

private:
    bool hasUnit() const;
};

}  // namespace tessaro
