#pragma once

#include "gui/dialogs/TDialog.h"

#include <QString>

namespace tessaro {

class BoolInput;
class ComboInput;
class DoubleInput;
class FileInput;
class InputGroup;
class LengthUnitBox;
class MaterialChooserInput;
class UintInput;

// The settings of the sphere grid ("Cancelo:SphereGrid"). Width, length,
// height and voxel length follow from the packing, the lattice constant and
// the voxels per unit cell; they are shown disabled and written as computed.
class CanceloSphericalGridOptionsDLG : public TDialog
{
    Q_OBJECT

public:
    CanceloSphericalGridOptionsDLG();
    ~CanceloSphericalGridOptionsDLG() override;

    QString commandName() override { return QStringLiteral("Cancelo:SphereGrid"); }
    bool readFromMap(SettingsMap& map) override;
    bool writeToMap(SettingsMap& map) override;
    // OK and Apply run the cross-input check; false leaves its message.
    bool checkInputs() override { return extraCheck(); }
    bool extraCheck();

    InputGroup* group = nullptr;
    LengthUnitBox* unitBox = nullptr;
    ComboInput* packing = nullptr;
    UintInput* voxelsPerCell = nullptr;
    UintInput* cellsX = nullptr;
    UintInput* cellsY = nullptr;
    UintInput* cellsZ = nullptr;
    DoubleInput* inlet = nullptr;
    DoubleInput* outlet = nullptr;
    DoubleInput* lengthX = nullptr;
    DoubleInput* lengthY = nullptr;
    DoubleInput* lengthZ = nullptr;
    DoubleInput* voxelLength = nullptr;
    MaterialChooserInput* sphereMaterials[4] = {};
    MaterialChooserInput* matrixMaterial = nullptr;
    MaterialChooserInput* overlapMaterial = nullptr;
    DoubleInput* gridSpacing = nullptr;
    DoubleInput* diameter = nullptr;
    BoolInput* saveTad = nullptr;
    FileInput* fileName = nullptr;
    UintInput* nx = nullptr;
    UintInput* ny = nullptr;
    UintInput* nz = nullptr;
    DoubleInput* voxelLengthCopy = nullptr;

public slots:
    void changePackMode(int index);
    void calculateParameters();
    void unitsChanged();

protected:
    QLayout* buildWidgets() override;

private:
    bool m_calculating = false;
};

}  // namespace tessaro
