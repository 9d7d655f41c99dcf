/*
 * Collects the options for roughening a surface with grains: the material to roughen, the grain
 * material, the number and radii of the grains, and optionally a file to save them in. Inputs
 * created with the group are read, written and checked through it; the length unit box stands
 * outside it, so its index is transferred separately under "Unit". A unit change is passed on to
 * the radius input. The ID of the grain material is taken from the current structure while the
 * widgets are built.
 */
#include "generators/processing/dialogs/RoughenSurfaceDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/text/TextFormat.h"
#include "generators/distributions/widgets/ValueDistributionInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "structure/grid/VG.h"

#include <QGridLayout>

namespace tessaro {

// m_commandName is set in the initializer list so that commandName() already returns the full name
// when the body loads the settings.
RoughenSurfaceDialog::RoughenSurfaceDialog(const QString& moduleWord, QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
    , m_commandName(moduleWord + QStringLiteral(":RoughenSurface"))
{
    setWindowTitle(QStringLiteral("Roughen Surface Options"));
    createButtons();
    loadCurrentSettings();
}

int RoughenSurfaceDialog::grainMaterialId()
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return 15;
    // ID 0 is never offered, and a gap is taken before higher IDs: with voxels of IDs 0, 1 and 3
    // the result is 2.
    for (int id = 1; id <= 15; ++id)
        if (vg->volumeFraction(id) == 0.0)
            return id;
    return 15;
}

QLayout* RoughenSurfaceDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    unitBox = new LengthUnitBox(false, true);
    grid->addWidget(unitBox, 0, 2);
    roughenedMaterial = new MaterialIDInput(group, QStringLiteral("Roughen Material ID"), QStringLiteral("MaterialID"),
                                            QStringLiteral("Give the material for which the surface is roughened"));
    roughenedMaterial->addToLayout(grid, 1, 0);
    // Determined once, so that the number in the label and the ID given to the chooser agree.
    const int id = grainMaterialId();
    grainMaterial = new MaterialChooserInput(group, QStringLiteral("Grain Material (ID ") + twoDigitNumber(id) +
                                                        QLatin1Char(')'),
                                             QStringLiteral("GrainMaterial"), false, false, true, false, QString());
    grainMaterial->setMaterialID(true, id);
    grainMaterial->addToLayout(grid, 2, 0);
    grainsPerCubicMeter =
        new DoubleInput(group, unitMarkupToText(QStringLiteral("Number of Grains [1/m%pow3]")),
                        QStringLiteral("GrainsPerCubicMeter"), QString(), QString(), QStringLiteral("positive"));
    grainsPerCubicMeter->addToLayout(grid, 3, 0);
    radius = new ValueDistributionInput(group, QStringLiteral("Radius"), QStringLiteral("RadiusDistribution"), 1.0,
                                        QStringLiteral("m"), 31);
    // Owned by the dialog; only its parts are laid out, its own widget stays hidden.
    radius->setParent(this);
    // Qualified, so this is QWidget's own hide(), whatever ValueDistributionInput declares under
    // that name.
    radius->QWidget::hide();
    radius->addToLayout(grid, 4, 0);
    connect(unitBox, &LengthUnitBox::unitChanged, radius, &ValueDistributionInput::setUnit);

    auto* fileGrid = new QGridLayout;
    saveAsTad = new BoolInput(group, QStringLiteral(" "), QStringLiteral("SaveAsTAD"), QString());
    tadFile = new FileInput(group, QStringLiteral(" Save Generated Grains as File"), QStringLiteral("TADFileName"),
                            QStringLiteral("tad"), QString(), QString());
    saveAsTad->addToLayout(fileGrid, 0, 0);
    // The check box takes three cells; the file input stands after them.
    tadFile->addToLayout(fileGrid, 0, 3);
    grid->addLayout(fileGrid, 5, 0, 1, 3);
    connect(saveAsTad, &BoolInput::toggled, tadFile, &QWidget::setEnabled);
    // Set after the connection so that the toggle also reaches tadFile.
    saveAsTad->setChecked(true);
    return grid;
}

bool RoughenSurfaceDialog::readFromMap(SettingsMap& map)
{
    // The unit comes before the group, so a resulting unit change reaches radius before its own
    // values are read. A missing key gives index 0.
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 0));
    group->read(map);
    return true;
}

bool RoughenSurfaceDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    group->write(map);
    return true;
}

bool RoughenSurfaceDialog::extraCheck()
{
    return group->check(message);
}

}  // namespace tessaro
