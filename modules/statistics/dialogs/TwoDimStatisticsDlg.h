#pragma once

#include "gui/dialogs/TDialog.h"

class QTabWidget;

namespace tessaro {

class ComboInput;
class InputGroup;
class LengthUnitBox;
class MultiMaterialIDInput;
class PhysicsInput;
class UintInput;

// The settings of "Substrel:2DStatistics" on two tabs: the statistic, the
// materials, axes, raster length and bins, and the constituent materials
// with their densities, which only the grammage needs.
class TwoDimStatisticsDlg : public TDialog
{
    Q_OBJECT

public:
    TwoDimStatisticsDlg();
    ~TwoDimStatisticsDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    void writeMaterialsToMap(SettingsMap& map) override;
    bool checkInputs() override;
    bool applySettings() override;

    QTabWidget* tabs = nullptr;
    LengthUnitBox* unitBox = nullptr;
    ComboInput* statisticMode = nullptr;
    ComboInput* materialMode = nullptr;
    MultiMaterialIDInput* materialIDs = nullptr;
    ComboInput* lengthMode = nullptr;
    UintInput* length = nullptr;

public slots:
    void statsModeChanged(int index);
    void materialModeChanged(int index);
    void lengthModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
    PhysicsInput* m_materials = nullptr;
};

}  // namespace tessaro
