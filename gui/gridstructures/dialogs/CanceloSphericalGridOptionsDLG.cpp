/*
 * Builds the options dialog for a lattice of spheres and keeps its derived fields in step with
 * what the user enters. Inputs created with the group are stored and checked through it, while the
 * unit box and the voxel counts stand outside. Edits to the lattice constant, the inlet, the
 * outlet or a cell count lead to calculateParameters, which asks sphereLatticeGeometry for the
 * voxel counts and the voxel length and shows the results. A change of packing first relabels the
 * material rows and then takes the same path. Loading reads the inputs first, then selects the
 * unit, then recomputes.
 */
#include "gui/gridstructures/dialogs/CanceloSphericalGridOptionsDLG.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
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

namespace tessaro {

namespace {

// Per packing: the labels of the sphere material rows shown; the rest hide.
const char* const sphereRowLabels[4][4] = {
    {"Corner-Object Material (ID 01)", nullptr, nullptr, nullptr},
    {"Center-Object Material (ID 01)", "Corner-Object Material (ID 02)", nullptr, nullptr},
    {"x-Object Material (ID 01)", "y-Object Material (ID 02)", "z-Object Material (ID 03)",
     "Corner-Object Material (ID 04)"},
    {"Object 1 Layer 1 Material (ID 01)", "Object 2 Layer 1 Material (ID 02)", "Object 1 Layer 2 Material (ID 03)",
     "Object 2 Layer 2 Material (ID 04)"},
};

}  // namespace

CanceloSphericalGridOptionsDLG::CanceloSphericalGridOptionsDLG()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Sphere Grid Options"));
    createButtons();
    // The widgets that readFromMap fills must exist before settings are loaded, so this call stays
    // last.
    loadCurrentSettings();
}

CanceloSphericalGridOptionsDLG::~CanceloSphericalGridOptionsDLG() = default;

QLayout* CanceloSphericalGridOptionsDLG::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(true, false);
    const QString m = QStringLiteral("m");
    const QString range = QStringLiteral("min1;max10000");
    // The order of the entries is a contract: the index picks the row of sphereRowLabels, and
    // index + 1 is the packing number handed to sphereLatticeGeometry, so SC is 1 and HCP is 4. A
    // new entry needs its place in both.
    packing = new ComboInput(group, QStringLiteral("Sphere Packing"), QStringLiteral("PackingMode"),
                             QStringLiteral("SC;BCC;FCC;HCP"), QString());
    voxelsPerCell = new UintInput(group, QStringLiteral("Voxel per X-Unit Cell"), QStringLiteral("VoxelPerUnitCellsValue"),
                                  QString(), QString(), range);
    cellsX = new UintInput(group, QStringLiteral("Unit Cells X-Direction"), QStringLiteral("NumberSymCellsX"), QString(),
                           QString(), range);
    cellsY = new UintInput(group, QStringLiteral("Unit Cells Y-Direction"), QStringLiteral("NumberSymCellsY"), QString(),
                           QString(), range);
    cellsZ = new UintInput(group, QStringLiteral("Unit Cells Z-Direction"), QStringLiteral("NumberSymCellsZ"), QString(),
                           QString(), range);
    inlet = new DoubleInput(group, QStringLiteral("Inlet"), QStringLiteral("Inlet"), m, QString(), QString());
    outlet = new DoubleInput(group, QStringLiteral("Outlet"), QStringLiteral("Outlet"), m, QString(), QString());
    lengthX = new DoubleInput(group, QStringLiteral("Width (X)"), QStringLiteral("LengthX"), m, QString(), QString());
    lengthY = new DoubleInput(group, QStringLiteral("Length (Y)"), QStringLiteral("LengthY"), m, QString(), QString());
    lengthZ = new DoubleInput(group, QStringLiteral("Height (Z)"), QStringLiteral("LengthZ"), m, QString(), QString());
    voxelLength = new DoubleInput(group, QStringLiteral("Voxel Length"), QStringLiteral("VoxelLength"), m, QString(),
                                  QString());
    // Disabling only stops typing. calculateParameters still sets these four, and as members of
    // the group they are stored with the other inputs.
    for (DoubleInput* computed : {lengthX, lengthY, lengthZ, voxelLength})
        computed->setDisabled(true);
    // Row and material ID are tied: row 0 has the key SphereMaterial1 and ID 1, row 3 has
    // SphereMaterial4 and ID 4. Which rows are visible is decided later in changePackMode.
    for (int row = 0; row < 4; ++row) {
        sphereMaterials[row] = new MaterialChooserInput(group, QStringLiteral("Sphere Material"),
                                                        QStringLiteral("SphereMaterial") + QString::number(row + 1),
                                                        false, false, true, true, QString());
        sphereMaterials[row]->setMaterialID(true, row + 1);
    }
    matrixMaterial = new MaterialChooserInput(group, QStringLiteral("Pore / Matrix Material (ID 00)"),
                                              QStringLiteral("MatrixMaterial"), false, true, true, true, QString());
    matrixMaterial->setMaterialID(true, 0);
    overlapMaterial = new MaterialChooserInput(group, QStringLiteral("Overlap Material (ID 05)"),
                                               QStringLiteral("OverlapMaterial"), false, false, true, true, QString());
    // The ID stays 5 for each packing, because 1 to 4 are reserved for the sphere rows even when
    // fewer are shown.
    overlapMaterial->setMaterialID(true, 5);
    gridSpacing = new DoubleInput(group, QStringLiteral("Lattice Constant"), QStringLiteral("GridSpacing"), m, QString(),
                                  QString());
    diameter = new DoubleInput(group, QStringLiteral("Sphere Diameter"), QStringLiteral("Diameter"), m, QString(),
                               QString());
    saveTad = new BoolInput(group, QStringLiteral("Save Analytic Geometry File"), QStringLiteral("SaveAsTAD"), QString());
    fileName = new FileInput(group, QString(), QStringLiteral("FileName"), QStringLiteral("tad"), QString(), QString());
    fileName->openMode = 0;

    // These three are created without the group and without a key, so they only display the
    // computed counts and are not stored by group->write.
    nx = new UintInput(QStringLiteral("NX"), QString(), QString(), QString(), range);
    ny = new UintInput(QStringLiteral("NY"), QString(), QString(), QString(), range);
    nz = new UintInput(QStringLiteral("NZ"), QString(), QString(), QString(), range);
    for (UintInput* count : {nx, ny, nz})
        count->setDisabled(true);
    voxelLengthCopy = gridstructures::makeVoxelLengthCopy();

    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 6, Qt::AlignRight);
    packing->addToLayout(grid, 1, 0);
    diameter->addToLayout(grid, 2, 0);
    gridSpacing->addToLayout(grid, 3, 0);
    for (int row = 0; row < 4; ++row)
        sphereMaterials[row]->addToLayout(grid, row + 1, 4);
    matrixMaterial->addToLayout(grid, 5, 4);
    overlapMaterial->addToLayout(grid, 6, 4);
    auto* domainBox = new QGroupBox(QStringLiteral("Domain"));
    auto* domain = new QGridLayout(domainBox);
    cellsX->addToLayout(domain, 0, 0);
    cellsY->addToLayout(domain, 1, 0);
    cellsZ->addToLayout(domain, 2, 0);
    inlet->addToLayout(domain, 3, 0);
    outlet->addToLayout(domain, 4, 0);
    voxelLength->addToLayout(domain, 5, 0);
    // Shares its cells with the editable voxel length; swapVoxelLengthDisplay shows one and hides
    // the other, so the two never overlap on screen.
    voxelLengthCopy->addToLayout(domain, 5, 0);
    voxelsPerCell->addToLayout(domain, 0, 3);
    nx->addToLayout(domain, 1, 3);
    ny->addToLayout(domain, 2, 3);
    nz->addToLayout(domain, 3, 3);
    lengthX->addToLayout(domain, 4, 3);
    lengthY->addToLayout(domain, 5, 3);
    lengthZ->addToLayout(domain, 6, 3);
    grid->addWidget(domainBox, 7, 0, 1, 7);
    saveTad->addToLayout(grid, 8, 0);
    fileName->addToLayout(grid, 8, 3);
    voxelLengthCopy->setGUIMode(Hidden);

    // The voxel length copy is left out on purpose: it stays in metres whichever unit is chosen.
    for (DoubleInput* length : {inlet, outlet, voxelLength, gridSpacing, diameter, lengthX, lengthY, lengthZ})
        connect(unitBox, &LengthUnitBox::unitChanged, length, &DoubleInput::setUnit);
    // The Voxel unit needs the current voxel length for its conversion, so the unit box is told
    // whenever the computed value changes.
    connect(voxelLength, &DoubleInput::valueChanged, unitBox, &LengthUnitBox::setVoxelLength);
    connect(unitBox, &LengthUnitBox::currentIndexChanged, this, &CanceloSphericalGridOptionsDLG::unitsChanged);
    // Qt combo boxes emit activated only for a choice made by the user, not for an index set by
    // code. That is why readFromMap has to call changePackMode itself.
    connect(packing, &ComboInput::activated, this, &CanceloSphericalGridOptionsDLG::changePackMode);
    // The sphere diameter is not in this list because calculateParameters does not use it.
    for (DoubleInput* input : {gridSpacing, inlet, outlet, voxelLength})
        connect(input, &DoubleInput::textChanged, this, &CanceloSphericalGridOptionsDLG::calculateParameters);
    for (UintInput* count : {voxelsPerCell, cellsX, cellsY, cellsZ})
        connect(count, &UintInput::valueChanged, this, &CanceloSphericalGridOptionsDLG::calculateParameters);
    return grid;
}

// Hides all material rows first, so that rows of the previous packing do not linger, then shows
// those the new one has. Going from HCP (index 3) to BCC (index 1) leaves two of the four rows:
// center as ID 1 and corner as ID 2. An index outside 0 to 3, such as Qt's -1 for no selection,
// leaves all of them hidden.
void CanceloSphericalGridOptionsDLG::changePackMode(int index)
{
    logDebug("Change PackMode to %d \n", index);
    for (MaterialChooserInput* row : sphereMaterials)
        row->setGUIMode(Hidden);
    if (index >= 0 && index < 4) {
        // The loop ends at the first null label, so the labels of a packing must fill its table
        // row from the left without gaps.
        for (int row = 0; row < 4 && sphereRowLabels[index][row]; ++row) {
            sphereMaterials[row]->setGUIMode(Active);
            sphereMaterials[row]->setLabelText(QString::fromLatin1(sphereRowLabels[index][row]));
            sphereMaterials[row]->setMaterialID(true, row + 1);
        }
    }
    calculateParameters();
}

void CanceloSphericalGridOptionsDLG::calculateParameters()
{
    // Showing the computed voxel length changes its text, which leads here.
    if (m_calculating)
        return;
    // Must be set before the first setValue and cleared after the last one; a return in between
    // would leave the dialog unable to recompute.
    m_calculating = true;
    const SphereLattice lattice =
        sphereLatticeGeometry(packing->currentIndex() + 1, gridSpacing->getValue(), voxelsPerCell->value(),
                              cellsX->value(), cellsY->value(), cellsZ->value(), inlet->getValue(), outlet->getValue());
    // The lengths are built from whole voxels, not from the cell sizes, so they agree with the
    // counts shown: 200 voxels of 0.000001 m give 0.0002 m.
    lengthX->setValue(lattice.nx * lattice.voxelLength);
    lengthY->setValue(lattice.ny * lattice.voxelLength);
    lengthZ->setValue(lattice.nz * lattice.voxelLength);
    nx->setValue(lattice.nx);
    ny->setValue(lattice.ny);
    nz->setValue(lattice.nz);
    voxelLength->setValue(lattice.voxelLength);
    m_calculating = false;
}

void CanceloSphericalGridOptionsDLG::unitsChanged()
{
    gridstructures::swapVoxelLengthDisplay(unitBox, voxelLength, voxelLengthCopy);
}

// The unit index and the material mode are put by hand because no input of the group holds them.
bool CanceloSphericalGridOptionsDLG::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    group->write(map);
    return true;
}

bool CanceloSphericalGridOptionsDLG::readFromMap(SettingsMap& map)
{
    // The inputs are read before the unit is selected, so a stored voxel length is already in
    // place if the unit is Voxel.
    group->read(map);
    map.getString(QStringLiteral("MaterialMode"));
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 0));
    // Called even if the packing did not change: it sets up the material rows and replaces the
    // stored lengths and voxel length with freshly computed ones.
    changePackMode(packing->currentIndex());
    // setCurrentIndex emits no change when the index is already selected, so the display is
    // swapped explicitly. It comes after the recomputation because the read-only copy takes its
    // value from voxelLength at this moment.
    unitsChanged();
    return true;
}

bool CanceloSphericalGridOptionsDLG::extraCheck()
{
    // On failure the group fills message, which the caller can show to the user.
    return group->check(message);
}

}  // namespace tessaro
