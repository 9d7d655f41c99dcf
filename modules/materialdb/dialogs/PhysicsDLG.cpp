#include "modules/materialdb/dialogs/PhysicsDLG.h"

#include "app/commands/Cmd.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/InputGroup.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "structure/materials/commands/SetPhysicsCmd.h"

#include <QGridLayout>

namespace tessaro {

PhysicsDLG::PhysicsDLG(bool withSolidDensity, bool withFluid, bool withPermeability, bool withMechanics,
                       bool withElectricalConductivity, bool withThermalConductivity, bool withDiffusion,
                       bool chooseFluid, bool porousFluids)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_options{withSolidDensity, withFluid,     withPermeability, withMechanics, withElectricalConductivity,
                withThermalConductivity, withDiffusion, chooseFluid, porousFluids}
{
    setWindowTitle(QStringLiteral("Select Constituent Materials"));
    createButtons();
    resize(sizeHint());
    // This dialog lists all 16 IDs, used by the structure or not.
    if (m_panel->structureMaterialsOnly())
        m_panel->hideMaterialsClicked();
    loadCurrentSettings();
}

PhysicsDLG::~PhysicsDLG() = default;

QString PhysicsDLG::commandName()
{
    return QStringLiteral("ConstituentMaterials");
}

QLayout* PhysicsDLG::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_group = new InputGroup(this);
    // No key prefix of its own: the dialog's block is the command's.
    m_panel = new PhysicsInput(m_group, QString(), m_options[0], m_options[1], m_options[2], m_options[3],
                               m_options[4], m_options[5], m_options[6], m_options[7], m_options[8], false, false);
    m_panel->addToLayout(grid, 0, 0);
    m_panel->readMaterialDataBase();
    return grid;
}

bool PhysicsDLG::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool PhysicsDLG::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

void PhysicsDLG::writeMaterialsToMap(SettingsMap& map)
{
    m_panel->dialogToMap(map);
}

bool PhysicsDLG::checkInputs()
{
    message.clear();
    return m_group->check(message);
}

bool PhysicsDLG::applySettings()
{
    SetPhysicsCmd cmd;
    // runInGui shows the command's error in its box; the framework's box
    // after a failed apply repeats it rather than showing an empty text.
    const bool ok = Cmd::runInGui(cmd, true);
    message = ok ? QString() : cmd.getErrorMessage();
    return ok;
}

}  // namespace tessaro
