#pragma once

#include "generators/distributions/OrientationDistribution.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaro {

// One line for an orientation distribution: name, a read-only summary such
// as "<Isotropic>" and "Edit ..." for the dialog.
class OrientationDistributionWidget : public QWidget
{
    Q_OBJECT

public:
    OrientationDistributionWidget(const QString& name, int mask);

    void setDistribution(const OrientationDistribution& distribution);
    OrientationDistribution getDistribution() const;

    QToolButton* editButton = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* summaryLine = nullptr;
    OrientationDistribution distribution;
    int mask = 0;

public slots:
    void startDialog();
};

}  // namespace tessaro
