#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;

// The settings of "Filomant:FiberCurvatureEstimator": the result file, the fibre
// diameter the script samples with, its report switch and the geometry source.
class FiberCurvatureEstimationDlg : public TDialog
{
    Q_OBJECT

public:
    FiberCurvatureEstimationDlg();
    ~FiberCurvatureEstimationDlg() override;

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
