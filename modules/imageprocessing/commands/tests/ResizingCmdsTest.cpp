/*
 * Tests the commands that crop, downsample, scale, flip or rotate the gray-value image, plus the
 * undo command. A test puts a small image into the static store with loadImage, hands a command
 * its text block, runs it and reads the voxels back from that same store. What a parameter means
 * can depend on the release, so two of the tests repeat a block under several releases. A refusal
 * can come from the checks or later from run(), and the tests pin down which stage reports which
 * message.
 */
#include "modules/imageprocessing/commands/ChangeImageSizeCmd.h"
#include "modules/imageprocessing/commands/DownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageDownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipYZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipZCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateLeftCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateRightCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingUndoCmd.h"
#include "modules/imageprocessing/commands/ImageScalingCmd.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

using namespace imagetest;

class ResizingCmdsTest : public ::testing::Test
{
protected:
    // The image store is static and outlives the fixture, so without this a test would start with
    // the image of the one before.
    void TearDown() override { GrayValueImage::clear(); }

    // Reads the block at the release and runs the checks.
    static bool prepare(Cmd& cmd, const char* block, int release = Release2017)
    {
        // The release has to be known before the block is read, because it changes what a value
        // means: the same crop start gives different voxels under 2014 and 2015.
        cmd.setRelease(release);
        SettingsMap map;
        EXPECT_TRUE(map.readString(QString::fromLatin1(block))) << block;
        EXPECT_TRUE(cmd.readParameters(map));
        // The preconditions are looked at only if the parameters pass, so a refused parameter is
        // the first thing reported.
        return cmd.checkParameters() && cmd.checkPreconditions();
    }
};

TEST_F(ResizingCmdsTest, CropStartsAreOneBasedFromRelease2015)
{
    struct Case
    {
        int release;
        int shift;  // old voxel read at new (x, y, z) + shift
    };
    // A start of 1 means the first voxel from Release2015 on. Under Release2014 it counts from 0,
    // so new voxel (0, 0, 0) reads old (1, 1, 1).
    for (const Case c : {Case{Release2017, 0}, Case{Release2015, 0}, Case{Release2014, 1}}) {
        loadImage(4, 3, 2, false, pattern8);
        const std::vector<int> input = currentValues();
        ChangeImageSizeCmd cmd;
        ASSERT_TRUE(prepare(cmd, "CutStartX 1\nCutStartY 1\nCutStartZ 1\nCutLengthX 4\nCutLengthY 3\nCutLengthZ 2\n",
                            c.release));
        ASSERT_TRUE(cmd.run());
        for (int z = 0; z < 2; ++z)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int ox = x + c.shift, oy = y + c.shift, oz = z + c.shift;
                    // With a shift of 1 the box sticks out of the old 4 x 3 x 2 image: new x = 3
                    // asks for old x = 4, and such voxels are expected to be 0.
                    const int expected = ox < 4 && oy < 3 && oz < 2 ? pattern8(ox, oy, oz) : 0;
                    ASSERT_EQ(GrayValueImage::value(x, y, z), expected) << c.release;
                }
        // Written back 1-based whatever the block's release.
        SettingsMap out;
        cmd.setRelease(Release2017);
        ASSERT_TRUE(cmd.writeParameters(out));
        // The 2014 start of 1 is voxel 2 when counted from 1, so it is written back as 2. Lengths
        // do not depend on the counting and stay the same.
        EXPECT_EQ(out.getInt(QStringLiteral("CutStartX")), c.release >= Release2015 ? 1 : 2);
        EXPECT_EQ(out.getInt(QStringLiteral("CutLengthZ")), 2);
    }
}

TEST_F(ResizingCmdsTest, ChecksNameTheRefusedValue)
{
    // One refused or accepted block. An empty message means that the checks must accept it.
    struct Case
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* block;
        const char* message;
    };
    // The factories let every row start with a fresh command, so no error message or parameter is
    // carried over from an earlier row.
    const auto size = [] { return std::make_unique<ChangeImageSizeCmd>(); };
    const auto sample = [] { return std::make_unique<DownSamplingCmd>(); };
    const auto down = [] { return std::make_unique<ImageDownSamplingCmd>(); };
    const auto scale = [] { return std::make_unique<ImageScalingCmd>(); };
    // The first row has two bad lengths and expects the message for X, which fixes the order of
    // the checks. Equal or reversed gray bounds and a negative old voxel length are expected to
    // pass this stage.
    const Case cases[] = {
        {size, "CutLengthX 0\nCutLengthY 0\nCutLengthZ 1\n", "The 'CutLengthX' must be larger than 0."},
        {size, "CutLengthX 2\nCutLengthY 0\nCutLengthZ 1\n", "The 'CutLengthY' must be larger than 0."},
        {size, "CutLengthX 2\nCutLengthY 2\nCutLengthZ -1\n", "The 'CutLengthZ' must be larger than 0."},
        {sample, "MinGrayValue 300\nMaxGrayValue 300\n", ""},
        {sample, "MinGrayValue 400\nMaxGrayValue 300\n", ""},
        {down, "Factor 1\nMode 0\n", "The downsampling factor must be at least 2"},
        {down, "Factor 2\nMode 1\n", ""},
        {scale, "NewVoxelLength 0\nOldVoxelLengthX 1\nOldVoxelLengthY 1\nOldVoxelLengthZ 1\n",
         "'NewVoxelLength' must be larger than 0, but is 0."},
        {scale, "NewVoxelLength 2\nOldVoxelLengthX 1\nOldVoxelLengthY -1\nOldVoxelLengthZ 1\n", ""},
    };
    // One image serves the whole table, since the rows go through the checks and never call run().
    loadImage(4, 4, 4, false, pattern8);
    for (const Case& c : cases) {
        std::unique_ptr<Cmd> cmd = c.make();
        EXPECT_EQ(prepare(*cmd, c.block), *c.message == '\0') << c.block;
        EXPECT_EQ(cmd->getErrorMessage(), QString::fromLatin1(c.message)) << c.block;
        EXPECT_EQ(cmd->modifiesStructure(), 1);
    }
    // Old voxel lengths that leave no voxels reach the kernel's own message.
    for (const char* function : {"TriLinear", "Nearest"}) {
        ImageScalingCmd scaling;
        // An old length of 0 against a new one of 2 scales 4 voxels in y down to 4 * 0 / 2 = 0.
        const std::string block = std::string("NewVoxelLength 2\nOldVoxelLengthX 1\nOldVoxelLengthY 0\n"
                                              "OldVoxelLengthZ 1\nScaleFunction ") + function + "\n";
        ASSERT_TRUE(prepare(scaling, block.c_str()));
        EXPECT_FALSE(scaling.run());
        // The two kernels word the refusal differently; the first letter of the function name
        // selects the expected text.
        EXPECT_EQ(scaling.getErrorMessage(), *function == 'N'
                                                 ? QStringLiteral("Nearest Neighbour not possible to scale: image gets to small")
                                                 : QStringLiteral("not possible to scale: image gets to small"));
        // A refused scaling must leave the loaded image at its old size.
        EXPECT_EQ(GrayValueImage::nx(), 4);
    }
    GrayValueImage::clear();
    ImageDownSamplingCmd withoutImage;
    // The checks pass without an image; it is run() that notices the empty store.
    EXPECT_TRUE(prepare(withoutImage, "Factor 2\nMode 0\n"));
    EXPECT_FALSE(withoutImage.run());
    EXPECT_EQ(withoutImage.getErrorMessage(), QStringLiteral("No gray-value image is loaded."));
}

TEST_F(ResizingCmdsTest, ScaleFunctionPicksTheKernelByExactName)
{
    // Doubling the voxel length of a 4-voxel ramp: nearest takes old 0 and 2,
    // trilinear the mean of each pair (truncated).
    struct Case
    {
        const char* function;
        int release;
        std::vector<int> expected;
    };
    // Only the exact spelling "Nearest" under Release2017 gives 10 and 30. Lower case, a missing
    // entry or Release2015 gives the trilinear means (10 + 20) / 2 = 15 and (30 + 40) / 2 = 35.
    const Case cases[] = {
        {"Nearest", Release2017, {10, 30}},
        {"TriLinear", Release2017, {15, 35}},
        {"nearest", Release2017, {15, 35}},
        {"", Release2017, {15, 35}},
        {"Nearest", Release2015, {15, 35}},
    };
    for (const Case& c : cases) {
        loadImage(4, 2, 2, false, [](int x, int, int) { return 10 + 10 * x; });
        ImageScalingCmd cmd;
        // For the empty name the ScaleFunction line is left out altogether, which tests the
        // default rather than an empty value.
        const std::string block = std::string("NewVoxelLength 2\nOldVoxelLengthX 1\nOldVoxelLengthY 1\n"
                                              "OldVoxelLengthZ 1\nPrecision 3\n") +
                                  (*c.function ? std::string("ScaleFunction ") + c.function + "\n" : std::string());
        ASSERT_TRUE(prepare(cmd, block.c_str(), c.release)) << cmd.getErrorMessage().toStdString();
        ASSERT_TRUE(cmd.run());
        // This must stop the test on failure, because the checks below read voxel x = 1.
        ASSERT_EQ(GrayValueImage::nx(), 2);
        EXPECT_EQ(GrayValueImage::value(0, 0, 0), c.expected[0]) << c.function << " " << c.release;
        EXPECT_EQ(GrayValueImage::value(1, 0, 0), c.expected[1]) << c.function << " " << c.release;
    }
}

TEST_F(ResizingCmdsTest, TransformCommandsHaveNoParametersAndUndoOneStep)
{
    const std::function<std::unique_ptr<Cmd>()> makers[] = {
        [] { return std::make_unique<ImageProcessingFlipXCmd>(); },
        [] { return std::make_unique<ImageProcessingFlipYCmd>(); },
        [] { return std::make_unique<ImageProcessingFlipZCmd>(); },
        [] { return std::make_unique<ImageProcessingFlipXYCmd>(); },
        [] { return std::make_unique<ImageProcessingFlipXZCmd>(); },
        [] { return std::make_unique<ImageProcessingFlipYZCmd>(); },
        [] { return std::make_unique<ImageProcessingRotateLeftCmd>(); },
        [] { return std::make_unique<ImageProcessingRotateRightCmd>(); },
    };
    // Same order as the makers above; the loop pairs the two arrays by index.
    const char* const names[] = {"FlipX", "FlipY", "FlipZ", "FlipXY", "FlipXZ", "FlipYZ", "RotateLeft", "RotateRight"};
    for (int i = 0; i < 8; ++i) {
        std::unique_ptr<Cmd> cmd = makers[i]();
        EXPECT_EQ(cmd->name(), QStringLiteral("ImageProcessing:") + QLatin1String(names[i]));
        EXPECT_EQ(cmd->modifiesStructure(), 1);
        SettingsMap map;
        // The entry is unknown to these commands. Reading and writing must succeed and leave the
        // map's text as it was.
        ASSERT_TRUE(map.readString(QStringLiteral("Something 1\n")));
        const QString before = map.toText(false, false);
        EXPECT_TRUE(cmd->readParameters(map));
        EXPECT_TRUE(cmd->writeParameters(map));
        EXPECT_EQ(map.toText(false, false), before);
        EXPECT_TRUE(cmd->checkParameters());
        EXPECT_TRUE(cmd->checkPreconditions());

        // Without an image the run refuses; with one it transforms, and undo
        // gives the image back once.
        GrayValueImage::clear();
        EXPECT_FALSE(cmd->run());
        EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("No gray-value image is loaded."));
        // The three extents differ, so a step that mixes up the axes cannot go unnoticed through
        // equal sizes.
        loadImage(2, 3, 4, true, pattern16);
        const std::vector<int> input = currentValues();
        // A freshly loaded image has nothing to undo, even though the previous round of the loop
        // transformed one.
        ImageProcessingUndoCmd nothing;
        EXPECT_FALSE(nothing.run());
        EXPECT_EQ(nothing.getErrorMessage(), QStringLiteral("Nothing to undo. "));
        // A new command object does the transform and another one undoes it, so the saved step
        // must live outside the command.
        ASSERT_TRUE(makers[i]()->run()) << names[i];
        ImageProcessingUndoCmd undo;
        ASSERT_TRUE(undo.run());
        EXPECT_EQ(currentValues(), input) << names[i];
        EXPECT_EQ(GrayValueImage::nx(), 2);
        // Only one step is kept: the first undo uses it up, and the undo itself cannot be undone.
        EXPECT_FALSE(undo.run());
        EXPECT_EQ(undo.getErrorMessage(), QStringLiteral("Nothing to undo. "));
    }
}

}  // namespace
}  // namespace tessaro
