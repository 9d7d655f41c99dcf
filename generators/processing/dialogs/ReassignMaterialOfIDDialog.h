#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;
class MaterialChooserInput;
class MaterialIDInput;

// "Reassign Material of Material ID": a material ID and the data-base
// material it stands for afterwards, for "Morvane:ReassignMaterialOfID".
class ReassignMaterialOfIDDialog : public TDialog
{
    Q_OBJECT

public:
    explicit ReassignMaterialOfIDDialog(QWidget* parent = nullptr);

    QString commandName() override { return QStringLiteral("Morvane:ReassignMaterialOfID"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck() { return true; }

    InputGroup* group = nullptr;
    MaterialIDInput* materialId = nullptr;
    MaterialChooserInput* newMaterial = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
