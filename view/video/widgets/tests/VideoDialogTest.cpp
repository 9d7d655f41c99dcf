#include "view/video/widgets/VideoDialog.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/viewcommands/ResolutionSettings.h"
#include "core/startup/tests/ScriptedFileDialogs.h"
#include "gui/windowhost/WindowHost.h"
#include "view/video/commands/tests/EncoderTestSupport.h"
#include "view/video/commands/tests/FakeViewHost.h"
#include "view/host/AppViewHost.h"
#include "view/view2d/Renderer2D.h"
#include "structure/grid/VG.h"
#include "view/view3d/Renderer3D.h"
#include "view/viewers/particles/ParticlesState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>

#include <iterator>

namespace tessaro {
namespace {

// A window with the two view actions the dialog asks for.
class FakeWindow : public WindowHost
{
public:
    FakeWindow()
    {
        for (QAction* a : {&show2D, &show3D})
            a->setCheckable(true);
        show3D.setChecked(true);
    }
    void raiseAfterProgress(QWidget*) override {}
    QAction* show2DViewAction() const override { return const_cast<QAction*>(&show2D); }
    QAction* show3DViewAction() const override { return const_cast<QAction*>(&show3D); }
    void beginModuleRun(const QString& module) override { modules.append(module); }
    void endModuleRun(const QString&) override {}
    void refresh() override {}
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

class VideoDialogTest : public testing::EncoderTest
{
protected:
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
    static bool itemEnabled(QComboBox* box, int index)
    {
        return qobject_cast<QStandardItemModel*>(box->model())->item(index)->isEnabled();
    }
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
    EXPECT_EQ(dialog.recordButton->text(), "Record Frame 1");
    EXPECT_EQ(dialog.recordPredefinedButton->text(), "Record Predefined Frame 1");
    EXPECT_FALSE(dialog.recordPredefinedButton->isEnabled());
    EXPECT_EQ(dialog.frameTable->rowCount(), 0);
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBBPBBPBBPBBPBBPBB");
    EXPECT_EQ(dialog.repeatSpin->minimum(), 1);
    EXPECT_EQ(dialog.repeatSpin->maximum(), 10);
    EXPECT_FALSE(dialog.keepImagesCheck->isChecked());
    EXPECT_EQ(dialog.resolutionBox->count(), 17);
    EXPECT_EQ(dialog.resolutionBox->itemText(15), "1920 x 1080, \t 16:9 \t ( Full HD, 1080p )");
    int w = 0;
    int h = 0;
    VideoDialog::resolutionSize(10, w, h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
    VideoDialog::resolutionSize(12, w, h);
    EXPECT_EQ(w, 0);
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
    EXPECT_EQ(dialog.currentVideoMode(), -1);
    EXPECT_TRUE(dialog.rotationModeBox->isVisible());
    EXPECT_TRUE(dialog.resolutionBox->isVisible());
    EXPECT_FALSE(dialog.mode2DBox->isVisible());
    // Without the key-frame video command its mode is offered but off.
    EXPECT_FALSE(itemEnabled(dialog.videoModeBox, 1));

    window.showView(false);
    dialog.updateModeLists();
    EXPECT_EQ(items(dialog.videoModeBox), QStringList({"Predefined 2D"}));
    EXPECT_EQ(dialog.currentVideoMode(), 0);
    EXPECT_FALSE(dialog.resolutionBox->isVisible());
    EXPECT_TRUE(dialog.mode2DBox->isVisible());
    EXPECT_FALSE(dialog.rotationModeBox->isVisible());

    // Loaded and shown particles add their movie, which cannot run yet.
    ParticleVis::ParticlesState& particles = ParticleVis::ParticlesState::instance();
    particles.batches.emplace_back();
    particles.enabled = true;
    window.showView(true);
    EXPECT_EQ(dialog.updateModeLists().back(), "Particles");
    EXPECT_EQ(dialog.rotationModeBox->count(), 6);
    EXPECT_FALSE(itemEnabled(dialog.rotationModeBox, 5));
    EXPECT_TRUE(itemEnabled(dialog.rotationModeBox, 4));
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
    EXPECT_EQ(dialog.axisEdits[0]->text() + dialog.axisEdits[1]->text() + dialog.axisEdits[2]->text(), "010");
    EXPECT_FALSE(dialog.axisEdits[1]->isEnabled());
    dialog.rotationModeBox->setCurrentIndex(4);
    EXPECT_EQ(dialog.axisEdits[2]->text(), "1");
    EXPECT_TRUE(dialog.axisEdits[1]->isEnabled());
    dialog.rotationModeBox->setCurrentIndex(0);
    EXPECT_FALSE(dialog.axisLabel->isVisible());

    dialog.qualityBox->setCurrentIndex(1);
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBP");
    EXPECT_FALSE(dialog.qualityStringEdit->isVisible());
    dialog.qualityBox->setCurrentIndex(3);
    EXPECT_EQ(dialog.qualityStringEdit->text(), "IBP");
    EXPECT_TRUE(dialog.qualityStringEdit->isVisible());
    dialog.formatBox->setCurrentIndex(1);
    EXPECT_FALSE(dialog.qualityBox->isVisible());
    EXPECT_FALSE(dialog.qualityStringEdit->isVisible());
}

TEST_F(VideoDialogTest, KeyFramesGrowTheCountTable)
{
    VideoDialog dialog(&window);
    dialog.recordFrame();
    EXPECT_EQ(dialog.frameTable->rowCount(), 0);
    EXPECT_EQ(dialog.recordButton->text(), "Record Frame 2");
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
    EXPECT_EQ(dialog.frameTable->verticalHeaderItem(1)->text(), "Interpolate Key Frame 2-3");
    dialog.frameTable->item(1, 0)->setText("45");
    dialog.recordFrame();
    EXPECT_EQ(dialog.frameTable->item(1, 0)->text(), "45");
    EXPECT_EQ(dialog.frameTable->item(2, 0)->text(), "30");
    EXPECT_EQ(dialog.recordPredefinedButton->text(), "Record Predefined Frame 5");

    // Only the 3D view records.
    window.showView(false);
    dialog.recordFrame();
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
    QDir().mkpath(project + "/folder.mp4");
    files.answers = {project + "/folder.mp4", project + "/new.mp4"};
    VideoDialog dialog(&window);
    EXPECT_TRUE(dialog.fileInUse(project + "/folder.mp4"));
    EXPECT_EQ(dialog.chooseFile("H264 Video (*.mp4)"), project + "/new.mp4");
    EXPECT_EQ(files.keys, QStringList({"Set Output Filename ...", "Set Output Filename ..."}));
    EXPECT_TRUE(QFileInfo(project + "/new.mp4").isFile());
    EXPECT_FALSE(dialog.fileInUse(project + "/new.mp4"));
    EXPECT_TRUE(dialog.chooseFile("H264 Video (*.mp4)").isEmpty());
}

TEST_F(VideoDialogTest, RotationVideoIsWrittenAndMadeThroughTheCommand)
{
    fakeEncoder();
    testing::FakeViewHost views;
    views.viewWidth = 320;
    views.viewHeight = 320;
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/turn.mkv"};
    VideoDialog dialog(&window);
    dialog.show();
    dialog.updateModeLists();
    dialog.videoModeBox->setCurrentIndex(0);
    dialog.rotationModeBox->setCurrentIndex(4);
    dialog.axisEdits[0]->setText("5");
    dialog.rotationModeBox->setCurrentIndex(2);
    dialog.formatBox->setCurrentIndex(2);
    dialog.keepImagesCheck->setChecked(true);
    dialog.createButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(files.filters, QStringList({"H264 Video (*.mkv)"}));

    SettingsMap& settings = SettingsStore::instance().current;
    settings.setPrefix("Emitrex:ExportMPGCmd");
    EXPECT_EQ(settings.getString("VideoMode"), "3");
    EXPECT_EQ(settings.getString("Mode3D"), "2");
    EXPECT_EQ(settings.getString("RotationAxis"), "0,1,0");
    EXPECT_EQ(settings.getString("Width"), "320");
    EXPECT_EQ(settings.getString("Height"), "320");
    EXPECT_EQ(settings.getString("KeepImages"), "true");
    EXPECT_EQ(settings.getString("RepeatFrames"), "1");
    EXPECT_TRUE(settings.contains("RendererData:RendererData:Camera:HDG"));
    settings.resetPrefix();
    EXPECT_EQ(window.modules, QStringList({"Emitrex"}));
    // The command turned the view about y and made the video.
    ASSERT_EQ(views.orientations.size(), 361u);
    EXPECT_NEAR(views.orientations[179][2], 1.0, 1e-6);
    EXPECT_EQ(bytes(project + "/turn.mkv"), "video");
    EXPECT_EQ(QDir(project + "/turn_MovieIndividualFrames").entryList(QDir::Files).size(), 360);
}

TEST_F(VideoDialogTest, SliceVideoWritesNoSize)
{
    testing::ScriptedFileDialogs files;
    files.answers = {project + "/slices.mpg"};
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
    camera.setOrientation(Quaternion{1, 0, 0, 0});
    dialog.recordFrame();
    camera.setOrientation(Quaternion::fromEuler(0.5, 0.0, 0.0));
    dialog.recordFrame();
    dialog.recordFrame();
    dialog.frameTable->item(1, 0)->setText("45");
    dialog.resolutionBox->setCurrentIndex(5);
    dialog.createVideo();

    SettingsMap& block = keyFrameBlock();
    EXPECT_EQ(block.getString("NumKeyFrames"), "3");
    EXPECT_EQ(block.getString("Frames"), "30,45");
    EXPECT_EQ(block.getString("FileName"), project + "/keys.mp4");
    EXPECT_EQ(block.getString("Resolution:Mode"), "FIXED");
    EXPECT_EQ(block.getString("Resolution:Width"), "640");
    EXPECT_EQ(block.getString("Resolution:Height"), "480");
    EXPECT_TRUE(block.contains("KeyFrame0:RendererData:Camera:ATT"));
    EXPECT_EQ(block.getString("KeyFrame0:FrameMode"), "Standard");
    // The second frame turned the camera only; the third changed nothing.
    block.push("KeyFrame1");
    EXPECT_EQ(block.keys(true), QStringList({"RendererData:Camera:HDG"}));
    block.resetPrefix();
    block.push("KeyFrame2");
    EXPECT_TRUE(block.keys(true).isEmpty());
    block.resetPrefix();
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
    EXPECT_TRUE(files.keys.isEmpty());
    dialog.recordFrame();
    dialog.frameTable->item(0, 0)->setText("many");
    dialog.createVideo();
    EXPECT_TRUE(files.keys.isEmpty());
    EXPECT_FALSE(keyFrameBlock().contains("NumKeyFrames"));
}

TEST_F(VideoDialogTest, ViewHostGivesTheSliceVideoItsFrames)
{
    AppViewHost views;
    auto vg = std::make_unique<VG>();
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
    EXPECT_FALSE(views.colorBarDrawn2d());
    TS::instance().deleteVG();
    EXPECT_EQ(views.sliceCount2d(), 0);
}

}  // namespace
}  // namespace tessaro
