#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class ComboInput;
class InputGroup;

// The settings of "Substrel:TadOrientation": the result file and the object
// type whose orientation is measured, chosen among the types of the analytic
// objects in memory when the dialog is built.
class TadOrientationDlg : public TDialog
{
    Q_OBJECT

public:
    TadOrientationDlg();
    ~TadOrientationDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    ComboInput* typeInput = nullptr;

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
