#pragma once

#include "gui/dialogs/TSDialog.h"

#include <QStringList>

class QGridLayout;

namespace tessaro {

class CoupledDistribution;
class DistributionTableWidget;

// Edits a coupled distribution as one table: probabilities first, then one
// column per header. The whole table is stored on OK.
class CoupledDistributionDialog : public TSDialog
{
    Q_OBJECT

public:
    // distribution must outlive the dialog.
    CoupledDistributionDialog(CoupledDistribution* distribution, const QStringList& headers);

    QGridLayout* contentLayout = nullptr;
    DistributionTableWidget* table = nullptr;
    CoupledDistribution* distribution = nullptr;
    QStringList headers;

public slots:
    void clickedOk() override;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
