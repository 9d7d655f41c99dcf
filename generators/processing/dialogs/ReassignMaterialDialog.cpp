/*
 * Shows a chooser for the old material above one for the new, and moves both values between the
 * widgets and the settings map through one input group.
 */
#include "generators/processing/dialogs/ReassignMaterialDialog.h"

#include "core/startup/MessageBox.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"

#include <QGridLayout>

namespace tessaro {

// A null parent is replaced by the program's main window.
ReassignMaterialDialog::ReassignMaterialDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Reassign Material"));
    createButtons();
    // Loading needs the widgets: readFromMap() dereferences group, which is null until
    // buildWidgets() has run.
    loadCurrentSettings();
}

QLayout* ReassignMaterialDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    group = new InputGroup(this);
    oldMaterial = new MaterialInput(group, QStringLiteral("Old Material"), QStringLiteral("OldMaterial"), QString());
    newMaterial = new MaterialChooserInput(group, QStringLiteral("New Material"), QStringLiteral("NewMaterial"), true,
                                           true, true, true, QString());
    oldMaterial->addToLayout(grid, 0, 0);
    newMaterial->addToLayout(grid, 1, 0);
    return grid;
}

bool ReassignMaterialDialog::readFromMap(SettingsMap& map)
{
    group->read(map);
    return true;
}

bool ReassignMaterialDialog::writeToMap(SettingsMap& map)
{
    group->write(map);
    return true;
}

}  // namespace tessaro
