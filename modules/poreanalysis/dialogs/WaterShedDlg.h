#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class DoubleInput;
class HistogramWidget;
class InputGroup;
class LengthUnitBox;

// Settings of "Lacuvar:WaterShed". The minimal pore diameter is shown in the
// unit of the unit box and stored in metres; the histogram of the pore
// volumes sits on its own page.
class WaterShedDlg : public TDialog
{
    Q_OBJECT

public:
    WaterShedDlg();
    ~WaterShedDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:WaterShed"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* inputs = nullptr;
    LengthUnitBox* unitBox = nullptr;
    DoubleInput* minimalDiameter = nullptr;
    HistogramWidget* histogram = nullptr;

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
