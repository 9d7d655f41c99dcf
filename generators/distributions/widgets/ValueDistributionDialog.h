#pragma once

#include "generators/distributions/widgets/DistributionDialog.h"

#include <QString>

class QLineEdit;

namespace tessaro {

class DistributionTableWidget;
class ValueDistribution;

// Edits a value distribution in place: constant, uniform, gaussian,
// probability table or log-normal, as the mask offers (identifier
// 2^type). The distribution is written on a successful OK only.
class ValueDistributionDialog : public DistributionDialog
{
    Q_OBJECT

public:
    // distribution must outlive the dialog.
    ValueDistributionDialog(ValueDistribution* distribution, const QString& title, const QString& unit, int mask);
    ~ValueDistributionDialog() override;

    QLineEdit* valueEdit = nullptr;
    QLineEdit* minimumEdit = nullptr;
    QLineEdit* maximumEdit = nullptr;
    QLineEdit* meanEdit = nullptr;
    QLineEdit* deviationEdit = nullptr;
    QLineEdit* boundEdit = nullptr;
    QLineEdit* logMeanEdit = nullptr;
    QLineEdit* logDeviationEdit = nullptr;
    QLineEdit* logLowerEdit = nullptr;
    QLineEdit* logUpperEdit = nullptr;
    DistributionTableWidget* table = nullptr;
    ValueDistribution* distribution = nullptr;
    int mask = 0;
    QString unit;

public slots:
    void clickedOk() override;
};

}  // namespace tessaro
