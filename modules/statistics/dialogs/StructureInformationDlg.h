#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;
class PhysicsInput;

// The settings of "Substrel:StructureInformation": the result file name and
// the constituent materials with their solid densities.
class StructureInformationDlg : public TDialog
{
    Q_OBJECT

public:
    StructureInformationDlg();
    ~StructureInformationDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    bool applySettings() override;

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
    PhysicsInput* m_materials = nullptr;
};

}  // namespace tessaro
