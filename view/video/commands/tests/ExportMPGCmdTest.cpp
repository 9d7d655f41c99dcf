/*
 * These tests drive ExportMPGCmd from a settings block to the frame images and arguments that
 * reach the encoder. The static helpers are called directly, the refusals through
 * checkPreconditions, and whole runs through execute, which keeps the order release, reading,
 * checks, run. Videos of the views need a host, so those tests create a FakeViewHost first and
 * afterwards read what it recorded. Where an encoder is needed, fakeEncoder must come before the
 * run; the results are then read from its recorded arguments, the video file and the folder of
 * frames below the project.
 */
#include "view/video/commands/ExportMPGCmd.h"

#include "view/video/commands/VideoGenerator.h"
#include "view/video/commands/tests/EncoderTestSupport.h"
#include "view/video/commands/tests/FakeViewHost.h"

#include <QFileInfo>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::EncoderTest;
using testing::FakeViewHost;

// This is both the cosine and the sine of 45 degrees, about 0.7071. A quaternion holds half the
// turning angle, so the value stands in the components of quarter turns.
constexpr double half = std::numbers::sqrt2 / 2.0;

// Turns a settings block into a finished run for the tests. A false result from execute does not
// tell which step refused, so the tests of refusals compare the error message as well.
class ExportMPGCmdTest : public EncoderTest
{
protected:
    // Reads the block as the executor does, then checks and runs.
    bool execute(ExportMPGCmd& cmd, SettingsMap block, int release = Release2017)
    {
        // The release has to be known before reading: for an old release readParameters replaces
        // values of the block by defaults.
        cmd.setRelease(release);
        // The chain stops at the first step that refuses, so the message left in the command is
        // that step's, and nothing is rendered or encoded.
        if (!cmd.readParameters(block) || !cmd.checkParameters() || !cmd.checkPreconditions())
            return false;
        return cmd.run();
    }
    // Builds a valid block for a 3D video (VideoMode 3) in which each image makes one video frame.
    // Tests change single keys of the returned block, so that a refusal can only come from the
    // changed key.
    static SettingsMap turn(const QString& file, int mode3D, int w, int h)
    {
        SettingsMap block;
        block.put("FileName", file);
        block.put("VideoMode", 3);
        block.put("RepeatFrames", 1);
        block.put("Mode3D", mode3D);
        block.put("Width", w);
        block.put("Height", h);
        block.put("KeepImages", true);
        // The outer RendererData is the command's own sub-block, the inner one belongs to the view
        // state stored in it. The rotation test looks for the HDG key in the states handed to the
        // view.
        block.put("RendererData:WriteAllKeys", true);
        block.put("RendererData:RendererData:Camera:HDG", 30);
        return block;
    }
};

// Compares the components w, x, y, z with their signs. A quaternion and its negative are the same
// orientation but count as different here, which lets the tests tell frame 360 from the start.
void expectNear(const std::array<double, 4>& got, const std::array<double, 4>& want, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 1e-6) << what << " component " << i;
}

// Needs neither views nor files, since the helpers are static. The tables fix the exact results
// for runs of '#', for padding and for the frame patterns.
TEST_F(ExportMPGCmdTest, ReplaceMasksAndPaddingFollowTheRuns)
{
    using V = std::vector<int>;
    EXPECT_EQ(ExportMPGCmd::findReplaceMasks("img_###.png"), V({3}));
    // Finding masks does not limit their number: two runs give two lengths. The refusal of a
    // second mask in one name comes later, when the command is executed.
    EXPECT_EQ(ExportMPGCmd::findReplaceMasks("a##_b##.png"), V({2, 2}));
    EXPECT_EQ(ExportMPGCmd::findReplaceMasks("#x#"), V({1, 1}));
    EXPECT_TRUE(ExportMPGCmd::findReplaceMasks("plain.png").empty());
    // The length counts digits only, so a sign comes on top: "-7" padded to 3 has four characters.
    // A number that is already longer keeps its digits, and an empty text becomes all zeros.
    const struct
    {
        const char* in;
        int length;
        const char* out;
    } pads[] = {{"7", 3, "007"}, {"-7", 3, "-007"}, {"12345", 3, "12345"}, {"-3", 1, "-3"}, {"", 2, "00"}};
    for (const auto& c : pads)
        EXPECT_EQ(ExportMPGCmd::padNumber(c.in, c.length), QString::fromLatin1(c.out)) << c.in;
    // Qualities 0 to 2 choose built-in patterns and ignore the text passed along, here "X".
    // Quality 3 takes that text, and an unknown quality such as 9 falls back to the pattern of
    // quality 0.
    EXPECT_EQ(ExportMPGCmd::framePattern(0, "X"), "IBBPBBPBBPBBPBBPBB");
    EXPECT_EQ(ExportMPGCmd::framePattern(1, "X"), "IBP");
    EXPECT_EQ(ExportMPGCmd::framePattern(2, "X"), "I");
    EXPECT_EQ(ExportMPGCmd::framePattern(3, "IPP"), "IPP");
    EXPECT_EQ(ExportMPGCmd::framePattern(9, "X"), "IBBPBBPBBPBBPBBPBB");
}

// The arguments are frame, mode, start orientation and axis. Modes 1, 2 and 3 turn about x, y and
// z, mode 0 tumbles about all three; the axes given here for modes 1 to 3 agree with the mode.
TEST_F(ExportMPGCmdTest, FrameOrientationsTurnOneDegreePerFrame)
{
    // The order is w, x, y, z, so the start without any turn has its 1 in front.
    const std::array<double, 4> identity{1.0, 0.0, 0.0, 0.0};
    // About z: frame 90 is a quarter turn, frame 360 the start rotation
    // (the quaternion -1).
    expectNear(ExportMPGCmd::frameOrientation(90, 3, identity, {0, 0, 1}), {half, 0, 0, half}, "z 90");
    // Half of 180 degrees is 90, so w = cos 90° = 0 and the whole length lies in x.
    expectNear(ExportMPGCmd::frameOrientation(180, 1, identity, {1, 0, 0}), {0, 1, 0, 0}, "x 180");
    expectNear(ExportMPGCmd::frameOrientation(360, 2, identity, {0, 1, 0}), {-1, 0, 0, 0}, "y 360");
    // One frame is one degree, and the quaternion needs half of it: pi / 360 is half a degree in
    // radians.
    const double c = std::cos(std::numbers::pi / 360.0);
    const double s = std::sin(std::numbers::pi / 360.0);
    expectNear(ExportMPGCmd::frameOrientation(1, 3, identity, {0, 0, 1}), {c, 0, 0, s}, "z 1");
    // The start orientation stands on the left: a half turn about z, then
    // a quarter about x, is (0, 0, sin 45°, cos 45°).
    expectNear(ExportMPGCmd::frameOrientation(90, 1, {0, 0, 0, 1}, {1, 0, 0}), {0, 0, half, half}, "z·x");
    // Tumbling ignores the start: w = c³ − s³, x = y = c·s·(c + s), z = c·s·(c − s).
    expectNear(ExportMPGCmd::frameOrientation(90, 0, {0, 0, 0, 1}, {0, 0, 0}), {0, half, half, 0}, "tumble 90");
    // Frame 60 has the half angle 30°, so c = 0.8660 and s = 0.5. The formula gives w = 0.6495 -
    // 0.125 = 0.5245, x = y = 0.4330 * 1.3660 = 0.5915 and z = 0.4330 * 0.3660 = 0.1585. At frame
    // 90 c equals s and both w and z vanish, so this frame is the one that checks them.
    const double c1 = std::cos(std::numbers::pi / 6.0);
    const double s1 = std::sin(std::numbers::pi / 6.0);
    expectNear(ExportMPGCmd::frameOrientation(60, 0, identity, {0, 0, 0}),
               {c1 * c1 * c1 - s1 * s1 * s1, c1 * s1 * (c1 + s1), c1 * s1 * (c1 + s1), c1 * s1 * (c1 - s1)},
               "tumble 60");
}

// Each refused row breaks one rule and keeps the rest valid, so the message names the rule that
// was hit. The accepted rows at the end show where the limits lie.
TEST_F(ExportMPGCmdTest, ChecksRefuseBrokenSettingsInOrder)
{
    // The host has to exist before the checks, because checkPreconditions compares the video's
    // size with that of the installed view.
    FakeViewHost views;
    const struct
    {
        const char* file;
        int w, h, mode3D, quality;
        const char* message;
    } cases[] = {
        {"", 640, 480, 0, 0, "No file name given."},
        {"v.mp4", 640, 480, 0, 3, "Quality pattern for the movie is empty!"},
        {"v.mp4", 640, 480, 5, 0, "The mode for the 3D video must be in the range from 0 to 4."},
        {"v.mp4", 0, 480, 0, 0, "The resolution for the 3D video must be larger than 0."},
        {"v.mp4", 640, 486, 0, 0, "The resolution is not divisible by 8. (required for mp4/mkv export)"},
        {"v.mpg", 648, 480, 0, 0, "The resolution is not divisible by 16.(required for mpg export)"},
        {"v.mkv", 648, 480, 0, 0, ""},
        {"v.mp4", 640, 480, 0, 0, ""},
        {"v.mpg", 640, 480, 0, 0, ""},
    };
    // The sizes sit at the edge of the rules: 486 is 60.75 times 8, and 648 is 81 times 8 but 40.5
    // times 16. So 648 is refused for mpg and accepted for mkv. Quality 3 fails because the block
    // holds no pattern of its own.
    for (const auto& c : cases) {
        SettingsMap block = turn(c.file, c.mode3D, c.w, c.h);
        block.put("VideoQuality", c.quality);
        // A new command per row, so that no message of an earlier row remains when an accepted row
        // expects an empty one.
        ExportMPGCmd cmd;
        // Reading accepts even the broken values; the refusal has to come from checkPreconditions.
        ASSERT_TRUE(cmd.readParameters(block));
        // An empty expected message stands for success, so one column of the table gives both the
        // result and the text.
        EXPECT_EQ(cmd.checkPreconditions(), QString(c.message).isEmpty()) << c.file << " " << c.w;
        EXPECT_EQ(cmd.getErrorMessage(), QString::fromLatin1(c.message)) << c.file << " " << c.w;
    }
    // A turn about no axis, and a video that repeats each frame no time.
    const struct
    {
        int mode3D;
        const char* axis;
        int repeat;
        const char* message;
    } turns[] = {
        {4, "0,0,0", 1, "The rotation axis (RotationAxis) of the 3D video must not be zero."},
        {4, "0,0,2", 0, "The repeat count (RepeatFrames) of the 3D video must be at least 1."},
        {3, "0,0,0", -1, "The repeat count (RepeatFrames) of the 3D video must be at least 1."},
        {4, "0,0,1e-200", 1, ""},
        {3, "0,0,0", 1, ""},
    };
    // Only mode 4 turns about RotationAxis, so a zero axis is refused there and ignored by mode 3.
    // The axis 1e-200 must pass although its square underflows to zero in a double: a test of the
    // squared length would wrongly call it zero.
    for (const auto& c : turns) {
        SettingsMap block = turn("v.mp4", c.mode3D, 640, 480);
        block.put("RotationAxis", c.axis);
        block.put("RepeatFrames", c.repeat);
        ExportMPGCmd cmd;
        ASSERT_TRUE(cmd.readParameters(block));
        EXPECT_EQ(cmd.checkPreconditions(), QString(c.message).isEmpty()) << c.axis << " " << c.repeat;
        EXPECT_EQ(cmd.getErrorMessage(), QString::fromLatin1(c.message)) << c.axis << " " << c.repeat;
    }
    // A 2D video has its own range of modes, 0 and 1, so the value 2 that mode 3D would accept is
    // refused here.
    SettingsMap slices;
    slices.put("FileName", "s.mp4");
    slices.put("VideoMode", 2);
    slices.put("Mode2D", 2);
    ExportMPGCmd cmd;
    ASSERT_TRUE(cmd.readParameters(slices));
    EXPECT_FALSE(cmd.checkPreconditions());
    EXPECT_EQ(cmd.getErrorMessage(), "The mode for the 2D video must be 0 or 1.");
}

// The view is changed already by checkPreconditions, and only when its aspect ratio differs from
// the video's. No run follows here, so the changed state can be examined before anything restores
// it.
TEST_F(ExportMPGCmdTest, CheckFitsTheViewOnlyToAnotherAspectRatio)
{
    FakeViewHost views;
    // 800 x 600 and 640 x 480 are both 4:3, so the view can stay as it is.
    views.viewWidth = 800;
    views.viewHeight = 600;
    ExportMPGCmd same;
    SettingsMap block = turn("v.mp4", 1, 640, 480);
    ASSERT_TRUE(same.readParameters(block));
    ASSERT_TRUE(same.checkPreconditions());
    // The value -1 says that no view size was recorded, so there is nothing to put back later.
    EXPECT_EQ(same.recordedViewWidth, -1);
    EXPECT_TRUE(views.viewportSizes.empty());
    EXPECT_EQ(views.aspectMode, 2);

    // 800 x 500 has the ratio 1.6 instead of 1.333, which forces the view to the video's shape.
    views.viewHeight = 500;
    ExportMPGCmd other;
    ASSERT_TRUE(other.readParameters(block));
    ASSERT_TRUE(other.checkPreconditions());
    // The size and aspect mode from before the change are kept in the command; without them the
    // user's view could not be restored after the video.
    EXPECT_EQ(other.recordedViewWidth, 800);
    EXPECT_EQ(other.recordedViewHeight, 500);
    EXPECT_EQ(other.recordedAspectMode, 2);
    EXPECT_EQ(views.aspectMode, 0);
    // One call with the size of the video is enough; the view is not resized step by step.
    ASSERT_EQ(views.viewportSizes.size(), 1u);
    EXPECT_EQ(views.viewportSizes[0], (std::array<int, 2>{640, 480}));
}

// Follows a whole turn about z: reading, 360 renderings, encoding and the restoring of camera and
// view.
TEST_F(ExportMPGCmdTest, RotationVideoWritesEveryFrameAndTurnsTheCameraBack)
{
    fakeEncoder();
    FakeViewHost views;
    // The camera starts with a half turn about z instead of the identity, so a turn that ignored
    // the start, or a camera reset to a fixed value at the end, would show.
    views.camera = {0.0, 0.0, 0.0, 1.0};
    SettingsMap block = turn("turn.mp4", 3, 64, 48);
    // Repeating doubles the frame files but not the renderings: 360 images give 720 frames.
    block.put("RepeatFrames", 2);
    ExportMPGCmd cmd;
    ASSERT_TRUE(execute(cmd, block)) << cmd.getErrorMessage().toStdString();
    // Reading applied the stored view state, the run applied it once more.
    ASSERT_EQ(views.read3d.size(), 2u);
    // The host stores each state as text, so a search for the key name is enough to prove that the
    // stored view reached it.
    EXPECT_TRUE(views.read3d[0].contains("HDG"));
    EXPECT_TRUE(views.read3d[1].contains("HDG"));
    EXPECT_TRUE(views.shown3d);
    // 360 frames and the start orientation again.
    ASSERT_EQ(views.orientations.size(), 361u);
    // Frames count from 1, so index 89 is frame 90. The start (0, 0, 0, 1) times the quarter turn
    // (half, 0, 0, half) gives w = -half and z = half.
    expectNear(views.orientations[89], {-half, 0, 0, half}, "frame 90");
    expectNear(views.orientations[359], {0, 0, 0, -1}, "frame 360");
    // The entry after the 360 frames comes from the restoring, and it equals the start with its
    // sign, unlike frame 360.
    expectNear(views.orientations[360], {0, 0, 0, 1}, "restored");
    // Each of the 360 images made two video frames, all kept.
    const QStringList args = encoderArguments();
    // The encoder receives the count as the argument that follows "-frames:v".
    EXPECT_EQ(args[args.indexOf("-frames:v") + 1], "720");
    EXPECT_EQ(bytes(project + "/turn.mp4"), "video");
    // The frame folder takes the video's name without its suffix. It still exists because the
    // block sets KeepImages.
    const QDir frames(project + "/turn_MovieIndividualFrames");
    EXPECT_EQ(frames.entryList(QDir::Files).size(), 720);
    // Frame files have six digits and count from 1, so this is the last one.
    EXPECT_EQ(QImage(frames.filePath("000720.png")).size(), QSize(64, 48));
    // The view was prepared at the video's size and put back.
    ASSERT_GE(views.viewportSizes.size(), 2u);
    // The last viewport call must carry the host's own size of 640 x 480; only the order of the
    // calls tells restoring from preparing.
    EXPECT_EQ(views.viewportSizes.back(), (std::array<int, 2>{640, 480}));
    EXPECT_EQ(views.aspectMode, 2);
    EXPECT_FALSE(views.renderedTransparent);
}

// A cancelled video is not an error: the run returns true, yet no encoder starts. The frames
// written so far stay.
TEST_F(ExportMPGCmdTest, CancelledRotationMakesNoVideoAndKeepsItsFrames)
{
    fakeEncoder();
    FakeViewHost views;
    // The host requests the cancel while it receives the 100th orientation. That image is still
    // rendered and written, which is why 100 files are found and not 99.
    views.cancelAt = 100;
    ExportMPGCmd cmd;
    ASSERT_TRUE(execute(cmd, turn("c.mkv", 2, 64, 48))) << cmd.getErrorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + "/c.mkv"));
    EXPECT_FALSE(QFileInfo::exists(project + "/ffmpeg_args.txt"));
    EXPECT_EQ(QDir(project + "/c_MovieIndividualFrames").entryList(QDir::Files).size(), 100);
    // 100 turned frames and one call that restores the camera, which happens after a cancel as
    // well.
    ASSERT_EQ(views.orientations.size(), 101u);
    expectNear(views.orientations.back(), {1, 0, 0, 0}, "restored");
}

// For a release as old as this the values of the block are not used even though they are present:
// the repeat count 4, mode 3, the axis, the size 64 x 48 and KeepImages false all give way to
// defaults.
TEST_F(ExportMPGCmdTest, OldParameterSetsTakeTheDefaults)
{
    FakeViewHost views;
    SettingsMap block = turn("old.mpg", 3, 64, 48);
    block.put("RotationAxis", "1,2,3");
    block.put("RepeatFrames", 4);
    block.put("KeepImages", false);
    ExportMPGCmd cmd;
    cmd.setRelease(Release2012R1);
    ASSERT_TRUE(cmd.readParameters(block));
    // Each expected value differs from the one in the block, apart from the quality, which the
    // block does not set. A value that slipped through would therefore be noticed.
    EXPECT_EQ(cmd.repeatFrames, 1);
    EXPECT_EQ(cmd.videoQuality, 0);
    EXPECT_EQ(cmd.mode3D, 0);
    EXPECT_EQ(cmd.rotationAxis, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(cmd.width, 640);
    EXPECT_EQ(cmd.height, 480);
    EXPECT_TRUE(cmd.keepImages);
    EXPECT_EQ(cmd.framePattern(cmd.videoQuality, cmd.qualityPattern), "IBBPBBPBBPBBPBBPBB");
}

// The mask of three '#' is replaced by the listed values, padded to three digits, and each result
// is looked for in the given folder.
TEST_F(ExportMPGCmdTest, ImageListExpandsItsMaskAndRoundTrips)
{
    fakeEncoder();
    QDir().mkpath(project + "/frames");
    for (const char* n : {"001", "002", "010"})
        ASSERT_TRUE(image(8, 8).save(project + "/frames/img_" + n + ".png"));
    SettingsMap block;
    block.put("FileName", "list.mkv");
    block.put("VideoMode", 0);
    block.put("RepeatFrames", 1);
    block.put("DirName", "frames");
    block.put("ImageNames", "img_###.png");
    block.put("ReplaceMask1:Type", "int");
    // The list holds plain numbers; the padding to the mask's length turns 1, 2, 10 into 001, 002,
    // 010. Masks are numbered from 1 in the keys.
    block.put("ReplaceMask1:ValueList", "1,2,10");
    ExportMPGCmd cmd;
    ASSERT_TRUE(execute(cmd, block)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(cmd.imagePaths, QStringList({"frames/img_001.png", "frames/img_002.png", "frames/img_010.png"}));
    EXPECT_EQ(bytes(project + "/list.mkv"), "video");
    // Image lists always keep the generator's frames.
    EXPECT_EQ(QDir(project + "/list_MovieIndividualFrames").entryList(QDir::Files).size(), 3);

    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // The padded form is written, not the one that was read. Reading it again pads to the same
    // length and changes nothing, so the values survive any number of such rounds.
    EXPECT_EQ(written.getString("ReplaceMask1:ValueList"), "001,002,010");
    ExportMPGCmd again;
    ASSERT_TRUE(again.readParameters(written));
    EXPECT_EQ(again.maskValues, cmd.maskValues);

    // Other mask types read numbers and truncate them.
    SettingsMap doubles = block;
    doubles.put("ReplaceMask1:Type", "double");
    doubles.put("ReplaceMask1:ValueList", "2.7,-3.2");
    ExportMPGCmd truncated;
    ASSERT_TRUE(truncated.readParameters(doubles));
    // Truncation goes towards zero: 2.7 becomes 2 and -3.2 becomes -3, not -4. The minus sign then
    // stands before the three padded digits.
    EXPECT_EQ(truncated.maskValues[0], QStringList({"002", "-003"}));
}

// Both failures come from the list of images itself, and the message must name the cause.
TEST_F(ExportMPGCmdTest, ImageListFailuresNameTheirCause)
{
    SettingsMap twoMasks;
    twoMasks.put("FileName", "t.mp4");
    twoMasks.put("VideoMode", 0);
    // The two runs of '#' are in one file name, which is what the limit is about.
    twoMasks.put("ImageNames", "a##_b##.png");
    ExportMPGCmd cmd;
    EXPECT_FALSE(execute(cmd, twoMasks));
    EXPECT_EQ(cmd.getErrorMessage(), "Only one replace mask allowed per file name..");

    // Copying the block and replacing only the name leaves the missing file as the sole fault.
    SettingsMap missing = twoMasks;
    missing.put("ImageNames", "nothere.png");
    ExportMPGCmd unreadable;
    EXPECT_FALSE(execute(unreadable, missing));
    EXPECT_EQ(unreadable.getErrorMessage(), "Error reading image : nothere.png");
}

// The images of a folder are taken directly, without a list, and here KeepImages false removes
// them after the encoding.
TEST_F(ExportMPGCmdTest, FolderVideoTakesThePngsByNameAndDeletesThemUnlessKept)
{
    fakeEncoder();
    QDir().mkpath(project + "/shots");
    // The suffix in capitals must count as PNG too. The files are also created against the order
    // of their names.
    ASSERT_TRUE(image(8, 8, qRgb(0, 0, 9)).save(project + "/shots/b.PNG", "PNG"));
    ASSERT_TRUE(image(8, 8, qRgb(0, 0, 1)).save(project + "/shots/a.png"));
    put(project + "/shots/note.txt", "x");
    SettingsMap block;
    block.put("FileName", "dir.mp4");
    block.put("VideoMode", 1);
    block.put("RepeatFrames", 1);
    block.put("DirName", project + "/shots");
    block.put("KeepImages", false);
    ExportMPGCmd cmd;
    ASSERT_TRUE(execute(cmd, block)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(encoderArguments()[encoderArguments().indexOf("-frames:v") + 1], "2");
    // Only the images that were used may be deleted; any other file in the folder belongs to the
    // user.
    EXPECT_EQ(QDir(project + "/shots").entryList(QDir::Files), QStringList({"note.txt"}));

    // The folder holds no PNG now: the encoder still runs, with no frames.
    QFile::remove(project + "/ffmpeg_args.txt");
    // A new command for the second run. The argument file was removed just before, so the count of
    // 0 read below cannot be a leftover of the first run.
    ExportMPGCmd empty;
    EXPECT_TRUE(execute(empty, block)) << empty.getErrorMessage().toStdString();
    EXPECT_EQ(encoderArguments()[encoderArguments().indexOf("-frames:v") + 1], "0");
}

// Each repeat of an image is a frame file of its own: a repeat count that
// would make more frames than a video holds is refused before any is written.
TEST_F(ExportMPGCmdTest, RepeatCountBeyondTheFramesOfAVideoIsRefused)
{
    fakeEncoder();
    QDir().mkpath(project + "/many");
    ASSERT_TRUE(image(8, 8, qRgb(0, 0, 1)).save(project + "/many/a.png"));
    ASSERT_TRUE(image(8, 8, qRgb(0, 0, 2)).save(project + "/many/b.png"));
    struct Case
    {
        int repeat;
        const char* error;
    };
    // A video holds at most 999999 frames, so two images allow 999999 / 2 = 499999 repeats. The
    // second row is the first count above that: 500000 * 2 = 1000000.
    const Case cases[] = {
        {1000000000, "RepeatFrames 1000000000 is out of range: for 2 images it must be at most 499999"},
        {500000, "RepeatFrames 500000 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repeat);
        SettingsMap block;
        block.put("FileName", "many.mp4");
        block.put("VideoMode", 1);
        block.put("RepeatFrames", c.repeat);
        block.put("DirName", project + "/many");
        // Keeping the images matters here: the empty folder below then proves that no frame was
        // written, rather than that frames were cleaned up.
        block.put("KeepImages", true);
        ExportMPGCmd cmd;
        EXPECT_FALSE(execute(cmd, block));
        // Only the beginning is compared, so that a row may leave out the rest of the message.
        EXPECT_TRUE(cmd.getErrorMessage().startsWith(QLatin1String(c.error))) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(QDir(project + "/many_MovieIndividualFrames").entryList(QDir::Files).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(project + "/many.mp4"));
    }
}

// Mode2D 1 shows the slices upwards and then downwards, so five slices make ten frames and the
// last slice appears twice in a row.
TEST_F(ExportMPGCmdTest, SliceVideoRunsForthAndBackWithFittedFrames)
{
    fakeEncoder();
    FakeViewHost views;
    views.sliceCount = 5;
    SettingsMap block;
    block.put("FileName", "slices.mkv");
    block.put("VideoMode", 2);
    block.put("RepeatFrames", 1);
    block.put("Mode2D", 1);
    block.put("KeepImages", true);
    ExportMPGCmd cmd;
    ASSERT_TRUE(execute(cmd, block)) << cmd.getErrorMessage().toStdString();
    EXPECT_EQ(views.read2d.size(), 1u);
    EXPECT_EQ(views.slices, (std::vector<int>{1, 2, 3, 4, 5, 5, 4, 3, 2, 1}));
    // Each slice is set after the previous frame's value: 1 to 5 forward,
    // then 5 to 9 back, on a level of 10 steps.
    const std::int64_t before[10] = {0, 1, 2, 3, 4, 5, 5, 6, 7, 8};
    ASSERT_EQ(views.progressAtSlice.size(), 10u);
    // Progress advances after a slice is set, so the first slice sees 0. The first backward frame
    // reports 5 once more, hence the two fives, and the tenth slice sees 8 of 10.
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(views.progressAtSlice[k][0], before[k]) << k;
        EXPECT_EQ(views.progressAtSlice[k][1], 10) << k;
    }
    const QDir frames(project + "/slices_MovieIndividualFrames");
    ASSERT_EQ(frames.entryList(QDir::Files).size(), 10);
    // 101 x 75 cut to multiples of 8; frame 7 is slice 4.
    const QImage seventh(frames.filePath("000007.png"));
    // 101 / 8 leaves 12 whole blocks and 75 / 8 leaves 9, so the image is cut to 96 x 72.
    EXPECT_EQ(seventh.size(), QSize(96, 72));
    // The host paints the slice number as the green value. In 1, 2, 3, 4, 5, 5, 4 the seventh
    // entry is 4.
    EXPECT_EQ(seventh.pixel(0, 0), qRgb(10, 4, 30));
}

// With both flags set the image must not lose its edges, so it grows to the next multiple; without
// them it shrinks to the one below.
TEST_F(ExportMPGCmdTest, FittingPadsForBarsAndCutsOtherwise)
{
    QImage slice(101, 75, QImage::Format_RGB32);
    slice.fill(qRgb(1, 2, 3));
    // The last column gets its own colour to show where the colour of the added columns comes
    // from.
    for (int y = 0; y < 75; ++y)
        slice.setPixel(100, y, qRgb(200, 0, 0));
    EXPECT_EQ(fitToMultiple(slice, 8, false, false).size(), QSize(96, 72));
    const QImage padded = fitToMultiple(slice, 16, true, true);
    // 101 rounds up to 7 * 16 = 112 and 75 to 5 * 16 = 80.
    EXPECT_EQ(padded.size(), QSize(112, 80));
    // The columns added on the right repeat the last column of the image, while the rows added
    // below are black.
    EXPECT_EQ(padded.pixel(111, 10), qRgb(200, 0, 0));
    EXPECT_EQ(padded.pixel(5, 79), qRgb(0, 0, 0));
    EXPECT_EQ(padded.pixel(5, 5), qRgb(1, 2, 3));
    // A size that already fits stays the same even when padding is asked for. Only the size is
    // compared, so the pixels need no values.
    const QImage even(96, 80, QImage::Format_RGB32);
    EXPECT_EQ(fitToMultiple(even, 16, true, true).size(), QSize(96, 80));
}

// No host is created in this test, and the destructor of each earlier one removed it, so the
// command finds no views and has to refuse with a message.
TEST_F(ExportMPGCmdTest, ViewVideosNeedTheViews)
{
    ExportMPGCmd cmd;
    EXPECT_FALSE(execute(cmd, turn("v.mp4", 1, 64, 48)));
    EXPECT_EQ(cmd.getErrorMessage(), "No views are installed in this program.");
}

}  // namespace
}  // namespace tessaro
