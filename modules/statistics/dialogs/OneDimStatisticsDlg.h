#pragma once

#include "gui/dialogs/TDialog.h"

#include <array>

class QCheckBox;
class QRadioButton;

namespace tessaro {

class BoolInput;
class ComboInput;
class InputGroup;
class MaterialIDInput;

// The settings of "Substrel:SaveStatistics": result file, analysed axes,
// background mode and ID, fit method and the inlet/outlet file switch. The
// switch shows only for the methods with ramps, the background ID only in
// mode "GivenID"; both are written whether shown or not.
class OneDimStatisticsDlg : public TDialog
{
    Q_OBJECT

public:
    OneDimStatisticsDlg();
    ~OneDimStatisticsDlg() override;

    QString commandName() override;
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    std::array<QCheckBox*, 3> directions{};
    std::array<QRadioButton*, 6> methods{};
    ComboInput* backgroundMode = nullptr;
    MaterialIDInput* backgroundID = nullptr;
    BoolInput* writeFile = nullptr;

public slots:
    void methodChanged();
    void bgModeChanged(int index);

protected:
    QLayout* buildWidgets() override;

private:
    InputGroup* m_group = nullptr;
};

}  // namespace tessaro
