#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class InputGroup;
class LengthUnitBox;

// Settings of "Lacuvar:Path". The flow axis is never periodic, so its
// periodicity box is hidden; the maximal diameter only counts when the
// diameter mode asks for it.
class PerPathDlg : public TDialog
{
    Q_OBJECT

public:
    PerPathDlg();
    ~PerPathDlg() override;

    QString commandName() override { return QStringLiteral("Lacuvar:Path"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    InputGroup* inputs = nullptr;
    LengthUnitBox* unitBox = nullptr;
    ComboInput* direction = nullptr;
    ComboInput* diameterMode = nullptr;
    DoubleInput* maxDiameter = nullptr;
    BoolInput* periodic[3] = {nullptr, nullptr, nullptr};

public slots:
    void diaModeChanged(int mode);
    void directionChanged(int direction);

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
