/*
 * Implements one settings dialog that serves several solver kinds, told apart by the number in
 * m_type. The build functions create just the widgets a kind needs, and the rest of the code tests
 * the other pointers for null before using them. readFromMap and writeToMap carry the values
 * between the widgets and a SettingsMap and have to agree on keys, nesting and list order.
 * checkInputs validates the entries and leaves its reason in message. Signals keep dependent
 * widgets in step, but since Qt emits them only on a change, readFromMap also calls several of the
 * slots itself.
 */
#include "solverrun/dialogs/SolverDialog.h"

#include "app/core/TS.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/LengthUnitBox.h"
#include "gui/inputs/TemperatureUnitBox.h"
#include "core/text/TextFormat.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/flow/widgets/DurozoZUVAdvancedInputWidget.h"
#include "modules/flow/widgets/ToleranceErrorBoundInput.h"
#include "solverrun/inputs/widgets/DoubleWithCheckInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "solverrun/inputs/widgets/SliderDoubleInput.h"
#include "solverrun/inputs/widgets/UIntWithCheckInput.h"
#include "solverrun/solvers/widgets/ParallelDataInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>

namespace tessaro {

namespace {

// Written without the dot; the places that use it add "*." or "." themselves.
const QString resultExtension = QStringLiteral("tsr");
// The position in this list is the number used for the choice in writeToMap and readFromMap: 0
// Periodic, 1 Symmetric, 2 velocity inlet with pressure outlet. The names themselves are stored,
// so renaming one makes settings written earlier unreadable.
const QStringList normalNames = {QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("VinPout")};
// The order must match the entries of the tangential combo boxes in buildBoundaryPage, because a
// combo's index is used directly as an index into this list, and the other way round when reading.
const QStringList tangentialNames = {QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("NoSlip"),
                                     QStringLiteral("NoSlipFixedSize")};
const std::array<QString, 3>& directionKeys = keys::DirectionEnabled;

// The two tangential keys of flow direction d, in ascending axis order.
const QString& tangentialKey(int d, int k)
{
    // The six keys lie in pairs, one pair for each flow direction. For flow along Y, d is 1, so
    // its keys are elements 2 and 3, for X and Z; the last one, d = 2 and k = 1, is element 5.
    return keys::TangentialBc[static_cast<std::size_t>(2 * d + k)];
}

// Takes the type as passed to the constructor, where 6 still stands for Navier-Stokes. A number
// outside 0 to 8 gives an empty title instead of reading past the array.
QString title(int type)
{
    static const char* const titles[] = {"Bulk (Laplace) Diffusion",
                                         "Calorvo Solver Options",
                                         "Simulate Diffusion",
                                         "Voltavar Solver Options",
                                         "Hydrelo EJ Solver Options",
                                         "Hydrelo DurozoZUV Solver Options",
                                         "Hydrelo DurozoZUV Navier-Stokes Solver Options",
                                         "Sonivar Flow Solver Options",
                                         "Sonivar Flow/Diffusion Solver Options"};
    return type >= 0 && type <= 8 ? QString::fromLatin1(titles[type]) : QString();
}

bool flag(SettingsMap& map, const QString& key)
{
    return map.getBool(key);
}

}  // namespace

SolverDialog::SolverDialog(const QString& commandName, const QString& keyBlock, int type)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_commandName(commandName)
    , m_keyBlock(keyBlock)
    , m_type(type)
{
    setWindowTitle(title(type));
    // Type 6 is handled as type 5 with a flag, so from here on a test for 5 covers both, and only
    // m_navierStokes tells them apart. The title is set before this from the untouched parameter.
    if (m_type == 6) {
        m_type = 5;
        m_navierStokes = true;
    }
    m_brinkman = commandName.contains(QLatin1String("Brinkman"));
    // The type and the two flags above must be final before any page is built, since the build
    // functions branch on them. Loading comes last because it writes into the finished widgets.
    createButtons();
    loadCurrentSettings();
}

SolverDialog::~SolverDialog() = default;

// Puts the file name line on top and the pages below it as tabs. The Solver page is built before
// the Doridudez page, whose solver choice shows and hides the relaxation inputs created there.
QLayout* SolverDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name (*.") + resultExtension + ")"), 0, 0);
    fileNameEdit = new QLineEdit;
    grid->addWidget(fileNameEdit, 0, 1);
    if (has(4, 5)) {
        unitBox = new LengthUnitBox(false, false);
        grid->addWidget(unitBox, 0, 3);
    }
    auto* tabs = new QTabWidget;
    grid->addWidget(tabs, 1, 0, 1, 4);
    tabs->addTab(buildMaterialsPage(), QStringLiteral("Constituent Materials"));
    tabs->addTab(buildBoundaryPage(), QStringLiteral("Boundary Conditions"));
    tabs->addTab(buildSolverPage(), QStringLiteral("Solver"));
    if (has(0, 5))
        tabs->addTab(buildGridPage(), QStringLiteral("Grid"));
    if (has(4, 5))
        tabs->addTab(buildDoridudezPage(), QStringLiteral("Doridudez"));

    // These connections can be made only now: slipLength and givenCharLength come into being in
    // buildSolverPage, while unitBox was created at the top of this function.
    if (unitBox) {
        connect(unitBox, &LengthUnitBox::unitChanged, slipLength, &DoubleInput::setUnit);
        connect(unitBox, &LengthUnitBox::unitChanged, givenCharLength, &DoubleInput::setUnit);
    }
    return grid;
}

QWidget* SolverDialog::buildMaterialsPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_materialsGroup = new InputGroup(this);
    // Type 6 does not appear in this test because the constructor has already turned it into 5.
    const bool flow = m_type == 4 || m_type == 5 || m_type == 7 || m_type == 8;
    materialsPanel = new PhysicsInput(m_materialsGroup, keys::ConstituentMaterials, false, flow,
                                      m_brinkman, false, m_type == 3, m_type == 1, m_type == 2, flow || m_type == 0,
                                      m_brinkman, false, false);
    materialsPanel->addToLayout(grid, 0, 0);
    materialsPanel->readMaterialDataBase();
    return page;
}

// Builds one group box after another, depending on the type. The radio buttons of a box exclude
// each other because they share that box as parent, so buttons of different choices must stay in
// different boxes.
QWidget* SolverDialog::buildBoundaryPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* directions = new QGroupBox(QStringLiteral("Computation Directions"));
    auto* dirLayout = new QHBoxLayout(directions);
    const char* const names[3] = {"X", "Y", "Z"};
    // Every type gets these three boxes, and they come first because the tangential combo boxes
    // further down connect to them.
    for (int d = 0; d < 3; ++d) {
        directionBoxes[d] = new QCheckBox(QString::fromLatin1(names[d]));
        dirLayout->addWidget(directionBoxes[d], 0, Qt::AlignHCenter);
    }
    layout->addWidget(directions);

    if (has(0, 3)) {
        const QString groupTitle = m_type == 1   ? QStringLiteral("Boundary Conditions in Heat Flux Direction")
                                   : m_type == 3 ? QStringLiteral("Boundary Conditions in Potential Flux Direction")
                                                 : QStringLiteral("Boundary Conditions in Diffusion Direction");
        auto* box = new QGroupBox(groupTitle);
        auto* boxLayout = new QHBoxLayout(box);
        scalarPeriodic = new QRadioButton(QStringLiteral("Periodic"));
        scalarPeriodic->setToolTip(QStringLiteral(
            "The use of periodic boundary conditions without inlet is recommended for\nperiodic structures and "
            "non-periodic structures with high porosity.\n"));
        scalarDirichlet = new QRadioButton(QStringLiteral("Dirichlet"));
        scalarDirichlet->setToolTip(QStringLiteral(
            "The use of Dirichlet boundary conditions is recommended for\nnon-periodic structures with low porosity. "
            "Internally,\nDirichlet b.c. are reached by mirroring the structure. Thus, the\nuse of Dirichlet b.c. "
            "approximately doubles the amount of time\nand memory needed."));
        boxLayout->addWidget(scalarPeriodic);
        boxLayout->addWidget(scalarDirichlet);
        layout->addWidget(box);
    }

    if (has(4, 5)) {
        auto* box = new QGroupBox(QStringLiteral("Boundary Conditions in Flow Direction"));
        auto* g = new QGridLayout(box);
        flowPeriodic = new QRadioButton(QStringLiteral("Periodic"));
        flowPeriodic->setToolTip(QStringLiteral(
            "The use of periodic boundary conditions is recommended for periodic\nstructures and non-periodic "
            "structures with high porosity."));
        flowSymmetric = new QRadioButton(QStringLiteral("Symmetric"));
        flowSymmetric->setToolTip(QStringLiteral(
            "The domain is mirrored and it takes two times memory and runtime.\nThe given pressure difference is "
            "applied to the original domain.\nThe mirrored part is not taken into account when determining\n"
            "permeability and flow resistivity."));
        g->addWidget(flowPeriodic, 0, 0);
        g->addWidget(flowSymmetric, 1, 0);
        // For other types flowVelocityInlet stays null, which is why the code that reads, writes
        // or resets the flow direction tests it separately from the other two buttons.
        if (m_type == 5) {
            flowVelocityInlet = new QRadioButton(QStringLiteral("Velocity inlet, Pressure outlet"));
            flowVelocityInlet->setToolTip(QStringLiteral(
                "Velocity inlet and pressure outlet are specified in the normal direction\nEnter the mean velocity "
                "value in the Physics Parameters\nAllocate enough space for inflow and outflow regions"));
            g->addWidget(flowVelocityInlet, 2, 0);
            // toggled is emitted both when the button is switched on and when it is switched off,
            // so the one slot handles both directions of the change.
            connect(flowVelocityInlet, &QRadioButton::toggled, this, &SolverDialog::slotBCSettingChange);
        }
        inletOutletBox = new QCheckBox(QStringLiteral("Add implicit region [Voxel]: in-flow "));
        inletOutletBox->setToolTip(QStringLiteral(
            "The inflow region (user defined length in voxel) is taken by solver but not added\nto the structure. "
            "The flow field (.vap) file stores the information\nof only the structure region. The inflow region is "
            "scaled out when \ndetermining permeability, flow resistivity and average velocity."));
        inletEdit = new QLineEdit;
        outletEdit = new QLineEdit;
        // The validator accepts whole numbers from 0 to 1073741824. An empty field counts as
        // unfinished input, not as a wrong one, so it can still occur; writeToMap stores the text
        // exactly as it stands.
        for (QLineEdit* edit : {inletEdit, outletEdit})
            edit->setValidator(new QIntValidator(0, 1 << 30, edit));
        outflowLabel = new QLabel(QStringLiteral("out-flow "));
        g->addWidget(inletOutletBox, 3, 0);
        g->addWidget(inletEdit, 3, 1);
        g->addWidget(outflowLabel, 3, 2);
        g->addWidget(outletEdit, 3, 3);
        // The two length fields follow the check box by themselves from here on. readFromMap still
        // sets their state explicitly, because loading an unchanged value emits no signal.
        connect(inletOutletBox, &QCheckBox::toggled, inletEdit, &QLineEdit::setEnabled);
        connect(inletOutletBox, &QCheckBox::toggled, outletEdit, &QLineEdit::setEnabled);
        // The mirrored domain and the extra in-flow region exclude each other in this dialog; the
        // slot clears and disables the check box when Symmetric is switched on.
        connect(flowSymmetric, &QRadioButton::toggled, this, &SolverDialog::slotInletOutletChange);
        layout->addWidget(box);

        auto* io = new QGroupBox(QStringLiteral("Experiment Input / Output"));
        auto* ioGrid = new QGridLayout(io);
        m_experimentIOGroup = new InputGroup(this);
        pressureDrop = new QRadioButton(QStringLiteral("Pressure Drop"));
        meanVelocity = new QRadioButton(QStringLiteral("Mean Velocity"));
        flowRate = new QRadioButton(QStringLiteral("Flow Rate"));
        pressureInput = new DoubleWithUnitInput(m_experimentIOGroup, QString(), keys::PressureDifference,
                                                QStringLiteral("Pa"), QString(), QStringLiteral("positive"));
        // Pa is the base unit given above; a second "Pa" would shift every index.
        pressureInput->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
        velocityInput = new DoubleWithUnitInput(m_experimentIOGroup, QString(), keys::MeanVelocity,
                                                QStringLiteral("m/s"), QString(), QString());
        // Factors to the base unit m/s. One m/s is 6000 cm in a minute, so 600 cm/min come to 600
        // / 6000 = 0.1 m/s.
        velocityInput->addUnit(QStringLiteral("cm/s"), 0.01);
        velocityInput->addUnit(QStringLiteral("cm/min"), 1.0 / 6000.0);
        flowRateInput = new DoubleWithUnitInput(m_experimentIOGroup, QString(), keys::FlowRate,
                                                QStringLiteral("l/min"), QString(), QString());
        // Factors to the base unit l/min: 1 l/s is 60 l/min, and 1 cubic metre per second is 1000
        // litres in each of 60 seconds, hence 60000.
        flowRateInput->addUnit(QStringLiteral("l/s"), 60);
        flowRateInput->addUnit(unitMarkupToText(QStringLiteral("m%pow3/s")), 60000);
        flowAreaInput = new DoubleWithUnitInput(m_experimentIOGroup, QStringLiteral("on Flow Area "),
                                                keys::FlowArea, unitMarkupToText(QStringLiteral("cm%pow2")),
                                                QString(), QStringLiteral("positive"));
        // The base unit is the square centimetre, and one square metre holds 100 times 100 of
        // them.
        flowAreaInput->addUnit(unitMarkupToText(QStringLiteral("m%pow2")), 1e4);
        ioGrid->addWidget(pressureDrop, 0, 0);
        pressureInput->addToLayout(ioGrid, 0, 1);
        ioGrid->addWidget(meanVelocity, 1, 0);
        velocityInput->addToLayout(ioGrid, 1, 1);
        ioGrid->addWidget(flowRate, 2, 0);
        flowRateInput->addToLayout(ioGrid, 2, 1);
        flowAreaInput->addToLayout(ioGrid, 2, 4);
        // Each input is usable only while its own button is checked. Flow Rate drives two of them,
        // because a rate has to be given together with the area it passes through.
        connect(pressureDrop, &QRadioButton::toggled, pressureInput, &DoubleWithUnitInput::toggleActiveInactive);
        connect(meanVelocity, &QRadioButton::toggled, velocityInput, &DoubleWithUnitInput::toggleActiveInactive);
        connect(flowRate, &QRadioButton::toggled, flowRateInput, &DoubleWithUnitInput::toggleActiveInactive);
        connect(flowRate, &QRadioButton::toggled, flowAreaInput, &DoubleWithUnitInput::toggleActiveInactive);
        layout->addWidget(io);
    }

    if (has(0, 3)) {
        auto* box = new QGroupBox(QStringLiteral("Experiment Input"));
        auto* g = new QGridLayout(box);
        // The inputs created below are handed to this group and no member points to them;
        // writeToMap and readFromMap reach them through the group.
        m_experimentInputGroup = new InputGroup(this);
        if (m_type == 1) {
            box->setToolTip(QStringLiteral("Specify the average temperature at the inlet and outlet surfaces.\nThese "
                                           "tempertures do not affect the thermal conductivity of the constituent "
                                           "materials."));
            auto* in = new TemperatureUnitBox(m_experimentInputGroup, keys::TemperatureIn);
            in->label->setText(QStringLiteral("Temperature at Inlet"));
            auto* out = new TemperatureUnitBox(m_experimentInputGroup, keys::TemperatureOut);
            out->label->setText(QStringLiteral("Temperature at Outlet"));
        } else if (m_type == 3) {
            box->setToolTip(QStringLiteral("Specify the average potential at the inlet and outlet surfaces."));
            new DoubleInput(m_experimentInputGroup, QStringLiteral("Potential at Inlet"), keys::PotentialIn,
                            QStringLiteral("V"), QString(), QString());
            new DoubleInput(m_experimentInputGroup, QStringLiteral("Potential at Outlet"),
                            keys::PotentialOut, QStringLiteral("V"), QString(), QString());
        } else {
            box->setToolTip(QStringLiteral("Specify the average concentration at the inlet and outlet surfaces."));
            // Only type 2 gives its concentrations a unit. In both cases there is nothing to
            // choose from, so the unit box is hidden below.
            const QString unit = m_type == 2 ? unitMarkupToText(QStringLiteral("mol/m%pow3")) : QString();
            for (const auto& [label, key] : {std::pair{"Concentration at Inlet", &keys::ConcentrationIn},
                                             std::pair{"Concentration at Outlet", &keys::ConcentrationOut}}) {
                auto* input = new DoubleWithUnitInput(m_experimentInputGroup, QString::fromLatin1(label), *key, unit,
                                                      QString(), QString());
                input->unitBox()->hide();
            }
        }
        m_experimentInputGroup->addToLayout(g, 0, 0);
        layout->addWidget(box);
    }

    if (has(0, 5)) {
        auto* box = new QGroupBox(QStringLiteral("Boundary Conditions in Tangential Directions"));
        auto* g = new QGridLayout(box);
        tangentialPeriodic = new QRadioButton(QStringLiteral("Periodic"));
        tangentialSymmetric = new QRadioButton(QStringLiteral("Symmetric"));
        if (m_type != 5)
            tangentialSymmetric->setToolTip(QStringLiteral(
                "Internally, symmetric b.c. are reached by mirroring the structure\nin the two tangential directions. "
                "Thus, approximately four times the\namount of runtime and memory is needed."));
        g->addWidget(tangentialPeriodic, 0, 0);
        g->addWidget(tangentialSymmetric, 0, 1);
        // The other types leave tangentialNoSlip, tangentialExpert, expertSettings and the combo
        // boxes null; readTangential and writeTangential depend on that to tell what is on offer.
        if (m_type == 2 || m_type == 4 || m_type == 5) {
            tangentialNoSlip = new QRadioButton(QStringLiteral("No-Slip"));
            tangentialExpert = new QRadioButton(QStringLiteral("Expert"));
            g->addWidget(tangentialNoSlip, 0, 2);
            g->addWidget(tangentialExpert, 0, 3);
            expertSettings = new QGroupBox(QStringLiteral("Expert Settings"));
            auto* eg = new QGridLayout(expertSettings);
            // Indexed as labels[k][d], so each column belongs to one flow direction: flow along X
            // lists Y and Z, along Y lists X and Z, along Z lists X and Y. This is the ascending
            // axis order that tangentialKey expects.
            const char* const labels[2][3] = {{"Y", "X", "X"}, {"Z", "Z", "Y"}};
            for (int d = 0; d < 3; ++d) {
                for (int k = 0; k < 2; ++k) {
                    auto* combo = new QComboBox;
                    // Same order as tangentialNames. A new entry has to go to the same position in
                    // both lists.
                    combo->addItems({QStringLiteral("Periodic"), QStringLiteral("Symmetric"), QStringLiteral("No-slip"),
                                     QStringLiteral("No-slip (fixed domain size)")});
                    combo->setToolTip(QStringLiteral(
                        "No-slip: adds one slice of solid voxels to the computational domain.\nNo-slip (fixed domain "
                        "size): turns the first slice of the domain to solid voxels."));
                    tangentialCombos[d][k] = combo;
                    // Each direction takes two grid columns, a label and its combo box: direction
                    // 0 uses columns 0 and 1, direction 2 uses columns 4 and 5.
                    eg->addWidget(new QLabel(QString::fromLatin1(labels[k][d])), k, 2 * d);
                    eg->addWidget(combo, k, 2 * d + 1);
                    // A direction that is not computed has no boundary conditions to choose, so
                    // its two combo boxes are disabled along with it.
                    connect(directionBoxes[d], &QCheckBox::toggled, combo, &QComboBox::setEnabled);
                }
            }
            g->addWidget(expertSettings, 1, 0, 1, 4);
            expertSettings->setVisible(false);
            connect(tangentialExpert, &QRadioButton::toggled, expertSettings, &QGroupBox::setVisible);
        }
        layout->addWidget(box);
    }
    layout->addStretch(1);
    return page;
}

// Creates the inputs of m_solverGroup first and lays them out together afterwards; the check boxes
// and the restart line follow below in the same grid. row has to move on by the group's rowCount,
// or they would land on top of its inputs.
QWidget* SolverDialog::buildSolverPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_solverGroup = new InputGroup(this);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Simulation Stopping Criterion")), row++, 0, 1, 3);
    stopInput = new ToleranceErrorBoundInput(m_solverGroup, false, m_type == 5, true);
    stopInput->setParent(this);
    maxIterations = new UIntWithCheckInput(m_solverGroup, QStringLiteral("Maximal Iterations"),
                                           keys::UseMaxIterations, keys::MaxNumberOfIterations,
                                           QString(), QString(), QStringLiteral("min1"));
    maxIterations->indent = 1;
    maxTime = new DoubleWithCheckInput(m_solverGroup, QStringLiteral("Maximal Run Time"), keys::UseMaxTime,
                                       keys::MaximalSolverRunTime, QStringLiteral("h"), QString(),
                                       QStringLiteral("positive"));
    maxTime->indent = 1;
    if (has(0, 5))
        new DoubleInput(m_solverGroup, QStringLiteral("Restart Save Interval"), keys::RestartSaveIntervalTime,
                        QStringLiteral("h"), QString(), QStringLiteral("positive"));
    parallel = new ParallelDataInput(m_solverGroup, keys::Parallelization);
    parallel->setModeAllowed(1, false);
    parallel->setModeAllowed(5, false);
    if (m_type == 4) {
        // The position of an entry has a meaning: slipBoxSetEnabled treats index 4, FFF-Stokes, as
        // the one without a slip length.
        ejSolverType = new ComboInput(m_solverGroup, QStringLiteral("Solver Type"), keys::SolverType,
                                      QStringLiteral("EJ-Stokes;EJC-Stokes;EJ2-Stokes;EJC2-Stokes;FFF-Stokes"), QString());
        // activated is emitted when the user picks an entry, not when the index is set by code.
        connect(ejSolverType, &QComboBox::activated, this, &SolverDialog::slipBoxSetEnabled);
    }
    if (m_navierStokes)
        discretization = new ComboInput(m_solverGroup, QStringLiteral("Discretization"),
                                        keys::DiscretizationType, QStringLiteral("Upwind;Power Law"), QString());
    if (m_type == 5) {
        // Two pairs with equal labels but separate keys: inputs 0 and 1 belong to SIMPLE, 2 and 3
        // to SIMPLEC. showRelaxationGroup shows one pair at a time, so the labels never appear
        // twice.
        const char* const labels[4] = {"Velocity relaxation", "Pressure relaxation", "Velocity relaxation",
                                       "Pressure relaxation"};
        const QString* const relaxationKeys[4] = {&keys::RelaxationVelocity, &keys::RelaxationPressure,
                                                  &keys::RelaxationVelocitySIMPLEC, &keys::RelaxationPressureSIMPLEC};
        for (int i = 0; i < 4; ++i)
            relaxation[i] = new SliderDoubleInput(m_solverGroup, QString::fromLatin1(labels[i]), *relaxationKeys[i],
                                                  QString(), 0.0, 1.0);
    }
    if (has(4, 5)) {
        slipLength = new DoubleInput(m_solverGroup, QStringLiteral("Slip Length"), keys::SlipLength,
                                     QStringLiteral("m"), QString(), QStringLiteral("min0"));
        // "Manually specify:" must stay at index 3, the number tested in showGivenCharLength and
        // in checkInputs.
        charLengthMode = new ComboInput(m_solverGroup, QStringLiteral("Characteristic Length \nfor Reynolds Number"),
                                        keys::CharLengthMode,
                                        QStringLiteral("Numerical Length;Maximum Pore Diameter;Maximum Fiber/Particle "
                                                       "Diameter;Manually specify:"),
                                        QStringLiteral("The numerical length is obtained by sqrt(Permeability)."));
        givenCharLength = new DoubleInput(m_solverGroup, QStringLiteral("Specify Characteristic Length:"),
                                          keys::GivenCharLength, QStringLiteral("m"), QString(), QString());
        connect(charLengthMode, &QComboBox::currentIndexChanged, this, &SolverDialog::showGivenCharLength);
    }
    m_solverGroup->addToLayout(grid, row, 0);
    row += m_solverGroup->rowCount();
    // Matches the first entry of the solver choice, SIMPLE. Reading a stored index 0 changes
    // nothing and emits no signal, so without this both pairs would stay visible.
    if (relaxation[2]) {
        relaxation[2]->hide();
        relaxation[3]->hide();
    }
    if (givenCharLength)
        givenCharLength->hide();

    // toggleRestart works on the edit and the button as well as the box, so all three are created
    // before the box is connected.
    if (has(0, 5)) {
        restartBox = new QCheckBox(QStringLiteral("Restart from .") + resultExtension + QStringLiteral(" File"));
        restartEdit = new QLineEdit;
        browseButton = new QPushButton(QStringLiteral("Browse"));
        grid->addWidget(restartBox, row, 0);
        grid->addWidget(restartEdit, row, 1);
        grid->addWidget(browseButton, row++, 2);
        connect(restartBox, &QCheckBox::toggled, this, &SolverDialog::toggleRestart);
        connect(browseButton, &QPushButton::clicked, this, &SolverDialog::browseRestart);
    }
    discardBox = new QCheckBox(QStringLiteral("Discard PDE Solver Files"));
    discardBox->setToolTip(QStringLiteral(
        "Choose this option to save hard disk space:\nAll log files, flow fields etc are removed after the run.\nOnly "
        "the Tessaro result file is stored.\nThis disables the 3D Visualisation of the results."));
    grid->addWidget(discardBox, row++, 0, 1, 3);
    if (has(4, 5)) {
        noAnalysisBox = new QCheckBox(QStringLiteral("Do NOT Analyze Geometry"));
        noAnalysisBox->setToolTip(QStringLiteral(
            "Choose this option to disable geometry analysis if not necessary.\nThe analysis runs before the solver and "
            "is to know the existance\nof the through path, and remove unconnected solid components\nand fill up "
            "unconnected empty spaces."));
        grid->addWidget(noAnalysisBox, row++, 0, 1, 3);
    }
    if (has(0, 3)) {
        writeFluxBox = new QCheckBox;
        writeFluxBox->setToolTip(QStringLiteral(
            "Choose this option for detailed analysis of the flux field:\nthe flux in the three coordinate directions "
            "are saved.\nAttention: more memory would be needed!"));
        m_writeFluxLabel = new QLabel(QStringLiteral("Write Flux into Solution File"));
        grid->addWidget(writeFluxBox, row, 0);
        grid->addWidget(m_writeFluxLabel, row++, 1);
        // Both boxes lead to the same slot, which works out the allowed combination anew: flux
        // output is not offered while the solver files are to be discarded.
        connect(discardBox, &QCheckBox::toggled, this, &SolverDialog::slotCheckInFlux);
        connect(writeFluxBox, &QCheckBox::toggled, this, &SolverDialog::slotCheckInFlux);
    }
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* SolverDialog::buildGridPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_gridGroup = new InputGroup(this);
    // The voxel length is put into the label once, when the page is built; the label does not
    // follow a later change of the structure.
    voxelsRadio = new QRadioButton(QStringLiteral("Voxels with side length ") + lengthToText(TS::instance().getVoxelLength()));
    boxelsRadio = new QRadioButton(QStringLiteral("Boxels with"));
    // A start value only, set before the connections below exist. readFromMap checks one of the
    // two buttons according to the stored settings.
    boxelsRadio->setChecked(true);
    grid->addWidget(voxelsRadio, 0, 0, 1, 3);
    grid->addWidget(boxelsRadio, 1, 0, 1, 3);
    const char* const labels[3] = {"Length X", "Length Y", "Length Z"};
    for (int i = 0; i < 3; ++i) {
        m_boxelLengths[i] = new DoubleInput(m_gridGroup, QString::fromLatin1(labels[i]),
                                            keys::BoxelLength[static_cast<std::size_t>(i)],
                                            QStringLiteral("m"), QString(), QStringLiteral("min0.0"));
        m_boxelLengths[i]->indent = 1;
        connect(boxelsRadio, &QRadioButton::toggled, m_boxelLengths[i], &DoubleInput::setEnabled);
    }
    m_gridGroup->addToLayout(grid, 2, 0);
    // The group starts at row 2 and its three lengths reach row 4, so the empty row 5 takes the
    // remaining height and keeps them together at the top.
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* SolverDialog::buildDoridudezPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Exists for each type that has this page but is filled only for type 5. For type 4 it stays
    // without inputs, and writeToMap, readFromMap and checkInputs simply run over an empty group.
    m_doridudezGroup = new InputGroup(this);
    int row = 0;
    if (m_type == 5) {
        simpleSolverType = new ComboInput(m_doridudezGroup, QStringLiteral("Solver Type"), keys::SolverType,
                                          QStringLiteral("SIMPLE;SIMPLEC"), QString());
        connect(simpleSolverType, &QComboBox::currentIndexChanged, this, &SolverDialog::showRelaxationGroup);
        innerIterations = new DurozoZUVAdvancedInputWidget(m_doridudezGroup);
        m_doridudezGroup->addToLayout(grid, row, 0);
        row += m_doridudezGroup->rowCount();
    }
    noInterpolationBox = new QCheckBox(QStringLiteral("Do NOT Interpolate the velocities"));
    noInterpolationBox->setToolTip(QStringLiteral(
        "Choose this option to keep the original results:\nwithout interpolating the values to the cell centr.\nused "
        "for restart."));
    grid->addWidget(noInterpolationBox, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
    return page;
}

// Counterpart of readFromMap: a key added here has to be read there at the same nesting. The
// settings go below m_keyBlock if there is one, apart from the constituent materials, which are
// written after the block has been left.
bool SolverDialog::writeToMap(SettingsMap& map)
{
    if (!m_keyBlock.isEmpty())
        map.push(m_keyBlock);
    for (int d = 0; d < 3; ++d)
        map.put(directionKeys[static_cast<std::size_t>(d)], directionBoxes[d]->isChecked() ? 1 : 0);
    m_solverGroup->write(map);
    if (m_doridudezGroup)
        m_doridudezGroup->write(map);
    if (m_gridGroup) {
        // Opens a level of its own for the grid settings. Every push needs its pop, or all later
        // keys would end up below Grid.
        map.push(keys::Grid);
        m_gridGroup->write(map);
        map.put(keys::UseBoxels, boxelsRadio->isChecked());
        map.pop(1);
    }
    // The box says "do not", the key says "do", so the value is reversed: a checked box stores 0.
    // readFromMap turns it round again.
    if (noInterpolationBox)
        map.put(keys::VelocityInterpolation, noInterpolationBox->isChecked() ? 0 : 1);
    map.put(keys::DiscardTemporaryFiles, discardBox->isChecked() ? 1 : 0);
    if (noAnalysisBox)
        map.put(keys::DoNotAnalyzeGeometry, noAnalysisBox->isChecked() ? 1 : 0);
    map.put(keys::FileName, fileNameEdit->text());
    if (unitBox)
        map.put(keys::Unit, unitBox->currentIndex());
    // The scalar choice is stored as a mirroring flag, since Dirichlet conditions are reached by
    // mirroring the structure. Periodic has no key of its own and is simply the value 0.
    if (scalarDirichlet)
        map.put(keys::MirrorVolume, scalarDirichlet->isChecked() ? 1 : 0);
    if (writeFluxBox)
        map.put(keys::WriteFlux, writeFluxBox->isChecked() ? 1 : 0);
    if (flowPeriodic) {
        // No button checked (an unknown stored name) writes the first name of the list.
        int normal = 0;
        if (flowSymmetric->isChecked())
            normal = 1;
        else if (flowVelocityInlet && flowVelocityInlet->isChecked())
            normal = 2;
        map.put(keys::NormalBcType, normalNames[normal]);
        // The two lengths are stored even when the region is switched off, so they are back in the
        // fields the next time the dialog is filled.
        map.put(keys::AddInletOutlet, inletOutletBox->isChecked() ? 1 : 0);
        map.put(keys::InletLength, inletEdit->text());
        map.put(keys::OutletLength, outletEdit->text());
    }
    if (tangentialPeriodic)
        writeTangential(map);
    if (restartBox) {
        map.put(keys::Restart, restartBox->isChecked() ? 1 : 0);
        map.put(keys::RestartFileName, restartEdit->text());
    }
    if (m_experimentIOGroup) {
        // The words are the ones toggleExperimentInput compares with. If no button is checked the
        // key is not written, and a value already in the map stays.
        const QString io = pressureDrop->isChecked()   ? QStringLiteral("PressureDrop")
                           : meanVelocity->isChecked() ? QStringLiteral("MeanVelocity")
                           : flowRate->isChecked()     ? QStringLiteral("FlowRate")
                                                       : QString();
        if (!io.isEmpty())
            map.put(keys::ExperimentIO, io);
        m_experimentIOGroup->write(map);
    }
    if (m_experimentInputGroup)
        m_experimentInputGroup->write(map);
    if (!m_keyBlock.isEmpty())
        map.pop(1);
    // Written at the outer level, after the pop above; readFromMap reads the materials from the
    // same place.
    m_materialsGroup->write(map);
    return true;
}

// Writes two names for each direction that is switched on and leaves the keys of the others as
// they are in the map. The simple buttons give both keys the same name; in Expert mode each combo
// box decides for itself, so index 3 for d = 1 and k = 0 stores NoSlipFixedSize in key 2.
void SolverDialog::writeTangential(SettingsMap& map)
{
    for (int d = 0; d < 3; ++d) {
        if (!directionBoxes[d]->isChecked())
            continue;
        for (int k = 0; k < 2; ++k) {
            int index = 0;
            if (tangentialExpert && tangentialExpert->isChecked())
                index = std::max(0, tangentialCombos[d][k]->currentIndex());
            else if (tangentialNoSlip && tangentialNoSlip->isChecked())
                index = 2;
            else if (tangentialSymmetric->isChecked())
                index = 1;
            map.put(tangentialKey(d, k), tangentialNames[index]);
        }
    }
}

// Fills the widgets in an order that matters, because setting one can change another through its
// signals. Where an unchanged value would emit nothing, the dependent state is set by hand. The
// level opened for m_keyBlock is closed again before the materials are read.
bool SolverDialog::readFromMap(SettingsMap& map)
{
    if (!m_keyBlock.isEmpty())
        map.push(m_keyBlock);
    for (int d = 0; d < 3; ++d)
        directionBoxes[d]->setChecked(flag(map, directionKeys[static_cast<std::size_t>(d)]));
    m_solverGroup->read(map);
    if (m_doridudezGroup)
        m_doridudezGroup->read(map);
    if (m_gridGroup) {
        map.push(keys::Grid);
        m_gridGroup->read(map);
        const bool boxels = map.getBool(keys::UseBoxels);
        (boxels ? boxelsRadio : voxelsRadio)->setChecked(true);
        // With voxels the stored lengths are not shown; the fields display the voxel length of the
        // current structure instead, and are disabled below.
        if (!boxels)
            for (DoubleInput* length : m_boxelLengths)
                length->setValue(TS::instance().getVoxelLength());
        // Repeats what the radio button's signal does, for the case that the button was already in
        // the stored state and emitted nothing.
        for (DoubleInput* length : m_boxelLengths)
            length->setEnabled(boxels);
        map.pop(1);
    }
    if (noInterpolationBox)
        noInterpolationBox->setChecked(map.getInt(keys::VelocityInterpolation) == 0);
    discardBox->setChecked(flag(map, keys::DiscardTemporaryFiles));
    if (noAnalysisBox)
        noAnalysisBox->setChecked(flag(map, keys::DoNotAnalyzeGeometry));
    if (writeFluxBox)
        writeFluxBox->setChecked(flag(map, keys::WriteFlux));
    if (scalarDirichlet)
        (flag(map, keys::MirrorVolume) ? scalarDirichlet : scalarPeriodic)->setChecked(true);
    if (flowPeriodic) {
        // indexOf gives -1 for a name that is not in the list, and none of the branches below then
        // applies. The same holds for the velocity inlet if the type has no such button.
        const int normal = static_cast<int>(normalNames.indexOf(map.getString(keys::NormalBcType)));
        // An unknown name checks no button.
        for (QRadioButton* button : {flowPeriodic, flowSymmetric, flowVelocityInlet})
            if (button) {
                // Qt does not let the checked button of an exclusive group be unchecked by itself,
                // so exclusivity is lifted for the moment of clearing.
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            }
        if (normal == 0)
            flowPeriodic->setChecked(true);
        else if (normal == 1)
            flowSymmetric->setChecked(true);
        else if (normal == 2 && flowVelocityInlet)
            flowVelocityInlet->setChecked(true);
        // Has to come after the radio buttons: checking Symmetric runs slotInletOutletChange,
        // which clears this box and would wipe out the stored choice if it were set earlier.
        const bool addRegions = flag(map, keys::AddInletOutlet);
        inletOutletBox->setChecked(addRegions);
        inletEdit->setEnabled(addRegions);
        outletEdit->setEnabled(addRegions);
        inletEdit->setText(map.getString(keys::InletLength));
        outletEdit->setText(map.getString(keys::OutletLength));
        // A stored choice is kept while the box is disabled; only the user's
        // switch to Symmetric clears it.
        if (normal == 1) {
            inletOutletBox->setEnabled(false);
            outflowLabel->setEnabled(false);
        }
    }
    if (tangentialPeriodic)
        readTangential(map);
    fileNameEdit->setText(map.getString(keys::FileName));
    if (slipLength)
        slipLength->read(map);
    // Called directly because a stored mode equal to the present one emits no index change.
    if (charLengthMode)
        showGivenCharLength(charLengthMode->currentIndex());
    // A negative stored index would leave the box without a selection, so it is raised to the
    // first unit.
    if (unitBox)
        unitBox->setCurrentIndex(std::max(0, map.getInt(keys::Unit)));
    if (restartBox) {
        restartBox->setChecked(flag(map, keys::Restart));
        // The direct call sets the dependent widgets even if the box already had this state. With
        // the restart off it also enables all three direction boxes again.
        toggleRestart(restartBox->isChecked());
        restartEdit->setText(map.getString(keys::RestartFileName));
    }
    if (m_experimentIOGroup) {
        m_experimentIOGroup->read(map);
        // First the stored kind is selected, then the slot below applies the limits of the flow
        // condition. For Navier-Stokes without velocity inlet a stored FlowRate therefore ends up
        // as Pressure Drop.
        toggleExperimentInput(map.getString(keys::ExperimentIO));
        if (flowVelocityInlet)
            slotBCSettingChange(flowVelocityInlet->isChecked());
    }
    if (m_experimentInputGroup)
        m_experimentInputGroup->read(map);
    if (!m_keyBlock.isEmpty())
        map.pop(1);
    m_materialsGroup->read(map);
    return true;
}

// Finds the simplest button that describes the stored names, looking only at directions that are
// switched on. With X and Z on there are four keys: four times Symmetric checks Symmetric, three
// times Symmetric and once Periodic checks Expert.
void SolverDialog::readTangential(SettingsMap& map)
{
    int enabled = 0;
    int counts[3] = {0, 0, 0};
    for (int d = 0; d < 3; ++d) {
        const bool on = flag(map, directionKeys[static_cast<std::size_t>(d)]);
        for (int k = 0; k < 2; ++k) {
            const int index = static_cast<int>(tangentialNames.indexOf(map.getString(tangentialKey(d, k))));
            // NoSlipFixedSize has index 3 and is left out of the count on purpose of the
            // comparison below: no total can then reach the number of keys, which leads to Expert.
            // Unknown names, at -1, have the same effect.
            if (on && index >= 0 && index < 3)
                ++counts[index];
            if (tangentialCombos[d][k]) {
                tangentialCombos[d][k]->setCurrentIndex(index);
                tangentialCombos[d][k]->setEnabled(on);
            }
        }
        if (on)
            ++enabled;
    }
    const int keys = 2 * enabled;
    QRadioButton* checked = tangentialPeriodic;
    // Periodic stays selected if no direction is on, since there is then nothing to compare, and
    // also if all names are Periodic. Types without an Expert button show Periodic for a mixture
    // too.
    if (keys > 0 && counts[0] != keys) {
        if (counts[1] == keys)
            checked = tangentialSymmetric;
        else if (counts[2] == keys && tangentialNoSlip)
            checked = tangentialNoSlip;
        else
            checked = tangentialExpert ? tangentialExpert : tangentialPeriodic;
    }
    checked->setChecked(true);
    // expertSettings and tangentialExpert are created together, so testing one covers the other.
    // Set directly because the button may not have changed.
    if (expertSettings)
        expertSettings->setVisible(tangentialExpert->isChecked());
}

// Stops at the first problem and returns false with the reason in message. The input groups check
// their own fields first; the conditions that involve several widgets follow. It may ask the user
// a question on the way.
bool SolverDialog::checkInputs()
{
    message.clear();
    if (!m_solverGroup->check(message))
        return false;
    if (m_doridudezGroup && !m_doridudezGroup->check(message))
        return false;
    if (!materialsPanel->check(message))
        return false;
    if (has(0, 3)) {
        if (boxelsRadio->isChecked()) {
            // Boxels are allowed but need consent. Cancel is the default, and any answer other
            // than Ok ends the check with a hint to choose voxels.
            if (messageBoxQuestion(this, QStringLiteral("Physics Parameters"),
                                   QStringLiteral("In the 'Grid Size'-tab boxels are selected. The simulation will not "
                                                  "run with the current voxel length.\nYou really want to do this?"),
                                   MsgOk | MsgCancel, MsgCancel)
                != MsgOk) {
                message = QStringLiteral("Chose voxels in the 'Grid Size'-tab.");
                return false;
            }
        } else if (!m_gridGroup->check(message)) {
            return false;
        }
    }
    // The tests build on each other: the file must exist before it is opened, and be valid before
    // its hash is compared.
    if (restartBox && restartBox->isChecked()) {
        const QString restartFile = restartEdit->text();
        if (!QFileInfo::exists(restartFile)) {
            message = QStringLiteral("Chosen restart .tsr file does not exist.");
            return false;
        }
        ResultInfo info(restartFile);
        if (!info.isValid()) {
            message = QStringLiteral("Could not read restart .tsr file.");
            return false;
        }
        // The hash from the file is narrowed to 32 bits to have the same width as the structure's
        // hash. Type 5, and with it Navier-Stokes, is exempt, so its restart file may come from a
        // different structure.
        if (m_type != 5 && static_cast<std::uint32_t>(info.getGeometryHash()) != TS::instance().getStructureHash()) {
            message = QStringLiteral("Restart file '") + restartFile + QStringLiteral("' does not belong to current structure.");
            return false;
        }
        // Compares full paths, so a relative name is recognised too: in the folder /work, run.tsr
        // and /work/run.tsr are the same file. Otherwise the run would write its result over the
        // file it restarts from.
        if (QFileInfo(fileNameEdit->text()).absoluteFilePath() == QFileInfo(restartFile).absoluteFilePath()) {
            message = QStringLiteral("Result .tsr File Name cannot be the same with Restart .tsr File Name. Please change!");
            return false;
        }
    }
    if (!directionBoxes[0]->isChecked() && !directionBoxes[1]->isChecked() && !directionBoxes[2]->isChecked()) {
        message = QStringLiteral("Select computation direction(s)");
        return false;
    }
    // Any one of the three is enough: tolerance or error bound, iterations, or run time. With none
    // of them nothing would tell the solver to stop.
    if (!stopInput->isAnyCriterionChecked() && !maxIterations->isChecked() && !maxTime->isChecked()) {
        message = QStringLiteral("Please choose at least one stopping criterion!");
        return false;
    }
    // Index 3 is the manual entry; in the other modes the field is hidden and its content does not
    // matter. Written as a negated comparison, the test also turns down a value that is not a
    // number.
    if (charLengthMode && charLengthMode->currentIndex() == 3 && !(givenCharLength->getValue() > 0.0)) {
        message = QStringLiteral("Specify Characteristic Length must be positive.");
        return false;
    }
    return true;
}

void SolverDialog::writeMaterialsToMap(SettingsMap& map)
{
    materialsPanel->dialogToMap(map);
}

bool SolverDialog::applySettings()
{
    return materialsPanel->applyConstituentMaterials();
}

void SolverDialog::browseRestart()
{
    const QString fileName =
        selectFile(QStringLiteral("RestartFiles"), QStringLiteral("Restart File (*.") + resultExtension + ")");
    // An empty name means that the user closed the file dialog without a choice, and the previous
    // restart file stays.
    if (fileName.isEmpty())
        return;
    chooseRestartFile(fileName);
}

// Takes over a result file as the starting point of a new run. A file that is invalid or comes
// from another solver is turned down before anything in the dialog changes.
void SolverDialog::chooseRestartFile(const QString& fileName)
{
    ResultInfo info(fileName);
    logDebug("(%s,%s).\n", info.getCommandName().toUtf8().constData(), m_commandName.toUtf8().constData());
    if (!info.isValid() || !findRestartOK(info.getCommandName())) {
        messageBoxCritical(this, QStringLiteral("Solver Restart"),
                           QStringLiteral("The result file is empty or it does not match with the chosen solver!"),
                           MsgOk, MsgOk);
        return;
    }
    // A file without input settings only names the restart file; the user
    // switches the restart on.
    SettingsMap input = info.getInputMap();
    if (!input.childNames(false).isEmpty()) {
        // Loads the settings of the earlier run into the whole dialog. Type 5 keeps what is
        // currently entered and takes over only the file.
        if (m_type != 5)
            readFromMap(input);
        // Must follow readFromMap, which sets the restart box and the file name from the stored
        // settings and would undo both this line and the setText at the end.
        restartBox->setChecked(true);
        // Locks the directions that are not checked: with only X checked, Y and Z can no longer be
        // added. toggleRestart releases them when the restart is switched off.
        for (QCheckBox* box : directionBoxes)
            if (!box->isChecked())
                box->setEnabled(false);
    }
    restartEdit->setText(fileName);
}

// Tests whether the command stored in a file fits this solver. A part of the name is enough, so
// for type 5 each command containing "Stokes" is accepted, with or without Navier or Brinkman.
// Types outside 0 to 5 accept every command.
bool SolverDialog::findRestartOK(const QString& commandInRestart)
{
    static const char* const accepted[6] = {"Osmivar:LaplaceDiffusion", "Calorvo", "Osmivar:SimulateDiffusion",
                                            "Voltavar", "DORizize", "Stokes"};
    if (m_type >= 0 && m_type <= 5)
        return commandInRestart.contains(QLatin1String(accepted[m_type]));
    return true;
}

// While a restart is on, the solver type and the scalar boundary condition are locked at their
// present values. The direction boxes are only released here; they are locked in
// chooseRestartFile, which knows the file's settings.
void SolverDialog::toggleRestart(bool on)
{
    if (!restartEdit)
        return;
    restartEdit->setEnabled(on);
    browseButton->setEnabled(on);
    if (ejSolverType)
        ejSolverType->setEnabled(!on);
    if (scalarPeriodic) {
        scalarPeriodic->setEnabled(!on);
        scalarDirichlet->setEnabled(!on);
    }
    if (!on)
        for (QCheckBox* box : directionBoxes)
            box->setEnabled(true);
}

void SolverDialog::showRelaxationGroup(int index)
{
    if (!relaxation[0])
        return;
    const bool simplec = index != 0;
    for (int i = 0; i < 4; ++i) {
        // True for inputs 0 and 1 when SIMPLE is chosen and for 2 and 3 when SIMPLEC is: at index
        // 1, input 1 gives false == true and is hidden, input 2 gives true == true and is shown.
        if ((i >= 2) == simplec)
            relaxation[i]->show();
        else
            relaxation[i]->hide();
    }
}

void SolverDialog::slipBoxSetEnabled(int index)
{
    // The two fours are unrelated: the first is the dialog type, the second the position of
    // FFF-Stokes in the solver list. The field is only disabled and keeps its value.
    if (m_type == 4 && ejSolverType && slipLength)
        slipLength->setEnabled(index != 4);
}

void SolverDialog::showGivenCharLength(int index)
{
    if (!givenCharLength)
        return;
    if (index == 3)
        givenCharLength->show();
    else
        givenCharLength->hide();
}

// Runs when Symmetric is switched on or off. Clearing the check box also disables the two length
// fields through their own connection. Leaving Symmetric makes the box available again but does
// not bring back an earlier check mark.
void SolverDialog::slotInletOutletChange(bool on)
{
    if (!inletOutletBox)
        return;
    if (on && flowSymmetric->isChecked()) {
        inletOutletBox->setChecked(false);
        inletOutletBox->setEnabled(false);
        outflowLabel->setEnabled(false);
    } else {
        inletOutletBox->setEnabled(true);
        outflowLabel->setEnabled(true);
    }
}

// Ignores its argument and works from the buttons themselves, so it can be called directly after
// loading as well as by the signal. It first enables all three kinds and then takes away what the
// present flow condition rules out.
void SolverDialog::slotBCSettingChange(bool)
{
    for (QRadioButton* button : {pressureDrop, meanVelocity, flowRate})
        if (button)
            button->setEnabled(true);
    if (!pressureDrop)
        return;
    if (flowVelocityInlet && flowVelocityInlet->isChecked()) {
        pressureDrop->setEnabled(false);
    } else if (m_navierStokes) {
        // Navier-Stokes without a velocity inlet can be driven by the pressure drop alone.
        // Checking that button unchecks the others, and their signals switch the matching inputs.
        meanVelocity->setEnabled(false);
        flowRate->setEnabled(false);
        pressureDrop->setChecked(true);
    }
}

void SolverDialog::slotCheckInFlux(bool)
{
    if (!writeFluxBox)
        return;
    writeFluxBox->setEnabled(true);
    m_writeFluxLabel->setEnabled(true);
    if (discardBox->isChecked()) {
        // This triggers the slot once more through the box's own signal. The nested call finds the
        // box already unchecked, so no further signal follows and the recursion ends there.
        writeFluxBox->setChecked(false);
        writeFluxBox->setEnabled(false);
        m_writeFluxLabel->setEnabled(false);
    }
}

// Selects the stored kind and activates the inputs that go with it; FlowRate activates both the
// rate and the area. A word that fits none of the three leaves the buttons alone and makes all
// inputs inactive.
void SolverDialog::toggleExperimentInput(const QString& io)
{
    if (!pressureDrop)
        return;
    const std::pair<QRadioButton*, const char*> kinds[3] = {
        {pressureDrop, "PressureDrop"}, {meanVelocity, "MeanVelocity"}, {flowRate, "FlowRate"}};
    for (const auto& [button, word] : kinds)
        if (io == QLatin1String(word))
            button->setChecked(true);
    // The modes are set here as well as by the buttons' signals, because a button that was already
    // checked emits none.
    pressureInput->setGUIMode(io == QLatin1String("PressureDrop") ? Active : Inactive);
    velocityInput->setGUIMode(io == QLatin1String("MeanVelocity") ? Active : Inactive);
    flowRateInput->setGUIMode(io == QLatin1String("FlowRate") ? Active : Inactive);
    flowAreaInput->setGUIMode(io == QLatin1String("FlowRate") ? Active : Inactive);
}

}  // namespace tessaro
