/*
 * Declares the dialog that reads and writes the shift vector and its display unit for one command.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class DoubleInput;
class LengthUnitBox;

// The shift vector of "Solidra:ShiftTad", in metres.
class TadShiftDialog : public TDialog
{
    Q_OBJECT

public:
    TadShiftDialog();
    ~TadShiftDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:ShiftTad"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override { return true; }

    // This pointer and the three below stay null until buildWidgets has run.
    LengthUnitBox* unitBox = nullptr;
    // In the order X, Y, Z.
    DoubleInput* shift[3] = {};

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
