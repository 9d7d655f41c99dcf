#pragma once

#include "generators/distributions/widgets/DistributionDialog.h"

#include <QString>

#include <array>

class QCheckBox;
class QLineEdit;

namespace tessaro {

class CenterDistribution;
class DistributionTableWidget;

// Edits where object centres go: uniformly, on the current objects, in a
// box or by a density function along z, as the mask offers. Values are
// taken in the units shown.
class CenterDistributionDialog : public DistributionDialog
{
    Q_OBJECT

public:
    // distribution must outlive the dialog.
    CenterDistributionDialog(CenterDistribution* distribution, const QString& title, const QString& unit,
                             bool fixRelative, int mask);
    ~CenterDistributionDialog() override;

    CenterDistribution* distribution = nullptr;
    int mask = 0;
    QString unit;
    // x-min, x-max, y-min, y-max, z-min, z-max.
    std::array<QLineEdit*, 6> boundEdits{};
    DistributionTableWidget* densityTable = nullptr;
    QCheckBox* relativeBox = nullptr;

public slots:
    void setHeaders(bool relative);
    void clickedOk() override;
};

}  // namespace tessaro
