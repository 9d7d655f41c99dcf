/*
 * Builds and runs the settings dialog of one command, moving values between its widgets and a
 * SettingsMap. The object-data combo chooses between analytic data and a geometry file;
 * obModeChanged records the choice in fileMode, which readFromMap, writeToMap and extraCheck then
 * branch on. The slots only adjust visibility and enabled state, and readFromMap calls the same
 * logic directly, because a Qt combo emits no change signal when its index stays the same. The
 * widgets from buildWidgets must exist before settings are read or a slot runs.
 */
#include "generators/objectediting/dialogs/AnalyzeObjectsDialogs.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "gui/generatorwidgets/TadWidget.h"
#include "gui/inputs/ComboInput.h"
#include "gui/inputs/InputGroup.h"
#include "gui/inputs/MaterialIDInput.h"
#include "gui/widgets/HistogramWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace tessaro {

namespace {

// Items of the source combo: the .tad file first, memory second.
constexpr int kTadFromFile = 0;

// Shared by tadModeChanged and readFromMap, so a source that was loaded rather than picked is
// logged as well.
void logTadSource(int index)
{
    if (index == kTadFromFile)
        logDebug("Use tad-data from file.\n");
    else
        logDebug("Use tad-data from memory.\n");
}

}  // namespace

AnalyzeObjectsDialogs::AnalyzeObjectsDialogs()
    : TDialog(programMainWindow(), Qt::WindowFlags(), true, false)
{
    // The settings are loaded last because readFromMap dereferences the widgets that buildWidgets
    // creates.
    setWindowTitle(QStringLiteral("Analyze Objects"));
    createButtons();
    loadCurrentSettings();
}

AnalyzeObjectsDialogs::~AnalyzeObjectsDialogs() = default;

// Creates the widgets without parents; Qt gives them one as they are added to a page layout, or
// when the returned grid is installed on a widget. The caller has to install that grid.
QLayout* AnalyzeObjectsDialogs::buildWidgets()
{
    // Has to come before materialMode and materialID, which take the group in their constructors.
    // Later the group reads, writes and checks these inputs as one.
    m_group = new InputGroup(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Result File (*.tsr)")), 0, 0);
    resultFile = new QLineEdit;
    grid->addWidget(resultFile, 0, 1);
    auto* tabs = new QTabWidget;
    grid->addWidget(tabs, 1, 0, 1, 2);

    auto* dataPage = new QWidget;
    auto* data = new QGridLayout(dataPage);
    data->addWidget(new QLabel(QStringLiteral("Object Data")), 0, 0);
    objectData = new QComboBox;
    // The item position is the stored ObjectMode and the index obModeChanged tests, so TAD data
    // has to stay at 0.
    objectData->addItems({QStringLiteral("TAD Data"), QStringLiteral("*.t32 or *.leS File")});
    data->addWidget(objectData, 0, 1);

    tadImport = new QGroupBox(QStringLiteral("TAD Import"));
    auto* tadGrid = new QGridLayout(tadImport);
    tadSource = new QComboBox;
    tadSource->addItems(
        {QStringLiteral("Use Analytic Geometry (TAD) from File"), QStringLiteral("Use Current Analytic Geometry (TAD)")});
    tadGrid->addWidget(tadSource, 0, 0);
    tad = new TadWidget;
    tadGrid->addWidget(tad, 1, 0);
    data->addWidget(tadImport, 1, 0, 1, 2);

    fileImport = new QGroupBox(QStringLiteral("t32 / leS Import"));
    auto* fileGrid = new QGridLayout(fileImport);
    fileGrid->addWidget(new QLabel(QStringLiteral("File Name")), 0, 0);
    fileName = new QLineEdit;
    fileGrid->addWidget(fileName, 0, 1);
    browseButton = new QPushButton(QStringLiteral("Browse ..."));
    fileGrid->addWidget(browseButton, 0, 2);
    voxelLengthLabel = new QLabel(QStringLiteral("Voxel Length [m]"));
    fileGrid->addWidget(voxelLengthLabel, 1, 0);
    voxelLength = new QLineEdit;
    // The line edit owns the validator. It sets no lower bound, so the test for a positive length
    // is made in extraCheck.
    voxelLength->setValidator(new QDoubleValidator(voxelLength));
    fileGrid->addWidget(voxelLength, 1, 1);
    data->addWidget(fileImport, 2, 0, 1, 2);
    tabs->addTab(dataPage, QStringLiteral("Object Data"));

    auto* optionsPage = new QWidget;
    auto* options = new QGridLayout(optionsPage);
    // The semicolon separates the two entries. The first, index 0, covers all IDs and makes
    // materialModeChanged disable the ID field.
    materialMode = new ComboInput(m_group, QStringLiteral("Material Mode"), QStringLiteral("MaterialMode"),
                                  QStringLiteral("Analyze All Material IDs;Analyze Selected Material ID"), QString());
    materialMode->addToLayout(options, 0, 0);
    materialID = new MaterialIDInput(m_group, QStringLiteral("Material ID"), QStringLiteral("MaterialID"), QString());
    materialID->indent = 1;
    materialID->addToLayout(options, 1, 0);
    const QString overlapTip = QStringLiteral("Object Overlap: Each Overlap is an object (*.ooi File).\n"
                                              "Old Object: The Overlap belongs to the old object.\n"
                                              "New Object: The Overlap belongs to the new object.\n");
    overlapLabel = new QLabel(QStringLiteral("Object Overlap"));
    overlapLabel->setToolTip(overlapTip);
    options->addWidget(overlapLabel, 2, 0);
    overlap = new QComboBox;
    // The index is saved as OverlapMode, so reordering these entries would change the meaning of
    // blocks already stored.
    overlap->addItems({QStringLiteral("Overlap Object"), QStringLiteral("Old Object"), QStringLiteral("New Object")});
    overlap->setToolTip(overlapTip);
    options->addWidget(overlap, 2, 1, 1, 2);
    contacts = new QCheckBox(QStringLiteral("Analyze Object Contact (*.oci File)"));
    options->addWidget(contacts, 3, 0, 1, 3);
    volumeGroup = new QGroupBox(QStringLiteral("Analyze Object Volume"));
    // The title's check box is the AnalyzeObjectVolume switch. Qt disables the contents of an
    // unchecked group, so the histogram can be edited only while the switch is on.
    volumeGroup->setCheckable(true);
    auto* volumeGrid = new QGridLayout(volumeGroup);
    histogram = new HistogramWidget;
    volumeGrid->addWidget(histogram, 0, 0);
    options->addWidget(volumeGroup, 4, 0, 1, 3);
    orientation = new QCheckBox(QStringLiteral("Write Object Orientation to *tof File"));
    options->addWidget(orientation, 5, 0, 1, 3);
    writeVG32 = new QCheckBox(QStringLiteral("Write Voxel Geometry with Object Indices (*.t32 and *.leS)"));
    options->addWidget(writeVG32, 6, 0, 1, 3);
    tabs->addTab(optionsPage, QStringLiteral("Analyze Options"));

    // Connected only after everything is built: adding the first item to an empty combo moves its
    // index from -1 to 0 and emits the signal, and obModeChanged would then use widgets that are
    // still null.
    connect(objectData, &QComboBox::currentIndexChanged, this, &AnalyzeObjectsDialogs::obModeChanged);
    connect(tadSource, &QComboBox::currentIndexChanged, this, &AnalyzeObjectsDialogs::tadModeChanged);
    connect(browseButton, &QPushButton::clicked, this, &AnalyzeObjectsDialogs::browseClicked);
    connect(materialMode, &QComboBox::currentIndexChanged, this, &AnalyzeObjectsDialogs::materialModeChanged);
    return grid;
}

QString AnalyzeObjectsDialogs::commandName()
{
    return QStringLiteral("Substrel:AnalyzeObjects");
}

// Writes the shared keys first, then those of the active mode. Key names and index meanings have
// to match readFromMap.
bool AnalyzeObjectsDialogs::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("ObjectMode"), objectData->currentIndex());
    map.put(QStringLiteral("AnalyzeContacts"), contacts->isChecked());
    map.put(QStringLiteral("AnalyzeObjectVolume"), volumeGroup->isChecked());
    map.put(QStringLiteral("ResultFileName"), resultFile->text());
    if (fileMode) {
        map.put(QStringLiteral("FileName"), fileName->text());
        // Text that is no number, including an empty field, is written as 0.
        map.put(QStringLiteral("VoxelLength"), voxelLength->text().toDouble());
    } else {
        m_group->write(map);
        map.put(QStringLiteral("TadMode"), tadSource->currentIndex());
        map.put(QStringLiteral("OverlapMode"), overlap->currentIndex());
        map.put(QStringLiteral("SaveOrientation"), orientation->isChecked());
        map.put(QStringLiteral("WriteVG32"), writeVG32->isChecked());
        tad->dialogToMap(map, QStringLiteral("TADFileName"));
    }
    // The histogram goes into its own nested block in both modes, even with the volume switch off,
    // so its values survive switching the analysis off. The push needs its matching pop.
    map.push(QStringLiteral("Histogram"));
    histogram->getSettings(map);
    map.pop(1);
    return true;
}

bool AnalyzeObjectsDialogs::readFromMap(SettingsMap& map)
{
    // Any stored value other than 0 selects the file mode.
    objectData->setCurrentIndex(map.getInt(QStringLiteral("ObjectMode"), 0) == 0 ? 0 : 1);
    contacts->setChecked(map.getBool(QStringLiteral("AnalyzeContacts"), false));
    volumeGroup->setChecked(map.getBool(QStringLiteral("AnalyzeObjectVolume"), false));
    resultFile->setText(map.getString(QStringLiteral("ResultFileName"), QString()));
    // Called by hand because a stored mode equal to the current one emits no signal. It must run
    // before the branch below, which depends on fileMode; a second run after a signal gives the
    // same result.
    obModeChanged(objectData->currentIndex());
    if (fileMode) {
        // The length is shown with six significant digits, so 1.2345678e-06 appears as
        // 1.23457e-06.
        fileName->setText(map.getString(QStringLiteral("FileName"), QString()));
        // A block without a voxel length leaves the field empty, not "0".
        voxelLength->setText(map.contains(QStringLiteral("VoxelLength"))
                                 ? QString::number(map.getDouble(QStringLiteral("VoxelLength"), 0.0), 'g', 6)
                                 : QString());
    } else {
        m_group->read(map);
        tadSource->setCurrentIndex(map.getInt(QStringLiteral("TadMode"), 0) == 0 ? 0 : 1);
        const int overlapMode = map.getInt(QStringLiteral("OverlapMode"), 0);
        // With three entries 0 to 2 are accepted; a stored 3 or -1 falls back to 0.
        overlap->setCurrentIndex(overlapMode >= 0 && overlapMode < overlap->count() ? overlapMode : 0);
        orientation->setChecked(map.getBool(QStringLiteral("SaveOrientation"), false));
        writeVG32->setChecked(map.getBool(QStringLiteral("WriteVG32"), false));
        tad->mapToDialog(map, QStringLiteral("TADFileName"));
    }
    // Comes after the stored TadMode was applied, so that it can override it: with no objects in
    // memory the combo is locked on the file source, even if the block asked for memory.
    const bool objectsInMemory = !getTadObjects().empty();
    tadSource->setEnabled(objectsInMemory);
    if (!objectsInMemory)
        tadSource->setCurrentIndex(kTadFromFile);
    // Sets the file widget's visibility directly, since an unchanged index does not trigger
    // tadModeChanged.
    if (!fileMode) {
        logTadSource(tadSource->currentIndex());
        tad->setVisible(tadSource->currentIndex() == kTadFromFile);
    }
    // No slot listens to the text of fileName, so code that sets the name refreshes the
    // voxel-length row itself.
    updateFileType();
    materialModeChanged(materialMode->currentIndex());
    map.push(QStringLiteral("Histogram"));
    histogram->setSettings(map);
    map.pop(1);
    return true;
}

// Result file, contact switch and volume group are left alone because they apply to both modes.
void AnalyzeObjectsDialogs::obModeChanged(int index)
{
    fileMode = index != 0;
    const bool analytic = !fileMode;
    tadImport->setVisible(analytic);
    if (analytic) {
        materialMode->show();
        materialID->show();
    } else {
        materialMode->hide();
        materialID->hide();
    }
    overlapLabel->setVisible(analytic);
    overlap->setVisible(analytic);
    orientation->setVisible(analytic);
    writeVG32->setVisible(analytic);
    fileImport->setVisible(fileMode);
}

void AnalyzeObjectsDialogs::tadModeChanged(int index)
{
    // The index can also change in file mode, when readFromMap forces the file source. The TAD
    // source is not in use then, so nothing is logged or shown.
    if (fileMode)
        return;
    logTadSource(index);
    tad->setVisible(index == kTadFromFile);
}

void AnalyzeObjectsDialogs::browseClicked()
{
    const QString name = selectFile(QStringLiteral("Geometry File"),
                                    QStringLiteral("Binary Geometry File with Object Information (*.t32)\n"
                                                   "ASCII Geometry File with Object Information (*.leS)"),
                                    nullptr, this);
    // An empty name means nothing was chosen; the previous entry stays.
    if (name.isEmpty())
        return;
    fileName->setText(name);
    updateFileType();
}

void AnalyzeObjectsDialogs::materialModeChanged(int index)
{
    materialID->setEnabled(index != 0);
}

QString AnalyzeObjectsDialogs::updateFileType()
{
    // Takes the part after the last dot, so "part.v2.leS" gives "leS" and an empty name gives an
    // empty suffix, which hides the row.
    const QString suffix = QFileInfo(fileName->text()).suffix();
    const bool needsLength = suffix == QLatin1String("leS");
    voxelLengthLabel->setVisible(needsLength);
    voxelLength->setVisible(needsLength);
    return suffix;
}

// Returns false at the first blocking problem and leaves its text in message, which is cleared
// first so that no old complaint remains.
bool AnalyzeObjectsDialogs::extraCheck()
{
    message.clear();
    if (fileMode) {
        if (fileName->text().isEmpty()) {
            message = QStringLiteral("No file name given.");
            return false;
        }
        // updateFileType also reveals the length row for a typed name, so the user can see the
        // field complained about. The negated comparison rejects NaN along with zero, negative and
        // empty input.
        if (updateFileType() == QLatin1String("leS") && !(voxelLength->text().toDouble() > 0.0)) {
            message = QStringLiteral("The voxel length must be larger than zero.");
            return false;
        }
    } else if (tadSource->currentIndex() == kTadFromFile) {
        QString tadMessage;
        if (!tad->check(tadMessage)) {
            message = tadMessage;
            return false;
        }
    }
    // The histogram's complaint is kept in the message, but the command
    // decides on it itself; the group would clear the text it is given.
    if (volumeGroup->isChecked())
        histogram->check(message);
    // A separate string keeps the histogram's text intact; the result depends on the group alone.
    QString groupMessage;
    const bool passed = m_group->check(groupMessage);
    message += groupMessage;
    return passed;
}

}  // namespace tessaro
