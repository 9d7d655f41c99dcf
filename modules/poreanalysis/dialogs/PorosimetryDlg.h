#pragma once

#include "modules/poreanalysis/dialogs/PoreSizeDialogBase.h"

namespace tessaro {

// Settings of "Lacuvar:PorosimetryPSD", with the six intrusion sides.
class PorosimetryDlg : public PoreSizeDialogBase
{
    Q_OBJECT

public:
    PorosimetryDlg();
    QString commandName() override { return QStringLiteral("Lacuvar:PorosimetryPSD"); }

    // In key order: X-, X+, Y-, Y+, Z-, Z+.
    QCheckBox* sides[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

protected:
    QLayout* buildWidgets() override;
    void readExtra(SettingsMap& map) override;
    void writeExtra(SettingsMap& map) override;
};

}  // namespace tessaro
