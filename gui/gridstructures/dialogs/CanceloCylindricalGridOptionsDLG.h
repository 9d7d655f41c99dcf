#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

class QLabel;

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class FileInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class UintInput;

// The settings of the grid of parallel cylinders ("Cancelo:CylinderGrid"),
// with the voxel counts of the domain shown as the lengths change.
class CanceloCylindricalGridOptionsDLG : public TDialog
{
    Q_OBJECT

public:
    CanceloCylindricalGridOptionsDLG();
    ~CanceloCylindricalGridOptionsDLG() override;

    QString commandName() override { return QStringLiteral("Cancelo:CylinderGrid"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check; false leaves its message.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    ComboInput* profile = nullptr;
    DoubleInput* lengthX = nullptr;
    DoubleInput* lengthY = nullptr;
    DoubleInput* lengthZ = nullptr;
    DoubleInput* voxelLength = nullptr;
    MaterialChooserInput* cylinderMaterial = nullptr;
    MaterialChooserInput* matrixMaterial = nullptr;
    DoubleInput* diameter = nullptr;
    DoubleInput* orientation = nullptr;
    UintInput* edges = nullptr;
    DoubleInput* deltaX = nullptr;
    DoubleInput* deltaY = nullptr;
    DoubleInput* shiftX = nullptr;
    BoolInput* saveTad = nullptr;
    FileInput* fileName = nullptr;
    UintInput* counts[3] = {};
    QLabel* coveredLengths[3] = {};
    DoubleInput* voxelLengthCopy = nullptr;

public slots:
    void unitsChanged();
    void changeProfileMode(int index);
    void calculateParameters();

protected:
    QLayout* buildWidgets() override;
};

}  // namespace tessaro
