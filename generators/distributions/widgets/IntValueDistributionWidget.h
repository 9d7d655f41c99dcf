#pragma once

#include "generators/distributions/ValueDistribution.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace tessaro {

// One line for a count distribution: name, summary (editable while the
// distribution is a constant) and "Edit ..." for the dialog. A typed
// constant is taken when the distribution is read.
class IntValueDistributionWidget : public QWidget
{
    Q_OBJECT

public:
    IntValueDistributionWidget(const QString& name, int mask);

    void setDistribution(IntValueDistribution distribution);
    // Not const: a constant typed into the summary line is taken first.
    IntValueDistribution getDistribution();
    void setLabel(const QString& text);

    QToolButton* editButton = nullptr;
    QLabel* nameLabel = nullptr;
    QLineEdit* summaryLine = nullptr;
    IntValueDistribution distribution;
    int mask = 0;

public slots:
    void startDialog();
};

}  // namespace tessaro
