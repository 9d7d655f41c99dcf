/*
 * Tests the image commands through the same steps a macro takes: a text block is read into a
 * SettingsMap, the command takes its members from the map, its checks judge them, and run works on
 * the current image. Most tests are tables whose rows hold a factory for the command, a block and
 * the expected outcome. The image is shared static state, so tests load or clear it themselves and
 * the fixture clears it at the end. Expected messages are compared as whole texts, so rewording
 * one in a command or a check breaks its row here.
 */
#include "modules/imageprocessing/commands/ChangeImageSizeCmd.h"
#include "modules/imageprocessing/commands/DownSamplingCmd.h"
#include "modules/imageprocessing/commands/GaussFilterCmd.h"
#include "modules/imageprocessing/commands/HysteresisFilterCmd.h"
#include "modules/imageprocessing/commands/ImageDownSamplingCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingUndoCmd.h"
#include "modules/imageprocessing/commands/ImageRotatePCACmd.h"
#include "modules/imageprocessing/commands/ImageRotationCmd.h"
#include "modules/imageprocessing/commands/ImageScalingCmd.h"
#include "modules/imageprocessing/commands/MeanFilterCmd.h"
#include "modules/imageprocessing/commands/MedianFilterCmd.h"
#include "modules/imageprocessing/commands/NLMFilterCmd.h"
#include "modules/imageprocessing/commands/PhansalkarFilterCmd.h"
#include "modules/imageprocessing/commands/SharpenFilterCmd.h"
#include "modules/imageprocessing/commands/StraightenCmd.h"
#include "modules/imageprocessing/commands/WaterShedFilterCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingFlipXYCmd.h"
#include "modules/imageprocessing/commands/ImageProcessingRotateLeftCmd.h"
#include "modules/imageprocessing/commands/Save2DImagesCmd.h"
#include "modules/imageprocessing/commands/SaveImageCmd.h"
#include "modules/imageprocessing/commands/SavetoTrwCmd.h"

#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaro {
namespace {

using namespace imagetest;

// Carries no data of its own; it exists for the clean-up after each test.
class ImageCommandsTest : public ::testing::Test
{
protected:
    // GrayValueImage is reached through static calls and outlives a test, so an image left behind
    // would let a later "no image" case run on it.
    void TearDown() override { GrayValueImage::clear(); }
};

// Reads the block into the command and runs its checks.
bool check(Cmd& cmd, const char* block)
{
    // A new map for each call, so no key of an earlier block can reach this command.
    SettingsMap map;
    EXPECT_TRUE(map.readString(QString::fromLatin1(block))) << block;
    EXPECT_TRUE(cmd.readParameters(map));
    // Parameters are judged before preconditions, and && stops at the first refusal, so the error
    // message left in the command belongs to the check that failed first.
    return cmd.checkParameters() && cmd.checkPreconditions();
}

// Each block is read, written, read by a second command and written again; the two written texts
// must agree. A key that is written under one name and read under another, or a value shifted in
// one direction only, shows up as a difference.
TEST_F(ImageCommandsTest, NamesEffectsAndParameterBlocksRoundTrip)
{
    struct Case
    {
        // A factory instead of an object, because every row needs two separate commands of its
        // type.
        std::function<std::unique_ptr<Cmd>()> make;
        const char* name;
        const char* block;
    };
    // Straightening has two rows, since its Normal and Threshold take either the word Auto or a
    // definite value, and the two go through different branches.
    const Case cases[] = {
        {[] { return std::make_unique<GaussFilterCmd>(); }, "ImageProcessing:GaussFilter", "Radius 3\nSigma 1.5\n"},
        {[] { return std::make_unique<MeanFilterCmd>(); }, "ImageProcessing:MeanFilter", "Radius 2\n"},
        {[] { return std::make_unique<MedianFilterCmd>(); }, "ImageProcessing:MedianFilter", "Radius 4\n"},
        {[] { return std::make_unique<SharpenFilterCmd>(); }, "ImageProcessing:SharpenFilter",
         "Radius 2\nFilterStrength 70\nThreshold 5\n"},
        {[] { return std::make_unique<HysteresisFilterCmd>(); }, "ImageProcessing:HysteresisFilter",
         "LowerThreshold 20\nUpperThreshold 90\n"},
        {[] { return std::make_unique<PhansalkarFilterCmd>(); }, "ImageProcessing:PhansalkarFilter",
         "Radius 5\nPhansalkarK 0.3\nPhansalkarR 0.6\n"},
        {[] { return std::make_unique<WaterShedFilterCmd>(); }, "ImageProcessing:WaterShed", "Radius 3\n"},
        {[] { return std::make_unique<ImageRotationCmd>(); }, "ImageProcessing:Rotation",
         "Psi 10\nTheta 20\nPhi 30\nAutoResize 1\n"},
        {[] { return std::make_unique<ImageRotatePCACmd>(); }, "ImageProcessing:PCARotation", "Threshold 50\n"},
        {[] { return std::make_unique<StraightenCmd>(); }, "ImageProcessing:Straightening",
         "Normal Auto\nSurfaceDegree 3\nThreshold Auto\n"},
        {[] { return std::make_unique<StraightenCmd>(); }, "ImageProcessing:Straightening",
         "Normal Y\nSurfaceDegree 2\nThreshold 77\n"},
        {[] { return std::make_unique<NLMFilterCmd>(); }, "ImageProcessing:NLMFilter",
         "PatchRadius 1\nWindowRadius 3\nFilterStrength 0.5\n"},
        {[] { return std::make_unique<ImageProcessingUndoCmd>(); }, "ImageProcessing:Undo", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Cmd> cmd = c.make();
        EXPECT_EQ(cmd->name(), QString::fromLatin1(c.name));
        // Every command in this table may change the structure, so one expected value serves all
        // rows.
        EXPECT_EQ(cmd->modifiesStructure(), 1) << c.name;
        SettingsMap in;
        ASSERT_TRUE(in.readString(QString::fromLatin1(c.block)));
        ASSERT_TRUE(cmd->readParameters(in));
        SettingsMap out;
        ASSERT_TRUE(cmd->writeParameters(out));
        // A fresh command, so that whatever it writes can only have come from the text of the
        // first one and not from members still set.
        std::unique_ptr<Cmd> again = c.make();
        ASSERT_TRUE(again->readParameters(out));
        SettingsMap twice;
        ASSERT_TRUE(again->writeParameters(twice));
        // Compared with the first output and not with the row's block, so the block need not match
        // the writer's own layout or number format.
        EXPECT_EQ(twice.toText(false, false), out.toText(false, false)) << c.name;
        // Two empty texts would pass the comparison above, so a command that wrote nothing would
        // go unnoticed. Only the undo row, whose block is empty, may write an empty text.
        EXPECT_EQ(out.toText(false, false).isEmpty(), QString::fromLatin1(c.block).isEmpty()) << c.name;
    }
}

// The values a command carries before it reads a block are what a macro
// written from a fresh command holds.
TEST_F(ImageCommandsTest, FreshCommandsWriteTheirStartingValues)
{
    struct Case
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* key;
        const char* value;
    };
    // Threshold is "Auto" because the flag starts as true, but Normal is "X": automaticPlane
    // starts as false and plane as 0. AutoResize starts switched off.
    const Case cases[] = {
        {[] { return std::make_unique<StraightenCmd>(); }, "Threshold", "Auto"},
        {[] { return std::make_unique<StraightenCmd>(); }, "Normal", "X"},
        {[] { return std::make_unique<ImageRotationCmd>(); }, "AutoResize", "0"},
    };
    for (const Case& c : cases) {
        SettingsMap out;
        // The temporary command lives until the end of the full expression, long enough to fill
        // the map.
        ASSERT_TRUE(c.make()->writeParameters(out));
        EXPECT_EQ(out.getString(QString::fromLatin1(c.key)), QString::fromLatin1(c.value)) << c.key;
    }
}

// The sheet normal is compared exactly: any other text is the x axis.
TEST_F(ImageCommandsTest, StraighteningTakesAnUnknownNormalAsX)
{
    // "y" and "auto" differ from accepted words only in case and still end as X; "Z" is the
    // control row, showing that a known name is kept.
    const struct
    {
        const char* normal;
        const char* written;
    } cases[] = {{"Z", "Z"}, {"y", "X"}, {"auto", "X"}, {"Q", "X"}, {"", "X"}};
    for (const auto& c : cases) {
        SettingsMap in;
        // For the last row %1 is replaced by nothing, which leaves the key Normal with no value
        // behind it.
        ASSERT_TRUE(in.readString(QStringLiteral("Normal %1\nSurfaceDegree 2\nThreshold 40\n").arg(c.normal)));
        StraightenCmd cmd;
        ASSERT_TRUE(cmd.readParameters(in));
        SettingsMap out;
        ASSERT_TRUE(cmd.writeParameters(out));
        EXPECT_EQ(out.getString(QStringLiteral("Normal")), QString::fromLatin1(c.written)) << c.normal;
        // The threshold follows the normal in the block, so this also shows that an odd normal,
        // even an empty one, does not disturb the lines after it.
        EXPECT_EQ(out.getString(QStringLiteral("Threshold")), QStringLiteral("40")) << c.normal;
    }
}

// The executor backs the structure up before a command of effect 1: the
// saves only read the image, every other image command may end in a new
// structure. Flips and rotations have nothing to check, even without an image.
TEST_F(ImageCommandsTest, SavesSkipTheStructureBackupAndFlipsCheckNothing)
{
    struct Case
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* name;
        int effect;
    };
    // The three saves expect effect 0, the flip and the rotation 1. The last two take no
    // parameters, which the branch below relies on.
    const Case cases[] = {
        {[] { return std::make_unique<SaveImageCmd>(); }, "ImageProcessing:SaveImage", 0},
        {[] { return std::make_unique<SavetoTrwCmd>(); }, "ImageProcessing:SavetoTrw", 0},
        {[] { return std::make_unique<Save2DImagesCmd>(); }, "ImageProcessing:Save2DImagesCmd", 0},
        {[] { return std::make_unique<ImageProcessingFlipXYCmd>(); }, "ImageProcessing:FlipXY", 1},
        {[] { return std::make_unique<ImageProcessingRotateLeftCmd>(); }, "ImageProcessing:RotateLeft", 1},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Cmd> cmd = c.make();
        EXPECT_EQ(cmd->name(), QString::fromLatin1(c.name));
        EXPECT_EQ(cmd->modifiesStructure(), c.effect) << c.name;
        EXPECT_FALSE(cmd->usesView()) << c.name;
        // Told apart by effect: the saves do have parameters and are left out here, while the
        // others must write an empty block and pass both checks on a command that has read
        // nothing.
        if (c.effect == 1) {
            SettingsMap block;
            EXPECT_TRUE(cmd->writeParameters(block));
            EXPECT_TRUE(block.toText(false, false).isEmpty()) << c.name;
            EXPECT_TRUE(cmd->checkPreconditions() && cmd->checkParameters()) << c.name;
        }
    }
}

// Runs the checks alone, never the commands, and compares the exact message. The rows sit on both
// sides of the limits.
TEST_F(ImageCommandsTest, ChecksRefuseMissingImagesAndOpenParameters)
{
    struct Case
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* block;
        bool withImage;
        const char* message;  // empty: passes
    };
    // Short names for the factories, since most of these commands appear in several rows.
    const auto gauss = [] { return std::make_unique<GaussFilterCmd>(); };
    const auto median = [] { return std::make_unique<MedianFilterCmd>(); };
    const auto mean = [] { return std::make_unique<MeanFilterCmd>(); };
    const auto sharpen = [] { return std::make_unique<SharpenFilterCmd>(); };
    const auto hysteresis = [] { return std::make_unique<HysteresisFilterCmd>(); };
    const auto phansalkar = [] { return std::make_unique<PhansalkarFilterCmd>(); };
    const auto watershed = [] { return std::make_unique<WaterShedFilterCmd>(); };
    const auto nlm = [] { return std::make_unique<NLMFilterCmd>(); };
    const auto straighten = [] { return std::make_unique<StraightenCmd>(); };
    // The limits are tested from both sides: K passes at 0.2 and 0.5 and fails at 0.19 and 0.51,
    // equal hysteresis thresholds pass and 60 over 50 fails. The radius limits differ by filter: 0
    // passes for gauss but not for sharpen. One gauss row has no image and must still pass. The
    // watershed row with -4 shows that its radius is not judged.
    const Case cases[] = {
        {watershed, "Radius -4\n", true, ""},
        {straighten, "Normal Q\nSurfaceDegree 1\nThreshold 5\n", true, ""},
        {straighten, "Normal Z\nSurfaceDegree 0\nThreshold Auto\n", true, "'SurfaceDegree' must be at least 1, but is 0."},
        {nlm, "PatchRadius 0\nWindowRadius 0\nFilterStrength 0.5\n", true, ""},
        {nlm, "PatchRadius -1\nWindowRadius 3\nFilterStrength 0.5\n", true,
         "'PatchRadius' must not be negative, but is -1."},
        {nlm, "PatchRadius 1\nWindowRadius -2\nFilterStrength 0.5\n", true,
         "'WindowRadius' must not be negative, but is -2."},
        {nlm, "PatchRadius 1\nWindowRadius 3\nFilterStrength 0\n", true,
         "'FilterStrength' must be larger than 0, but is 0."},
        {gauss, "Radius 2\nSigma 1\n", false, ""},
        {gauss, "Radius 2\nSigma 1\n", true, ""},
        {gauss, "Radius 0\nSigma 0.1\n", true, ""},
        {gauss, "Radius -1\nSigma 1\n", true, "'Radius' must not be negative, but is -1."},
        {gauss, "Radius 2\nSigma 0\n", true, "'Sigma' must be larger than 0, but is 0."},
        {median, "Radius -2\n", true, "'Radius' must not be negative, but is -2."},
        {mean, "Radius -3\n", true, "'Radius' must not be negative, but is -3."},
        {sharpen, "Radius 0\nFilterStrength 50\n", true, "'Radius' must be larger than 0, but is 0."},
        {hysteresis, "LowerThreshold 60\nUpperThreshold 50\n", true,
         "'LowerThreshold' has to be smaller than or equal to 'UpperThreshold'."},
        {hysteresis, "LowerThreshold 50\nUpperThreshold 50\n", true, ""},
        {phansalkar, "Radius 1\nPhansalkarK 0.2\nPhansalkarR 0.5\n", true, ""},
        {phansalkar, "Radius 1\nPhansalkarK 0.5\nPhansalkarR 0.5\n", true, ""},
        {phansalkar, "Radius 1\nPhansalkarK 0.19\nPhansalkarR 0.5\n", true,
         "For parameter K only the range from 0.2 to 0.5 is allowed."},
        {phansalkar, "Radius 1\nPhansalkarK 0.51\nPhansalkarR 0.5\n", true,
         "For parameter K only the range from 0.2 to 0.5 is allowed."},
        {phansalkar, "Radius -1\nPhansalkarK 0.3\nPhansalkarR 0.5\n", true, "'Radius' must not be negative, but is -1."},
    };
    for (const Case& c : cases) {
        // An image loaded for the row before would still be there, so it is dropped before
        // deciding whether this row gets one.
        GrayValueImage::clear();
        if (c.withImage)
            loadImage(4, 4, 4, false, pattern8);
        std::unique_ptr<Cmd> cmd = c.make();
        const bool ok = check(*cmd, c.block);
        // An empty message in the row means the block must pass, so one column gives both the
        // expected result and the expected text.
        EXPECT_EQ(ok, *c.message == '\0') << c.block;
        // Holds for passing rows too: a check that returns true must leave no text behind.
        EXPECT_EQ(cmd->getErrorMessage(), QString::fromLatin1(c.message)) << c.block;
    }
}

// Pins the split between checks and run: the block of each row is valid and passes with no image
// loaded, and only run refuses. A command that asked for an image in its checks would fail at the
// first expectation.
TEST_F(ImageCommandsTest, FiltersAreCheckedWithoutAnImageAndRefuseToRunWithout)
{
    // Recording a filter, a resize or a rotation needs no image; running one does.
    struct Case
    {
        std::function<std::unique_ptr<Cmd>()> make;
        const char* block;
    };
    const Case cases[] = {
        {[] { return std::make_unique<GaussFilterCmd>(); }, "Radius 2\nSigma 1\n"},
        {[] { return std::make_unique<MeanFilterCmd>(); }, "Radius 1\n"},
        {[] { return std::make_unique<MedianFilterCmd>(); }, "Radius 1\n"},
        {[] { return std::make_unique<SharpenFilterCmd>(); }, "Radius 1\nFilterStrength 50\nThreshold 0\n"},
        {[] { return std::make_unique<HysteresisFilterCmd>(); }, "LowerThreshold 50\nUpperThreshold 100\n"},
        {[] { return std::make_unique<PhansalkarFilterCmd>(); }, "Radius 1\nPhansalkarK 0.25\nPhansalkarR 0.5\n"},
        {[] { return std::make_unique<StraightenCmd>(); }, "Normal Auto\nSurfaceDegree 2\nThreshold Auto\n"},
        {[] { return std::make_unique<ChangeImageSizeCmd>(); },
         "CutStartX 1\nCutStartY 1\nCutStartZ 1\nCutLengthX 2\nCutLengthY 2\nCutLengthZ 2\n"},
        {[] { return std::make_unique<DownSamplingCmd>(); }, "MinGrayValue 0\nMaxGrayValue 255\n"},
        {[] { return std::make_unique<ImageDownSamplingCmd>(); }, "Factor 2\nMode 0\n"},
        {[] { return std::make_unique<ImageScalingCmd>(); },
         "NewVoxelLength 2\nOldVoxelLengthX 1\nOldVoxelLengthY 1\nOldVoxelLengthZ 1\nScaleFunction Nearest\n"},
        {[] { return std::make_unique<ImageRotationCmd>(); }, "Psi 0\nTheta 0\nPhi 45\nAutoResize 1\n"},
        {[] { return std::make_unique<ImageRotatePCACmd>(); }, "Threshold 10\n"},
        {[] { return std::make_unique<NLMFilterCmd>(); }, "PatchRadius 1\nWindowRadius 3\nFilterStrength 0.5\n"},
        {[] { return std::make_unique<WaterShedFilterCmd>(); }, "Radius 1\n"},
    };
    for (const Case& c : cases) {
        GrayValueImage::clear();
        std::unique_ptr<Cmd> cmd = c.make();
        // The command's own message is appended to the output, so a refused block shows its
        // reason.
        EXPECT_TRUE(check(*cmd, c.block)) << c.block << cmd->getErrorMessage().toStdString();
        EXPECT_FALSE(cmd->run()) << c.block;
        // The same text is expected from every command, as they share one image test; a command
        // that reached its kernel first could report something else.
        EXPECT_EQ(cmd->getErrorMessage(), QStringLiteral("No gray-value image is loaded.")) << c.block;
        // A refused run must not leave a new, empty image behind as the current one.
        EXPECT_FALSE(GrayValueImage::hasCurrent()) << c.block;
    }
}

// The same block goes to both releases, and only the newer one may enlarge the image.
TEST_F(ImageCommandsTest, RotationBlocksBefore2015NeverResize)
{
    for (const int release : {int(Release2014), int(Release2015)}) {
        // Loaded anew in each round, because the rotation before has changed the image and perhaps
        // its extents.
        loadImage(40, 20, 10, false, pattern8);
        ImageRotationCmd rotation;
        // The release has to be set before the block is read, since readParameters decides there
        // whether AutoResize counts.
        rotation.setRelease(release);
        ASSERT_TRUE(check(rotation, "Psi 0\nTheta 0\nPhi 45\nAutoResize 1\n"));
        ASSERT_TRUE(rotation.run());
        // Turned by 45 degrees, a 40 by 20 slice needs (40 + 20) * 0.707, about 42.4 voxels each
        // way; the resized image is expected at 44 by 44. Release 2014 keeps 40 by 20.
        EXPECT_EQ(GrayValueImage::nx(), release == Release2014 ? 40 : 44) << release;
        EXPECT_EQ(GrayValueImage::ny(), release == Release2014 ? 20 : 44) << release;
    }
}

// Undo holds a single step: the first brings the input back, the second has nothing left.
TEST_F(ImageCommandsTest, FilterThenUndoGivesTheImageBackOnce)
{
    loadImage(6, 5, 4, true, pattern16);
    const std::vector<int> input = currentValues();
    GaussFilterCmd gauss;
    ASSERT_TRUE(check(gauss, "Radius 2\nSigma 1.2\n"));
    ASSERT_TRUE(gauss.run());
    // Without a visible change the comparison after the undo would pass even if undo did nothing.
    EXPECT_NE(currentValues(), input);

    ImageProcessingUndoCmd undo;
    ASSERT_TRUE(undo.run());
    EXPECT_EQ(currentValues(), input);
    // A second command object is used, so the refusal must come from the image's state and not
    // from something the first command remembers.
    ImageProcessingUndoCmd again;
    EXPECT_FALSE(again.run());
    EXPECT_EQ(again.getErrorMessage(), QStringLiteral("Nothing to undo. "));
    // The failed undo must leave the restored image alone, not swap the filtered one back in.
    EXPECT_EQ(currentValues(), input);
}

TEST_F(ImageCommandsTest, CancelledCommandFailsWithItsMessageAndKeepsTheImage)
{
    loadImage(6, 5, 4, false, pattern8);
    const std::vector<int> input = currentValues();
    MedianFilterCmd median;
    ASSERT_TRUE(check(median, "Radius 1\n"));
    {
        // The inner scope limits the pressed cancel to the median run; it has to end before the
        // hysteresis run below, which is expected to finish.
        PressedCancel cancel;
        EXPECT_FALSE(median.run());
    }
    EXPECT_EQ(median.getErrorMessage(), QStringLiteral("median filter was cancelled"));
    // A cancelled filter must not leave a half-filtered image, so each value is compared with the
    // input.
    EXPECT_EQ(currentValues(), input);
    // The run of the image-mode hysteresis command: 255 / 0 with the input as undo.
    HysteresisFilterCmd hysteresis;
    ASSERT_TRUE(check(hysteresis, "LowerThreshold 100\nUpperThreshold 200\n"));
    ASSERT_TRUE(hysteresis.run());
    for (const int v : currentValues())
        EXPECT_TRUE(v == 0 || v == 255) << v;
    // The earlier values must be the input itself. As the cancelled median filter left the image
    // unchanged, the hysteresis run started from that same input.
    EXPECT_EQ(previousValues(), input);
}

// Pins both the content and the moment of the dump: what was in the map beforehand is printed, the
// command's own keys are not.
TEST_F(ImageCommandsTest, StraighteningPrintsTheMapItWritesIntoFirst)
{
    SettingsMap map;
    // Put in before the prefix is set, so this key lies outside the command's own block and shows
    // that the dump is not limited to the prefix.
    map.put(QStringLiteral("Earlier:Key"), QStringLiteral("kept"));
    map.setPrefix(QStringLiteral("ImageProcessing:Straightening"));
    StraightenCmd cmd;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(cmd.writeParameters(map));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // The whole map, whatever its prefix, as it was before the command's keys.
    EXPECT_NE(printed.find("Earlier"), std::string::npos) << printed;
    EXPECT_NE(printed.find("kept"), std::string::npos) << printed;
    // The key would be found here if the map were printed after the puts.
    EXPECT_EQ(printed.find("SurfaceDegree"), std::string::npos) << printed;
    EXPECT_EQ(printed.back(), '\n');
    // Shows that the key missing from the printout was written after all, only later.
    EXPECT_TRUE(map.contains(QStringLiteral("SurfaceDegree")));
}

}  // namespace
}  // namespace tessaro
