/*
 * Builds one dialog for three related properties and moves its values to and from a SettingsMap.
 * The kind given to the constructor decides which flow phase buttons and which material inputs
 * appear, while the names feed the titles, the solver tab and the boundary tab. readFromMap and
 * writeToMap hand the map to the parts in the same order, and checkInputs and applySettings pass
 * on to the wetting page and the materials panel.
 */
#include "modules/twophase/dialogs/ImbuvarRelConductDialog.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/settings/SettingsMap.h"
#include "modules/flow/widgets/ResultFileNameInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/twophase/dialogs/DynWettingWidget.h"
#include "modules/twophase/dialogs/RelConductBCTab.h"
#include "modules/twophase/dialogs/RelConductSolverTab.h"

#include <QGridLayout>
#include <QTabWidget>

namespace tessaro {

ImbuvarRelConductDialog::ImbuvarRelConductDialog(const QString& commandName, const QString& propertyTitle,
                                                 const QString& fluxName, int kind, QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(commandName)
    , m_propertyTitle(propertyTitle)
    , m_fluxName(fluxName)
    , m_kind(kind)
{
    setWindowTitle(QStringLiteral("Relative ") + propertyTitle + QStringLiteral(" Parameters"));
    // The initialiser list has already stored the kind, the title and the flux name. buildWidgets
    // depends on them, so they must be set before any call here that can lead to it.
    createButtons();
    loadCurrentSettings();
}

ImbuvarRelConductDialog::~ImbuvarRelConductDialog() = default;

QLayout* ImbuvarRelConductDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_resultFile = new ResultFileNameInput(this);
    m_resultFile->addToLayout(grid, 0, 0);
    auto* tabs = new QTabWidget;
    // Diffusion flows in one phase at a time; the conductivities in both.
    m_wetting = new DynWettingWidget(m_kind == 2 ? 1 : 2);
    tabs->addTab(m_wetting, QStringLiteral("Wetting Parameters"));
    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    // Kinds 0 and 1 each switch on one flag of the panel; diffusion, kind 2, gets neither.
    m_materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false,
                                   false, m_kind == 0, m_kind == 1, false, false, false, true, false);
    m_materialsGroup.addToLayout(materialsGrid, 0, 0);
    m_materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("ConstituentMaterials"));
    m_boundary = new RelConductBCTab(m_fluxName);
    tabs->addTab(m_boundary, QStringLiteral("Boundary Conditions"));
    m_solver = new RelConductSolverTab(m_propertyTitle);
    tabs->addTab(m_solver, QStringLiteral("Solver"));
    grid->addWidget(tabs, 1, 0, 1, 2);
    // The wetting page is created before the materials panel, so it can take the pointer only now;
    // until then it holds null.
    m_wetting->setPhysicsInput(m_materials);
    return grid;
}

bool ImbuvarRelConductDialog::readFromMap(SettingsMap& map)
{
    const QString run = QStringLiteral("SolverParameters");
    map.push(run);
    m_resultFile->read(map);
    map.pop(run);
    m_wetting->read(map);
    m_materialsGroup.read(map);
    m_boundary->read(map);
    m_solver->read(map);
    return true;
}

bool ImbuvarRelConductDialog::writeToMap(SettingsMap& map)
{
    // Only the result file name belongs in this block. The pop must name the block that was
    // pushed, so that the parts below write at the outer level again.
    const QString run = QStringLiteral("SolverParameters");
    map.push(run);
    m_resultFile->write(map);
    map.pop(run);
    m_wetting->write(map);
    m_materialsGroup.write(map);
    m_boundary->write(map);
    m_solver->write(map);
    return true;
}

bool ImbuvarRelConductDialog::checkInputs()
{
    message.clear();
    return m_wetting->check(message);
}

void ImbuvarRelConductDialog::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool ImbuvarRelConductDialog::applySettings()
{
    return m_materials->applyConstituentMaterials();
}

}  // namespace tessaro
