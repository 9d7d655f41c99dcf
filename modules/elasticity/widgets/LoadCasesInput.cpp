/*
 * Builds the load settings of an elasticity run, shows only the rows the chosen mode and options
 * need, and moves them between widgets and SettingsMap. The constructor creates the inputs in
 * every mode and connects signals by the vox, ld and af flags; addToLayout() then places the rows
 * and sets the first visibility. In LD mode a uniaxial experiment uses the load table, which
 * preToTable() can generate and updateGraph() plots, while a complex experiment uses the editors
 * in m_loads, shown as tabs by numStepsChanged(). read() restores values in an order where each
 * slot it triggers cannot undo a value read later, then calls the slots itself to bring the
 * visible state in line.
 */
#include "modules/elasticity/widgets/LoadCasesInput.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "generators/distributions/widgets/DistributionTableWidget.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/DoubleVecInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/UintInput.h"
#include "gui/plots/GraphWidget.h"
#include "modules/elasticity/widgets/LoadLDWidget.h"
#include "structure/objects/BaseTAD.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <cmath>

namespace tessaro {

namespace {

const QString kDirectionTip = QStringLiteral(
    "If the 'Angle in Plane' is 0 the 'Load Direction' is the given coordinate axis.\n"
    "If the 'Angle in Plane' is not 0 the 'Load Direction' is the vector in the given plane\n"
    "defined by the angle and the given coordinate axis.");
const QString kSignTip = QStringLiteral("Load: A negative sign means compression and a positive sign means tensile load.");
// The order fixes both the place of each check box in the grid and its settings key, for example
// "LoadCaseEnabledXX". Changing a name here would stop read() from finding values stored under the
// old key.
const char* const kLoadCaseNames[6] = {"XX", "YY", "ZZ", "YZ", "XZ", "XY"};

// Switches the whole input through its GUI mode, so callers do not handle its label, field and
// unit one by one. Group boxes and tab widgets are not DialogInputs and use setVisible() instead.
void setShown(DialogInput* input, bool shown)
{
    input->setGUIMode(shown ? Active : Hidden);
}

}  // namespace

// All widgets are created whatever the flags are, so the accessors and addToLayout() need no mode
// checks before using a pointer. The flags only decide the load type choices here and the
// connections at the end.
LoadCasesInput::LoadCasesInput(InputGroup* group, QWidget* parent, bool vox, bool ld, bool af)
    : QObject(parent)
    , m_vox(vox)
    , m_ld(ld)
    , m_af(af)
{
    m_experiment = new ComboInput(QStringLiteral("Experiment"), QStringLiteral("Experiment"),
                                  QStringLiteral("Uniaxial Experiment;Complex Load Experiment"),
                                  QStringLiteral("Uniaxial;ComplexLoad"), QString());
    // Both variants store under the key "LoadType" but with different values: Path or Force for
    // LD, otherwise Strain or Stress. In both lists index 1 is the stress-like choice, which
    // showIncrement() relies on, while loadHeader() and showMacLoad() compare with the key
    // "Force".
    if (ld)
        m_loadType = new ComboInput(QStringLiteral("Load Type"), QStringLiteral("LoadType"),
                                    QStringLiteral("Path Controlled;Force Controlled"), QStringLiteral("Path;Force"),
                                    QStringLiteral("Path Controlled: prescribe the strain (% of the initial "
                                                   "geometry).\nForce Controlled: prescribe the stress in GPa."));
    else
        m_loadType = new ComboInput(
            QStringLiteral("Load Type"), QStringLiteral("LoadType"), QStringLiteral("Strain;Stress"),
            QStringLiteral("Strain;Stress"),
            QStringLiteral("Strain: Direct calculation of the stiffness matrix for a given strain increment (% of "
                           "the initial geometry).\nStress: Direct calculation of the compliance matrix for a given "
                           "stress increment (needs E>0 for all materials)."));
    m_deformation = new ComboInput(
        QStringLiteral("Deformation Type"), QStringLiteral("DeformationType"), QStringLiteral("Small;Large"),
        QStringLiteral("Small;Large"),
        QStringLiteral("Small:\n   The deformations are considered to be small.\nLarge:\n   For a 'Path Controlled' "
                       "experiment one prescribes the 'Displacement Gradient'.\n   For a 'Force Controlled' "
                       "experiment one prescribes the 'Nominal Stress Tensor'.\n   Linear materials are handled "
                       "as 'Saint Venant Kirchhoff'."));
    m_timeStepMode = new ComboInput(QString(), QStringLiteral("TimeStepMode"), QStringLiteral("One Step;Time Series"),
                                    QStringLiteral("OneStep;TimeSeries"),
                                    QStringLiteral("One Step: One load-step is computed.\nTime Series: Load-curve "
                                                   "with given number of loads and solver time-steps is computed."));
    m_sequenceLength = new UintInput(QStringLiteral("Length of Load Sequence"), QStringLiteral("LengthLoadSequence"),
                                     QString(), QString(), QStringLiteral("min1"));
    m_strainIncrement = new DoubleInput(QStringLiteral("Strain Increment"),
                                        QStringLiteral("MacroscopicStrainIncrement"), QStringLiteral("%"), QString(),
                                        QString());
    m_stressIncrement = new DoubleInput(QStringLiteral("Stress Increment"),
                                        QStringLiteral("MacroscopicStressIncrement"), QStringLiteral("GPa"),
                                        QString(), QString());
    m_voxBox = new QGroupBox(QStringLiteral("Load Direction"), parent);
    m_voxBox->setToolTip(QStringLiteral("To get the effective tensor you have to compute all six load cases."));
    auto* voxGrid = new QGridLayout(m_voxBox);
    for (int i = 0; i < 6; ++i) {
        m_loadCases[i] = new QCheckBox(QString::fromLatin1(kLoadCaseNames[i]), m_voxBox);
        // Three boxes per row: i = 0 to 2 fill the first row and i = 3 to 5 the second. Box 4
        // ("XZ") lands in row 4 / 3 = 1, column 4 % 3 = 1.
        voxGrid->addWidget(m_loadCases[i], i / 3, i % 3);
    }
    m_thermal = new BoolInput(QStringLiteral("Thermal Expansion"), QStringLiteral("ThermalExpansion"), QString());
    m_temperature = new DoubleInput(QStringLiteral("Temperature Increment"), QStringLiteral("TemperatureIncrement"),
                                    QStringLiteral("K"), QString(), QString());
    m_voigt = new BoolInput(QStringLiteral("Voigt Approximation"), QStringLiteral("Voigt"), QString());
    m_reuss = new BoolInput(QStringLiteral("Reuss Approximation"), QStringLiteral("Reuss"), QString());
    m_moriTanaka = new BoolInput(QStringLiteral("Mori-Tanaka Approximation"), QStringLiteral("MoriTanaka"),
                                 QStringLiteral("For the Mori-Tanaka approximation the tad-data is needed.\nIn the "
                                                "moment this approximation works only for 'Ellipsoids'."));

    m_ldBox = new QGroupBox(QStringLiteral("Load Direction"), parent);
    // This list of planes and directions is only the starting state for direction X.
    // loadDirChanged() replaces the plane list whenever the direction changes.
    m_direction = new ComboInput(QStringLiteral("Direction"), QStringLiteral("LoadDirection"), QStringLiteral("X;Y;Z"),
                                 QStringLiteral("X;Y;Z"), kDirectionTip);
    m_plane = new ComboInput(QStringLiteral("Plane"), QStringLiteral("LoadPlane"), QStringLiteral("XY;XZ"),
                             QStringLiteral("XY;XZ"), kDirectionTip);
    m_angle = new DoubleInput(QStringLiteral("Angle in Plane"), QStringLiteral("LoadAngle"),
                              QString::fromUtf8("\u00b0"), kDirectionTip, QString());
    auto* ldGrid = new QGridLayout(m_ldBox);
    m_direction->addToLayout(ldGrid, 0, 0);
    m_plane->addToLayout(ldGrid, 1, 0);
    m_angle->addToLayout(ldGrid, 2, 0);
    m_bcBox = new QGroupBox(QStringLiteral("Boundary Conditions"), parent);
    m_tangential = new ComboInput(QStringLiteral("In Tangential Direction"), QStringLiteral("TangentialBC"),
                                  QStringLiteral("Free;Confined"), QStringLiteral("Free;Confined"),
                                  QStringLiteral("Free: The mean stress at the boundary tangetial to the load "
                                                 "direction is zero.\nConfined: The mean strain at the boundary "
                                                 "tangetial to the load direction is zero."));
    auto* bcGrid = new QGridLayout(m_bcBox);
    m_tangential->addToLayout(bcGrid, 0, 0);

    m_tableTabs = new QTabWidget(parent);
    auto* tablePage = new QWidget;
    auto* tableGrid = new QGridLayout(tablePage);
    // Column 0 is the time, column 1 the load and column 2 the temperature change; tableColumn()
    // and fillTable() use these fixed numbers. loadHeader() reads the load type and deformation
    // inputs, so both must be created before this call.
    m_table = new DistributionTableWidget(
        3, {QStringLiteral("Time [s]"), loadHeader(), QStringLiteral("Temp. Change [K]")}, false, true);
    m_table->setToolTip(kSignTip);
    tableGrid->addWidget(m_table, 0, 0);
    m_shapeBox = new QGroupBox(QStringLiteral("Predefined Shape"));
    auto* shapeGrid = new QGridLayout(m_shapeBox);
    m_shape = new ComboInput(QStringLiteral("Shape"), QStringLiteral("Shape"), QStringLiteral("Linear;Sawtooth;Sine"),
                             QStringLiteral("For 'Sawtooth' one can give one amplitude per repetition separated by "
                                            "commas."));
    m_repetitions = new UintInput(QStringLiteral("Repetitions"), QStringLiteral("Repetitions"), QString(), QString(),
                                  QStringLiteral("positive"));
    m_amplitude = new DoubleVecInput(QStringLiteral("Amplitude"), QStringLiteral("Amplitude"), QStringLiteral("%"),
                                     kSignTip, QString());
    m_minimalAmplitude = new DoubleVecInput(QStringLiteral("Amplitudes Min."), QStringLiteral("MinimalAmplitude"),
                                            QStringLiteral("%"), kSignTip, QString());
    m_length1 = new DoubleInput(QStringLiteral("Repetition Length"), QStringLiteral("Length1"), QStringLiteral("s"),
                                QString(), QString());
    m_length2 = new DoubleInput(QStringLiteral("Descending Length"), QStringLiteral("Length2"), QStringLiteral("s"),
                                QString(), QString());
    m_steps = new UintInput(QStringLiteral("Steps per Repetition"), QStringLiteral("Steps"), QString(), QString(),
                            QStringLiteral("positive"));
    m_apply = new QPushButton(QStringLiteral("Apply"));
    int r = 0;
    // The counter r ends at 7 after the seven inputs, so the Apply button below takes the row
    // after the last one and spans two columns. A new input added to this list moves the button
    // down by itself.
    for (DialogInput* input : std::initializer_list<DialogInput*>{m_shape, m_repetitions, m_amplitude,
                                                                   m_minimalAmplitude, m_length1, m_length2, m_steps})
        input->addToLayout(shapeGrid, r++, 0);
    shapeGrid->addWidget(m_apply, r, 0, 1, 2);
    tableGrid->addWidget(m_shapeBox, 0, 1);
    m_tableTabs->addTab(tablePage, QStringLiteral("Load Table"));
    m_graph = new GraphWidget(QStringLiteral("Time [s]"), loadHeader(), 8, 4, 9, QString(), QString());
    m_tableTabs->addTab(m_graph, QStringLiteral("Load Graph"));

    // Starts without pages. numStepsChanged() creates the load editors on demand and adds them as
    // tabs.
    m_loadTabs = new QTabWidget(parent);

    // The connections come after all widgets exist, because the slots touch many of them;
    // showMacLoad(), for example, reaches the table, the graph and the amplitude inputs. Filling
    // the inputs above therefore runs no slot of this class.
    if (vox) {
        connect(m_loadType, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCasesInput::showIncrement);
        for (QCheckBox* box : m_loadCases)
            connect(box, &QCheckBox::toggled, this, &LoadCasesInput::loadCaseChanged);
    }
    if (ld) {
        connect(m_experiment, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &LoadCasesInput::experimentChanged);
        connect(m_loadType, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCasesInput::showMacLoad);
        connect(m_deformation, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCasesInput::showMacLoad);
        // Qt calls slots in the order they were connected, and that order matters here.
        // computeChanged() first sets the sequence length to 1 for a single step, and only then
        // does numStepsChanged() read the length and rebuild the tabs.
        connect(m_timeStepMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &LoadCasesInput::computeChanged);
        connect(m_timeStepMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &LoadCasesInput::numStepsChanged);
        connect(m_sequenceLength, qOverload<int>(&QSpinBox::valueChanged), this, &LoadCasesInput::numStepsChanged);
        connect(m_table, &DistributionTableWidget::cellChanged, this, &LoadCasesInput::updateGraph);
        connect(m_shape, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCasesInput::preShapeChanged);
        connect(m_apply, &QPushButton::clicked, this, &LoadCasesInput::preToTable);
        connect(m_direction, qOverload<int>(&QComboBox::currentIndexChanged), this, &LoadCasesInput::loadDirChanged);
    }
    if (!af)
        connect(m_thermal, &QCheckBox::stateChanged, this, &LoadCasesInput::computeTemp);
    if (group)
        group->add(this);
}

LoadCasesInput::~LoadCasesInput()
{
    // The rows of the other mode were never laid out, so no widget owns them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_thermal, m_temperature, m_voigt, m_reuss, m_moriTanaka})
        if (w && !w->parent())
            delete w;
}

bool LoadCasesInput::complexLoad() const
{
    // Compares the stored key and not the label, so the label "Complex Load Experiment" can be
    // reworded without changing the behaviour.
    return m_experiment->getCurrentKey() == QLatin1String("ComplexLoad");
}

bool LoadCasesInput::timeSeries() const
{
    // Index 0 is "One Step"; every other index counts as a time series.
    return m_timeStepMode->currentIndex() != 0;
}

int LoadCasesInput::loadCount() const
{
    // The spin box counts only for a time series. With a single step the result is 1 even if the
    // box still holds another number, for example after reading settings.
    return timeSeries() ? m_sequenceLength->value() : 1;
}

// Builds the caption from two choices: Force with Large gives "Nominal Stress [GPa]", Force with
// Small gives "Stress [GPa]", and without Force the result is "Displacement Gradient [%]" or
// "Strain [%]". A missing input counts as not Force or not Large. Outside LD mode the load type
// keys are Strain and Stress, so the strain captions apply.
QString LoadCasesInput::loadHeader() const
{
    const bool force = m_loadType && m_loadType->getCurrentKey() == QLatin1String("Force");
    const bool large = m_deformation && m_deformation->getCurrentKey() == QLatin1String("Large");
    if (force)
        return large ? QStringLiteral("Nominal Stress [GPa]") : QStringLiteral("Stress [GPa]");
    return large ? QStringLiteral("Displacement Gradient [%]") : QStringLiteral("Strain [%]");
}

// Uses the rows from row to row + 13 of the caller's grid, so the next input must start at row +
// 14 or later. Rows 9 to 11 hold either the approximations or the thermal inputs, depending on
// m_af. The inputs not chosen get no parent here, which is the case the destructor handles.
void LoadCasesInput::addToLayout(QGridLayout* grid, int row, int column)
{
    m_experiment->addToLayout(grid, row, column);
    m_loadType->addToLayout(grid, row + 1, column);
    m_deformation->addToLayout(grid, row + 2, column);
    m_timeStepMode->addToLayout(grid, row + 3, column);
    m_sequenceLength->addToLayout(grid, row + 4, column);
    m_strainIncrement->addToLayout(grid, row + 5, column);
    m_stressIncrement->addToLayout(grid, row + 6, column);
    grid->addWidget(m_voxBox, row + 7, column, 1, 3);
    grid->addWidget(m_loadTabs, row + 8, column, 1, 3);
    if (m_af) {
        m_voigt->addToLayout(grid, row + 9, column);
        m_reuss->addToLayout(grid, row + 10, column);
        m_moriTanaka->addToLayout(grid, row + 11, column);
    } else {
        m_thermal->addToLayout(grid, row + 9, column);
        m_temperature->addToLayout(grid, row + 10, column);
    }
    auto* side = new QGridLayout;
    side->addWidget(m_ldBox, 0, 0);
    side->addWidget(m_bcBox, 0, 1);
    grid->addLayout(side, row + 12, column, 1, 3);
    grid->addWidget(m_tableTabs, row + 13, column, 1, 3);

    // Everything is hidden first and then shown by mode, so an input that no branch below mentions
    // stays hidden.
    for (DialogInput* input :
         std::initializer_list<DialogInput*>{m_experiment, m_loadType, m_deformation, m_timeStepMode, m_sequenceLength,
                                             m_strainIncrement, m_stressIncrement, m_thermal, m_temperature, m_voigt,
                                             m_reuss, m_moriTanaka})
        setShown(input, false);
    for (QWidget* w : std::initializer_list<QWidget*>{m_voxBox, m_loadTabs, m_ldBox, m_bcBox, m_tableTabs})
        w->setVisible(false);
    if (m_vox) {
        setShown(m_loadType, true);
        setShown(m_thermal, true);
        setShown(m_strainIncrement, true);
        m_voxBox->setVisible(true);
        // Brings the temperature row in line with the check box, since no state change has been
        // signalled at this point.
        computeTemp(m_thermal->checkState());
    }
    if (m_ld) {
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_experiment, m_deformation, m_timeStepMode,
                                                                       m_loadType, m_sequenceLength})
            setShown(input, true);
        // Must follow the loop above: for a uniaxial experiment it hides the time step mode and
        // the sequence length again, and it chooses between the load tabs and the table with its
        // direction and boundary boxes.
        experimentChanged();
    }
    if (m_af) {
        setShown(m_voigt, true);
        setShown(m_reuss, true);
        setShown(m_moriTanaka, true);
    }
}

std::vector<double> LoadCasesInput::tableColumn(int column) const
{
    std::vector<double> values;
    for (int r = 0; r < m_table->numberOfRows; ++r) {
        const QString text = m_table->getCellText(r, column);
        if (text.trimmed().isEmpty())
            break;
        values.push_back(text.toDouble());
    }
    return values;
}

// Replaces the whole table. The row count follows the longer of times and loads; a missing time or
// load leaves its cell empty, which ends that column for tableColumn(). Missing temperatures
// become "0.0", and temperatures beyond the last row are dropped.
void LoadCasesInput::fillTable(const std::vector<double>& times, const std::vector<double>& loads,
                               const std::vector<double>& temperatures)
{
    const std::size_t rows = std::max(times.size(), loads.size());
    {
        // Keeps cellChanged from reaching updateGraph() for single cells while the rows are half
        // filled. The inner scope ends the blocking before the one redraw after it.
        const QSignalBlocker blocker(m_table);
        m_table->setRowCount(static_cast<int>(rows));
        for (std::size_t i = 0; i < rows; ++i) {
            const int r = static_cast<int>(i);
            // Six significant digits are kept, so the table is a rounded copy: 1/3 becomes
            // 0.333333. write() stores the values from the cells, not the numbers passed in.
            m_table->setCellText(r, 0, i < times.size() ? QString::number(times[i], 'g', 6) : QString());
            m_table->setCellText(r, 1, i < loads.size() ? QString::number(loads[i], 'g', 6) : QString());
            m_table->setCellText(r, 2, i < temperatures.size() ? QString::number(temperatures[i], 'g', 6)
                                                               : QStringLiteral("0.0"));
        }
    }
    updateGraph();
}

// Writes by mode, not by visibility: in LD mode the table columns and the load editors are both
// stored, whichever experiment is selected. Thus the hidden experiment's input survives a save.
// Each push() is matched by a pop(1) so that later keys land at the right level.
void LoadCasesInput::write(SettingsMap& map)
{
    if (m_vox || m_ld)
        m_loadType->write(map);
    if (m_ld) {
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_experiment, m_deformation, m_timeStepMode,
                                                                       m_sequenceLength, m_direction, m_plane, m_angle,
                                                                       m_tangential})
            input->write(map);
        map.put(QStringLiteral("TimeSteps"), tableColumn(0));
        map.put(QStringLiteral("LoadSteps"), tableColumn(1));
        map.put(QStringLiteral("TemperatureSteps"), tableColumn(2));
        const int n = loadCount();
        // Groups are numbered from 1 ("LoadCase1") while m_loads counts from 0. Only the loads in
        // use are stored, and the size check covers the time before numStepsChanged() has created
        // any editor.
        for (int i = 1; i <= n && i <= static_cast<int>(m_loads.size()); ++i) {
            map.push(QStringLiteral("LoadCase") + QString::number(i));
            m_loads[static_cast<std::size_t>(i - 1)]->writeLoad(map);
            map.pop(1);
        }
        // The settings of the shape generator go to their own group. They only refill the dialog's
        // fields; the generated curve itself is stored above as table columns.
        map.push(QStringLiteral("GUI"));
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_shape, m_repetitions, m_amplitude,
                                                                       m_minimalAmplitude, m_length1, m_length2,
                                                                       m_steps})
            input->write(map);
        map.pop(1);
    }
    if (m_vox) {
        m_thermal->write(map);
        m_temperature->write(map);
        m_strainIncrement->write(map);
        m_stressIncrement->write(map);
        for (int i = 0; i < 6; ++i)
            map.put(QStringLiteral("LoadCaseEnabled") + QString::fromLatin1(kLoadCaseNames[i]),
                    m_loadCases[i]->isChecked(), QString());
    }
    if (m_af) {
        m_voigt->write(map);
        m_reuss->write(map);
        m_moriTanaka->write(map);
    }
}

void LoadCasesInput::read(SettingsMap& map)
{
    if (m_vox || m_ld)
        m_loadType->read(map);
    if (m_ld) {
        for (DialogInput* input :
             std::initializer_list<DialogInput*>{m_experiment, m_deformation, m_timeStepMode, m_sequenceLength,
                                                 m_direction})
            input->read(map);
        // Must run between reading the direction and reading plane and angle. It installs the
        // plane list of the direction, so that a stored "ZY" is among the choices, and it sets the
        // angle to 0, which would wipe a value read earlier.
        loadDirChanged();
        m_plane->read(map);
        m_angle->read(map);
        m_tangential->read(map);
        const auto times = map.getDoubleVector(QStringLiteral("TimeSteps"));
        const auto loads = map.getDoubleVector(QStringLiteral("LoadSteps"));
        const auto temperatures = map.getDoubleVector(QStringLiteral("TemperatureSteps"));
        // Makes the stored length look already known, so that numStepsChanged() neither resets
        // those editors nor jumps to the last tab. With a stored length of 3, the loads 0 to 2 all
        // fail the test i >= 3 and are kept.
        m_rememberedCount = m_sequenceLength->value();
        // Creates the missing editors and tabs; the loop below can only fill editors that already
        // exist in m_loads.
        numStepsChanged();
        const int n = loadCount();
        logDebug("loads = %d, index = %d.\n", n, m_timeStepMode->currentIndex());
        for (int i = 1; i <= n && i <= static_cast<int>(m_loads.size()); ++i) {
            map.push(QStringLiteral("LoadCase") + QString::number(i));
            m_loads[static_cast<std::size_t>(i - 1)]->readLoad(map);
            map.pop(1);
        }
        map.push(QStringLiteral("GUI"));
        for (DialogInput* input : std::initializer_list<DialogInput*>{m_shape, m_repetitions, m_amplitude,
                                                                       m_minimalAmplitude, m_length1, m_length2,
                                                                       m_steps})
            input->read(map);
        map.pop(1);
        fillTable(times, loads, temperatures);
        // The slots are called directly because Qt signals a change only when a value differs from
        // the old one. If the file holds what the dialog already shows, no signal would refresh
        // labels and visibility.
        experimentChanged();
        computeChanged(m_timeStepMode->currentIndex());
        preShapeChanged();
        updateGraph();
    }
    if (m_vox) {
        m_thermal->read(map);
        m_temperature->read(map);
        m_strainIncrement->read(map);
        m_stressIncrement->read(map);
        // Each box whose state changes emits toggled and so runs loadCaseChanged() on a half-read
        // set. The call after the loop reports the final state, also when no box changed.
        for (int i = 0; i < 6; ++i)
            m_loadCases[i]->setChecked(
                map.getBool(QStringLiteral("LoadCaseEnabled") + QString::fromLatin1(kLoadCaseNames[i])));
        showIncrement(m_loadType->currentIndex());
        computeTemp(m_thermal->checkState());
        loadCaseChanged();
    }
    if (m_af) {
        m_voigt->read(map);
        m_reuss->read(map);
        m_moriTanaka->read(map);
    }
}

// Stops at the first problem, puts its text in message and returns false. When the result is true,
// this method itself has left message unchanged.
bool LoadCasesInput::check(QString& message)
{
    if (m_ld) {
        const int n = loadCount();
        // Compares each end time with the one before it. End times 1, 2, 2 fail at the last pair
        // because equal times are refused too. A single step has no neighbour to compare with.
        if (timeSeries() && n > 1)
            for (int i = 1; i < n && i < static_cast<int>(m_loads.size()); ++i)
                if (m_loads[static_cast<std::size_t>(i - 1)]->endTime()->getValue() >=
                    m_loads[static_cast<std::size_t>(i)]->endTime()->getValue()) {
                    message = QStringLiteral("The load step end times must strictly increase (time1<time2<..).");
                    return false;
                }
        for (int i = 0; i < n && i < static_cast<int>(m_loads.size()); ++i)
            if (!m_loads[static_cast<std::size_t>(i)]->checkLoad(message))
                return false;
    }
    if (m_af && m_moriTanaka->isChecked()) {
        // The names are compared with typeName(), so they must match it letter by letter. A newly
        // supported object type has to be added both here and to the message text.
        static const QStringList allowed{QStringLiteral("Sphere"), QStringLiteral("Ellipsoid"),
                                         QStringLiteral("ShortCircularFiber"), QStringLiteral("InfiniteCircularFiber")};
        // Looks at the objects of the whole structure and not at settings of this page, so the
        // result can change when the structure does. Null entries are skipped.
        for (const BaseTAD* object : TS::instance().getTADObjects())
            if (object && !allowed.contains(object->typeName())) {
                message = QStringLiteral("The Mori-Tanaka approximation works only for the types 'Sphere', "
                                         "'Ellipsoid', 'ShortCircularFiber' and 'InfiniteCircularFiber'.");
                return false;
            }
    }
    return true;
}

// Shows exactly one of the two increments. Index 1 is the stress choice; any other index,
// including -1 for no selection, falls back to the strain increment.
void LoadCasesInput::showIncrement(int index)
{
    setShown(m_stressIncrement, index == 1);
    setShown(m_strainIncrement, index != 1);
}

// Only VOX mode uses the temperature increment, so in other modes the slot leaves the row alone.
// Any state but Qt::Unchecked shows it.
void LoadCasesInput::computeTemp(int state)
{
    if (m_vox)
        setShown(m_temperature, state != Qt::Unchecked);
}

// Reports true only when all six boxes are checked, the condition the box's tooltip gives for an
// effective tensor. The signal goes out on every call, even if the result is the same as before.
void LoadCasesInput::loadCaseChanged()
{
    bool all = true;
    for (QCheckBox* box : m_loadCases)
        all = all && box->isChecked();
    emit allLoadCases(all);
}

// Switches between the two sets of widgets: the load tabs with step mode and sequence length, or
// the load table with direction and boundary boxes.
void LoadCasesInput::experimentChanged()
{
    if (!m_ld)
        return;
    const bool complex = complexLoad();
    m_loadTabs->setVisible(complex);
    setShown(m_timeStepMode, complex);
    setShown(m_sequenceLength, complex);
    m_ldBox->setVisible(!complex);
    m_bcBox->setVisible(!complex);
    m_tableTabs->setVisible(!complex);
    if (complex) {
        // The order matters: numStepsChanged() creates the editors, and computeChanged() then
        // hides or restores the times on them. The other way round, editors created here for the
        // first time would miss that step.
        numStepsChanged();
        computeChanged(m_timeStepMode->currentIndex());
    }
    // Still needed after the branch above, because only this call refreshes the table header and
    // units for a uniaxial experiment.
    showMacLoad();
}

// Index 0 is a single step: the length input disappears and the editors hide their times. Other
// indexes bring both back. It works on all editors in m_loads, including those that are not on a
// tab at the moment.
void LoadCasesInput::computeChanged(int index)
{
    if (index != 0) {
        setShown(m_sequenceLength, true);
        for (LoadLDWidget* load : m_loads)
            load->restoreTimes();
    } else {
        setShown(m_sequenceLength, false);
        {
            // Without the blocker, setValue(1) would start numStepsChanged() from inside this
            // slot. When the user changes the mode, numStepsChanged() runs next anyway. The former
            // length is not kept, so going back to a time series starts with one load.
            const QSignalBlocker blocker(m_sequenceLength);
            m_sequenceLength->setValue(1);
        }
        for (LoadLDWidget* load : m_loads)
            load->hideTimes();
    }
}

// Brings the editors and tabs in line with the sequence length. m_loads only grows, and
// removeTab() takes a page out without deleting it, so the same editors are reused when the tabs
// are rebuilt.
void LoadCasesInput::numStepsChanged()
{
    const int length = m_sequenceLength->value();
    logDebug("The number of load-steps is: %d (%d).\n", length, m_rememberedCount);
    // At least one editor is created whatever the length is, because the single-step branch below
    // uses m_loads.front().
    while (static_cast<int>(m_loads.size()) < std::max(length, 1)) {
        auto* load = new LoadLDWidget;
        load->reset();
        m_loads.push_back(load);
    }
    while (m_loadTabs->count() > 0)
        m_loadTabs->removeTab(0);
    if (timeSeries()) {
        for (int i = 0; i < length; ++i) {
            LoadLDWidget* load = m_loads[static_cast<std::size_t>(i)];
            // Loads added since the last call start fresh, even if an old editor is reused. Going
            // from 3 loads to 1 and then to 2 keeps the first load but resets the second, since 1
            // >= m_rememberedCount = 1.
            if (i >= m_rememberedCount)
                load->reset();
            m_loadTabs->addTab(load, QStringLiteral("Load ") + QString::number(i + 1));
        }
        // After an increase the newest load comes to the front, ready for input; after a decrease
        // the selection is left to the tab widget.
        if (length > m_rememberedCount && m_loadTabs->count() > 0)
            m_loadTabs->setCurrentIndex(m_loadTabs->count() - 1);
    } else {
        m_loadTabs->addTab(m_loads.front(), QStringLiteral("Load"));
    }
    // Must be set after the loop, which compares against the previous length to find the added
    // loads.
    m_rememberedCount = length;
    showMacLoad();
}

// Passes the load type and deformation on to whatever shows them: the editors of a complex
// experiment or the table header of a uniaxial one. Graph captions and amplitude units follow in
// both cases.
void LoadCasesInput::showMacLoad()
{
    if (!m_ld)
        return;
    const bool force = m_loadType->getCurrentKey() == QLatin1String("Force");
    if (complexLoad()) {
        // Covers all editors and not only those on tabs, so one that returns to a tab later
        // already has the current type.
        for (LoadLDWidget* load : m_loads) {
            load->setLoadType(force ? 1 : 0);
            load->setLargeDeformation(m_deformation->getCurrentKey() == QLatin1String("Large"));
        }
    } else {
        m_table->setHeaderLabels({QStringLiteral("Time [s]"), loadHeader(), QStringLiteral("Temp. Change [K]")});
    }
    updateGraph();
    const QString unit = force ? QStringLiteral("GPa") : QStringLiteral("%");
    m_amplitude->setUnit(unit, 1.0);
    m_minimalAmplitude->setUnit(unit, 1.0);
}

void LoadCasesInput::updateGraph()
{
    const auto times = tableColumn(0);
    const auto loads = tableColumn(1);
    GraphWidget::Curve points;
    // The columns can have different lengths while the user is typing, so only rows with both a
    // time and a load become points. Three times and two loads give two points.
    for (std::size_t i = 0; i < std::min(times.size(), loads.size()); ++i)
        points.push_back({times[i], loads[i]});
    m_graph->setAxisCaptions(true, QStringLiteral("Time [s]"), loadHeader());
    m_graph->clearCurves();
    m_graph->addCurve(points);
    m_graph->update();
}

// The first letter of each plane is the load direction and the second the axis towards which the
// angle may turn it, so the choices depend on the direction. The angle returns to 0 because an old
// value would refer to a plane that is no longer selected.
void LoadCasesInput::loadDirChanged()
{
    const QString direction = m_direction->getCurrentKey();
    const QString planes = direction == QLatin1String("Y")   ? QStringLiteral("YX;YZ")
                           : direction == QLatin1String("Z") ? QStringLiteral("ZX;ZY")
                                                             : QStringLiteral("XY;XZ");
    m_plane->setItems(planes, planes);
    m_angle->setValue(0.0);
}

// Sets the common labels and visibility first, then lets each shape change what differs. Without
// this start, leftovers of the previous shape, such as the descending length of the sawtooth,
// would stay visible.
void LoadCasesInput::preShapeChanged()
{
    setShown(m_repetitions, true);
    setShown(m_length2, false);
    setShown(m_minimalAmplitude, false);
    m_steps->setLabel(QStringLiteral("Steps per Repetition"));
    m_amplitude->setLabel(QStringLiteral("Amplitude"));
    const int shape = m_shape->currentIndex();
    // Linear and sine use one amplitude, so further values are dropped: {3, 5} becomes {3}. An
    // empty list becomes {0}, because the second argument of resize() fills only newly added
    // elements. The sawtooth keeps its list, as it takes one value per repetition.
    auto firstOnly = [this] {
        auto values = m_amplitude->getValues();
        values.resize(1, values.empty() ? 0.0 : values.front());
        m_amplitude->setValues(values);
    };
    if (shape == 0) {
        setShown(m_repetitions, false);
        m_length1->setLabel(QStringLiteral("Length"));
        m_steps->setLabel(QStringLiteral("Number of Steps"));
        m_amplitude->setLabel(QStringLiteral("Magnitude"));
        firstOnly();
    } else if (shape == 1) {
        m_length1->setLabel(QStringLiteral("Ascending Length"));
        setShown(m_length2, true);
        m_amplitude->setLabel(QStringLiteral("Amplitudes Max."));
        setShown(m_minimalAmplitude, true);
    } else {
        m_length1->setLabel(QStringLiteral("Repetition Length"));
        firstOnly();
    }
}

// Computes the curve for the chosen shape and replaces the table with it. On a missing amplitude
// or a wrong number of values it returns early and the table keeps its old content. Steps count
// from k = 1, so no row is written for time 0.
void LoadCasesInput::preToTable()
{
    std::vector<double> amplitude = m_amplitude->getValues();
    if (amplitude.empty())
        return;
    std::vector<double> minimum = m_minimalAmplitude->getValues();
    const int shape = m_shape->currentIndex();
    const std::size_t c = static_cast<std::size_t>(m_repetitions->value());
    const int d = m_steps->value();
    const double l1 = m_length1->getValue();
    const double l2 = m_length2->getValue();
    std::vector<double> times, loads;
    if (shape == 0) {
        // A straight ramp that reaches the full load at the last step. Length 10, magnitude 2 and
        // 4 steps give times 2.5, 5, 7.5, 10 and loads 0.5, 1, 1.5, 2. Multiplying the double by k
        // before dividing avoids an integer division.
        for (int k = 1; k <= d; ++k) {
            times.push_back(l1 * k / d);
            loads.push_back(amplitude[0] * k / d);
        }
    } else if (shape == 2) {
        const double pi = std::acos(-1.0);
        // One repetition is one full sine period of d steps and lasts l1. With d = 4 and amplitude
        // 2 the load peaks at 2 for k = 1 and at -2 for k = 3.
        for (int k = 1; k <= static_cast<int>(c) * d; ++k) {
            times.push_back(l1 * k / d);
            loads.push_back(amplitude[0] * std::sin(2.0 * pi * k / d));
        }
    } else {
        const QString tail = QStringLiteral(
            "\nIt is also possible to give only one value if all repetitions have the same amplitude.");
        if (amplitude.size() == 1)
            amplitude.assign(c, amplitude[0]);
        // After a single value has been repeated for each repetition, the list must have exactly c
        // entries, since the loop below reads one per repetition. The minimal amplitudes follow
        // the same rule.
        if (amplitude.size() != c) {
            messageBoxCritical(nullptr, QStringLiteral("Tensivar"),
                                QStringLiteral("The number of amplitude values does not agree with the number of "
                                               "repetitions.") +
                                    tail);
            return;
        }
        if (minimum.size() == 1)
            minimum.assign(c, minimum[0]);
        if (minimum.size() != c) {
            messageBoxCritical(nullptr, QStringLiteral("Tensivar"),
                                QStringLiteral("The number of minimal amplitude values does not agree with the "
                                               "number of repetitions.") +
                                    tail);
            return;
        }
        // With the leading 0 the curve starts from zero load: repetition j rises from minimum[j]
        // and falls to minimum[j + 1], so the end of one repetition is the start of the next.
        minimum.insert(minimum.begin(), 0.0);
        amplitude.insert(amplitude.begin(), 0.0);  // 1-based: amplitude[j + 1] is repetition j's maximum
        // p is the length of one repetition and rise the part of it spent ascending. Lengths 1 and
        // 3 give p = 4 and rise = 0.25.
        const double p = l1 + l2;
        const double rise = l1 / p;
        for (int k = 1; k <= static_cast<int>(c) * d; ++k) {
            // Using k - 1 keeps the last step of a repetition in that repetition: with d = 4, k =
            // 4 gives j = 0 and k = 5 gives j = 1.
            const std::size_t j = static_cast<std::size_t>((k - 1) / d);
            times.push_back(p * k / d);
            double phase = static_cast<double>(k) / d;
            // The comparison is strict for the same reason: the last step keeps phase 1 and lands
            // on the repetition's minimum, where phase 0 would restart the rise.
            while (phase > 1.0)
                phase -= 1.0;
            // With lengths 1 and 3, d = 4, maximum 10 and minimum 2, the first repetition gives
            // 10, 7.33, 4.67 and 2. The peak itself is a row only if a step falls on it, as k = 1
            // does here. A descending length of 0 gives rise = 1, so the falling branch with its
            // division by 1 - rise is not reached.
            if (phase <= rise)
                loads.push_back(minimum[j] + (amplitude[j + 1] - minimum[j]) * phase / rise);
            else
                loads.push_back(minimum[j + 1] + (amplitude[j + 1] - minimum[j + 1]) * (1.0 - phase) / (1.0 - rise));
        }
    }
    // The empty temperature list makes every row show "0.0", so temperature changes typed in
    // before are replaced as well.
    fillTable(times, loads, {});
}

}  // namespace tessaro
