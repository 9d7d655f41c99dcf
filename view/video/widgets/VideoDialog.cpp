/*
 * Builds the dialog that turns the 2D or 3D view into a video, and starts the export. The mode
 * boxes decide which widgets show; exportVideo then either fills a block of the process-wide
 * settings and runs one command, writes the recorded key frames as a chain of differences, or
 * hands a frame macro and a queue of commands to runMovie. While the dialog is open it drives the
 * 3D view's aspect ratio, so savedAspectMode and aspectDriven must be kept in step: the user's
 * ratio is saved before the first change and given back on leaving.
 */
#include "view/video/widgets/VideoDialog.h"

#include "view/video/widgets/KeyFrameDialog.h"
#include "view/video/widgets/VideoResolutions.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/CmdQueue.h"
#include "app/macros/MacroFile.h"
#include "app/macros/MacroRecorder.h"
#include "core/errors/CmdError.h"
#include "app/core/TS.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/startup/FileDialogs.h"
#include "core/startup/MessageBox.h"
#include "core/startup/SettingsStore.h"
#include "gui/windowhost/WindowHost.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>

namespace tessaro {

namespace {

const char* const exportError = "Video-Export Error";
const char* const keyFrameCommand = "Emitrex:KeyFrameVideoCMD";
const char* const movieError = "Movie Creation Error";


// The order is part of the settings: the row number is stored as Mode3D, row 4 makes the axis
// fields editable, and rows above 4 are taken as movies. A new rotation inserted here shifts all
// of these.
const char* const rotations[] = {"Standard Rotation", "Rotation about X-Axis", "Rotation about Y-Axis",
                                 "Rotation about Z-Axis", "Rotation about Given-Axis"};

// Asks for the existing view only, so that a redraw does not create a view that the window has not
// made yet. update() merely schedules the paint; nothing is drawn before control returns to the
// event loop.
void redraw3d()
{
    if (GLWidget* view = GLWidget::existingInstance())
        view->update();
}

// An item the dialog shows but cannot run yet.
void disableItem(QComboBox* box, int index)
{
    // Graying out a single entry needs the item model, which a QComboBox uses by default. With
    // another model, or an index without an item, nothing happens.
    if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
        if (QStandardItem* item = model->item(index))
            item->setEnabled(false);
}

bool particlesAvailable()
{
    const ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    return !particles.batches.empty() && particles.enabled;
}

// Streamlets need shown streamlines on loaded data, a scalar colour field and a velocity with
// three components. The answer changes as the user works, which is why updateModeLists asks again
// instead of keeping the constructor's list.
bool streamletsAvailable()
{
    StreamLinesState& streamlines = Renderer3D::instance().streamline;
    return streamlines.isShown() && TS::instance().getVG() && streamlines.colorField.componentCount() == 1
           && streamlines.velocity.componentCount() == 3;
}

// Sets the process-wide write-all-keys flag for a scope and gives the old
// value back on every way out.
struct AllKeys
{
    // The old value is kept rather than assuming false, so scopes can nest: an inner one ending
    // inside an outer one leaves the flag set.
    AllKeys() : saved(writeAllViewKeys) { writeAllViewKeys = true; }
    ~AllKeys() { writeAllViewKeys = saved; }
    bool saved;
};

}  // namespace

// The index is a row of the resolution box, which matches the table row for row. An index outside
// the table, such as -1 for no selection, gives 0 by 0.
void VideoDialog::resolutionSize(int index, int& width, int& height)
{
    width = height = 0;
    if (index >= 0 && index < int(std::size(videoResolutions))) {
        width = videoResolutions[index].width;
        height = videoResolutions[index].height;
    }
}

// Maps ranges of resolution rows to aspect modes: rows up to 4 give 1, rows 5 to 11 give 2, and
// later rows give 3. The limits follow the order of the resolution table, so adding or moving a
// row there means changing them here.
int VideoDialog::resolutionAspectMode(int index)
{
    return index <= 4 ? 1 : index <= 11 ? 2 : 3;
}

// Builds all widgets first and connects them last, so filling the boxes runs none of the slots.
// The video mode box stays empty here; updateModeLists fills it and brings the visible widgets in
// line with it.
VideoDialog::VideoDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Video"));
    auto* grid = new QGridLayout(this);

    videoModeBox = new QComboBox(this);
    grid->addWidget(new QLabel(QStringLiteral("Video Mode"), this), 0, 0);
    grid->addWidget(videoModeBox, 0, 1, 1, 3);

    rotationModeBox = new QComboBox(this);
    mode2DBox = new QComboBox(this);
    mode2DBox->addItems({QStringLiteral("Front to Back"), QStringLiteral("Front to Back to Front")});
    // Both boxes share one grid cell. This works because vidModeChanged hides both before it shows
    // at most one of them.
    grid->addWidget(rotationModeBox, 1, 0, 1, 4);
    grid->addWidget(mode2DBox, 1, 0, 1, 4);

    axisLabel = new QLabel(QStringLiteral("Rotation Axis"), this);
    grid->addWidget(axisLabel, 2, 0);
    for (int i = 0; i < 3; ++i) {
        axisEdits[i] = new QLineEdit(this);
        axisEdits[i]->setValidator(new QDoubleValidator(axisEdits[i]));
        grid->addWidget(axisEdits[i], 2, i + 1);
    }

    resolutionBox = new QComboBox(this);
    for (int i = 0; i < int(std::size(videoResolutions)); ++i) {
        // A table row without text becomes a separator. Separators take up a row in the box too,
        // so the box's index can be used directly as the table's index.
        if (videoResolutions[i].text)
            resolutionBox->addItem(QString::fromLatin1(videoResolutions[i].text));
        else
            resolutionBox->insertSeparator(i);
    }
    resolutionBox->setCurrentIndex(0);
    grid->addWidget(resolutionBox, 3, 0, 1, 4);

    formatBox = new QComboBox(this);
    formatBox->addItems({QStringLiteral("MPEG"), QStringLiteral("MP4"), QStringLiteral("MKV")});
    grid->addWidget(new QLabel(QStringLiteral("Video Format"), this), 4, 0);
    grid->addWidget(formatBox, 4, 1, 1, 3);

    qualityLabel = new QLabel(QStringLiteral("Video Quality"), this);
    qualityBox = new QComboBox(this);
    qualityBox->addItems({QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"),
                          QStringLiteral("user def.")});
    grid->addWidget(qualityLabel, 5, 0);
    grid->addWidget(qualityBox, 5, 1, 1, 3);

    qualityStringLabel = new QLabel(QStringLiteral("Quality String"), this);
    // The quality box starts on its first entry, and its slot has not run yet, so the matching
    // pattern is put in by hand.
    qualityStringEdit = new QLineEdit(QString::fromLatin1(lowQualityPattern), this);
    grid->addWidget(qualityStringLabel, 6, 0);
    grid->addWidget(qualityStringEdit, 6, 1, 1, 3);

    repeatLabel = new QLabel(QStringLiteral("Repeat Frames"), this);
    repeatSpin = new QSpinBox(this);
    // The minimum of 1 also lifts the spin box's initial value from 0 to 1, so each image is used
    // at least once.
    repeatSpin->setRange(1, 10);
    grid->addWidget(repeatLabel, 7, 0);
    grid->addWidget(repeatSpin, 7, 1, 1, 3);

    recordButton = new QPushButton(QStringLiteral("Record Frame 1"), this);
    recordButton->setToolTip(QStringLiteral("Record the present 3d view as key-frame."));
    editButton = new QPushButton(QStringLiteral("Edit Frames"), this);
    grid->addWidget(recordButton, 8, 0);
    grid->addWidget(editButton, 8, 1, 1, 3);

    recordPredefinedButton = new QPushButton(QStringLiteral("Record Predefined Frame 1"), this);
    recordPredefinedButton->setToolTip(QStringLiteral("Record a predefined frame like the rotation about the z-axis."));
    // A predefined frame is a copy of the last recorded one, so the button stays off until
    // resizeFrameTable finds a key frame.
    recordPredefinedButton->setEnabled(false);
    predefinedBox = new QComboBox(this);
    predefinedBox->addItems({QStringLiteral("Rotation about X-Axis"), QStringLiteral("Rotation about Y-Axis"),
                             QStringLiteral("Rotation about Z-Axis")});
    predefinedBox->setToolTip(QStringLiteral("Choose the predefined frame you want to record."));
    grid->addWidget(recordPredefinedButton, 9, 0, 1, 2);
    grid->addWidget(predefinedBox, 9, 2, 1, 2);

    frameTable = new QTableWidget(0, 1, this);
    frameTable->setHorizontalHeaderLabels({QStringLiteral("Number of Frames")});
    frameTable->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(frameTable, 10, 0, 1, 4);

    deleteButton = new QPushButton(QStringLiteral("Delete Frames"), this);
    grid->addWidget(deleteButton, 11, 0, 1, 4);
    keepImagesCheck = new QCheckBox(QStringLiteral("Keep Images"), this);
    grid->addWidget(keepImagesCheck, 12, 0, 1, 4);
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    createButton = new QPushButton(QStringLiteral("Create Video"), this);
    grid->addWidget(closeButton, 13, 0, 1, 2);
    grid->addWidget(createButton, 13, 2, 1, 2);

    // Children are shown together with their dialog unless they were hidden explicitly, so
    // everything that belongs to a mode not yet chosen is hidden here.
    for (QWidget* w : std::initializer_list<QWidget*>{rotationModeBox, axisLabel, axisEdits[0], axisEdits[1],
                                                       axisEdits[2], recordButton, recordPredefinedButton, editButton,
                                                       predefinedBox, frameTable, deleteButton, qualityStringLabel,
                                                       qualityStringEdit})
        w->hide();

    fillRotationModes(rotationModes());

    connect(videoModeBox, &QComboBox::currentIndexChanged, this, &VideoDialog::vidModeChanged);
    connect(rotationModeBox, &QComboBox::currentIndexChanged, this, &VideoDialog::rotModeChanged);
    connect(formatBox, &QComboBox::currentIndexChanged, this, &VideoDialog::vidFormatChanged);
    connect(qualityBox, &QComboBox::currentIndexChanged, this, &VideoDialog::vidQualityChanged);
    connect(resolutionBox, &QComboBox::currentIndexChanged, this, &VideoDialog::updateAspectRatio);
    connect(recordButton, &QPushButton::clicked, this, &VideoDialog::recordFrame);
    connect(recordPredefinedButton, &QPushButton::clicked, this, &VideoDialog::recordPredefinedFrame);
    connect(editButton, &QPushButton::clicked, this, &VideoDialog::showFrames);
    connect(deleteButton, &QPushButton::clicked, this, &VideoDialog::deleteKFrames);
    connect(createButton, &QPushButton::clicked, this, &VideoDialog::createVideo);
    connect(closeButton, &QPushButton::clicked, this, &VideoDialog::closeWindow);

    savedAspectMode = viewAspectMode();
}

VideoDialog::~VideoDialog() = default;

// The frame around the 3D view; none before the window made the view (asking
// the frame would make both).
static AspectRatioWidget* viewFrame()
{
    return GLWidget::existingInstance() ? AspectRatioWidget::instance() : nullptr;
}

// Gives 0 when there is no frame to ask. setViewAspectMode likewise does nothing without a frame,
// so callers need no check of their own.
int VideoDialog::viewAspectMode() const
{
    AspectRatioWidget* frame = viewFrame();
    return frame ? frame->getAspectMode() : 0;
}

void VideoDialog::setViewAspectMode(int mode)
{
    if (AspectRatioWidget* frame = viewFrame())
        frame->setAspectMode(mode);
}

// A missing window or menu action counts as not shown, so the question can be asked before the
// main window is complete.
bool VideoDialog::threeDViewShown() const
{
    WindowHost* window = WindowHost::instance();
    QAction* action = window ? window->show3DViewAction() : nullptr;
    return action && action->isChecked();
}

bool VideoDialog::twoDViewShown() const
{
    WindowHost* window = WindowHost::instance();
    QAction* action = window ? window->show2DViewAction() : nullptr;
    return action && action->isChecked();
}

// The five rotations come first and keep their rows; the movies follow only when their data is
// there. Row 5 is therefore "Particles" or, without particles, "Streamlets", so a movie has to be
// recognised by its text and not by its row.
QStringList VideoDialog::rotationModes() const
{
    QStringList modes;
    for (const char* text : rotations)
        modes.append(QString::fromLatin1(text));
    if (particlesAvailable())
        modes.append(QStringLiteral("Particles"));
    if (streamletsAvailable())
        modes.append(QStringLiteral("Streamlets"));
    return modes;
}

// Clearing drops the selection and adding selects the first entry again, so a refill loses the
// user's choice and, once connected, runs rotModeChanged.
void VideoDialog::fillRotationModes(const QStringList& modes)
{
    rotationModeBox->clear();
    rotationModeBox->addItems(modes);
}

// Brings both mode boxes in line with the view now shown and with the data now loaded. The
// rotation box goes first, because its refill can show the axis fields; the closing vidModeChanged
// hides them again where they do not belong.
QStringList VideoDialog::updateModeLists()
{
    // While the dialog drives the frame (a video's run refreshes the lists
    // too), the frame's ratio is its own: the user's stays saved.
    if (!aspectDriven)
        savedAspectMode = viewAspectMode();
    const QStringList modes = rotationModes();
    // Count and last text are enough to spot a change: five entries mean no movie, seven mean
    // both, and with six the last one tells which. An unchanged list is left alone to keep the
    // selection.
    if (rotationModeBox->count() != modes.size() || rotationModeBox->itemText(rotationModeBox->count() - 1) != modes.back())
        fillRotationModes(modes);

    // Remembered now because clearing the box below loses it. In 2D there is a single entry, so
    // the index is forced to 0.
    int index = videoModeBox->currentIndex();
    QStringList videoModes;
    if (twoDViewShown()) {
        videoModes = {QStringLiteral("Predefined 2D")};
        resolutionBox->hide();
        index = 0;
    } else {
        videoModes = {QStringLiteral("Predefined 3D"), QStringLiteral("Key Frames")};
        resolutionBox->show();
        // A hidden dialog must not change the user's view. Once the ratio is changed, aspectDriven
        // keeps the next call from saving the dialog's ratio as the user's.
        if (isVisible()) {
            setViewAspectMode(resolutionAspectMode(resolutionBox->currentIndex()));
            aspectDriven = true;
            redraw3d();
        }
    }
    videoModeBox->clear();
    videoModeBox->addItems(videoModes);
    // Key-frame videos need their command in the program.
    if (videoModes.size() == 2 && !createCmd(QLatin1String(keyFrameCommand)))
        disableItem(videoModeBox, 1);
    videoModeBox->setCurrentIndex(index);
    // Called directly because setCurrentIndex emits no signal when the index stays the same, and
    // the widgets must be set in that case as well.
    vidModeChanged(videoModeBox->currentIndex());
    return modes;
}

// Goes by the text, since row 0 is "Predefined 2D" or "Predefined 3D" depending on the view shown.
// The numbers 0, 1 and 2 are used inside this dialog only and differ from the VideoMode values
// written to the settings.
int VideoDialog::currentVideoMode() const
{
    const QString text = videoModeBox->currentText();
    if (text == QLatin1String("Predefined 2D"))
        return 0;
    if (text == QLatin1String("Predefined 3D"))
        return 1;
    if (text == QLatin1String("Key Frames"))
        return 2;
    // Reached when nothing is selected, for instance while the box is being refilled.
    // vidModeChanged then takes its 3D path.
    return -1;
}

// Hides everything that depends on the mode and then shows what the new one needs, so no widget of
// the former mode is left over. The index is ignored because the same row can stand for different
// modes.
void VideoDialog::vidModeChanged(int)
{
    for (QWidget* w : std::initializer_list<QWidget*>{rotationModeBox, mode2DBox, axisLabel, axisEdits[0], axisEdits[1],
                                                       axisEdits[2]})
        w->hide();
    const int mode = currentVideoMode();
    const std::initializer_list<QWidget*> keyFrameWidgets{recordButton, recordPredefinedButton, predefinedBox,
                                                          frameTable, editButton, deleteButton};
    if (mode == 2) {
        for (QWidget* w : keyFrameWidgets)
            w->show();
        repeatLabel->hide();
        repeatSpin->hide();
        return;
    }
    for (QWidget* w : keyFrameWidgets)
        w->hide();
    repeatLabel->show();
    repeatSpin->show();
    if (mode == 0) {
        mode2DBox->show();
        return;
    }
    rotationModeBox->show();
    axisLabel->show();
    for (QLineEdit* edit : axisEdits)
        edit->show();
    // The axis fields were all shown just above; the rotation mode has the last word and may hide
    // or lock them again.
    rotModeChanged(rotationModeBox->currentIndex());
}

// Sets up the axis fields for a rotation row. Row 0 has no axis, rows 1 to 3 show a fixed one that
// cannot be edited, and row 4 unlocks the fields, starting from the z axis. Movie rows show the
// locked z axis, but exportVideo branches off before it reads it.
void VideoDialog::rotModeChanged(int index)
{
    if (index == 0) {
        axisLabel->hide();
        for (QLineEdit* edit : axisEdits)
            edit->hide();
        return;
    }
    axisLabel->show();
    for (QLineEdit* edit : axisEdits) {
        edit->show();
        edit->setEnabled(index == 4);
    }
    const char* const axes[3][3] = {{"1", "0", "0"}, {"0", "1", "0"}, {"0", "0", "1"}};
    // Row 1 gives x, row 2 gives y and all others give z: for row 2 the axis is 1 and the fields
    // read 0, 1, 0.
    const int axis = index == 1 ? 0 : index == 2 ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        axisEdits[i]->setText(QString::fromLatin1(axes[axis][i]));
}

// Quality applies to MPEG alone, and the pattern field needs both MPEG and the user-defined
// quality in row 3. Hidden fields keep their contents, and those are still exported.
void VideoDialog::vidFormatChanged(int index)
{
    const bool mpeg = index == 0;
    qualityLabel->setVisible(mpeg);
    qualityBox->setVisible(mpeg);
    const bool userPattern = mpeg && qualityBox->currentIndex() == 3;
    qualityStringLabel->setVisible(userPattern);
    qualityStringEdit->setVisible(userPattern);
}

void VideoDialog::vidQualityChanged(int index)
{
    // The user's own pattern keeps what the field holds.
    if (index != 3)
        qualityStringEdit->setText(ExportMPGCmd::framePattern(index, QString()));
    // The format slot decides whether the pattern field is visible, which depends on the quality
    // just chosen.
    vidFormatChanged(formatBox->currentIndex());
}

// Previews the chosen resolution's ratio in the 3D view. While the dialog is hidden the view is
// left as it is; updateModeLists applies the ratio when it next runs with the dialog visible.
void VideoDialog::updateAspectRatio(int index)
{
    if (!isVisible())
        return;
    setViewAspectMode(resolutionAspectMode(index));
    aspectDriven = true;
    redraw3d();
}

// Stores the complete state of the 3D renderer as a new key frame. Frames are kept in full here,
// so they can be deleted or copied freely; createKeyFrameVideo reduces them to differences only
// when exporting.
void VideoDialog::recordFrame()
{
    if (!threeDViewShown()) {
        logMessage("The recording of key-frames works only in 3D-view.\n");
        messageBoxCritical(this, QLatin1String(exportError),
                           QStringLiteral("The recording of key-frames works only in 3D-view."));
        return;
    }
    logDebug("Record a 3D key-frame.\n");
    SettingsMap frame;
    {
        // The flag is needed just for this write, and the braces give it back before anything else
        // runs.
        const AllKeys allKeys;
        Renderer3D::instance().write(frame);
    }
    frame.put(QStringLiteral("FrameMode"), QStringLiteral("Standard"));
    keyFrames.push_back(frame);
    resizeFrameTable();
}

// Appends a rotation that starts from the last key frame: the settings are copied from there, not
// read from the view, and only FrameMode differs. The check for an empty list guards back(), which
// must not be called without elements.
void VideoDialog::recordPredefinedFrame()
{
    if (!threeDViewShown()) {
        logMessage("The recording of key-frames works only in 3D-view.\n");
        messageBoxCritical(this, QLatin1String(exportError),
                           QStringLiteral("The recording of key-frames works only in 3D-view."));
        return;
    }
    if (keyFrames.empty())
        return;
    logDebug("Record a 3D key-frame.\n");
    SettingsMap frame = keyFrames.back();
    const int index = predefinedBox->currentIndex();
    frame.put(QStringLiteral("FrameMode"), index == 0   ? QStringLiteral("XRotation")
                                           : index == 1 ? QStringLiteral("YRotation")
                                                        : QStringLiteral("ZRotation"));
    keyFrames.push_back(frame);
    resizeFrameTable();
}

void VideoDialog::showFrames()
{
    KeyFrameDialog editor(keyFrames, this);
    editor.exec();
    // Deletions and copies stand after Cancel too; corrected cells only
    // came in through OK.
    keyFrames = editor.getKeyFrames();
    // The editor can change the number of key frames, and the table must keep one row for each gap
    // between them. Counts stay with their row: after a deletion in the middle, the rows at the
    // end are dropped.
    resizeFrameTable();
}

void VideoDialog::deleteKFrames()
{
    keyFrames.clear();
    resizeFrameTable();
}

// Must follow every change to keyFrames, since checkFrameCounts and the export rely on one row per
// neighbouring pair. Three key frames give two rows, "1-2" and "2-3", and the button then offers
// frame 4. With no key frames the row count is held at 0 instead of -1.
void VideoDialog::resizeFrameTable()
{
    const int n = int(keyFrames.size());
    const int rows = std::max(n - 1, 0);
    frameTable->setRowCount(rows);
    QStringList labels;
    for (int i = 1; i <= rows; ++i) {
        // Only new rows get the default of 30, so counts already typed survive. The table owns the
        // items and deletes them when it shrinks.
        if (!frameTable->item(i - 1, 0))
            frameTable->setItem(i - 1, 0, new QTableWidgetItem(QStringLiteral("30")));
        labels.append(QStringLiteral("Interpolate Key Frame %1-%2").arg(i).arg(i + 1));
    }
    frameTable->setVerticalHeaderLabels(labels);
    recordButton->setText(QStringLiteral("Record Frame ") + QString::number(n + 1));
    recordPredefinedButton->setText(QStringLiteral("Record Predefined Frame ") + QString::number(n + 1));
    recordPredefinedButton->setEnabled(n != 0);
}

// A failed open of any kind counts as in use, missing write permission included. Asking about a
// file that does not exist creates it.
bool VideoDialog::fileInUse(const QString& fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadWrite))
        return true;
    file.close();
    return false;
}

// Asks until a writable file is chosen or the user cancels, which gives an empty name. The trial
// open does not truncate, so an existing video keeps its contents until the export writes it.
QString VideoDialog::chooseFile(const QString& filter)
{
    for (;;) {
        const QString name =
            selectSaveFileName(QStringLiteral("Set Output Filename ..."), filter, WindowHost::instance());
        if (name.isEmpty())
            return name;
        // Opening for reading and writing creates a missing file.
        QFile file(name);
        if (file.open(QIODevice::ReadWrite)) {
            file.close();
            return name;
        }
        messageBoxCritical(this, QStringLiteral("ERROR in Videodialog"),
                           QStringLiteral("The chosen file could not be opened. Either it is opened with another "
                                          "program, or you do not have the permission to open it."));
    }
}

std::unique_ptr<ResolutionSettings> VideoDialog::getResolutionData() const
{
    auto resolution = std::make_unique<ResolutionSettings>();
    resolution->mode = ResolutionSettings::Fixed;
    resolutionSize(resolutionBox->currentIndex(), resolution->fixedWidth, resolution->fixedHeight);
    return resolution;
}

// Reads the count for the gap after key frame row + 1. A missing cell or text that is not a whole
// number, such as "12a", gives 0. A negative number comes back as it is, and checkFrameCounts
// turns both away.
int VideoDialog::frameCount(int row)
{
    const QTableWidgetItem* item = frameTable->item(row, 0);
    bool ok = false;
    int count = item ? item->text().toInt(&ok, 10) : 0;
    if (!ok)
        count = 0;
    logDebug("The frame number between key-frame %d and key-frame %d is: %d.\n", row + 1, row + 2, count);
    return count;
}

std::vector<int> VideoDialog::frameCounts()
{
    std::vector<int> counts;
    for (int i = 0; i < frameTable->rowCount(); ++i)
        counts.push_back(frameCount(i));
    return counts;
}

// Has to pass before createKeyFrameVideo, which takes the first key frame without looking. With
// fewer than two key frames the table has no rows, so the loop finds nothing and the second check
// reports the problem.
bool VideoDialog::checkFrameCounts()
{
    // Rows after the first bad count are not read.
    for (int i = 0; i < frameTable->rowCount(); ++i) {
        if (frameCount(i) < 1) {
            logMessage("Give proper number of interpolated frames between the key-frames.\n");
            messageBoxCritical(this, QLatin1String(exportError),
                               QStringLiteral("Give proper number of interpolated frames between the key-frames."));
            return false;
        }
    }
    if (keyFrames.size() < 2) {
        messageBoxCritical(this, QLatin1String(exportError),
                           QStringLiteral("At least two key-frames are needed to record a movie."));
        return false;
    }
    return true;
}

// The ratio is given back only after the export, because the run may refresh the mode lists and
// needs aspectDriven still set. The dialog closes afterwards even if the user cancelled the file
// choice or a check failed.
void VideoDialog::createVideo()
{
    logDebug("Create the Video.\n");
    exportVideo();
    setViewAspectMode(savedAspectMode);
    aspectDriven = false;
    redraw3d();
    close();
}

void VideoDialog::closeWindow()
{
    setViewAspectMode(savedAspectMode);
    aspectDriven = false;
    redraw3d();
    close();
}

void VideoDialog::exportVideo()
{
    static const char* const filters[] = {"MPEG Video (*.mpg)", "H264 Video (*.mp4)", "H264 Video (*.mkv)"};
    // The filters stand in the order of the format box; the clamp turns a missing selection, -1,
    // into MPEG.
    const int format = std::clamp(formatBox->currentIndex(), 0, 2);
    const QString filter = QString::fromLatin1(filters[format]);
    const int mode = currentVideoMode();
    if (mode == 2) {
        // Checked before the file dialog, so nobody has to choose a file for a video that cannot
        // be made.
        if (!checkFrameCounts())
            return;
        const QString file = chooseFile(filter);
        if (!file.isEmpty())
            createKeyFrameVideo(file);
        return;
    }
    const QString file = chooseFile(filter);
    if (file.isEmpty())
        return;
    SettingsMap& settings = SettingsStore::instance().current;
    // Until the prefix is reset, every put lands in this command's block of the shared settings.
    // Each path out of here therefore has to call resetPrefix.
    settings.setPrefix(QStringLiteral("Emitrex:ExportMPGCmd"));
    settings.put(QStringLiteral("VideoQuality"), qualityBox->currentIndex());
    settings.put(QStringLiteral("QualityPattern"), qualityStringEdit->text());
    settings.put(QStringLiteral("RepeatFrames"), repeatSpin->value());
    settings.put(QStringLiteral("FileName"), file);
    if (mode != 0 && rotationModeBox->currentIndex() > 4) {
        // A movie runs a queue of its own; a cancelled frame count must not
        // leave the settings at this command's block.
        settings.resetPrefix();
        const QString movie = rotationModeBox->currentText();
        if (movie == QLatin1String("Particles"))
            createParticleVideo(file, keepImagesCheck->isChecked());
        else if (movie == QLatin1String("Streamlets"))
            createStreamletVideo(file, keepImagesCheck->isChecked());
        return;
    }
    if (mode == 0) {
        settings.put(QStringLiteral("Mode2D"), mode2DBox->currentIndex());
        // The value tells the exporter where the images come from: 2 for the 2D view here, 3 for
        // the 3D view below, and 1 in runMovie for images already on disk.
        settings.put(QStringLiteral("VideoMode"), 2);
        settings.put(QStringLiteral("KeepImages"), keepImagesCheck->isChecked());
        Renderer2D::instance().write(settings);
    } else {
        Vec3<double> axis;
        for (int i = 0; i < 3; ++i)
            axis[i] = axisEdits[i]->text().toDouble();
        const std::unique_ptr<ResolutionSettings> resolution = getResolutionData();
        settings.put(QStringLiteral("Mode3D"), rotationModeBox->currentIndex());
        settings.put(QStringLiteral("RotationAxis"), axis);
        settings.put(QStringLiteral("VideoMode"), 3);
        settings.put(QStringLiteral("Width"), resolution->fixedWidth);
        settings.put(QStringLiteral("Height"), resolution->fixedHeight);
        settings.put(QStringLiteral("KeepImages"), keepImagesCheck->isChecked());
        // Keeps the renderer's keys in a block of their own, apart from the command's. The
        // resetPrefix below leaves both levels at once.
        settings.push(QStringLiteral("RendererData"));
        Renderer3D::instance().write(settings);
    }
    settings.resetPrefix();
    ExportMPGCmd cmd;
    Cmd::runInGui(cmd, true, QStringLiteral("Emitrex"));
}

// Collects the whole job in a local map and moves it to the shared settings in one step, then runs
// the command. Expects at least one key frame and one count per gap, as checkFrameCounts has made
// sure. The write-all-keys flag stays set for the run as well.
void VideoDialog::createKeyFrameVideo(const QString& fileName)
{
    const AllKeys allKeys;
    const std::vector<int> counts = frameCounts();
    const int n = int(keyFrames.size());
    SettingsMap map;
    map.put(QStringLiteral("NumKeyFrames"), static_cast<unsigned int>(n));
    map.put(QStringLiteral("FileName"), fileName);
    getResolutionData()->write(map);
    map.push(QStringLiteral("KeyFrame0"));
    map.merge(&keyFrames[0]);
    map.pop(1);
    // Every later key frame holds only what differs from the one before.
    for (int a = 1; a < n; ++a) {
        SettingsMap& frame = keyFrames[std::size_t(a)];
        SettingsMap& before = keyFrames[std::size_t(a - 1)];
        const QString block = QStringLiteral("KeyFrame") + QString::number(a);
        map.push(block);
        for (const QString& key : frame.keys(false)) {
            const QString text = frame.getString(key);
            // The comparison is with the full frame before, not with its reduced block. A value
            // that is A in frames 0 and 1 and B in frame 2 is thus written in KeyFrame0 and
            // KeyFrame2 only. Reading the video back means applying the blocks in order.
            if (!before.contains(key) || before.getString(key) != text)
                map.put(key, text);
        }
        map.pop(1);
    }
    QStringList frames;
    for (const int count : counts)
        frames.append(QString::number(count));
    // One count per gap, so one fewer than there are key frames: three key frames with the default
    // counts give "30,30".
    map.put(QStringLiteral("Frames"), frames.join(QLatin1Char(',')));
    map.put(QStringLiteral("VideoQuality"), qualityBox->currentIndex());
    map.put(QStringLiteral("QualityPattern"), qualityStringEdit->text());
    map.put(QStringLiteral("RepeatFrames"), repeatSpin->value());
    map.put(QStringLiteral("KeepImages"), keepImagesCheck->isChecked());

    SettingsMap& settings = SettingsStore::instance().current;
    // Keys an earlier video left in its key frames would otherwise survive
    // into this one's.
    settings.resetPrefix();
    settings.remove(QLatin1String(keyFrameCommand));
    settings.setPrefix(QLatin1String(keyFrameCommand));
    settings.merge(&map);
    settings.resetPrefix();
    std::unique_ptr<Cmd> cmd = createCmd(QLatin1String(keyFrameCommand));
    if (cmd)
        Cmd::runInGui(*cmd, true, QString());
}

// Gives 0 for a cancel. That cannot be mistaken for an answer, because the smallest number the
// input accepts is 10.
int VideoDialog::askFrameCount()
{
    bool ok = false;
    const int count = QInputDialog::getInt(this, QStringLiteral("Create Movie"), QStringLiteral("Choose number of frames"),
                                           200, 10, 10000, 1, &ok);
    return ok ? count : 0;
}

// Makes a movie that plays the particle batches one after the other. It prepares the view with
// placeholders and, for each placeholder, a list with one value per frame; runMovie does the rest.
void VideoDialog::createParticleVideo(const QString& movieFile, bool keepImages)
{
    const int count = askFrameCount();
    if (count == 0 || movieFile.isEmpty())
        return;
    const std::vector<ParticleVis::ParticleBatch>& batches = ParticleVis::ParticlesState::instance().batches;
    const int n = int(batches.size());
    // Each batch needs a frame of its own, or the time step per frame is zero.
    if (n < 1 || count < n) {
        messageBoxCritical(this, QLatin1String(movieError),
                           QStringLiteral("A particle movie needs at least one frame per particle batch: %1 frames "
                                          "were chosen for %2 particle batches.")
                               .arg(count)
                               .arg(n));
        return;
    }
    SettingsMap setView;
    Renderer3D::instance().write(setView);
    // Back to the top level, since the keys below are full paths.
    setView.resetPrefix();
    // The placeholders are filled in anew for each frame from the variables of the same name
    // declared further down, so the spelling must agree in both places.
    setView.put(QStringLiteral("RendererData:Particles:Time"), QStringLiteral("%Time%"));
    setView.put(QStringLiteral("RendererData:Particles:Batch"), QStringLiteral("%Batch%"));
    SettingsMap save;
    getResolutionData()->write(save);
    save.put(QStringLiteral("FileName"), QStringLiteral("Image%Number%.png"));
    save.put(QStringLiteral("IncludeTransparency"), QStringLiteral("0"));

    const int per = count / n;
    QStringList numbers;
    QStringList times;
    QStringList batchList;
    for (int i = 0; i < count; ++i) {
        // Four digits keep the image names in frame order, with 7 becoming "0007". They are enough
        // because askFrameCount allows 10000 frames at most, which makes 9999 the highest number.
        numbers.append(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        // Spreads the frames over the batches in proportion. With 200 frames and 2 batches, frames
        // 0 to 99 get batch 0 and frames 100 to 199 get batch 1.
        const int b = int(std::int64_t(i) * n / count);
        const double s = batches[std::size_t(b)].startTime;
        const double e = batches[std::size_t(b)].effectiveEnd();
        batchList.append(QString::number(b));
        // Steps through the batch's time span in per steps. In the same example per is 100, so
        // frame 150 is step 50 and lies halfway through batch 1. The last step stops one short of
        // the end time, because the remainder stays below per.
        times.append(QString::number(s + (e - s) * double(i % per) / double(per), 'f', 7));
    }
    // The declared names must match the pairs that follow. Number comes first because runMovie
    // lets the first variable lead, and all three lists have one entry per frame.
    runMovie(movieFile, keepImages, setView, save,
             QStringLiteral("\n\n<Variables>\nNumberOfVariables 3\n<Variable1>\n  Name Number\n  Type qstring\n"
                            "</Variable1>\n<Variable2>\n  Name Time\n  Type double\n</Variable2>\n<Variable3>\n"
                            "  Name Batch\n  Type uint\n</Variable3>\n</Variables>\n"),
             {QStringLiteral("Number"), numbers.join(QLatin1Char(',')), QStringLiteral("Time"),
              times.join(QLatin1Char(',')), QStringLiteral("Batch"), batchList.join(QLatin1Char(','))});
}

// Makes a movie in which the streamlets advance by one frame per image. A single variable is
// enough here: CurrentFrame sets the streamlet position and also names the image.
void VideoDialog::createStreamletVideo(const QString& movieFile, bool keepImages)
{
    // Every way out, the cancel included, gives the flag back.
    const AllKeys allKeys;
    const int count = askFrameCount();
    if (count == 0 || movieFile.isEmpty())
        return;
    SettingsMap setView;
    Renderer3D::instance().write(setView);
    setView.resetPrefix();
    setView.put(QStringLiteral("RendererData:Streamline:CurrentFrame"), QStringLiteral("%CurrentFrame%"));
    setView.put(QStringLiteral("RendererData:Streamline:UseStreamlets"), QStringLiteral("true"));
    // Tells the renderer the length of the whole movie, so it has to be the same count that the
    // list of frame numbers below is built from.
    setView.put(QStringLiteral("RendererData:Streamline:StreamletFrames"), QString::number(count));
    SettingsMap save;
    getResolutionData()->write(save);
    save.put(QStringLiteral("FileName"), QStringLiteral("Image%%IntToStr(%CurrentFrame%,5).png"));
    save.put(QStringLiteral("IncludeTransparency"), QStringLiteral("0"));

    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers.append(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
    runMovie(movieFile, keepImages, setView, save,
             QStringLiteral("\n\n<Variables>\nNumberOfVariables 1\n<Variable1>\n  Name CurrentFrame\n  Type int\n"
                            "</Variable1>\n</Variables>\n"),
             {QStringLiteral("CurrentFrame"), numbers.join(QLatin1Char(','))});
}

// Writes a macro that sets the view and saves one image, then runs a queue that repeats it for all
// frames and encodes the result. varied holds name and value list in turn, the leading variable
// first. Both maps may contain placeholders for these names.
void VideoDialog::runMovie(const QString& movieFile, bool keepImages, SettingsMap& setView, SettingsMap& save,
                           const QString& variables, const QStringList& varied)
{
    const QFileInfo movie(movieFile);
    // Made absolute, like the macro's path, because the queue changes folders before it uses them.
    // For "spin.mpg" the macro is "spin_frame.inc" in the working folder and the images go to
    // "spin_images".
    const QString moviePath = movie.absoluteFilePath();
    const QString base = movie.completeBaseName();
    const QString frameMacro = QDir::current().absoluteFilePath(base + QStringLiteral("_frame.inc"));
    const QString imagesFolder = base + QStringLiteral("_images");
    const QString startFolder = QDir::currentPath();
    SettingsStore::instance().current.resetPrefix();
    try {
        CmdQueue frame;
        // The view has to be set before the image is saved, or each image would show the frame
        // before.
        frame.addCommand(QStringLiteral("Tessaro:Set3dViewStatus"), setView, 0);
        frame.addCommand(QStringLiteral("Tessaro:Save3dImage"), save, 0);
        MacroRecorder::writeMacroFile(frame, frameMacro, true, false, variables);

        CmdQueue driver;
        SettingsMap create;
        create.put(QStringLiteral("FolderName"), imagesFolder);
        // The order of the queue matters: the folder must exist before the images are written, and
        // the images before they are encoded.
        driver.addCommand(QStringLiteral("Tessaro:CreateProjectFolder"), create, 2);
        SettingsMap vary;
        vary.put(QStringLiteral("FileName"), frameMacro);
        vary.put(QStringLiteral("ContinueOnError"), QStringLiteral("false"));
        vary.push(makeIdentifierFromFileName(frameMacro));
        // The first variable runs over the frames, the others follow it.
        for (int i = 0; i + 1 < varied.size(); i += 2) {
            vary.push(varied[i]);
            vary.put(QStringLiteral("Variation"), i == 0 ? QStringLiteral("VARY") : varied[0]);
            vary.put(QStringLiteral("ValueList"), varied[i + 1]);
            vary.pop(1);
        }
        vary.resetPrefix();
        driver.addCommand(QStringLiteral("Tessaro:VaryMacro"), vary, 2);
        SettingsMap encode;
        encode.put(QStringLiteral("VideoMode"), QStringLiteral("1"));
        encode.put(QStringLiteral("FileName"), moviePath);
        encode.put(QStringLiteral("RepeatFrames"), repeatSpin->value());
        encode.put(QStringLiteral("VideoQuality"), qualityBox->currentIndex());
        encode.put(QStringLiteral("QualityPattern"), qualityStringEdit->text());
        encode.put(QStringLiteral("KeepImages"), keepImages);
        // The images folder is the project folder when the encoder runs.
        encode.put(QStringLiteral("DirName"), QStringLiteral("."));
        driver.addCommand(QStringLiteral("Emitrex:ExportMPGCmd"), encode, 2);
        SettingsMap back;
        // Leaves the images folder again after a successful run. If an earlier step throws, this
        // one is not reached, and the handlers below restore the folder themselves.
        back.put(QStringLiteral("FolderName"), QStringLiteral(".."));
        back.put(QStringLiteral("CreateIfNotPresent"), QStringLiteral("0"));
        driver.addCommand(QStringLiteral("Tessaro:ChangeProjectFolder"), back, 2);
        driver.executeAll(QStringLiteral("Creating Movie ..."));
    } catch (const CmdError& e) {
        // The queue gives the project folder back, not the working folder:
        // the next movie's frame macro would land in this one's images.
        QDir::setCurrent(startFolder);
        messageBoxCritical(this, QLatin1String(movieError), e.getMessage());
    } catch (const std::exception& e) {
        QDir::setCurrent(startFolder);
        messageBoxCritical(this, QLatin1String(movieError), QString::fromUtf8(e.what()));
    }
}

}  // namespace tessaro
