/*
 * Collects the settings of a random walk diffusion run on two tabs, one for materials and one for
 * solver options. The inputs are registered in two groups, m_inputs and m_materialsGroup, through
 * which readFromMap and writeToMap move the values. The travel distance field depends on the mode
 * combo box: travelDistModeChanged either opens it for editing or fills it from the loaded grid
 * and locks it. That slot runs on each change of the combo box and once more after settings are
 * read.
 */
#include "modules/diffusion/dialogs/KnudsenDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/FileInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "structure/grid/VG.h"

#include <QGridLayout>
#include <QTabWidget>

#include <cmath>

namespace tessaro {

KnudsenDialog::KnudsenDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Knudsen Diffusion"));
    createButtons();
    loadCurrentSettings();
}

KnudsenDialog::~KnudsenDialog() = default;

QLayout* KnudsenDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    (new FileInput(&m_inputs, QStringLiteral("Result File Name"), QStringLiteral("FileName"), QStringLiteral("tsr"),
                   QStringLiteral("Name of the ResultFile"), QString()))
        ->addToLayout(grid, 0, 0);
    auto* tabs = new QTabWidget;
    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    auto* optionsPage = new QWidget;
    auto* optionsGrid = new QGridLayout(optionsPage);
    (new UintInput(&m_inputs, QStringLiteral("Number of Random Walks"), QStringLiteral("NumberOfWalks"), QString(),
                   QStringLiteral("Number of molecules simulated. Results converge for random walk number going to "
                                  "infinity."),
                   QStringLiteral("min 1")))
        ->addToLayout(optionsGrid, 1, 0);
    (new UintInput(&m_inputs, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(), QString(),
                   QString()))
        ->addToLayout(optionsGrid, 2, 0);
    // The order of the entries matters: travelDistModeChanged relies on "Manual" having index 1.
    modeInput = new ComboInput(&m_inputs, QStringLiteral("Travel Distance Mode"), QStringLiteral("TravelDistanceMode"),
                               QStringLiteral("Auto;Manual"),
                               QStringLiteral("Set Travel Average Travel Distance manual or compute automatically"));
    modeInput->addToLayout(optionsGrid, 3, 0);
    distanceInput = new DoubleInput(
        &m_inputs, QStringLiteral("Average Travel Distance"), QStringLiteral("TravelDistance"), QStringLiteral("m"),
        QStringLiteral("The overall path length traveled by a single molecule. Results converge for path length going "
                       "to infinity, usually 3 times the domain diagonal is sufficient"),
        QStringLiteral("positive"));
    distanceInput->addToLayout(optionsGrid, 4, 0);
    (new BoolInput(&m_inputs, QStringLiteral("Save Trajectory File"), QStringLiteral("TrajectoriesFile"),
                   QStringLiteral("Saves the trajectories of the simulated particles, which can be visualized via the "
                                  "*.tsr file.")))
        ->addToLayout(optionsGrid, 5, 0);
    // The empty row 6 takes up spare height, which keeps the inputs together at the top of the
    // tab.
    optionsGrid->setRowStretch(6, 1);
    // Connected only after distanceInput exists, because the slot dereferences it.
    connect(modeInput, &QComboBox::currentIndexChanged, this, &KnudsenDialog::travelDistModeChanged);
    // Registered in its own group, so the materials are read and written apart from the solver
    // options and take no part in m_inputs.check.
    m_materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false,
                                   false, false, false, false, true, false, false, false);
    m_materials->addToLayout(materialsGrid, 0, 0);
    m_materials->setMaterialRowsFixed(true);
    m_materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("Constituent Materials"));
    tabs->addTab(optionsPage, QStringLiteral("Solver Options"));
    grid->addWidget(tabs, 1, 0, 1, 3);
    return grid;
}

bool KnudsenDialog::readFromMap(SettingsMap& map)
{
    m_inputs.read(map);
    m_materialsGroup.read(map);
    // Qt emits currentIndexChanged only when the index really changes, so loading the mode already
    // shown would leave the distance field's state stale. Calling the slot after both reads also
    // lets the computed distance replace a stored one in "Auto".
    travelDistModeChanged(modeInput->currentIndex());
    return true;
}

bool KnudsenDialog::writeToMap(SettingsMap& map)
{
    m_inputs.write(map);
    m_materialsGroup.write(map);
    return true;
}

void KnudsenDialog::writeMaterialsToMap(SettingsMap& map)
{
    m_materials->dialogToMap(map);
}

bool KnudsenDialog::checkInputs()
{
    // Removes text left from an earlier check, so message reflects this one alone.
    message.clear();
    return m_inputs.check(message);
}

bool KnudsenDialog::applySettings()
{
    m_materials->applyConstituentMaterials();
    return true;
}

void KnudsenDialog::travelDistModeChanged(int index)
{
    // Manual mode keeps the number already in the field, so after a switch from "Auto" the user
    // starts from the computed value. Any other index, including -1 for no selection, is handled
    // as "Auto".
    if (index == 1) {
        distanceInput->setGUIMode(Active);
        return;
    }
    // The value the command uses in "Auto": 3 times the domain diagonal.
    TS& core = TS::instance();
    // Without a grid there is no domain to measure, so the field keeps its value but is still
    // locked below.
    if (const VG* grid = core.getVG()) {
        const double h = core.getVoxelLength();
        // With 200 x 200 x 100 voxels of 1e-6 m, the sides are 2e-4, 2e-4 and 1e-4 m, the diagonal
        // is 3e-4 m and the distance becomes 9e-4 m.
        const double diagonal =
            std::sqrt(std::pow(grid->nx() * h, 2) + std::pow(grid->ny() * h, 2) + std::pow(grid->nz() * h, 2));
        // A map with one entry sets the field through the same read as stored settings; its key
        // must equal the one given to distanceInput in buildWidgets.
        SettingsMap value;
        value.put(QStringLiteral("TravelDistance"), 3.0 * diagonal);
        distanceInput->read(value);
    }
    distanceInput->setGUIMode(Fixed);
}

}  // namespace tessaro
