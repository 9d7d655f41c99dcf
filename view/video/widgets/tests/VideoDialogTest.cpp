/*
 * Follows the create-video dialog from its widgets to the finished file: choices become a settings
 * block or a frame macro, commands carry it out, and a recording command, a fake encoder or the
 * real ffmpeg stands at the end. MovieTest and ParticleMovieTest extend VideoDialogTest with what
 * frame macros and real drawing need. Renderers, particles, structure, settings and the
 * writeAllViewKeys flag belong to the whole process, so tests set what they depend on and the
 * movie fixtures put things back in TearDown(). Modal prompts block their caller and are answered
 * from timers started beforehand.
 */
#include "view/video/widgets/VideoDialog.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdQueue.h"
#include "app/core/TS.h"
#include "app/commands/CmdFactory.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "view/vars/Vars.h"
#include "view/video/commands/ExportMPGCmd.h"
#include "view/video/tests/VideoTestSupport.h"
#include "view/video/widgets/KeyFrameDialog.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "core/startup/tests/LogCapture.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/windowhost/WindowHost.h"
#include "view/video/commands/tests/EncoderTestSupport.h"
#include "view/video/commands/tests/FakeViewHost.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"
#include "app/viewcommands/tests/View2dStateReset.h"
#include "structure/fields/VolumeField.h"
#include "view/viewers/colormaps/ColorBar2D.h"
#include "structure/grid/VG.h"
#include "view/view3d/Renderer3D.h"
#include "core/results/Release.h"
#include "view/viewers/particles/ParticlesState.h"
#include "view/viewers/particles/pages/ParticlesLoadHost.h"
#include "view/viewers/particles/tests/ParticleFileFixtures.h"
#include "view/viewers/particles/drawable/ParticlesDrawable.h"
#include "view/state/ColorOptions.h"
#include "view/view3d/GLDrawable.h"
#include "view/view3d/AspectRatioWidget.h"
#include "view/view3d/GLWidget.h"
#ifdef TESSARO_TRACKER_PROGRAM
#include "tools/tracker/tests/TinyTrackerDeck.h"
#endif

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QSurfaceFormat>
#include <QTableWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <stdexcept>

namespace tessaro {
namespace {

// A window with the two view actions the dialog asks for.
class FakeWindow : public WindowHost
{
public:
    // Starts in the 3D view. Only checkable actions can be checked, so that property is set before
    // the state.
    FakeWindow()
    {
        for (QAction* a : {&show2D, &show3D})
            a->setCheckable(true);
        show3D.setChecked(true);
    }
    void raiseAfterProgress(QWidget*) override {}
    // The interface is const but hands out a pointer to a mutable action, hence the cast. The
    // window owns both actions as members and so has to outlive a dialog that asks for them.
    QAction* show2DViewAction() const override { return const_cast<QAction*>(&show2D); }
    QAction* show3DViewAction() const override { return const_cast<QAction*>(&show3D); }
    void beginModuleRun(const QString& module) override { modules.append(module); }
    void endModuleRun(const QString&) override {}
    void refresh() override {}
    void refreshStructureControls() override {}
    // The two actions are not in an exclusive group, so both have to be set; otherwise 2D and 3D
    // could be checked together.
    void showView(bool threeD)
    {
        show3D.setChecked(threeD);
        show2D.setChecked(!threeD);
    }

    QAction show2D{QStringLiteral("2D")};
    QAction show3D{QStringLiteral("3D")};
    QStringList modules;
};

// Stands in for the key-frame video command and keeps the block it read.
SettingsMap& keyFrameBlock()
{
    // Static, because the command object that fills the block is gone by the time a test reads it.
    // The block therefore also outlives a test, and SetUp() has to clear it.
    static SettingsMap block;
    return block;
}

class RecordingKeyFrameVideo : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:KeyFrameVideoCMD"); }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    // The sub-map starts at the command's own level, so tests read "NumKeyFrames" without the
    // command's name in front. The assignment replaces the whole block: keys left from an earlier
    // run can reappear only if the caller passed them in again, which
    // KeyFrameVideoForgetsTheKeysOfTheVideoBefore depends on.
    bool readParameters(SettingsMap& map) override
    {
        keyFrameBlock() = *map.makeSubMap();
        return true;
    }
    bool writeParameters(SettingsMap& map) override
    {
        map.merge(&keyFrameBlock());
        return true;
    }
};

// Answers the frame-count prompt with a count, or cancels it with 0, and
// keeps what the prompt offered.
struct FrameCountAnswer
{
    int count = 0;
    QStringList seen;

    // The prompt runs an event loop of its own inside action(), which does not return until the
    // prompt is closed. A timer started beforehand keeps firing in that inner loop and gives the
    // answer from there.
    void run(const std::function<void()>& action)
    {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [this] {
            // Null until a modal widget is up, and also null after the cast if the modal widget is
            // of another kind. In both cases the next tick, 10 ms later, tries again.
            auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (!prompt || !prompt->isVisible())
                return;
            // Reads as title|label|value|minimum..maximum, for instance "Create Movie|Choose
            // number of frames|200|10..10000". Accepting or rejecting closes the prompt at once,
            // so each prompt leaves one entry and the size of the list tells how often the user
            // was asked.
            seen << QStringLiteral("%1|%2|%3|%4..%5")
                        .arg(prompt->windowTitle(), prompt->labelText())
                        .arg(prompt->intValue())
                        .arg(prompt->intMinimum())
                        .arg(prompt->intMaximum());
            if (count == 0) {
                prompt->reject();
            } else {
                // The prompt clamps the value to its range. With a minimum of 10, a smaller count
                // here would arrive as 10.
                prompt->setIntValue(count);
                prompt->accept();
            }
        });
        poll.start(10);
        action();
        poll.stop();
    }
};

// Views that keep every state a frame macro applied.
class MovieViews : public testing::FakeViewHost
{
public:
    class State : public Snapshot
    {
    public:
        // Keeps whatever stands below the present prefix and ignores the number. Together with
        // write() it hands a state through unchanged, so a test sees the keys the macro supplied.
        void read(SettingsMap& map, int) override { state = *map.makeSubMap(); }
        void write(SettingsMap& map) override { map.merge(&state); }
        bool checkPreconditions(QString&) override { return true; }
        bool checkParameters(QString&) override { return true; }
        SettingsMap state;
    };
    std::unique_ptr<Snapshot> make3dSnapshot() override { return std::make_unique<State>(); }
    // The prefix goes back to the root before the copy is stored, since appliedValues() reads full
    // keys such as "RendererData:Particles:Batch". Each applied state adds one entry, so the
    // length of the vector is the number of frames shown.
    bool apply3dState(SettingsMap& state, double, double, QString&) override
    {
        state.resetPrefix();
        applied.push_back(state);
        return true;
    }
    // One value per applied state in the order of application, so index n belongs to frame n.
    QStringList appliedValues(const QString& key)
    {
        QStringList values;
        for (SettingsMap& state : applied)
            values << state.getString(key);
        return values;
    }
    std::vector<SettingsMap> applied;
};

const CmdTableEntry exportVideo[] = {
    {"Emitrex:ExportMPGCmd", [] { return static_cast<Cmd*>(new ExportMPGCmd); }, false}};

class VideoDialogTest : public testing::EncoderTest
{
protected:
    // Particles loaded by another test would add a sixth rotation entry, and an old block would
    // satisfy checks that the command ran. Both are cleared after the base fixture has been set
    // up.
    void SetUp() override
    {
        EncoderTest::SetUp();
        ParticleVis::ParticlesState::instance().clear();
        ParticleVis::ParticlesState::instance().enabled = false;
        keyFrameBlock().clear();
    }
    QStringList items(QComboBox* box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts.append(box->itemText(i));
        return texts;
    }
    // Works because a QComboBox uses a QStandardItemModel unless given another model. The index
    // has to exist, as item() gives null beyond the last row.
    static bool itemEnabled(QComboBox* box, int index)
    {
        return qobject_cast<QStandardItemModel*>(box->model())->item(index)->isEnabled();
    }
    // Has to run before updateModeLists(): that call decides whether the "Key Frames" entry can be
    // chosen, and it is off while the command is unknown. The table is static so that it outlasts
    // this call.
    void registerKeyFrameVideo()
    {
        static const CmdTableEntry table[] = {
            {"Emitrex:KeyFrameVideoCMD", [] { return static_cast<Cmd*>(new RecordingKeyFrameVideo); }, false}};
        addCommandTable(table, std::size(table));
    }

    FakeWindow window;
};

TEST_F(VideoDialogTest, StartsWithTheRotationsAndNoVideoMode)
{
    VideoDialog dialog(&window);
    EXPECT_EQ(dialog.windowTitle(), "Create Video");
    EXPECT_EQ(items(dialog.rotationModeBox),
              QStringList({"Standard Rotation", "Rotation about X-Axis", "Rotation about Y-Axis",
                           "Rotation about Z-Axis", "Rotation about Given-Axis"}));
    EXPECT_EQ(dialog.videoModeBox->count(), 0);
    // Until the first refresh only the 2D-mode box stands in row 1.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.rotationModeBox, dialog.axisLabel, dialog.axisEdits[0],
                                                       dialog.axisEdits[1], dialog.axisEdits[2], dialog.recordButton,
                                                       dialog.recordPredefinedButton, dialog.editButton,
                                                       dialog.predefinedBox, dialog.frameTable, dialog.deleteButton,
                                                       dialog.qualityStringLabel, dialog.qualityStringEdit})
        EXPECT_TRUE(w->isHidden()) << w->metaObject()->className();
    // isHidden() asks for the widget's own flag. isVisible() would be false for every widget here,
    // because the dialog itself has not been shown.
    for (QWidget* w : std::initializer_list<QWidget*>{dialog.mode2DBox, dialog.qualityLabel, dialog.qualityBox,
                                                       dialog.resolutionBox, dialog.repeatSpin, dialog.keepImagesCheck})
        EXPECT_FALSE(w->isHidden()) << w->metaObject()->className();
    EXPECT_EQ(dialog.mode2DBox->itemText(1), "Front to Back to Front");
    EXPECT_EQ(dialog.predefinedBox->itemText(2), "Rotation about Z-Axis");
    EXPECT_EQ(dialog.frameTable->columnCount(), 1);
    EXPECT_EQ(dialog.frameTable->horizontalHeaderItem(0)->text(), "Number of Frames");
    EXPECT_EQ(dialog.formatBox->currentText(), "MPEG");
    EXPECT_EQ(dialog.qualityBox->currentText(), "low");
    EXPECT_EQ(dialog.resolutionBox->currentIndex(), 0);
    EXPECT_EQ(dialog.recordButton->text(), "Record Frame 1");
    EXPECT_EQ(dialog.recordPredefinedButton->text(), "Record Predefined Frame 1");
    EXPECT_FALSE(dialog.recordPredefinedButton->isEnabled());
    EXPECT_EQ(dialog.frameTable->rowCount(), 0);
    // The pattern that goes with quality "low", the same text as lowQualityPattern.
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBBPBBPBBPBBPBBPBB");
    EXPECT_EQ(dialog.repeatSpin->minimum(), 1);
    EXPECT_EQ(dialog.repeatSpin->maximum(), 10);
    EXPECT_FALSE(dialog.keepImagesCheck->isChecked());
    // Fourteen resolutions and three separators. The separators take up an index too, which is why
    // 1920 x 1080 stands at 15.
    EXPECT_EQ(dialog.resolutionBox->count(), 17);
    EXPECT_EQ(dialog.resolutionBox->itemText(15), "1920 x 1080, \t 16:9 \t ( Full HD, 1080p )");
    int w = 0;
    int h = 0;
    // Index 10 is the first entry after the second separator, 704 x 480. Index 12 is a separator
    // and gives a width of 0.
    VideoDialog::resolutionSize(10, w, h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
    VideoDialog::resolutionSize(12, w, h);
    EXPECT_EQ(w, 0);
    // Pairs of list index and aspect mode at the edges of the three ranges: 0 to 4 give mode 1, 5
    // to 11 mode 2 and 12 to 16 mode 3. The separators are included, and the 704-wide entries
    // share mode 2 with the 4:3 ones. Inserting a resolution moves these edges.
    for (const auto& [index, mode] : std::vector<std::pair<int, int>>{{0, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 3}, {16, 3}})
        EXPECT_EQ(VideoDialog::resolutionAspectMode(index), mode) << index;
}

TEST_F(VideoDialogTest, ChoicesFollowTheShownView)
{
    VideoDialog dialog(&window);
    dialog.show();
    const QStringList rotations = dialog.updateModeLists();
    EXPECT_EQ(rotations.size(), 5);
    EXPECT_EQ(items(dialog.videoModeBox), QStringList({"Predefined 3D", "Key Frames"}));
    // Nothing chosen yet: the dialog behaves as for a 3D video.
    EXPECT_EQ(dialog.videoModeBox->currentIndex(), -1);
    // An empty choice is -1, not 0, so code that switches on the mode has to handle it.
    EXPECT_EQ(dialog.currentVideoMode(), -1);
    EXPECT_TRUE(dialog.rotationModeBox->isVisible());
    EXPECT_TRUE(dialog.resolutionBox->isVisible());
    EXPECT_FALSE(dialog.mode2DBox->isVisible());
    // Without the key-frame video command its mode is offered but off.
    EXPECT_FALSE(itemEnabled(dialog.videoModeBox, 1));

    window.showView(false);
    // Changing the view alone does not alter the lists; they are rebuilt by this call.
    dialog.updateModeLists();
    EXPECT_EQ(items(dialog.videoModeBox), QStringList({"Predefined 2D"}));
    // The single 2D mode is current without a click, whereas the two 3D modes wait for a choice.
    EXPECT_EQ(dialog.currentVideoMode(), 0);
    EXPECT_FALSE(dialog.resolutionBox->isVisible());
    EXPECT_TRUE(dialog.mode2DBox->isVisible());
    EXPECT_FALSE(dialog.rotationModeBox->isVisible());

    // Loaded and shown particles add their movie.
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    // Both conditions are needed: a loaded batch and the display switched on. Further down,
    // switching the display off removes the entry again although the batch is still loaded.
    particles.batches.emplace_back();
    particles.enabled = true;
    window.showView(true);
    EXPECT_EQ(dialog.updateModeLists().back(), "Particles");
    EXPECT_EQ(dialog.rotationModeBox->count(), 6);
    EXPECT_TRUE(itemEnabled(dialog.rotationModeBox, 5));
    particles.enabled = false;
    EXPECT_EQ(dialog.updateModeLists().size(), 5);
    EXPECT_EQ(dialog.rotationModeBox->count(), 5);
}

TEST_F(VideoDialogTest, RotationChoiceSetsTheAxisAndQualitySetsThePattern)
{
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    dialog.rotationModeBox->setCurrentIndex(2);
    // The three components read one after the other: 0, 1, 0 is the y axis. For the fixed
    // rotations the fields show the axis but cannot be edited.
    EXPECT_EQ(dialog.axisEdits[0]->text() + dialog.axisEdits[1]->text() + dialog.axisEdits[2]->text(), "010");
    EXPECT_FALSE(dialog.axisEdits[1]->isEnabled());
    dialog.rotationModeBox->setCurrentIndex(4);
    // Choosing the given axis does not carry over the y axis shown a moment ago: the third
    // component becomes 1 and the fields open for editing.
    EXPECT_EQ(dialog.axisEdits[2]->text(), "1");
    EXPECT_TRUE(dialog.axisEdits[1]->isEnabled());
    dialog.rotationModeBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.axisLabel->isVisible());

    dialog.qualityBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBP");
    EXPECT_FALSE(dialog.qualityStringEdit->isVisible());
    dialog.qualityBox->setCurrentIndex(3);
    // The last quality entry reveals the pattern field and keeps the text of the previous choice,
    // so editing starts from "IBP".
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBP");
    EXPECT_TRUE(dialog.qualityStringEdit->isVisible());
    dialog.formatBox->setCurrentIndex(1);
    // Quality and pattern are offered for MPEG only; the second format hides both, even though the
    // free pattern is still selected.
    EXPECT_FALSE(dialog.qualityBox->isVisible());
    EXPECT_FALSE(dialog.qualityStringEdit->isVisible());
}

TEST_F(VideoDialogTest, KeyFramesGrowTheCountTable)
{
    VideoDialog dialog(&window);
    dialog.recordFrame();
    // A row stands for the gap between two neighbouring frames, so n frames need n - 1 rows and
    // the first frame adds none.
    EXPECT_EQ(dialog.frameTable->rowCount(), 0);
    EXPECT_EQ(dialog.recordButton->text(), "Record Frame 2");
    // A predefined frame turns the view of the frame before it, so the button stays off until one
    // frame exists.
    EXPECT_TRUE(dialog.recordPredefinedButton->isEnabled());
    dialog.recordFrame();
    dialog.predefinedBox->setCurrentIndex(1);
    dialog.recordPredefinedFrame();
    ASSERT_EQ(dialog.keyFrames.size(), 3u);
    EXPECT_EQ(dialog.keyFrames[0].getString("FrameMode"), "Standard");
    EXPECT_EQ(dialog.keyFrames[2].getString("FrameMode"), "YRotation");
    EXPECT_TRUE(dialog.keyFrames[0].contains("RendererData:Camera:HDG"));
    EXPECT_TRUE(dialog.keyFrames[0].contains("WriteAllKeys"));
    ASSERT_EQ(dialog.frameTable->rowCount(), 2);
    EXPECT_EQ(dialog.frameTable->item(0, 0)->text(), "30");
    // Rows count from 0 and frames from 1: row 1 is the gap between frames 2 and 3.
    EXPECT_EQ(dialog.frameTable->verticalHeaderItem(1)->text(), "Interpolate Key Frame 2-3");
    // Tells a typed count from the default. The next recorded frame adds a row with 30 and has to
    // leave this 45 in place.
    dialog.frameTable->item(1, 0)->setText("45");
    dialog.recordFrame();
    EXPECT_EQ(dialog.frameTable->item(1, 0)->text(), "45");
    EXPECT_EQ(dialog.frameTable->item(2, 0)->text(), "30");
    EXPECT_EQ(dialog.recordPredefinedButton->text(), "Record Predefined Frame 5");

    // Only the 3D view records.
    window.showView(false);
    dialog.recordFrame();
    // Four as before, so the call in the 2D view added nothing.
    EXPECT_EQ(dialog.keyFrames.size(), 4u);
    dialog.deleteKFrames();
    EXPECT_EQ(dialog.frameTable->rowCount(), 0);
    EXPECT_FALSE(dialog.recordPredefinedButton->isEnabled());
    window.showView(true);
    dialog.recordFrame();
    dialog.recordFrame();
    EXPECT_EQ(dialog.frameTable->item(0, 0)->text(), "30");
}

TEST_F(VideoDialogTest, ChosenFileIsCreatedAndAnUnopenableOneAskedAgain)
{
    testing::ScriptedFileDialogs files;
    // A folder under the video's name cannot be opened as a file, whatever the user's rights, so
    // it stands in for a file that is in use.
    QDir().mkpath(project + "/folder.mp4");
    files.answers = {project + "/folder.mp4", project + "/new.mp4"};
    VideoDialog dialog(&window);
    EXPECT_TRUE(dialog.fileInUse(project + "/folder.mp4"));
    EXPECT_EQ(dialog.chooseFile("H264 Video (*.mp4)"), project + "/new.mp4");
    // Two entries: the folder was refused and the question was put again within the same call.
    EXPECT_EQ(files.keys, QStringList({"Set Output Filename ...", "Set Output Filename ..."}));
    // The chosen file now exists although no video was made, because chooseFile() creates it.
    // Callers cannot take its existence as a sign of a finished video.
    EXPECT_TRUE(QFileInfo(project + "/new.mp4").isFile());
    EXPECT_FALSE(dialog.fileInUse(project + "/new.mp4"));
    // Both scripted answers are used up, and the call ends with an empty name instead of asking
    // on.
    EXPECT_TRUE(dialog.chooseFile("H264 Video (*.mp4)").isEmpty());
}

TEST_F(VideoDialogTest, RotationVideoIsWrittenAndMadeThroughTheCommand)
{
    fakeEncoder();
    testing::FakeViewHost views;
    // The same size as the first resolution, which stays selected here, and as the Width and
    // Height expected below.
    views.viewWidth = 320;
    views.viewHeight = 320;
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/turn.mkv"};
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    dialog.rotationModeBox->setCurrentIndex(4);
    // This 5 must not reach the video: the next choice, rotation about y, writes the axis anew as
    // 0,1,0, which the RotationAxis check confirms.
    dialog.axisEdits[0]->setText("5");
    dialog.rotationModeBox->setCurrentIndex(2);
    dialog.formatBox->setCurrentIndex(2);
    dialog.keepImagesCheck->setChecked(true);
    dialog.createButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(files.filters, QStringList({"H264 Video (*.mkv)"}));

    SettingsMap& settings = SettingsStore::instance().current;
    // Reads below become relative to the command's block. The store is shared by the whole
    // process, so the prefix has to go back to the root afterwards, or later full keys would be
    // looked up inside this block.
    settings.setPrefix("Emitrex:ExportMPGCmd");
    // The stored number is not the index in the box: the first 3D entry is stored as 3 and the 2D
    // mode as 2, as the slice video shows.
    EXPECT_EQ(settings.getString("VideoMode"), "3");
    EXPECT_EQ(settings.getString("Mode3D"), "2");
    EXPECT_EQ(settings.getString("RotationAxis"), "0,1,0");
    EXPECT_EQ(settings.getString("Width"), "320");
    EXPECT_EQ(settings.getString("Height"), "320");
    EXPECT_EQ(settings.getString("KeepImages"), "true");
    EXPECT_EQ(settings.getString("RepeatFrames"), "1");
    // The view state's keys begin with RendererData themselves and are stored below another
    // RendererData, hence the doubled part.
    EXPECT_TRUE(settings.contains("RendererData:RendererData:Camera:HDG"));
    settings.resetPrefix();
    EXPECT_EQ(window.modules, QStringList({"Emitrex"}));
    // The command turned the view about y and made the video.
    ASSERT_EQ(views.orientations.size(), 361u);
    // A quaternion holds half the angle. With 360 frames to the full turn, entry 179 is the 180th
    // step of one degree, and sin(90°) = 1 stands in the y component, which is index 2 counting w
    // first.
    EXPECT_NEAR(views.orientations[179][2], 1.0, 1e-6);
    EXPECT_EQ(bytes(project + "/turn.mkv"), "video");
    // The images are still there because keepImagesCheck was ticked. The real video below leaves
    // it off, and its image folder is gone.
    EXPECT_EQ(QDir(project + "/turn_MovieIndividualFrames").entryList(QDir::Files).size(), 360);
}

TEST_F(VideoDialogTest, CreateVideoMakesARealVideoWithTheEncoder)
{
    // The fake encoder is not set up in this test, so the program has to be installed. The skip
    // leaves the test at once and reports it as skipped, not as passed.
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    testing::FakeViewHost views;
    views.viewWidth = 320;
    views.viewHeight = 320;
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/real.mp4"};
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    dialog.rotationModeBox->setCurrentIndex(3);
    dialog.formatBox->setCurrentIndex(1);
    dialog.createButton->click();
    const testing::Probe video = testing::probe(project + "/real.mp4");
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 320);
    // One image per degree of the turn with each shown once, since repeatSpin keeps its minimum of
    // 1.
    EXPECT_EQ(video.frames, 360);
    EXPECT_FALSE(QFileInfo::exists(project + "/real_MovieIndividualFrames"));
}

TEST_F(VideoDialogTest, SliceVideoWritesNoSize)
{
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/slices.mpg"};
    // Set before the dialog fills its lists, so the 2D mode is the current one when createVideo()
    // reads it.
    window.showView(false);
    VideoDialog dialog(&window);
    dialog.updateModeLists();
    dialog.mode2DBox->setCurrentIndex(1);
    dialog.repeatSpin->setValue(3);
    dialog.createVideo();
    SettingsMap& settings = SettingsStore::instance().current;
    settings.setPrefix("Emitrex:ExportMPGCmd");
    EXPECT_EQ(settings.getString("VideoMode"), "2");
    EXPECT_EQ(settings.getString("Mode2D"), "1");
    EXPECT_EQ(settings.getString("RepeatFrames"), "3");
    // The size of a slice video follows from the slice's picture, so a width or height in the
    // block would be misleading.
    EXPECT_FALSE(settings.contains("Width"));
    EXPECT_FALSE(settings.contains("Height"));
    settings.resetPrefix();
}

TEST_F(VideoDialogTest, KeyFrameVideoWritesOnlyWhatChanges)
{
    registerKeyFrameVideo();
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/keys.mp4"};
    VideoDialog dialog(&window);
    dialog.updateModeLists();
    EXPECT_TRUE(itemEnabled(dialog.videoModeBox, 1));
    dialog.videoModeBox->setCurrentIndex(1);
    GLMovableState& camera = Renderer3D::instance().camera;
    // The camera belongs to the process and may have been turned by another test. The first frame
    // therefore starts from a set orientation, so that the second one surely differs in heading.
    camera.setOrientation(Quaternion{1, 0, 0, 0});
    dialog.recordFrame();
    camera.setOrientation(Quaternion::fromEuler(0.5, 0.0, 0.0));
    dialog.recordFrame();
    // Recorded without touching the view, so it equals the second frame and should write nothing
    // of its own.
    dialog.recordFrame();
    dialog.frameTable->item(1, 0)->setText("45");
    dialog.resolutionBox->setCurrentIndex(5);
    dialog.createVideo();

    SettingsMap& block = keyFrameBlock();
    EXPECT_EQ(block.getString("NumKeyFrames"), "3");
    // One count per gap: the default 30 and the typed 45, so three frames give two numbers.
    EXPECT_EQ(block.getString("Frames"), "30,45");
    EXPECT_EQ(block.getString("FileName"), project + "/keys.mp4");
    // List index 5 is the first entry after the first separator, 640 x 480.
    EXPECT_EQ(block.getString("Resolution:Mode"), "FIXED");
    EXPECT_EQ(block.getString("Resolution:Width"), "640");
    EXPECT_EQ(block.getString("Resolution:Height"), "480");
    // The first frame has nothing before it to compare with, so it is written in full, unchanged
    // keys such as the attitude included.
    EXPECT_TRUE(block.contains("KeyFrame0:RendererData:Camera:ATT"));
    EXPECT_EQ(block.getString("KeyFrame0:FrameMode"), "Standard");
    // The second frame turned the camera only; the third changed nothing.
    block.push("KeyFrame1");
    // Asking for the keys recursively shows the whole difference. FrameMode is missing too, since
    // both frames are "Standard": a reader has to carry values over from the frame before.
    EXPECT_EQ(block.keys(true), QStringList({"RendererData:Camera:HDG"}));
    block.resetPrefix();
    block.push("KeyFrame2");
    EXPECT_TRUE(block.keys(true).isEmpty());
    block.resetPrefix();
    // The block exists although it has no keys. An unchanged frame still counts as one of the
    // three, so its empty block has to be written.
    EXPECT_TRUE(block.contains("KeyFrame2"));
}

TEST_F(VideoDialogTest, KeyFrameVideoNeedsCountsAndTwoFrames)
{
    registerKeyFrameVideo();
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/never.mp4"};
    VideoDialog dialog(&window);
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(1);
    dialog.recordFrame();
    dialog.createVideo();
    // No file dialog was opened: the number of frames is checked first. The same holds below for a
    // count that is no number, so the user is not asked for a name in vain.
    EXPECT_TRUE(files.keys.isEmpty());
    dialog.recordFrame();
    dialog.frameTable->item(0, 0)->setText("many");
    dialog.createVideo();
    EXPECT_TRUE(files.keys.isEmpty());
    // The command never read a block, so neither attempt got as far as running it.
    EXPECT_FALSE(keyFrameBlock().contains("NumKeyFrames"));
}

TEST_F(VideoDialogTest, FrameCountCheckStopsAtTheFirstBadCount)
{
    registerKeyFrameVideo();
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/never.mp4"};
    VideoDialog dialog(&window);
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(1);
    for (int i = 0; i < 3; ++i)
        dialog.recordFrame();
    // Three frames give two counts. The first is bad and the second good, so the log shows whether
    // checking went on after the failure.
    dialog.frameTable->item(0, 0)->setText("0");
    dialog.frameTable->item(1, 0)->setText("5");
    testing::LogCapture log;
    {
        // A shown box logs nothing, so the log line has to end itself.
        testing::RecordedBoxes boxes;
        dialog.createVideo();
        EXPECT_EQ(boxes.texts, QStringList{"Give proper number of interpolated frames between the key-frames."});
    }
    EXPECT_TRUE(files.keys.isEmpty());
    // The log names the two frames from 1 and quotes the count as read, which leads straight to
    // the row to correct.
    EXPECT_TRUE(log.qtext().contains("The frame number between key-frame 1 and key-frame 2 is: 0."));
    EXPECT_TRUE(log.qtext().contains("Give proper number of interpolated frames between the key-frames.\n"))
        << log.text();
    // The rows after the failing one are not read.
    EXPECT_FALSE(log.qtext().contains("key-frame 2 and key-frame 3"));
}

// While the dialog is shown its resolution sets the ratio of the frame
// around the 3D view; closing it gives the frame the ratio it had when the
// lists were last refreshed.
TEST_F(VideoDialogTest, ResolutionDrivesTheViewFrameUntilTheDialogCloses)
{
    AspectRatioWidget* frame = AspectRatioWidget::instance();
    ASSERT_NE(frame, nullptr);
    // Differs from the mode of the first resolution, which is 1, so setting the ratio and giving
    // it back can be told apart.
    frame->setAspectMode(3);
    VideoDialog dialog(&window);
    dialog.resolutionBox->setCurrentIndex(5);
    EXPECT_EQ(frame->getAspectMode(), 3) << "not shown yet";
    // Back to the first entry before the dialog is shown. The frame still has mode 3 at that
    // moment, and that is the ratio the refresh below has to remember.
    dialog.resolutionBox->setCurrentIndex(0);
    dialog.show();
    dialog.updateModeLists();
    EXPECT_EQ(frame->getAspectMode(), 1);
    for (const auto& [index, mode] : std::vector<std::pair<int, int>>{{5, 2}, {13, 3}, {3, 1}, {11, 2}}) {
        dialog.resolutionBox->setCurrentIndex(index);
        EXPECT_EQ(frame->getAspectMode(), mode) << index;
    }
    dialog.closeButton->click();
    EXPECT_FALSE(dialog.isVisible());
    // The last choice, index 11, left the frame at mode 2, so a 3 here can only be the restored
    // ratio.
    EXPECT_EQ(frame->getAspectMode(), 3);
}

TEST_F(VideoDialogTest, ViewHostGivesTheSliceVideoItsFrames)
{
    AppViewHost views;
    auto vg = std::make_unique<VG>();
    // Three different sizes, so a mix-up of the axes shows: direction 0 has 4 slices, 1 has 5 and
    // 2 has 6.
    vg->resize(4, 5, 6);
    TS::instance().setVG(std::move(vg), 1e-6);
    Renderer2D& slices = Renderer2D::instance();
    for (const auto& [direction, count] : std::vector<std::pair<int, int>>{{0, 4}, {1, 5}, {2, 6}}) {
        slices.state().direction.set(direction);
        EXPECT_EQ(views.sliceCount2d(), count) << direction;
    }
    views.setSlice2d(3);
    EXPECT_EQ(slices.state().slice.value(), 3);
    // No loaded field: no colour bar in the picture.
    EXPECT_FALSE(views.drawsColorBar2d());
    TS::instance().deleteVG();
    // With the structure gone there is nothing to slice, and the count is 0 rather than the last
    // known one.
    EXPECT_EQ(views.sliceCount2d(), 0);
}

// The slice video asks the real 2D view whether its picture carries the
// colour bar: a bar that fits beside the slice is kept whole, the frame
// padded with the picture's last column; without it the picture is cut.
TEST_F(VideoDialogTest, SliceFramesKeepTheColourBarTheViewDraws)
{
    testing::reset2dViewState();
    fakeEncoder();
    addCommandTable(exportVideo, std::size(exportVideo));
    AppViewHost views;
    ViewHost::install(&views);
    // The views are the process's: put them back on every way out.
    struct Restore
    {
        ~Restore()
        {
            ViewHost::install(nullptr);
            testing::reset2dViewState();
            TS::instance().clearVolumeFields();
            TS::instance().deleteVG();
        }
    } restore;
    auto vg = std::make_unique<VG>();
    // 205 is not a multiple of 8, so the frame width has to be adjusted: 205 / 8 rounded down
    // gives 25, and 25 · 8 = 200 columns remain when the picture is cut.
    vg->resize(205, 160, 2);
    TS::instance().setVG(std::move(vg), 1e-6);
    auto field = std::make_unique<VolumeField>(205, 160, 2, VolumeField::CENTERED);
    field->setName(QStringLiteral("P"));
    // The values repeat every 205 entries, one row of the slice, and so change from column to
    // column. A picture shifted sideways or cut on the wrong side would not compare equal.
    for (std::size_t i = 0; i < std::size_t(205) * 160 * 2; ++i)
        field->values[i] = float(i % 205);
    field->updateRange();
    TS::instance().setVolumeField(std::move(field), 0);
    Renderer2D& view = Renderer2D::instance();
    view.state().scaleShift.set(0);
    view.state().direction.set(2);
    view.contourView().shown().set(true);
    view.contourView().colorField.set(QStringLiteral("P"));
    // These would draw into the picture too. With them off, a picture wider than 205 can only come
    // from the colour bar.
    for (VarBool* flag : {&view.statusBar().userInfoShown, &view.statusBar().dateInfoShown,
                          &view.statusBar().directionInfoShown, &view.statusBar().depthInfoShown,
                          &view.statusBar().structureTitleShown, &view.materialLegend().shown(),
                          &view.dimBox().shown(), &view.logo().shown()})
        flag->set(false);
    ColorBar2D& bar = view.colorBar();
    bar.shown().set(true);

    // One placement of the bar for which the view draws it and one for which it does not. The
    // drawn flag then selects between padding and cutting in the checks.
    const struct
    {
        int align;
        float stretch;
        bool drawn;
    } cases[] = {{1, 0.2f, true}, {3, 1.0f, false}};
    for (const auto& c : cases) {
        bar.align.set(c.align);
        bar.stretch.set(c.stretch);
        // Alignment and stretch change the space the bar needs, so the view has to work out its
        // layout again before it is asked.
        view.sizeChanged();
        ASSERT_EQ(views.drawsColorBar2d(), c.drawn) << c.align;
        views.setSlice2d(1);
        ASSERT_NE(views.image2d(), nullptr);
        // Both images are brought to one pixel format, since the comparisons below are made pixel
        // by pixel.
        const QImage picture = views.image2d()->convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.width() > 205, c.drawn) << c.align;

        SettingsMap block;
        block.put("FileName", QStringLiteral("bar%1.mkv").arg(c.align));
        block.put("VideoMode", 2);
        block.put("Mode2D", 0);
        block.put("RepeatFrames", 1);
        block.put("VideoQuality", 0);
        block.put("QualityPattern", "I");
        block.put("KeepImages", true);
        // The view's state goes into the same block, so the command sets up the slice as it was
        // compared above. The prefix is put back to the root before the block is handed to the
        // queue.
        view.write(block);
        block.resetPrefix();
        CmdQueue queue;
        queue.addCommand(QStringLiteral("Emitrex:ExportMPGCmd"), block, 2);
        ASSERT_NO_THROW(queue.executeAll(QStringLiteral("Video")));
        const QImage first =
            QImage(project + QStringLiteral("/bar%1_MovieIndividualFrames/000001.png").arg(c.align))
                .convertToFormat(QImage::Format_RGB32);
        // The 160 rows of the slice and the 70 of the status strip, which
        // rounds the height up to a multiple of 8 with black rows.
        const int h = 160 + 70;
        ASSERT_EQ(picture.height(), h) << c.align;
        // Here h is 230: (230 + 7) / 8 is 29 in whole numbers, and 29 · 8 = 232, so two black rows
        // follow the picture.
        ASSERT_EQ(first.height(), (h + 7) / 8 * 8) << c.align;
        for (int y = h; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                ASSERT_EQ(first.pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
        if (!c.drawn) {
            // Five of the 205 columns are cut on the right. The height is still rounded up, so
            // only the first 230 rows are compared.
            EXPECT_EQ(first.width(), 200);
            EXPECT_EQ(first.copy(0, 0, 200, h), picture.copy(0, 0, 200, h));
            continue;
        }
        const int w = picture.width();
        ASSERT_EQ(first.width(), (w + 7) / 8 * 8);
        // Makes sure that there is something to pad. With a picture width that is already a
        // multiple of 8 the column check below would run over nothing.
        ASSERT_GT(first.width(), w);
        EXPECT_EQ(first.copy(0, 0, w, h), picture);
        // Each added column repeats the picture's last one, unlike the added rows, which are
        // black.
        for (int x = w; x < first.width(); ++x)
            for (int y = 0; y < h; ++y)
                ASSERT_EQ(first.pixel(x, y), picture.pixel(w - 1, y)) << x << "," << y;
    }
}

TEST_F(VideoDialogTest, EditedFramesComeBackAfterCancelAndCellsOnlyThroughOk)
{
    VideoDialog dialog(&window);
    GLMovableState& camera = Renderer3D::instance().camera;
    camera.setOrientation(Quaternion{1, 0, 0, 0});
    dialog.recordFrame();
    dialog.recordFrame();
    dialog.predefinedBox->setCurrentIndex(0);
    dialog.recordPredefinedFrame();
    ASSERT_EQ(dialog.frameTable->rowCount(), 2);
    EXPECT_TRUE(dialog.editButton->isEnabled());
    // Kept from before the editor opens, to show later that the heading typed before Cancel did
    // not get through.
    const QString heading = dialog.keyFrames[0].getString("RendererData:Camera:HDG");

    // Frame 2 is refused, frame 3 goes; the typed heading is dropped.
    testing::RecordedBoxes boxes;
    // Clicking the edit button blocks until the editor closes. The call is queued first and runs
    // inside the editor's own event loop, where the editor is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<KeyFrameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editor->deleteNumberBox->setValue(2);
        editor->deleteFrame();
        editor->deleteNumberBox->setValue(3);
        editor->deleteFrame();
        qobject_cast<QLineEdit*>(editor->table->cellWidget(0, 3))->setText("33");
        editor->cancelButton->click();
    });
    dialog.editButton->click();
    // One box for frame 2, which stands before the turn. Deleting frame 3 raised none.
    EXPECT_EQ(boxes.titles, QStringList({"Export Video"}));
    // Cancel does not undo the deletion, which had already changed the frames. The typed 33, in
    // contrast, would have needed OK, and the heading is the old one.
    ASSERT_EQ(dialog.keyFrames.size(), 2u);
    EXPECT_EQ(dialog.keyFrames[1].getString("FrameMode"), "Standard");
    EXPECT_EQ(dialog.keyFrames[0].getString("RendererData:Camera:HDG"), heading);
    // The dialog caught up with the editor after Cancel too: two frames leave one gap, and the
    // next frame to record is number 3.
    EXPECT_EQ(dialog.frameTable->rowCount(), 1);
    EXPECT_EQ(dialog.recordButton->text(), "Record Frame 3");

    // OK stores the heading and the clipping pair.
    QTimer::singleShot(0, [] {
        auto* editor = qobject_cast<KeyFrameDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        qobject_cast<QLineEdit*>(editor->table->cellWidget(0, 3))->setText("33");
        qobject_cast<QLineEdit*>(editor->table->cellWidget(1, 9))->setText("0.2,0.8");
        editor->okButton->click();
    });
    dialog.editButton->click();
    ASSERT_EQ(dialog.keyFrames.size(), 2u);
    EXPECT_EQ(dialog.keyFrames[0].getString("RendererData:Camera:HDG"), "33");
    EXPECT_EQ(dialog.keyFrames[1].getDoubleVector("RendererData:Raycast:ClippingX"), (std::vector<double>{0.2, 0.8}));
}

TEST_F(VideoDialogTest, KeyFrameVideoForgetsTheKeysOfTheVideoBefore)
{
    registerKeyFrameVideo();
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/first.mp4", project + "/second.mp4"};
    VideoDialog dialog(&window);
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(1);
    GLMovableState& camera = Renderer3D::instance().camera;
    camera.setOrientation(Quaternion{1, 0, 0, 0});
    dialog.recordFrame();
    camera.setOrientation(Quaternion::fromEuler(0.5, 0.0, 0.0));
    dialog.recordFrame();
    dialog.createVideo();
    // Confirms that the first video did write this key. Otherwise its absence after the second one
    // would prove nothing.
    ASSERT_TRUE(keyFrameBlock().contains("KeyFrame1:RendererData:Camera:HDG"));

    // Two equal frames: the second's block is empty, not the first video's.
    dialog.deleteKFrames();
    dialog.recordFrame();
    dialog.recordFrame();
    dialog.createVideo();
    SettingsMap& block = keyFrameBlock();
    EXPECT_EQ(block.getString("FileName"), project + "/second.mp4");
    // If the second video were written over the first one's block, the heading of that video would
    // still stand here and turn a frame that should not move.
    block.push("KeyFrame1");
    EXPECT_TRUE(block.keys(true).isEmpty()) << block.keys(true).join(' ').toStdString();
    block.resetPrefix();
}

class MovieTest : public VideoDialogTest
{
protected:
    // A movie runs as a macro, so the general and view commands and the video command have to be
    // registered. The structure is just large enough for a 3D view to exist. The flag starts out
    // false so that a test can see whether a movie gives it back.
    void SetUp() override
    {
        VideoDialogTest::SetUp();
        addGeneralCommands();
        addViewCommands();
        addCommandTable(exportVideo, std::size(exportVideo));
        fakeEncoder();
        // Frames are saved by the window's 3D view of a structure.
        Config::instance().setMode(true, false);
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 2);
        TS::instance().setVG(std::move(vg), 1e-6);
        savedAllKeys = writeAllViewKeys;
        writeAllViewKeys = false;
    }
    // Undoes SetUp() and leaves the base fixture for last. The process-wide flag gets the value it
    // had before the test, not simply false.
    void TearDown() override
    {
        writeAllViewKeys = savedAllKeys;
        Config::instance().setMode(false, false);
        TS::instance().deleteVG();
        ParticleVis::ParticlesState::instance().clear();
        VideoDialogTest::TearDown();
    }
    // Batch b spans 10·b to 10·b + 4 seconds.
    static void loadBatches(int count)
    {
        ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
        particles.clear();
        // The spans leave gaps of 6 seconds: batch 0 ends at 4 and batch 1 starts at 10. A time
        // therefore identifies its batch, and a time computed across the gaps would stand out.
        for (int b = 0; b < count; ++b) {
            ParticleVis::ParticleBatch batch;
            batch.startTime = 10.0 * b;
            batch.endTime = 10.0 * b + 4.0;
            batch.shortEndTime = batch.endTime;
            particles.batches.push_back(batch);
        }
        particles.enabled = true;
    }
    QString frameMacroText(const QString& base) const
    {
        return QString::fromUtf8(bytes(project + "/" + base + "_frame.inc"));
    }
    // The encoder ran in the images folder.
    int encodedFrames(const QString& base) const
    {
        // The arguments stand one per line, so the value of an option is the line after it. A
        // missing file or option gives -1, which no expected frame count equals.
        const QStringList args =
            QString::fromUtf8(bytes(project + "/" + base + "_images/ffmpeg_args.txt")).split('\n');
        const qsizetype at = args.indexOf("-frames:v");
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : -1;
    }

    MovieViews views;
    bool savedAllKeys = false;
};

TEST_F(MovieTest, ParticleMovieStepsThroughTheBatchesAndTheirTimes)
{
    loadBatches(4);
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/flight.mp4"};
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    ASSERT_EQ(dialog.rotationModeBox->itemText(5), "Particles");
    dialog.rotationModeBox->setCurrentIndex(5);
    dialog.formatBox->setCurrentIndex(1);
    // 20 frames over 4 batches make 5 per batch. Frame n of a batch lies at start + n / 5 · 4 s,
    // so the last one, frame 19, is at 30 + 3.2 = 33.2 s and the end of the span is not reached.
    FrameCountAnswer prompt{20, {}};
    prompt.run([&] { dialog.createButton->click(); });
    EXPECT_EQ(prompt.seen, QStringList({"Create Movie|Choose number of frames|200|10..10000"}));

    // The frame macro declares its variables with types before the macro text. Number is a string,
    // so its leading zeros survive for the image names, while time and batch arrive as numbers.
    EXPECT_TRUE(frameMacroText("flight").contains(
        "\n\n<Variables>\nNumberOfVariables 3\n<Variable1>\n  Name Number\n  Type qstring\n</Variable1>\n<Variable2>\n"
        "  Name Time\n  Type double\n</Variable2>\n<Variable3>\n  Name Batch\n  Type uint\n</Variable3>\n"
        "</Variables>\n\n<Macro>\n"))
        << frameMacroText("flight").toStdString();
    const QStringList batches = views.appliedValues("RendererData:Particles:Batch");
    EXPECT_EQ(batches, QStringList({"0", "0", "0", "0", "0", "1", "1", "1", "1", "1", "2", "2", "2", "2", "2", "3",
                                    "3", "3", "3", "3"}));
    const QStringList times = views.appliedValues("RendererData:Particles:Time");
    ASSERT_EQ(times.size(), 20);
    // Frame 6 lies one fifth into batch 1's span of 10 to 14 s.
    EXPECT_EQ(times[6], "10.8000000");
    EXPECT_EQ(times[0], "0.0000000");
    EXPECT_EQ(times[19], "33.2000000");
    // The images were encoded, then deleted with their folder's sources.
    EXPECT_EQ(encodedFrames("flight"), 20);
    EXPECT_EQ(bytes(project + "/flight.mp4"), "video");
    EXPECT_TRUE(QDir(project + "/flight_images").entryList({"Image*.png"}, QDir::Files).isEmpty());
    // The encoder runs in the images folder, so the working folder has to be put back, or later
    // relative paths would point there.
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(project));
}

TEST_F(MovieTest, MovieTakesTheFileAndEncodingIntoTheRotationSettingsFirst)
{
    loadBatches(2);
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/kept.mpg"};
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    dialog.rotationModeBox->setCurrentIndex(5);
    dialog.qualityBox->setCurrentIndex(1);
    dialog.repeatSpin->setValue(3);
    SettingsMap& current = SettingsStore::instance().current;
    // Removes what another video may have stored, so that the values found below were written by
    // this click.
    current.remove(QStringLiteral("Emitrex:ExportMPGCmd"));
    // The frame count is cancelled: no movie, but the choices are kept as
    // for every predefined 3D video, and the prefix is back at the root.
    FrameCountAnswer prompt{0, {}};
    prompt.run([&] { dialog.createButton->click(); });
    ASSERT_EQ(prompt.seen.size(), 1);
    EXPECT_EQ(current.getString(QStringLiteral("Emitrex:ExportMPGCmd:FileName")), project + "/kept.mpg");
    EXPECT_EQ(current.getInt(QStringLiteral("Emitrex:ExportMPGCmd:VideoQuality")), 1);
    EXPECT_EQ(current.getString(QStringLiteral("Emitrex:ExportMPGCmd:QualityPattern")), QStringLiteral("IBP"));
    EXPECT_EQ(current.getInt(QStringLiteral("Emitrex:ExportMPGCmd:RepeatFrames")), 3);
    // File name, quality and repeat count are stored, but no mode: the block of the rotation
    // command does not claim to describe a particle movie.
    EXPECT_FALSE(current.contains(QStringLiteral("Emitrex:ExportMPGCmd:VideoMode")));
    EXPECT_FALSE(QFileInfo::exists(project + "/kept_frame.inc"));
}

TEST_F(MovieTest, ParticleMovieWithoutAFramePerBatchIsRefused)
{
    VideoDialog dialog(&window);
    // Both ends of the refusal with the prompt's smallest count of 10: no batch at all, which
    // leaves nothing to divide by, and 12 batches, where 10 / 12 is 0 frames per batch in whole
    // numbers.
    for (const int batches : {0, 12}) {
        loadBatches(batches);
        testing::RecordedBoxes boxes;
        FrameCountAnswer prompt{10, {}};
        prompt.run([&] { dialog.createParticleVideo(project + "/few.mp4", false); });
        ASSERT_EQ(boxes.titles, QStringList({"Movie Creation Error"})) << batches;
        EXPECT_EQ(boxes.texts[0], QStringLiteral("A particle movie needs at least one frame per particle batch: 10 frames "
                                                 "were chosen for %1 particle batches.")
                                      .arg(batches));
        EXPECT_FALSE(QFileInfo::exists(project + "/few_frame.inc"));
        // Refused before anything is written or shown: neither a frame macro nor an applied state
        // exists.
        EXPECT_TRUE(views.applied.empty());
    }
}

// A movie in another folder, its name with two dots: the frame macro and
// the images stay in the working (project) folder under the name without
// the last extension; the movie goes where it was chosen. 25 frames over
// 10 batches give 2 frames per batch, frame 3 at the middle of batch 1's
// span and frame 4 at its start.
TEST_F(MovieTest, MovieElsewhereKeepsItsFramesInTheProjectFolder)
{
    loadBatches(10);
    ASSERT_TRUE(QDir().mkpath(project + "/out"));
    VideoDialog dialog(&window);
    FrameCountAnswer prompt{25, {}};
    prompt.run([&] { dialog.createParticleVideo(project + "/out/my.clip.mp4", false); });
    EXPECT_TRUE(QFileInfo::exists(project + "/my.clip_frame.inc"));
    EXPECT_TRUE(QFileInfo(project + "/my.clip_images").isDir());
    EXPECT_EQ(encodedFrames("my.clip"), 25);
    EXPECT_EQ(bytes(project + "/out/my.clip.mp4"), "video");
    // The list follows frame · 10 / 25 rounded down: frame 2 gives 0.8 and stays in batch 0,
    // frames 3 and 4 give 1.2 and 1.6, both batch 1, and frame 5 gives 2. Batches thus take three
    // and two frames by turns, and the last frame, 24, gives 9.6 and ends in batch 9.
    EXPECT_EQ(views.appliedValues("RendererData:Particles:Batch"),
              QStringList({"0", "0", "0", "1", "1", "2", "2", "2", "3", "3", "4", "4", "4", "5", "5", "6", "6", "6",
                           "7", "7", "8", "8", "8", "9", "9"}));
    const QStringList times = views.appliedValues("RendererData:Particles:Time");
    ASSERT_EQ(times.size(), 25);
    EXPECT_EQ(times[3], "12.0000000");
    EXPECT_EQ(times[4], "10.0000000");
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(project));
}

TEST_F(MovieTest, StreamletMovieAdvancesTheFrameAndGivesTheFlagBack)
{
    VideoDialog dialog(&window);
    // Cancelled first, because leaving early is the path on which a changed flag could stay
    // behind. The flag is checked after both the cancelled and the finished movie.
    FrameCountAnswer cancel{0, {}};
    cancel.run([&] { dialog.createStreamletVideo(project + "/lines.mkv", true); });
    EXPECT_EQ(cancel.seen.size(), 1);
    EXPECT_FALSE(writeAllViewKeys);
    EXPECT_FALSE(QFileInfo::exists(project + "/lines_frame.inc"));

    FrameCountAnswer prompt{20, {}};
    prompt.run([&] { dialog.createStreamletVideo(project + "/lines.mkv", true); });
    EXPECT_FALSE(writeAllViewKeys);
    EXPECT_TRUE(frameMacroText("lines").contains("\n\n<Variables>\nNumberOfVariables 1\n<Variable1>\n  Name CurrentFrame\n"
                                                 "  Type int\n</Variable1>\n</Variables>\n\n<Macro>\n"))
        << frameMacroText("lines").toStdString();
    // The frame numbers vary as 0000 to 0019 and arrive as integers.
    QStringList frames;
    QStringList images;
    for (int i = 0; i < 20; ++i) {
        frames << QString::number(i);
        images << QStringLiteral("Image%1.png").arg(i, 5, 10, QLatin1Char('0'));
    }
    // The numbers are varied as text with leading zeros but declared as int, so "0007" is applied
    // as 7. A string type would bring the zeros into the state.
    EXPECT_EQ(views.appliedValues("RendererData:Streamline:CurrentFrame"), frames);
    // Equals the number of frames chosen in the prompt, so the length of the animation and of the
    // movie agree.
    EXPECT_EQ(views.appliedValues("RendererData:Streamline:StreamletFrames"), QStringList(20, "20"));
    EXPECT_EQ(views.appliedValues("RendererData:Streamline:UseStreamlets"), QStringList(20, "true"));
    // The whole state went into the macro, written with all keys.
    EXPECT_EQ(views.appliedValues("WriteAllKeys"), QStringList(20, "true"));
    // Unlike the particle movie above, this one keeps its images. They are numbered from 0 with
    // five digits, so their order by name is the order of the frames.
    EXPECT_EQ(QDir(project + "/lines_images").entryList({"Image*.png"}, QDir::Files), images);
    EXPECT_EQ(encodedFrames("lines"), 20);
    EXPECT_EQ(bytes(project + "/lines.mkv"), "video");
}

TEST_F(MovieTest, StreamletMovieIsARealVideoWithTheEncoder)
{
    // The base fixture's fake would be found under the program's name and hide the installed
    // encoder.
    QFile::remove(bin + "/ffmpeg");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    VideoDialog dialog(&window);
    FrameCountAnswer prompt{20, {}};
    prompt.run([&] { dialog.createStreamletVideo(project + "/real.mkv", true); });
    const testing::Probe video = testing::probe(project + "/real.mkv");
    EXPECT_EQ(video.codec, "h264");
    EXPECT_EQ(video.frames, 20);
    // 20 frames at 0.04 s each are 0.8 s; the tolerance is one frame.
    EXPECT_NEAR(video.duration, 0.8, 0.04);
}

TEST_F(MovieTest, UnwritableFrameMacroIsShownAndNothingRuns)
{
    loadBatches(2);
    // A folder of the macro file's name makes writing the macro fail whatever the user's rights.
    QDir().mkpath(project + "/stuck_frame.inc");
    VideoDialog dialog(&window);
    testing::RecordedBoxes boxes;
    FrameCountAnswer prompt{10, {}};
    prompt.run([&] { dialog.createParticleVideo(project + "/stuck.mp4", false); });
    EXPECT_EQ(boxes.titles, QStringList({"Movie Creation Error"}));
    EXPECT_TRUE(views.applied.empty());
    // The macro is written before the images folder is made, so a failure there leaves no folder
    // behind.
    EXPECT_FALSE(QFileInfo::exists(project + "/stuck_images"));
}

TEST_F(MovieTest, MovieWithoutTheEncoderIsShownAndEndsWhereItStarted)
{
    loadBatches(2);
    withoutEncoder();
    VideoDialog dialog(&window);
    testing::RecordedBoxes boxes;
    FrameCountAnswer prompt{10, {}};
    prompt.run([&] { dialog.createParticleVideo(project + "/none.mp4", false); });
    ASSERT_EQ(boxes.titles, QStringList({"Movie Creation Error"}));
    // The text comes from the encoder step, so the cause reaches the user and not just the fact
    // that the movie failed.
    EXPECT_TRUE(boxes.texts[0].contains("the program 'ffmpeg' for script 'h264' is not installed"))
        << boxes.texts[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/none.mp4"));
    // Each image went to the encoder's frame folder, where the copies stay.
    EXPECT_EQ(QDir(project + "/none_images/none_MovieIndividualFrames").entryList({"*.png"}, QDir::Files).size(), 10);
    // The movie ends where it started, not in its images folder.
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(project));
    EXPECT_EQ(QDir::cleanPath(getProjectFolder()), QDir::cleanPath(project));
}

// The structure's box, for the view to fit: the particle drawable takes no
// part in fitting.
class StructureBox final : public GLDrawable
{
public:
    StructureBox(int nx, int ny, int nz) : size{float(nx), float(ny), float(nz)} {}
    void draw() override {}
    // The box runs from the origin to the structure's size in voxels. Returning true makes it
    // count, and a view fitted to it shows the whole channel whatever the particles are doing.
    bool getBoundingBox(float min[3], float max[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            min[i] = 0.0f;
            max[i] = size[i];
        }
        return true;
    }
    float size[3];
};

// The particle movie of the window's 3D view, drawn by the particle drawable
// and encoded by the real encoder. Needs an OpenGL context (a virtual
// display) and the encoder; without either it skips.
class ParticleMovieTest : public VideoDialogTest
{
protected:
    void SetUp() override
    {
        VideoDialogTest::SetUp();
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
        addGeneralCommands();
        addViewCommands();
        addCommandTable(exportVideo, std::size(exportVideo));
        Config::instance().setMode(true, false);
        savedAllKeys = writeAllViewKeys;
        writeAllViewKeys = false;
        ViewHost::install(&views);
        ParticleLoadHost::install(&loader);

        // The default format affects only contexts created afterwards, so it has to be set before
        // the first GLWidget. A widget left by another test keeps the context it has.
        if (!GLWidget::existingInstance()) {
            QSurfaceFormat format = QSurfaceFormat::defaultFormat();
            format.setVersion(2, 1);
            format.setProfile(QSurfaceFormat::CompatibilityProfile);
            QSurfaceFormat::setDefaultFormat(format);
        }
        // litPixels() takes whatever is bright for a particle, so the background has to be black
        // and the axes, legend and boxes switched off.
        ColorOptions::instance().colors.setScheme(QStringLiteral("USER_DEFINED"));
        ColorOptions::instance().colors.backgroundColor = {0, 0, 0};
        Renderer3D& groups = Renderer3D::instance();
        for (RenderVars* other : {static_cast<RenderVars*>(&groups.axes), static_cast<RenderVars*>(&groups.materialLegend),
                                  static_cast<RenderVars*>(&groups.boundingBox), static_cast<RenderVars*>(&groups.dimBox)})
            other->shown().set(false);
        // A small picture is rendered as a trial, since a missing context shows up as an exception
        // here. With TESSARO_REQUIRE_GL set this is a failure instead of a skip, so a machine that
        // should have a display cannot pass over these tests silently.
        try {
            GLWidget::instance()->renderImage(getResolution(), false);
        } catch (const std::logic_error&) {
            if (std::getenv("TESSARO_REQUIRE_GL"))
                FAIL() << "no OpenGL context under the virtual display";
            GTEST_SKIP() << "no OpenGL context on this platform";
        }
    }
    // The hosts are uninstalled first, because they point at members of this fixture that are
    // destroyed right after this function.
    void TearDown() override
    {
        ParticleLoadHost::install(nullptr);
        ViewHost::install(nullptr);
        writeAllViewKeys = savedAllKeys;
        Config::instance().setMode(false, false);
        TS::instance().deleteVG();
        ParticleVis::ParticlesState::instance().clear();
        VideoDialogTest::TearDown();
    }
    void makeStructure(int nx, int ny, int nz, double voxelLength)
    {
        auto vg = std::make_unique<VG>();
        vg->resize(nx, ny, nz);
        // The voxel length gives the structure its physical size, while the box is in voxels.
        // Particle positions are in metres and have to use the same length to fall inside the
        // channel.
        TS::instance().setVG(std::move(vg), voxelLength);
        box = std::make_unique<StructureBox>(nx, ny, nz);
    }
    // As the window's "load particles" entry does: the load command as a
    // macro line, then the display switched on.
    static void loadParticles(const QString& macroBlock)
    {
        CmdQueue queue;
        queue.parse(QStringLiteral("Tessaro:LoadParticles {\n") + macroBlock + QStringLiteral("}\n"), Release2017, 2);
        queue.executeAll(QStringLiteral("Loading particles"));
        // Loading and showing are separate steps; without this one the batches would be in memory
        // but not drawn.
        ParticleVis::ParticlesState::instance().setEnabled(true);
    }
    // Looked at from the side, a flight along z crosses the picture.
    void viewFromTheSide()
    {
        SettingsMap side;
        // Starts from the complete present state and changes three keys, so applying it alters
        // just the camera angles and the overlay. The overlay is turned off because its bright
        // pixels would count as particles.
        Renderer3D::instance().write(side);
        side.resetPrefix();
        side.put(QStringLiteral("RendererData:Camera:HDG"), 30);
        side.put(QStringLiteral("RendererData:Camera:ATT"), 20);
        side.put(QStringLiteral("RendererData:Particles:ShowOverlay"), false);
        QString message;
        ASSERT_TRUE(views.apply3dState(side, 0.0, 0.0, message)) << message.toStdString();
    }
    static ResolutionSettings getResolution()
    {
        ResolutionSettings fixed;
        fixed.mode = ResolutionSettings::Fixed;
        fixed.fixedWidth = 64;
        fixed.fixedHeight = 64;
        return fixed;
    }
    // Frame n (from 0) of a video, decoded.
    QImage frame(const QString& video, int n)
    {
        const QString out = project + QStringLiteral("/decoded%1.png").arg(n);
        // The comma inside eq() is escaped, as a bare one would end the filter. Selecting by frame
        // number and stopping after one picture gives exactly frame n, where a jump by time could
        // land on a neighbour.
        testing::runTool(QStringLiteral("ffmpeg"),
                         {"-nostdin", "-y", "-v", "error", "-i", video, "-vf",
                          QStringLiteral("select=eq(n\\,%1)").arg(n), "-vframes", "1", out},
                         project);
        return QImage(out);
    }
    void expectVideo(const QString& video, int frames)
    {
        const testing::Probe p = testing::probe(video);
        EXPECT_EQ(p.codec, "h264");
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 320);
        EXPECT_EQ(p.frames, frames);
        // At 0.04 s per frame 20 frames last 0.8 s, with one frame of tolerance.
        EXPECT_NEAR(p.duration, 0.04 * frames, 0.04);
    }

    AppViewHost views;
    ParticlesLoadHost loader{ParticleVis::ParticlesState::instance(), nullptr};
    ParticleVis::ParticlesDrawable drawable{ParticleVis::ParticlesState::instance()};
    std::unique_ptr<StructureBox> box;
    bool savedAllKeys = false;
};

// Where the particles show on a black background: their count of pixels and
// the mean of their positions.
struct Lit
{
    int pixels = 0;
    QPointF centre;
};

Lit litPixels(const QImage& image)
{
    Lit lit;
    double x = 0.0;
    double y = 0.0;
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QRgb p = image.pixel(i, j);
            // The sum of the three channels runs from 0 to 765. The threshold of 90 passes over
            // the faint noise that video compression leaves on black.
            if (qRed(p) + qGreen(p) + qBlue(p) > 90) {
                ++lit.pixels;
                x += i;
                y += j;
            }
        }
    // Without a lit pixel the centre stays at the origin instead of being divided by zero. Callers
    // check the pixel count before they use the centre.
    if (lit.pixels > 0)
        lit.centre = QPointF(x / lit.pixels, y / lit.pixels);
    return lit;
}

double distance(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Two particle files, one batch each, loaded by the load command: one
// particle, then three beside each other, all flying along z through a
// channel of 8 x 8 x 32 voxels of 1 µm.
TEST_F(ParticleMovieTest, BatchesLoadedByTheCommandTakeTheirTurnsInTheFrames)
{
    constexpr double voxel = 1e-6;
    makeStructure(8, 8, 32, voxel);
    using ParticleVis::testing::PointRow;
    using ParticleVis::testing::TypeRow;
    ParticleVis::testing::FileOptions o;
    o.tag = "TPT1";
    o.types = {ParticleVis::testing::TypeBlock{0.8 * voxel, {}, {}}};
    // Each particle goes from z = 2 to z = 30 voxels in the batch's second.
    const auto flight = [&](const std::string& file, double start, const std::vector<double>& xs) {
        std::vector<TypeRow> types;
        std::vector<PointRow> points;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            types.push_back({std::int64_t(k + 1), 0});
            // Five points a quarter of a second apart, at z = 2, 9, 16, 23 and 30 voxels: an even
            // speed of 28 voxels per second, so distances in the picture can be compared between
            // batches.
            for (int step = 0; step <= 4; ++step) {
                PointRow p;
                p.id = std::int64_t(k + 1);
                p.time = start + 0.25 * step;
                p.position = {xs[k] * voxel, 4.0 * voxel, (2.0 + 7.0 * step) * voxel};
                points.push_back(p);
            }
        }
        ParticleVis::testing::writeTrajectoryFile(file, o, types, points);
    };
    const QString one = project + "/one.tpt";
    const QString three = project + "/three.tpt";
    // The gap between the two starts keeps the batches apart: the first ends at 1 s and the second
    // begins at 5 s.
    flight(one.toStdString(), 0.0, {4.0});
    flight(three.toStdString(), 5.0, {1.5, 4.0, 6.5});
    // An ASSERT that fails inside a helper leaves only the helper. This stops the test before it
    // loads a file that was not written properly.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NO_THROW(
        loadParticles(QStringLiteral("  Mode FileList\n  FileNames %1,%2\n  FlowDirection 2\n").arg(one, three)));
    const ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    ASSERT_EQ(particles.batches.size(), 2u);
    EXPECT_EQ(particles.flowDirection, 2);
    viewFromTheSide();

    // 20 frames over 2 batches: frames 0-9 show batch 0 at 0, 0.1, ... 0.9 s,
    // frames 10-19 batch 1 at 5, 5.1, ... 5.9 s.
    VideoDialog dialog(&window);
    FrameCountAnswer prompt{20, {}};
    prompt.run([&] { dialog.createParticleVideo(project + "/batches.mp4", false); });
    const QString video = project + "/batches.mp4";
    expectVideo(video, 20);

    const Lit start = litPixels(frame(video, 0));
    const Lit late = litPixels(frame(video, 9));
    const Lit next = litPixels(frame(video, 10));
    const Lit end = litPixels(frame(video, 19));
    // The counts and centres compared below mean something only if particles are visible in all
    // four frames.
    for (const Lit& lit : {start, late, next, end})
        ASSERT_GT(lit.pixels, 15);
    // The second batch has three particles where the first had one.
    EXPECT_GT(next.pixels, 2 * start.pixels);
    // Three particles against one should light about three times as many pixels. The bounds of two
    // and four leave room for overlap and for blurring by the encoder.
    EXPECT_LT(next.pixels, 4 * start.pixels);
    EXPECT_GT(end.pixels, 2 * late.pixels);
    // Both batches fly the same way: 0.9 of the channel within each.
    EXPECT_GT(distance(start.centre, late.centre), 40.0);
    // Equal travel in both batches shows that the time starts anew within each one. The tolerance
    // of 10 pixels allows for the centre of three particles being steadier than that of one.
    EXPECT_NEAR(distance(next.centre, end.centre), distance(start.centre, late.centre), 10.0);
    // Seen from the side and above, the flight comes nearer: a particle grows.
    EXPECT_GT(late.pixels, start.pixels + start.pixels / 5);
    // Each batch starts over at the channel's entry.
    EXPECT_LT(distance(start.centre, next.centre), 10.0);
}

#ifdef TESSARO_TRACKER_PROGRAM

// The trajectories the tracker program wrote for particles flying along z.
TEST_F(ParticleMovieTest, ParticlesFlyThroughARealVideo)
{
    const tracker::tinydeck::Options deck;
    const std::filesystem::path folder = (project + "/tracked").toStdString();
    tracker::tinydeck::writeCase(folder, deck);
    const auto run = tracker::tinydeck::run(QString::fromUtf8(TESSARO_TRACKER_PROGRAM), {"tracker.pde"}, folder);
    // The test rests on the trajectories this run writes, so a failed run ends it here and prints
    // the program's output.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Uses the tracker case's own sizes and voxel length, so that the trajectories lie inside the
    // structure shown.
    makeStructure(deck.nx, deck.ny, deck.nz, deck.voxelLength);
    ASSERT_NO_THROW(loadParticles(QStringLiteral("  Mode FileList\n  FileNames %1\n  FlowDirection 2\n")
                                      .arg(QString::fromStdString((folder / "Trajectories.tpt").string()))));
    ASSERT_EQ(ParticleVis::ParticlesState::instance().batches.size(), 1u);
    viewFromTheSide();

    VideoDialog dialog(&window);
    FrameCountAnswer prompt{20, {}};
    prompt.run([&] { dialog.createParticleVideo(project + "/flight.mkv", false); });
    const QString video = project + "/flight.mkv";
    expectVideo(video, 20);

    // The particles cross the picture at a steady pace: the flow is uniform
    // and the frames are evenly spaced in time, so frame 10 shows them
    // about halfway between frames 0 and 19.
    const Lit first = litPixels(frame(video, 0));
    const Lit middle = litPixels(frame(video, 10));
    const Lit last = litPixels(frame(video, 19));
    for (const Lit& lit : {first, middle, last})
        ASSERT_GT(lit.pixels, 15);
    // The travel has to be large in itself, since the check on the middle frame is relative to it
    // and would mean little for particles that hardly move.
    const double travel = distance(first.centre, last.centre);
    EXPECT_GT(travel, 40.0);
    // Frame 10 lies at 10 / 19 = 0.53 of the way, so about 0.03 of the travel is expected as a
    // deviation and 0.1 is allowed.
    EXPECT_LT(distance(middle.centre, (first.centre + last.centre) / 2.0), 0.1 * travel);
}

#endif

}  // namespace
}  // namespace tessaro
