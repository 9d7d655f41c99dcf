/*
 * Builds the tabbed options dialog of the thermal solver and moves its values to and from a
 * SettingsMap. buildWidgets() creates the inputs and registers them with InputGroups; writeToMap()
 * and readFromMap() then pass the solver group through a SolverData block and the materials group
 * beside it. checkInputs() validates the solver values and, when an orientation file is to be
 * loaded, calls confirmOrientationFile(), which the Tensivar dialog also uses.
 */
#include "modules/elasticity/dialogs/KestraneConDialog.h"

#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/elasticity/dialogs/TensivarDialog.h"
#include "modules/elasticity/widgets/BoundaryInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QTabWidget>

namespace tessaro {

KestraneConDialog::KestraneConDialog()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Kestrane-Thermo Solver Options"));
    // These calls belong in this constructor and not in that of TDialog: while a base constructor
    // runs, virtual calls do not reach the overrides here and the InputGroup members do not exist
    // yet.
    createButtons();
    loadCurrentSettings();
    resize(sizeHint());
}

KestraneConDialog::~KestraneConDialog() = default;

QLayout* KestraneConDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    auto* tabs = new QTabWidget;
    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    tabs->addTab(materialsPage, QStringLiteral("Constituent Materials"));

    auto* boundaryPage = new QWidget;
    auto* boundaryGrid = new QGridLayout(boundaryPage);
    const QString titles[2] = {QStringLiteral("Boundary Conditions in Heat Flux Direction"),
                               QStringLiteral("Boundary Conditions in Tangential Directions")};
    for (int i = 0; i < 2; ++i) {
        auto* box = new QGroupBox(titles[i]);
        auto* boxGrid = new QGridLayout(box);
        m_boundary[i] = new BoundaryInput(&m_boundaryGroup, box, false, true, false);
        m_boundary[i]->addToLayout(boxGrid, 0, 0);
        boundaryGrid->addWidget(box, i, 0);
    }
    // The empty row below the two boxes takes the spare height, so the boxes stay at the top.
    boundaryGrid->setRowStretch(2, 1);
    tabs->addTab(boundaryPage, QStringLiteral("Boundary Conditions"));

    auto* solverPage = new QWidget;
    auto* solverGrid = new QGridLayout(solverPage);
    int row = 0;
    (new DoubleInput(&m_solverGroup, QStringLiteral("Tolerance"), QStringLiteral("Tolerance"), QString(), QString(),
                     QStringLiteral("positive")))
        ->addToLayout(solverGrid, row++, 0);
    (new UintInput(&m_solverGroup, QStringLiteral("Maximal Iterations"), QStringLiteral("MaxNumberOfIterations"),
                   QString(), QString(), QStringLiteral("min1")))
        ->addToLayout(solverGrid, row++, 0);
    (new DoubleInput(&m_solverGroup, QStringLiteral("Maximal Run Time"), QStringLiteral("MaximalSolverRunTime"),
                     QStringLiteral("h"), QString(), QStringLiteral("positive")))
        ->addToLayout(solverGrid, row++, 0);
    m_parallel = new ParallelDataInput(&m_solverGroup, QStringLiteral("Parallelization"));
    // Switches off modes 2 to 6 and leaves 0 and 1 as they are.
    for (int mode = 2; mode < 7; ++mode)
        m_parallel->setModeAllowed(mode, false);
    m_parallel->addToLayout(solverGrid, row++, 0);
    m_loadTof = new BoolInput(
        &m_solverGroup, QStringLiteral("Load Orientation Information from File"), QStringLiteral("LoadTOFFile"),
        QStringLiteral("Allows to load an orientation file (*.tof) if needed, e.g. for transverse isotropic "
                       "materials.\nOtherwise this information is created from the tad-data in memory (if "
                       "possible)."));
    m_loadTof->addToLayout(solverGrid, row++, 0);
    m_tofName = new FileInput(&m_solverGroup, QStringLiteral("Orientation File Name"), QStringLiteral("TOFFileName"),
                              QStringLiteral("tof"),
                              QStringLiteral("Give the orientation file (tof-file) you want to load."), QString());
    m_tofName->addToLayout(solverGrid, row++, 0);
    // row has reached 6 after the six inputs, so the stretch falls on the empty row beneath them.
    solverGrid->setRowStretch(row, 1);
    tabs->addTab(solverPage, QStringLiteral("Solver"));
    // Checked before the connection is made, so no signal reaches m_tofName; readFromMap() sets
    // its enabled state explicitly.
    m_loadTof->setChecked(true);
    connect(m_loadTof, &QCheckBox::toggled, m_tofName, &FileInput::setEnabled);

    (new TextInput(&m_solverGroup, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"),
                   QString()))
        ->addToLayout(grid, 0, 0);
    grid->addWidget(tabs, 1, 0, 1, 3);

    // The flags go by position: of the eleven only the sixth is true here, while TensivarDialog
    // sets only the fourth.
    m_materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false,
                                   false, false, true, false, false, false, false, false);
    m_materials->addToLayout(materialsGrid, 0, 0);
    m_materials->readMaterialDataBase();
    return grid;
}

bool KestraneConDialog::writeToMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    m_solverGroup.write(map);
    // Leaves SolverData again before the materials are written; otherwise ConstituentMaterials
    // would end up nested inside that block.
    map.pop(1);
    m_materialsGroup.write(map);
    return true;
}

bool KestraneConDialog::readFromMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    m_solverGroup.read(map);
    map.pop(1);
    // toggled fires only when the state changes. If the box was already checked and the map says
    // true as well, no signal comes, so the file input is brought into line here, after the group
    // has been read.
    m_tofName->setEnabled(m_loadTof->isChecked());
    m_materialsGroup.read(map);
    return true;
}

void KestraneConDialog::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool KestraneConDialog::applySettings()
{
    m_materials->applyConstituentMaterials();
    return true;
}

bool KestraneConDialog::checkInputs()
{
    // The text of an earlier refusal must not outlive a check that now succeeds.
    message.clear();
    if (!m_solverGroup.check(message))
        return false;
    if (!m_loadTof->isChecked())
        return true;
    // Comes last, so the user is asked only when the solver values are valid and a file is really
    // to be loaded.
    return confirmOrientationFile(message);
}

}  // namespace tessaro
