/*
 * Builds the tabbed dialog for a single-pass life-time run of a filter element, moves its values
 * to and from a SettingsMap, and keeps dependent inputs consistent. The flow motion drives both
 * equations and can fix the boundary condition, and the solver choices decide which solver tabs
 * are enabled. Of time and particles per batch, one is given and the other is derived through a
 * FilterExperiment. Writing and reading must push the same map sections around the same groups, or
 * values would not be found again. After reading, the dependent states are set by direct calls,
 * because signals report only changes.
 */
#include "modules/filtration/dialogs/PleatLifeTimeDlg.h"

#include "app/core/TS.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LongUintInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/dialogs/FilterDialogPages.h"
#include "modules/filtration/widgets/ClogAndResWidget.h"
#include "modules/filtration/widgets/SinglePassInput.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"
#include "structure/grid/VG.h"
#include "structure/objects/Domain.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace tessaro {

namespace {

// Positions in the equation list and the solver list.
constexpr int kPleatStokesBrinkman = 0;
constexpr int kPleatNavierStokesBrinkman = 1;
// The same position counts in flowSolverWords, in the solver combo boxes and in solverTabs, so
// these orders can only change together.
constexpr int kPleatRamix = 1;
// This and the next constant index the boundary condition input, not the equation or solver list.
// checkInputs refuses this one for Navier-Stokes, and adjustSolverChoice selects the next one.
constexpr int kPleatPeriodic = 0;
constexpr int kPleatVinPout = 1;

// Converts by index, not by the visible text, because the two differ: index 0 is shown as
// DurozoZUV but stored as SIMPLE_FFT.
QString pleatDlgSolverWord(const QComboBox* combo)
{
    // A choice without current item writes the empty word, which the
    // command refuses with its list.
    const int i = combo->currentIndex();
    return i >= 0 && i < PleatLifeTimeDlg::flowSolverWords().size() ? PleatLifeTimeDlg::flowSolverWords()[i]
                                                                     : QString();
}

// Brings two spellings of a folder to one string so that they can be compared: /data/p/../p/ and
// /data/p both give /data/p. The work is purely textual, so symbolic links are not resolved, and a
// relative path is taken from the current directory.
QString pleatDlgCleanFolder(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

// Positions matter as much as words: readFromMap turns a word into a combo index with indexOf, and
// makeSolverPage pairs the words with the visible texts by position.
const QStringList& PleatLifeTimeDlg::flowEquationWords()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList words{QStringLiteral("STOKES_BRINKMAN"), QStringLiteral("NAVIER_STOKES_BRINKMAN")};
    return words;
}

// The order must be that of the items added in makeSolverPage, since reading and writing translate
// between word and item by index alone.
const QStringList& PleatLifeTimeDlg::flowSolverWords()
{
    static const QStringList words{QStringLiteral("SIMPLE_FFT"), QStringLiteral("Ramix")};
    return words;
}

PleatLifeTimeDlg::PleatLifeTimeDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Filter Element Life Time"));
    createButtons();
    loadCurrentSettings();
    // Uses timeStepMode and the other batch inputs, so it needs the finished widgets. It comes
    // last so that the derivation starts from the values the inputs hold after loading.
    determineBatchStep();
}

PleatLifeTimeDlg::~PleatLifeTimeDlg() = default;

QString PleatLifeTimeDlg::commandName()
{
    return QStringLiteral("Colamer-Element:LifeTimeSinglePass");
}

// The pages come first and the connections last, because the latter need particleTab, resistivity
// and boundaryCondition, which are created along with the pages.
QLayout* PleatLifeTimeDlg::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name")), 1, 1);
    resultFile = new QLineEdit;
    grid->addWidget(resultFile, 1, 2);
    tabs = new QTabWidget;
    grid->addWidget(tabs, 2, 1, 2, 2);

    QGridLayout* singlePassGrid = nullptr;
    QWidget* singlePassPage = filterdialogs::newPage(singlePassGrid);
    // Besides being tied to processGroup, this input is written on its own by determineBatchStep,
    // which sets up an experiment from the values currently entered.
    singlePass = new SinglePassInput(&processGroup);
    singlePass->addToLayout(singlePassGrid, 1, 1);
    tabs->addTab(singlePassPage, QStringLiteral("Single Pass"));

    QGridLayout* materialsGrid = nullptr;
    tabs->addTab(filterdialogs::newPage(materialsGrid), QStringLiteral("Constituent Materials"));
    materials = new PhysicsInput(&materialsGroup, QStringLiteral("ConstituentMaterials"), false, true, true, false,
                                 false, false, false, true, true, false, false);
    materials->addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();

    tabs->addTab(makeModelPage(), QStringLiteral("Model"));
    particleTab = new ParticleTab(2);
    tabs->addTab(particleTab, QStringLiteral("Particles"));
    tabs->addTab(makeProcessPage(), QStringLiteral("Process"));
    tabs->addTab(makeSolverPage(), QStringLiteral("Solver"));
    tabs->addTab(makeOutputPage(), QStringLiteral("Output"));

    // Elements may hold deposit voxels of an earlier run: material 14 is
    // passed on like every other present material.
    if (const VG* structure = TS::instance().getVG()) {
        // The loop leaves out id 0, and ids without voxels get no connection. This happens once,
        // for the structure present while the widgets are built; without a structure nothing is
        // connected.
        for (int id = 1; id < 16; ++id) {
            if (structure->voxelCount(id) == 0)
                continue;
            connect(materials->materialChoosers[std::size_t(id)], &MaterialChooserInput::porousChanged, particleTab,
                    &ParticleTab::updateMaterialType);
        }
    }
    connect(resistivity, &ClogAndResWidget::brinkmanNeeded, this, &PleatLifeTimeDlg::adjustSolverChoice);
    // adjustSolverChoice may itself set this combo box. A nested run then finds the same flow
    // motion and the index already in place, and as currentIndexChanged reports only real changes,
    // the calls come to an end.
    connect(boundaryCondition, &QComboBox::currentIndexChanged, this, &PleatLifeTimeDlg::adjustSolverChoice);
    // Must follow the addTab calls: QTabWidget emits currentChanged when its first page goes in,
    // and determineBatchStep would then use inputs not yet created. Later, each tab change derives
    // the batch values anew, which picks up edits to the single-pass and particle inputs that have
    // no connection to this slot here.
    connect(tabs, &QTabWidget::currentChanged, this, &PleatLifeTimeDlg::determineBatchStep);
    return grid;
}

// The page an input sits on does not decide where it is stored. The Cunningham inputs belong to
// filterSolverGroup and are written inside FilterSolver, while the other inputs in the left
// columns belong to modelGroup, which is written outside any section.
QWidget* PleatLifeTimeDlg::makeModelPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    const auto heading = [grid](int row, const char* text) {
        grid->addWidget(new QLabel(QString::fromLatin1(text)), row, 0, 1, 3);
    };
    // Indent 2 marks an input that a checkbox with indent 1 switches on and off, such as the
    // Cunningham Lambda below the Cunningham Correction.
    const auto place = [grid](DialogInput* input, int row, int indent) {
        input->indent = indent;
        input->addToLayout(grid, row, 0);
    };
    heading(1, "Particle Initial Position");
    offset = new DoubleInput(&modelGroup, QStringLiteral("Offset in Flow Direction"),
                             QStringLiteral("InitialParticlePosition"), QStringLiteral("m"), QString(),
                             QStringLiteral("min0"));
    place(offset, 2, 1);
    // No pointer is kept, because nothing in the dialog depends on the seed; modelGroup does its
    // reading, writing and checking.
    place(new UintInput(&modelGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(), QString(),
                        QStringLiteral("positive")),
          3, 1);
    multiplicity = new BoolInput(&modelGroup, QStringLiteral("Particle Multiplicity"),
                                 QStringLiteral("ParticleMultiplicity"), QString());
    place(multiplicity, 4, 1);
    maxTrajectories = new UintInput(&modelGroup, QStringLiteral("Max. Number of Trajectories per Type"),
                                    QStringLiteral("MaxNumberOfTrajectoriesPerType"), QString(), QString(),
                                    QStringLiteral("min1"));
    place(maxTrajectories, 5, 2);
    heading(10, "Particle Motion");
    brownian = new BoolInput(&modelGroup, QStringLiteral("Simulate Brownian Motion"), QStringLiteral("BrownianMotion"),
                             QString());
    place(brownian, 11, 1);
    cunningham = new BoolInput(&filterSolverGroup, QStringLiteral("Cunningham Correction"),
                               QStringLiteral("CunninghamCorrection"), QString());
    place(cunningham, 12, 1);
    cunninghamLambda = new DoubleInput(&filterSolverGroup, QStringLiteral("Cunningham Lambda"),
                                       QStringLiteral("CunninghamLambda"), QStringLiteral("m"),
                                       QStringLiteral("The mean free path of the fluid."), QStringLiteral("positive"));
    place(cunninghamLambda, 13, 2);

    auto* clogBox = new QGroupBox(QStringLiteral("Local Clogging and Flow Resistivity"));
    auto* clogLayout = new QGridLayout(clogBox);
    resistivity = new ClogAndResWidget(clogBox);
    resistivity->setElementMode(true);
    clogLayout->addWidget(resistivity, 0, 0);
    grid->addWidget(clogBox, 1, 4, 24, 1);

    // The boxes are checked before the connections below exist, so these first changes do not
    // reach toggleActiveInactive and the dependent inputs keep the state they were created in.
    for (BoolInput* box : {multiplicity, brownian, cunningham})
        box->setChecked(true);
    connect(cunningham, &QCheckBox::toggled, cunninghamLambda, &DoubleInput::toggleActiveInactive);
    connect(multiplicity, &QCheckBox::toggled, maxTrajectories, &UintInput::toggleActiveInactive);
    return page;
}

QWidget* PleatLifeTimeDlg::makeProcessPage()
{
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    auto* left = new QGridLayout;
    auto* right = new QGridLayout;
    row->addLayout(left);
    row->addLayout(right);

    auto* stopBox = new QGroupBox(QStringLiteral("Simulation Stopping Criterion"));
    auto* stopGrid = new QGridLayout(stopBox);
    pressureDropIncrease =
        new DoubleWithUnitInput(&processGroup, QStringLiteral("Pressure Drop Increase"),
                                QStringLiteral("PressureDropIncreaseValue"), QStringLiteral("Pa"), QString(),
                                QStringLiteral("positive"));
    // Two lists paired by position: each number converts the unit at the same place into Pa. An
    // entry of 2 bar means 2 * 100000 = 200000 Pa, and 5 mBar means 5 * 100 = 500 Pa. A new unit
    // needs its factor at the same place.
    pressureDropIncrease->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
    pressureDropIncrease->addToLayout(stopGrid, 1, 0);
    stopTime = new DoubleInput(&processGroup, QStringLiteral("Time"), QStringLiteral("TimeValue"),
                               QStringLiteral("s"), QString(), QStringLiteral("positive"));
    stopTime->addToLayout(stopGrid, 2, 0);
    left->addWidget(stopBox, 1, 0, 1, 3);

    auto* batchBox = new QGroupBox(QStringLiteral("Batch Settings"));
    auto* batchGrid = new QGridLayout(batchBox);
    (new UintInput(&processGroup, QStringLiteral("Batches per Flow Field"), QStringLiteral("BatchesPerFlowField"),
                   QString(), filterdialogs::batchesPerFlowFieldTip(), QStringLiteral("min1")))
        ->addToLayout(batchGrid, 1, 0);
    // determineBatchStep relies on this item order: index 0 takes the time as given and derives
    // the particles, index 1 does the reverse.
    timeStepMode = new ComboInput(&processGroup, QStringLiteral("Time Step Mode"), QStringLiteral("TimeStepMode"),
                                  QStringLiteral("Fixed Time;Fixed Number"), filterdialogs::timeStepModeTip());
    timeStepMode->addToLayout(batchGrid, 2, 0);
    timePerBatch = new DoubleInput(&processGroup, QStringLiteral("Time per Batch"), QStringLiteral("TimePerBatch"),
                                   QStringLiteral("s"), QString(), QStringLiteral("positive"));
    timePerBatch->addToLayout(batchGrid, 3, 0);
    particlesPerBatch = new LongUintInput(&processGroup, QStringLiteral("Particles per Batch"),
                                          QStringLiteral("ParticlesPerBatch"), QString(), QString(),
                                          QStringLiteral("positive"));
    particlesPerBatch->addToLayout(batchGrid, 4, 0);
    left->addWidget(batchBox, 3, 0, 1, 3);
    left->setRowStretch(4, 1);
    // All three inputs lead to the same slot, although that slot also sets the derived one of the
    // two values. m_inBatchStep stops the call that comes back from there.
    connect(timeStepMode, &QComboBox::currentIndexChanged, this, &PleatLifeTimeDlg::determineBatchStep);
    connect(timePerBatch, &DoubleInput::valueChanged, this, &PleatLifeTimeDlg::determineBatchStep);
    connect(particlesPerBatch, &QDoubleSpinBox::valueChanged, this, &PleatLifeTimeDlg::determineBatchStep);

    right->addWidget(new QLabel(QStringLiteral("Flow Direction")), 1, 0);
    right->addWidget(new QLabel(QStringLiteral("Z")), 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Flow Motion")), 2, 0);
    // Belongs to no input group and has no key of its own in the map. writeToMap stores the
    // equations that follow from it, and readFromMap gets the index back from InitialFlowPDE.
    flowMotion = new QComboBox;
    flowMotion->addItems(
        {QStringLiteral("Creeping flow (Stokes-Brinkman)"), QStringLiteral("Fast flow (Navier-Stokes-Brinkman)")});
    right->addWidget(flowMotion, 2, 1);
    connect(flowMotion, &QComboBox::currentIndexChanged, this, &PleatLifeTimeDlg::adjustSolverChoice);
    boundaryCondition = filterdialogs::newBoundaryConditionInput(&processGroup);
    boundaryCondition->addToLayout(right, 3, 0);
    right->setRowStretch(4, 1);
    return page;
}

QWidget* PleatLifeTimeDlg::makeSolverPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    auto* sub = new QGridLayout;
    grid->addLayout(sub, 1, 1);
    const QString pdeTexts = QStringLiteral("Stokes-Brinkman;Navier-Stokes-Brinkman");
    // Joined with the same separator as pdeTexts, so that text and word pair up by position:
    // Navier-Stokes-Brinkman goes with NAVIER_STOKES_BRINKMAN.
    const QString pdeWords = flowEquationWords().join(QLatin1Char(';'));
    // Creates a plain QComboBox outside the input groups, which is why writeToMap and readFromMap
    // handle the two solver words themselves.
    const auto solverChoice = [sub](int row) {
        sub->addWidget(new QLabel(QStringLiteral("Solver")), row, 0);
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("DurozoZUV"), QStringLiteral("Ramix")});
        sub->addWidget(combo, row, 1);
        return combo;
    };
    sub->addWidget(new QLabel(QStringLiteral("Initial Flow")), 0, 0);
    solveInitialFlow = new QRadioButton(QStringLiteral("Solve:"));
    sub->addWidget(solveInitialFlow, 1, 0);
    initialEquation = new ComboInput(&equationGroup, QStringLiteral("PDE"), QStringLiteral("InitialFlowPDE"),
                                     pdeTexts, pdeWords, QString());
    initialEquation->addToLayout(sub, 2, 0);
    initialSolver = solverChoice(3);
    loadInitialFlow = new QRadioButton(QStringLiteral("Load:"));
    sub->addWidget(loadInitialFlow, 4, 0);
    browseButton = new QPushButton(QStringLiteral("Browse ..."));
    sub->addWidget(browseButton, 4, 1);
    initialFlowFile = new QLineEdit;
    sub->addWidget(initialFlowFile, 4, 2);
    sub->addWidget(new QLabel(QStringLiteral("Iterative Flow")), 5, 0);
    iterativeEquation = new ComboInput(&equationGroup, QStringLiteral("PDE"), QStringLiteral("IterativeFlowPDE"),
                                       pdeTexts, pdeWords, QString());
    iterativeEquation->addToLayout(sub, 6, 0);
    iterativeSolver = solverChoice(7);
    solveInitialFlow->setChecked(true);
    connect(initialSolver, &QComboBox::currentIndexChanged, this, &PleatLifeTimeDlg::flowSolverChanged);
    connect(iterativeSolver, &QComboBox::currentIndexChanged, this, &PleatLifeTimeDlg::flowSolverChanged);
    // Radio buttons with the same parent exclude each other in Qt, so listening to Load alone also
    // covers a click on Solve.
    connect(loadInitialFlow, &QRadioButton::toggled, this, &PleatLifeTimeDlg::slot_checkIndirectDependencies);
    // Greys out the solver while the initial flow comes from a file. The combo box keeps its
    // index, so its word is still written to the map.
    connect(loadInitialFlow, &QRadioButton::toggled, initialSolver, &QComboBox::setDisabled);
    // The unique connection refuses a second link between the same signal and slot, so one click
    // cannot open the file selection twice.
    connect(browseButton, &QPushButton::clicked, this, &PleatLifeTimeDlg::slot_browseForInitialFlowFieldFilename,
            Qt::UniqueConnection);

    auto* parallelBox = new QGroupBox;
    auto* parallelGrid = new QGridLayout(parallelBox);
    trackingParallel = new ParallelDataInput(QStringLiteral("Particle Tracking"));
    trackingParallel->setModeAllowed(LOCAL_THREADS, true);
    trackingParallel->setModeAllowed(REMOTE_THREADS, true);
    flowParallel = new ParallelDataInput(QStringLiteral("Flow Solver"));
    // Unlike particle tracking, the flow solver is offered neither local nor remote threads.
    // Further modes of the two inputs are left as they come.
    flowParallel->setModeAllowed(LOCAL_THREADS, false);
    flowParallel->setModeAllowed(REMOTE_THREADS, false);
    trackingParallel->addToLayout(parallelGrid, 0, 0);
    flowParallel->addToLayout(parallelGrid, 1, 0);
    grid->addWidget(parallelBox, 2, 1);

    solverTabs = new QTabWidget;
    grid->addWidget(solverTabs, 1, 2, 2, 1);
    QGridLayout* simpleGrid = nullptr;
    // The pages must be added in the order of the solver items, because flowSolverChanged compares
    // the tab index with the combo index.
    solverTabs->addTab(filterdialogs::newPage(simpleGrid), QStringLiteral("DurozoZUV"));
    filterdialogs::addDurozoZUVInputs(&simpleGroup, this, simpleGrid, 5);
    ramixTab = new RamixSolverTab(nullptr, QStringLiteral("Ramix"), false, false, false, false, false, nullptr);
    solverTabs->addTab(ramixTab, QStringLiteral("Ramix"));
    // Load has been unchecked from the start, so no toggled signal has been sent. Without this
    // call the Browse button and the file name would stay enabled although Solve is selected.
    slot_checkIndirectDependencies();
    return page;
}

QWidget* PleatLifeTimeDlg::makeOutputPage()
{
    QGridLayout* grid = nullptr;
    QWidget* page = filterdialogs::newPage(grid);
    keepAll = new BoolInput(&outputGroup, QStringLiteral("Keep all files for all batches"),
                            QStringLiteral("KeepAllFiles"), QString());
    keepAll->addToLayout(grid, 0, 0);
    // The loop below takes its length from keepChoices, so this table needs one entry for each
    // element of that array, in the same order.
    const struct
    {
        int row;
        const char* label;
        const char* key;
    } keepRows[4] = {{1, "Flow field:", "KeepVAPMode"},
                     {3, "Volume fractions:", "KeepTVFMode"},
                     {4, "Initial particle positions:", "KeepInitTPPMode"},
                     {5, "Final particle positions:", "KeepTPPMode"}};
    for (std::size_t i = 0; i < keepChoices.size(); ++i)
        keepChoices[i] = filterdialogs::addKeepChoice(&outputGroup, grid, keepRows[i].row, keepRows[i].label,
                                                      keepRows[i].key);
    // Shown on the output page but handed to filterSolverGroup, so these values are stored inside
    // FilterSolver and not with outputGroup.
    const filterdialogs::TrajectoryOutputs trajectories =
        filterdialogs::addTrajectoryOutputs(&filterSolverGroup, grid, 7);
    writeTrajectory = trajectories.write;
    collisionPoints = trajectories.collisionPoints;
    trajectoryPrecision = trajectories.precision;
    grid->setRowStretch(10, 1);
    connect(keepAll, &QCheckBox::stateChanged, this, &PleatLifeTimeDlg::adjustKeepFiles);
    return page;
}

// Each push opens a section for the keys that follow, and its pop(1) must come before the next
// group, or that group would land one level too deep. Nothing is validated here and the result is
// true in every case; checkInputs does the checking.
bool PleatLifeTimeDlg::writeToMap(SettingsMap& map)
{
    modelGroup.write(map);
    map.put(QStringLiteral("ResultFileName"), resultFile->text());
    map.push(QStringLiteral("ProcessData"));
    processGroup.write(map);
    map.pop(1);
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->write(map);
    filterSolverGroup.write(map);
    map.pop(1);
    map.push(QStringLiteral("FlowSolver"));
    flowParallel->write(map);
    map.put(QStringLiteral("IterativeFlowSolver"), pleatDlgSolverWord(iterativeSolver));
    map.put(QStringLiteral("InitialFlowSolver"), pleatDlgSolverWord(initialSolver));
    // The flag, the file name and the initial solver are all stored whichever radio button is set,
    // so the option not in use is restored with the rest.
    map.put(QStringLiteral("InitialFlowFromFile"), loadInitialFlow->isChecked());
    map.put(QStringLiteral("InitialFlowFileName"), initialFlowFile->text());
    // Covers both PDE keys. readFromMap fetches them singly instead, because it also needs the
    // initial word to find the flow motion.
    equationGroup.write(map);
    simpleGroup.write(map);
    ramixTab->write(map);
    map.pop(1);
    materialsGroup.write(map);
    map.push(QStringLiteral("ResistivityModel"));
    resistivity->writeToMap(map);
    map.pop(1);
    particleTab->writeToMap(map);
    outputGroup.write(map);
    return true;
}

bool PleatLifeTimeDlg::readFromMap(SettingsMap& map)
{
    materialsGroup.read(map);
    // Repeats the call made in buildWidgets, now that the group has taken its materials from the
    // map.
    materials->readMaterialDataBase();
    modelGroup.read(map);
    map.push(QStringLiteral("ProcessData"));
    processGroup.read(map);
    map.pop(1);
    resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->read(map);
    filterSolverGroup.read(map);
    map.pop(1);

    map.push(QStringLiteral("FlowSolver"));
    flowParallel->read(map);
    const QString initialPde = map.getString(QStringLiteral("InitialFlowPDE"), QString());
    // A missing or unknown word gives -1 from indexOf, which clears the selection. That does not
    // last: the flow motion then becomes 0, and adjustSolverChoice below sets Stokes-Brinkman.
    initialEquation->setCurrentIndex(int(flowEquationWords().indexOf(initialPde)));
    iterativeEquation->setCurrentIndex(
        int(flowEquationWords().indexOf(map.getString(QStringLiteral("IterativeFlowPDE"), QString()))));
    // Here a -1 for an unknown word does remain, since nothing later picks a solver. The combo box
    // stays empty, and pleatDlgSolverWord writes an empty word for it.
    initialSolver->setCurrentIndex(
        int(flowSolverWords().indexOf(map.getString(QStringLiteral("InitialFlowSolver"), QString()))));
    iterativeSolver->setCurrentIndex(
        int(flowSolverWords().indexOf(map.getString(QStringLiteral("IterativeFlowSolver"), QString()))));
    const bool fromFile = map.getBool(QStringLiteral("InitialFlowFromFile"), false);
    loadInitialFlow->setChecked(fromFile);
    solveInitialFlow->setChecked(!fromFile);
    initialFlowFile->setText(map.getString(QStringLiteral("InitialFlowFileName"), QString()));
    // Only the initial equation decides. If the map holds NAVIER_STOKES_BRINKMAN for the initial
    // and STOKES_BRINKMAN for the iterative flow, adjustSolverChoice sets both to
    // Navier-Stokes-Brinkman.
    flowMotion->setCurrentIndex(initialPde == flowEquationWords()[kPleatNavierStokesBrinkman] ? 1 : 0);
    // The toggle signals do not fire when the state stays as it was.
    initialSolver->setEnabled(!fromFile);
    browseButton->setEnabled(fromFile);
    initialFlowFile->setEnabled(fromFile);
    simpleGroup.read(map);
    ramixTab->read(map);
    map.pop(1);

    map.push(QStringLiteral("ResistivityModel"));
    resistivity->readFromMap(map);
    map.pop(1);
    // Comes after the process data, so a derivation started by a batch input changed above still
    // works with the previous particles. The call at the end of the constructor and those on tab
    // changes use the new ones.
    particleTab->readFromMap(map);
    outputGroup.read(map);
    for (QComboBox* combo : {initialSolver, iterativeSolver})
        for (int i = 0; i < combo->count(); ++i)
            filterdialogs::enableComboItem(combo, i, true);
    // Called directly because a map with the indices already shown sends no signals. The
    // equations, the boundary condition and the solver tabs would then not be brought in line with
    // what was read.
    adjustSolverChoice();
    flowSolverChanged();
    return true;
}

void PleatLifeTimeDlg::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

// The flow motion is the only source here. Both equation inputs are set from it and fixed, so they
// show the equation but are not a separate choice.
void PleatLifeTimeDlg::adjustSolverChoice()
{
    const bool navierStokes = flowMotion->currentIndex() == 1;
    const int equation = navierStokes ? kPleatNavierStokesBrinkman : kPleatStokesBrinkman;
    filterdialogs::setFixedIndex(initialEquation, equation);
    filterdialogs::setFixedIndex(iterativeEquation, equation);
    // Navier-Stokes at constant flow rate needs a velocity inlet.
    if (navierStokes)
        filterdialogs::setFixedIndex(boundaryCondition, kPleatVinPout);
    else
        boundaryCondition->setGUIMode(Active);
    // Ramix is enabled for both equations, so the flow motion limits the boundary condition but
    // not the solver.
    filterdialogs::enableComboItem(initialSolver, kPleatRamix, true);
    filterdialogs::enableComboItem(iterativeSolver, kPleatRamix, true);
}

void PleatLifeTimeDlg::flowSolverChanged()
{
    // A page is enabled as soon as one of the two flows uses its solver. Initial 0 with iterative
    // 1 enables both pages, 1 with 1 enables only Ramix, and two empty choices (-1) enable none.
    // The initial solver counts even while its flow is loaded from a file.
    for (int i = 0; i < solverTabs->count(); ++i)
        solverTabs->setTabEnabled(i, initialSolver->currentIndex() == i || iterativeSolver->currentIndex() == i);
}

void PleatLifeTimeDlg::adjustKeepFiles()
{
    filterdialogs::applyKeepAll(keepAll->isChecked(), keepChoices);
}

// Handles only the widgets of the Load option. The initial solver is switched by its own
// connection and, after reading a map, by readFromMap.
void PleatLifeTimeDlg::slot_checkIndirectDependencies()
{
    const bool load = loadInitialFlow->isChecked();
    browseButton->setEnabled(load);
    initialFlowFile->setEnabled(load);
}

void PleatLifeTimeDlg::slot_browseForInitialFlowFieldFilename()
{
    // An empty result leaves the name entered before untouched.
    const QString file = selectFile(QStringLiteral("FlowSolverVAP"), QStringLiteral("Moment Files (*.vap *.end)"));
    if (file.isEmpty())
        return;
    // The command resolves a bare name in the project folder.
    const bool inProject = pleatDlgCleanFolder(QFileInfo(file).absolutePath()) == pleatDlgCleanFolder(getProjectFolder());
    // Only a file directly in the project folder is shortened. With the project in /data/p,
    // /data/p/a.vap becomes a.vap, while /data/p/sub/a.vap and /data/q/a.vap keep the full path.
    initialFlowFile->setText(inProject ? QFileInfo(file).fileName() : file);
}

// Takes the value of the active batch input as given and computes the other one with an experiment
// set up from the single-pass values, the particle distribution and the domain. Without a loaded
// structure only the input modes are set.
void PleatLifeTimeDlg::determineBatchStep()
{
    // Setting the derived values emits their change signals again.
    if (m_inBatchStep)
        return;
    // Each way through the rest must reach the reset at the end; otherwise the flag would stay set
    // and every later change would be ignored. A new early return would break this.
    m_inBatchStep = true;
    const int mode = timeStepMode->currentIndex();
    timePerBatch->setGUIMode(mode == 0 ? Active : Fixed);
    // If no mode is selected (-1), both inputs are fixed and neither value is derived.
    particlesPerBatch->setGUIMode(mode == 1 ? Active : Fixed);

    TS& core = TS::instance();
    if (core.getVG() != nullptr) {
        // A local map that receives just the single-pass values, so trying out an experiment does
        // not touch the stored settings.
        SettingsMap map;
        singlePass->write(map);
        try {
            const std::unique_ptr<FilterExperiment> test = FilterExperiment::fromMap(map, Release2017);
            ParticleDistribution distribution;
            particleTab->particleDistribution(distribution);
            // A local copy, so setUp does not get the object held by TS. If there is no domain, a
            // default one takes its place.
            Domain domain = core.getDomain() != nullptr ? *core.getDomain() : Domain();
            test->setUp(distribution, domain);
            // With Fixed Time and 2 s entered, particlesForDuration(2) fills the particle count.
            // With Fixed Number, the entered count goes to durationForParticles and fills the
            // time.
            if (mode == 0)
                particlesPerBatch->setValue(test->particlesForDuration(timePerBatch->getValue()));
            else if (mode == 1)
                timePerBatch->setValue(test->durationForParticles(particlesPerBatch->getValue()));
            // The mirrors of fixed inputs show the new values.
            timePerBatch->setGUIMode(mode == 0 ? Active : Fixed);
            particlesPerBatch->setGUIMode(mode == 1 ? Active : Fixed);
        } catch (const std::exception&) {
            // An experiment that cannot be set up derives nothing; its
            // inputs report the fault when OK checks them.
        }
    }
    m_inBatchStep = false;
}

// Runs every check even after a failure, so that message gathers all complaints in one go and the
// user need not find them one at a time.
bool PleatLifeTimeDlg::checkInputs()
{
    message.clear();
    bool ok = true;
    QString part;
    // The checks share one text buffer. It is emptied before each of them, or the text of an
    // earlier failure would be added again with the next one.
    const auto run = [&](const std::function<bool(QString&)>& check) {
        part.clear();
        if (!check(part)) {
            message += part + QStringLiteral("\n");
            ok = false;
        }
    };
    // The element type is spelled out because the groups and ramixTab have different pointer
    // types, from which no common list type could be deduced.
    for (DialogInput* group : std::initializer_list<DialogInput*>{&modelGroup, &processGroup, &filterSolverGroup,
                                                                  &simpleGroup, ramixTab})
        run([group](QString& m) { return group->check(m); });
    run([this](QString& m) { return resistivity->check(m); });
    run([this](QString& m) { return filterdialogs::checkParticleTab(particleTab, m); });
    run([this](QString& m) { return outputGroup.check(m); });
    run([this](QString& m) { return materialsGroup.check(m); });

    // One Navier-Stokes equation is enough to rule out the periodic condition, whether it belongs
    // to the initial or the iterative flow.
    const bool navierStokes = initialEquation->currentIndex() == kPleatNavierStokesBrinkman
                              || iterativeEquation->currentIndex() == kPleatNavierStokesBrinkman;
    if (navierStokes && boundaryCondition->currentIndex() == kPleatPeriodic) {
        // Assigns instead of appending, so this text replaces whatever the checks above collected,
        // and the result is false even if all of them passed.
        message = QStringLiteral("Periodic boundary conditions cannot be used for Navier-Stokes with constant flow "
                                 "rate.\nPlease change either FlowPDE to Stokes or BoundaryConditionType to "
                                 "VinPout.\n");
        return false;
    }
    return ok;
}

// Returns true in every case; the result does not depend on what applying the materials does.
bool PleatLifeTimeDlg::checkAfterWrite()
{
    materials->applyConstituentMaterials();
    return true;
}

}  // namespace tessaro
