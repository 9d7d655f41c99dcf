/*
 * Collects the settings of a capillary pressure run on three tabs and moves them between the
 * widgets and a SettingsMap. buildWidgets creates the pages, then connects their signals and calls
 * the slots once by hand to set the first state. modelChanged fits the wetting model to the
 * wettability, and curvMethodChanged fits the clipping inputs to the curvature method. Changes of
 * pressure, sides or curvature method lead to minPressureChanged, which recomputes the domain size
 * and the memory estimate. The structure held by TS feeds the estimate and the radius limits, and
 * it may be absent.
 */
#include "modules/twophase/dialogs/PcDialog.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/materialdb/panels/PhysicsInput.h"
#include "modules/materialdb/widgets/ContactAngleInput.h"
#include "modules/materialdb/widgets/WettingModelInput.h"
#include "solverrun/inputs/widgets/DoubleWithUnitInput.h"
#include "structure/grid/VG.h"
#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/predicates/Functor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// Stored words for the curvature methods, in the order of the entries of curvatureCombo. The
// position is the only link between the two: index 1 is written as TrueCurv_PB and found again by
// indexOf, so a new method must be added at the same place in both lists.
const QStringList& curvatureWords()
{
    static const QStringList words{QStringLiteral("Classic"), QStringLiteral("TrueCurv_PB"),
                                   QStringLiteral("TrueCurv")};
    return words;
}

// Stored words for the clipping methods, matched by position to the entries of clippingCombo in
// the same way.
const QStringList& clippingWords()
{
    static const QStringList words{QStringLiteral("ByRadius"), QStringLiteral("ByVoxelLength"),
                                   QStringLiteral("Manual")};
    return words;
}

// Greys out a single entry while the rest of the list stays usable. This relies on the
// QStandardItemModel a QComboBox has by default; with another kind of model, or an index without
// an item, nothing happens.
void setEntryEnabled(QComboBox* combo, int index, bool enabled)
{
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(enabled);
}

// Picks the largest unit that leaves a value of at least 1, in steps of 1024, and prints up to six
// significant digits. 1536 bytes become "1.5 KB", and 0 stays "0 B".
QString memoryText(double bytes)
{
    if (bytes < 1024.0)
        return QString::number(bytes, 'g', 6) + QStringLiteral(" B");
    if (bytes < 1048576.0)
        return QString::number(bytes / 1024.0, 'g', 6) + QStringLiteral(" KB");
    if (bytes < 1073741824.0)
        return QString::number(bytes / 1048576.0, 'g', 6) + QStringLiteral(" MB");
    return QString::number(bytes / 1073741824.0, 'g', 6) + QStringLiteral(" GB");
}

}  // namespace

PcDialog::PcDialog(QWidget* parent)
    : TDialog(parent ? parent : programMainWindow(), Qt::WindowFlags(), true, false)
{
    setWindowTitle(QStringLiteral("Capillary Pressure Wetting Parameters"));
    // These calls belong in this constructor and not in that of TDialog: while the base is being
    // built, virtual calls do not reach the overrides of this class.
    createButtons();
    loadCurrentSettings();
}

PcDialog::~PcDialog() = default;

QLayout* PcDialog::buildWidgets()
{
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File Name")), 0, 0);
    fileEdit = new QLineEdit;
    grid->addWidget(fileEdit, 0, 1);
    auto* tabs = new QTabWidget;
    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    materials = new PhysicsInput(&m_materialsGroup, QStringLiteral("ConstituentMaterials"), false, false, false, false,
                                 false, false, false, false, false, true, true);
    m_materialsGroup.addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("Constituent Materials"));
    // experimentPage and solverPage create the combos, boxes and buttons that the connections
    // below use. Both must run before the first connect, since the member pointers are set only
    // there.
    tabs->addTab(experimentPage(), QStringLiteral("Saturation Experiment"));
    tabs->addTab(solverPage(), QStringLiteral("Solver Parameters"));
    grid->addWidget(tabs, 1, 0, 1, 2);

    connect(modelCombo, &QComboBox::currentIndexChanged, this, &PcDialog::modelChanged);
    connect(selectRadii, &QCheckBox::stateChanged, this, &PcDialog::modelChanged);
    // The panel may come without a wettability choice. modelChanged makes the same test and then
    // treats the wettability as not chosen.
    if (materials->wettingModel && materials->wettingModel->modelBox())
        connect(materials->wettingModel->modelBox(), &QComboBox::currentIndexChanged, this, &PcDialog::modelChanged);
    connect(curvatureCombo, &QComboBox::currentIndexChanged, this, &PcDialog::curvMethodChanged);
    connect(minimalPressure, &QLineEdit::editingFinished, this, &PcDialog::minPressureChanged);
    connect(extendBox, &QCheckBox::toggled, this, &PcDialog::minPressureChanged);
    // Surface tension and contact angle enter the estimate, but their inputs are not connected to
    // it here. Recomputing on a change of tab brings the size and memory up to date when the user
    // comes back from the materials page.
    connect(tabs, &QTabWidget::currentChanged, this, &PcDialog::minPressureChanged);
    connect(findMaxButton, &QPushButton::clicked, this, &PcDialog::findMax);
    connect(writeTstBox, &QGroupBox::toggled, this, &PcDialog::writeTstChanged);
    // The widgets got their initial values before the connections existed, so no slot has run for
    // them yet. The direct calls set the enabled states and the labels.
    curvMethodChanged();
    minPressureChanged();
    minPressureChanged();
    modelChanged();
    return grid;
}

QWidget* PcDialog::experimentPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Wetting Model")), 1, 0);
    // The index of an entry is stored as Mode and is also compared as a plain number in
    // modelChanged and checkInputs: 0 is equilibrium, 1 and 2 are imbibition processes, 3 and 4
    // drainage, 5 incremental imbibition. Moving or inserting entries would change the meaning of
    // stored settings and break those tests.
    modelCombo = new QComboBox;
    modelCombo->addItems({QStringLiteral("Equilibrium State (Imbibition I)"),
                          QStringLiteral("Imbibition Process (WP-Reservoir, Imbibition II)"),
                          QStringLiteral("Imbibition Process w. NWP-Residual (WP-Reservoir, Imbibition III)"),
                          QStringLiteral("Drainage Process (NWP-Reservoir, Drainage  I)"),
                          QStringLiteral("Drainage Process w. WP-Residual (NWP-Reservoir, Drainage II)"),
                          QStringLiteral("Incremental Imbibition")});
    modelCombo->setCurrentIndex(3);
    modelCombo->setToolTip(QStringLiteral(
        "\nImbuvar uses the pore morphology method to determine\nthe capillary pressure curve, \nwhich is also known "
        "as pressure - saturation curve.\nWP is short for wetting phase.\nNWP is short for non-wetting phase.\n"
        "Imbibition I-III and Drainage I-II are algorithm names\nused in the 2012 users guide and other older "
        "documentation.\n"));
    grid->addWidget(modelCombo, 1, 1);
    closedPores = new BoolInput(
        &m_closedGroup, QStringLiteral("Ignore closed pores"), QStringLiteral("ConsiderClosedPorosity"),
        QStringLiteral("For all saturation computations only the open pores are filled with wetting or non-wetting "
                       "phase.\nOpen pores are connected to the inflow and outflow region.\nThe closed pores are "
                       "converted to pores without a fluid before the simulation.\nClosed pores are connected to the "
                       "inflow or outflow region.\n"));
    closedPores->addToLayout(grid, 2, 0);
    const QString extendTip = QStringLiteral(
        "Enlarges simulation domain artificially.\nImproves capillary pressure results at least down to desired "
        "value.");
    extendBox = new QCheckBox(QStringLiteral("Minimal Pressure of Interest [Pa]"));
    extendBox->setToolTip(extendTip);
    grid->addWidget(extendBox, 3, 0);
    minimalPressure = new DoubleWithUnitInput(QStringLiteral("Pressure Drop Increase"),
                                              QStringLiteral("MinimalPressure"), QStringLiteral("Pa"), extendTip,
                                              QStringLiteral("positive"));
    // Pa is the input's first unit already.
    minimalPressure->setUnits(QStringLiteral("bar;mBar;in H2O;psi"), QStringLiteral("100000;100;248.84;6894.757"));
    // Matches the unchecked state in which extendBox starts; from then on its toggled signal
    // switches the field.
    minimalPressure->setEnabled(false);
    auto* pressureRow = new QWidget;
    auto* pressureGrid = new QGridLayout(pressureRow);
    pressureGrid->setContentsMargins(0, 0, 0, 0);
    minimalPressure->addToLayout(pressureGrid, 0, 0);
    grid->addWidget(pressureRow, 3, 1, 1, 2);
    connect(extendBox, &QCheckBox::toggled, minimalPressure, &QWidget::setEnabled);
    grid->addWidget(new QLabel(QStringLiteral("Simulation Domain [Voxels]")), 4, 0);
    domainLabel = new QLabel(QStringLiteral("0x0x0"));
    grid->addWidget(domainLabel, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Estimated Required Memory:")), 5, 0);
    memoryLabel = new QLabel(QStringLiteral("0 MB"));
    grid->addWidget(memoryLabel, 5, 1);

    boundaryBox = new QGroupBox(QStringLiteral("Boundary Conditions"));
    auto* bGrid = new QGridLayout(boundaryBox);
    // The order of the sides is also the order of the six flags in the stored reservoir vectors.
    // It keeps the two sides of an axis together, so side / 2 gives the axis: Z- and Z+ are 4 and
    // 5, and both give 2.
    const char* const sides[6] = {"X-", "X+", "Y-", "Y+", "Z-", "Z+"};
    const char* const rows[3] = {"Wetting Phase Reservoir", "Non-Wetting Phase Reservoir", "Symmetric"};
    for (int r = 0; r < 3; ++r)
        bGrid->addWidget(new QLabel(QString::fromLatin1(rows[r])), r + 1, 0);
    for (int s = 0; s < 6; ++s) {
        bGrid->addWidget(new QLabel(QString::fromLatin1(sides[s])), 0, s + 1);
        // Each side needs a group of its own. The 18 radio buttons share one parent, and without
        // groups Qt would let only one of them be checked in the whole box instead of one per
        // side.
        auto* group = new QButtonGroup(boundaryBox);
        for (int r = 0; r < 3; ++r) {
            auto* button = new QRadioButton(boundaryBox);
            group->addButton(button, r);
            bGrid->addWidget(button, r + 1, s + 1);
            // Indexed by side first, then by row: 0 wetting reservoir, 1 non-wetting reservoir, 2
            // symmetric. Reading, writing, checking and the domain estimate all use these numbers.
            m_sides[std::size_t(s)][std::size_t(r)] = button;
        }
        m_sides[std::size_t(s)][2]->setChecked(true);
        // buttonClicked answers to the user only, not to setChecked. Code that sets the sides
        // itself must call minPressureChanged afterwards, as readFromMap does.
        connect(group, &QButtonGroup::buttonClicked, this, &PcDialog::minPressureChanged);
    }
    grid->addWidget(boundaryBox, 6, 0, 1, 3);
    grid->setRowStretch(7, 1);
    return page;
}

QWidget* PcDialog::solverPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    (new DoubleInput(&m_stepGroup, QStringLiteral("Step Size (Pore Radius)"), QStringLiteral("StepSize"),
                     QStringLiteral("Voxels"),
                     QStringLiteral("The capillary pressure is related to the pore radius by the\nYoung-Laplace "
                                    "formula. The algorithm will increase or decrease\nthe pore radius (and thus the "
                                    "cap. pressure) from step to step\nby this amount."),
                     QStringLiteral("positive")));
    m_stepGroup.addToLayout(grid, row, 0);
    // The group can take several rows, so the next free row is asked from it. This works only
    // after its inputs have been created and laid out.
    row += m_stepGroup.rowCount();
    selectRadii = new QCheckBox(QStringLiteral("Select Radii [Voxels]"));
    grid->addWidget(selectRadii, row, 0);
    auto* radii = new QWidget;
    auto* radiiRow = new QHBoxLayout(radii);
    radiiRow->setContentsMargins(0, 0, 0, 0);
    radiusMin = new QDoubleSpinBox;
    radiusMax = new QDoubleSpinBox;
    // One decimal is enough to hold the lower limit of 0.1 that is set later; with none, the spin
    // box would round that limit to 0.
    radiusMin->setDecimals(1);
    radiusMax->setDecimals(1);
    findMaxButton = new QPushButton(QStringLiteral("Find Max."));
    radiiRow->addWidget(radiusMin);
    radiiRow->addWidget(new QLabel(QStringLiteral("-")));
    radiiRow->addWidget(radiusMax);
    radiiRow->addWidget(findMaxButton);
    grid->addWidget(radii, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Curvature Method")), row, 0);
    curvatureCombo = new QComboBox;
    curvatureCombo->addItems({QStringLiteral("Classical Pore Morphology"), QStringLiteral("True Curvature, PB"),
                              QStringLiteral("True Curvature, SB")});
    grid->addWidget(curvatureCombo, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Clipping Method")), row, 0);
    clippingCombo = new QComboBox;
    clippingCombo->addItems({QStringLiteral("Automatic, by pore radius"), QStringLiteral("Automatic, by voxel length"),
                             QStringLiteral("Manual")});
    // Clipping by voxel length is the default here and also what readFromMap falls back to for an
    // unknown word.
    clippingCombo->setCurrentIndex(1);
    grid->addWidget(clippingCombo, row++, 1);
    new DoubleInput(&m_curvatureGroup, QStringLiteral("Curvature Clipping"), QStringLiteral("CurvatureClipValue"),
                    QStringLiteral("m"), QString(), QString());
    new BoolInput(&m_curvatureGroup, QStringLiteral("Save Curvature Files"), QStringLiteral("CurvatureFiles"),
                  QStringLiteral("Save additional files: .stl, .txt, .csv"));
    m_curvatureGroup.addToLayout(grid, row, 0);
    row += m_curvatureGroup.rowCount();
    // Unchecking a checkable group box disables its contents. The domain choice inside depends on
    // extendBox as well, which writeTstChanged takes care of.
    writeTstBox = new QGroupBox(QStringLiteral("Write Steps to .tst Files"));
    writeTstBox->setCheckable(true);
    auto* tstGrid = new QGridLayout(writeTstBox);
    changedOnly = new BoolInput(&m_tstGroup, QStringLiteral("Write Only Changed .tst"),
                                QStringLiteral("WriteChangedOnly"),
                                QStringLiteral("Depending on Inlet and step size, different steps might lead the same "
                                               ".tst file.\nThis writes only .tst files that differ from previous "
                                               "ones."));
    tstDomain = new ComboInput(&m_tstGroup, QStringLiteral("Domain"), QStringLiteral("TstDomain"),
                               QStringLiteral("Original;Extended"), QStringLiteral("Original;Extended"),
                               QStringLiteral("Select if Imbuvar writes only the original domain \n or the domain "
                                              "with extended inlet"));
    m_tstGroup.addToLayout(tstGrid, 0, 0);
    grid->addWidget(writeTstBox, row++, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Neighborhood Mode")), row, 0);
    neighborhoodCombo = new QComboBox;
    neighborhoodCombo->addItems({QStringLiteral("Face"), QStringLiteral("Face, Edge or Vertex")});
    neighborhoodCombo->setToolTip(
        QStringLiteral("Face: Connected components consist of voxels sharing faces\nFace, Edge or Vertex: Connected "
                       "components consist of voxels sharing faces, edges or vertices"));
    grid->addWidget(neighborhoodCombo, row++, 1);
    grid->setRowStretch(row, 1);
    return page;
}

bool PcDialog::readFromMap(SettingsMap& map)
{
    // The materials come before the mode because setting the mode runs modelChanged, which
    // replaces a mode that does not suit the wettability shown at that moment. A stored drainage
    // mode 3 would turn into 0 if the wettability still stood at its first entry.
    m_materialsGroup.read(map);
    m_stepGroup.read(map);
    m_curvatureGroup.read(map);
    fileEdit->setText(map.getString(QStringLiteral("FileName"), QString()));
    modelCombo->setCurrentIndex(map.getInt(QStringLiteral("Mode"), 0));
    const QString method = map.getString(QStringLiteral("CurvatureMethod"), QString());
    int methodIndex = int(curvatureWords().indexOf(method));
    // A word that is not in the list, including the empty default of a missing key, is logged and
    // read as the classic method, so the combo never ends up without a selection.
    if (methodIndex < 0) {
        logMessage("method value %s not known!\n", method.toLocal8Bit().constData());
        methodIndex = 0;
    }
    curvatureCombo->setCurrentIndex(methodIndex);
    const int clip = int(clippingWords().indexOf(map.getString(QStringLiteral("CurvatureClipMethod"), QString())));
    clippingCombo->setCurrentIndex(clip < 0 ? 1 : clip);
    m_closedGroup.read(map);
    extendBox->setChecked(map.getBool(QStringLiteral("ExtendDomain"), false));
    minimalPressure->read(map);
    // The words count neighbours of a voxel: 6 share a face, 26 share a face, edge or vertex.
    // Anything but "6", a missing key included, selects the second entry.
    neighborhoodCombo->setCurrentIndex(map.getString(QStringLiteral("NeighborhoodMode"), QString()) ==
                                               QLatin1String("6")
                                           ? 0
                                           : 1);
    const std::vector<bool> wetting = map.getBoolVector(QStringLiteral("WettingPhaseReservoir"));
    const std::vector<bool> nonWetting = map.getBoolVector(QStringLiteral("NonWettingPhaseReservoir"));
    // Both vectors need one flag per side, otherwise the loop would read past their end. On
    // failure the fields set above keep their new values, while the sides and everything after
    // them stay as they were.
    if (wetting.size() != 6 || nonWetting.size() != 6)
        return false;
    // Each side gets exactly one row. If both flags are set the wetting reservoir wins, and if
    // neither is set the side is symmetric.
    for (std::size_t s = 0; s < 6; ++s)
        m_sides[s][wetting[s] ? 0 : nonWetting[s] ? 1 : 2]->setChecked(true);
    writeTstBox->setChecked(map.getBool(QStringLiteral("WriteAllTstFiles"), true));
    tstDomain->setEnabled(extendBox->isChecked() && writeTstBox->isChecked());
    tstDomain->read(map);
    changedOnly->read(map);
    // Without a structure there is no upper limit for the radii, so their stored values are not
    // taken over. The ranges must be set before the values, because a spin box clamps to its
    // current range: a stored 150 in a structure 200 voxels long would be cut to the default
    // maximum of 99.99.
    if (const VG* vg = TS::instance().getVG()) {
        const double largest = double(std::max({vg->nx(), vg->ny(), vg->nz()}));
        radiusMin->setRange(0.1, largest);
        radiusMax->setRange(0.1, largest);
        selectRadii->setChecked(map.getBool(QStringLiteral("SaturationRadiusEnabled"), false));
        radiusMin->setValue(map.getDouble(QStringLiteral("SaturationRadiusMin"), 1.0));
        radiusMax->setValue(map.getDouble(QStringLiteral("SaturationRadiusMax"), 10.0));
    }
    // Setting the radio buttons by code does not emit buttonClicked, so the estimate has to be
    // refreshed by hand.
    minPressureChanged();
    return true;
}

bool PcDialog::writeToMap(SettingsMap& map)
{
    m_materialsGroup.write(map);
    m_stepGroup.write(map);
    m_curvatureGroup.write(map);
    map.put(QStringLiteral("FileName"), fileEdit->text());
    map.put(QStringLiteral("Mode"), modelCombo->currentIndex(), QString());
    map.put(QStringLiteral("CurvatureMethod"), curvatureWords().value(curvatureCombo->currentIndex()));
    map.put(QStringLiteral("CurvatureClipMethod"), clippingWords().value(clippingCombo->currentIndex()));
    m_closedGroup.write(map);
    map.put(QStringLiteral("ExtendDomain"), extendBox->isChecked());
    map.put(QStringLiteral("MinimalPressure"), minimalPressure->getValue(), QStringLiteral("Pa"));
    map.put(QStringLiteral("NeighborhoodMode"),
            neighborhoodCombo->currentIndex() == 0 ? QStringLiteral("6") : QStringLiteral("26"));
    // The row for symmetric sides is not stored; it follows from both flags being false. The group
    // of a side allows one checked button, so the two flags are never both true here.
    std::vector<bool> wetting(6), nonWetting(6);
    for (std::size_t s = 0; s < 6; ++s) {
        wetting[s] = m_sides[s][0]->isChecked();
        nonWetting[s] = m_sides[s][1]->isChecked();
    }
    map.put(QStringLiteral("WettingPhaseReservoir"), wetting);
    map.put(QStringLiteral("NonWettingPhaseReservoir"), nonWetting);
    map.put(QStringLiteral("WriteAllTstFiles"), writeTstBox->isChecked());
    // The domain choice precedes the changed-only switch in stored files,
    // although the box shows it below.
    tstDomain->write(map);
    changedOnly->write(map);
    map.put(QStringLiteral("SaturationRadiusEnabled"), selectRadii->isChecked());
    map.put(QStringLiteral("SaturationRadiusMin"), QString::number(radiusMin->value(), 'g', map.precision));
    map.put(QStringLiteral("SaturationRadiusMax"), QString::number(radiusMax->value(), 'g', map.precision));
    return true;
}

void PcDialog::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

bool PcDialog::checkInputs()
{
    message.clear();
    // Stops at the first group that refuses, so the message describes that group's problem and the
    // tests further down are not reached.
    for (InputGroup* group : {&m_materialsGroup, &m_stepGroup, &m_curvatureGroup})
        if (!group->check(message))
            return false;
    const int model = modelCombo->currentIndex();
    // The index is -1 when modelChanged has cleared the selection for lack of a wettability, so
    // this also catches a model that was never chosen.
    if (model < 0 || model > 5) {
        message = QStringLiteral("Wetting Model must one of: { Imbibition I, Imbibition II, Imbibition III, "
                                 "Drainage I, or Drainage II }\n");
        return false;
    }
    // The row is the second index of m_sides, 0 for the wetting and 1 for the non-wetting
    // reservoir. Models 0 and 5 are accepted without any reservoir side.
    const auto anySide = [this](int row) {
        for (std::size_t s = 0; s < 6; ++s)
            if (m_sides[s][std::size_t(row)]->isChecked())
                return true;
        return false;
    };
    if ((model == 3 || model == 4) && !anySide(1)) {
        message = QStringLiteral("For drainage at least one side has to be connected to the non-wetting phase "
                                 "reservoir.\n");
        return false;
    }
    if ((model == 1 || model == 2) && !anySide(0)) {
        message = QStringLiteral("For imbibition at least one side has to be connected to the wetting phase "
                                 "reservoir.\n");
        return false;
    }
    return true;
}

// Offers only the models that suit the wettability and then enables the inputs that the chosen
// model uses. It is the slot for the model, the wettability and the radius box, so it must give a
// consistent result whichever of them changed.
void PcDialog::modelChanged()
{
    const QComboBox* wettability =
        materials && materials->wettingModel ? materials->wettingModel->modelBox() : nullptr;
    const int choice = wettability ? wettability->currentIndex() : -1;
    {
        // setCurrentIndex below would emit currentIndexChanged and enter this slot again. The
        // inner braces end the blocking before the remaining inputs are updated.
        const QSignalBlocker blocker(modelCombo);
        const int current = modelCombo->currentIndex();
        const bool drainage = current == 3 || current == 4;
        for (int i = 0; i < 6; ++i) {
            const bool isDrainage = i == 3 || i == 4;
            // Wettability 0 leaves models 0, 1, 2 and 5, wettability 1 leaves 3 and 4, and any
            // other value disables all six. A current model that still fits is kept: with
            // wettability 1, model 4 stays and model 2 is replaced by 3.
            setEntryEnabled(modelCombo, i, choice == 0 ? !isDrainage : choice == 1 ? isDrainage : false);
        }
        if (choice == 0 && (current < 0 || drainage))
            modelCombo->setCurrentIndex(0);
        else if (choice == 1 && (current < 0 || !drainage))
            modelCombo->setCurrentIndex(3);
        else if (choice < 0)
            modelCombo->setCurrentIndex(-1);
    }
    if (choice < 0)
        return;
    const bool b = selectRadii->isChecked();
    const int model = modelCombo->currentIndex();
    // Disabling does not uncheck the sides. They are still stored, and they still count in the
    // domain estimate, while the equilibrium model is selected.
    boundaryBox->setEnabled(model != 0);
    // With the radius box checked, models 0 and 3 use both limits, model 4 only the lower one, and
    // models 1, 2 and 5 only the upper one.
    radiusMin->setEnabled(b && (model == 0 || model == 3 || model == 4));
    radiusMax->setEnabled(b && model != 4);
}

void PcDialog::curvMethodChanged()
{
    // Clipping applies to the two true curvature methods, so the classic one locks these inputs.
    // The estimate follows because the methods are counted with different bytes per voxel.
    const int method = curvatureCombo->currentIndex();
    clippingCombo->setEnabled(method == 1 || method == 2);
    m_curvatureGroup.setGUIMode(method == 0 ? Fixed : Active);
    minPressureChanged();
}

// Proposes the largest radius found in a distance map of the loaded structure. Without a
// structure, or when the map cannot be computed, the fields stay as they are.
void PcDialog::findMax()
{
    const VG* vg = TS::instance().getVG();
    if (!vg)
        return;
    NewDistanceMap<unsigned char> distances(getNumberOfThreads());
    if (!distances.compute(vg, {false, false, false}, NonZero<unsigned char>()))
        return;
    unsigned int largest = 0;
    for (std::int64_t i = 0; i < distances.size(); ++i)
        largest = std::max(largest, distances.at(std::uint64_t(i)));
    // The map values are squared distances, hence the root, and rounding up keeps the largest one
    // within the range. A largest value of 50 gives 7.07 and so a limit of 8.
    const double x = std::ceil(std::sqrt(double(largest)));
    // The new range comes before the value, or the old maximum could cut it. It also pulls a lower
    // limit that is now too large down to the new maximum.
    radiusMin->setRange(0.1, x);
    radiusMax->setRange(0.1, x);
    radiusMax->setValue(x);
}

// Computes the simulated size from the structure and the extension by the minimal pressure, then
// the memory for it. Without a structure the size is 0 x 0 x 0 and the memory 0 B.
void PcDialog::minPressureChanged()
{
    const VG* vg = TS::instance().getVG();
    std::array<double, 3> n{0.0, 0.0, 0.0};
    if (vg)
        n = {double(vg->nx()), double(vg->ny()), double(vg->nz())};
    // Extra voxels per non-wetting side, 0 unless the domain is extended; the test for p also
    // avoids a division by zero. With 0.0725 N/m, 60 degrees, 1000 Pa and voxels of 1e-6 m, 2 *
    // 0.0725 * 0.5 / 1000 is 7.25e-5 m or 72.5 voxels, cut to 72.
    double e = 0.0;
    const double p = minimalPressure->getValue();
    if (extendBox->isChecked() && vg && p != 0.0) {
        const double sigma = materials->surfaceTension ? materials->surfaceTension->getValue() : 0.0;
        const int id = materials->referenceContactAngleID();
        // An angle that is missing or does not parse as a number counts as 0 degrees, where the
        // cosine is 1.
        double theta = 0.0;
        if (id >= 0 && id < PhysicsInput::materialCount && materials->contactAngles[std::size_t(id)])
            theta = materials->contactAngles[std::size_t(id)]->wettingEdit()->text().toDouble();
        // Young-Laplace radius of the minimal pressure, in voxels.
        e = std::trunc(2.0 * sigma * std::cos(theta * M_PI / 180.0) / p / TS::instance().getVoxelLength());
    }
    // Only non-wetting reservoir sides grow the domain, and two of them on one axis add twice. A
    // cube of 200 voxels with e = 72 and only Z+ chosen becomes 200 x 200 x 272.
    for (std::size_t s = 0; s < 6; ++s)
        if (m_sides[s][1]->isChecked())
            n[s / 2] += e;
    domainLabel->setText(QString::number(qint64(n[0])) + QStringLiteral(" x ") + QString::number(qint64(n[1])) +
                         QStringLiteral(" x ") + QString::number(qint64(n[2])));
    // Counted in double because the product soon exceeds 32 bits. The 200 x 200 x 272 domain needs
    // 163200000 bytes with the classic method, shown as about 155.6 MB.
    const double bytes = (curvatureCombo->currentIndex() == 0 ? 15.0 : 25.0) * n[0] * n[1] * n[2];
    // The free memory is in KB, so the estimate is divided by 1024 to compare. Red is only a hint;
    // checkInputs does not refuse such a run.
    memoryLabel->setStyleSheet(double(availableMemoryKB()) > bytes / 1024.0 ? QStringLiteral("QLabel { color : green; }")
                                                                            : QStringLiteral("QLabel { color : red;   }"));
    memoryLabel->setText(memoryText(bytes));
    writeTstChanged();
}

void PcDialog::writeTstChanged()
{
    // The choice between original and extended domain matters only when the domain is extended and
    // steps are written. minPressureChanged ends with this call, so toggling extendBox updates it
    // too.
    tstDomain->setEnabled(extendBox->isChecked() && writeTstBox->isChecked());
}

}  // namespace tessaro
