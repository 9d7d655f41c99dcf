#pragma once

#include "core/settings/SettingsMap.h"
#include "gui/dialogs/TDialog.h"

#include <QString>

namespace tessaro {

class BoolInput;
class ComboInput;
class DomainWidget;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class OverlapModeInput;
class StopCriterionInput;
class TadObjectWidget;
class TemperatureUnitBox;
class TextInput;
class UintInput;

// The settings of the random structure generator from analytic objects, in
// three variants by command name: grains ("Psammel:CreateTAD"), fibres
// ("Nemavo:CreateTAD") and paper ("Chartane:Random"). It only reads and
// writes the command's block; the panel runs the command.
class TadCreateDialog : public TDialog
{
    Q_OBJECT

public:
    explicit TadCreateDialog(const QString& commandName);
    ~TadCreateDialog() override;

    QString commandName() override { return m_commandName; }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // 0 grains, 2 fibres, 4 paper: also the object-type table's mode.
    int variant() const { return m_variant; }

    LengthUnitBox* unitBox = nullptr;
    TemperatureUnitBox* temperature = nullptr;
    InputGroup* temperatureGroup = nullptr;
    InputGroup* mainGroup = nullptr;
    InputGroup* sheetGroup = nullptr;
    TextInput* resultFileName = nullptr;
    BoolInput* inExisting = nullptr;
    BoolInput* keepStructure = nullptr;
    DoubleInput* sheetThickness = nullptr;
    ComboInput* materialIdMode = nullptr;
    UintInput* randomSeed = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    StopCriterionInput* stopCriterion = nullptr;
    OverlapModeInput* overlapMode = nullptr;
    BoolInput* saveStructure = nullptr;
    BoolInput* recordIntermediate = nullptr;
    UintInput* saveTadStep = nullptr;
    DomainWidget* domain = nullptr;
    TadObjectWidget* objects = nullptr;
    bool savedKeepStructure = false;
    bool densityNeeded = false;

protected:
    QLayout* buildWidgets() override;

private slots:
    void changeDomain();
    void showDensity(bool needed);
    void inCurrent(bool checked);
    void showTemp(bool weightPercentages);
    void materialChanged();
    void setOverlapMa();

private:
    const QString m_commandName;
    const int m_variant;
    SettingsMap m_materialDataBase;
};

}  // namespace tessaro
