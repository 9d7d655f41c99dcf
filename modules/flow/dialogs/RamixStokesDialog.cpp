/*
 * Builds the tabbed options dialog for a Ramix flow command and moves its values between widgets
 * and a SettingsMap. The two flags are stored before the body runs because buildWidgets passes
 * them to the materials and boundary tabs. Reading and writing use the same two steps: the result
 * name under SolverData, then the input group, which covers the three tabs. checkInputs gathers
 * the complaints of the solver and materials tabs into one message.
 */
#include "modules/flow/dialogs/RamixStokesDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "core/startup/MessageBox.h"
#include "modules/flow/dialogs/RamixPhysicsTab.h"
#include "modules/flow/widgets/RamixBoundaryTab.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/flow/widgets/ResultFileNameInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QGridLayout>
#include <QTabWidget>

namespace tessaro {

RamixStokesDialog::RamixStokesDialog(const QString& moduleWord, const QString& commandWord, bool brinkman,
                                     bool navierStokes)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_group(this)
    , m_commandName(moduleWord + QLatin1Char(':') + commandWord)
    , m_brinkman(brinkman)
    , m_navierStokes(navierStokes)
{
    setWindowTitle(QStringLiteral("Ramix Solver Options"));
    createButtons();
    loadCurrentSettings();
}

RamixStokesDialog::~RamixStokesDialog() = default;

QLayout* RamixStokesDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    m_resultName = new ResultFileNameInput(nullptr);
    m_resultName->addToLayout(grid, 0, 0);
    auto* tabs = new QTabWidget;
    grid->addWidget(tabs, 1, 0, 1, 2);
    m_physics = new RamixPhysicsTab(nullptr, m_brinkman);
    m_boundary = new RamixBoundaryTab(nullptr, keys::SolverData, m_navierStokes);
    // The solver tab is handed the result name widget, so m_resultName has to be created before
    // it.
    m_solver = new RamixSolverTab(nullptr, keys::SolverData, true, true, true, true, false, m_resultName);
    tabs->addTab(m_physics, QStringLiteral("Constituent Materials"));
    tabs->addTab(m_boundary, QStringLiteral("Boundary Conditions"));
    tabs->addTab(m_solver, QStringLiteral("Solver"));
    m_group.add(&m_physics->group());
    m_group.add(&m_boundary->group());
    m_group.add(m_solver);
    return grid;
}

bool RamixStokesDialog::readFromMap(SettingsMap& map)
{
    map.push(keys::SolverData);
    m_resultName->read(map);
    // The pop must come before the group is read: the tabs expect the map at the level it was
    // passed in, and the boundary and solver tabs were given SolverData themselves.
    map.pop(1);
    m_group.read(map);
    return true;
}

bool RamixStokesDialog::writeToMap(SettingsMap& map)
{
    map.push(keys::SolverData);
    m_resultName->write(map);
    map.pop(1);
    m_group.write(map);
    return true;
}

void RamixStokesDialog::writeMaterialsToMap(SettingsMap& map)
{
    m_physics->materials()->dialogToMap(map);
}

bool RamixStokesDialog::checkInputs()
{
    // Both tabs are checked, so one refusal names every tab that fails.
    message.clear();
    const bool solverPassed = m_solver->check(message);
    QString materialsMessage;
    const bool materialsPassed = m_physics->group().check(materialsMessage);
    if (!materialsPassed) {
        // A line break is added just where the solver text lacks one, so the two messages neither
        // run together nor leave a blank line. With an empty solver message the materials text
        // stands alone.
        if (!message.isEmpty() && !message.endsWith(QLatin1Char('\n')))
            message += QLatin1Char('\n');
        message += materialsMessage;
    }
    return solverPassed && materialsPassed;
}

}  // namespace tessaro
