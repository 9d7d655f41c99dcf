#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class InputGroup;
class MaterialChooserInput;
class MaterialInput;

// "Reassign Material": a material of the structure and the data-base
// material that replaces it, for "Morvane:ReassignMaterial".
class ReassignMaterialDialog : public TDialog
{
    Q_OBJECT

public:
    explicit ReassignMaterialDialog(QWidget* parent = nullptr);

    QString commandName() override { return QStringLiteral("Morvane:ReassignMaterial"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck() { return true; }

    InputGroup* group = nullptr;
    MaterialInput* oldMaterial = nullptr;
    MaterialChooserInput* newMaterial = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
