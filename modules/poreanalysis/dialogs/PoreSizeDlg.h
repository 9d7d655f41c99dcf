/*
 * Declares the pore size dialog that adds three periodicity switches and inherits reading, writing
 * and checking from its base.
 */
#pragma once

#include "modules/poreanalysis/dialogs/PoreSizeDialogBase.h"

namespace tessaro {

// Settings of "Lacuvar:GeometricPSD".
class PoreSizeDlg : public PoreSizeDialogBase
{
    Q_OBJECT

public:
    PoreSizeDlg();
    QString commandName() override { return QStringLiteral("Lacuvar:GeometricPSD"); }

    BoolInput* periodic[3] = {nullptr, nullptr, nullptr};

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
