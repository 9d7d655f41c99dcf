/*
 * Presents an input form for one command and moves its values between widgets and a settings map.
 * The inputs are created on one InputGroup, which does the reading, checking and writing for them
 * together. The material panel has a second path beside the group: it can write its own block to a
 * map or apply its materials. The reading, writing and checking methods use pointers that
 * buildWidgets sets, so the widgets must exist before settings are loaded.
 */
#include "modules/statistics/dialogs/StructureInformationDlg.h"

#include "gui/inputs/InputGroup.h"
#include "gui/inputs/TextInput.h"
#include "gui/windowhost/WindowHost.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QGridLayout>

namespace tessaro {

StructureInformationDlg::StructureInformationDlg()
    : TDialog(WindowHost::instance(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Structure Information"));
    createButtons();
    loadCurrentSettings();
}

StructureInformationDlg::~StructureInformationDlg() = default;

QLayout* StructureInformationDlg::buildWidgets()
{
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    auto* fileGrid = new QGridLayout;
    (new TextInput(m_group, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(fileGrid, 0, 0);
    grid->addLayout(fileGrid, 0, 0, 1, 2);
    // Solid densities only: the first property flag.
    m_materials = new PhysicsInput(m_group, QStringLiteral("ConstituentMaterials"), true, false, false, false, false,
                                   false, false, false, false, false, false);
    auto* materialsGrid = new QGridLayout;
    m_materials->addToLayout(materialsGrid, 0, 0);
    grid->addLayout(materialsGrid, 1, 0, 1, 2);
    m_materials->readMaterialDataBase();
    return grid;
}

QString StructureInformationDlg::commandName()
{
    return QStringLiteral("Substrel:StructureInformation");
}

bool StructureInformationDlg::readFromMap(SettingsMap& map)
{
    m_group->read(map);
    return true;
}

bool StructureInformationDlg::writeToMap(SettingsMap& map)
{
    m_group->write(map);
    return true;
}

void StructureInformationDlg::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool StructureInformationDlg::checkInputs()
{
    // The group receives this same string on each check, so text left from an earlier failed check
    // has to go first.
    message.clear();
    return m_group->check(message);
}

bool StructureInformationDlg::applySettings()
{
    // No failure is reported from here: the result is true whatever the panel does.
    m_materials->applyConstituentMaterials();
    return true;
}

}  // namespace tessaro
