/*
 * Pairs a material ID with the material it is to stand for, and moves both values between the
 * widgets and the settings map through one input group.
 */
#include "generators/processing/dialogs/ReassignMaterialOfIDDialog.h"

#include "core/startup/MessageBox.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>

namespace tessaro {

// A null parent is replaced by the program's main window.
ReassignMaterialOfIDDialog::ReassignMaterialOfIDDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Reassign Material of Material ID"));
    createButtons();
    // Has to follow the creation of the widgets, because readFromMap() works on the group that
    // buildWidgets() makes.
    loadCurrentSettings();
}

QLayout* ReassignMaterialOfIDDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    materialId = new MaterialIDInput(group, QStringLiteral("Material ID"), QStringLiteral("MaterialID"), QString());
    newMaterial = new MaterialChooserInput(group, QStringLiteral("New Material"), QStringLiteral("NewMaterial"), true,
                                           true, true, true, QString());
    materialId->addToLayout(grid, 0, 0);
    newMaterial->addToLayout(grid, 1, 0);
    return grid;
}

bool ReassignMaterialOfIDDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    return true;
}

bool ReassignMaterialOfIDDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    return true;
}

}  // namespace tessaro
