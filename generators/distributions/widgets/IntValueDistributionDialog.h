#pragma once

#include "generators/distributions/widgets/DistributionDialog.h"

class QLineEdit;

namespace tessaro {

class DistributionTableWidget;
class IntValueDistribution;

// Edits a count distribution in place: constant, uniform, gaussian or
// probability table, as the mask offers. Counts carry no unit.
class IntValueDistributionDialog : public DistributionDialog
{
    Q_OBJECT

public:
    // distribution must outlive the dialog.
    IntValueDistributionDialog(IntValueDistribution* distribution, const QString& title, int mask);

    QLineEdit* valueEdit = nullptr;
    QLineEdit* minimumEdit = nullptr;
    QLineEdit* maximumEdit = nullptr;
    QLineEdit* meanEdit = nullptr;
    QLineEdit* deviationEdit = nullptr;
    QLineEdit* boundEdit = nullptr;
    DistributionTableWidget* table = nullptr;
    IntValueDistribution* distribution = nullptr;
    int mask = 0;

public slots:
    void clickedOk() override;
};

}  // namespace tessaro
