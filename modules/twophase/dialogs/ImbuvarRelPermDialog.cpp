/*
 * Builds the relative permeability dialog from a result file input and four tabs, and passes a
 * SettingsMap through them to load or store the values. The result file name and the default stop
 * flags go into the SolverParameters block, and the other parts are handed the map outside it. The
 * wetting page also holds a pointer to the materials panel, so both must exist before they are
 * joined at the end of buildWidgets.
 */
#include "modules/twophase/dialogs/ImbuvarRelPermDialog.h"

#include "app/core/TS.h"
#include "core/startup/MessageBox.h"
#include "core/settings/SettingsMap.h"
#include "modules/flow/widgets/ResultFileNameInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/twophase/dialogs/DynWettingWidget.h"
#include "modules/twophase/dialogs/RelPermBCWidget.h"
#include "modules/twophase/dialogs/RelPermSolverWidget.h"

#include <QGridLayout>
#include <QTabWidget>

namespace tessaro {

ImbuvarRelPermDialog::ImbuvarRelPermDialog(const QString& commandName, QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(commandName)
{
    setWindowTitle(QStringLiteral("Relative Permeability Parameters"));
    createButtons();
    loadCurrentSettings();
}

ImbuvarRelPermDialog::~ImbuvarRelPermDialog() = default;

QLayout* ImbuvarRelPermDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_resultFile = new ResultFileNameInput(this);
    m_resultFile->addToLayout(grid, 0, 0);
    auto* tabs = new QTabWidget;
    // Variant 0 shows the flow phases as check boxes, so both can be chosen for one run, unlike
    // with radio buttons.
    m_wetting = new DynWettingWidget(0);
    tabs->addTab(m_wetting, QStringLiteral("Wetting Parameters"));
    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    m_materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false,
                                   false, false, false, false, false, false, true, false);
    m_materialsGroup.addToLayout(materialsGrid, 0, 0);
    m_materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("ConstituentMaterials"));
    m_boundary = new RelPermBCWidget;
    tabs->addTab(m_boundary, QStringLiteral("Boundary Conditions"));
    m_solver = new RelPermSolverWidget;
    tabs->addTab(m_solver, QStringLiteral("Solver"));
    grid->addWidget(tabs, 1, 0, 1, 2);
    // This has to wait until the materials panel exists; the wetting page was created earlier,
    // with a null pointer in its place.
    m_wetting->setPhysicsInput(m_materials);
    return grid;
}

bool ImbuvarRelPermDialog::readFromMap(SettingsMap& map)
{
    // The name is kept in one variable because push and pop must agree on it.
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

bool ImbuvarRelPermDialog::writeToMap(SettingsMap& map)
{
    // The stop flags share this block with the file name. The solver page has to be written after
    // them: in the reverse order these defaults would replace the flags of the chosen solver tab.
    const QString run = QStringLiteral("SolverParameters");
    map.push(run);
    m_resultFile->write(map);
    // The chosen solver tab writes its own flags over these below.
    map.put(QStringLiteral("UseTolerance"), true);
    map.put(QStringLiteral("UseMaxIterations"), false);
    map.put(QStringLiteral("UseMaxTime"), false);
    map.pop(run);
    m_wetting->write(map);
    m_materialsGroup.write(map);
    m_boundary->write(map);
    m_solver->write(map);
    return true;
}

bool ImbuvarRelPermDialog::checkInputs()
{
    message.clear();
    return m_wetting->check(message);
}

}  // namespace tessaro
