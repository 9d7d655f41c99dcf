#pragma once

#include "core/settings/SettingsMap.h"
#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class ConstituentMaterial;
class DoubleInput;
class InputGroup;
class MaterialChooserInput;
class TemperatureUnitBox;

// "Add Binder": the settings of moduleWord + ":AddBinder". Only the target
// of the chosen criterion is shown; the densities the criterion needs are
// taken from the material data base where it knows them (then fixed) and
// are editable otherwise, and the temperature appears only when such a
// density depends on it.
class BinderDialog : public TDialog
{
    Q_OBJECT

public:
    explicit BinderDialog(const QString& moduleWord, QWidget* parent = nullptr);

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    // The volume-weighted data-base density (g/cm3) of the structure's solid
    // and porous materials; the shown "Material Density" when there is no
    // structure or a material lacks a density. computed tells which.
    double meanStructureDensity(bool& computed, bool& temperatureDependent);
    // The binder's ID as the command will choose it: the first ID of the
    // materials model without voxels, 0 without a structure.
    static int binderMaterialId(const ConstituentMaterial& binder);

    InputGroup* group = nullptr;
    ComboInput* criterion = nullptr;
    DoubleInput* solidVolumePercentage = nullptr;
    DoubleInput* weightPercentage = nullptr;
    DoubleInput* grammage = nullptr;
    MaterialChooserInput* binderMaterial = nullptr;
    TemperatureUnitBox* temperature = nullptr;
    DoubleInput* materialDensity = nullptr;
    DoubleInput* binderDensity = nullptr;
    BoolInput* periodic[3] = {nullptr, nullptr, nullptr};

public slots:
    void weightModeChanged();
    void updateDensity();
    void materialChanged();

protected:
    QLayout* buildWidgets() override;

private:
    // The data-base density (kg/m3) of a solid at the shown temperature and
    // its state: 1 table in range, 2 constant, 4 table out of range, 0 none.
    double dataBaseDensity(const QString& solidName, int& state);

    QString m_commandName;
    SettingsMap m_dataBase;
};

}  // namespace tessaro
