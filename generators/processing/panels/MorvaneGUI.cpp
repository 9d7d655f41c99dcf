/*
 * Builds the Morvane panel, a chooser that switches between eleven pages, and the slots that turn
 * widget states into commands. A press on a page's run box reaches an action slot, which writes
 * the page's inputs to the shared current settings where it has any, creates a command and passes
 * it to runCommand. Options edited in dialogs are not written here. The material boxes are filled
 * in one place, so pages must be built first, then filled, and only then given their defaults.
 * Page, chooser key and run box share one number.
 */
#include "generators/processing/panels/MorvaneGUI.h"

#include "app/commands/Cmd.h"
#include "app/core/TS.h"
#include "app/generalcommands/InvertCmd.h"
#include "app/generalcommands/MakeEmptyGeometryCmd.h"
#include "app/generalcommands/dialogs/MakeEmptyGeometryDlg.h"
#include "core/settings/LengthValue.h"
#include "core/startup/SettingsStore.h"
#include "generators/processing/commands/AddBinderCmd.h"
#include "generators/processing/commands/CleanseCmd.h"
#include "generators/processing/commands/CompressCmd.h"
#include "generators/processing/commands/CropLayerCmd.h"
#include "generators/processing/commands/DilateCmd.h"
#include "generators/processing/commands/EmbedLayerCmd.h"
#include "generators/processing/commands/FlipXCmd.h"
#include "generators/processing/commands/FlipXYCmd.h"
#include "generators/processing/commands/FlipXZCmd.h"
#include "generators/processing/commands/FlipYCmd.h"
#include "generators/processing/commands/FlipYZCmd.h"
#include "generators/processing/commands/FlipZCmd.h"
#include "generators/processing/commands/MarkComponentsCmd.h"
#include "generators/processing/commands/MirrorLayerCmd.h"
#include "generators/processing/commands/ReScaleCmd.h"
#include "generators/processing/commands/ReassignIDCmd.h"
#include "generators/processing/commands/ReassignMaterialCmd.h"
#include "generators/processing/commands/ReassignMaterialOfIDCmd.h"
#include "generators/processing/commands/RepeatLayerCmd.h"
#include "generators/processing/commands/RotateLeftCmd.h"
#include "generators/processing/commands/RotateRightCmd.h"
#include "generators/processing/dialogs/BinderDialog.h"
#include "generators/processing/dialogs/MarkComponentsDlg.h"
#include "generators/processing/dialogs/ReassignMaterialDialog.h"
#include "generators/processing/dialogs/ReassignMaterialOfIDDialog.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/LengthLineEdit.h"
#include "gui/inputs/MaterialIcon.h"
#include "gui/inputs/UintInput.h"
#include "gui/mainwindow/widgets/GuiComboBox.h"
#include "solverrun/widgets/ComputationBox.h"
#include "structure/grid/VG.h"
#include "view/state/ColorOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>
#include <memory>

namespace tessaro {

namespace {

// One word serves as group box title, as first part of the settings keys and as module name for
// the commands, so changing it moves the stored keys too.
const QString kModule = QStringLiteral("Morvane");

// Builds the title anew from the structure's file name instead of extending the title on display.
void markModified()
{
    TS& core = TS::instance();
    core.setTitle(core.getStructureFileName() + QStringLiteral(" (modified)"));
}

// Common way out for the action slots. The run flag comes from the run box and is passed on
// unchanged; false stands for recording the command without running it. The caller owns the
// command and destroys it after this returns.
void runCommand(Cmd& cmd, bool run)
{
    Cmd::runInGui(cmd, run, kModule);
}

// The current settings under module, colon, command; popped on every way out.
class CommandKeys
{
public:
    // Pushes module and then command, so with "Dilate" a put of "Distance" lands on
    // Morvane:Dilate:Distance. The callers close the scope before they run their command, so that
    // the shared map is back at its former level by then.
    explicit CommandKeys(const QString& commandWord) : m_map(SettingsStore::instance().current)
    {
        m_map.push(kModule);
        m_map.push(commandWord);
    }
    // The count must equal the number of pushes in the constructor, or later lookups in the shared
    // map would start at the wrong level.
    ~CommandKeys() { m_map.pop(2); }
    // A copy would pop the same two levels a second time.
    CommandKeys(const CommandKeys&) = delete;
    CommandKeys& operator=(const CommandKeys&) = delete;
    SettingsMap& map() { return m_map; }

private:
    // Refers to the shared map itself, so what is put here stays in the settings after the guard
    // is gone.
    SettingsMap& m_map;
};

// Returns a box without entries and without parent: materialColorsChanged fills it, and the layout
// it is added to gives it a parent. A new material box must also be listed in materialBoxes, or it
// stays empty.
QComboBox* makeMaterialIdBox(const QString& toolTip = QString())
{
    auto* box = new QComboBox;
    QLabel probe(QStringLiteral("00"));
    const QFontMetrics metrics(probe.font());
    // Makes room for an icon with a two-digit ID, measured in the font that labels use, plus two
    // pixels of width.
    box->setIconSize(QSize(metrics.horizontalAdvance(QStringLiteral("00")) + 2, metrics.height()));
    box->setToolTip(toolTip);
    return box;
}

// Puts a blank label into the row and lets that row take the spare height, which keeps the inputs
// at the top of a page and the run box at the bottom.
QLabel* spacer(QGridLayout* grid, int row, int column, int span = 1)
{
    auto* label = new QLabel(QStringLiteral(" "));
    grid->addWidget(label, row, column, 1, span);
    grid->setRowStretch(row, 1);
    return label;
}

// The order must match the button arrays in loadRescaleDefaults and doReScale (rounded, strict,
// shrink), as both pair keyword and button by index.
const char* const kRescaleModes[3] = {"ROUND", "STRICT", "SHRINK"};

}  // namespace

MorvaneGUI::MorvaneGUI() : QGroupBox(kModule)
{
    createWidgets();
}

// Creates the run box of a page and files it under the page number, which has to lie within 0 to
// 10. The build methods connect runBoxes[page] afterwards, so this must be called before the
// connect. An empty text keeps the caption the box comes with.
ComputationBox* MorvaneGUI::makeRunBox(int page, const QString& text)
{
    auto* box = new ComputationBox(kModule);
    if (!text.isEmpty())
        box->setButtonText(text);
    runBoxes[static_cast<std::size_t>(page)] = box;
    return box;
}

// Lists the boxes that materialColorsChanged refills. The order is free, since indices are saved
// and restored by position within one call, but each pointer must be set, so this is usable only
// after the pages are built.
std::array<QComboBox*, 8> MorvaneGUI::materialBoxes() const
{
    return {embedMaterial,   oldId,          newId,           dilateMaterial,
            coatingMaterial, reassignTarget, cleanseMaterial, replacementMaterial};
}

// The order of the steps matters: build the pages, connect the signals from outside, fill the
// material boxes, select entries, then load the defaults.
void MorvaneGUI::createWidgets()
{
    auto* grid = new QGridLayout(this);
    chooser = new GuiComboBox;
    grid->addWidget(chooser, 0, 0);
    // Titles and pages run in parallel and their position becomes the chooser key. compute and
    // makeDialog test for the keys 7, 9 and 10, so inserting a page before those means changing
    // them and the run box numbers as well.
    const char* const titles[11] = {"Process",  "Reassign",    "Dilate",    "Cleanse",
                                    "Rescale",  "Compress",    "Permute",   "Add Binder",
                                    "Invert",   "Create Empty Domain", "Mark Components"};
    pages = {buildProcessPage(),  buildReassignPage(), buildDilatePage(),  buildCleansePage(),
             buildRescalePage(),  buildCompressPage(), buildPermutePage(), buildBinderPage(),
             buildInvertPage(),   buildEmptyDomainPage(), buildMarkPage()};
    for (int key = 0; key < 11; ++key)
        chooser->addEntry(key, QString::fromLatin1(titles[key]), pages[static_cast<std::size_t>(key)]);
    chooser->selectKey(0);

    // Connected after the pages exist, because these slots touch widgets of several pages.
    connect(&ColorOptions::instance().colors, &TSColors::changed, this, &MorvaneGUI::materialColorsChanged);
    connect(&TS::instance(), &TS::MaterialsChanged, this, &MorvaneGUI::materialColorsChanged);
    connect(&TS::instance(), &TS::GeometryChanged, this, &MorvaneGUI::maxVolChanged);

    // The first call finds empty boxes, saves index -1 for each and restores it, so nothing is
    // selected afterwards. That is why an entry is chosen for each box right below.
    materialColorsChanged();
    newId->setCurrentIndex(0);
    oldId->setCurrentIndex(0);
    embedMaterial->setCurrentIndex(0);
    dilateMaterial->setCurrentIndex(1);
    coatingMaterial->setCurrentIndex(2);
    reassignTarget->setCurrentIndex(0);
    cleanseMaterial->setCurrentIndex(0);
    replacementMaterial->setCurrentIndex(2);
    // These come last because setCurrentIndex can select only entries that exist. They replace the
    // choices just made for the dilate and cleanse pages; the embed, old and new ID boxes keep
    // entry 0.
    loadDilateDefaults();
    loadCleanseDefaults();
    loadRescaleDefaults();
}

QWidget* MorvaneGUI::buildProcessPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    crop = new QRadioButton(QStringLiteral("Crop"));
    crop->setToolTip(QStringLiteral("Crop from respective faces of the structure."));
    mirror = new QRadioButton(QStringLiteral("Mirror"));
    mirror->setToolTip(QStringLiteral("Mirror on opposite face of the structure."));
    repeat = new QRadioButton(QStringLiteral("Repeat"));
    repeat->setToolTip(QStringLiteral("Repeat on opposite face of the structure."));
    embed = new QRadioButton(QStringLiteral("Embed"));
    embed->setToolTip(QStringLiteral("Add the chosen material on faces of the structure."));
    grid->addWidget(crop, 0, 0);
    grid->addWidget(mirror, 1, 0);
    grid->addWidget(repeat, 2, 0);
    grid->addWidget(embed, 3, 0);
    embedMaterial = makeMaterialIdBox(QStringLiteral("Embed with this MaterialID."));
    grid->addWidget(embedMaterial, 3, 1, 1, 2);
    embedTad = new QCheckBox(QStringLiteral("Embed TAD"));
    embedTad->setToolTip(QStringLiteral("The analytic objects are embedded."));
    grid->addWidget(embedTad, 4, 1, 1, 2);

    auto* layerGrid = new QGridLayout;
    const char* const labels[6] = {"X-", "Y-", "Z-", "X+", "Y+", "Z+"};
    const char* const ends[6] = {"small x-coordinate.", "small y-coordinate.", "small z-coordinate.",
                                 "large x-coordinate.", "large y-coordinate.", "large z-coordinate."};
    // Faces 0 to 2 are the minus sides of X, Y and Z, faces 3 to 5 the plus sides; doProcess
    // relies on this order. The first three fill the upper row: i = 4 (Y+) goes to row 1, with the
    // label in column 2 and the spin box in column 3.
    for (int i = 0; i < 6; ++i) {
        const QString tip = QStringLiteral("Embed, Repeat, Mirror or Crop the given number of voxel layers\non face "
                                           "of structure with ") +
                            QString::fromLatin1(ends[i]);
        auto* label = new QLabel(QString::fromLatin1(labels[i]));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setToolTip(tip);
        auto* spin = new QSpinBox;
        spin->setRange(0, 10000);
        spin->setToolTip(tip);
        layers[static_cast<std::size_t>(i)] = spin;
        layerGrid->addWidget(label, i / 3, 2 * (i % 3));
        layerGrid->addWidget(spin, i / 3, 2 * (i % 3) + 1);
    }
    grid->addLayout(layerGrid, 5, 0, 1, 3);

    auto* emptyGrid = new QGridLayout;
    createEmpty = new QRadioButton(QStringLiteral("Create Empty Geometry"));
    createEdit = new QPushButton(QStringLiteral("Edit ..."));
    emptyGrid->addWidget(createEmpty, 0, 0, 1, 2);
    emptyGrid->addWidget(createEdit, 0, 2);
    grid->addLayout(emptyGrid, 6, 0, 1, 3);
    grid->addWidget(makeRunBox(0, QString()), 8, 0, 1, 3, Qt::AlignBottom);

    // Makes the five options exclusive, so at most one is checked when doProcess looks for it.
    processOptions = new QButtonGroup(page);
    for (QRadioButton* b : {embed, repeat, mirror, crop, createEmpty}) {
        processOptions->addButton(b);
        connect(b, &QRadioButton::clicked, this, &MorvaneGUI::processOptionClicked);
    }
    // runBoxes[0] was set by the makeRunBox call above; before that there is nothing to connect
    // to.
    connect(runBoxes[0], &ComputationBox::clicked, this, &MorvaneGUI::doProcess);
    connect(createEdit, &QPushButton::clicked, this, &MorvaneGUI::createEditClicked);
    // setChecked does not emit clicked, so the slot is called by hand to bring the enabled states
    // and the button text in line with the first choice.
    crop->setChecked(true);
    processOptionClicked();
    return page;
}

QWidget* MorvaneGUI::buildReassignPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    reassignId = new QRadioButton(QStringLiteral("Reassign Material ID"));
    reassignId->setToolTip(QStringLiteral("Substitute one material ID by another.\nTo change color, instead of "
                                          "modifying the structure, select Options->Color Options->Select Color."));
    grid->addWidget(reassignId, 0, 0, 1, 3);
    grid->addWidget(new QLabel, 1, 0);
    oldId = makeMaterialIdBox(QStringLiteral("Old material ID."));
    grid->addWidget(oldId, 1, 1, 1, 2);
    grid->addWidget(new QLabel, 2, 0);
    newId = makeMaterialIdBox(QStringLiteral("New material ID."));
    grid->addWidget(newId, 2, 1, 1, 2);
    reassignMaterial = new QRadioButton(QStringLiteral("Reassign Material"));
    grid->addWidget(reassignMaterial, 3, 0, 1, 3);
    reassignMaterialOfId = new QRadioButton(QStringLiteral("Reassign Material of Material ID"));
    // Each options row sits under its radio button: i = 0 gives row 4 below "Reassign Material" in
    // row 3, i = 1 gives row 6 below the button in row 5. Both Edit buttons share one slot, which
    // tells them apart by the checked option.
    for (int i = 0; i < 2; ++i) {
        reassignOptionLabels[static_cast<std::size_t>(i)] = new QLabel(QStringLiteral("Options"));
        reassignEdits[static_cast<std::size_t>(i)] = new QPushButton(QStringLiteral("Edit ..."));
        grid->addWidget(reassignOptionLabels[static_cast<std::size_t>(i)], 4 + 2 * i, 0);
        grid->addWidget(reassignEdits[static_cast<std::size_t>(i)], 4 + 2 * i, 1, 1, 2);
        connect(reassignEdits[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                &MorvaneGUI::reassignEditClicked);
    }
    grid->addWidget(reassignMaterialOfId, 5, 0, 1, 3);
    grid->addWidget(makeRunBox(1, QStringLiteral("Reassign")), 7, 0, 1, 3, Qt::AlignBottom);
    // There is no button group here: radio buttons with the same parent exclude each other, and
    // the layout has made the page the parent of all three.
    for (QRadioButton* b : {reassignId, reassignMaterial, reassignMaterialOfId})
        connect(b, &QRadioButton::clicked, this, &MorvaneGUI::reassignOptionClicked);
    connect(runBoxes[1], &ComputationBox::clicked, this, &MorvaneGUI::doReassign);
    // As on the process page, the slot must be called by hand after setChecked.
    reassignId->setChecked(true);
    reassignOptionClicked();
    return page;
}

QWidget* MorvaneGUI::buildDilatePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Dilate MaterialID")), 1, 1, 1, 2);
    dilateMaterial = makeMaterialIdBox();
    grid->addWidget(dilateMaterial, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Coating MaterialID")), 2, 1, 1, 2);
    coatingMaterial = makeMaterialIdBox();
    grid->addWidget(coatingMaterial, 2, 3);
    onlyReassign = new QCheckBox(QStringLiteral("Only Reassign"));
    grid->addWidget(onlyReassign, 3, 1, 1, 2);
    reassignTarget = makeMaterialIdBox();
    // Matches the unticked check box. From here on the toggled signal keeps the two in step, and
    // as setChecked emits it too, loading the defaults needs no extra step.
    reassignTarget->setEnabled(false);
    grid->addWidget(reassignTarget, 3, 3);
    connect(onlyReassign, &QCheckBox::toggled, reassignTarget, &QComboBox::setEnabled);
    auto* box = new QGroupBox(QStringLiteral("Periodicity"));
    auto* boxGrid = new QGridLayout(box);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        dilatePeriodic[static_cast<std::size_t>(a)] = new QCheckBox(QString::fromLatin1(axes[a]));
        boxGrid->addWidget(dilatePeriodic[static_cast<std::size_t>(a)], 1, a);
    }
    grid->addWidget(box, 4, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Dilate by...")), 5, 1);
    dilateDistance = new LengthLineEdit;
    grid->addWidget(dilateDistance, 5, 2, 1, 2);
    spacer(grid, 6, 1, 3);
    grid->addWidget(makeRunBox(2, QStringLiteral("Dilate")), 7, 1, 1, 3);
    connect(runBoxes[2], &ComputationBox::clicked, this, &MorvaneGUI::doDilate);
    return page;
}

QWidget* MorvaneGUI::buildCleansePage()
{
    auto* page = new QWidget;
    const QString tip = QStringLiteral(
        "Noise (defined as small components) of the selected material will be\nchanged to the selected new material. "
        "When \"All\" is selected, small\ncomponents of any material will be replaced by the material of\nthe "
        "largest surrounding component.");
    page->setToolTip(tip);
    auto* grid = new QGridLayout(page);
    auto* top = new QGridLayout;
    auto* periodicBox = new QGroupBox(QStringLiteral("Periodicity"));
    auto* periodicGrid = new QGridLayout(periodicBox);
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        cleansePeriodic[static_cast<std::size_t>(a)] = new QCheckBox(QString::fromLatin1(axes[a]));
        periodicGrid->addWidget(cleansePeriodic[static_cast<std::size_t>(a)], a + 1, 0);
    }
    auto* neighbourBox = new QGroupBox(QStringLiteral("Neighborhood"));
    auto* neighbourGrid = new QGridLayout(neighbourBox);
    face = new QRadioButton(QStringLiteral("Face"));
    face->setToolTip(QStringLiteral("Connected components consist of voxels sharing faces"));
    faceOrEdge = new QRadioButton(QStringLiteral("Face or Edge"));
    faceOrEdge->setToolTip(QStringLiteral("Connected components consist of voxels sharing faces or edges"));
    faceEdgeOrVertex = new QRadioButton(QStringLiteral("Face, Edge or Vertex"));
    faceEdgeOrVertex->setToolTip(
        QStringLiteral("Connected components consist of voxels sharing faces, edges or verteces"));
    neighbourGrid->addWidget(face, 1, 0);
    neighbourGrid->addWidget(faceOrEdge, 2, 0);
    neighbourGrid->addWidget(faceEdgeOrVertex, 3, 0);
    // Gives the group a valid choice from the start, so one of the three is checked whatever the
    // defaults hold.
    face->setChecked(true);
    top->addWidget(periodicBox, 0, 0);
    top->addWidget(neighbourBox, 0, 1);
    grid->addLayout(top, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Cleanse")), 2, 0);
    // The line breaks are meant for the page's tool tip only. replace works in place, hence the
    // copy of the constant text.
    cleanseMaterial = makeMaterialIdBox(QString(tip).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    grid->addWidget(cleanseMaterial, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("New MaterialID")), 3, 0);
    replacementMaterial = makeMaterialIdBox();
    grid->addWidget(replacementMaterial, 3, 1);
    auto* sizeGrid = new QGridLayout;
    sizeGrid->addWidget(new QLabel(QStringLiteral("Voxel #")), 4, 0);
    minComponentSize = new QSpinBox;
    // A component has at least one voxel. The lower bound also catches a missing default:
    // loadCleanseDefaults then sets 0, which the spin box raises to 1.
    minComponentSize->setRange(1, INT_MAX);
    sizeGrid->addWidget(minComponentSize, 4, 1, 1, 2);
    volumeLabel = new QLabel;
    sizeGrid->addWidget(volumeLabel, 4, 3, 1, 2);
    grid->addLayout(sizeGrid, 4, 0, 1, 2);
    spacer(grid, 5, 0);
    grid->addWidget(makeRunBox(3, QStringLiteral("Cleanse")), 6, 0, 1, 2);
    connect(cleanseMaterial, &QComboBox::currentIndexChanged, this, &MorvaneGUI::cleanseColorChanged);
    connect(minComponentSize, &QSpinBox::valueChanged, this, &MorvaneGUI::maxVolChanged);
    connect(runBoxes[3], &ComputationBox::clicked, this, &MorvaneGUI::doCleanse);
    return page;
}

QWidget* MorvaneGUI::buildRescalePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* modeBox = new QGroupBox(QStringLiteral("Mode"));
    auto* modeGrid = new QGridLayout(modeBox);
    growRounded = new QRadioButton(QStringLiteral("Grow Rounded"));
    growStrictly = new QRadioButton(QStringLiteral("Grow Strictly"));
    shrink = new QRadioButton(QStringLiteral("Shrink"));
    modeGrid->addWidget(growRounded, 0, 0);
    modeGrid->addWidget(growStrictly, 1, 0);
    modeGrid->addWidget(shrink, 2, 0);
    grid->addWidget(modeBox, 1, 0, 1, 3);
    factor = new UintInput(QStringLiteral("Grow Factor"), QString(), QString(), QString(), QStringLiteral("min2"));
    factor->addToLayout(grid, 2, 0);
    newVoxelLength = new DoubleInput(QStringLiteral("New Voxel Length"), QString(), QStringLiteral("m"),
                                     QStringLiteral("The new voxel length after rescale."), QString());
    newVoxelLength->addToLayout(grid, 3, 0);
    // Display only; scaleFactorChanged computes the value.
    newVoxelLength->setGUIMode(Fixed);
    spacer(grid, 4, 0);
    ComputationBox* box = makeRunBox(4, QStringLiteral("Rescale"));
    box->setToolTip(QStringLiteral("Increase or decrease resolution of structure."));
    grid->addWidget(box, 5, 0, 1, 3);
    // toggled fires for the button that goes off as well as for the one that goes on, so the slot
    // runs twice per switch. It reads the button states afresh each time, so the repeat does no
    // harm.
    for (QRadioButton* b : {growRounded, growStrictly, shrink})
        connect(b, &QRadioButton::toggled, this, &MorvaneGUI::rescaleModeChanged);
    connect(factor, &QSpinBox::valueChanged, this, &MorvaneGUI::scaleFactorChanged);
    connect(box, &ComputationBox::clicked, this, &MorvaneGUI::doReScale);
    // The shown length depends on the structure's voxel length too, so it is recomputed when that
    // changes and not just when the factor does.
    connect(&TS::instance(), &TS::VoxelLengthChanged, this, &MorvaneGUI::scaleFactorChanged);
    return page;
}

QWidget* MorvaneGUI::buildCompressPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const QString tip =
        QStringLiteral("Compress structure in z-direction by this fraction. The value must be between 0 and 1.");
    auto* label = new QLabel(QStringLiteral("Fraction [1]"));
    label->setToolTip(tip);
    compressFraction = new QLineEdit(QStringLiteral("0.05"));
    // The line edit is the validator's parent and deletes it.
    compressFraction->setValidator(new QDoubleValidator(compressFraction));
    compressFraction->setToolTip(tip);
    grid->addWidget(label, 0, 0);
    grid->addWidget(compressFraction, 0, 1);
    spacer(grid, 2, 0);
    grid->addWidget(makeRunBox(5, QStringLiteral("Compress")), 3, 0, 1, 3);
    connect(runBoxes[5], &ComputationBox::clicked, this, &MorvaneGUI::doCompress);
    return page;
}

QWidget* MorvaneGUI::buildPermutePage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const QString arrow = QStringLiteral("  -->  ");
    // The order of the texts is the order of the tests in doPermute, so both must be changed
    // together. The first entry reads X --> Y --> Z --> X.
    const QStringList texts{
        QStringList{"X", "Y", "Z", "X"}.join(arrow), QStringList{"X", "Z", "Y", "X"}.join(arrow),
        QStringLiteral("X <-->  Y"),                 QStringLiteral("X <-->  Z"),
        QStringLiteral("Y <-->  Z"),                 QStringLiteral("X <--> -X"),
        QStringLiteral("Y <--> -Y"),                 QStringLiteral("Z <--> -Z")};
    for (int i = 0; i < 8; ++i) {
        permutations[static_cast<std::size_t>(i)] = new QRadioButton(texts[i]);
        grid->addWidget(permutations[static_cast<std::size_t>(i)], i, 0, 1, 3);
    }
    // One button has to be checked from the start, as doPermute takes the last command when none
    // of the first seven is.
    permutations[0]->setChecked(true);
    spacer(grid, 8, 0);
    grid->addWidget(makeRunBox(6, QStringLiteral("Permute")), 9, 0, 1, 3);
    connect(runBoxes[6], &ComputationBox::clicked, this, &MorvaneGUI::doPermute);
    return page;
}

QWidget* MorvaneGUI::buildBinderPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    const QString tip = QStringLiteral(
        "Add material in the shape of a concave meniscus\nin locations where material surfaces get close together.");
    auto* label = new QLabel(QStringLiteral("Options"));
    label->setToolTip(tip);
    binderEdit = new QPushButton(QStringLiteral("Edit ..."));
    binderEdit->setToolTip(tip);
    grid->addWidget(label, 0, 0);
    grid->addWidget(binderEdit, 0, 1);
    spacer(grid, 3, 0);
    grid->addWidget(makeRunBox(7, QStringLiteral("Add")), 4, 0, 1, 2);
    // makeDialog is shared with two other pages and finds the right dialog through the chooser
    // key, which is 7 while this page is chosen.
    connect(binderEdit, &QPushButton::clicked, this, &MorvaneGUI::makeDialog);
    connect(runBoxes[7], &ComputationBox::clicked, this, &MorvaneGUI::addBinder);
    return page;
}

QWidget* MorvaneGUI::buildInvertPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    spacer(grid, 2, 0);
    grid->addWidget(makeRunBox(8, QStringLiteral("Invert")), 3, 0, 1, 3);
    connect(runBoxes[8], &ComputationBox::clicked, this, &MorvaneGUI::doInvert);
    return page;
}

QWidget* MorvaneGUI::buildEmptyDomainPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Options")), 1, 0);
    emptyEdit = new QPushButton(QStringLiteral("Edit ..."));
    grid->addWidget(emptyEdit, 1, 1);
    spacer(grid, 2, 0);
    ComputationBox* box = makeRunBox(9, QStringLiteral("Create Empty"));
    box->setToolTip(QStringLiteral("Deletes the current structure and creates a new one."));
    grid->addWidget(box, 3, 0, 1, 2);
    // Both connections go to slots shared with other pages; they act on chooser key 9 here. Page 0
    // offers the same command through slots of its own.
    connect(emptyEdit, &QPushButton::clicked, this, &MorvaneGUI::makeDialog);
    connect(box, &ComputationBox::clicked, this, &MorvaneGUI::compute);
    return page;
}

QWidget* MorvaneGUI::buildMarkPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Options")), 0, 0);
    markEdit = new QPushButton(QStringLiteral("Edit..."));
    grid->addWidget(markEdit, 0, 1);
    // The stretch goes on an empty row, so no blank label is needed here.
    grid->setRowStretch(1, 2);
    grid->addWidget(makeRunBox(10, QString()), 2, 0, 1, 2);
    connect(markEdit, &QPushButton::clicked, this, &MorvaneGUI::makeDialog);
    connect(runBoxes[10], &ComputationBox::clicked, this, &MorvaneGUI::compute);
    return page;
}

// --- defaults ---

void MorvaneGUI::loadDilateDefaults()
{
    // Reads the built-in defaults, not the current settings that the actions write. The two pushes
    // are undone by the pop at the end, so no return may be added in between.
    SettingsMap& d = SettingsStore::instance().builtinDefaults;
    d.push(kModule);
    d.push(QStringLiteral("Dilate"));
    dilateMaterial->setCurrentIndex(d.getInt(QStringLiteral("DilateMaterialID"), 0));
    dilateDistance->setLength(d.getLength(QStringLiteral("Distance"), TS::instance().getVoxelLength()));
    const char* const keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a)
        dilatePeriodic[static_cast<std::size_t>(a)]->setChecked(d.getBool(QString::fromLatin1(keys[a]), false));
    coatingMaterial->setCurrentIndex(d.getInt(QStringLiteral("CoatingMaterialID"), 0));
    // Also enables or disables the target box, through the toggled connection made in
    // buildDilatePage.
    onlyReassign->setChecked(d.getBool(QStringLiteral("ReassignOnly"), false));
    reassignTarget->setCurrentIndex(d.getInt(QStringLiteral("ReassignMaterialID"), 0));
    d.pop(2);
}

void MorvaneGUI::loadCleanseDefaults()
{
    SettingsMap& d = SettingsStore::instance().builtinDefaults;
    d.push(kModule);
    d.push(QStringLiteral("Cleanse"));
    // Entry 0 of this box is "All", so IDs are shifted by one: ID 0 selects entry 1, and a stored
    // -1 selects "All". doCleanse subtracts the one again.
    cleanseMaterial->setCurrentIndex(d.getInt(QStringLiteral("MaterialID"), 0) + 1);
    replacementMaterial->setCurrentIndex(d.getInt(QStringLiteral("NewMaterialID"), 0));
    minComponentSize->setValue(d.getInt(QStringLiteral("MinComponentSize"), 0));
    const char* const keys[3] = {"PeriodicX", "PeriodicY", "PeriodicZ"};
    for (int a = 0; a < 3; ++a)
        cleansePeriodic[static_cast<std::size_t>(a)]->setChecked(d.getBool(QString::fromLatin1(keys[a]), false));
    // 1 and 2 pick the wider neighborhoods; any other value, including a missing one, falls back
    // to faces only.
    const int mode = d.getInt(QStringLiteral("NeighborhoodMode"), 0);
    (mode == 1 ? faceOrEdge : mode == 2 ? faceEdgeOrVertex : face)->setChecked(true);
    d.pop(2);
    // Called directly because a spin box emits valueChanged only when its value really changes, so
    // a default equal to the present value would leave the volume text unset. The line below does
    // the same for the enabled state of the replacement box.
    maxVolChanged();
    replacementMaterial->setEnabled(cleanseMaterial->currentIndex() != 0);
}

void MorvaneGUI::loadRescaleDefaults()
{
    SettingsMap& d = SettingsStore::instance().builtinDefaults;
    d.push(kModule);
    d.push(QStringLiteral("ReScale"));
    const QString mode = d.getString(QStringLiteral("RescaleMode"), QString());
    // Fallback for a missing or unknown keyword: the loop then matches nothing and this choice
    // stays.
    growRounded->setChecked(true);
    QRadioButton* const buttons[3] = {growRounded, growStrictly, shrink};
    for (int i = 0; i < 3; ++i)
        if (mode == QLatin1String(kRescaleModes[i]))
            buttons[i]->setChecked(true);
    factor->setValue(d.getInt(QStringLiteral("Scale"), 0));
    d.pop(2);
    // Runs after the factor is set and puts it back to 2 unless the mode is STRICT. A default
    // Scale of 3 therefore shows as 3 with STRICT but as 2 with SHRINK.
    rescaleModeChanged();
}

// --- consistency ---

void MorvaneGUI::processOptionClicked()
{
    // Layer counts have no meaning for an empty domain, so they are open exactly when that
    // option's Edit button is not. The embed inputs follow the Embed option alone, and the run
    // button is named after the chosen action.
    const bool empty = createEmpty->isChecked();
    createEdit->setEnabled(empty);
    for (QSpinBox* spin : layers)
        spin->setEnabled(!empty);
    embedMaterial->setEnabled(embed->isChecked());
    embedTad->setEnabled(embed->isChecked());
    if (embed->isChecked())
        runBoxes[0]->setButtonText(QStringLiteral("Embed"));
    else if (repeat->isChecked())
        runBoxes[0]->setButtonText(QStringLiteral("Repeat"));
    else if (mirror->isChecked())
        runBoxes[0]->setButtonText(QStringLiteral("Mirror"));
    else if (crop->isChecked())
        runBoxes[0]->setButtonText(QStringLiteral("Crop"));
    else if (empty)
        runBoxes[0]->setButtonText(QStringLiteral("Create"));
}

void MorvaneGUI::reassignOptionClicked()
{
    // Switches everything off first, so the branches below only have to enable what the chosen
    // option uses.
    oldId->setEnabled(false);
    newId->setEnabled(false);
    for (int i = 0; i < 2; ++i) {
        reassignOptionLabels[static_cast<std::size_t>(i)]->setEnabled(false);
        reassignEdits[static_cast<std::size_t>(i)]->setEnabled(false);
    }
    if (reassignId->isChecked()) {
        oldId->setEnabled(true);
        newId->setEnabled(true);
    } else {
        // Row 0 belongs to "Reassign Material", row 1 to "Reassign Material of Material ID".
        const std::size_t row = reassignMaterial->isChecked() ? 0 : 1;
        reassignOptionLabels[row]->setEnabled(true);
        reassignEdits[row]->setEnabled(true);
    }
}

void MorvaneGUI::rescaleModeChanged()
{
    // Only strict growing takes a free factor; the other two modes show a fixed 2. After a switch
    // to strict, the field starts from that 2.
    if (!growStrictly->isChecked()) {
        factor->setValue(2);
        factor->setGUIMode(Fixed);
    } else {
        factor->setGUIMode(Active);
    }
    factor->setLabel(shrink->isChecked() ? QStringLiteral("Shrink Factor") : QStringLiteral("Grow Factor"));
    // Needed even though a change of the factor triggers it as well: going from growing to
    // shrinking can leave the factor at 2, which emits no signal, while the new length differs.
    scaleFactorChanged();
}

void MorvaneGUI::scaleFactorChanged()
{
    // Without a structure there is no voxel length to derive the new one from, so the field is
    // hidden; it reappears on the next call that finds one.
    if (!TS::instance().getVG()) {
        newVoxelLength->setGUIMode(Hidden);
        return;
    }
    newVoxelLength->setGUIMode(Fixed);
    const double h = TS::instance().getVoxelLength();
    const double f = factor->value();
    // Growing splits voxels and shrinking merges them. With h = 1e-6 and f = 2 the result is 5e-7
    // for growing and 2e-6 for shrinking.
    newVoxelLength->setValue(shrink->isChecked() ? h * f : h / f);
    newVoxelLength->setUnit(QStringLiteral("m"), 1.0);
}

void MorvaneGUI::cleanseColorChanged(int index)
{
    // "All" (entry 0) replaces a component by its surrounding material, as the page's tool tip
    // says, so a new material is asked for only with a single ID.
    replacementMaterial->setEnabled(index != 0);
}

void MorvaneGUI::maxVolChanged()
{
    const double h = TS::instance().getVoxelLength();
    // Shows the volume of the chosen voxel count with two significant digits: 1000 voxels of 1e-6
    // m edge length give 1e-15. Character 179 is the raised 3 of the unit.
    volumeLabel->setText(
        QStringLiteral(" [%1 m%2]").arg(QString::number(minComponentSize->value() * h * h * h, 'g', 2)).arg(QChar(179)));
}

// Refills the material boxes with fresh icons and names and puts each selection back by index.
// That works because the number of entries per box is the same on each call.
void MorvaneGUI::materialColorsChanged()
{
    const std::array<QComboBox*, 8> boxes = materialBoxes();
    std::array<int, 8> entries{};
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        entries[b] = boxes[b]->currentIndex();
        // Signals stay off until the old index is back. Otherwise clear() would report index -1 to
        // cleanseColorChanged, which would enable the replacement box even with "All" selected.
        boxes[b]->blockSignals(true);
        boxes[b]->clear();
    }
    // Added before the loop so that it becomes entry 0. This box ends up with 17 entries and the
    // others with 16, where index and material ID are equal.
    cleanseMaterial->addItem(QStringLiteral("All"));
    for (int id = 0; id < 16; ++id) {
        const QIcon icon(makeMaterialIcon(id));
        const QString text = structureMaterial(id).displayName(true);
        for (QComboBox* box : boxes)
            box->addItem(icon, text);
    }
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        // On the first call the saved index is -1, which leaves the box without a selection until
        // createWidgets chooses one.
        boxes[b]->setCurrentIndex(entries[b]);
        boxes[b]->blockSignals(false);
    }
}

// --- actions ---

void MorvaneGUI::doProcess(bool run)
{
    // Pairs each layer option with its command word, so the six face counts are written by the
    // same code for all four. Creating an empty geometry takes no counts and is handled after the
    // loop.
    const struct
    {
        QRadioButton* button;
        const char* word;
    } options[4] = {{embed, "Embed"}, {repeat, "Repeat"}, {mirror, "Mirror"}, {crop, "Crop"}};
    for (const auto& option : options) {
        if (!option.button->isChecked())
            continue;
        markModified();
        {
            // Lives in a block of its own so that the two levels are popped before the command is
            // created and run.
            CommandKeys keys(QString::fromLatin1(option.word));
            SettingsMap& m = keys.map();
            // Index i is the minus side of an axis and i + 3 its plus side, as laid out in
            // buildProcessPage.
            m.put(QStringLiteral("XMinus"), layers[0]->value());
            m.put(QStringLiteral("XPlus"), layers[3]->value());
            m.put(QStringLiteral("YMinus"), layers[1]->value());
            m.put(QStringLiteral("YPlus"), layers[4]->value());
            m.put(QStringLiteral("ZMinus"), layers[2]->value());
            m.put(QStringLiteral("ZPlus"), layers[5]->value());
            // Only embedding adds new material, so the other three commands get just the face
            // counts.
            if (option.button == embed) {
                m.put(QStringLiteral("UseTAD"), embedTad->isChecked());
                m.put(QStringLiteral("MaterialID"), embedMaterial->currentIndex());
            }
        }
        std::unique_ptr<Cmd> cmd;
        if (option.button == embed)
            cmd = std::make_unique<EmbedLayerCmd>();
        else if (option.button == repeat)
            cmd = std::make_unique<RepeatLayerCmd>();
        else if (option.button == mirror)
            cmd = std::make_unique<MirrorLayerCmd>();
        else
            cmd = std::make_unique<CropLayerCmd>();
        runCommand(*cmd, run);
        // At most one option can be checked, so the search ends here, and the empty geometry
        // branch below is reached only if none of the four was.
        return;
    }
    if (createEmpty->isChecked()) {
        TS::instance().setStructureFile(kModule, QStringLiteral("Empty Structure"));
        // The record-only button of this option only records: recording
        // must not replace the structure in memory.
        MakeEmptyGeometryCmd cmd;
        runCommand(cmd, run);
    }
}

// Only the exchange of IDs has its inputs on the page and writes them here. The other two commands
// have their options edited in the dialogs opened by reassignEditClicked, so nothing is put for
// them.
void MorvaneGUI::doReassign(bool run)
{
    if (reassignId->isChecked()) {
        markModified();
        {
            CommandKeys keys(QStringLiteral("Reassign"));
            keys.map().put(QStringLiteral("OldMaterialID"), oldId->currentIndex());
            keys.map().put(QStringLiteral("NewMaterialID"), newId->currentIndex());
        }
        ReassignIDCmd cmd;
        runCommand(cmd, run);
    } else if (reassignMaterial->isChecked()) {
        ReassignMaterialCmd cmd;
        runCommand(cmd, run);
    } else {
        ReassignMaterialOfIDCmd cmd;
        runCommand(cmd, run);
    }
}

void MorvaneGUI::doDilate(bool run)
{
    {
        CommandKeys keys(QStringLiteral("Dilate"));
        SettingsMap& m = keys.map();
        m.put(QStringLiteral("DilateMaterialID"), dilateMaterial->currentIndex());
        // Stored as text, formatted with the map's own precision, unlike the plain values around
        // it.
        m.put(QStringLiteral("Distance"), dilateDistance->length().toText(m.precision));
        m.put(QStringLiteral("PeriodicX"), dilatePeriodic[0]->isChecked());
        m.put(QStringLiteral("PeriodicY"), dilatePeriodic[1]->isChecked());
        m.put(QStringLiteral("PeriodicZ"), dilatePeriodic[2]->isChecked());
        m.put(QStringLiteral("CoatingMaterialID"), coatingMaterial->currentIndex());
        m.put(QStringLiteral("ReassignOnly"), onlyReassign->isChecked());
        m.put(QStringLiteral("ReassignMaterialID"), reassignTarget->currentIndex());
    }
    markModified();
    DilateCmd cmd;
    runCommand(cmd, run);
}

void MorvaneGUI::doCleanse(bool run)
{
    {
        CommandKeys keys(QStringLiteral("Cleanse"));
        SettingsMap& m = keys.map();
        // Undoes the shift of the "All" entry: entry 0 is stored as -1, entry 5 as ID 4.
        m.put(QStringLiteral("MaterialID"), cleanseMaterial->currentIndex() - 1);
        m.put(QStringLiteral("NewMaterialID"), replacementMaterial->currentIndex());
        m.put(QStringLiteral("MinComponentSize"), minComponentSize->value());
        m.put(QStringLiteral("PeriodicX"), cleansePeriodic[0]->isChecked());
        m.put(QStringLiteral("PeriodicY"), cleansePeriodic[1]->isChecked());
        m.put(QStringLiteral("PeriodicZ"), cleansePeriodic[2]->isChecked());
        // The same coding that loadCleanseDefaults reads: 2 for faces, edges and vertices, 1 for
        // faces or edges, 0 for faces alone.
        m.put(QStringLiteral("NeighborhoodMode"), faceEdgeOrVertex->isChecked() ? 2 : faceOrEdge->isChecked() ? 1 : 0);
    }
    markModified();
    CleanseCmd cmd;
    runCommand(cmd, run);
}

void MorvaneGUI::doReScale(bool run)
{
    {
        CommandKeys keys(QStringLiteral("ReScale"));
        QRadioButton* const buttons[3] = {growRounded, growStrictly, shrink};
        // The buttons exclude each other, so one keyword at most is put. Stored is the keyword
        // from kRescaleModes, not the button's text.
        for (int i = 0; i < 3; ++i)
            if (buttons[i]->isChecked())
                keys.map().put(QStringLiteral("RescaleMode"), QString::fromLatin1(kRescaleModes[i]));
        keys.map().put(QStringLiteral("Scale"), factor->value());
    }
    markModified();
    ReScaleCmd cmd;
    runCommand(cmd, run);
}

void MorvaneGUI::doCompress(bool run)
{
    markModified();
    {
        CommandKeys keys(QStringLiteral("Compress"));
        keys.map().put(QStringLiteral("CompressAmount"), compressFraction->text().toDouble());
    }
    CompressCmd cmd;
    runCommand(cmd, run);
}

// Each permutation is a command class of its own without parameters, so no settings are written.
// The chain follows the order of the buttons; the final else stands for the eighth, the flip along
// Z.
void MorvaneGUI::doPermute(bool run)
{
    std::unique_ptr<Cmd> cmd;
    if (permutations[0]->isChecked())
        cmd = std::make_unique<RotateLeftCmd>();
    else if (permutations[1]->isChecked())
        cmd = std::make_unique<RotateRightCmd>();
    else if (permutations[2]->isChecked())
        cmd = std::make_unique<FlipXYCmd>();
    else if (permutations[3]->isChecked())
        cmd = std::make_unique<FlipXZCmd>();
    else if (permutations[4]->isChecked())
        cmd = std::make_unique<FlipYZCmd>();
    else if (permutations[5]->isChecked())
        cmd = std::make_unique<FlipXCmd>();
    else if (permutations[6]->isChecked())
        cmd = std::make_unique<FlipYCmd>();
    else
        cmd = std::make_unique<FlipZCmd>();
    markModified();
    runCommand(*cmd, run);
}

void MorvaneGUI::addBinder(bool run)
{
    markModified();
    // This command is told its module, the same word that makeDialog gives to BinderDialog, so
    // both must keep using kModule.
    AddBinderCmd cmd(kModule);
    runCommand(cmd, run);
}

void MorvaneGUI::doInvert(bool run)
{
    // Names the result as a structure of its own instead of marking the old title as modified, as
    // most other actions do.
    TS::instance().setStructureFile(kModule, QStringLiteral("Inverted Structure"));
    InvertCmd cmd;
    runCommand(cmd, run);
}

// Run slot shared by the pages that have nothing but dialog options. The chooser key tells which
// page was pressed; for any other key the pointer stays null and nothing runs.
void MorvaneGUI::compute(bool run)
{
    std::unique_ptr<Cmd> cmd;
    if (chooser->getCurrentKey() == 9)
        cmd = std::make_unique<MakeEmptyGeometryCmd>();
    else if (chooser->getCurrentKey() == 10)
        cmd = std::make_unique<MarkComponentsCmd>();
    if (cmd)
        runCommand(*cmd, run);
}

// Opens the options dialog of the page on display, picked by chooser key. exec() blocks until the
// dialog is closed, so it can live on the stack. Its result is not looked at here, so taking over
// the entries is up to the dialog.
void MorvaneGUI::makeDialog()
{
    switch (chooser->getCurrentKey()) {
    case 7: {
        BinderDialog dialog(kModule);
        dialog.exec();
        break;
    }
    case 9: {
        MakeEmptyGeometryDlg dialog;
        dialog.exec();
        break;
    }
    case 10: {
        MarkComponentsDlg dialog;
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

// Needs its own slot although makeDialog opens the same dialog: the process page has key 0, for
// which makeDialog does nothing.
void MorvaneGUI::createEditClicked()
{
    MakeEmptyGeometryDlg dialog;
    dialog.exec();
}

void MorvaneGUI::reassignEditClicked()
{
    // The Edit buttons are disabled while "Reassign Material ID" is checked, so the else branch
    // can only mean the third option.
    if (reassignMaterial->isChecked()) {
        ReassignMaterialDialog dialog;
        dialog.exec();
    } else {
        ReassignMaterialOfIDDialog dialog;
        dialog.exec();
    }
}

}  // namespace tessaro
