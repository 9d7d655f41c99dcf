/*
 * Builds a three-tab Qt dialog for the options of a Fluent run and exchanges its values with a
 * SettingsMap. The caller kind and the physics given at construction pick the command name and the
 * widgets on show, and the kind also decides which keys are read and written. Every variant
 * creates the full set of widgets and hides the ones it does not need, so slots and map methods
 * can use them without null checks. Pressure is stored in pascal but shown in a chosen unit, so
 * m_pressureUnit has to match the text in pressureEdit at all times.
 */
#include "modules/export/gui/dialogs/EmitrexFluentSolverOptionDLG.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "core/text/TextFormat.h"
#include "gui/inputs/DoubleInput.h"
#include "modules/export/gui/dialogs/ComboSelection.h"
#include "modules/materialdb/panels/PhysicsInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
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

// Pascal per unit, in the order of the entries in pressureUnitBox: Pa, Bar, mBar. Multiplying
// turns a shown value into pascal and dividing turns it back, so 2 Bar is 200000. A new unit needs
// an entry in both places and a wider range check in slotPressureUnitChanged.
const double kPressureFactors[3] = {1.0, 100000.0, 100.0};

// Shared by every instance for the program's run.
QString& rememberedFolder()
{
    // Created empty on the first call and handed out by reference, so callers assign to it
    // directly. Being empty is how browseClicked recognises that no folder has been chosen yet.
    static QString folder;
    return folder;
}

// The project folder that was current when the remembered folder was last reset. browseClicked
// compares against it to notice a change of project.
QString& lastProjectFolder()
{
    static QString folder;
    return folder;
}

// Formats with six significant digits, so 101325.4 becomes "101325". Since writeToMap parses the
// text of the edits, that rounded value is also what gets stored.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Without a range the validator admits negative numbers too, unlike the one on the accuracy edit.
// The edit owns it.
QLineEdit* anyDoubleEdit()
{
    auto* edit = new QLineEdit;
    edit->setValidator(new QDoubleValidator(edit));
    return edit;
}

using detail::selectIndex;

// Check box states go into the map as 1 or 0 and are read back with getBool.
int flag(bool b)
{
    return b ? 1 : 0;
}

}  // namespace

// Both members are set before the body runs, because building the widgets and naming the command
// depend on them. Loading the settings comes before the final resize so that the size hint is
// taken from the filled dialog.
EmitrexFluentSolverOptionDLG::EmitrexFluentSolverOptionDLG(int callerKind, int physics)
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
    , m_callerKind(callerKind)
    , m_physics(physics)
{
    setWindowTitle(QStringLiteral("Fluent Solver Options"));
    createButtons();
    loadCurrentSettings();
    resize(sizeHint());
}

EmitrexFluentSolverOptionDLG::~EmitrexFluentSolverOptionDLG() = default;

// The physics matters for kind 0 alone: kind 0 with physics 1 gives "Emitrex:FluentHeat", while
// kind 1 gives "Hydrelo:SolveFluent" for any physics. An unknown kind yields an empty name.
QString EmitrexFluentSolverOptionDLG::commandName()
{
    switch (m_callerKind) {
    case 0:
        return m_physics != 0 ? QStringLiteral("Emitrex:FluentHeat") : QStringLiteral("Emitrex:FluentFlow");
    case 1:
        return QStringLiteral("Hydrelo:SolveFluent");
    case 2:
        return QStringLiteral("Caldovar:SolveFluent");
    default:
        return QString();
    }
}

// The order is pages first, then hiding, then connecting. With the connections made last, the
// initial selections set while building the pages do not run any slot; the states that depend on
// settings are established later by readFromMap.
QLayout* EmitrexFluentSolverOptionDLG::buildWidgets()
{
    auto* layout = new QGridLayout;
    auto* tabs = new QTabWidget;
    layout->addWidget(tabs, 0, 0);

    auto* materialsPage = new QWidget;
    auto* materialsGrid = new QGridLayout(materialsPage);
    const bool flow = !heat();
    // The panel's switches follow the physics: two of them are on for flow and one is on for heat.
    materials = new PhysicsInput(&m_top, QStringLiteral("ConstituentMaterials"), false, flow, false, false, false,
                                 !flow, false, flow, false, false, false);
    materials->addToLayout(materialsGrid, 0, 0);
    materials->readMaterialDataBase();
    tabs->addTab(materialsPage, QStringLiteral("Constituent Materials"));
    tabs->addTab(buildSolverPage(), QStringLiteral("Solver"));
    tabs->addTab(buildGridPage(), QStringLiteral("Grid"));

    if (!exportKind()) {
        directionGroup->hide();
        inputFileGroup->hide();
    }
    // Hiding does not drop these settings. writeToMap still stores the solver type, the boundary
    // condition and the experiment values for heat, so what was loaded is carried along.
    if (heat()) {
        solverTypeLabel->hide();
        solverTypeBox->hide();
        experimentGroup->hide();
        tangentialGroup->hide();
    }
    if (exportKind()) {
        computationDirectionsGroup->hide();
        fileNameLabel->hide();
        fileNameEdit->hide();
        discardLabel->hide();
        discardBox->hide();
        // The first version entry is disabled instead of removed, because the entry's position is
        // the stored FluentVersion; removing it would shift 1 and 2 to 0 and 1. The flags stop the
        // user from picking it, while selecting it from code still works.
        if (heat()) {
            flowDirectionBox->hide();
            embeddedFrame->hide();
            // Journals for heat conduction need a newer release.
            if (auto* model = qobject_cast<QStandardItemModel*>(versionBox->model()))
                model->item(0)->setFlags(model->item(0)->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        } else {
            // The two direction boxes occupy the same grid cell, so one of them must be hidden in
            // each export variant.
            heatDirectionBox->hide();
        }
    }

    // This signal also fires for changes made from code, so readFromMap updates the binary box
    // through it. It stays silent when the index does not change.
    connect(meshFormatBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EmitrexFluentSolverOptionDLG::showBinaryBox);
    connect(inputFileBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EmitrexFluentSolverOptionDLG::showJbfButton);
    connect(browseButton, &QPushButton::clicked, this, &EmitrexFluentSolverOptionDLG::browseClicked);
    // The toggled signal hands its bool straight to setEnabled. When another button of the group
    // is chosen, this one reports false and its fields are disabled without extra code.
    connect(pressureDropButton, &QRadioButton::toggled, pressureEdit, &QWidget::setEnabled);
    connect(pressureDropButton, &QRadioButton::toggled, pressureUnitBox, &QWidget::setEnabled);
    connect(pressureUnitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EmitrexFluentSolverOptionDLG::slotPressureUnitChanged);
    connect(meanVelocityButton, &QRadioButton::toggled, meanVelocityEdit, &QWidget::setEnabled);
    connect(meanVelocityButton, &QRadioButton::toggled, velocityUnitLabel, &QWidget::setEnabled);
    // The casts give the list a single element type; a braced list mixing edits and labels would
    // not compile here.
    for (QWidget* w : {static_cast<QWidget*>(flowRateEdit), static_cast<QWidget*>(flowRateUnitLabel),
                       static_cast<QWidget*>(flowAreaEdit), static_cast<QWidget*>(areaUnitLabel)})
        connect(flowRateButton, &QRadioButton::toggled, w, &QWidget::setEnabled);
    // Boxel lengths can be edited while boxels are chosen. With voxels the lengths are given by
    // the structure and stay locked.
    for (DoubleInput* length : boxelLengths)
        connect(boxelsButton, &QRadioButton::toggled, length, &DoubleInput::setEnabled);
    return layout;
}

// Creates the widgets for all variants and leaves the hiding to buildWidgets, which therefore has
// to call this first. The page takes ownership of what is added to its grid.
QWidget* EmitrexFluentSolverOptionDLG::buildSolverPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    fileNameLabel = new QLabel(QStringLiteral("Result File Name (*.tsr)"));
    fileNameEdit = new QLineEdit;
    grid->addWidget(fileNameLabel, 0, 0);
    grid->addWidget(fileNameEdit, 0, 1);

    accuracyEdit = new QLineEdit;
    accuracyEdit->setValidator(new QDoubleValidator(0.0, 1000000.0, 20, accuracyEdit));
    grid->addWidget(new QLabel(QStringLiteral("Accuracy")), 1, 0);
    grid->addWidget(accuracyEdit, 1, 1);

    iterationsBox = new QSpinBox;
    // The range also acts on loaded values: setValue clamps, so a stored -5 shows up as 0.
    iterationsBox->setRange(0, 10000000);
    grid->addWidget(new QLabel(QStringLiteral("Maximal Iterations")), 2, 0);
    grid->addWidget(iterationsBox, 2, 1);

    versionBox = new QComboBox;
    versionBox->addItems({QStringLiteral("Fluent 6.2"), QStringLiteral("Fluent 6.3"),
                          QStringLiteral("Fluent 12 or Later")});
    grid->addWidget(new QLabel(QStringLiteral("Fluent Version")), 3, 0);
    grid->addWidget(versionBox, 3, 1);

    meshFormatBox = new QComboBox;
    // The position is stored as WriteNeutral, 0 for .msh and 1 for .neu, and showBinaryBox depends
    // on 0 being the Fluent mesh.
    meshFormatBox->addItems({QStringLiteral("Fluent Mesh (.msh)"), QStringLiteral("Gambit Neutral (.neu)")});
    grid->addWidget(new QLabel(QStringLiteral("Mesh Format")), 4, 0);
    grid->addWidget(meshFormatBox, 4, 1);

    binaryBox = new QCheckBox(QStringLiteral("Write Binary Files"));
    grid->addWidget(binaryBox, 5, 1);

    solverTypeLabel = new QLabel(QStringLiteral("Solver Type"));
    solverTypeBox = new QComboBox;
    solverTypeBox->addItems(
        {QStringLiteral("SIMPLE"), QStringLiteral("SIMPLEC"), QStringLiteral("PISO"), QStringLiteral("Coupled")});
    grid->addWidget(solverTypeLabel, 6, 0);
    grid->addWidget(solverTypeBox, 6, 1);

    // The three groups share one row of the page through this column, so hiding any of them lets
    // the others close up.
    auto* container = new QWidget;
    auto* column = new QVBoxLayout(container);
    column->setContentsMargins(0, 0, 0, 0);

    directionGroup = new QGroupBox(QStringLiteral("Direction"));
    auto* directionGrid = new QGridLayout(directionGroup);
    flowDirectionBox = new QComboBox;
    flowDirectionBox->addItems({QStringLiteral("Flow in X-direction"), QStringLiteral("Flow in Y-direction"),
                                QStringLiteral("Flow in Z-direction")});
    heatDirectionBox = new QComboBox;
    heatDirectionBox->addItems({QStringLiteral("Heat in X-direction"), QStringLiteral("Heat in Y-direction"),
                                QStringLiteral("Heat in Z-direction")});
    // Both boxes span the same cell on purpose, as one of them is shown at a time.
    directionGrid->addWidget(flowDirectionBox, 0, 0, 1, 2);
    directionGrid->addWidget(heatDirectionBox, 0, 0, 1, 2);
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    embeddedFrame = frame;
    auto* frameRow = new QHBoxLayout(frame);
    inFlowEdit = new QLineEdit;
    // Whole numbers from 0 to 100 can be typed. An edit left empty is written as 0, because toInt
    // returns 0 for text it cannot parse.
    inFlowEdit->setValidator(new QIntValidator(0, 100, inFlowEdit));
    outFlowEdit = new QLineEdit;
    outFlowEdit->setValidator(new QIntValidator(0, 100, outFlowEdit));
    frameRow->addWidget(new QLabel(QStringLiteral("Embedded: InFlow")));
    frameRow->addWidget(inFlowEdit);
    frameRow->addWidget(new QLabel(QStringLiteral("OutFlow")));
    frameRow->addWidget(outFlowEdit);
    directionGrid->addWidget(frame, 1, 0, 1, 2);
    column->addWidget(directionGroup);

    tangentialGroup = new QGroupBox(QStringLiteral("Boundary Conditions in Tangential Direction"));
    auto* tangentialRow = new QHBoxLayout(tangentialGroup);
    // Radio buttons exclude each other among siblings. The group box becomes the parent of this
    // pair and so keeps it independent of the experiment buttons, which sit in a box of their own.
    periodicButton = new QRadioButton(QStringLiteral("Periodic"));
    symmetricButton = new QRadioButton(QStringLiteral("Symmetric"));
    periodicButton->setChecked(true);
    tangentialRow->addWidget(periodicButton);
    tangentialRow->addWidget(symmetricButton);
    column->addWidget(tangentialGroup);

    inputFileGroup = new QGroupBox(QStringLiteral("Input file"));
    auto* inputGrid = new QGridLayout(inputFileGroup);
    inputFileBox = new QComboBox;
    inputFileBox->addItems(
        {QStringLiteral("Create permeability journal file"), QStringLiteral("Use user defined journal body file")});
    browseButton = new QPushButton(QStringLiteral("Browse..."));
    // Matches entry 0, which is selected at this point. The slot that normally switches the button
    // runs on a change of index and so would not set this first state.
    browseButton->setEnabled(false);
    journalFileLabel = new QLabel(QStringLiteral(" "));
    inputGrid->addWidget(inputFileBox, 0, 0, 1, 4);
    inputGrid->addWidget(browseButton, 0, 4);
    inputGrid->addWidget(journalFileLabel, 1, 1, 1, 4);
    column->addWidget(inputFileGroup);
    grid->addWidget(container, 7, 0, 1, 2);

    computationDirectionsGroup = new QGroupBox(QStringLiteral("Computation Directions"));
    auto* directionsRow = new QHBoxLayout(computationDirectionsGroup);
    const char* const axes[3] = {"X", "Y", "Z"};
    // Index 0, 1, 2 stands for X, Y, Z here, in the keys of readFromMap and in the writes of
    // writeToMap; the three places must agree.
    for (int d = 0; d < 3; ++d) {
        directionBoxes[std::size_t(d)] = new QCheckBox(QLatin1String(axes[d]));
        directionsRow->addWidget(directionBoxes[std::size_t(d)]);
    }
    grid->addWidget(computationDirectionsGroup, 8, 0, 1, 2);

    experimentGroup = new QGroupBox(QStringLiteral("Experiment Input / Output"));
    auto* experimentGrid = new QGridLayout(experimentGroup);
    pressureDropButton = new QRadioButton(QStringLiteral("Pressure Drop"));
    pressureEdit = anyDoubleEdit();
    pressureUnitBox = new QComboBox;
    pressureUnitBox->addItems({QStringLiteral("Pa"), QStringLiteral("Bar"), QStringLiteral("mBar")});
    // The selected entry has to agree with m_pressureUnit, since loading and storing scale by that
    // member and do not ask the box.
    pressureUnitBox->setCurrentIndex(0);
    experimentGrid->addWidget(pressureDropButton, 0, 0);
    experimentGrid->addWidget(pressureEdit, 0, 1);
    experimentGrid->addWidget(pressureUnitBox, 0, 2);
    meanVelocityButton = new QRadioButton(QStringLiteral("Mean Velocity"));
    meanVelocityEdit = anyDoubleEdit();
    velocityUnitLabel = new QLabel(QStringLiteral("m/s"));
    experimentGrid->addWidget(meanVelocityButton, 1, 0);
    experimentGrid->addWidget(meanVelocityEdit, 1, 1);
    experimentGrid->addWidget(velocityUnitLabel, 1, 2);
    flowRateButton = new QRadioButton(QStringLiteral("Flow Rate"));
    flowRateEdit = anyDoubleEdit();
    flowRateUnitLabel = new QLabel(QStringLiteral("l/min on Flow Area"));
    flowAreaEdit = anyDoubleEdit();
    areaUnitLabel = new QLabel(unitMarkupToText(QStringLiteral("[cm%pow2]")));
    experimentGrid->addWidget(flowRateButton, 2, 0);
    experimentGrid->addWidget(flowRateEdit, 2, 1);
    experimentGrid->addWidget(flowRateUnitLabel, 2, 2);
    experimentGrid->addWidget(flowAreaEdit, 2, 3);
    experimentGrid->addWidget(areaUnitLabel, 2, 4);
    grid->addWidget(experimentGroup, 9, 0, 1, 2);

    discardLabel = new QLabel(QStringLiteral("Discard Temporary Files"));
    discardBox = new QCheckBox;
    grid->addWidget(discardLabel, 10, 0);
    grid->addWidget(discardBox, 10, 1);
    grid->setRowStretch(11, 1);
    return page;
}

// The voxel length in the caption is fetched once, while the page is built. The three length
// inputs belong to the m_grid group, so they are loaded and stored together through it rather than
// one by one.
QWidget* EmitrexFluentSolverOptionDLG::buildGridPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    voxelsButton =
        new QRadioButton(QStringLiteral("Voxels with side length ") + lengthToText(TS::instance().getVoxelLength()));
    boxelsButton = new QRadioButton(QStringLiteral("Boxels with"));
    // A starting choice that readFromMap replaces. No slot runs, as the connections are made after
    // the pages are built.
    boxelsButton->setChecked(true);
    grid->addWidget(voxelsButton, 0, 0, 1, 3);
    grid->addWidget(boxelsButton, 1, 0, 1, 3);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int d = 0; d < 3; ++d) {
        const QString axis = QLatin1String(axes[d]);
        // The settings key is composed from the axis, for example "BoxelLengthY" for d = 1.
        // Passing m_grid to the input is what ties it to the group's read and write.
        auto* length = new DoubleInput(&m_grid, QStringLiteral("Length ") + axis, QStringLiteral("BoxelLength") + axis,
                                       QStringLiteral("m"), QString(), QStringLiteral("min0.0"));
        length->indent = 1;
        boxelLengths[std::size_t(d)] = length;
    }
    m_grid.addToLayout(grid, 2, 0);
    grid->setRowStretch(5, 1);
    return page;
}

// Signals are already connected when values are set here, so several assignments run slots as a
// side effect. The explicit calls that follow them cover the cases in which a signal stays silent
// because nothing changed.
bool EmitrexFluentSolverOptionDLG::readFromMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    if (!exportKind()) {
        const char* const keys[3] = {"DirectionEnabledX", "DirectionEnabledY", "DirectionEnabledZ"};
        for (int d = 0; d < 3; ++d)
            directionBoxes[std::size_t(d)]->setChecked(map.getBool(QLatin1String(keys[d]), false));
        fileNameEdit->setText(map.getString(QStringLiteral("FileName"), QString()));
        discardBox->setChecked(map.getBool(QStringLiteral("DiscardTemporaryFiles"), false));
    } else {
        selectIndex(flowDirectionBox, map.getInt(QStringLiteral("FlowDirection"), 0));
        selectIndex(heatDirectionBox, map.getInt(QStringLiteral("HeatDirection"), 0));
        inFlowEdit->setText(QString::number(map.getInt(QStringLiteral("InFlowLength"), 0)));
        outFlowEdit->setText(QString::number(map.getInt(QStringLiteral("OutFlowLength"), 0)));
        // The path is read before the box is switched. A change to entry 0 runs showJbfButton,
        // which clears the path, and the label is refreshed last so that it shows whatever
        // remains.
        m_journalBodyFile = map.getString(QStringLiteral("JournalBodyFileName"), QString());
        selectIndex(inputFileBox, map.getInt(QStringLiteral("UserJBFEnabled"), 0));
        updateJournalLabel();
    }

    const bool periodic = map.getBool(QStringLiteral("IsPeriodic"), false);
    periodicButton->setChecked(periodic);
    // The checked button of an exclusive pair cannot be unchecked directly, so both calls are
    // needed: whichever one passes true makes the switch.
    symmetricButton->setChecked(!periodic);
    selectIndex(versionBox, map.getInt(QStringLiteral("FluentVersion"), 0));
    selectIndex(meshFormatBox, map.getInt(QStringLiteral("WriteNeutral"), 0));
    selectIndex(solverTypeBox, map.getInt(QStringLiteral("SolverType"), 0));
    binaryBox->setChecked(map.getBool(QStringLiteral("WriteBinary"), false));
    accuracyEdit->setText(number(map.getDouble(QStringLiteral("Accuracy"), 0.0)));
    iterationsBox->setValue(map.getInt(QStringLiteral("NumberOfMaxSteps"), 0));

    // The unit chosen in the dialog stays; the map holds pascal.
    pressureEdit->setText(
        number(map.getDouble(QStringLiteral("PressureDifference"), 0.0) / kPressureFactors[m_pressureUnit]));
    meanVelocityEdit->setText(number(map.getDouble(QStringLiteral("MeanVelocity"), 0.0)));
    flowRateEdit->setText(number(map.getDouble(QStringLiteral("FlowRate"), 0.0)));
    flowAreaEdit->setText(number(map.getDouble(QStringLiteral("FlowArea"), 0.0)));
    toggleExperimentInput(map.getString(QStringLiteral("ExperimentIO"), QString()));

    // "Grid" is nested inside "SolverData", which is why a single pop(2) at the end leaves both
    // levels.
    map.push(QStringLiteral("Grid"));
    m_grid.read(map);
    const bool boxels = map.getBool(QStringLiteral("UseBoxels"), false);
    boxelsButton->setChecked(boxels);
    voxelsButton->setChecked(!boxels);
    // For voxels the lengths just read are replaced by the voxel length, so the locked fields show
    // the size that applies. This must follow m_grid.read, which would otherwise overwrite it.
    if (!boxels)
        for (DoubleInput* length : boxelLengths)
            length->setValue(TS::instance().getVoxelLength());
    // The toggle signal does not fire when the button already had this state.
    for (DoubleInput* length : boxelLengths)
        length->setEnabled(boxels);
    // The material group is read at the level the caller passed in, so both sections have to be
    // left before m_top.read.
    map.pop(2);

    m_top.read(map);
    return true;
}

// Mirrors readFromMap key by key. Each kind writes its own set of keys and leaves those of the
// other kind in the map as they are.
bool EmitrexFluentSolverOptionDLG::writeToMap(SettingsMap& map)
{
    map.push(QStringLiteral("SolverData"));
    if (!exportKind()) {
        map.put(QStringLiteral("DirectionEnabledX"), flag(directionBoxes[0]->isChecked()));
        map.put(QStringLiteral("DirectionEnabledY"), flag(directionBoxes[1]->isChecked()));
        map.put(QStringLiteral("DirectionEnabledZ"), flag(directionBoxes[2]->isChecked()));
        map.put(QStringLiteral("FileName"), fileNameEdit->text());
        map.put(QStringLiteral("DiscardTemporaryFiles"), flag(discardBox->isChecked()));
    } else {
        map.put(QStringLiteral("FlowDirection"), flowDirectionBox->currentIndex());
        map.put(QStringLiteral("HeatDirection"), heatDirectionBox->currentIndex());
        map.put(QStringLiteral("InFlowLength"), inFlowEdit->text().toInt());
        map.put(QStringLiteral("OutFlowLength"), outFlowEdit->text().toInt());
        map.put(QStringLiteral("UserJBFEnabled"), inputFileBox->currentIndex());
        // The full path is stored from the member, as the label may hold a shortened form.
        map.put(QStringLiteral("JournalBodyFileName"), m_journalBodyFile);
    }
    map.put(QStringLiteral("IsPeriodic"), flag(periodicButton->isChecked()));
    map.put(QStringLiteral("FluentVersion"), versionBox->currentIndex());
    map.put(QStringLiteral("WriteNeutral"), meshFormatBox->currentIndex());
    map.put(QStringLiteral("WriteBinary"), flag(binaryBox->isChecked()));
    map.put(QStringLiteral("SolverType"), solverTypeBox->currentIndex());
    // Text that is not a number is written as 0.
    map.put(QStringLiteral("Accuracy"), accuracyEdit->text().toDouble());
    map.put(QStringLiteral("NumberOfMaxSteps"), iterationsBox->value());

    // With none of the three buttons checked, the key is not written and the map keeps its earlier
    // value. The numbers below are stored whichever mode is chosen, so switching modes does not
    // lose them.
    if (pressureDropButton->isChecked())
        map.put(QStringLiteral("ExperimentIO"), QStringLiteral("PressureDrop"));
    else if (meanVelocityButton->isChecked())
        map.put(QStringLiteral("ExperimentIO"), QStringLiteral("MeanVelocity"));
    else if (flowRateButton->isChecked())
        map.put(QStringLiteral("ExperimentIO"), QStringLiteral("FlowRate"));
    map.put(QStringLiteral("MeanVelocity"), meanVelocityEdit->text().toDouble());
    // Converts the shown value to pascal: 2.5 with Bar selected is stored as 250000, and
    // readFromMap divides by the same factor to show 2.5 again.
    map.put(QStringLiteral("PressureDifference"), pressureEdit->text().toDouble() * kPressureFactors[m_pressureUnit]);
    map.put(QStringLiteral("FlowRate"), flowRateEdit->text().toDouble());
    map.put(QStringLiteral("FlowArea"), flowAreaEdit->text().toDouble());

    map.push(QStringLiteral("Grid"));
    m_grid.write(map);
    // Has to be written before the pop, because readFromMap looks for this key inside "Grid".
    map.put(QStringLiteral("UseBoxels"), boxelsButton->isChecked());
    map.pop(2);

    m_top.write(map);
    return true;
}

// Asks the panel directly instead of going through m_top, so none of the solver or grid values are
// written.
void EmitrexFluentSolverOptionDLG::writeMaterialsToMap(SettingsMap& map)
{
    materials->dialogToMap(map);
}

// Inputs of the material group are checked first, and the first failure ends the check, so message
// describes one problem at a time. The text is cleared up front to drop that of an earlier
// attempt.
bool EmitrexFluentSolverOptionDLG::checkInputs()
{
    message.clear();
    if (!m_top.check(message))
        return false;
    // A file is needed for the user defined entry alone, and isFile turns down directories as well
    // as missing paths. For kinds whose input group is hidden, this class never moves the box from
    // entry 0, so the test does not apply.
    if (inputFileBox->currentIndex() != 0
        && (m_journalBodyFile.isEmpty() || !QFileInfo(m_journalBodyFile).isFile())) {
        message = QStringLiteral(
            "Choose an input journal body file or switch to 'create permeability journal file.");
        return false;
    }
    return true;
}

bool EmitrexFluentSolverOptionDLG::applySettings()
{
    materials->applyConstituentMaterials();
    return true;
}

// Leaving the user defined entry forgets the chosen file. Switching to it and back therefore
// requires browsing again, and checkInputs will not see a stale path.
void EmitrexFluentSolverOptionDLG::showJbfButton(int index)
{
    if (index == 1) {
        browseButton->setEnabled(true);
        return;
    }
    browseButton->setEnabled(false);
    m_journalBodyFile.clear();
    journalFileLabel->clear();
}

// Binary output goes with the Fluent mesh format at index 0. Disabling the box keeps its tick, and
// writeToMap stores that tick regardless.
void EmitrexFluentSolverOptionDLG::showBinaryBox(int index)
{
    binaryBox->setEnabled(index == 0);
}

// Selects the button for the mode and sets the state of all eight dependent widgets. An unknown or
// empty mode matches nothing: the checked button stays as it is and every field is disabled.
void EmitrexFluentSolverOptionDLG::toggleExperimentInput(QString mode)
{
    const bool pressure = mode == QStringLiteral("PressureDrop");
    const bool velocity = mode == QStringLiteral("MeanVelocity");
    const bool rate = mode == QStringLiteral("FlowRate");
    if (pressure)
        pressureDropButton->setChecked(true);
    else if (velocity)
        meanVelocityButton->setChecked(true);
    else if (rate)
        flowRateButton->setChecked(true);
    // Set explicitly even though toggled is connected to the same widgets, because that signal
    // does not fire when the button already had the requested state, for instance when the same
    // mode is loaded twice.
    pressureEdit->setEnabled(pressure);
    pressureUnitBox->setEnabled(pressure);
    meanVelocityEdit->setEnabled(velocity);
    velocityUnitLabel->setEnabled(velocity);
    flowRateEdit->setEnabled(rate);
    flowRateUnitLabel->setEnabled(rate);
    flowAreaEdit->setEnabled(rate);
    areaUnitLabel->setEnabled(rate);
}

// Starts the file dialog in the folder of the last choice for as long as the project stays the
// same. Cancelling keeps the current journal file.
void EmitrexFluentSolverOptionDLG::browseClicked()
{
    const QString project = getProjectFolder();
    // On first use, or after a change of project, browsing begins in the project folder. Both
    // folders are updated together so that the next call compares against the right project.
    if (rememberedFolder().isEmpty() || project != lastProjectFolder()) {
        rememberedFolder() = project;
        lastProjectFolder() = project;
    }
    const QString chosen = QFileDialog::getOpenFileName(
        this, QStringLiteral("Load journal body file"), rememberedFolder(),
        QStringLiteral("Journal Body File (*.jbf);; Journal Body File (*.jou);; Journal Body File (*.*)"), nullptr,
        QFileDialog::DontResolveSymlinks);
    if (chosen.isEmpty())
        return;
    m_journalBodyFile = chosen;
    // Only the starting folder moves; the noted project folder is unchanged, so the next browse in
    // this project opens here.
    rememberedFolder() = QFileInfo(chosen).absolutePath();
    updateJournalLabel();
}

// Rewrites the shown number so that the physical pressure stays the same: 1.5 in Bar becomes 1.5 *
// 100000 / 100 = 1500 in mBar. Text that does not parse counts as 0.
void EmitrexFluentSolverOptionDLG::slotPressureUnitChanged(int index)
{
    // A combo box reports -1 when nothing is selected, so the range test protects the factor
    // lookup. An unchanged unit returns early and spares the text a needless rounding.
    if (index < 0 || index > 2 || index == m_pressureUnit)
        return;
    const double value = pressureEdit->text().toDouble() * kPressureFactors[m_pressureUnit] / kPressureFactors[index];
    pressureEdit->setText(number(value));
    // Updated last, because the conversion above still needs the factor of the old unit.
    m_pressureUnit = index;
}

// Keeps the end of a long path, where the file name is: a path of 50 characters is shown as "..."
// plus its last 35, while one of 35 or fewer appears whole. An empty path empties the label.
void EmitrexFluentSolverOptionDLG::updateJournalLabel()
{
    journalFileLabel->setText(m_journalBodyFile.size() > 35 ? QStringLiteral("...") + m_journalBodyFile.right(35)
                                                            : m_journalBodyFile);
}

}  // namespace tessaro
