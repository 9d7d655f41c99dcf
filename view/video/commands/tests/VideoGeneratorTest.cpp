/*
 * Drives VideoGenerator from constructor to finished video and checks the files, messages and
 * progress values it leaves. The constructor picks the type from the suffix and prepares the frame
 * folder, addFrame writes numbered images there, and generate hands them to the encoder and then
 * clears them away unless they are to be kept. Tests in which generate should succeed call
 * fakeEncoder first, then read back the arguments it received and the video it wrote. Relative
 * video names end up in the fixture's project folder, which the tests also inspect directly.
 */
#include "view/video/commands/VideoGenerator.h"

#include "view/video/commands/tests/EncoderTestSupport.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <tuple>

namespace tessaro {
namespace {

using testing::EncoderTest;
using testing::isPartialOf;

class VideoGeneratorTest : public EncoderTest
{
};

TEST_F(VideoGeneratorTest, SuffixChoosesTheTypeAndTheFilesLieInTheProjectFolder)
{
    QDir().mkpath(project + "/elsewhere");
    // The arguments are the video's name, its number of frames, the MPEG frame pattern and whether
    // to keep the frame images. The suffix is matched without regard to case.
    EXPECT_EQ(VideoGenerator(project + "/elsewhere/Clip.MP4", 1, "I", false).fileType(), VideoFileType::Mp4);
    EXPECT_EQ(VideoGenerator("c.mkv", 1, "I", false).fileType(), VideoFileType::Mkv);
    VideoGenerator mpg(project + "/elsewhere/a.b.mpg", 1, "I", false);
    EXPECT_EQ(mpg.fileType(), VideoFileType::Mpg);
    // Only the last suffix is cut, so a.b.mpg gives a.b. The parameter file and the frame folder
    // go to the project folder even though the video itself lies in elsewhere.
    EXPECT_EQ(mpg.parameterFilePath(), project + "/a.b.mvp");
    EXPECT_EQ(mpg.frameFolder(), project + "/a.b_MovieIndividualFrames");
    EXPECT_EQ(mpg.videoPath(), project + "/elsewhere/a.b.mpg");
    EXPECT_TRUE(QFileInfo(mpg.frameFolder()).isDir());

    // An unknown suffix fails in the constructor, before a folder is made. The later calls return
    // false and leave that first message in place.
    VideoGenerator other("clip.avi", 1, "I", false);
    EXPECT_EQ(other.fileType(), VideoFileType::Other);
    EXPECT_EQ(other.getErrorMessage(), "Error : unknown video file type.");
    EXPECT_FALSE(QFileInfo::exists(project + "/clip_MovieIndividualFrames"));
    EXPECT_FALSE(other.addFrame(image(8, 8), 1));
    EXPECT_FALSE(other.generate());
    EXPECT_EQ(other.getErrorMessage(), "Error : unknown video file type.");
}

TEST_F(VideoGeneratorTest, FrameNamesHaveAtLeastSixDigits)
{
    EXPECT_EQ(VideoGenerator::frameFileName(1, "png"), "000001.png");
    EXPECT_EQ(VideoGenerator::frameFileName(123456, "ppm"), "123456.ppm");
    // Six is a minimum width, not a limit: a seventh digit is kept rather than cut.
    EXPECT_EQ(VideoGenerator::frameFileName(1000000, "png"), "1000000.png");
}

TEST_F(VideoGeneratorTest, H264RepeatsAFrameAsFilesAndMpegAsListLines)
{
    VideoGenerator mkv("v.mkv", 6, "I", false);
    // H.264 input is read through a numbered file pattern, so a repeat has to exist as a file: 3 +
    // 3 repeats make 000001.png to 000006.png, the last three of them blue.
    ASSERT_TRUE(mkv.addFrame(image(8, 8), 3));
    ASSERT_TRUE(mkv.addFrame(image(8, 8, qRgb(0, 0, 255)), 3));
    // Zero repeats count as success but add neither a file nor a frame.
    EXPECT_TRUE(mkv.addFrame(image(8, 8), 0));
    EXPECT_EQ(mkv.frameCount(), 6);
    const QDir frames(mkv.frameFolder());
    EXPECT_EQ(frames.entryList(QDir::Files).size(), 6);
    EXPECT_EQ(QImage(frames.filePath("000006.png")).pixel(0, 0), qRgb(0, 0, 255));

    VideoGenerator mpg("w.mpg", 6, "IBP", false);
    ASSERT_TRUE(mpg.addFrame(image(16, 16), 3));
    ASSERT_TRUE(mpg.addFrame(image(16, 16), 3));
    // Here frameCount is the number of images written, not of frames shown: the repeats are only
    // lines in the parameter file.
    EXPECT_EQ(mpg.frameCount(), 2);
    EXPECT_EQ(QDir(mpg.frameFolder()).entryList({"*.ppm"}, QDir::Files), QStringList({"000001.ppm", "000002.ppm"}));
    EXPECT_TRUE(QDir(mpg.frameFolder()).entryList({"*.png"}, QDir::Files).isEmpty());
}

TEST_F(VideoGeneratorTest, UnopenedParameterFileFailsEveryFrameButCountsOn)
{
    // A folder under the parameter file's name makes opening it for writing fail, already in the
    // constructor.
    QDir().mkpath(project + "/bad.mvp");
    VideoGenerator mpg("bad.mpg", 2, "I", false);
    EXPECT_EQ(mpg.getErrorMessage(), "Error opening video generation file for writing.");
    EXPECT_FALSE(mpg.addFrame(image(16, 16), 1));
    EXPECT_FALSE(mpg.addFrame(image(16, 16), 1));
    // Failed frames still advance the counter, so it cannot be read as the number of usable
    // images.
    EXPECT_EQ(mpg.frameCount(), 2);
    EXPECT_FALSE(mpg.generate());
    EXPECT_EQ(mpg.getErrorMessage(), "Error opening video generation file for writing.");
}

TEST_F(VideoGeneratorTest, MpegParameterFileHasTheEncoderLayout)
{
    fakeEncoder();
    {
        // The inner block ends the generator's life before the checks, which then see only what is
        // left on disk.
        VideoGenerator mpg("Turn.mpg", 3, "IBP", false);
        ASSERT_TRUE(mpg.addFrame(image(16, 16), 2));
        ASSERT_TRUE(mpg.addFrame(image(16, 16), 1));
        ASSERT_TRUE(mpg.generate()) << mpg.getErrorMessage().toStdString();
    }
    const QString folder = project + "/Turn_MovieIndividualFrames";
    const QString expected = "OUTPUT " + project + "/Turn.mpg\nYUV_SIZE 528x528\nPATTERN IBP\nBASE_FILE_FORMAT PNM\n"
                             "GOP_SIZE 3\nSLICES_PER_FRAME 1\nPIXEL HALF\nRANGE 10\nPSEARCH_ALG LOGARITHMIC\n"
                             "BSEARCH_ALG CROSS2\nIQSCALE 8\nPQSCALE 10\nBQSCALE 25\nREFERENCE_FRAME DECODED\n"
                             "FORCE_ENCODE_LAST_FRAME\nINPUT_CONVERT *\nINPUT_DIR " + folder + "\nINPUT\n"
                             "000001.ppm\n000001.ppm\n000002.ppm\nEND_INPUT\n";
    // The whole text is compared, so the order of the lines counts too. GOP_SIZE is the
    // constructor's 3, and the repeats 2 and 1 give 000001.ppm twice and 000002.ppm once.
    EXPECT_EQ(QString::fromLocal8Bit(bytes(project + "/Turn.mvp")), expected);
    // The encoder got the frames as a concat list, each listed file one frame.
    const QStringList args = encoderArguments();
    ASSERT_GE(args.size(), 3);
    // The encoder is given a partial name as its output, yet the finished video is found under its
    // real name.
    EXPECT_TRUE(isPartialOf(args.back(), project + "/Turn.mpg")) << args.back().toStdString();
    EXPECT_TRUE(args.contains("mpeg1video"));
    EXPECT_EQ(bytes(project + "/Turn.mpg"), "video");
    // The PPM frames and the folder are gone; the parameter file stays.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(project + "/Turn.mvp"));
}

TEST_F(VideoGeneratorTest, EncoderProgressCountsOnlyRisingFrameNumbers)
{
    // Frame numbers start at 0, so 11 frames span 10 steps: 5 gives 5 * 100 / 10 = 50 and 10 gives
    // 100. Frame 0 is no rise, 3 comes after 5, and the lower-case word and the x do not parse, so
    // none of these emits a signal.
    VideoGenerator mpg("p.mpg", 11, "I", false);
    QSignalSpy progress(&mpg, &VideoGenerator::progressValue);
    for (const char* line : {"FRAME 0 (I)", "FRAME 5 (B)", "FRAME 3 (P)", "frame 9 (I)", "FRAME x (I)"})
        mpg.parseMPEGOutput(QString::fromLatin1(line));
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0][0].toInt(), 50);
    mpg.parseMPEGOutput("FRAME 10");
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[1][0].toInt(), 100);

    // A one-frame video has no span to divide by: any later frame is the end.
    VideoGenerator one("one.mpg", 1, "I", false);
    QSignalSpy done(&one, &VideoGenerator::progressValue);
    one.parseMPEGOutput("FRAME 0 (I)");
    one.parseMPEGOutput("FRAME 1 (I)");
    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done[0][0].toInt(), 100);
}

TEST_F(VideoGeneratorTest, H264EncoderGetsAnArgumentListAndTheFramesAreRemoved)
{
    fakeEncoder();
    // Shell syntax in a name stays text: no shell ever sees it.
    const QString name = project + "/clip $(touch pwned); rm -rf x.mp4";
    VideoGenerator mp4(name, 2, "I", false);
    ASSERT_TRUE(mp4.addFrame(image(8, 8), 2));
    // This is the list the generator passes to the script, with the name as one entry despite its
    // spaces. The free-standing encoderArguments below returns what the encoder itself received.
    EXPECT_EQ(mp4.encoderArguments(),
              QStringList({"local", "h264", "2", name, mp4.frameFolder() + "/%06d.png"}));
    ASSERT_TRUE(mp4.generate()) << mp4.getErrorMessage().toStdString();
    EXPECT_EQ(bytes(name), "video");
    EXPECT_FALSE(QFileInfo::exists(project + "/pwned"));
    const QStringList args = encoderArguments();
    // indexOf gives -1 for a missing entry, so if both were absent this would compare 0 with -1
    // and still fail.
    EXPECT_EQ(args.indexOf("-i") + 1, args.indexOf(mp4.frameFolder() + "/%06d.png"));
    EXPECT_EQ(args[args.indexOf("-frames:v") + 1], "2");
    EXPECT_TRUE(isPartialOf(args.back(), name)) << args.back().toStdString();
    EXPECT_FALSE(QFileInfo::exists(mp4.frameFolder()));
}

TEST_F(VideoGeneratorTest, KeptFramesStayAndForeignFilesKeepTheFolder)
{
    fakeEncoder("echo frame=1\necho frame=2\n");
    // Three frames are announced but two added; progress is measured against the announced span of
    // 2, so frame=2 is 100 percent.
    VideoGenerator mpg("k.mpg", 3, "I", true);
    QSignalSpy progress(&mpg, &VideoGenerator::progressValue);
    ASSERT_TRUE(mpg.addFrame(image(16, 16), 1));
    ASSERT_TRUE(mpg.addFrame(image(16, 16), 1));
    ASSERT_TRUE(mpg.generate()) << mpg.getErrorMessage().toStdString();
    // The encoder's progress lines reach the generator through the script.
    ASSERT_EQ(progress.size(), 2);
    EXPECT_EQ(progress[1][0].toInt(), 100);
    // Kept frames of an MPEG video are found as PNG, with no PPM left beside them.
    EXPECT_EQ(QDir(mpg.frameFolder()).entryList(QDir::Files), QStringList({"000001.png", "000002.png"}));

    VideoGenerator mkv("f.mkv", 1, "I", false);
    put(mkv.frameFolder() + "/notes.txt", "mine");
    ASSERT_TRUE(mkv.addFrame(image(8, 8), 1));
    ASSERT_TRUE(mkv.generate()) << mkv.getErrorMessage().toStdString();
    // Only the generator's own frame is deleted. The folder goes only when nothing else is in it.
    EXPECT_EQ(QDir(mkv.frameFolder()).entryList(QDir::Files), QStringList({"notes.txt"}));
}

// A frame that cannot be deleted after encoding fails the export with its
// path; the frames before it are gone, the later ones and the folder stay.
TEST_F(VideoGeneratorTest, UndeletableFrameFailsWithItsPath)
{
    fakeEncoder();
    // The first element spells out its tuple type because a nested brace list alone gives the loop
    // no type to deduce.
    for (const auto& [video, suffix, kind] : {std::tuple<const char*, const char*, const char*>{"d.mkv", "png", "PNG"},
                                             {"e.mpg", "ppm", "PPM"}}) {
        SCOPED_TRACE(video);
        VideoGenerator generator(QString::fromLatin1(video), 3, "I", false);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(generator.addFrame(image(16, 16), 1));
        const QDir frames(generator.frameFolder());
        // The middle frame of three is blocked, so that the frames on both sides show where
        // deletion stopped.
        const QString blocked = frames.filePath(VideoGenerator::frameFileName(2, suffix));
        // A folder that is not empty under the frame's name resists deletion.
        ASSERT_TRUE(QFile::remove(blocked));
        ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
        EXPECT_FALSE(generator.generate());
        EXPECT_EQ(generator.getErrorMessage(), QStringLiteral("Error deleting %1 file %2 after video export.")
                                                   .arg(QLatin1String(kind), blocked));
        EXPECT_FALSE(QFileInfo::exists(frames.filePath(VideoGenerator::frameFileName(1, suffix))));
        EXPECT_TRUE(QFileInfo::exists(frames.filePath(VideoGenerator::frameFileName(3, suffix))));
    }
}

TEST_F(VideoGeneratorTest, MissingEncoderIsAClearErrorAndTheFramesStay)
{
    withoutEncoder();
    VideoGenerator mp4("m.mp4", 1, "I", false);
    ASSERT_TRUE(mp4.addFrame(image(8, 8), 1));
    EXPECT_FALSE(mp4.generate());
    const QString message = mp4.getErrorMessage();
    // 127 is the shell's exit code for a command that was not found; the script's own explanation
    // follows in the same message.
    EXPECT_TRUE(message.startsWith("Script returned with error code 127")) << message.toStdString();
    EXPECT_TRUE(message.contains("the program 'ffmpeg' for script 'h264' is not installed")) << message.toStdString();
    // Frames are removed only after a successful encoding, even though keeping them was not asked
    // for.
    EXPECT_TRUE(QFileInfo::exists(mp4.frameFolder() + "/000001.png"));
    EXPECT_FALSE(QFileInfo::exists(project + "/m.mp4"));
}

}  // namespace
}  // namespace tessaro
