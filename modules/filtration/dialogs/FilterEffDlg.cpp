/*
 * Builds the tabbed settings dialog of a filtration efficiency run, moves its values to and from a
 * SettingsMap and checks them. buildWidgets creates the pages and then connects the signals, since
 * the slots reach widgets on several pages. writeToMap and readFromMap mirror each other block by
 * block, so a key added to one needs its partner in the other. A stored flow result passes
 * checkFlowFieldFile before loadFlowFieldFile fills the labels and the loaded velocity and
 * pressure drop, which scalingChanged and writeToMap use later. checkInputs and checkFlowFieldFile
 * leave their error text in the shared message member. checkAfterWrite compares the settings with
 * the current structure and can add empty layers in front of it.
 */
#include "modules/filtration/dialogs/FilterEffDlg.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "core/text/TextFormat.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/filtration/dialogs/FilterDialogPages.h"
#include "modules/filtration/widgets/FilterDErozuvInput.h"
#include "modules/filtration/widgets/ParticleMotionUDFInput.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "solverrun/inputs/widgets/CheckedFileInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"
#include "structure/grid/VG.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cmath>

namespace tessaro {

namespace {

// Six significant digits, with an exponent where that is shorter: 1234567 becomes 1.23457e+06. A
// number read back from such a text has lost its further digits.
QString effDlgG6(double value)
{
    return QString::number(value, 'g', 6);
}

// Placeholder for values that are not known while no flow result is loaded.
QString effDlgUnknown()
{
    return QStringLiteral("??");
}

// Stored values keep ten digits; the labels show six like the other numbers.
QString effDlgMapNumber(SettingsMap& map, const QString& key)
{
    // A missing key gives an empty text, which does not parse and is returned as it is. A stored
    // 0.001834567 comes back as 0.00183457, while text that is no number passes through unchanged.
    const QString text = map.getString(key, QString());
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? effDlgG6(value) : text;
}

const QString& effDlgDensityUnit()
{
    // Converted from the unit markup on the first call and kept, so the returned reference stays
    // valid. The leading blank separates the unit from the number it is appended to.
    static const QString unit = unitMarkupToText(QStringLiteral(" kg/m%pow3"));
    return unit;
}

// Material type 0 is the pore type; checkInputs tests for type 2 to find porous materials. The id
// is used directly as an index, so it has to lie between 0 and materialCount - 1.
bool effDlgIsPore(const PhysicsInput* materials, int id)
{
    return materials->materialChoosers[std::size_t(id)]->getMaterial().materialType == 0;
}

}  // namespace

// The order is a contract: a word's position equals the index of the matching entry in the solver
// choice and of the matching page in solverTabs. Index 0 is the loaded field, and switchFlowTabs,
// checkInputs and checkFlowFieldFile rely on that.
const QStringList& FilterEffDlg::flowSourceWords()
{
    static const QStringList words{QStringLiteral("LOAD"), QStringLiteral("EJ"), QStringLiteral("SIMPLE_FFT"),
                                   QStringLiteral("Ramix")};
    return words;
}

FilterEffDlg::FilterEffDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    message.clear();
    setWindowTitle(QStringLiteral("Colamer Efficiency"));
    createButtons();
    // readFromMap and writeToMap use the widget pointers without testing them, so the widgets have
    // to exist before any settings are transferred.
    loadCurrentSettings();
}

FilterEffDlg::~FilterEffDlg() = default;

// Creates the pages first, then sets the initial state and connects the signals. The layout is
// returned to the caller; the page widgets pass to the tab widgets they are added to.
QLayout* FilterEffDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name")), 1, 1);
    resultFile = new QLineEdit;
    grid->addWidget(resultFile, 1, 2);
    tabs = new QTabWidget;
    grid->addWidget(tabs, 2, 1, 2, 2);

    QGridLayout* materialsGrid = nullptr;
    tabs->addTab(filterdialogs::newPage(materialsGrid), QStringLiteral("Constituent Materials"));
    // Fluid density and viscosity, no permeability page; the chosen fluid
    // (porous materials offered too) gives the tracker its fluid.
    materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, true, false, false,
                                 false, false, false, true, true, false, false);
    // The panel works on m_materialsGroup, so reading or writing that group transfers the
    // materials. After each read of the group, readMaterialDataBase is called again, as
    // readFromMap and loadFlowFieldFile do.
    materials->addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();

    tabs->addTab(makeFlowPage(), QStringLiteral("Flow Field"));
    tabs->addTab(makeModelPage(), QStringLiteral("Model"));
    particleTab = new ParticleTab(0);
    tabs->addTab(particleTab, QStringLiteral("Particles"));
    tabs->addTab(makeSolverPage(), QStringLiteral("Solver"));

    // A porous row changes what the particle tab offers for that ID.
    for (MaterialChooserInput* chooser : materials->materialChoosers)
        if (chooser != nullptr)
            connect(chooser, &MaterialChooserInput::porousChanged, particleTab, &ParticleTab::updateMaterialType);

    // Start with the first computed solver, index 1. This has to wait until all pages are built,
    // because switchFlowTabs also changes flowParallel, which makeSolverPage creates.
    switchFlowTabs(1);
    connect(sourceChoice, &QComboBox::currentIndexChanged, this, &FilterEffDlg::switchFlowTabs);
    // derozuv sits on the model page, but the inputs it switches on and off are on the solver
    // page.
    connect(derozuv, &FilterDErozuvInput::derozuvChanged, this, &FilterEffDlg::derozuvChanged);
    return grid;
}

// Builds the solver choice and one sub page for each choice. The sub pages must be added in the
// order of flowSourceWords: load, EJ, DurozoZUV, Ramix.
QWidget* FilterEffDlg::makeFlowPage()
{
    // newPage returns the page and sets the passed pointer to the layout of that page.
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    // The list of visible names and the list of stored words run in parallel. Changing the order
    // of one without the other would store the wrong solver for a chosen name.
    sourceChoice = new ComboInput(&m_flowSolverGroup, QStringLiteral("Flow Solver"), QStringLiteral("Solver"),
                                  QStringLiteral("Load from File;Stokes (EJ);Stokes (DurozoZUV);Stokes (Ramix)"),
                                  flowSourceWords().join(QLatin1Char(';')), QString());
    sourceChoice->addToLayout(grid, 0, 0);
    solverTabs = new QTabWidget;
    grid->addWidget(solverTabs, 1, 0, 4, 3);
    meanVelocity = new DoubleInput(&m_flowSolverGroup, QStringLiteral("Mean Velocity"), QStringLiteral("MeanVelocity"),
                                   QStringLiteral("m/s"), QString(), QString());
    meanVelocity->addToLayout(grid, 1, 5);

    QGridLayout* loadGrid = nullptr;
    solverTabs->addTab(filterdialogs::newPage(loadGrid), QStringLiteral("Load"));
    flowFileEdit = new QLineEdit;
    // The path is display only: it is set by loadFlowFieldFile or showUnknownFlowField, so a typed
    // path cannot bypass the file check.
    flowFileEdit->setEnabled(false);
    loadGrid->addWidget(flowFileEdit, 1, 1, 1, 2);
    flowBrowse = new QPushButton(QStringLiteral("Browse"));
    loadGrid->addWidget(flowBrowse, 1, 3);
    connect(flowBrowse, &QPushButton::clicked, this, &FilterEffDlg::flowBrowseClicked);
    // Adds one row with the caption in column 1 and the value in column 2; column 3 stays free for
    // the Browse button and the Rescale box.
    const auto addRow = [loadGrid](int row, const char* label, QWidget* value) {
        loadGrid->addWidget(new QLabel(QString::fromLatin1(label)), row, 1);
        loadGrid->addWidget(value, row, 2);
    };
    addRow(2, "Flow Direction:", new QLabel(QStringLiteral("Z")));
    velocityEdit = new QLineEdit(effDlgUnknown());
    velocityEdit->setEnabled(false);
    addRow(3, "Mean Velocity [m/s]:", velocityEdit);
    rescale = new QCheckBox(QStringLiteral("Rescale"));
    loadGrid->addWidget(rescale, 3, 3);
    pressureDropLabel = new QLabel(effDlgUnknown());
    addRow(4, "Pressure Drop:", pressureDropLabel);
    fluidLabel = new QLabel(effDlgUnknown());
    addRow(5, "Fluid Name:", fluidLabel);
    viscosityLabel = new QLabel(effDlgUnknown());
    addRow(6, "Fluid Viscosity:", viscosityLabel);
    densityLabel = new QLabel(effDlgUnknown());
    addRow(7, "Fluid Density:", densityLabel);
    temperatureLabel = new QLabel(effDlgUnknown());
    addRow(8, "Fluid Temperature:", temperatureLabel);
    loadGrid->setRowStretch(10, 2);
    // The velocity can be edited only while Rescale is ticked. Otherwise the field shows the mean
    // velocity of the loaded result.
    connect(rescale, &QCheckBox::toggled, velocityEdit, &QLineEdit::setEnabled);
    connect(rescale, &QCheckBox::toggled, this, &FilterEffDlg::scalingChanged);
    // textEdited is emitted for typing by the user but not for setText. So scalingChanged may
    // write to this field without calling itself again, and code that sets the text has to call
    // scalingChanged itself.
    connect(velocityEdit, &QLineEdit::textEdited, this, &FilterEffDlg::scalingChanged);

    m_ejGroup = new InputGroup(this, QStringLiteral("EJ"));
    // As a member of the flow solver group, these inputs are covered when that group is written,
    // read and checked as a whole. The same holds for the DurozoZUV group and the Ramix tab below.
    m_flowSolverGroup.add(m_ejGroup);
    QGridLayout* ejGrid = nullptr;
    solverTabs->addTab(filterdialogs::newPage(ejGrid), QStringLiteral("EJ"));
    {
        auto* stopping = new ToleranceErrorBoundInput(m_ejGroup, false, false, true);
        // No member keeps this pointer; the dialog as parent ties the lifetime of the input to its
        // own.
        stopping->setParent(this);
        stopping->addToLayout(ejGrid, 0, 1);
    }
    filterdialogs::addSolverLimits(m_ejGroup, ejGrid, 1);
    (new DoubleInput(m_ejGroup, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(ejGrid, 5, 1);

    m_simpleGroup = new InputGroup(this, QStringLiteral("DurozoZUV"));
    m_flowSolverGroup.add(m_simpleGroup);
    QGridLayout* simpleGrid = nullptr;
    solverTabs->addTab(filterdialogs::newPage(simpleGrid), QStringLiteral("DurozoZUV"));
    {
        // Differs from the EJ page in the third argument, and this page adds two relaxation
        // sliders limited to the range 0 to 1.
        auto* stopping = new ToleranceErrorBoundInput(m_simpleGroup, false, true, true);
        stopping->setParent(this);
        stopping->addToLayout(simpleGrid, 0, 1);
    }
    filterdialogs::addSolverLimits(m_simpleGroup, simpleGrid, 1);
    (new SliderDoubleInput(m_simpleGroup, QStringLiteral("Velocity Relaxation"), QStringLiteral("RelaxationVelocity"),
                           QString(), 0.0, 1.0))
        ->addToLayout(simpleGrid, 5, 1);
    (new SliderDoubleInput(m_simpleGroup, QStringLiteral("Pressure Relaxation"), QStringLiteral("RelaxationPressure"),
                           QString(), 0.0, 1.0))
        ->addToLayout(simpleGrid, 6, 1);
    (new DoubleInput(m_simpleGroup, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(simpleGrid, 7, 1);

    // Created without a parent, because addTab below hands the widget to solverTabs.
    ramixTab = new RamixSolverTab(nullptr, QStringLiteral("Ramix"), false, false, false, false, false, nullptr);
    m_flowSolverGroup.add(ramixTab);
    solverTabs->addTab(ramixTab, QStringLiteral("Ramix"));
    return page;
}

// Builds the inputs for the start positions, the motion and the detachment of the particles. They
// do not all belong to one group: most go to m_modelGroup, the Cunningham inputs go to
// m_filterSolverGroup, and derozuv is written and read on its own.
QWidget* FilterEffDlg::makeModelPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    // Headings span three columns, so that a long text does not widen the first column of inputs.
    const auto heading = [grid](int row, const char* text) {
        grid->addWidget(new QLabel(QString::fromLatin1(text)), row, 0, 1, 3);
    };
    heading(1, "Particle Initial Position");
    initialParticles = new CheckedFileInput(&m_modelGroup, QStringLiteral("Load from File"),
                                            QStringLiteral("InitialParticle"), QString(), QStringLiteral("*.tpp"));
    initialParticles->indent = 1;
    initialParticles->addToLayout(grid, 2, 0);
    offset = new DoubleInput(&m_modelGroup, QStringLiteral("Offset in Flow Direction"),
                             QStringLiteral("InitialParticlePosition"), QStringLiteral("m"), QString(),
                             QStringLiteral("positive"));
    offset->indent = 1;
    offset->addToLayout(grid, 3, 0);
    particlesPerType = new UintInput(&m_modelGroup, QStringLiteral("Number of Particles per Type"),
                                     QStringLiteral("ParticlesPerType"), QString(), QString(), QStringLiteral("positive"));
    particlesPerType->indent = 1;
    particlesPerType->addToLayout(grid, 4, 0);
    randomSeed = new UintInput(&m_modelGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(),
                               QString(), QStringLiteral("positive"));
    randomSeed->indent = 1;
    randomSeed->addToLayout(grid, 5, 0);

    heading(6, "Particle Motion");
    brownian = new BoolInput(&m_modelGroup, QStringLiteral("Simulate Brownian Motion"), QStringLiteral("BrownianMotion"),
                             QString());
    brownian->indent = 1;
    brownian->addToLayout(grid, 7, 0);
    // The Cunningham inputs belong to the tracker's block.
    cunningham = new BoolInput(&m_filterSolverGroup, QStringLiteral("Cunningham Correction"),
                               QStringLiteral("CunninghamCorrection"), QString());
    cunningham->indent = 1;
    cunningham->addToLayout(grid, 8, 0);
    cunninghamLambda = new DoubleInput(&m_filterSolverGroup, QStringLiteral("Cunningham Lambda"),
                                       QStringLiteral("CunninghamLambda"), QStringLiteral("m"),
                                       QStringLiteral("The mean free path of the fluid."), QStringLiteral("positive"));
    cunninghamLambda->indent = 2;
    cunninghamLambda->addToLayout(grid, 9, 0);
    // Not added to a group here, which is why writeToMap and readFromMap call it separately.
    derozuv = new FilterDErozuvInput(this, false);
    derozuv->indent = 1;
    derozuv->addToLayout(grid, 12, 0);
    auto* motionUdf = new ParticleMotionUDFInput(&m_modelGroup, QStringLiteral("Use Particle Motion UDF"), QString());
    motionUdf->indent = 1;
    motionUdf->addToLayout(grid, 17, 0);
    heading(18, "Particle Detachment");
    auto* sliding = new BoolInput(&m_modelGroup, QStringLiteral("Sliding"), QStringLiteral("SlidingOn"), QString());
    sliding->indent = 1;
    sliding->addToLayout(grid, 19, 0);
    grid->setRowStretch(25, 2);

    // The defaults are set before the connections below, so ticking the boxes here does not run
    // the connected slots.
    brownian->setChecked(true);
    cunningham->setChecked(true);
    connect(cunningham, &QCheckBox::toggled, cunninghamLambda, &DoubleInput::toggleActiveInactive);
    // Positions from a file replace generated ones: ticking the file box turns off the offset, the
    // number of particles and the random seed, and clearing it turns them on again.
    connect(initialParticles, &QCheckBox::toggled, offset, &DoubleInput::toggleInactiveActive);
    connect(initialParticles, &QCheckBox::toggled, particlesPerType, &UintInput::toggleInactiveActive);
    connect(initialParticles, &QCheckBox::toggled, randomSeed, &UintInput::toggleInactiveActive);
    return page;
}

// Builds the parallel settings of the three solvers, the boundary offset of the DErozuv solver and
// the options of particle tracking.
QWidget* FilterEffDlg::makeSolverPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    auto* parallelBox = new QGroupBox(QStringLiteral("Parallelization"));
    auto* parallelGrid = new QGridLayout(parallelBox);
    trackingParallel = new ParallelDataInput(QStringLiteral("Particle Tracking"));
    // Only the particle tracking may run with threads, local or remote; the loop below forbids
    // both modes for the other two solvers.
    trackingParallel->setModeAllowed(LOCAL_THREADS, true);
    trackingParallel->setModeAllowed(REMOTE_THREADS, true);
    derozuvParallel = new ParallelDataInput(QStringLiteral("DErozuv Solver"));
    flowParallel = new ParallelDataInput(QStringLiteral("Flow Solver"));
    for (ParallelDataInput* input : {derozuvParallel, flowParallel}) {
        input->setModeAllowed(LOCAL_THREADS, false);
        input->setModeAllowed(REMOTE_THREADS, false);
    }
    trackingParallel->addToLayout(parallelGrid, 0, 0);
    derozuvParallel->addToLayout(parallelGrid, 1, 0);
    flowParallel->addToLayout(parallelGrid, 2, 0);
    grid->addWidget(parallelBox, 0, 1, 1, 3);

    auto* derozuvBox = new QGridLayout;
    // Belongs to m_derozuvGroup, so derozuvChanged switches it on and off together with the
    // parallel settings of that solver.
    createDialogInput(&m_derozuvGroup, QStringLiteral("Dirichlet Boundary Offset"),
                      QStringLiteral("DirichletBoundaryOffset"), QStringLiteral("uint"), QStringLiteral("Voxels"),
                      QString(), QStringLiteral("positive"))
        ->addToLayout(derozuvBox, 0, 0);
    grid->addLayout(derozuvBox, 4, 1);

    auto* trackingBox = new QGroupBox(QStringLiteral("Particle Tracking"));
    auto* trackingGrid = new QGridLayout(trackingBox);
    (new DoubleInput(&m_filterSolverGroup, QStringLiteral("Time Interval"), QStringLiteral("MaximalTime"),
                     QStringLiteral("s"), QString(), QStringLiteral("positive")))
        ->addToLayout(trackingGrid, 1, 0);
    writeTrajectory = new BoolInput(&m_filterSolverGroup, QStringLiteral("Write Trajectory File"),
                                    QStringLiteral("WriteTrajectoryFile"),
                                    QStringLiteral("The trajectory (*.tpt) file is needed to\nvisualize the particle "
                                                   "movement in the GUI."));
    writeTrajectory->addToLayout(trackingGrid, 2, 0);
    collisionPoints = new BoolInput(
        &m_filterSolverGroup, QStringLiteral("Trajectory File Contains All Collision Points"),
        QStringLiteral("WriteCollisionPoints"),
        QStringLiteral("If this option is chosen, every point where a particle touches a fiber is included in the file."));
    collisionPoints->indent = 1;
    collisionPoints->addToLayout(trackingGrid, 3, 0);
    trajectoryPrecision = new DoubleInput(
        &m_filterSolverGroup, QStringLiteral("Trajectory Precision"), QStringLiteral("TrajectoryPrecision"),
        QStringLiteral("Voxels"),
        QStringLiteral("This option defines how many points of the particle trajectory are written to file.\nA point "
                       "is added to the file after a particle has travelled the given distance."),
        QStringLiteral("positive"));
    trajectoryPrecision->indent = 1;
    trajectoryPrecision->addToLayout(trackingGrid, 4, 0);
    grid->addWidget(trackingBox, 5, 1, 1, 3);
    grid->setRowStretch(6, 1);

    // Set before the connections, as on the model page. Precision and collision points describe
    // the contents of the trajectory file, so they are active only while that file is written.
    writeTrajectory->setChecked(true);
    connect(writeTrajectory, &QCheckBox::toggled, trajectoryPrecision, &DoubleInput::toggleActiveInactive);
    connect(writeTrajectory, &QCheckBox::toggled, collisionPoints, &BoolInput::toggleActiveInactive);
    return page;
}

// Leaves only the page of the chosen flow source usable. Called by the signal of the choice, and
// directly where no signal can be relied on. An index of -1 disables every page and keeps the
// current one.
void FilterEffDlg::switchFlowTabs(int index)
{
    for (int tab = 0; tab < solverTabs->count(); ++tab)
        solverTabs->setTabEnabled(tab, tab == index);
    if (index >= 0 && index < solverTabs->count())
        solverTabs->setCurrentIndex(index);
    // Index 0 loads a finished field: its mean velocity comes from the file, so the input for it
    // is hidden, and there is no flow solver to run in parallel.
    const bool computed = index != 0;
    meanVelocity->setGUIMode(computed ? Active : Hidden);
    flowParallel->setGUIMode(computed ? Active : Inactive);
}

// Follows the switch for the DErozuv field. The inputs are made inactive and not hidden, so the
// layout of the solver page does not jump.
void FilterEffDlg::derozuvChanged(bool enabled)
{
    derozuvParallel->setGUIMode(enabled ? Active : Inactive);
    m_derozuvGroup.setGUIMode(enabled ? Active : Inactive);
}

// Writes the groups and the widgets that belong to no group. Each push needs its matching pop, or
// the keys that follow would land in the wrong block.
bool FilterEffDlg::writeToMap(SettingsMap& map)
{
    m_materialsGroup.write(map);
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->write(map);
    m_filterSolverGroup.write(map);
    map.pop(1);
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->write(map);
    m_derozuvGroup.write(map);
    map.pop(1);
    m_flowSolverGroup.write(map);
    // The flow group was written from the outer level; this block adds the values of the load page
    // and the parallel settings, which are not part of that group.
    map.push(QStringLiteral("FlowSolver"));
    map.put(QStringLiteral("TSRFileName"), flowFileEdit->text());
    map.put(QStringLiteral("Rescale"), rescale->isChecked());
    bool ok = false;
    const double edited = velocityEdit->text().toDouble(&ok);
    // With Rescale ticked the typed number is stored, and 0 if it cannot be read. Otherwise
    // m_loadedMeanVelocity is stored, which still has the full precision that the six digits in
    // the field have lost.
    map.put(QStringLiteral("RescaledVelocity"), rescale->isChecked() ? (ok ? edited : 0.0) : m_loadedMeanVelocity,
            QStringLiteral("m/s"));
    flowParallel->write(map);
    map.pop(1);
    m_modelGroup.write(map);
    map.put(QStringLiteral("ResultFileName"), resultFile->text());
    particleTab->writeToMap(map);
    derozuv->write(map);
    return true;
}

// Counterpart of writeToMap. The order matters, because the loaded flow result overwrites some of
// what was read before it.
bool FilterEffDlg::readFromMap(SettingsMap& map)
{
    m_materialsGroup.read(map);
    materials->readMaterialDataBase();
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->read(map);
    m_filterSolverGroup.read(map);
    map.pop(1);
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->read(map);
    m_derozuvGroup.read(map);
    map.pop(1);
    m_flowSolverGroup.read(map);
    // Qt signals a changed index only when it differs from the old one. The direct call brings the
    // pages in line when the map holds the solver already chosen.
    switchFlowTabs(sourceChoice->currentIndex());

    map.push(QStringLiteral("FlowSolver"));
    const QString path = map.getString(QStringLiteral("TSRFileName"), QString());
    // For an unusable path the dialog still opens: the path is shown with unknown values and no
    // message box appears.
    if (checkFlowFieldFile(path)) {
        // Except for Release2015 efficiency results, this also reads the materials of the flow
        // computation into the panel, replacing those read from the map above.
        loadFlowFieldFile(path);
        // Has to follow loadFlowFieldFile, which clears the tick and fills in the loaded velocity.
        // In the other order the stored rescaling would be lost.
        rescale->setChecked(map.getBool(QStringLiteral("Rescale"), false));
        if (rescale->isChecked())
            velocityEdit->setText(effDlgG6(map.getDouble(QStringLiteral("RescaledVelocity"), 0.0)));
        // The text set above emits no textEdited, so the pressure drop must be updated explicitly.
        scalingChanged();
    } else {
        showUnknownFlowField(path);
    }
    flowParallel->read(map);
    map.pop(1);

    m_modelGroup.read(map);
    resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    particleTab->readFromMap(map);
    derozuv->read(map);
    return true;
}

// Keeps the path visible but resets everything taken from a result. The placeholder in the fluid
// label also makes checkInputs report a mismatch when the field is to be loaded, unless the chosen
// fluid has that very name.
void FilterEffDlg::showUnknownFlowField(const QString& path)
{
    flowFileEdit->setText(path);
    for (QLabel* label : {fluidLabel, viscosityLabel, densityLabel, temperatureLabel, pressureDropLabel})
        label->setText(effDlgUnknown());
    velocityEdit->setText(effDlgUnknown());
    m_loadedMeanVelocity = 0.0;
    m_loadedPressureDrop = 0.0;
}

// Writes the materials panel alone, through its own conversion, whereas writeToMap writes the
// complete dialog.
void FilterEffDlg::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

// Decides whether a result can serve as flow field. It changes no widgets. Every refusal of a
// non-empty path sets message; an empty path is refused silently, as it means that no file was
// chosen.
bool FilterEffDlg::checkFlowFieldFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const ResultInfo info(path);
    if (info.getHeader().getReleaseNumber() < Release2015) {
        message = QStringLiteral("Result files from Tessaro 2014 or earlier versions are not supported.");
        return false;
    }
    if (!info.isValid()) {
        message = QStringLiteral("Flow field result '") + path + QStringLiteral("' is not a valid .tsr file.");
        return false;
    }
    SettingsMap input = info.getInputMap();
    if (info.getModuleName() == QStringLiteral("Hydrelo")) {
        const SettingsMap results = info.getResultMap();
        // loadFlowFieldFile reads these two keys with a default of 0, so without this test a
        // result for another direction would look like a fluid at rest.
        if (!results.contains(QStringLiteral("AverageVelocityZ3")) || !results.contains(QStringLiteral("PressureDropZ"))) {
            message = QStringLiteral("Flow field result '") + path
                      + QStringLiteral("' does not contain a Z-direction flow.");
            return false;
        }
        // Viscosity and density are shown on the load page and come from this block of the input
        // map.
        if (!input.contains(QStringLiteral("ConstituentMaterials:ChosenFluid:Viscosity"))
            || !input.contains(QStringLiteral("ConstituentMaterials:ChosenFluid:Density"))) {
            message = QStringLiteral("Result '") + path + QStringLiteral("' does not contain Viscosity and Density Data.");
            return false;
        }
        return true;
    }
    if (info.getCommandName() == QStringLiteral("Colamer:Efficiency")) {
        // Accepts only runs that computed their own field. SIMPLE_FFT has index 2 and passes; LOAD
        // has index 0 and an unknown or missing word gives -1, so both are refused.
        if (flowSourceWords().indexOf(input.getString(QStringLiteral("FlowSolver:Solver"), QString())) >= 1)
            return true;
        message = QStringLiteral("Result '") + path + QStringLiteral("' does not contain a computed flow field.");
        return false;
    }
    message = QStringLiteral("Result '") + path + QStringLiteral("' is neither a Hydrelo or Colamer:Efficiency result.");
    return false;
}

// Takes over velocity, pressure drop and fluid data of a result. It does not test the file again,
// so the caller must have had a true from checkFlowFieldFile for the same path.
void FilterEffDlg::loadFlowFieldFile(const QString& path)
{
    flowFileEdit->setText(path);
    const ResultInfo info(path);
    SettingsMap input = info.getInputMap();
    SettingsMap results = info.getResultMap();
    SettingsMap parameters = info.getParameterMap();
    const int release = info.getHeader().getReleaseNumber();
    const QString command = info.getCommandName();

    // If the box was ticked, this runs scalingChanged with the values of the previous file. That
    // does no harm, because the field and the label are set anew below.
    rescale->setChecked(false);
    static const QStringList rescalable{QStringLiteral("Hydrelo:SolveDORizize"),
                                        QStringLiteral("Hydrelo:SolveDurozoZUVStokes"),
                                        QStringLiteral("Hydrelo:SolveRamixStokes"), QStringLiteral("Colamer:Efficiency")};
    // Other commands may still supply the field, but only at the velocity they were computed with.
    rescale->setEnabled(rescalable.contains(command));

    // Efficiency results of this release keep velocity, pressure drop and fluid data in the
    // parameter map, not in the result map and the materials block.
    const bool oldEfficiency = command == QStringLiteral("Colamer:Efficiency") && release == Release2015;
    if (info.getModuleName() == QStringLiteral("Hydrelo")) {
        m_loadedMeanVelocity = results.getDouble(QStringLiteral("AverageVelocityZ3"), 0.0);
        m_loadedPressureDrop = results.getDouble(QStringLiteral("PressureDropZ"), 0.0);
    } else if (oldEfficiency) {
        m_loadedMeanVelocity = parameters.getDouble(QStringLiteral("Velocity"), 0.0);
        m_loadedPressureDrop = parameters.getDouble(QStringLiteral("PressureDrop"), 0.0);
    } else {
        m_loadedMeanVelocity = results.getDouble(QStringLiteral("MeanVelocity"), 0.0);
        m_loadedPressureDrop = results.getDouble(QStringLiteral("PressureDrop"), 0.0);
    }
    // Set directly, since clearing an already clear Rescale box emits no signal.
    velocityEdit->setText(effDlgG6(m_loadedMeanVelocity));
    pressureDropLabel->setText(effDlgG6(m_loadedPressureDrop) + QStringLiteral(" Pa"));

    if (oldEfficiency) {
        fluidLabel->setText(parameters.getString(QStringLiteral("Fluid"), QStringLiteral("Manual")));
        viscosityLabel->setText(effDlgMapNumber(parameters, QStringLiteral("Viscosity")) + QStringLiteral(" kg/(ms)"));
        densityLabel->setText(effDlgMapNumber(parameters, QStringLiteral("Density")) + effDlgDensityUnit());
        temperatureLabel->setText(effDlgMapNumber(input, QStringLiteral("Temperature")) + QStringLiteral(" K"));
        // Returns before the materials are read, so for these results the materials panel keeps
        // its present contents.
        return;
    }
    // The materials panel takes over the materials of the flow computation.
    m_materialsGroup.read(input);
    materials->readMaterialDataBase();
    // The keys below are relative to the two pushed levels; the temperature lies one level above
    // the data of the chosen fluid.
    input.push(QStringLiteral("ConstituentMaterials"));
    temperatureLabel->setText(effDlgMapNumber(input, QStringLiteral("Temperature")) + QStringLiteral(" K"));
    input.push(QStringLiteral("ChosenFluid"));
    fluidLabel->setText(input.getString(QStringLiteral("Fluid"), QString()));
    viscosityLabel->setText(effDlgMapNumber(input, QStringLiteral("Viscosity")) + QStringLiteral(" kg/(ms)"));
    densityLabel->setText(effDlgMapNumber(input, QStringLiteral("Density")) + effDlgDensityUnit());
    input.pop(2);
}

void FilterEffDlg::flowBrowseClicked()
{
    // An empty name means that no file was selected, and the field loaded before stays in place.
    const QString file = selectFile(QStringLiteral("EfficiencyFlow"), QStringLiteral("Tessaro Result Files (*.tsr)"));
    if (file.isEmpty())
        return;
    if (checkFlowFieldFile(file))
        loadFlowFieldFile(file);
    else
        messageBoxCritical(this, QStringLiteral("Error"), message);
}

// Brings the velocity field and the pressure drop label in line with the Rescale box. Clearing the
// box discards a typed velocity and restores the loaded values.
void FilterEffDlg::scalingChanged()
{
    if (!rescale->isChecked()) {
        velocityEdit->setText(effDlgG6(m_loadedMeanVelocity));
        pressureDropLabel->setText(effDlgG6(m_loadedPressureDrop) + QStringLiteral(" Pa"));
        return;
    }
    // A field at rest cannot be scaled (the command refuses it too): no
    // pressure drop is shown rather than an infinite one.
    if (m_loadedMeanVelocity == 0.0) {
        pressureDropLabel->setText(QStringLiteral("- Pa"));
        return;
    }
    bool ok = false;
    // Unreadable or half typed text counts as velocity 0 and so shows a pressure drop of 0. For a
    // loaded velocity of 0.1 m/s with 20 Pa, typing 0.25 gives 0.25 / 0.1 * 20 = 50 Pa.
    double v = velocityEdit->text().toDouble(&ok);
    if (!ok)
        v = 0.0;
    // The pressure drop of a Stokes flow is linear in the velocity.
    pressureDropLabel->setText(effDlgG6(v / m_loadedMeanVelocity * m_loadedPressureDrop) + QStringLiteral(" Pa"));
}

// Runs through all tests and collects their texts in message instead of stopping at the first
// failure, so the user sees every problem at once.
bool FilterEffDlg::checkInputs()
{
    message.clear();
    bool ok = true;
    const auto fail = [this, &ok](const QString& text) {
        message += text;
        ok = false;
    };
    // Shared by the checks below and cleared before each, so that the text of one group is not
    // reported again with the next.
    QString part;
    for (DialogInput* group : std::initializer_list<DialogInput*>{&m_filterSolverGroup, &m_derozuvGroup, &m_modelGroup}) {
        part.clear();
        if (!group->check(part))
            fail(part + QStringLiteral("\n"));
    }
    part.clear();
    if (!filterdialogs::checkParticleTab(particleTab, part))
        fail(part + QStringLiteral("\n"));
    for (DialogInput* group : std::initializer_list<DialogInput*>{&m_flowSolverGroup, &m_materialsGroup}) {
        part.clear();
        if (!group->check(part))
            fail(part + QStringLiteral("\n"));
    }
    TS& core = TS::instance();
    // Without a loaded structure there is no length to compare with, and the test is skipped. With
    // 200 voxels of 1e-6 m in Z, the largest accepted offset is 2e-4 m.
    if (const VG* grid = core.getVG()) {
        if (offset->getValue() > double(grid->nz()) * core.getVoxelLength())
            fail(QStringLiteral("Particle offset is too large.\n"));
    }
    if (!effDlgIsPore(materials, 0))
        fail(QStringLiteral("Material ID 00 must be 'Pore' in Colamer.\n"));
    bool porous = false;
    // ID 0 was tested above and must be pore, so the loop starts at 1. A wrong pore is reported
    // for each ID it occurs on.
    for (int id = 1; id < PhysicsInput::materialCount; ++id) {
        if (effDlgIsPore(materials, id))
            fail(QStringLiteral("Material other than ID 00 can not be 'Pore' in Colamer.\n"));
        // Only remembered here, so that the message about porous materials appears once however
        // many IDs are porous.
        porous = porous || materials->materialChoosers[std::size_t(id)]->getMaterial().materialType == 2;
    }
    // Matters only for a loaded field. The fluid is compared by name with the label that
    // loadFlowFieldFile filled, so a changed label format would break this test.
    if (sourceChoice->currentIndex() == 0) {
        const QString fluid = materials->materialChoosers[0]->getMaterial().fluidName;
        if (fluid != fluidLabel->text())
            fail(QStringLiteral("The chosen fluid ") + fluid
                 + QStringLiteral(" does not match with the fluid used in the flow computations.\n"));
    }
    if (porous)
        fail(QStringLiteral("Porous materials cannot be used in Colamer-Media. Please modify the material type!\n"));
    return ok;
}

// Applies the materials, warns about settings that do not fit together and offers to enlarge the
// inflow region. Most findings only warn and return true; false is returned only when the inflow
// question is answered with neither Yes nor No.
bool FilterEffDlg::checkAfterWrite()
{
    const QString title = QStringLiteral("Colamer");
    materials->applyConstituentMaterials();
    ParticleDistribution distribution;
    particleTab->particleDistribution(distribution);
    // Charges act only between charged particles and a charged surface. One without the other is
    // allowed but gets a warning; both or neither pass without one.
    const bool charged = distribution.chargeMode != ParticleVarMode::None;
    const bool surface = derozuv->switchInput()->isChecked();
    if (!charged && surface)
        messageBoxWarning(nullptr, title,
                          QStringLiteral("You have chosen a charged filter surface and uncharged particles.\nThus, "
                                         "there is no electrostatic attraction or repulsion."));
    else if (charged && !surface)
        messageBoxWarning(nullptr, title,
                          QStringLiteral("You have chosen charged particles and an uncharged filter surface.\nThus, "
                                         "there is no electrostatic attraction or repulsion."));

    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (grid == nullptr)
        return true;
    // checkInputs looked at the materials chosen in the dialog; this asks the core for its pore
    // IDs. Exactly one ID, 0, is accepted, and otherwise the inflow test below is skipped.
    const std::vector<int> pores = core.getPoreMaterialIDs();
    if (pores.empty()) {
        messageBoxWarning(nullptr, title, QStringLiteral("Material ID 00 must be 'Pore' in Colamer."));
        return true;
    }
    if (pores.size() != 1 || pores.front() != 0) {
        messageBoxWarning(nullptr, title, QStringLiteral("Only material ID 00 is allowed to be 'Pore' in Colamer."));
        return true;
    }

    const double d = distribution.maxCollisionDiameter();
    const double o = offset->getValue();
    const double h = core.getVoxelLength();
    // Room for the largest particle plus its offset, rounded up to whole voxels, and two more.
    // With d = 2e-6, o = 2.5e-6 and h = 1e-6 the quotient is 4.5, which gives 5 + 2 = 7.
    const int needed = int(std::ceil((d + o) / h)) + 2;
    int available = 0;
    // Counts the leading slices from Z = 0 for which sliceCount gives 0. The bound on nz comes
    // first, so no slice beyond the grid is queried.
    while (available < grid->nz() && grid->sliceCount('Z', available, -1) == 0)
        ++available;
    if (available >= needed)
        return true;

    const QString boxTitle = QStringLiteral("Inflow region not large enough!");
    const unsigned answer = messageBoxQuestion(
        nullptr, boxTitle,
        QStringLiteral("For a maximum particle (collision) diameter of %1 m and a particle offset of %2 m at least %3 "
                       "Voxels are needed as inflow region. \nOnly %4 voxels are currently avalaible as inflow.\n\nDo "
                       "you want to add the inflow region now?")
            .arg(effDlgG6(d), effDlgG6(o))
            .arg(needed)
            .arg(available),
        MsgYes | MsgNo | MsgCancel, MsgYes);
    // No continues with the short inflow region; any answer other than Yes or No stops with a
    // message.
    if (answer == MsgNo)
        return true;
    if (answer != MsgYes) {
        message = QStringLiteral("Please adjust particle size or particle offset.");
        return false;
    }
    // The missing layers are both the proposal and the lower limit of the input. With 7 needed and
    // 3 available it starts at 4 and allows up to 700.
    int layers = needed - available;
    bool confirmed = true;
    // Without an interactive window the proposed count is the answer, as the
    // message boxes answer with their default button.
    if (Config::instance().gui && Config::instance().isInteractive())
        layers = QInputDialog::getInt(this, boxTitle, QStringLiteral("Add inflow region"), layers, layers,
                                      100 * needed, 1, &confirmed);
    // Cancelling the number input adds no layers but still continues, unlike cancelling the
    // question before it.
    if (!confirmed)
        return true;
    SettingsMap& current = SettingsStore::instance().current;
    // The settings store is shared, so the prefix is reset again before the command runs;
    // otherwise later keys would end up under this one.
    current.setPrefix(QStringLiteral("Morvane:Embed"));
    current.put(QStringLiteral("XMinus"), 0);
    current.put(QStringLiteral("XPlus"), 0);
    current.put(QStringLiteral("YMinus"), 0);
    current.put(QStringLiteral("YPlus"), 0);
    // Only the low Z side grows, the side where the empty slices were counted. The other five are
    // set to 0 explicitly, so values left from an earlier embedding do not take effect.
    current.put(QStringLiteral("ZMinus"), layers);
    current.put(QStringLiteral("ZPlus"), 0);
    current.resetPrefix();
    EmbedLayerCmd embed;
    Cmd::runInGui(embed, true, QString());
    return true;
}

}  // namespace tessaro
