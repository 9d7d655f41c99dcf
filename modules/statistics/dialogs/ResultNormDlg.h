#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;

// The settings of "Substrel:ComputeResultNorm": its result file name.
class ResultNormDlg : public TDialog
{
    Q_OBJECT

public:
    ResultNormDlg();
    ~ResultNormDlg() override;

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
