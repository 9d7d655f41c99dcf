#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class InputGroup;
class MaterialChooserInput;
class MaterialIDInput;

// Selects objects in memory for "Solidra:DeleteTad" by material ID, material
// or type; the types offered are those in memory when the dialog is built.
class TadDeleteDialog : public TDialog
{
    Q_OBJECT

public:
    TadDeleteDialog();
    ~TadDeleteDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:DeleteTad"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* group = nullptr;
    BoolInput* deleteMaterialId = nullptr;
    MaterialIDInput* materialId = nullptr;
    BoolInput* deleteMaterial = nullptr;
    MaterialChooserInput* material = nullptr;
    BoolInput* deleteType = nullptr;
    ComboInput* type = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
