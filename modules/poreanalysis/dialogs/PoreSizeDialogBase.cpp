/*
 * Supplies the rows, slots and settings handling that pore size dialogs have in common. A derived
 * class calls addCommonRows() from its buildWidgets(), which creates the input group, and can then
 * add inputs of its own to that group. Reading and writing go through the group, then the bin
 * size, with hooks for extra settings.
 */
#include "modules/poreanalysis/dialogs/PoreSizeDialogBase.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/PoreMaterialInfo.h"
#include "gui/inputs/TextInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>
#include <QLabel>

namespace tessaro {

// Builds no widgets: while this constructor runs, a virtual call would not reach a derived
// buildWidgets(). The derived constructor has to call createButtons() and loadCurrentSettings().
PoreSizeDialogBase::PoreSizeDialogBase() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false) {}

PoreSizeDialogBase::~PoreSizeDialogBase() = default;

// Fills rows 0 and 1 and four rows from filesRow on. With filesRow = 3 the switch is in row 3, the
// fluids in 4 and 5 and the material info in 6, which leaves row 2 to the caller.
void PoreSizeDialogBase::addCommonRows(QGridLayout* grid, int filesRow, const QString& filesLabel)
{
    inputs = new InputGroup(this);
    fileName = new TextInput(inputs, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                             QString());
    fileName->addToLayout(grid, 0, 0);
    // Built without the group, so its value is read and written separately under "BinSize".
    binSize = new DoubleInput(QStringLiteral("Bin Size"), QString(), QStringLiteral("Voxel"), QString(),
                              QStringLiteral("positive"));
    binSize->addToLayout(grid, 1, 0);
    physicalBinSize = new QLabel;
    grid->addWidget(physicalBinSize, 1, 3);
    writeFiles = new BoolInput(inputs, filesLabel, QStringLiteral("WriteAllTstFiles"), QString());
    writeFiles->addToLayout(grid, filesRow, 0);
    smallPores = new MaterialChooserInput(inputs, QStringLiteral("Fluid in Pores <  Pore Diameter"),
                                          QStringLiteral("FluidSmallPores"), false, true, false, false, QString());
    smallPores->addToLayout(grid, filesRow + 1, 0);
    largePores = new MaterialChooserInput(inputs, QStringLiteral("Fluid in Pores >= Pore Diameter"),
                                          QStringLiteral("FluidLargePores"), false, true, false, false, QString());
    largePores->addToLayout(grid, filesRow + 2, 0);
    smallPores->setInputEnabled(false);
    largePores->setInputEnabled(false);
    grid->addWidget(new PoreMaterialInfo, filesRow + 3, 0, 1, 4);
    connect(binSize, &DoubleInput::valueChanged, this, &PoreSizeDialogBase::setPhysLen);
    connect(writeFiles, &QCheckBox::toggled, this, &PoreSizeDialogBase::writeTstChecked);
}

// Converts voxels to a length: a voxel length of 2e-6 and a bin size of 1.5 give the text for
// 3e-6.
void PoreSizeDialogBase::setPhysLen(double binSizeInVoxels)
{
    physicalBinSize->setText(lengthToText(TS::instance().getVoxelLength() * binSizeInVoxels, true));
}

void PoreSizeDialogBase::writeTstChecked(bool on)
{
    smallPores->setInputEnabled(on);
    largePores->setInputEnabled(on);
}

bool PoreSizeDialogBase::writeToMap(SettingsMap& map)
{
    inputs->write(map);
    map.put(QStringLiteral("BinSize"), binSize->getValue());
    map.put(QStringLiteral("Fractions"), std::vector<double>{10, 50, 90});
    writeExtra(map);
    return true;
}

bool PoreSizeDialogBase::readFromMap(SettingsMap& map)
{
    inputs->read(map);
    const double bin = map.getDouble(QStringLiteral("BinSize"), 0.0);
    readExtra(map);
    // Set after readExtra(), so the field ends up with the stored bin size whatever the hook did
    // to it.
    binSize->setValue(bin);
    return true;
}

bool PoreSizeDialogBase::checkInputs()
{
    return inputs->check(message);
}

}  // namespace tessaro
