/*
 * Drives the Create Video dialog without a user: the tests set its widgets directly, queue file
 * names in files.answers and read the settings block that buildParameters() returns. The file
 * choice happens inside buildParameters(), so an answer has to be queued before the call, and
 * files.keys and files.filters then tell what was asked. The last test goes one step further and
 * lets CreateVideo() run a command. That command is a recording one, which copies its parameters
 * into a static map where the test can read them afterwards.
 */
#include "view/video/widgets/CreateVideoDialog.h"

#include "view/video/tests/VideoTestSupport.h"

#include "app/commands/Cmd.h"
#include "app/commands/CmdFactory.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "core/settings/SettingsMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace tessaro {
namespace {

// Stands in for the key-frame video command: keeps the block it was run with.
class RecordedVideoCmd : public Cmd
{
public:
    int modifiesStructure() override { return 0; }
    QString name() override { return QStringLiteral("Emitrex:KeyFrameVideoCMD"); }
    bool run() override { return true; }
    bool checkPreconditions() override { return true; }
    bool readParameters(SettingsMap& map) override
    {
        // makeSubMap() hands back an owned map that dies at the end of this statement, so its
        // content is copied into the static map and no pointer is kept.
        seen = *map.makeSubMap();
        return true;
    }
    bool writeParameters(SettingsMap&) override { return true; }
    // Static because the test never gets hold of the command object, which the factory creates
    // during CreateVideo(). It holds the block of the latest run and is not cleared in between.
    static inline SettingsMap seen;
};

// The name must equal the one the dialog asks the factory for. The cast gives the lambda the
// return type Cmd*, as a lambda converts only to a function pointer with its own return type.
const CmdTableEntry recordedVideo[] = {
    {"Emitrex:KeyFrameVideoCMD", [] { return static_cast<Cmd*>(new RecordedVideoCmd); }, false},
};

class CreateVideoDialogTest : public testing::ProjectTest
{
protected:
    // Answers are used up in order, one for each file dialog opened; with none queued the choice
    // counts as cancelled.
    testing::ScriptedFileDialogs files;
};

TEST_F(CreateVideoDialogTest, UntouchedDialogGivesTheDefaultParameters)
{
    // Empty braces mean no key frames and no frame counts.
    CreateVideoDialog dialog({}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create Video"));
    files.answers << project + QStringLiteral("/movie.mpg");
    std::unique_ptr<SettingsMap> map = dialog.buildParameters();
    ASSERT_TRUE(map);
    // A single entry also shows that the dialog asked for the file only once.
    EXPECT_EQ(files.keys, QStringList{QStringLiteral("Set Output Filename ...")});
    EXPECT_EQ(files.filters, QStringList{QStringLiteral("MPEG Video (*.mpg)")});
    EXPECT_EQ(map->getString("VideoQuality"), QStringLiteral("0"));
    EXPECT_EQ(map->getString("QualityPattern"), QStringLiteral("IBBPBBPBBPBBPBBPBB"));
    EXPECT_EQ(map->getString("RepeatFrames"), QStringLiteral("1"));
    EXPECT_EQ(map->getString("KeepImages"), QStringLiteral("0"));
    EXPECT_EQ(map->getString("FileName"), project + QStringLiteral("/movie.mpg"));
    EXPECT_EQ(map->getString("Resolution:Mode"), QStringLiteral("FIXED"));
    EXPECT_EQ(map->getString("Resolution:Width"), QStringLiteral("320"));
    EXPECT_EQ(map->getString("Resolution:Height"), QStringLiteral("320"));
    EXPECT_EQ(map->getString("NumKeyFrames"), QStringLiteral("0"));
    // An empty list of frame counts is written as the word NONE, not as empty text.
    EXPECT_EQ(map->getString("Frames"), QStringLiteral("NONE"));
    // Key-frame blocks are numbered from 0, so a missing KeyFrame0 means that none was written.
    EXPECT_FALSE(map->contains("KeyFrame0"));
    // The chosen file is made before the command runs.
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/movie.mpg")));
}

TEST_F(CreateVideoDialogTest, QualityPresetsSetThePatternAndOnlyUserDefinedShowsIt)
{
    CreateVideoDialog dialog({}, nullptr);
    // isHidden() reads the widget's own state. isVisible() would be false throughout, because the
    // dialog is never shown in this test.
    EXPECT_TRUE(dialog.patternEdit->isHidden());
    dialog.qualityBox->setCurrentIndex(2);
    EXPECT_EQ(dialog.patternEdit->text(), QStringLiteral("I"));
    dialog.qualityBox->setCurrentIndex(3);
    EXPECT_FALSE(dialog.patternEdit->isHidden());
    EXPECT_FALSE(dialog.patternLabel->isHidden());
    // Switching to the user-defined entry keeps the pattern of the preset before it, here the "I"
    // of index 2, as the starting text.
    EXPECT_EQ(dialog.patternEdit->text(), QStringLiteral("I"));
    dialog.qualityBox->setCurrentIndex(1);
    EXPECT_TRUE(dialog.patternEdit->isHidden());
    EXPECT_EQ(dialog.patternEdit->text(), QStringLiteral("IBP"));
}

TEST_F(CreateVideoDialogTest, ResolutionItemsGiveTheirSizesAndSeparatorsNone)
{
    CreateVideoDialog dialog({}, nullptr);
    // The indexes below are fixed numbers, so an added or removed entry has to stop the test here
    // before it shifts them.
    ASSERT_EQ(dialog.resolutionBox->count(), 17);
    struct Case
    {
        int index;
        QSize size;
    };
    // Indexes 4, 9 and 12 are separators. They can still be set from code, and then give 0 x 0
    // instead of the size of a neighbouring entry.
    for (const Case c : {Case{0, {320, 320}}, Case{3, {1024, 1024}}, Case{4, {0, 0}}, Case{5, {640, 480}},
                         Case{9, {0, 0}}, Case{11, {704, 576}}, Case{12, {0, 0}}, Case{16, {4096, 2304}}}) {
        dialog.resolutionBox->setCurrentIndex(c.index);
        EXPECT_EQ(dialog.selectedResolution(), c.size) << c.index;
    }
    EXPECT_EQ(dialog.resolutionBox->itemText(15), QStringLiteral("1920 x 1080, \t 16:9 \t ( Full HD, 1080p )"));
}

TEST_F(CreateVideoDialogTest, KeyFramesAndFrameCountsGoIntoTheParameters)
{
    // The dialog is given pointers to these maps. Declared before it, they are also destroyed
    // after it.
    SettingsMap frames[3];
    for (int i = 0; i < 3; ++i) {
        frames[i].put(QStringLiteral("RendererData:Camera:HDG"), 10 * i);
        frames[i].put(QStringLiteral("FrameMode"), QStringLiteral("Standard"));
    }
    CreateVideoDialog dialog({{&frames[0], &frames[1], &frames[2]}, {25, 50}}, nullptr);
    // The format shows up only in the filter of the file dialog; it is not written to the
    // parameters as VideoFormat, as checked below.
    dialog.formatBox->setCurrentIndex(2);
    // Index 3 leaves the pattern field to the user, so the text typed next reaches the parameters
    // unchanged.
    dialog.qualityBox->setCurrentIndex(3);
    dialog.patternEdit->setText(QStringLiteral("IPPP"));
    dialog.repeatBox->setValue(3);
    dialog.keepImagesBox->setChecked(true);
    dialog.resolutionBox->setCurrentIndex(14);
    files.answers << project + QStringLiteral("/movie.mkv");
    std::unique_ptr<SettingsMap> map = dialog.buildParameters();
    ASSERT_TRUE(map);
    EXPECT_EQ(files.filters, QStringList{QStringLiteral("H264 Video (*.mkv)")});
    EXPECT_FALSE(map->contains("VideoFormat"));
    EXPECT_EQ(map->getString("VideoQuality"), QStringLiteral("3"));
    EXPECT_EQ(map->getString("QualityPattern"), QStringLiteral("IPPP"));
    EXPECT_EQ(map->getString("RepeatFrames"), QStringLiteral("3"));
    EXPECT_EQ(map->getString("KeepImages"), QStringLiteral("1"));
    EXPECT_EQ(map->getString("Resolution:Width"), QStringLiteral("1280"));
    EXPECT_EQ(map->getString("Resolution:Height"), QStringLiteral("720"));
    EXPECT_EQ(map->getString("NumKeyFrames"), QStringLiteral("3"));
    EXPECT_EQ(map->getString("Frames"), QStringLiteral("25,50"));
    // The map at position i goes under the prefix KeyFrame<i> with its own path kept. KeyFrame2 is
    // thus the third map, with 10 * 2 = 20.
    EXPECT_EQ(map->getString("KeyFrame2:RendererData:Camera:HDG"), QStringLiteral("20"));
    EXPECT_EQ(map->getString("KeyFrame1:FrameMode"), QStringLiteral("Standard"));
    EXPECT_FALSE(map->contains("KeyFrame3"));
}

TEST_F(CreateVideoDialogTest, CancelledChoiceStopsWithAMessageAndAnUnopenableFileIsAskedAgain)
{
    testing::RecordedBoxes boxes;
    CreateVideoDialog dialog({}, nullptr);
    // No answer is queued, so the file choice is cancelled: the result is null and one message box
    // reports it.
    EXPECT_FALSE(dialog.buildParameters());
    EXPECT_EQ(boxes.titles, QStringList{QStringLiteral("ERROR in Videodialog")});
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("User canceled!")});

    // The records add up over calls, so they are emptied to let the counts below cover the second
    // call alone.
    boxes.titles.clear();
    boxes.texts.clear();
    files.keys.clear();
    // A folder that does not exist cannot hold the file.
    files.answers << project + QStringLiteral("/missing/movie.mpg") << project + QStringLiteral("/movie.mpg");
    std::unique_ptr<SettingsMap> map = dialog.buildParameters();
    ASSERT_TRUE(map);
    // Two questions and one message: the first path was refused, the second accepted.
    EXPECT_EQ(files.keys.size(), 2);
    // This must be an ASSERT, as the next line reads element 0.
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("The chosen file could not be opened.")));
    EXPECT_EQ(map->getString("FileName"), project + QStringLiteral("/movie.mpg"));
}

TEST_F(CreateVideoDialogTest, CreateVideoRunsTheKeyFrameVideoCommandAndCloses)
{
    // The table is added only if the factory has no command of this name yet. The checks at the
    // end read RecordedVideoCmd::seen, so they rely on the recording command being the one that
    // runs.
    if (!createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD")))
        addCommandTable(recordedVideo, std::size(recordedVideo));
    SettingsMap first;
    first.put(QStringLiteral("RendererData:Camera:HDG"), 0);
    SettingsMap second;
    second.put(QStringLiteral("RendererData:Camera:HDG"), 90);
    CreateVideoDialog dialog({{&first, &second}, {12}}, nullptr);
    // Without show() the visibility check after CreateVideo() would hold even if the dialog did
    // not close.
    dialog.show();
    files.answers << project + QStringLiteral("/turn.mpg");
    dialog.CreateVideo();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(RecordedVideoCmd::seen.getString("FileName"), project + QStringLiteral("/turn.mpg"));
    EXPECT_EQ(RecordedVideoCmd::seen.getString("Frames"), QStringLiteral("12"));
    // KeyFrame1 is the second map, so the value is 90.
    EXPECT_EQ(RecordedVideoCmd::seen.getString("KeyFrame1:RendererData:Camera:HDG"), QStringLiteral("90"));
}

}  // namespace
}  // namespace tessaro
