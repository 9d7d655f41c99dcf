#pragma once

#include "gui/dialogs/TDialog.h"

class QRadioButton;

namespace tessaro {

class BoolInput;
class InputGroup;
class UintInput;

// The settings of "Filomant:FiberParameterEstimator": result file, solid
// materials, the number of tensors per axis and the method. The window size
// is editable only for the manual-window PCA and "Write TOF file" only for
// the star length distribution; "Method" and "WinSizeAutomatic" follow the
// radio buttons, which are not inputs of the group.
class FiberParameterEstimationDlg : public TDialog
{
    Q_OBJECT

public:
    FiberParameterEstimationDlg();
    ~FiberParameterEstimationDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    QRadioButton* starLength = nullptr;
    QRadioButton* automaticWindow = nullptr;
    QRadioButton* manualWindow = nullptr;
    UintInput* windowSize = nullptr;
    BoolInput* writeTof = nullptr;

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
