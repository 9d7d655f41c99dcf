/*
 * Fills a grid with the inputs of the Chartane:Filler command, copies their values to and from a
 * settings map, and keeps dependent fields in step with the choices made. The inputs hang on one
 * shared group, so reading, writing and checking go through that group; the unit box stands
 * outside it and is handled on its own. Change signals lead to three small slots that enable
 * fields or pick a material ID. The widget pointers are null until buildWidgets has run, so the
 * map methods and the slots must not be called before it.
 */
#include "generators/paper/dialogs/PaperFillersDLG.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterials.h"

#include <QGridLayout>

namespace tessaro::Chartane {

// Runs a temporary materials model that holds this filler alone and tests the IDs it hands out
// against the voxel counts of the current structure. If the candidates were 3, 4 and 5 and only 3
// had voxels, the result would be 4. When every candidate has voxels the result is 0 as well, so a
// caller cannot tell that case from a missing structure.
int fillerMaterialId(const ConstituentMaterial& filler)
{
    ConstituentMaterials materials;
    materials.init(true);
    materials.setMaterialIDMode(QStringLiteral("MaterialIDPerObjectType"));
    materials.assignMaterialIDs({filler});
    const VG* vg = TS::instance().getVG();
    if (vg == nullptr)
        return 0;
    for (const std::int32_t id : materials.getMaterialIDs())
        if (vg->voxelCount(id) == 0)
            return id;
    return 0;
}

PaperFillersDLG::PaperFillersDLG() : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Add Filler"));
    createButtons();
    loadCurrentSettings();
}

PaperFillersDLG::~PaperFillersDLG() = default;

QString PaperFillersDLG::commandName()
{
    return QStringLiteral("Chartane:Filler");
}

QLayout* PaperFillersDLG::buildWidgets()
{
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(false, true);
    // The order of the entries matters: fillerModeChanged tests for index 1, which is the second
    // entry here.
    fillerMode = new ComboInput(group, QStringLiteral("Filler Mode"), QStringLiteral("FillerMode"),
                                QStringLiteral("Attached to Fiber;Center in Material"), QString());
    centerMaterialId = new MaterialIDInput(
        group, QStringLiteral("Center in Material ID"), QStringLiteral("CenterMaterialID"),
        QStringLiteral("The filler particles are placed in the chosen 'MaterialID', which will be removed from the "
                       "geometry."));
    // The second list gives the keys behind the visible labels; weightModeChanged compares against
    // the first of them.
    stoppingCriterion = new ComboInput(group, QStringLiteral("Stopping Criterion"), QStringLiteral("StoppingCriterion"),
                                       QStringLiteral("Solid Volume Percentage;Grammage"),
                                       QStringLiteral("SolidVolumePercentage;Grammage"), QString());
    solidVolumePercentage = new DoubleInput(group, QStringLiteral("Solid Volume Percentage"),
                                            QStringLiteral("SolidVolumePercentage"), QString(), QString(), QString());
    grammage = new DoubleInput(group, QStringLiteral("Grammage"), QStringLiteral("Grammage"),
                               QStringLiteral("g/m") + QChar(0x00B2), QString(), QString());
    density = new DoubleInput(group, QStringLiteral("Filler Density"), QStringLiteral("Density"),
                              QStringLiteral("kg/m") + QChar(0x00B3), QString(), QString());
    // The ID in this label is only a starting text; materialChanged replaces it with the ID it has
    // found.
    material = new MaterialChooserInput(group, QStringLiteral("Filler Material (ID 00)"), QStringLiteral("Material"),
                                        false, false, true, true, QString());
    fillingDiameter = new ValueDistributionInput(group, QStringLiteral("Filling Diameter"),
                                                 QStringLiteral("FillingDiameter"), 1.0, QStringLiteral("m"), 31);
    // Owned by the dialog; only its parts are laid out, its own widget stays hidden.
    fillingDiameter->setParent(this);
    // The qualified name calls QWidget's own hide, so a hide declared further down the class
    // hierarchy is not picked.
    fillingDiameter->QWidget::hide();

    auto* grid = new QGridLayout;
    grid->addWidget(unitBox, 0, 2);
    fillerMode->addToLayout(grid, 1, 0);
    centerMaterialId->addToLayout(grid, 2, 0);
    stoppingCriterion->addToLayout(grid, 3, 0);
    solidVolumePercentage->addToLayout(grid, 4, 0);
    grammage->addToLayout(grid, 5, 0);
    density->addToLayout(grid, 6, 0);
    material->addToLayout(grid, 7, 0);
    fillingDiameter->addToLayout(grid, 8, 0);

    // Only the diameter follows the unit box; grammage and density keep the fixed units given
    // above.
    connect(unitBox, &LengthUnitBox::unitChanged, fillingDiameter, &ValueDistributionInput::setUnit);
    connect(stoppingCriterion, qOverload<int>(&ComboInput::currentIndexChanged), this,
            &PaperFillersDLG::weightModeChanged);
    connect(fillerMode, qOverload<int>(&ComboInput::currentIndexChanged), this, &PaperFillersDLG::fillerModeChanged);
    connect(material, qOverload<const ConstituentMaterial&>(&MaterialChooserInput::materialChanged), this,
            &PaperFillersDLG::materialChanged);
    return grid;
}

// The unit is set before the values are read. The two slots are then called directly, because a
// combo box set to the index it already has emits no change signal and the enabled states would
// stay as they were.
bool PaperFillersDLG::readFromMap(SettingsMap& map)
{
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 2));
    group->read(map);
    fillerModeChanged();
    weightModeChanged();
    return true;
}

bool PaperFillersDLG::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    // No input stands behind this entry; it is the same constant on each write and readFromMap
    // does not look at it.
    map.put(QStringLiteral("MaterialMode"), QStringLiteral("Material"));
    group->write(map);
    return true;
}

bool PaperFillersDLG::extraCheck()
{
    return group->check(message);
}

// The volume percentage stands alone, while grammage needs the density too, so those two are
// switched together. Any key other than SolidVolumePercentage enables the grammage pair.
void PaperFillersDLG::weightModeChanged()
{
    const bool byVolume = stoppingCriterion->getCurrentKey() == QStringLiteral("SolidVolumePercentage");
    solidVolumePercentage->setEnabled(byVolume);
    grammage->setEnabled(!byVolume);
    density->setEnabled(!byVolume);
}

void PaperFillersDLG::fillerModeChanged()
{
    centerMaterialId->setEnabled(fillerMode->currentIndex() == 1);
}

void PaperFillersDLG::materialChanged()
{
    // The ID depends on the structure present at this moment, so the label and the ID passed to
    // the input both come from this one lookup.
    const int id = fillerMaterialId(material->getMaterial());
    material->setLabelText(QStringLiteral("Filler Material (ID ") + twoDigitNumber(id) + QLatin1Char(')'));
    material->setMaterialID(true, id);
}

}  // namespace tessaro::Chartane
