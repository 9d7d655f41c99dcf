#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;

// The settings of "Filomant:FiberDiameterEstimator": the result file and the solid
// materials to measure.
class FiberDiameterEstimationDlg : public TDialog
{
    Q_OBJECT

public:
    FiberDiameterEstimationDlg();
    ~FiberDiameterEstimationDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
