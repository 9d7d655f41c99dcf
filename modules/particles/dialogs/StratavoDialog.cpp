/*
 * Builds the Stratavo options dialog, moves its values to and from a SettingsMap, and checks them
 * before use. The widgets are made tab by tab, and signals between them keep dependent fields,
 * pages and choices in step. Many of these links rest on combo indices and tab positions, so the
 * order in which items and pages are added is part of the logic. readFromMap fills the widgets and
 * then calls several of the same handlers by hand, because Qt sends no change signal when a value
 * stays as it was. writeToMap stores the state under nested sections that readFromMap opens by the
 * same names.
 */
#include "modules/particles/dialogs/StratavoDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "generators/distributions/ValueDistribution.h"
#include "generators/distributions/widgets/ValueDistributionWidget.h"
#include "gui/dialogs/CreateDialogInput.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/UintInput.h"
#include "gui/inputs/Vector3dInput.h"
#include "modules/filtration/widgets/FilterDErozuvInput.h"
#include "modules/filtration/widgets/ParticleMotionUDFInput.h"
#include "modules/flow/widgets/RamixSolverTab.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/MaterialChooserInput.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/commands/StratavoCmd.h"
#include "modules/particles/widgets/ParticleTab.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/ParallelData.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"
#include "structure/grid/VG.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Solver combo index to the word the command reads.
const QStringList& stratavoSolverWords()
{
    // The order must match the items of solverCombo, since writeToMap looks up a word by combo
    // index and readFromMap turns a word back into an index. The words are not the labels on
    // screen: index 1 is shown as "DurozoZUV" but stored as "SIMPLE_FFT".
    static const QStringList words{QStringLiteral("EJ"), QStringLiteral("SIMPLE_FFT"), QStringLiteral("Ramix")};
    return words;
}

const QStringList& stratavoPdeWords()
{
    // Has the same order as the items of flowPde, so that indexOf in readFromMap gives a usable
    // combo index. A word outside the list gives -1, which means no selection.
    static const QStringList words{QStringLiteral("STOKES"), QStringLiteral("STOKES_BRINKMAN")};
    return words;
}

const char* const kStepTip =
    "After each time step the particle trajectories are written,\n the break-trough curve and the num-files are "
    "calculated.";
const char* const kTsrTip = "The result directory has to contain the trajectory- and the geometry-file.";
const char* const kLambdaTip = "The mean free path of the fluid.";
const char* const kPrecisionTip =
    "This option defines how many points of the particle trajectory are written to file.\nA point is added to the "
    "file after a particle has travelled the given distance.";

QWidget* stratavoPage(QGridLayout*& grid)
{
    auto* page = new QWidget;
    // Passing the page to the layout installs it there, so widgets added through the returned grid
    // become children of the page and are deleted with it.
    grid = new QGridLayout(page);
    return page;
}

QLineEdit* doubleEdit()
{
    auto* edit = new QLineEdit;
    // The validator has the edit as its parent and goes away with it. It checks typed text only;
    // setText, as used in readFromMap and approxTime, bypasses it, and no range is set, so zero
    // and negative numbers can be typed. That is why checkInputs tests the time step itself.
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

// The first enabled item of a combo whose model is a standard item model.
void enableComboItem(QComboBox* combo, int index, bool enabled)
{
    // qobject_cast gives null for a model of another class, and item() gives null for an index
    // without an item; in both cases nothing is changed.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    if (model != nullptr && model->item(index) != nullptr)
        model->item(index)->setEnabled(enabled);
}

bool comboItemEnabled(QComboBox* combo, int index)
{
    // An item whose state cannot be looked up counts as enabled, which fits enableComboItem: what
    // that function could not reach, it did not disable either.
    auto* model = qobject_cast<QStandardItemModel*>(combo->model());
    return model == nullptr || model->item(index) == nullptr || model->item(index)->isEnabled();
}

}  // namespace

// The last call brings the solver pages in line with solverCombo even if loading left its index
// unchanged and so sent no signal. It dereferences diffusionOnly, solverCombo and solverTabs, so
// the widgets from buildWidgets must exist by then.
StratavoDialog::StratavoDialog(QWidget* parent)
    : TDialog(parent, Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Stratavo Options"));
    createButtons();
    loadCurrentSettings();
    slot_flowSolverChanged();
}

StratavoDialog::~StratavoDialog() = default;

// Creates the six tabs in a fixed order: Process 0, Constituent Materials 1, Model 2, Particles 3,
// Solver 4, Output 5. trajectoryModeChanged switches tabs 1 to 4 by number, so a tab inserted
// among them shifts its range. The connections between tabs come after all pages are built,
// because their slots use widgets from several pages.
QLayout* StratavoDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.tsr)")), 0, 0);
    m_resultFile = new QLineEdit;
    grid->addWidget(m_resultFile, 0, 1, 1, 2);
    unitBox = new LengthUnitBox(true, false);
    grid->addWidget(unitBox, 0, 3);
    tabs = new QTabWidget;
    grid->addWidget(tabs, 1, 0, 1, 4);

    tabs->addTab(makeProcessTab(), QStringLiteral("Process"));
    QGridLayout* materialsGrid = nullptr;
    tabs->addTab(stratavoPage(materialsGrid), QStringLiteral("Constituent Materials"));
    materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, true, true, false,
                                 false, false, false, true, true, false, false);
    materials->addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();
    tabs->addTab(makeModelTab(), QStringLiteral("Model"));
    particleTab = new ParticleTab(3);
    tabs->addTab(particleTab, QStringLiteral("Particles"));
    tabs->addTab(makeSolverTab(), QStringLiteral("Solver"));
    tabs->addTab(makeOutputTab(), QStringLiteral("Output"));

    // These loops cover the two points, the radius and the Cunningham length. A further length
    // field that should follow the unit box has to be connected here as well.
    for (auto* input : {point1, point2})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &Vector3dInput::setUnit);
    for (auto* input : {radius, cunninghamLambda})
        connect(unitBox, &LengthUnitBox::unitChanged, input, &DoubleInput::setUnit);
    // The slot works on solverTabs and derozuvParallel, which makeSolverTab creates, while derozuv
    // itself comes from makeModelTab; both must have run before this connection can do its work.
    connect(derozuv, &FilterDErozuvInput::derozuvChanged, this, &StratavoDialog::derozuvChanged);

    // Porosity follows the panel for the IDs the structure holds.
    if (const VG* structure = TS::instance().getVG()) {
        // ID 0 is left out here, just as adjustSolverChoice leaves it out. IDs with no voxels in
        // the structure are skipped, so changes to their choosers do not reach porous or the
        // particle tab through these connections.
        for (int id = 1; id < 16; ++id) {
            if (structure->voxelCount(id) == 0)
                continue;
            tabs->setTabEnabled(1, true);
            connect(materials->materialChoosers[std::size_t(id)], &MaterialChooserInput::porousChanged, particleTab,
                    &ParticleTab::updateMaterialType);
            connect(materials->materialChoosers[std::size_t(id)], &MaterialChooserInput::porousChanged, this,
                    &StratavoDialog::slot_setIsPorous);
        }
        // Applies the current porous flags once, so the PDE and the EJ entry have a defined state
        // before the first porousChanged signal arrives.
        adjustSolverChoice();
    }
    return grid;
}

QWidget* StratavoDialog::makeProcessTab()
{
    QGridLayout* grid = nullptr;
    QWidget* page = stratavoPage(grid);
    trajectoryCombo = new QComboBox;
    trajectoryCombo->addItems({QStringLiteral("Simulate Trajectories"), QStringLiteral("Load Trajectories from File")});
    grid->addWidget(trajectoryCombo, 0, 0, 1, 5);
    // Connected only after addItems, since filling an empty combo moves its index from -1 to 0 and
    // sends the signal. The slot would then run before the tsr widgets, approxButton and
    // fluidGroup below exist. The other combos with slots follow the same order.
    connect(trajectoryCombo, &QComboBox::currentIndexChanged, this, &StratavoDialog::trajectoryModeChanged);

    auto* timeGroup = new QGroupBox(QStringLiteral("Simulated Time"));
    auto* timeGrid = new QGridLayout(timeGroup);
    timeGrid->addWidget(new QLabel(QStringLiteral("Time [s]")), 2, 0);
    timeEdit = doubleEdit();
    timeGrid->addWidget(timeEdit, 2, 1, 1, 2);
    auto* stepLabel = new QLabel(QStringLiteral("Time Step [s]"));
    timeStepEdit = doubleEdit();
    stepLabel->setToolTip(QString::fromUtf8(kStepTip));
    timeStepEdit->setToolTip(QString::fromUtf8(kStepTip));
    timeGrid->addWidget(stepLabel, 3, 0);
    timeGrid->addWidget(timeStepEdit, 3, 1, 1, 2);
    approxButton = new QPushButton(QStringLiteral("Approximate Time"));
    approxButton->setToolTip(QStringLiteral("This works only if the flow is the dominant process and not the diffusion."));
    timeGrid->addWidget(approxButton, 4, 2);
    timeGrid->setRowStretch(5, 1);
    connect(approxButton, &QPushButton::clicked, this, &StratavoDialog::approxTime);
    grid->addWidget(timeGroup, 1, 0, 1, 3);

    fluidGroup = new QGroupBox(QStringLiteral("Fluid Parameters"));
    auto* fluidGrid = new QGridLayout(fluidGroup);
    fluidGrid->addWidget(new QLabel(QStringLiteral("Velocity [m/s]")), 1, 0);
    velocityEdit = new QLineEdit(QStringLiteral("0.02"));
    fromFileLabel = new QLabel(QStringLiteral("from file"));
    fromFileLabel->hide();
    fluidGrid->addWidget(velocityEdit, 1, 1);
    // Shares cell (1, 1) with velocityEdit. slot_checkIndirectDependencies shows one and hides the
    // other, so the two must keep opposite visibility or they would be drawn on top of each other.
    fluidGrid->addWidget(fromFileLabel, 1, 1);
    fluidGrid->addWidget(new QLabel(QStringLiteral("Flow Direction")), 2, 0);
    fluidGrid->addWidget(new QLabel(QStringLiteral("Z")), 2, 1);
    grid->addWidget(fluidGroup, 1, 3, 1, 2);

    tsrLabel = new QLabel(QStringLiteral("Load particle trajectories from tsr file"));
    tsrEdit = new QLineEdit;
    tsrLabel->setToolTip(QString::fromUtf8(kTsrTip));
    tsrEdit->setToolTip(QString::fromUtf8(kTsrTip));
    tsrBrowse = new QPushButton(QStringLiteral("Browse..."));
    grid->addWidget(tsrLabel, 7, 0);
    grid->addWidget(tsrEdit, 7, 1, 1, 3);
    grid->addWidget(tsrBrowse, 7, 4);
    connect(tsrBrowse, &QPushButton::clicked, this, &StratavoDialog::startTsrBrowse);
    grid->setRowStretch(8, 1);
    return page;
}

QWidget* StratavoDialog::makeModelTab()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);

    auto* initial = new QGroupBox(QStringLiteral("Initial Particle Parameters"));
    auto* grid = new QGridLayout(initial);
    particleCombo = new QComboBox;
    particleCombo->addItems({QStringLiteral("Create Particles"), QStringLiteral("Load Particles from File")});
    grid->addWidget(particleCombo, 0, 0, 1, 3);
    // particleModeChanged touches nearly all the widgets created below, so the connection must not
    // see the signal that addItems sends.
    connect(particleCombo, &QComboBox::currentIndexChanged, this, &StratavoDialog::particleModeChanged);
    particleFileLabel = new QLabel(QStringLiteral("Particles-File Name"));
    particleFileEdit = new QLineEdit;
    particleFileBrowse = new QPushButton(QStringLiteral("Browse..."));
    grid->addWidget(particleFileLabel, 1, 0);
    grid->addWidget(particleFileEdit, 1, 1, 1, 2);
    grid->addWidget(particleFileBrowse, 1, 3);
    connect(particleFileBrowse, &QPushButton::clicked, this, &StratavoDialog::particlesFromFileBrowse);
    particlesLabel = new QLabel(QStringLiteral("Number of Particles"));
    particlesBox = new QSpinBox;
    // The upper limit also matters when settings are read: readFromMap cuts a larger stored count
    // down to this maximum.
    particlesBox->setRange(1, 100000000);
    grid->addWidget(particlesLabel, 2, 0);
    grid->addWidget(particlesBox, 2, 1, 1, 2);
    positionLabel = new QLabel(QStringLiteral("Particle Start Position"));
    positionCombo = new QComboBox;
    // The item order is the position mode itself: writeToMap stores the bare index, and
    // posModeChanged reads 0 as plane, 1 as box and the rest as sphere. Reordering the items would
    // change the meaning of saved settings.
    positionCombo->addItems({QStringLiteral("Inflow Plane"), QStringLiteral("Box"), QStringLiteral("Sphere")});
    grid->addWidget(positionLabel, 3, 0);
    grid->addWidget(positionCombo, 3, 1, 1, 2);
    connect(positionCombo, &QComboBox::currentIndexChanged, this, &StratavoDialog::posModeChanged);
    // The points and the radius are built without an input group, so no group read or write covers
    // them; writeToMap and readFromMap name each one. The label is only a first value, as
    // posModeChanged changes it to "Center" for a sphere.
    point1 = new Vector3dInput(QStringLiteral("Upper Corner"), QStringLiteral("Point1"), QStringLiteral("m"),
                               QString(), QString());
    point1->addToLayout(grid, 4, 0);
    point2 = new Vector3dInput(QStringLiteral("Lower Corner"), QStringLiteral("Point2"), QStringLiteral("m"),
                               QString(), QString());
    point2->addToLayout(grid, 5, 0);
    radius = new DoubleInput(QStringLiteral("Radius"), QStringLiteral("PositionRadius"), QStringLiteral("m"),
                             QString(), QString());
    radius->addToLayout(grid, 6, 0);
    trialsLabel = new QLabel(QStringLiteral("Number of Particle Positioning Trials"));
    trialsBox = new QSpinBox;
    trialsBox->setRange(1, 100000);
    grid->addWidget(trialsLabel, 7, 0);
    grid->addWidget(trialsBox, 7, 1, 1, 2);
    startVelocityLabel = new QLabel(QStringLiteral("Particle Start Velocity"));
    velocityCombo = new QComboBox;
    // The index is stored directly as VelocityMode, and velModeChanged shows the velocity fields
    // only for index 1.
    velocityCombo->addItems({QStringLiteral("Fluid Velocity"), QStringLiteral("Given Velocity")});
    grid->addWidget(startVelocityLabel, 8, 0);
    grid->addWidget(velocityCombo, 8, 1, 1, 2);
    connect(velocityCombo, &QComboBox::currentIndexChanged, this, &StratavoDialog::velModeChanged);
    particleVelocityLabel = new QLabel(QStringLiteral("Velocity [m/s]"));
    grid->addWidget(particleVelocityLabel, 9, 0);
    // The components go into columns 1, 2 and 3 of the row, in the same order as the vector that
    // writeToMap fills from them.
    for (int i = 0; i < 3; ++i) {
        particleVelocityEdits[std::size_t(i)] = doubleEdit();
        grid->addWidget(particleVelocityEdits[std::size_t(i)], 9, 1 + i);
    }
    startTime = new ValueDistributionWidget(QStringLiteral("Particle Start Time"), 1.0, QStringLiteral("s"), 15);
    grid->addWidget(startTime, 10, 0, 1, 2);
    grid->setRowStretch(11, 1);
    column->addWidget(initial);

    auto* movement = new QGroupBox(QStringLiteral("Particle Movement"));
    auto* moveGrid = new QGridLayout(movement);
    brownian = new QCheckBox(QStringLiteral("Simulate Diffusion (Brownian Motion)"));
    moveGrid->addWidget(brownian, 1, 0, 1, 2);
    diffusionOnly = new QCheckBox(QStringLiteral("Simulate Diffusion Only (Brownian Motion)"));
    moveGrid->addWidget(diffusionOnly, 2, 0, 1, 2);
    connect(diffusionOnly, &QCheckBox::toggled, this, &StratavoDialog::computeDiffusionOnly);
    cunningham = new BoolInput(&m_solverGroup, QStringLiteral("Cunningham Correction"),
                               QStringLiteral("CunninghamCorrection"), QString::fromUtf8(kLambdaTip));
    cunningham->addToLayout(moveGrid, 3, 0);
    cunninghamLambda = new DoubleInput(&m_solverGroup, QStringLiteral("Cunningham Lambda"),
                                       QStringLiteral("CunninghamLambda"), QStringLiteral("m"),
                                       QString::fromUtf8(kLambdaTip), QString());
    cunninghamLambda->indent = 1;
    cunninghamLambda->addToLayout(moveGrid, 4, 0);
    // Keeps the length in step with the check box when it is toggled. readFromMap sets the mode
    // once more itself, because an unchanged check box sends nothing.
    connect(cunningham, &QCheckBox::toggled, cunninghamLambda, &DoubleInput::toggleActiveInactive);
    derozuv = new FilterDErozuvInput(this, true);
    derozuv->addToLayout(moveGrid, 5, 0);
    motionUdf = new ParticleMotionUDFInput(&m_solverGroup, QStringLiteral("Use Particle Motion UDF"), QString());
    motionUdf->addToLayout(moveGrid, 9, 0);
    (new UintInput(&m_solverGroup, QStringLiteral("Random Seed"), QStringLiteral("RandomSeed"), QString(), QString(),
                   QStringLiteral("positive")))
        ->addToLayout(moveGrid, 10, 0);
    column->addWidget(movement);
    column->addStretch(1);
    return page;
}

QWidget* StratavoDialog::makeSolverTab()
{
    QGridLayout* grid = nullptr;
    QWidget* page = stratavoPage(grid);

    flowGroup = new QGroupBox(QStringLiteral("Flow Calculation"));
    auto* flowGrid = new QGridLayout(flowGroup);
    solveRadio = new QRadioButton(QStringLiteral("Solve:"));
    // Set before loadRadio is connected, so no slot runs here. Both buttons end up as children of
    // flowGroup, where Qt makes sibling radio buttons exclusive; checking one therefore unchecks
    // the other and fires toggled on loadRadio in both directions.
    solveRadio->setChecked(true);
    flowGrid->addWidget(solveRadio, 1, 0, 1, 3);
    // Has no input group, so writeToMap writes it by name. The user does not choose it freely:
    // adjustSolverChoice sets it from the porosity of the materials.
    flowPde = new ComboInput(QStringLiteral("PDE"), QStringLiteral("FlowPDE"), QStringLiteral("Stokes;Stokes-Brinkman"),
                             QStringLiteral("STOKES;STOKES_BRINKMAN"), QString());
    flowPde->addToLayout(flowGrid, 2, 0);
    flowGrid->addWidget(new QLabel(QStringLiteral("Solver")), 3, 0);
    solverCombo = new QComboBox;
    // The index is used in three places: as position in stratavoSolverWords, as position in the
    // page table of slot_flowSolverChanged, and as the fixed 0 for EJ in adjustSolverChoice. A new
    // or moved entry needs all three changed together.
    solverCombo->addItems({QStringLiteral("EJ"), QStringLiteral("DurozoZUV"), QStringLiteral("Ramix")});
    solverCombo->setToolTip(QStringLiteral("Use EJ or Ramix as solver if porosity is larger than 70%.\nUse DurozoZUV or "
                                           "Ramix as solver if porosity is smaller than 70%."));
    flowGrid->addWidget(solverCombo, 3, 1, 1, 2);
    loadRadio = new QRadioButton(QStringLiteral("Load:"));
    flowBrowse = new QPushButton(QStringLiteral("Browse ..."));
    flowFileEdit = new QLineEdit;
    flowGrid->addWidget(loadRadio, 4, 0);
    flowGrid->addWidget(flowBrowse, 4, 1);
    flowGrid->addWidget(flowFileEdit, 4, 2);
    connect(solverCombo, &QComboBox::currentIndexChanged, this, &StratavoDialog::slot_flowSolverChanged);
    connect(loadRadio, &QRadioButton::toggled, this, &StratavoDialog::slot_checkIndirectDependencies);
    // Wired directly because slot_checkIndirectDependencies leaves solverCombo alone: a flow field
    // loaded from file needs no solver choice.
    connect(loadRadio, &QRadioButton::toggled, solverCombo, &QComboBox::setDisabled);
    connect(flowBrowse, &QPushButton::clicked, this, &StratavoDialog::slot_browseForInitialFlowFieldFilename);
    grid->addWidget(flowGroup, 1, 1);

    auto* parallelGroup = new QGroupBox;
    auto* parallelGrid = new QGridLayout(parallelGroup);
    trackingParallel = new ParallelDataInput(QStringLiteral("Particle Tracking"));
    trackingParallel->setModeAllowed(LOCAL_THREADS, true);
    trackingParallel->setModeAllowed(REMOTE_THREADS, true);
    derozuvParallel = new ParallelDataInput(QStringLiteral("DErozuv Solver"));
    flowParallel = new ParallelDataInput(QStringLiteral("Flow Solver"));
    // Threads are switched off for the DErozuv and flow solvers, while particle tracking above
    // allows both the local and the remote thread mode.
    for (auto* input : {derozuvParallel, flowParallel}) {
        input->setModeAllowed(LOCAL_THREADS, false);
        input->setModeAllowed(REMOTE_THREADS, false);
    }
    trackingParallel->addToLayout(parallelGrid, 0, 0);
    derozuvParallel->addToLayout(parallelGrid, 1, 0);
    flowParallel->addToLayout(parallelGrid, 2, 0);
    grid->addWidget(parallelGroup, 2, 1);

    // The pages are addressed by number elsewhere: EJ 0, DurozoZUV 1, DErozuv 2, Ramix 3. DErozuv
    // sits between the flow solvers, so the index in solverCombo equals the page number only for
    // the first two.
    solverTabs = new QTabWidget;
    grid->addWidget(solverTabs, 1, 2, 3, 1);
    const QString iterationsTip = QStringLiteral(
        "The solver finishes once the max. iteration steps are done.\nAccuracy is not achieved in this case!");
    const QString timeTip =
        QStringLiteral("The solver finishes once the max. time is reached.\nAccuracy is not achieved in this case!");
    // Adds the two limits that the EJ and DurozoZUV pages have in common, each registered with the
    // group passed in. It takes rows 3 and 4 of the page, so the callers start again at row 5.
    const auto addLimits = [&](InputGroup* group, QGridLayout* pageGrid) {
        (new UIntWithCheckInput(group, QStringLiteral("Max. Iterations"), QStringLiteral("UseMaxIterations"),
                                QStringLiteral("MaxNumberOfIterations"), QString(), iterationsTip,
                                QStringLiteral("min1")))
            ->addToLayout(pageGrid, 3, 0);
        (new DoubleWithCheckInput(group, QStringLiteral("Max. Run Time"), QStringLiteral("UseMaxTime"),
                                  QStringLiteral("MaximalSolverRunTime"), QStringLiteral("h"), timeTip,
                                  QStringLiteral("positive")))
            ->addToLayout(pageGrid, 4, 0);
    };

    QGridLayout* ejGrid = nullptr;
    solverTabs->addTab(stratavoPage(ejGrid), QStringLiteral("EJ"));
    {
        // A plain object: the dialog owns it.
        auto* stopping = new ToleranceErrorBoundInput(&m_ejGroup, false, false, true);
        stopping->setParent(this);
        stopping->addToLayout(ejGrid, 0, 0);
    }
    addLimits(&m_ejGroup, ejGrid);
    (new ComboInput(&m_ejGroup, QStringLiteral("Stopping Accuracy for"), QStringLiteral("StoppingCriterion"),
                    QStringLiteral("Permeability;Residual"), QString()))
        ->addToLayout(ejGrid, 5, 0);
    (new DoubleInput(&m_ejGroup, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(ejGrid, 6, 0);
    ejGrid->setRowStretch(7, 1);

    QGridLayout* simpleGrid = nullptr;
    solverTabs->addTab(stratavoPage(simpleGrid), QStringLiteral("DurozoZUV"));
    {
        // A plain object: the dialog owns it.
        auto* stopping = new ToleranceErrorBoundInput(&m_simpleGroup, false, true, true);
        stopping->setParent(this);
        stopping->addToLayout(simpleGrid, 0, 0);
    }
    addLimits(&m_simpleGroup, simpleGrid);
    (new ComboInput(&m_simpleGroup, QStringLiteral("Stopping Criterion"), QStringLiteral("StoppingCriterion"),
                    QStringLiteral("Permeability;Residual"), QString()))
        ->addToLayout(simpleGrid, 5, 0);
    (new SliderDoubleInput(&m_simpleGroup, QStringLiteral("Velocity Relaxation"), QStringLiteral("RelaxationVelocity"),
                           QString(), 0.0, 1.0))
        ->addToLayout(simpleGrid, 6, 0);
    (new SliderDoubleInput(&m_simpleGroup, QStringLiteral("Pressure Relaxation"), QStringLiteral("RelaxationPressure"),
                           QString(), 0.0, 1.0))
        ->addToLayout(simpleGrid, 7, 0);
    (new DoubleInput(&m_simpleGroup, QStringLiteral("Slip Length"), QStringLiteral("SlipLength"), QStringLiteral("m"),
                     QString(), QString()))
        ->addToLayout(simpleGrid, 8, 0);
    simpleGrid->setRowStretch(9, 1);

    QGridLayout* derozuvGrid = nullptr;
    solverTabs->addTab(stratavoPage(derozuvGrid), QStringLiteral("DErozuv"));
    createDialogInput(&m_derozuvGroup, QStringLiteral("Dirichlet Boundary Offset"),
                      QStringLiteral("DirichletBoundaryOffset"), QStringLiteral("uint"), QStringLiteral("Voxels"),
                      QString(), QStringLiteral("positive"))
        ->addToLayout(derozuvGrid, 1, 1);
    derozuvGrid->setRowStretch(2, 1);

    // The Ramix page keeps its own values and is written and read as a whole through ramixTab,
    // unlike the EJ and DurozoZUV pages, which go through their input groups.
    ramixTab = new RamixSolverTab(nullptr, QStringLiteral("Ramix"), false, false, false, false, false, nullptr);
    solverTabs->addTab(ramixTab, QStringLiteral("Ramix"));
    return page;
}

QWidget* StratavoDialog::makeOutputTab()
{
    QGridLayout* grid = nullptr;
    QWidget* page = stratavoPage(grid);
    (new BoolInput(&m_solverGroup, QStringLiteral("Write particle concentration (*.num file)"),
                   QStringLiteral("WriteParticleConcentration"), QString()))
        ->addToLayout(grid, 0, 0);
    // The first list holds the labels and the second the stored words; the two differ for "User
    // Defined". traModeChanged decides by index, so the order from Minimal 0 to User Defined 3
    // must stay.
    trajectoryMode = new ComboInput(
        &m_solverGroup, QStringLiteral("Trajectory Mode"), QStringLiteral("TrajectoriesMode"),
        QStringLiteral("Minimal;Intermediate;Precise;User Defined"), QStringLiteral("Minimal;Intermediate;Precise;UserDefined"),
        QStringLiteral("Minimal: Write only trajectory-points which are needed for break-through curve and .num-files "
                       "(small file).\nIntermediate: Write trajectories which allow to visualize the trajectories.\n"
                       "Precise: Write precise trajectories (large file)."));
    trajectoryMode->addToLayout(grid, 1, 0);
    travelDistance = new BoolInput(&m_solverGroup, QStringLiteral("At Travelled Distance"),
                                   QStringLiteral("TravelDistance"), QString::fromUtf8(kPrecisionTip));
    travelDistance->indent = 1;
    travelDistance->addToLayout(grid, 2, 0);
    trajectoryPrecision = new DoubleInput(&m_solverGroup, QStringLiteral("Trajectory Precision"),
                                          QStringLiteral("TrajectoryPrecision"), QStringLiteral("Voxel"),
                                          QString::fromUtf8(kPrecisionTip), QString());
    trajectoryPrecision->indent = 2;
    trajectoryPrecision->addToLayout(grid, 3, 0);
    collisionPoints = new BoolInput(
        &m_solverGroup, QStringLiteral("Trajectory File Contains All Collision Points"),
        QStringLiteral("WriteCollisionPoints"),
        QStringLiteral("If this option is chosen, every point where a particle touches a fiber is included in the file."));
    collisionPoints->indent = 1;
    collisionPoints->addToLayout(grid, 4, 0);
    grid->setRowStretch(5, 1);
    connect(trajectoryMode, &QComboBox::currentIndexChanged, this, &StratavoDialog::traModeChanged);
    // The precision has a meaning only when points are written at a travelled distance.
    // traModeChanged has to allow for this link, since its own setChecked calls trigger it too.
    connect(travelDistance, &QCheckBox::toggled, trajectoryPrecision, &DoubleInput::toggleActiveInactive);
    return page;
}

// Each push must have its pop, or all later keys land in the wrong section. The top level holds
// the result file name, the materials and the unit; Process contains ParticleStartTime, and Solver
// contains FilterSolver, DErozuvSolver and FlowSolver. Hidden and disabled fields are written as
// well, so their contents survive a save while another mode is chosen.
bool StratavoDialog::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("ResultFileName"), m_resultFile->text());
    m_materialsGroup.write(map);
    map.push(QStringLiteral("Process"));
    map.put(QStringLiteral("ReadParticleInitialValuesFromFile"), particleCombo->currentIndex() == 1);
    map.put(QStringLiteral("ReadParticleInitialValuesFileName"), particleFileEdit->text());
    map.put(QStringLiteral("PositionMode"), positionCombo->currentIndex());
    radius->write(map);
    point1->write(map);
    point2->write(map);
    map.put(QStringLiteral("NumberOfPositionTrials"), trialsBox->value());
    map.put(QStringLiteral("VelocityMode"), velocityCombo->currentIndex());
    Vec3<double> velocity;
    for (int i = 0; i < 3; ++i)
        velocity[i] = particleVelocityEdits[std::size_t(i)]->text().toDouble();
    map.put(QStringLiteral("ParticleVelocity"), velocity, QStringLiteral("m/s"));
    map.push(QStringLiteral("ParticleStartTime"));
    startTime->getDistribution().write(map);
    map.pop(1);
    // The times and the fluid velocity are passed on as typed, without conversion, so readFromMap
    // can put the same text back into the fields.
    map.put(QStringLiteral("MaximalTime"), timeEdit->text(), QStringLiteral("s"));
    map.put(QStringLiteral("TimeStep"), timeStepEdit->text(), QStringLiteral("s"));
    map.put(QStringLiteral("ParticlesPerBatch"), static_cast<unsigned long long>(particlesBox->value()));
    map.put(QStringLiteral("Velocity"), velocityEdit->text(), QStringLiteral("m/s"));
    m_processGroup.write(map);
    map.pop(1);
    particleTab->writeToMap(map);

    map.push(QStringLiteral("Solver"));
    m_solverGroup.write(map);
    // A plain check box, not part of m_solverGroup, so it is written here and read by hand in
    // readFromMap. The same holds for diffusionOnly.
    map.put(QStringLiteral("BrownianMotion"), brownian->isChecked());
    map.put(QStringLiteral("DiffusionTest"), diffusionOnly->isChecked() ? 1 : 0);
    derozuv->write(map);
    map.put(QStringLiteral("ConcentrationfromTrajectory"), trajectoryCombo->currentIndex() != 0);
    map.put(QStringLiteral("TrajectoryResultFileName"), tsrEdit->text());
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->write(map);
    map.pop(1);
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->write(map);
    m_derozuvGroup.write(map);
    map.pop(1);
    map.push(QStringLiteral("FlowSolver"));
    flowParallel->write(map);
    flowPde->write(map);
    // With no solver chosen (a word outside the list was read) the command
    // is given the empty word, which it refuses with its list.
    const int solver = solverCombo->currentIndex();
    map.put(QStringLiteral("FlowSolver"),
            solver >= 0 && solver < stratavoSolverWords().size() ? stratavoSolverWords()[solver] : QString());
    map.put(QStringLiteral("FlowFromFile"), loadRadio->isChecked() ? 1 : 0);
    map.put(QStringLiteral("FlowFileName"), flowFileEdit->text());
    m_ejGroup.write(map);
    m_simpleGroup.write(map);
    ramixTab->write(map);
    // The two pops close FlowSolver and then Solver. Unit has to be written after both, since
    // readFromMap looks for it at the top level.
    map.pop(1);
    map.pop(1);
    map.put(QStringLiteral("Unit"), unitBox->currentIndex());
    return true;
}

// Sets the widgets first and then runs the handlers that depend on them. Missing keys are treated
// in two ways: some fields get a fixed default, such as 100 positioning trials, while others, such
// as the times and the fluid velocity, keep what they show.
bool StratavoDialog::readFromMap(SettingsMap& map)
{
    m_resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    m_materialsGroup.read(map);
    materials->readMaterialDataBase();

    map.push(QStringLiteral("Process"));
    particleCombo->setCurrentIndex(map.getBool(QStringLiteral("ReadParticleInitialValuesFromFile"), false) ? 1 : 0);
    // Called directly because setCurrentIndex is silent when the index does not change. With the
    // combo at 0 and a stored value of false, for example, the fields would otherwise not be
    // brought in line.
    particleModeChanged(particleCombo->currentIndex());
    particleFileEdit->setText(map.getString(QStringLiteral("ReadParticleInitialValuesFileName"), QString()));
    positionCombo->setCurrentIndex(map.getInt(QStringLiteral("PositionMode"), 0));
    radius->read(map);
    point1->read(map);
    point2->read(map);
    posModeChanged(positionCombo->currentIndex());
    trialsBox->setValue(map.getInt(QStringLiteral("NumberOfPositionTrials"), 100));
    velocityCombo->setCurrentIndex(map.getInt(QStringLiteral("VelocityMode"), 0));
    if (map.contains(QStringLiteral("ParticleVelocity"))) {
        const Vec3<double> v = map.getVec3(QStringLiteral("ParticleVelocity"));
        // Six significant digits are shown, so a stored 0.0123456789 appears as 0.0123457, and
        // that shortened value is what the next save writes.
        for (int i = 0; i < 3; ++i)
            particleVelocityEdits[std::size_t(i)]->setText(QString::number(v[i], 'g', 6));
    }
    velModeChanged(velocityCombo->currentIndex());
    if (map.contains(QStringLiteral("ParticleStartTime"))) {
        map.push(QStringLiteral("ParticleStartTime"));
        ValueDistribution distribution;
        distribution.read(map);
        startTime->setDistribution(distribution);
        map.pop(1);
    }
    // The minimum is taken in 64 bits before the cast to int. A stored 5000000000 becomes
    // 100000000, the maximum of the box, whereas casting it first would not fit into an int.
    if (map.contains(QStringLiteral("ParticlesPerBatch")))
        particlesBox->setValue(int(std::min<std::uint64_t>(map.getULongLong(QStringLiteral("ParticlesPerBatch")),
                                                           std::uint64_t(particlesBox->maximum()))));
    timeEdit->setText(map.getString(QStringLiteral("MaximalTime"), timeEdit->text()));
    timeStepEdit->setText(map.getString(QStringLiteral("TimeStep"), timeStepEdit->text()));
    velocityEdit->setText(map.getString(QStringLiteral("Velocity"), velocityEdit->text()));
    m_processGroup.read(map);
    map.pop(1);
    particleTab->readFromMap(map);

    map.push(QStringLiteral("Solver"));
    m_solverGroup.read(map);
    // A read that leaves the check as it was emits no toggle.
    cunninghamLambda->setGUIMode(cunningham->isChecked() ? Active : Inactive);
    brownian->setChecked(map.getBool(QStringLiteral("BrownianMotion"), true));
    // Must follow the group read, which fills the mode and its options. For the modes Minimal,
    // Intermediate and Precise the options just read are replaced by the values of the mode; for
    // User Defined they stay as read.
    traModeChanged(trajectoryMode->currentIndex());
    diffusionOnly->setChecked(map.getBool(QStringLiteral("DiffusionTest"), false));
    derozuv->read(map);
    trajectoryCombo->setCurrentIndex(map.getBool(QStringLiteral("ConcentrationfromTrajectory"), false) ? 1 : 0);
    tsrEdit->setText(map.getString(QStringLiteral("TrajectoryResultFileName"), QString()));
    trajectoryModeChanged(trajectoryCombo->currentIndex());
    map.push(QStringLiteral("DErozuvSolver"));
    derozuvParallel->read(map);
    m_derozuvGroup.read(map);
    map.pop(1);
    map.push(QStringLiteral("FilterSolver"));
    trackingParallel->read(map);
    map.pop(1);
    map.push(QStringLiteral("FlowSolver"));
    flowParallel->read(map);
    // An unknown or missing word gives -1 and clears the selection. The value is provisional in
    // any case, since adjustSolverChoice runs further down and sets the PDE from the materials.
    const int pde = stratavoPdeWords().indexOf(map.getString(QStringLiteral("FlowPDE"), QString()));
    flowPde->QComboBox::setCurrentIndex(pde);
    // Here too -1 stands for an unknown word and leaves the combo empty, which writeToMap later
    // turns into an empty word. A stored "Ramix" gives index 2 and, through the change signal,
    // solver page 3.
    solverCombo->setCurrentIndex(stratavoSolverWords().indexOf(map.getString(QStringLiteral("FlowSolver"), QString())));
    const bool fromFile = map.getBool(QStringLiteral("FlowFromFile"), false);
    (fromFile ? loadRadio : solveRadio)->setChecked(true);
    // The enabled states are set explicitly, because checking a radio button that is already
    // checked sends no toggled signal and the connected slots would not run.
    solverCombo->setEnabled(!fromFile);
    flowBrowse->setEnabled(fromFile);
    flowFileEdit->setEnabled(fromFile);
    flowFileEdit->setText(map.getString(QStringLiteral("FlowFileName"), QString()));
    const MaterialTable table = materials->materials();
    for (int id = 0; id < 16; ++id) {
        porous[std::size_t(id)] = table[std::size_t(id)].materialType == 2;
        adjustSolverChoice();
    }
    m_ejGroup.read(map);
    m_simpleGroup.read(map);
    ramixTab->read(map);
    map.pop(1);
    map.pop(1);

    slot_checkIndirectDependencies();
    // Has to come after the solver combo is set: with the check off it calls
    // slot_flowSolverChanged, which opens the page for the current solver. With the check on it
    // also overrides the Brownian motion value read earlier and ticks that box.
    computeDiffusionOnly(diffusionOnly->isChecked());
    const VG* grid = TS::instance().getVG();
    // Without a structure in memory there is no voxel length to ask for, so 1e-6 is used.
    unitBox->setVoxelLength(grid != nullptr ? TS::instance().getVoxelLength() : 1e-6);
    unitBox->setCurrentIndex(map.getInt(QStringLiteral("Unit"), 0));
    return true;
}

void StratavoDialog::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

bool StratavoDialog::applySettings()
{
    materials->applyConstituentMaterials();
    return true;
}

// Stops at the first problem and returns false with the reason in message, which is cleared first
// so that no text from an earlier check remains. The two charge messages are warnings only: they
// are shown, and the checks go on.
bool StratavoDialog::checkInputs()
{
    message.clear();
    if (!particleTab->check(message))
        return false;
    ParticleDistribution distribution;
    particleTab->toDistribution(distribution);
    // Reported here rather than when the run starts; loading an earlier
    // run's trajectories needs no types (the page is disabled then).
    if (trajectoryCombo->currentIndex() == 0 && !StratavoCmd::checkParticleTypes(distribution, message))
        return false;
    // Charge has an effect only if both the particles and the filter surface carry it. Of the four
    // combinations, the two with just one side charged give a warning; both or neither pass
    // silently.
    const bool charged = distribution.chargeMode != ParticleVarMode::None;
    if (!charged && derozuv->switchInput()->isChecked())
        messageBoxWarning(this, QStringLiteral("Stratavo"),
                          QStringLiteral("You have chosen a charged filter surface and uncharged particles.\nThus, "
                                         "there is no electrostatic attraction or repulsion."));
    else if (charged && !derozuv->switchInput()->isChecked())
        messageBoxWarning(this, QStringLiteral("Stratavo"),
                          QStringLiteral("You have chosen charged particles and an uncharged filter surface.\nThus, "
                                         "there is no electrostatic attraction or repulsion."));
    // The command refuses these too, but only when the run starts; an
    // endless output loop is better caught while the dialog is open.
    bool ok = false;
    const double step = timeStepEdit->text().toDouble(&ok);
    // Written as a negated comparison so that NaN is refused too, since every comparison with NaN
    // is false. An empty field fails through ok, and "0" parses well but fails the comparison.
    if (!ok || !(step > 0.0)) {
        message = QStringLiteral("Time Step must be larger than 0.");
        return false;
    }
    // The && chain ends at the first group that fails, so the later groups are not asked.
    return m_processGroup.check(message) && m_solverGroup.check(message) && m_materialsGroup.check(message);
}

// Starts from a common state and then corrects it per mode: the plane shows no point, the box
// shows both corners, and the sphere shows point1 as its centre together with the radius. The
// label is set again on each change because point1 serves as corner and as centre.
void StratavoDialog::posModeChanged(int mode)
{
    radius->hide();
    point1->show();
    point2->hide();
    if (mode == 0) {
        point1->hide();
    } else if (mode == 1) {
        point2->show();
        point1->setLabel(QStringLiteral("Upper Corner"));
    } else {
        radius->show();
        point1->setLabel(QStringLiteral("Center"));
    }
}

// Changes visibility only. The numbers stay in the fields and are still written to the map when
// the fluid velocity is chosen.
void StratavoDialog::velModeChanged(int mode)
{
    particleVelocityLabel->setVisible(mode == 1);
    for (QLineEdit* edit : particleVelocityEdits)
        edit->setVisible(mode == 1);
}

void StratavoDialog::particlesFromFileBrowse()
{
    const QString file = selectFile(QStringLiteral("Particle File"), QStringLiteral("Particle File (*.tpp)"));
    if (!file.isEmpty())
        particleFileEdit->setText(file);
}

void StratavoDialog::particleModeChanged(int mode)
{
    const bool create = mode == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{particleFileLabel, particleFileEdit, particleFileBrowse})
        w->setVisible(!create);
    for (QWidget* w : std::initializer_list<QWidget*>{particlesLabel, particlesBox, positionLabel, positionCombo,
                                                      trialsLabel, trialsBox, startVelocityLabel, velocityCombo,
                                                      particleVelocityLabel, startTime})
        w->setVisible(create);
    for (QLineEdit* edit : particleVelocityEdits)
        edit->setVisible(create);
    // The loops above show all creation fields at once, including the velocity fields, so the
    // position and velocity handlers must run afterwards to hide those that the selected modes do
    // not use.
    if (create) {
        point1->show();
        point2->show();
        radius->show();
        posModeChanged(positionCombo->currentIndex());
        velModeChanged(velocityCombo->currentIndex());
    } else {
        point1->hide();
        point2->hide();
        radius->hide();
    }
}

void StratavoDialog::slot_checkIndirectDependencies()
{
    const bool load = loadRadio->isChecked();
    flowFileEdit->setEnabled(load);
    flowBrowse->setEnabled(load);
    velocityEdit->setVisible(!load);
    fromFileLabel->setVisible(load);
    // approxTime divides by the number in velocityEdit, which is hidden and not in use when the
    // flow field comes from a file.
    approxButton->setEnabled(!load);
}

void StratavoDialog::slot_flowSolverChanged()
{
    // With diffusion only, computeDiffusionOnly has disabled the flow pages; going on would enable
    // one of them again.
    if (diffusionOnly->isChecked())
        return;
    const int solver = solverCombo->currentIndex();
    // Maps the combo index to the page number: Ramix is index 2 but page 3, because page 2 belongs
    // to DErozuv and is governed by derozuvChanged.
    const int pages[3] = {0, 1, 3};
    int first = -1;
    for (int i = 0; i < 3; ++i) {
        solverTabs->setTabEnabled(pages[i], solver == i);
        if (solver == i && first < 0)
            first = pages[i];
    }
    // The page is selected after the loop because QTabWidget may move to another page by itself
    // when the current one is disabled. With no solver chosen, first stays -1, all three flow
    // pages are disabled and no page is selected here.
    if (first >= 0)
        solverTabs->setCurrentIndex(first);
}

void StratavoDialog::slot_browseForInitialFlowFieldFilename()
{
    const QString file = selectFile(QStringLiteral("FlowSolverVAP"), QStringLiteral("Moment Files (*.vap *.end)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // Canonical paths make the comparison independent of symbolic links and of different spellings
    // of one folder. The result is empty for a folder that does not exist, so the isEmpty test
    // below keeps two empty paths from counting as equal. With the project in /data/run, the file
    // /data/run/flow.vap is stored as flow.vap, while a file from another folder keeps its full
    // path.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString project = QFileInfo(getProjectFolder()).canonicalFilePath();
    flowFileEdit->setText(!folder.isEmpty() && folder == project ? info.fileName() : file);
}

void StratavoDialog::slot_setIsPorous(int id, bool isPorous)
{
    // porous has entries for IDs 0 to 15; an ID outside that range is not stored.
    if (id >= 0 && id < 16)
        porous[std::size_t(id)] = isPorous;
    adjustSolverChoice();
}

// Derives the PDE and the permitted solvers from the porous flags. One porous material among IDs 1
// to 15 is enough to select Stokes-Brinkman and to disable EJ; ID 0 does not count.
void StratavoDialog::adjustSolverChoice()
{
    bool p = false;
    for (int id = 1; id < 16; ++id)
        p = p || porous[std::size_t(id)];
    // The mode is Active only while the index is changed and returns to Fixed afterwards, as the
    // PDE follows from the materials.
    flowPde->setGUIMode(Active);
    flowPde->setCurrentIndex(p ? 1 : 0);
    flowPde->setGUIMode(Fixed);
    enableComboItem(solverCombo, 0, !p);
    // Moves on only if EJ is the current solver. If ID 3 becomes porous while EJ is selected, item
    // 0 is found disabled and item 1, DurozoZUV, is taken; the change signal then opens its page.
    // When no material is porous any more, EJ can be chosen again but is not selected
    // automatically.
    if (p && solverCombo->currentIndex() == 0) {
        for (int i = 0; i < solverCombo->count(); ++i) {
            if (comboItemEnabled(solverCombo, i)) {
                solverCombo->setCurrentIndex(i);
                break;
            }
        }
    }
}

void StratavoDialog::trajectoryModeChanged(int mode)
{
    const bool simulate = mode == 0;
    tsrLabel->setVisible(!simulate);
    tsrEdit->setVisible(!simulate);
    tsrBrowse->setVisible(!simulate);
    approxButton->setVisible(simulate);
    fluidGroup->setVisible(simulate);
    // Tabs 1 to 4 are needed only for a simulation. Process stays open because it holds the mode
    // switch itself, and Output stays open with its trajectory inputs made inactive below.
    for (int tab = 1; tab <= 4 && tab < tabs->count(); ++tab)
        tabs->setTabEnabled(tab, simulate);
    if (simulate) {
        trajectoryMode->setGUIMode(Active);
        // Making the mode combo active is not enough, as the three option inputs were set to
        // Inactive as well; this call gives them back the state that belongs to the current mode.
        traModeChanged(trajectoryMode->currentIndex());
    } else {
        for (DialogInput* input : std::initializer_list<DialogInput*>{trajectoryMode, travelDistance,
                                                                       trajectoryPrecision, collisionPoints})
            input->setGUIMode(Inactive);
    }
}

void StratavoDialog::startTsrBrowse()
{
    const QString file = selectFile(QStringLiteral("Result Files"), QStringLiteral("Result File (*.") +
                                                                        QStringLiteral("tsr") + QStringLiteral(")"));
    if (!file.isEmpty())
        tsrEdit->setText(file);
}

// Diffusion alone needs no flow field, so the flow group, its parallel settings and its solver
// pages are switched off. Brownian motion is forced on and locked; when the option is turned off
// again the box is unlocked but stays ticked.
void StratavoDialog::computeDiffusionOnly(bool on)
{
    if (on) {
        brownian->setChecked(true);
        brownian->setEnabled(false);
        flowGroup->setEnabled(false);
        flowParallel->setGUIMode(Inactive);
        // These are the flow solver pages. Page 2 is left out because it depends on the DErozuv
        // input and not on the flow.
        for (int page : {0, 1, 3})
            solverTabs->setTabEnabled(page, false);
    } else {
        brownian->setEnabled(true);
        flowGroup->setEnabled(true);
        flowParallel->setGUIMode(Active);
        // Works because toggled is sent after the check box has changed: diffusionOnly already
        // reads as unchecked, so the slot does not return early and enables the page of the chosen
        // solver.
        slot_flowSolverChanged();
    }
}

void StratavoDialog::approxTime()
{
    TS& core = TS::instance();
    if (core.getVG() == nullptr) {
        messageBoxWarning(this, QStringLiteral("Warning"),
                          QStringLiteral("Need a geometry in memory to approximate the simulation time."));
        return;
    }
    // The length of the structure along dimension 2, the Z axis named as flow direction on the
    // Process tab.
    const double length = double(TS::getVGDim(2)) * core.getVoxelLength();
    const double v = velocityEdit->text().toDouble();
    // Allows three times the time that the fluid needs to cross the structure, divided into 100
    // steps. For 200 voxels of 1e-6 m the length is 0.0002 m; at 0.02 m/s this gives 0.03 s and a
    // step of 0.0003 s.
    const double time = 3.0 * length / v;
    timeEdit->setText(QString::number(time, 'g', 6));
    timeStepEdit->setText(QString::number(time / 100.0, 'g', 6));
}

// The first three modes are presets that overwrite the options; User Defined leaves the values
// alone and opens them for editing. Minimal turns both check boxes off. Intermediate and Precise
// turn both on and differ only in the precision, 10 voxels against 1.
void StratavoDialog::traModeChanged(int mode)
{
    const std::initializer_list<DialogInput*> options{travelDistance, trajectoryPrecision, collisionPoints};
    if (mode == 0) {
        travelDistance->setChecked(false);
        collisionPoints->setChecked(false);
    } else if (mode == 1 || mode == 2) {
        // The values must be set before the modes below. A change of this check box also switches
        // trajectoryPrecision through its toggled connection, and done later that would undo the
        // Fixed mode.
        travelDistance->setChecked(true);
        collisionPoints->setChecked(true);
        trajectoryPrecision->setValue(mode == 1 ? 10.0 : 1.0);
    }
    // The mirrors show the values set above.
    for (DialogInput* input : options)
        input->setGUIMode(Fixed);
    // Runs after the loop has set all three to Fixed and opens them again. The precision becomes
    // active only if the travelled distance is ticked, the same rule that the toggled connection
    // applies later on.
    if (mode > 2) {
        travelDistance->setGUIMode(Active);
        collisionPoints->setGUIMode(Active);
        trajectoryPrecision->setGUIMode(travelDistance->isChecked() ? Active : Inactive);
    }
}

void StratavoDialog::derozuvChanged(bool on)
{
    // Page 2 is the DErozuv page. Nothing else switches it, so the handlers for the flow solver
    // can ignore it.
    solverTabs->setTabEnabled(2, on);
    derozuvParallel->setGUIMode(on ? Active : Inactive);
}

}  // namespace tessaro
