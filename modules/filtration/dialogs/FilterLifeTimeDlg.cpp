/*
 * Builds the settings dialog for a filter life time run, in a single-pass or multi-pass form fixed
 * at construction, and moves its values to and from a SettingsMap. An input's group, not the tab
 * it sits on, decides the section it is stored in. Slots keep dependent choices consistent:
 * adjustSolverChoice derives equations and boundary conditions, and determineBatchStep derives two
 * batch sizes from the third. The flags m_reading and m_inBatchStep hold these slots back while
 * code sets values. checkInputs refuses contradictory input, while checkAfterWrite warns, applies
 * the materials to the core and can enlarge the inflow region.
 */
#include "modules/filtration/dialogs/FilterLifeTimeDlg.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LongUintInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/dialogs/FilterDialogPages.h"
#include "modules/filtration/widgets/ClogAndResWidget.h"
#include "modules/filtration/widgets/FilterDErozuvInput.h"
#include "modules/filtration/widgets/FilterExpStopInput.h"
#include "modules/filtration/widgets/FilterExperimentInput.h"
#include "modules/filtration/widgets/MultiPassInput.h"
#include "modules/filtration/widgets/ParticleMotionUDFInput.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace tessaro {

namespace {

// Only these two stored names count as resolved models; every other name is treated as unresolved.
// checkAfterWrite uses the answer to decide which of its two grid size warnings can apply.
bool lifeDlgResolvedModel(const QString& name)
{
    return name == QLatin1String("EmptySolid") || name == QLatin1String("CakeAndDepthEmptySolidFS");
}

// The id indexes the chooser list directly, so callers keep it within 0 to 15. In the type code
// returned, this dialog takes 0 as pore and 2 as porous.
int lifeDlgMaterialType(const PhysicsInput* materials, int id)
{
    return materials->materialChoosers[std::size_t(id)]->getMaterial().materialType;
}

}  // namespace

// The order is a contract: positions 0 and 2 are the plain equations, 1 and 3 their Brinkman
// forms, and everything from 2 on is Navier-Stokes. adjustSolverChoice picks by these positions
// and checkInputs tests for an index of at least 2, so a reordering must change both.
const QStringList& FilterLifeTimeDlg::flowEquationWords()
{
    static const QStringList words{QStringLiteral("STOKES"), QStringLiteral("STOKES_BRINKMAN"),
                                   QStringLiteral("NAVIER_STOKES"), QStringLiteral("NAVIER_STOKES_BRINKMAN")};
    return words;
}

// The position of a word equals the row in the two solver combo boxes, where row 1 is shown as
// DurozoZUV but stored as SIMPLE_FFT. writeToMap, readFromMap and flowSolverChanged rely on that
// match, not on the visible text.
const QStringList& FilterLifeTimeDlg::flowSolverWords()
{
    static const QStringList words{QStringLiteral("EJ"), QStringLiteral("SIMPLE_FFT"), QStringLiteral("Ramix")};
    return words;
}

// The pass mode is fixed here, before any widget is made, because it decides which experiment
// input exists, which command name is used and how the boundary condition is restricted. The batch
// sizes are derived last, as that step reads widgets from several tabs.
FilterLifeTimeDlg::FilterLifeTimeDlg(bool multiPass)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_multiPass(multiPass)
{
    setWindowTitle(QStringLiteral("Colamer Life Time"));
    // Called from this constructor rather than the base one, so that virtual calls made on the way
    // reach this class's overrides; during the base constructor they would not.
    createButtons();
    loadCurrentSettings();
    determineBatchStep();
}

FilterLifeTimeDlg::~FilterLifeTimeDlg() = default;

QString FilterLifeTimeDlg::commandName()
{
    return m_multiPass ? QStringLiteral("Colamer:LifeTimeMultiPass") : QStringLiteral("Colamer:LifeTimeSinglePass");
}

// Creates the tabs first and connects the slots that span several tabs at the end.
// adjustSolverChoice reads widgets of the Model, Process and Solver pages, so a signal arriving
// halfway through would run it before they exist.
QLayout* FilterLifeTimeDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name")), 1, 1);
    resultFile = new QLineEdit;
    grid->addWidget(resultFile, 1, 2);
    tabs = new QTabWidget;
    grid->addWidget(tabs, 2, 1, 2, 2);

    QGridLayout* experimentGrid = nullptr;
    QWidget* experimentPage = filterdialogs::newPage(experimentGrid);
    // Just one of the two experiment inputs is created. Code that touches either must first know
    // the mode, as adjustSolverChoice, determineBatchStep and checkInputs do through m_multiPass.
    if (m_multiPass) {
        multiPassInput = new MultiPassInput(&m_processGroup);
        multiPassInput->addToLayout(experimentGrid, 0, 0);
        tabs->addTab(experimentPage, QStringLiteral("Multi Pass"));
    } else {
        experiment = new FilterExperimentInput(&m_processGroup);
        experiment->addToLayout(experimentGrid, 0, 0);
        tabs->addTab(experimentPage, QStringLiteral("Filter Experiment"));
    }

    QGridLayout* materialsGrid = nullptr;
    tabs->addTab(filterdialogs::newPage(materialsGrid), QStringLiteral("Constituent Materials"));
    materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, true, true, false,
                                 false, false, false, true, true, false, false);
    materials->addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();

    tabs->addTab(makeModelPage(), QStringLiteral("Model"));
    particleTab = new ParticleTab(1);
    tabs->addTab(particleTab, QStringLiteral("Particles"));
    tabs->addTab(makeProcessPage(), QStringLiteral("Process"));
    tabs->addTab(makeSolverPage(), QStringLiteral("Solver"));
    tabs->addTab(makeOutputPage(), QStringLiteral("Output"));

    // The deposit material is never offered as a structure material.
    if (const VG* structure = TS::instance().getVG()) {
        // Follows only materials that have voxels in the structure at the time the dialog is
        // built. A change of their porous state goes to the particle tab and to slot_setIsPorous,
        // which records it and then derives the equations again.
        for (int id = 1; id < 16; ++id) {
            if (id == ParticleTab::kDepositMaterial || structure->voxelCount(id) == 0)
                continue;
            MaterialChooserInput* chooser = materials->materialChoosers[std::size_t(id)];
            connect(chooser, &MaterialChooserInput::porousChanged, particleTab, &ParticleTab::updateMaterialType);
            connect(chooser, &MaterialChooserInput::porousChanged, this, &FilterLifeTimeDlg::slot_setIsPorous);
        }
    }
    // The experiment type can change only in the single-pass form, so there is nothing to connect
    // for multi-pass.
    if (experiment != nullptr)
        connect(experiment, &FilterExperimentInput::expTypeChanged, this, &FilterLifeTimeDlg::adjustSolverChoice);
    connect(initialEquation, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::adjustSolverChoice);
    connect(iterativeEquation, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::adjustSolverChoice);
    connect(resistivity, &ClogAndResWidget::brinkmanNeeded, this, &FilterLifeTimeDlg::adjustSolverChoice);
    connect(boundaryCondition, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::adjustSolverChoice);
    // Edits of the experiment or the particles have no connection of their own to
    // determineBatchStep, so a tab switch is what brings the derived batch sizes up to date. It is
    // connected after the tabs are added because adding the first one already changes the current
    // tab.
    connect(tabs, &QTabWidget::currentChanged, this, &FilterLifeTimeDlg::determineBatchStep);
    connect(derozuv, &FilterDErozuvInput::derozuvChanged, this, &FilterLifeTimeDlg::derozuvChanged);
    return grid;
}

// Lays out particle start, motion and detachment options in two halves, the right one starting at
// column 4. The inputs do not all share one group, so moving one to another group changes the
// section of the settings it is stored in.
QWidget* FilterLifeTimeDlg::makeModelPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    const auto heading = [grid](int row, int column, const char* text) {
        grid->addWidget(new QLabel(QString::fromLatin1(text)), row, column, 1, 3);
    };
    // Indent 2 marks an option that depends on the checkbox placed above it with indent 1, such as
    // the Hamaker constant under Re-Entrainment. The connections at the end of this method switch
    // such options on and off together with their checkbox.
    const auto place = [grid](DialogInput* input, int row, int column, int indent) {
        input->indent = indent;
        input->addToLayout(grid, row, column);
    };
    heading(1, 0, "Particle Initial Position");
    offset = new DoubleInput(&m_modelGroup, QStringLiteral("Offset in Flow Direction"),
                             QStringLiteral("InitialParticlePosition"), QStringLiteral("m"), QString(),
                             QStringLiteral("min0"));
    place(offset, 2, 0, 1);
    place(new UintInput(&m_modelGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(), QString(),
                        QStringLiteral("positive")),
          3, 0, 1);
    ghostParticles =
        new BoolInput(&m_modelGroup, QStringLiteral("Ghost Particles"), QStringLiteral("UseGhostParticles"), QString());
    place(ghostParticles, 4, 0, 1);
    ghostCount = new UintInput(&m_modelGroup, QStringLiteral("Min. Number of Particles per Type"),
                               QStringLiteral("NumberOfGhostParticles"), QString(), QString(), QString());
    place(ghostCount, 5, 0, 2);
    multiplicity = new BoolInput(&m_modelGroup, QStringLiteral("Particle Multiplicity"),
                                 QStringLiteral("ParticleMultiplicity"), QString());
    place(multiplicity, 6, 0, 1);
    maxTrajectories = new UintInput(&m_modelGroup, QStringLiteral("Max. Number of Trajectories per Type"),
                                    QStringLiteral("MaxNumberOfTrajectoriesPerType"), QString(), QString(),
                                    QStringLiteral("min1000"));
    place(maxTrajectories, 7, 0, 2);
    heading(10, 0, "Particle Motion");
    brownian = new BoolInput(&m_modelGroup, QStringLiteral("Simulate Brownian Motion"), QStringLiteral("BrownianMotion"),
                             QString());
    place(brownian, 11, 0, 1);
    // Shown on the Model page but owned by the filter solver group, so this switch and its lambda
    // are stored under "FilterSolver" and not beside the other model options.
    cunningham = new BoolInput(&m_filterSolverGroup, QStringLiteral("Cunningham Correction"),
                               QStringLiteral("CunninghamCorrection"), QString());
    place(cunningham, 12, 0, 1);
    cunninghamLambda = new DoubleInput(&m_filterSolverGroup, QStringLiteral("Cunningham Lambda"),
                                       QStringLiteral("CunninghamLambda"), QStringLiteral("m"),
                                       QStringLiteral("The mean free path of the fluid."), QStringLiteral("positive"));
    place(cunninghamLambda, 13, 0, 2);
    // Created on the dialog itself instead of a group. For that reason writeToMap and readFromMap
    // handle it by an explicit call, inside the "ProcessData" section.
    derozuv = new FilterDErozuvInput(this, false);
    place(derozuv, 14, 0, 1);
    place(new ParticleMotionUDFInput(&m_modelGroup, QStringLiteral("Use Particle Motion UDF"), QString()), 18, 0, 1);

    heading(1, 4, "Particle Detachment");
    reEntrainment =
        new BoolInput(&m_modelGroup, QStringLiteral("Re-Entrainment"), QStringLiteral("ReEntrainment"), QString());
    place(reEntrainment, 2, 4, 1);
    hamaker = new DoubleInput(&m_modelGroup, QStringLiteral("Hamaker Constant"), QStringLiteral("ReEntrainmentHamaker"),
                              QStringLiteral("J"), QString(), QStringLiteral("positive"));
    place(hamaker, 3, 4, 2);
    reEntrainSieved = new BoolInput(&m_modelGroup, QStringLiteral("Re-Entrain Sieved Particles"),
                                    QStringLiteral("ReEntrainSieved"), QString());
    place(reEntrainSieved, 4, 4, 2);
    place(new BoolInput(&m_modelGroup, QStringLiteral("Sliding"), QStringLiteral("SlidingOn"), QString()), 5, 4, 1);
    passThrough = new BoolInput(&m_modelGroup, QStringLiteral("Use Pass Through Model"),
                                QStringLiteral("UsePassThroughModel"), QString());
    place(passThrough, 6, 4, 0);
    auto* clogBox = new QGroupBox(QStringLiteral("Local Clogging and Flow Resistivity"));
    auto* clogLayout = new QGridLayout(clogBox);
    // This widget belongs to no input group either; it is written, read and checked by separate
    // calls and has its own section, "ResistivityModel".
    resistivity = new ClogAndResWidget(clogBox);
    clogLayout->addWidget(resistivity, 0, 0);
    grid->addWidget(clogBox, 7, 4, 13, 3);

    // The defaults are set before the toggled signals are connected. Otherwise
    // passThruModelChanged would run at once and use particleTab, which buildWidgets creates only
    // after this page is finished.
    for (BoolInput* box : {brownian, cunningham, multiplicity, reEntrainment, passThrough, ghostParticles})
        box->setChecked(true);
    connect(cunningham, &QCheckBox::toggled, cunninghamLambda, &DoubleInput::toggleActiveInactive);
    connect(multiplicity, &QCheckBox::toggled, maxTrajectories, &UintInput::toggleActiveInactive);
    connect(reEntrainment, &QCheckBox::toggled, hamaker, &DoubleInput::toggleActiveInactive);
    connect(reEntrainment, &QCheckBox::toggled, reEntrainSieved, &BoolInput::toggleActiveInactive);
    connect(ghostParticles, &QCheckBox::toggled, ghostCount, &UintInput::toggleActiveInactive);
    connect(passThrough, &QCheckBox::toggled, this, &FilterLifeTimeDlg::passThruModelChanged);
    return page;
}

// Arranges stopping criterion and batch sizes on the left, flow motion and boundary condition on
// the right. The batch inputs feed determineBatchStep, the two on the right feed
// adjustSolverChoice.
QWidget* FilterLifeTimeDlg::makeProcessPage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    row->addLayout(left);
    row->addLayout(right);

    left->addWidget(new QLabel(QStringLiteral("Simulation Stopping Criterion")), 1, 0, 1, 3);
    stopInput = new FilterExpStopInput(&m_processGroup);
    stopInput->indent = 1;
    stopInput->addToLayout(left, 2, 0);
    auto* batchBox = new QGroupBox(QStringLiteral("Batch Settings"));
    auto* batchGrid = new QGridLayout(batchBox);
    (new UintInput(&m_processGroup, QStringLiteral("Batches per Flow Field"), QStringLiteral("BatchesPerFlowField"),
                   QString(),
                   filterdialogs::batchesPerFlowFieldTip(),
                   QStringLiteral("min1")))
        ->addToLayout(batchGrid, 1, 0);
    // The row is the mode number tested in determineBatchStep: 0 lets the user set the time, 1 the
    // particle count and 2 the volume fraction per batch. The entries must stay in this order.
    timeStepMode = new ComboInput(
        &m_processGroup, QStringLiteral("Time Step Mode"), QStringLiteral("TimeStepMode"),
        QStringLiteral("Fixed Time;Fixed Number;Adaptive"),
        filterdialogs::timeStepModeTip());
    timeStepMode->addToLayout(batchGrid, 2, 0);
    timePerBatch = new DoubleInput(&m_processGroup, QStringLiteral("Time per Batch"), QStringLiteral("TimePerBatch"),
                                   QStringLiteral("s"), QString(), QStringLiteral("positive"));
    timePerBatch->addToLayout(batchGrid, 3, 0);
    particlesPerBatch = new LongUintInput(&m_processGroup, QStringLiteral("Particles per Batch"),
                                          QStringLiteral("ParticlesPerBatch"), QString(), QString(),
                                          QStringLiteral("positive"));
    particlesPerBatch->addToLayout(batchGrid, 4, 0);
    desiredVF = new DoubleInput(&m_processGroup, QStringLiteral("Desired VF per Batch"),
                                QStringLiteral("DesiredVFPerBatch"), QString(), QString(), QStringLiteral("positive"));
    desiredVF->addToLayout(batchGrid, 5, 0);
    left->addWidget(batchBox, 3, 0, 1, 3);
    left->setRowStretch(4, 1);
    // Gives the stopping criterion a valid type from the start. For multi-pass it stays at this
    // value, while in the single-pass form adjustSolverChoice replaces it with the type the
    // experiment input reports.
    stopInput->setExpType(m_multiPass ? QStringLiteral("MultiPass") : QStringLiteral("SinglePassConstFlow"));
    // Each of these inputs can be the source or the result of the derivation, so setting a derived
    // value calls the slot again. The m_inBatchStep flag ends that loop after one round.
    connect(timeStepMode, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::determineBatchStep);
    connect(timePerBatch, &DoubleInput::valueChanged, this, &FilterLifeTimeDlg::determineBatchStep);
    connect(particlesPerBatch, &QDoubleSpinBox::valueChanged, this, &FilterLifeTimeDlg::determineBatchStep);
    connect(desiredVF, &DoubleInput::valueChanged, this, &FilterLifeTimeDlg::determineBatchStep);

    right->addWidget(new QLabel(QStringLiteral("Flow Direction")), 1, 0);
    right->addWidget(new QLabel(QStringLiteral("Z")), 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Flow Motion")), 2, 0);
    flowMotion = new QComboBox;
    // navierStokesChosen identifies fast flow by row 1. The items are added before the signal is
    // connected, since filling an empty combo box changes its index and would start
    // adjustSolverChoice before the boundary condition input exists.
    flowMotion->addItems({QStringLiteral("Creeping flow (Stokes)"), QStringLiteral("Fast flow (Navier-Stokes)")});
    right->addWidget(flowMotion, 2, 1);
    connect(flowMotion, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::adjustSolverChoice);
    // adjustSolverChoice and checkInputs read this input by position, with 0 as periodic and 1 as
    // VinPout.
    boundaryCondition = filterdialogs::newBoundaryConditionInput(&m_processGroup);
    boundaryCondition->addToLayout(right, 3, 0);
    right->setRowStretch(4, 1);
    return page;
}

// Puts equation, solver and parallel choices beside one options tab per solver. The tab positions
// are used as plain numbers elsewhere, so the order in which the tabs are added matters.
QWidget* FilterLifeTimeDlg::makeSolverPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    auto* sub = new QGridLayout;
    grid->addLayout(sub, 1, 1);
    // These visible texts pair with flowEquationWords() entry by entry, so both lists need the
    // same order and length.
    const QString pdeTexts = QStringLiteral("Stokes;Stokes-Brinkman;Navier-Stokes;Navier-Stokes-Brinkman");
    const QString pdeWords = flowEquationWords().join(QLatin1Char(';'));
    initialEquation = new ComboInput(&m_equationGroup, QStringLiteral("Initial Flow PDE:"),
                                     QStringLiteral("InitialFlowPDE"), pdeTexts, pdeWords, QString());
    initialEquation->addToLayout(sub, 1, 0);
    // Makes a plain combo box that belongs to no input group. Nothing stores it automatically, so
    // writeToMap and readFromMap translate its row through flowSolverWords().
    const auto solverChoice = [sub](int row, const char* label, const char* tip) {
        sub->addWidget(new QLabel(QString::fromLatin1(label)), row, 0);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("EJ"), QStringLiteral("DurozoZUV"), QStringLiteral("Ramix")});
        combo->setToolTip(QString::fromLatin1(tip));
        sub->addWidget(combo, row, 1);
        return combo;
    };
    initialSolver = solverChoice(2, "Initial Flow Solver:",
                                 "Use EJ or Ramix as initial solver if porosity is larger than 70%.\nUse DurozoZUV or "
                                 "Ramix as initial solver if porosity is smaller than 70%.");
    iterativeEquation = new ComboInput(&m_equationGroup, QStringLiteral("Iterative Flow PDE:"),
                                       QStringLiteral("IterativeFlowPDE"), pdeTexts, pdeWords, QString());
    iterativeEquation->addToLayout(sub, 3, 0);
    iterativeSolver = solverChoice(4, "Iterative Flow Solver:",
                                   "Use DurozoZUV or Ramix as iterative solver.\nThe EJ solver is usually slower as it "
                                   "cannot use the\nresult of the previous batch as initial guess");
    // Connected only after the combo boxes are filled, because flowSolverChanged works on
    // solverTabs, which is created further down in this method.
    connect(initialSolver, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::flowSolverChanged);
    connect(iterativeSolver, &QComboBox::currentIndexChanged, this, &FilterLifeTimeDlg::flowSolverChanged);

    auto* parallelBox = new QGroupBox;
    auto* parallelGrid = new QGridLayout(parallelBox);
    trackingParallel = new ParallelDataInput(QStringLiteral("Particle Tracking"));
    trackingParallel->setModeAllowed(LOCAL_THREADS, true);
    trackingParallel->setModeAllowed(REMOTE_THREADS, true);
    derozuvParallel = new ParallelDataInput(QStringLiteral("DErozuv Solver"));
    flowParallel = new ParallelDataInput(QStringLiteral("Flow Solver"));
    // Thread modes are allowed for particle tracking alone; the DErozuv and flow solvers have both
    // of them switched off.
    for (ParallelDataInput* input : {derozuvParallel, flowParallel}) {
        input->setModeAllowed(LOCAL_THREADS, false);
        input->setModeAllowed(REMOTE_THREADS, false);
    }
    trackingParallel->addToLayout(parallelGrid, 0, 0);
    derozuvParallel->addToLayout(parallelGrid, 1, 0);
    flowParallel->addToLayout(parallelGrid, 2, 0);
    grid->addWidget(parallelBox, 2, 1);

    solverTabs = new QTabWidget;
    grid->addWidget(solverTabs, 1, 2, 2, 1);
    QGridLayout* ejGrid = nullptr;
    // The tabs get the positions EJ 0, DurozoZUV 1, DErozuv 2 and Ramix 3. flowSolverChanged maps
    // solver rows to 0, 1 and 3, and derozuvChanged uses 2, so a tab inserted in between would
    // make them switch the wrong pages.
    solverTabs->addTab(filterdialogs::newPage(ejGrid), QStringLiteral("EJ"));
    {
        // Given the dialog as parent, so Qt deletes it together with the dialog.
        auto* stopping = new ToleranceErrorBoundInput(&m_ejGroup, false, false, true);
        stopping->setParent(this);
        stopping->addToLayout(ejGrid, 0, 0);
    }
    filterdialogs::addSolverLimits(&m_ejGroup, ejGrid, 0);
    (new DoubleInput(&m_ejGroup, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(ejGrid, 5, 0);

    QGridLayout* simpleGrid = nullptr;
    solverTabs->addTab(filterdialogs::newPage(simpleGrid), QStringLiteral("DurozoZUV"));
    filterdialogs::addDurozoZUVInputs(&m_simpleGroup, this, simpleGrid, 6);

    QGridLayout* derozuvGrid = nullptr;
    solverTabs->addTab(filterdialogs::newPage(derozuvGrid), QStringLiteral("DErozuv"));
    createDialogInput(&m_derozuvGroup, QStringLiteral("Dirichlet Boundary Offset"),
                      QStringLiteral("DirichletBoundaryOffset"), QStringLiteral("uint"), QStringLiteral("Voxels"),
                      QString(), QStringLiteral("positive"))
        ->addToLayout(derozuvGrid, 1, 0);

    ramixTab = new RamixSolverTab(nullptr, QStringLiteral("Ramix"), false, false, false, false, false, nullptr);
    solverTabs->addTab(ramixTab, QStringLiteral("Ramix"));
    return page;
}

// Row 0 holds the switch for keeping everything, rows 1 to 6 the choices per file kind, and the
// trajectory options start at row 7. A further file kind therefore has to move the trajectory rows
// and the row stretch down, and keepChoices needs room for it.
QWidget* FilterLifeTimeDlg::makeOutputPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    keepAll = new BoolInput(&m_outputGroup, QStringLiteral("Keep all files for all batches"),
                            QStringLiteral("KeepAllFiles"), QString());
    keepAll->addToLayout(grid, 0, 0);
    // Each pair is the visible label and the settings key. The row number is also the index in
    // keepChoices, which adjustKeepFiles hands over as a whole.
    const char* const keepRows[6][2] = {{"Flow field:", "KeepVAPMode"},
                                        {"Electrostatic field:", "KeepESTMode"},
                                        {"Volume fractions:", "KeepTVFMode"},
                                        {"Initial particle positions:", "KeepInitTPPMode"},
                                        {"Final particle positions:", "KeepTPPMode"},
                                        {"Loaded filter structure:", "KeepTSTMode"}};
    for (int i = 0; i < 6; ++i)
        keepChoices[std::size_t(i)] =
            filterdialogs::addKeepChoice(&m_outputGroup, grid, 1 + i, keepRows[i][0], keepRows[i][1]);
    // The trajectory options appear on the Output tab but go into the filter solver group, so they
    // are stored under "FilterSolver".
    const filterdialogs::TrajectoryOutputs trajectories =
        filterdialogs::addTrajectoryOutputs(&m_filterSolverGroup, grid, 7);
    writeTrajectory = trajectories.write;
    collisionPoints = trajectories.collisionPoints;
    trajectoryPrecision = trajectories.precision;
    grid->setRowStretch(10, 1);
    connect(keepAll, &QCheckBox::stateChanged, this, &FilterLifeTimeDlg::adjustKeepFiles);
    return page;
}

// Writes the whole dialog, opening a section with push and closing it with pop(1). The pairs must
// stay balanced, since a missing pop would nest every later section inside the current one. Model,
// material, particle and output values are written outside these sections, and readFromMap has to
// look for each value at the same level.
bool FilterLifeTimeDlg::writeToMap(SettingsMap& map)
{
    m_modelGroup.write(map);
    map.put(QStringLiteral("ResultFileName"), resultFile->text());
    m_materialsGroup.write(map);
    map.push(QStringLiteral("ProcessData"));
    m_processGroup.write(map);
    derozuv->write(map);
    map.pop(1);
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->write(map);
    m_filterSolverGroup.write(map);
    map.pop(1);
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->write(map);
    m_derozuvGroup.write(map);
    map.pop(1);
    // The options of all three flow solvers are written whichever are selected, so readFromMap can
    // restore the pages of solvers that are not in use too.
    map.push(QStringLiteral("FlowSolver"));
    flowParallel->write(map);
    // A choice without current item writes the empty word, which the
    // command refuses with its list.
    const auto solverWord = [](const QComboBox* combo) {
        const int i = combo->currentIndex();
        return i >= 0 && i < flowSolverWords().size() ? flowSolverWords()[i] : QString();
    };
    map.put(QStringLiteral("IterativeFlowSolver"), solverWord(iterativeSolver));
    map.put(QStringLiteral("InitialFlowSolver"), solverWord(initialSolver));
    m_equationGroup.write(map);
    m_ejGroup.write(map);
    m_simpleGroup.write(map);
    ramixTab->write(map);
    map.pop(1);
    map.push(QStringLiteral("ResistivityModel"));
    resistivity->writeToMap(map);
    map.pop(1);
    particleTab->writeToMap(map);
    m_outputGroup.write(map);
    return true;
}

// Mirrors the sections of writeToMap. The equation choices are the exception: their group is not
// read, because adjustSolverChoice derives both equations again from flow motion, porous materials
// and the resistivity model.
bool FilterLifeTimeDlg::readFromMap(SettingsMap& map)
{
    // The inputs read below fire the consistency slot before the deposit
    // model and the materials are known; it would uncheck a stored
    // multiplicity. It runs once everything is read.
    m_reading = true;
    m_modelGroup.read(map);
    m_materialsGroup.read(map);
    materials->readMaterialDataBase();
    map.push(QStringLiteral("ProcessData"));
    m_processGroup.read(map);
    derozuv->read(map);
    map.pop(1);
    resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->read(map);
    m_filterSolverGroup.read(map);
    map.pop(1);
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->read(map);
    m_derozuvGroup.read(map);
    map.pop(1);
    map.push(QStringLiteral("FlowSolver"));
    flowParallel->read(map);
    const QString initialPde = map.getString(QStringLiteral("InitialFlowPDE"), QString());
    // Only the initial equation decides the flow motion. NAVIER_STOKES and NAVIER_STOKES_BRINKMAN
    // select row 1; any other word, or a missing one, selects row 0.
    flowMotion->setCurrentIndex(initialPde == QLatin1String("NAVIER_STOKES")
                                        || initialPde == QLatin1String("NAVIER_STOKES_BRINKMAN")
                                    ? 1
                                    : 0);
    // An unknown or missing word gives indexOf -1, which leaves the combo box without a current
    // item. Such a choice is not replaced by a default, and the next write stores the empty word
    // for it.
    initialSolver->setCurrentIndex(flowSolverWords().indexOf(map.getString(QStringLiteral("InitialFlowSolver"), QString())));
    iterativeSolver->setCurrentIndex(
        flowSolverWords().indexOf(map.getString(QStringLiteral("IterativeFlowSolver"), QString())));
    m_ejGroup.read(map);
    m_simpleGroup.read(map);
    ramixTab->read(map);
    map.pop(1);
    map.push(QStringLiteral("ResistivityModel"));
    resistivity->readFromMap(map);
    map.pop(1);
    particleTab->readFromMap(map);
    m_outputGroup.read(map);
    m_reading = false;
    for (int id = 0; id < 16; ++id) {
        if (id == ParticleTab::kDepositMaterial)
            continue;
        m_porous[std::size_t(id)] = lifeDlgMaterialType(materials, id) == 2;
        adjustSolverChoice();
    }
    // Clears item states left over from earlier settings. It has to come before the final
    // adjustSolverChoice, which disables EJ again where it does not apply; in reverse order that
    // restriction would be lost.
    for (QComboBox* combo : {initialSolver, iterativeSolver})
        for (int i = 0; i < combo->count(); ++i)
            filterdialogs::enableComboItem(combo, i, true);
    adjustSolverChoice();
    // Called directly because a combo box signals only a real change of its index. If the settings
    // name the solvers already selected, no signal would bring the tabs up to date.
    flowSolverChanged();
    return true;
}

void FilterLifeTimeDlg::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

bool FilterLifeTimeDlg::navierStokesChosen() const
{
    return flowMotion->currentIndex() == 1;
}

// Derives the equations from three facts: fast or creeping flow, a porous structure material, and
// a resistivity model that needs Brinkman. It then limits boundary condition, solver and
// multiplicity to what fits them. The order counts, since the test for EJ reads the equations and
// the boundary condition set above it. While settings are being read it does nothing.
void FilterLifeTimeDlg::adjustSolverChoice()
{
    if (m_reading)
        return;
    bool porous = false;
    // Material 0 is left out, as it is the pore space.
    for (int id = 1; id < 16; ++id)
        porous = porous || m_porous[std::size_t(id)];
    const bool navierStokes = navierStokesChosen();
    const bool brinkman = resistivity->needsBrinkman();

    // Positions in flowEquationWords().
    const int plain = navierStokes ? 2 : 0;
    const int withBrinkman = navierStokes ? 3 : 1;
    // Porous materials need a Brinkman equation from the first flow field on, but deposit
    // resistivity matters only for the later ones. With creeping flow, no porous material and a
    // model that needs Brinkman, the initial equation becomes row 0, Stokes, and the iterative one
    // row 1, Stokes-Brinkman.
    filterdialogs::setFixedIndex(initialEquation, porous ? withBrinkman : plain);
    filterdialogs::setFixedIndex(iterativeEquation, porous || brinkman ? withBrinkman : plain);

    const int periodic = 0;
    const int vinPout = 1;
    // Navier-Stokes leaves one valid boundary condition per experiment: VinPout for a given flow
    // rate, which includes multi-pass, and periodic for a given pressure. In the remaining cases
    // the user may choose. checkInputs refuses the opposite combinations with the same rule.
    if (m_multiPass) {
        if (navierStokes)
            filterdialogs::setFixedIndex(boundaryCondition, vinPout);
        else
            boundaryCondition->setGUIMode(Active);
    } else {
        const QString type = experiment->currentType();
        stopInput->setExpType(type);
        if (navierStokes && type == QLatin1String("SinglePassConstPressure"))
            filterdialogs::setFixedIndex(boundaryCondition, periodic);
        else if (navierStokes && type == QLatin1String("SinglePassConstFlow"))
            filterdialogs::setFixedIndex(boundaryCondition, vinPout);
        else
            boundaryCondition->setGUIMode(Active);
    }

    // EJ solves Stokes flow with periodic inflow only.
    const bool vin = boundaryCondition->currentIndex() == vinPout;
    filterdialogs::enableComboItem(initialSolver, 0, !vin && initialEquation->currentIndex() == 0);
    filterdialogs::enableComboItem(iterativeSolver, 0, !vin && iterativeEquation->currentIndex() == 0);
    filterdialogs::enableComboItem(initialSolver, 2, true);
    filterdialogs::enableComboItem(iterativeSolver, 2, true);

    multiplicity->setGUIMode(Active);
    // Without any porous material or Brinkman model, multiplicity is switched off and locked. It
    // is made active first, so a lock from an earlier call does not outlast its reason.
    if (!porous && !brinkman) {
        multiplicity->setChecked(false);
        multiplicity->setGUIMode(Fixed);
    }
}

// Enables the option pages of the solvers in use and brings the first of them to the front. With
// EJ as initial and Ramix as iterative solver, pages 0 and 3 are enabled, page 1 is disabled and
// page 0 is shown. If neither combo box has a current item, the shown page is left as it is.
void FilterLifeTimeDlg::flowSolverChanged()
{
    // Position 2 is missing because it is the DErozuv page, which derozuvChanged controls.
    const int pages[3] = {0, 1, 3};
    int first = -1;
    for (int i = 0; i < 3; ++i) {
        const bool used = initialSolver->currentIndex() == i || iterativeSolver->currentIndex() == i;
        solverTabs->setTabEnabled(pages[i], used);
        if (used && first < 0)
            first = pages[i];
    }
    if (first >= 0)
        solverTabs->setCurrentIndex(first);
}

// Keeps the DErozuv options page and its parallel settings usable only while that solver is
// switched on.
void FilterLifeTimeDlg::derozuvChanged(bool on)
{
    solverTabs->setTabEnabled(2, on);
    derozuvParallel->setGUIMode(on ? Active : Inactive);
}

// The particle tab and the resistivity widget both depend on this switch and must be told
// together, or they would show options for different models.
void FilterLifeTimeDlg::passThruModelChanged(bool on)
{
    particleTab->showPassThru(on);
    resistivity->setElementMode(on);
}

// Ids outside 0 to 15 and the deposit material are not recorded, which also keeps the array access
// in range. The flag is stored even while settings are being read; only the derivation that
// follows is held back then.
void FilterLifeTimeDlg::slot_setIsPorous(int id, bool porous)
{
    if (id >= 0 && id < 16 && id != ParticleTab::kDepositMaterial)
        m_porous[std::size_t(id)] = porous;
    adjustSolverChoice();
}

void FilterLifeTimeDlg::adjustKeepFiles()
{
    filterdialogs::applyKeepAll(keepAll->isChecked(), keepChoices);
}

// Takes the batch size the user controls and computes the other two from it. That needs a
// structure and a constant flow experiment; otherwise only the input modes are updated and the
// numbers stay as they are.
void FilterLifeTimeDlg::determineBatchStep()
{
    // Setting the derived values emits their change signals again.
    if (m_inBatchStep)
        return;
    m_inBatchStep = true;
    const int mode = timeStepMode->currentIndex();
    SettingsMap map;
    // The experiment is passed through a temporary map, so the current entries of the dialog are
    // used without touching the stored settings.
    if (m_multiPass)
        multiPassInput->write(map);
    else
        experiment->write(map);
    // Stays null if the entries do not form a valid experiment, which is normal while the user is
    // still typing. It then counts as not constant flow.
    std::unique_ptr<FilterExperiment> test;
    try {
        test = FilterExperiment::fromMap(map, Release2017);
    } catch (const std::exception&) {
        test.reset();
    }
    const bool constantFlow = test != nullptr && test->name() == QLatin1String("SinglePassConstFlow");
    // With constant flow the two dependent inputs are shown as fixed, since they carry computed
    // values. Without it nothing can be computed for them and they become inactive.
    const Mode derived = constantFlow ? Fixed : Inactive;
    timePerBatch->setGUIMode(mode == 0 ? Active : derived);
    particlesPerBatch->setGUIMode(mode == 1 ? Active : derived);
    desiredVF->setGUIMode(mode == 2 ? Active : derived);

    TS& core = TS::instance();
    const VG* grid = core.getVG();
    if (grid != nullptr && constantFlow) {
        ParticleDistribution distribution;
        particleTab->particleDistribution(distribution);
        Domain domain = core.getDomain() != nullptr ? *core.getDomain() : Domain();
        try {
            test->setUp(distribution, domain);
            Vec3<double> lengths = domain.lengths();
            const double h = core.getVoxelLength();
            // Falls back to voxel counts times voxel length if any side of the domain is not
            // positive. The negated form also catches NaN, which a plain comparison with zero
            // would let through.
            if (!(lengths.x > 0.0 && lengths.y > 0.0 && lengths.z > 0.0))
                lengths = Vec3<double>(grid->nx() * h, grid->ny() * h, grid->nz() * h);
            const double poreVolume = grid->volumeFraction(0) * lengths.x * lengths.y * lengths.z;
            const double v = test->particleDistribution().volumePerParticle();
            // Both volumes are divisors in one of the modes below, so empty pore space or
            // particles without volume leave the values unchanged.
            if (poreVolume > 0.0 && v > 0.0) {
                // The volume fraction is particle volume times count over pore volume. With 5e-16
                // m³ per particle, 1000 particles and 1e-10 m³ of pores it is 5e-13 / 1e-10 =
                // 0.005.
                if (mode == 0) {
                    const std::uint64_t n = test->particlesForDuration(timePerBatch->getValue());
                    particlesPerBatch->setValue(n);
                    desiredVF->setValue(v * double(n) / poreVolume);
                } else if (mode == 1) {
                    const std::uint64_t n = particlesPerBatch->getValue();
                    timePerBatch->setValue(test->durationForParticles(n));
                    desiredVF->setValue(v * double(n) / poreVolume);
                } else if (mode == 2) {
                    // Inverts that relation but never goes below 10 particles. With 5e-16 m³ per
                    // particle and 1e-10 m³ of pores, a wanted fraction of 1e-5 gives 2 particles,
                    // which is raised to 10; time and count are then derived from 10.
                    const auto n =
                        static_cast<std::uint64_t>(std::max(desiredVF->getValue() * poreVolume / v, 10.0));
                    timePerBatch->setValue(test->durationForParticles(n));
                    particlesPerBatch->setValue(n);
                }
                // The mirrors of fixed inputs show the new values.
                timePerBatch->setGUIMode(mode == 0 ? Active : derived);
                particlesPerBatch->setGUIMode(mode == 1 ? Active : derived);
                desiredVF->setGUIMode(mode == 2 ? Active : derived);
            }
        } catch (const std::exception&) {
            // An experiment that cannot be set up derives nothing; its
            // inputs report the fault when OK checks them.
        }
    }
    // Reached after a failed set-up as well, because the handler above ends normally. A return
    // added between setting and clearing the flag would block every later update.
    m_inBatchStep = false;
}

// Works in two stages. The inputs' own checks all run, and their messages are collected so the
// user sees them together. The checks across inputs that follow stop at the first conflict and put
// their own text in place of the collected one.
bool FilterLifeTimeDlg::checkInputs()
{
    message.clear();
    bool ok = true;
    QString part;
    // Clears part before each check so that a message left by the previous one cannot be reported
    // twice.
    const auto run = [&](const std::function<bool(QString&)>& check) {
        part.clear();
        if (!check(part)) {
            message += part + QStringLiteral("\n");
            ok = false;
        }
    };
    for (DialogInput* group : std::initializer_list<DialogInput*>{&m_modelGroup, &m_processGroup, &m_filterSolverGroup,
                                                                  &m_derozuvGroup, &m_ejGroup, &m_simpleGroup, ramixTab})
        run([group](QString& m) { return group->check(m); });
    run([this](QString& m) { return resistivity->check(m); });
    run([this](QString& m) { return filterdialogs::checkParticleTab(particleTab, m); });
    run([this](QString& m) { return m_outputGroup.check(m); });
    run([this](QString& m) { return m_materialsGroup.check(m); });

    const auto navier = [](const ComboInput* equation) { return equation->currentIndex() >= 2; };
    // One Navier-Stokes equation is enough to apply the rule. It repeats what adjustSolverChoice
    // enforces in the widgets, so that a combination arriving by another way is refused too.
    if (navier(initialEquation) || navier(iterativeEquation)) {
        const bool periodicBc = boundaryCondition->currentIndex() == 0;
        const QString type = m_multiPass ? QStringLiteral("MultiPass") : experiment->currentType();
        if (periodicBc && (m_multiPass || type == QLatin1String("SinglePassConstFlow"))) {
            message = QStringLiteral("Periodic boundary conditions cannot be used for Navier-Stokes with constant flow "
                                     "rate.\nPlease change either FlowPDE to Stokes or BoundaryConditionType to "
                                     "VinPout.\n");
            return false;
        }
        if (!m_multiPass && !periodicBc && type == QLatin1String("SinglePassConstPressure")) {
            message = QStringLiteral("VinPout boundary conditions cannot be used for Navier-Stokes with constant "
                                     "pressure.\nPlease change either FlowPDE to Stokes or BoundaryConditionType to "
                                     "Periodic.\n");
            return false;
        }
    }
    TS& core = TS::instance();
    if (const VG* grid = core.getVG()) {
        const double h = core.getVoxelLength();
        // The offset may not exceed the length of the structure along Z: 100 voxels of 1e-6 m
        // allow at most 1e-4 m.
        if (offset->getValue() > double(grid->nz()) * h) {
            message = QStringLiteral("Particle offset is too large.");
            return false;
        }
        ParticleDistribution distribution;
        particleTab->particleDistribution(distribution);
        // Compares the largest collision diameter with the shortest side. For 200 x 200 x 50
        // voxels of 2e-6 m the limit is 50 * 2e-6 = 1e-4 m.
        if (distribution.maxCollisionDiameter() > double(std::min({grid->nx(), grid->ny(), grid->nz()})) * h) {
            message = QStringLiteral("Maximum particle (collision) diameter is too large:\nParticle diameters must be "
                                     "smaller than the smallest side of the domain.");
            return false;
        }
    }
    // Type code 0 is pore. ID 0 must have it and, by the loop below, no other ID may;
    // checkAfterWrite applies the same rule to the pore list of the core.
    if (lifeDlgMaterialType(materials, 0) != 0) {
        message = QStringLiteral("Material ID 00 must be 'Pore' in Colamer.");
        return false;
    }
    bool porous = false;
    for (int id = 1; id < 16; ++id) {
        if (lifeDlgMaterialType(materials, id) == 0) {
            message = QStringLiteral("Material other than ID 00 can not be 'Pore' in Colamer.");
            return false;
        }
        porous = porous || m_porous[std::size_t(id)];
    }
    // Porous materials are accepted only together with the pass through model.
    if (porous && !passThrough->isChecked()) {
        message = QStringLiteral("Porous materials cannot be used in Colamer-Media. Please modify the material type!");
        return false;
    }
    // False here means that only the collected checks failed, and message still holds their texts
    // line by line.
    return ok;
}

// Most findings here only warn and let the run go on. The result is false in a single case, when
// the user leaves the inflow question without choosing yes or no.
bool FilterLifeTimeDlg::checkAfterWrite()
{
    const QString title = QStringLiteral("Colamer");
    ParticleDistribution distribution;
    particleTab->particleDistribution(distribution);
    // Charge on one side alone has no electrostatic effect, so both mismatches are reported.
    // Charged particles with a charged surface, or neither of them charged, pass silently.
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

    const double h = core.getVoxelLength();
    // The model is questioned only if the whole size range contradicts it. With 1 µm voxels, an
    // unresolved model is questioned if the smallest particle exceeds 3 µm, a resolved one if the
    // largest is below 2 µm. A mixture from 1 to 5 µm gives no warning with either.
    const bool resolved = lifeDlgResolvedModel(resistivity->currentModelName());
    if (distribution.minDiameter() > 3.0 * h && !resolved)
        messageBoxWarning(nullptr, title,
                          QStringLiteral("You have chosen the Unresolved Particles model for Local Clogging and Flow "
                                         "Resistivity,\nbut all particle sizes are resolved by the computational "
                                         "grid.\nIn that case, using the Resolved Particles model is "
                                         "recommended.\nPlease consider to change the model!"));
    if (distribution.maxDiameter() < 2.0 * h && resolved)
        messageBoxWarning(nullptr, title,
                          QStringLiteral("You have chosen the Resolved Particles model for Local Clogging and Flow "
                                         "Resistivity,\nbut all particle sizes are unresolved by the computational "
                                         "grid.\nIn that case, using the Unresolved Particles model is "
                                         "recommended.\nPlease consider to change the model!"));

    // The pore test needs the chosen materials, not those the core held
    // before, and the early returns below must not lose them; a cancel at
    // the inflow question gives the core its own materials back.
    const std::vector<ConstituentMaterial> held = core.getConstituentMaterials();
    materials->applyConstituentMaterials();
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
    // Space for offset and largest particle, rounded up to whole voxels, plus two more. With d =
    // 2.5 µm, o = 1 µm and h = 1 µm this is ceil(3.5) + 2 = 6.
    const int needed = int(std::ceil((d + o) / h)) + 2;
    int available = 0;
    // Counts the leading Z slices up to the first one with a nonzero count. The nz bound ends the
    // loop for a structure in which no such slice exists.
    while (available < grid->nz() && grid->sliceCount('Z', available, -1) == 0)
        ++available;
    if (available < needed) {
        const QString boxTitle = QStringLiteral("Inflow region not large enough!");
        const unsigned answer = messageBoxQuestion(
            nullptr, boxTitle,
            QStringLiteral("For a maximum particle (collision) diameter of %1 m and a particle offset of %2 m at least "
                           "%3 Voxels are needed as inflow region. \nOnly %4 voxels are currently avalaible as "
                           "inflow.\n\nDo you want to add the inflow region now?")
                .arg(QString::number(d, 'g', QLocale::FloatingPointShortest),
                     QString::number(o, 'g', QLocale::FloatingPointShortest))
                .arg(needed)
                .arg(available),
            MsgYes | MsgNo | MsgCancel, MsgYes);
        // Covers Cancel and any other answer that is neither yes nor no. Answering no accepts the
        // short inflow region and continues with the chosen materials in place.
        if (answer != MsgYes && answer != MsgNo) {
            core.setConstituentMaterials(held);
            message = QStringLiteral("Please adjust particle size or particle offset.");
            return false;
        }
        if (answer == MsgYes) {
            // Only the missing layers are proposed, and the dialog takes that number as its
            // minimum. With 6 needed and 1 available it starts at 5 and accepts 5 to 600.
            int layers = needed - available;
            bool confirmed = true;
            // Without an interactive window the proposed count is the answer,
            // as the message boxes answer with their default button.
            if (Config::instance().gui && Config::instance().isInteractive())
                layers = QInputDialog::getInt(this, boxTitle, QStringLiteral("Add inflow region"), layers, layers,
                                              100 * needed, 1, &confirmed);
            // Cancelling the number dialog adds no layers but does not stop the run, unlike
            // cancelling the question before it.
            if (confirmed) {
                SettingsMap& current = SettingsStore::instance().current;
                current.setPrefix(QStringLiteral("Morvane:Embed"));
                // All six sides are written, because values from an earlier embedding could still
                // be in the shared settings. Only ZMinus gets layers: the flow runs along Z and
                // the inflow slices were counted from index 0.
                for (const char* key : {"XMinus", "XPlus", "YMinus", "YPlus"})
                    current.put(QString::fromLatin1(key), 0);
                current.put(QStringLiteral("ZMinus"), layers);
                current.put(QStringLiteral("ZPlus"), 0);
                // The prefix belongs to the shared settings map, so it is reset before the command
                // runs; later accesses would otherwise still land under "Morvane:Embed".
                current.resetPrefix();
                EmbedLayerCmd embed;
                Cmd::runInGui(embed, true, QString());
            }
        }
    }
    return true;
}

}  // namespace tessaro
