/*
 * Declares a dialog that keeps pointers to its switches and to the inputs depending on them, so
 * that its slots can turn these on and off. The stopping criteria and the random seed have no
 * member and are reached through the group.
 */
#pragma once

#include "gui/dialogs/TDialog.h"

namespace tessaro {

class BoolInput;
class DoubleInput;
class InputGroup;
class LengthUnitBox;
class UintInput;

// The parameters of "Solidra:RemoveTadOverlap": when to stop and which
// moves (shifts, rotations, fibre deformations) the objects may make.
class RemoveTadOverlapDialog : public TDialog
{
    Q_OBJECT

public:
    RemoveTadOverlapDialog();
    ~RemoveTadOverlapDialog() override;

    QString commandName() override { return QStringLiteral("Solidra:RemoveTadOverlap"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    bool checkInputs() override;

    // This pointer and those below are null until buildWidgets has run; the slots and the map
    // methods need them set.
    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    BoolInput* allowShift = nullptr;
    UintInput* numberOfShifts = nullptr;
    UintInput* shiftDistance = nullptr;
    BoolInput* allowRotation = nullptr;
    UintInput* numberOfRotations = nullptr;
    BoolInput* allowDeformation = nullptr;
    DoubleInput* maximalAngle = nullptr;
    BoolInput* useIsolationDistance = nullptr;
    DoubleInput* isolationDistance = nullptr;

public slots:
    // Each slot takes the state from its switch, so it can also be called without a signal.
    void maxAngleActive();
    void useIsoDist();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
