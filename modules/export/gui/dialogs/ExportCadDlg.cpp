/*
 * Collects the options for exporting analytic objects, voxel surfaces, particles, trajectories and
 * streamlines to a CAD or mesh file. Most inputs belong to m_top or to its subgroups m_analytic
 * and m_voxels, which load, store and check them. The three plain combo boxes belong to no group,
 * so readFromMap and writeToMap translate them by hand. The slots hide or disable inputs that the
 * present choices make irrelevant. After a load readFromMap calls most of them itself, then
 * switches off what the current data cannot supply.
 */
#include "modules/export/gui/dialogs/ExportCadDlg.h"

#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/MessageBox.h"
#include "gui/inputs/BoolInput.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/DoubleInput.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/inputs/TextInput.h"
#include "gui/inputs/UintInput.h"
#include "modules/export/cad/CadExportHost.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>

namespace tessaro {

namespace {

// These texts are both what the user sees and what the code compares. The position of an entry in
// the list depends on the data at hand, so an index would not identify it.
const QString kNone = QStringLiteral("None");
const QString kAnalytic = QStringLiteral("Analytic Objects");
const QString kVoxels = QStringLiteral("Voxel Objects");
const QString kBoth = QStringLiteral("Analytic & Voxel Objects");

// A label and a plain combo box in one row, both with the tool tip.
QComboBox* addPlainCombo(QGridLayout* grid, int row, const QString& text, const QStringList& items,
                         const QString& toolTip)
{
    // The box is not tied to an input group, so its value has to be loaded and stored explicitly
    // by the dialog.
    auto* label = new QLabel(text);
    auto* box = new QComboBox;
    box->addItems(items);
    if (!toolTip.isEmpty()) {
        label->setToolTip(toolTip);
        box->setToolTip(toolTip);
    }
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1, 1, 2);
    return box;
}

}  // namespace

ExportCadDlg::ExportCadDlg()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    // readFromMap uses nearly all the widgets, so the load has to follow their creation.
    setWindowTitle(QStringLiteral("Export to CAD Options"));
    createButtons();
    loadCurrentSettings();
}

ExportCadDlg::~ExportCadDlg() = default;

QLayout* ExportCadDlg::buildWidgets()
{
    // Nesting the two groups lets a single read, write or check on m_top reach their inputs too.
    m_top.add(&m_analytic);
    m_top.add(&m_voxels);
    auto* grid = new QGridLayout;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    // The layout is installed before setWidget is called; QScrollArea does not show a page whose
    // layout is added later.
    auto* rows = new QGridLayout(page);
    scroll->setWidget(page);
    grid->addWidget(scroll, 0, 0, 1, 3);
    int pageRow = 0;

    auto* fileBox = new QGroupBox(QStringLiteral("File Settings"));
    auto* fileGrid = new QGridLayout(fileBox);
    // The visible names and the stored words are matched by position, so both lists must keep the
    // same length and order: entry 5 is Step and stands for stp. formatChanged also relies on STL
    // being entry 0.
    m_fileFormat = new ComboInput(
        &m_top, QStringLiteral("File Format"), QStringLiteral("FileFormat"),
        QStringLiteral("Stereolithography (*.stl);VRML (*.wrl);Wavefront OBJ (*.obj);Parasolid (*.x_t);Iges (*.igs);"
                       "Step (*.stp);Acis (*.sat)"),
        QStringLiteral("stl;wrl;obj;x_t;igs;stp;sat"),
        QStringLiteral("STL, WRL & OBJ can be exported from Tessaro alone, X_T, IGS, STP and SAT require also "
                       "VODaziz."));
    m_fileFormat->addToLayout(fileGrid, 0, 0);
    m_writeAscii = new BoolInput(&m_top, QStringLiteral("Write STL in ASCII-Format"), QStringLiteral("WriteASCII"),
                                 QStringLiteral("Write stl-file in ASCII or binary."));
    m_writeAscii->addToLayout(fileGrid, 1, 0);
    (new ComboInput(&m_top, QStringLiteral("Length Unit"), QStringLiteral("Unit"),
                    QStringLiteral("m;mm;") + QChar(0x00B5) + QStringLiteral("m"), QStringLiteral("m;mm;micron"),
                    QStringLiteral("Use a proper length unit to avoid small absolut values in the exported file.")))
        ->addToLayout(fileGrid, 2, 0);
    rows->addWidget(fileBox, pageRow++, 0, 1, 3);

    auto* objectsRow = new QGridLayout;
    // Left empty here because the entries depend on which data exists; readFromMap fills them in.
    m_objects = addPlainCombo(objectsRow, 0, QStringLiteral("Objects to Export"), {}, QString());
    rows->addLayout(objectsRow, pageRow++, 0, 1, 3);

    // Kept in a member so that exportChanged can show or hide the whole box.
    m_analyticBox = new QGroupBox(QStringLiteral("Analytic Data"));
    auto* analyticGrid = new QGridLayout(m_analyticBox);
    int row = 0;
    (new ComboInput(&m_analytic, QStringLiteral("Object Processing"), QStringLiteral("AnalyticExportMode"),
                    QStringLiteral("Unprocessed;Cut To Domain;Partition Of Unity (Prototype)"),
                    QStringLiteral("Unprocessed;CutToDomain;PartitionOfUnity"),
                    QStringLiteral("Select how to preprocess the analytic objects.\n- Unprocessed: export the objects "
                                   "as they are.\n- Cut To Domain: The objects are cut at the domain boundary.\n- "
                                   "Partition Of Unity: The objects are cut with themselves and the domain boundary "
                                   "to for a partition of unity (very unstable at the moment).")))
        ->addToLayout(analyticGrid, row++, 0);
    m_onlyOneMaterial =
        new BoolInput(&m_analytic, QStringLiteral("Export only one Material ID"), QStringLiteral("OnlyOneMaterialID"),
                      QStringLiteral("Select this option to selectively export objects made of one material."));
    m_onlyOneMaterial->addToLayout(analyticGrid, row++, 0);
    const QString materialTip =
        QStringLiteral("Material ID to be exported if 'Export only one Material ID' is selected.");
    // Enabled only while m_onlyOneMaterial is checked.
    m_analyticMaterial = new MaterialIDInput(&m_analytic, QStringLiteral("Export Material ID"),
                                             QStringLiteral("MaterialID"), materialTip);
    m_analyticMaterial->addToLayout(analyticGrid, row++, 0);
    m_objectRange = new BoolInput(&m_analytic, QStringLiteral("Export Objects in Range"),
                                  QStringLiteral("ExportObjectNumber"), QString());
    m_objectRange->addToLayout(analyticGrid, row++, 0);
    // Start and end number are both enabled by m_objectRange and must be positive.
    m_startNumber = new UintInput(&m_analytic, QStringLiteral("Start Number"), QStringLiteral("TadStartNumber"),
                                  QString(), QString(), QStringLiteral("positive"));
    m_startNumber->addToLayout(analyticGrid, row++, 0);
    m_endNumber = new UintInput(&m_analytic, QStringLiteral("End Number"), QStringLiteral("TadEndNumber"), QString(),
                                QString(), QStringLiteral("positive"));
    m_endNumber->addToLayout(analyticGrid, row++, 0);
    // Entry 0, Fixed, needs one quality per object kind, and Size Dependent needs a minimum and a
    // maximum. qualityModeChanged tests for entry 0, so the order matters.
    m_qualityMode = new ComboInput(
        &m_analytic, QStringLiteral("Quality Mode"), QStringLiteral("QualityMode"),
        QStringLiteral("Fixed;Size Dependent"), QStringLiteral("Fixed;SizeDependent"),
        QStringLiteral("Fixed: all tad objects have the same quality.\nSize Dependent: the quality varies between the "
                       "min. and max. value dependent on the radius of the tad-object."));
    m_qualityMode->addToLayout(analyticGrid, row++, 0);
    const QString fiberTip = QStringLiteral("A larger value leads to more triangles for \ncircular, hollow, rosetta, "
                                            "elliptical, cellulose and abitrary fibers.");
    const QString ellipsoidTip = QStringLiteral("A larger value leads to more triangles for spheres and ellipsoids.");
    // Serves two purposes: under the same key FiberQuality1 it is the single quality in Fixed mode
    // and the minimum otherwise. Only its label changes. m_ellipsoidQuality1 works the same way.
    m_fiberQuality1 = new UintInput(&m_analytic, QStringLiteral("Min. Fiber Quality"), QStringLiteral("FiberQuality1"),
                                    QString(), fiberTip, QStringLiteral("min4;max200"));
    m_fiberQuality1->addToLayout(analyticGrid, row++, 0);
    m_fiberQuality2 = new UintInput(&m_analytic, QStringLiteral("Max. Fiber Quality"), QStringLiteral("FiberQuality2"),
                                    QString(), fiberTip, QStringLiteral("min4;max200"));
    m_fiberQuality2->addToLayout(analyticGrid, row++, 0);
    m_ellipsoidQuality1 = new UintInput(&m_analytic, QStringLiteral("Min. Ellipsoid Quality"),
                                        QStringLiteral("EllipsoidQuality1"), QString(), ellipsoidTip,
                                        QStringLiteral("min0;max5"));
    m_ellipsoidQuality1->addToLayout(analyticGrid, row++, 0);
    m_ellipsoidQuality2 = new UintInput(&m_analytic, QStringLiteral("Max. Ellipsoid Quality"),
                                        QStringLiteral("EllipsoidQuality2"), QString(), ellipsoidTip,
                                        QStringLiteral("min0;max5"));
    m_ellipsoidQuality2->addToLayout(analyticGrid, row++, 0);
    rows->addWidget(m_analyticBox, pageRow++, 0, 1, 3);

    m_voxelBox = new QGroupBox(QStringLiteral("Voxel Data"));
    auto* voxelGrid = new QGridLayout(m_voxelBox);
    // The position of the entry is what gets stored as STLMode, so reordering these entries would
    // change the meaning of saved settings. modeChanged also expects Voxel Surface at 0.
    m_surfaceMode = addPlainCombo(
        voxelGrid, 0, QStringLiteral("Mode"),
        {QStringLiteral("Voxel Surface"), QStringLiteral("Rounded"), QStringLiteral("Smooth"),
         QStringLiteral("Multi Material")},
        QStringLiteral("Voxel Surface: exports the surface of the voxel geometry.\nRounded: marching cubes surface "
                       "approximation to get good triangle quality.\nSmooth: marching cubes surface approximation to "
                       "get smooth surfaces.\nMulti Material: marching cubes surface approximation with partition of "
                       "unity."));
    // Stored as a word, SOLID, ONE or ALL, for entries 0, 1 and 2. A new order here must be
    // followed in readFromMap, writeToMap and ExportModeChanged.
    m_materialSelection = addPlainCombo(
        voxelGrid, 1, QStringLiteral("Export:"),
        {QStringLiteral("Only Solid MaterialIDs"), QStringLiteral("Only One MaterialID"),
         QStringLiteral("All MaterialIDs")},
        QStringLiteral("Only Solid MaterialIDs: Every MaterialID will be exported which is not 'Pore'.\nOnly One "
                       "MaterialID: Only the chosen 'MaterialID' will be exported.\nAll MaterialIDs: All "
                       "MaterialID's, including 'Pore' will be exported. For .stl export one file per 'MaterialID' "
                       "will be generated."));
    // Uses the same key, MaterialID, as the input in m_analytic, so the two must stay in separate
    // groups to hold different values.
    m_voxelMaterial =
        new MaterialIDInput(&m_voxels, QStringLiteral("Export Material ID"), QStringLiteral("MaterialID"), materialTip);
    m_voxelMaterial->addToLayout(voxelGrid, 2, 0);
    m_avoidRepeatingEdges = new BoolInput(&m_voxels, QStringLiteral("Avoid Repeating Edges"),
                                          QStringLiteral("AvoidRepeatingEdges"), QString());
    m_avoidRepeatingEdges->addToLayout(voxelGrid, 3, 0);
    rows->addWidget(m_voxelBox, pageRow++, 0, 1, 3);

    auto* particleBox = new QGroupBox(QStringLiteral("Particles"));
    auto* particleGrid = new QGridLayout(particleBox);
    m_particles = new BoolInput(&m_top, QStringLiteral("Export Current Particles"), QStringLiteral("ExportParticles"),
                                QString());
    m_particles->addToLayout(particleGrid, 0, 0);
    m_particleQuality = new UintInput(&m_top, QStringLiteral("Particle Quality"), QStringLiteral("ParticleQuality"),
                                      QString(), QString(), QStringLiteral("min0;max5"));
    m_particleQuality->addToLayout(particleGrid, 1, 0);
    rows->addWidget(particleBox, pageRow++, 0, 1, 3);

    auto* trajectoryBox = new QGroupBox(QStringLiteral("Trajectories"));
    auto* trajectoryGrid = new QGridLayout(trajectoryBox);
    m_trajectories = new BoolInput(&m_top, QStringLiteral("Export Current Trajectories"),
                                   QStringLiteral("ExportTrajectories"), QString());
    m_trajectories->addToLayout(trajectoryGrid, 0, 0);
    // trajectoryExportChanged takes entry 1 to be Fixed Diameter, the only mode in which a
    // diameter can be typed.
    m_trajectoryMode = new ComboInput(
        &m_top, QStringLiteral("Diameter"), QStringLiteral("TrajectoryDiameterMode"),
        QStringLiteral("Particle Diameter;Fixed Diameter"), QStringLiteral("ParticleDiameter;FixedDiameter"),
        QStringLiteral("Particle Diameter: exports the trajectories with the same diameter as their corresponding "
                       "particles.\nFixed Diameter: exports the trajectories with fixed diameter."));
    m_trajectoryMode->addToLayout(trajectoryGrid, 1, 0);
    m_trajectoryDiameter = new DoubleInput(&m_top, QStringLiteral("Trajectory Diameter"),
                                           QStringLiteral("TrajectoryDiameter"), QStringLiteral("m"), QString(),
                                           QStringLiteral("non-negative"));
    m_trajectoryDiameter->addToLayout(trajectoryGrid, 2, 0);
    m_trajectoryQuality = new UintInput(&m_top, QStringLiteral("Trajectory Quality"),
                                        QStringLiteral("TrajectoryQuality"), QString(), QString(),
                                        QStringLiteral("min4;max200"));
    m_trajectoryQuality->addToLayout(trajectoryGrid, 3, 0);
    rows->addWidget(trajectoryBox, pageRow++, 0, 1, 3);

    auto* streamlineBox = new QGroupBox(QStringLiteral("Streamlines"));
    auto* streamlineGrid = new QGridLayout(streamlineBox);
    m_streamlines = new BoolInput(&m_top, QStringLiteral("Export Current Streamlines"),
                                  QStringLiteral("ExportStreamlines"), QString());
    m_streamlines->addToLayout(streamlineGrid, 0, 0);
    m_streamlineDiameter = new DoubleInput(&m_top, QStringLiteral("Streamline Diameter"),
                                           QStringLiteral("StreamlineDiameter"), QStringLiteral("m"), QString(),
                                           QStringLiteral("non-negative"));
    m_streamlineDiameter->addToLayout(streamlineGrid, 1, 0);
    m_streamlineQuality = new UintInput(&m_top, QStringLiteral("Streamline Quality"),
                                        QStringLiteral("StreamlineQuality"), QString(), QString(),
                                        QStringLiteral("min4;max200"));
    m_streamlineQuality->addToLayout(streamlineGrid, 2, 0);
    rows->addWidget(streamlineBox, pageRow++, 0, 1, 3);
    // The empty row after the last box takes up the spare height, so the boxes stay together at
    // the top even when some are hidden.
    rows->setRowStretch(pageRow, 1);

    (new TextInput(&m_top, QStringLiteral("Result File Name (*.tsr)"), QStringLiteral("ResultFileName"), QString()))
        ->addToLayout(grid, 1, 0);

    // Sets up by hand the same state that qualityModeChanged gives for index 0. readFromMap does
    // not call that slot, so when Fixed stays selected the labels and hidden inputs are those set
    // here. Keep both places in step.
    m_qualityMode->setCurrentIndex(0);
    m_fiberQuality1->setLabel(QStringLiteral("Fiber Quality"));
    m_ellipsoidQuality1->setLabel(QStringLiteral("Ellipsoid Quality"));
    m_fiberQuality2->setGUIMode(Hidden);
    m_ellipsoidQuality2->setGUIMode(Hidden);

    // These connections react to changes only. A value that a load leaves as it was emits nothing,
    // so readFromMap sets the same states again.
    connect(m_particles, &QCheckBox::toggled, m_particleQuality, &UintInput::setEnabled);
    connect(m_streamlines, &QCheckBox::toggled, m_streamlineQuality, &UintInput::setEnabled);
    connect(m_streamlines, &QCheckBox::toggled, m_streamlineDiameter, &DoubleInput::setEnabled);
    // The slot takes no argument and reads the widgets itself, so it can serve both the check box
    // and the combo box.
    connect(m_trajectories, &QCheckBox::toggled, this, &ExportCadDlg::trajectoryExportChanged);
    connect(m_trajectoryMode, &QComboBox::currentIndexChanged, this, &ExportCadDlg::trajectoryExportChanged);
    connect(m_fileFormat, &QComboBox::currentIndexChanged, this, &ExportCadDlg::formatChanged);
    connect(m_onlyOneMaterial, &QCheckBox::toggled, m_analyticMaterial, &MaterialIDInput::setEnabled);
    connect(m_objectRange, &QCheckBox::toggled, m_startNumber, &UintInput::setEnabled);
    connect(m_objectRange, &QCheckBox::toggled, m_endNumber, &UintInput::setEnabled);
    connect(m_surfaceMode, &QComboBox::currentIndexChanged, this, &ExportCadDlg::modeChanged);
    connect(m_materialSelection, &QComboBox::currentIndexChanged, this, &ExportCadDlg::ExportModeChanged);
    connect(m_qualityMode, &QComboBox::currentIndexChanged, this, &ExportCadDlg::qualityModeChanged);
    // Connected by text, not index, because the same index can mean different entries: 1 is the
    // analytic objects if there are some, otherwise the voxels.
    connect(m_objects, &QComboBox::currentTextChanged, this, &ExportCadDlg::exportChanged);
    return grid;
}

void ExportCadDlg::formatChanged(int index)
{
    // Index 0 is STL, the only format with a choice between ASCII and binary.
    m_writeAscii->setGUIMode(index == 0 ? Active : Hidden);
}

void ExportCadDlg::modeChanged(int index)
{
    // Index 0 is Voxel Surface; the option is hidden for the other surface modes.
    m_avoidRepeatingEdges->setGUIMode(index == 0 ? Active : Hidden);
}

void ExportCadDlg::ExportModeChanged(int index)
{
    // Index 1 is Only One MaterialID, the only choice that needs an ID.
    m_voxelMaterial->setGUIMode(index == 1 ? Active : Hidden);
}

void ExportCadDlg::exportChanged(const QString& text)
{
    // The two tests are independent: the combined entry shows both boxes and None hides both.
    m_analyticBox->setVisible(text == kAnalytic || text == kBoth);
    m_voxelBox->setVisible(text == kVoxels || text == kBoth);
}

void ExportCadDlg::trajectoryExportChanged()
{
    const bool on = m_trajectories->isChecked();
    m_trajectoryMode->setEnabled(on);
    m_trajectoryQuality->setEnabled(on);
    // The diameter needs two conditions: trajectories are exported, and the mode is Fixed
    // Diameter. With particle diameters it stays disabled even when the export is on.
    m_trajectoryDiameter->setEnabled(on && m_trajectoryMode->currentIndex() == 1);
}

void ExportCadDlg::qualityModeChanged(int index)
{
    // Hides the maximum inputs in Fixed mode and renames the minimum ones, whose values are left
    // untouched. Switching to Size Dependent therefore starts with the former fixed quality as the
    // minimum.
    const bool fixed = index == 0;
    m_fiberQuality1->setLabel(fixed ? QStringLiteral("Fiber Quality") : QStringLiteral("Min. Fiber Quality"));
    m_ellipsoidQuality1->setLabel(fixed ? QStringLiteral("Ellipsoid Quality")
                                        : QStringLiteral("Min. Ellipsoid Quality"));
    m_fiberQuality2->setGUIMode(fixed ? Hidden : Active);
    m_ellipsoidQuality2->setGUIMode(fixed ? Hidden : Active);
}

bool ExportCadDlg::readFromMap(SettingsMap& map)
{
    // STLMode and ExportMode lie one level down, under Voxels. The level must be left again before
    // m_top.read and the ExportAnalytic and ExportVoxels lookups, which work from the outer level.
    map.push(QStringLiteral("Voxels"));
    m_surfaceMode->setCurrentIndex(map.getInt(QStringLiteral("STLMode")));
    const QString selection = map.getString(QStringLiteral("ExportMode"));
    // Any word other than SOLID or ONE, including an empty one, selects All MaterialIDs.
    m_materialSelection->setCurrentIndex(selection == QLatin1String("SOLID") ? 0
                                         : selection == QLatin1String("ONE") ? 1
                                                                             : 2);
    map.pop(1);
    m_top.read(map);

    // Only data that exists now is offered, so the list is rebuilt at each load. With objects but
    // no structure it holds None and Analytic Objects.
    const bool objects = !getTadObjects().empty();
    const bool structure = TS::instance().getVG() != nullptr;
    // Clearing and refilling changes the current text, which would run exportChanged on passing
    // states. With signals blocked it runs for the final choice only.
    m_objects->blockSignals(true);
    m_objects->clear();
    m_objects->addItem(kNone);
    if (objects)
        m_objects->addItem(kAnalytic);
    if (structure)
        m_objects->addItem(kVoxels);
    if (objects && structure)
        m_objects->addItem(kBoth);
    m_objects->blockSignals(false);
    // A stored wish counts only if its data exists. If both flags are set but there is no
    // structure, voxels becomes false and the pick is Analytic Objects.
    const bool analytic = map.getBool(QStringLiteral("ExportAnalytic")) && objects;
    const bool voxels = map.getBool(QStringLiteral("ExportVoxels")) && structure;
    const QString pick = analytic && voxels ? kBoth : voxels ? kVoxels : analytic ? kAnalytic : kNone;
    // findText cannot miss, because pick follows the same conditions under which the entries were
    // added.
    m_objects->setCurrentIndex(m_objects->findText(pick));
    // Called directly because None is already current after the refill, and selecting it again
    // emits no signal.
    exportChanged(m_objects->currentText());

    // Brings visibility and enabled states in line with the loaded values, including those that
    // did not change and so emitted nothing.
    modeChanged(m_surfaceMode->currentIndex());
    ExportModeChanged(m_materialSelection->currentIndex());
    formatChanged(m_fileFormat->currentIndex());
    m_analyticMaterial->setEnabled(m_onlyOneMaterial->isChecked());
    m_startNumber->setEnabled(m_objectRange->isChecked());
    m_endNumber->setEnabled(m_objectRange->isChecked());
    m_particleQuality->setEnabled(m_particles->isChecked());
    m_streamlineQuality->setEnabled(m_streamlines->isChecked());
    m_streamlineDiameter->setEnabled(m_streamlines->isChecked());
    trajectoryExportChanged();

    // Has to come after the states set above, which would otherwise enable some of these inputs
    // again. A missing host is treated like one without results.
    const CadExportHost* host = CadExportHost::instance();
    if (!host || !host->hasParticles()) {
        m_particles->setChecked(false);
        // If the box was checked, this runs trajectoryExportChanged, which also disables
        // m_trajectoryQuality. If it was not, the call above has done so already.
        m_trajectories->setChecked(false);
        m_particles->setEnabled(false);
        m_trajectories->setEnabled(false);
        m_trajectoryMode->setEnabled(false);
        m_trajectoryDiameter->setEnabled(false);
        m_particleQuality->setEnabled(false);
    }
    // Streamlines need a loaded structure as well as a host that has them. m_streamlineQuality is
    // already off or is switched off by the toggled signal.
    if (!host || !host->hasStreamlines() || !structure) {
        m_streamlines->setChecked(false);
        m_streamlines->setEnabled(false);
        m_streamlineDiameter->setEnabled(false);
    }
    return true;
}

bool ExportCadDlg::writeToMap(SettingsMap& map)
{
    map.push(QStringLiteral("Voxels"));
    // No widget edits these two values, so each write stores the same constants in place of
    // whatever the map held. Isovalue is stored as text, StlShrinkOffset as a number.
    map.put(QStringLiteral("StlShrinkOffset"), 0.45);
    map.put(QStringLiteral("Isovalue"), QStringLiteral("15000"));
    map.put(QStringLiteral("STLMode"), m_surfaceMode->currentIndex());
    const int selection = m_materialSelection->currentIndex();
    // The counterpart of the word lookup in readFromMap; both must use the same spelling.
    map.put(QStringLiteral("ExportMode"), selection == 0   ? QStringLiteral("SOLID")
                                          : selection == 1 ? QStringLiteral("ONE")
                                                           : QStringLiteral("ALL"));
    // Back to the outer level, where m_top and the two export flags are written.
    map.pop(1);
    m_top.write(map);
    const QString text = m_objects->currentText();
    // Splits the one choice into two flags. The combined entry gives 1 and 1, Voxel Objects gives
    // 0 and 1, and None gives 0 and 0. readFromMap joins them again.
    map.put(QStringLiteral("ExportAnalytic"), text == kAnalytic || text == kBoth ? 1 : 0);
    map.put(QStringLiteral("ExportVoxels"), text == kVoxels || text == kBoth ? 1 : 0);
    return true;
}

bool ExportCadDlg::checkInputs()
{
    message.clear();
    // The plain combo boxes offer fixed choices only, so there is nothing typed to check outside
    // m_top.
    return m_top.check(message);
}

}  // namespace tessaro
