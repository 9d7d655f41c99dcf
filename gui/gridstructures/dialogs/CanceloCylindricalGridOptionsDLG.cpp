/*
 * Edits the settings of a cylinder grid and shows, as the lengths change, how many voxels the
 * domain takes and what length those voxels cover. The inputs with a settings key register with
 * one InputGroup, which reads, writes and checks them together. The unit box stays outside that
 * group, so readFromMap and writeToMap carry its index themselves. A new length or unit leads to
 * calculateParameters, a new profile to changeProfileMode. readFromMap also calls these paths
 * directly, so the display matches the loaded values even if no signal was sent.
 */
#include "gui/gridstructures/dialogs/CanceloCylindricalGridOptionsDLG.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/grids/SphereLattice.h"
#include "gui/gridstructures/dialogs/GridDialogParts.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace tessaro {

CanceloCylindricalGridOptionsDLG::CanceloCylindricalGridOptionsDLG()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Cylinder Grid Options"));
    createButtons();
    // Loading comes last because the input pointers stay null until buildWidgets has run, and
    // readFromMap uses them unchecked.
    loadCurrentSettings();
}

CanceloCylindricalGridOptionsDLG::~CanceloCylindricalGridOptionsDLG() = default;

QLayout* CanceloCylindricalGridOptionsDLG::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(true, false);
    const QString m = QStringLiteral("m");
    const QString positive = QStringLiteral("positive");
    profile = new ComboInput(group, QStringLiteral("Profile"), QStringLiteral("ProfileMode"),
                             QStringLiteral("Round Profile;Square Profile;Angular Profile"), QString());
    lengthX = new DoubleInput(group, QStringLiteral("Width (X)"), QStringLiteral("LengthX"), m, QString(), positive);
    lengthY = new DoubleInput(group, QStringLiteral("Length (Y)"), QStringLiteral("LengthY"), m, QString(), positive);
    lengthZ = new DoubleInput(group, QStringLiteral("Height (Z)"), QStringLiteral("LengthZ"), m, QString(), positive);
    voxelLength = new DoubleInput(group, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m, QString(),
                                  positive);
    cylinderMaterial = new MaterialChooserInput(group, QStringLiteral("Cylinder Material (ID 01)"),
                                                QStringLiteral("CylinderMaterial"), false, false, true, true, QString());
    // The IDs set here match those in the captions: 1 for the cylinders, 0 for the pores or
    // matrix.
    cylinderMaterial->setMaterialID(true, 1);
    matrixMaterial = new MaterialChooserInput(group, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                              QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrixMaterial->setMaterialID(true, 0);
    diameter = new DoubleInput(group, QStringLiteral("Diameter"), QStringLiteral("Diameter"), m, QString(), positive);
    orientation = new DoubleInput(group, QStringLiteral("Orientation Angle"), QStringLiteral("Orientation"),
                                  degreeSign(), QString(), QString());
    // The rule string limits the count to 3 to 10 edges; a polygon needs at least three.
    edges = new UintInput(group, QStringLiteral("Number of Edges"), QStringLiteral("NumberOfEdges"), QString(),
                          QString(), QStringLiteral("min3;max10"));
    // The two spacings and the row shift are not given the "positive" rule that the diameter and
    // the domain lengths carry.
    deltaX = new DoubleInput(group, QStringLiteral("Spacing in X"), QStringLiteral("DeltaX"), m, QString(), QString());
    deltaY = new DoubleInput(group, QStringLiteral("Spacing in Y"), QStringLiteral("DeltaY"), m, QString(), QString());
    shiftX = new DoubleInput(group, QStringLiteral("Row Shift"), QStringLiteral("ShiftX"), m, QString(), QString());
    saveTad = new BoolInput(group, QStringLiteral("Save Analytic Geometry File"), QStringLiteral("SaveAsTAD"), QString());
    fileName = new FileInput(group, QString(), QStringLiteral("FileName"), QStringLiteral("tad"), QString(), QString());
    fileName->openMode = 0;
    voxelLengthCopy = gridstructures::makeVoxelLengthCopy();

    auto* grid = new QGridLayout;
    // The check box takes three cells, the file input the next three.
    saveTad->addToLayout(grid, 0, 0);
    fileName->addToLayout(grid, 0, 3);
    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    auto* domain = new QGridLayout(domainBox);
    lengthX->addToLayout(domain, 0, 0);
    lengthY->addToLayout(domain, 1, 0);
    lengthZ->addToLayout(domain, 2, 0);
    const char* const axisNames[3] = {"NX", "NY", "NZ"};
    for (int axis = 0; axis < 3; ++axis) {
        domain->addWidget(new QLabel(QString::fromLatin1(axisNames[axis])), 3 + axis, 0);
        // Created without the group, so the counts are display only: they are neither stored nor
        // checked with the other inputs.
        counts[axis] = new UintInput(QString(), QString(), QString(), QString(), QStringLiteral("min1;max10000"));
        counts[axis]->setDisabled(true);
        counts[axis]->hideLabel();
        domain->addWidget(counts[axis], 3 + axis, 1);
        coveredLengths[axis] = new QLabel;
        coveredLengths[axis]->setDisabled(true);
        domain->addWidget(coveredLengths[axis], 3 + axis, 2);
    }
    voxelLength->addToLayout(domain, 6, 0);
    // Shares its cells with voxelLength, so only one of the two may be visible. It starts hidden,
    // and unitsChanged later swaps them to suit the unit.
    voxelLengthCopy->addToLayout(domain, 6, 0);
    voxelLengthCopy->setGUIMode(Hidden);
    grid->addWidget(domainBox, 1, 0, 10, 3);
    auto* right = new QGridLayout;
    right->addWidget(unitBox, 0, 2, Qt::AlignRight);
    profile->addToLayout(right, 1, 0);
    cylinderMaterial->addToLayout(right, 2, 0);
    matrixMaterial->addToLayout(right, 3, 0);
    diameter->addToLayout(right, 4, 0);
    orientation->addToLayout(right, 5, 0);
    edges->addToLayout(right, 6, 0);
    deltaX->addToLayout(right, 7, 0);
    deltaY->addToLayout(right, 8, 0);
    shiftX->addToLayout(right, 9, 0);
    grid->addLayout(right, 1, 3, 10, 3);

    // Only lengths follow the unit box. The orientation is left out because it is an angle in
    // degrees.
    for (DoubleInput* length : {voxelLength, lengthX, lengthY, lengthZ, deltaX, deltaY, shiftX, diameter})
        connect(unitBox, &LengthUnitBox::unitChanged, length, &DoubleInput::setUnit);
    // Qt runs slots in the order of connection. The unit box must get the new voxel length before
    // calculateParameters, connected below, asks it for the current factor.
    connect(voxelLength, &DoubleInput::valueChanged, unitBox, &LengthUnitBox::setVoxelLength);
    connect(unitBox, &LengthUnitBox::currentIndexChanged, this, &CanceloCylindricalGridOptionsDLG::unitsChanged);
    for (DoubleInput* input : {voxelLength, lengthX, lengthY, lengthZ})
        connect(input, &DoubleInput::valueChanged, this, &CanceloCylindricalGridOptionsDLG::calculateParameters);
    connect(profile, &ComboInput::currentIndexChanged, this, &CanceloCylindricalGridOptionsDLG::changeProfileMode);
    return grid;
}

// The index follows the order of the combo entries: 0 round, 1 square, 2 angular. A round profile
// looks the same at any angle, so the orientation is hidden for it; the number of edges matters
// only for the angular one.
void CanceloCylindricalGridOptionsDLG::changeProfileMode(int index)
{
    diameter->setCaption(index == 1 ? QStringLiteral("Side Length") : QStringLiteral("Diameter"));
    orientation->setGUIMode(index == 1 || index == 2 ? Active : Hidden);
    edges->setGUIMode(index == 2 ? Active : Hidden);
}

// Divides each domain length by the voxel length, rounds to whole voxels and shows the length
// these really cover, which can differ from the one entered. For a width of 1e-4 m and a voxel
// length of 3e-6 m, 33.33 becomes 33 voxels; with a factor of 1e6 the label reads 99.
void CanceloCylindricalGridOptionsDLG::calculateParameters()
{
    const double voxel = voxelLength->getValue();
    const double factor = unitBox->getCurrentFactor();
    const QString unit = unitBox->getCurrentUnitName();
    const DoubleInput* lengths[3] = {lengthX, lengthY, lengthZ};
    for (int axis = 0; axis < 3; ++axis) {
        // A voxel length of zero gives a count of 0 instead of a division by zero.
        const int n = voxel > 0.0 ? roundedCount(lengths[axis]->getValue() / voxel) : 0;
        counts[axis]->setValue(n);
        coveredLengths[axis]->setText(QString::number(voxel * factor * n, 'g', 6) + QLatin1Char(' ') + unit);
    }
}

// The covered lengths are texts made with the old factor, so they are rebuilt before the voxel
// length input and its copy are swapped.
void CanceloCylindricalGridOptionsDLG::unitsChanged()
{
    calculateParameters();
    gridstructures::swapVoxelLengthDisplay(unitBox, voxelLength, voxelLengthCopy);
}

bool CanceloCylindricalGridOptionsDLG::writeToMap(SettingsMap& map)
{
    // The unit is stored as its index in the box, so the order of the box's entries is part of the
    // settings format.
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    group->write(map);
    return true;
}

bool CanceloCylindricalGridOptionsDLG::readFromMap(SettingsMap& map)
{
    // The group goes first so that the lengths and the voxel length are in place when the unit is
    // applied and the counts are worked out.
    group->read(map);
    map.getString(QStringLiteral("MaterialMode"));
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 0));
    // Called directly because a stored index equal to the current one causes no change, and the
    // captions, hidden inputs and counts would then stay as they were.
    changeProfileMode(profile->currentIndex());
    unitsChanged();
    return true;
}

bool CanceloCylindricalGridOptionsDLG::extraCheck()
{
    // The group puts the reason for a failure into message, which the dialog keeps for the caller.
    return group->check(message);
}

}  // namespace tessaro
