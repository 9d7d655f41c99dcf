#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

namespace tessaro {

class ComboInput;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class MaterialIDInput;
class ValueDistributionInput;
class ConstituentMaterial;

namespace Chartane {

// The settings dialog of the filler command: where the filler particles go,
// when filling stops, and the filler's material and diameters.
class PaperFillersDLG : public TDialog
{
    Q_OBJECT

public:
    PaperFillersDLG();
    ~PaperFillersDLG() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // The framework's check on OK and Apply is this dialog's extraCheck.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    // The widgets, for the panel's tests and for scripted filling.
    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    ComboInput* fillerMode = nullptr;
    MaterialIDInput* centerMaterialId = nullptr;
    ComboInput* stoppingCriterion = nullptr;
    DoubleInput* solidVolumePercentage = nullptr;
    DoubleInput* grammage = nullptr;
    DoubleInput* density = nullptr;
    MaterialChooserInput* material = nullptr;
    ValueDistributionInput* fillingDiameter = nullptr;

protected:
    QLayout* buildWidgets() override;

private slots:
    void weightModeChanged();
    void fillerModeChanged();
    void materialChanged();
};

// The first material ID the filler may take: the first ID the materials model
// assigns that has no voxel in the structure; 0 without a structure.
int fillerMaterialId(const ConstituentMaterial& filler);

}  // namespace Chartane
}  // namespace tessaro
