// Videos made by the program with its hidden window and the real encoder,
// read back by ffprobe and decoded by ffmpeg. Runs under a virtual display;
// without one, or without the encoder, the tests skip.
#include "app/commands/tests/CmdTestSupport.h"
#include "view/video/commands/tests/EncoderTestSupport.h"
#include "core/testsupport/AppProgramRun.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "view/vars/Vars.h"
#include "view/view2d/Renderer2D.h"
#include "view/view3d/Renderer3D.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro {
namespace {

using testing::Probe;
using testing::probe;
using testing::runTool;

// Mean absolute difference over all channels, in 0..255; -1 for a size mismatch.
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return -1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

const char* const header = "<Header>\n  Release 2017\n</Header>\n<Macro>\n";

// The 3D view state of the videos, as the video dialog records it: the
// renderer's complete state with the structure shown and the camera turned
// so that a turn about z shows.
QString viewStateText(int heading = 30, double depth = 0.0)
{
    const bool saved = writeAllViewKeys;
    writeAllViewKeys = true;
    SettingsMap state;
    Renderer3D::instance().write(state);
    writeAllViewKeys = saved;
    state.resetPrefix();
    state.put(QStringLiteral("RendererData:StructureShown"), true);
    state.put(QStringLiteral("RendererData:Camera:HDG"), heading);
    state.put(QStringLiteral("RendererData:Camera:ATT"), 20);
    state.put(QStringLiteral("RendererData:Camera:TransposeZ"), depth);
    return state.toText(true, false);
}

QString showView(int heading = 30, double depth = 0.0)
{
    return QStringLiteral("Tessaro:Set3dViewStatus {\n") + viewStateText(heading, depth) + QStringLiteral("}\n");
}

// Loads the fixture and shows it in that state.
QString setUpView()
{
    return QStringLiteral("Tessaro:LoadFile { FileName fixture.tst }\n") + showView();
}

// Key frames at the headings 0, 90 and 180 with the given frames between
// (each frame is a macro run of the whole view state: 6,9 where the count
// is not the point); the second key frame moves the camera by depth along
// its z axis, the third moves it back.
QString keyFrameVideo(const QString& file, const QString& frames = QStringLiteral("6,9"), double depth = 0.0)
{
    const QString depthKey = QStringLiteral("    RendererData:Camera:TransposeZ %1\n");
    const QString moved = depth == 0.0 ? QString() : depthKey.arg(depth);
    const QString back = depth == 0.0 ? QString() : depthKey.arg(0);
    return QStringLiteral("Emitrex:KeyFrameVideoCMD {\n  FileName %1\n  NumKeyFrames 3\n  <KeyFrame0>\n"
                          "    FrameMode Standard\n%2  </KeyFrame0>\n"
                          "  <KeyFrame1>\n    RendererData:Camera:HDG 90\n%4  </KeyFrame1>\n"
                          "  <KeyFrame2>\n    RendererData:Camera:HDG 180\n%5  </KeyFrame2>\n"
                          "  <Resolution>\n    Mode FIXED\n    Width 320\n    Height 320\n  </Resolution>\n"
                          "  Frames %3\n  VideoQuality 0\n  QualityPattern I\n  RepeatFrames 1\n"
                          "  KeepImages false\n}\n")
        .arg(file, viewStateText(0), frames, moved, back);
}

QString rotation(const QString& file, int repeat, bool keep)
{
    return QStringLiteral("Emitrex:ExportMPGCmd {\n  FileName %1\n  VideoMode 3\n  RepeatFrames %2\n  VideoQuality 0\n"
                          "  QualityPattern IBBPBBPBBPBBPBBPBB\n  Mode3D 3\n  RotationAxis 0,0,1\n  Width 320\n"
                          "  Height 320\n  KeepImages %3\n  <RendererData>\n%4  </RendererData>\n}\n")
        .arg(file)
        .arg(repeat)
        .arg(keep ? "true" : "false")
        .arg(viewStateText());
}

// The 2D view state of a slice video: the view's state at zoom 1
// through the z slices, without the legend, dimension box and logo and with
// every switch of the status strip off, so that a frame is the slice itself
// in the program's colours over the strip.
QString sliceStateText()
{
    Renderer2D& view = Renderer2D::instance();
    view.state().scaleShift.set(0);
    view.state().direction.set(2);
    view.state().slice.set(1);
    for (VarBool* flag : {&view.statusBar().userInfoShown, &view.statusBar().dateInfoShown,
                          &view.statusBar().directionInfoShown, &view.statusBar().depthInfoShown,
                          &view.statusBar().structureTitleShown, &view.materialLegend().shown(),
                          &view.dimBox().shown(), &view.logo().shown()})
        flag->set(false);
    SettingsMap state;
    view.write(state);
    state.resetPrefix();
    // The program keeps its own material colours: this process has none loaded.
    for (const QString& key : state.keys(false))
        if (key.startsWith(QLatin1String("MaterialColors:")))
            state.remove(key);
    return state.toText(true, false);
}

QString saveImage(const QString& file, int w, int h)
{
    return QStringLiteral("Tessaro:Save3dImage {\n  FileName %1\n  IncludeTransparency false\n  <Resolution>\n"
                          "    Mode FIXED\n    Width %2\n    Height %3\n  </Resolution>\n}\n")
        .arg(file)
        .arg(w)
        .arg(h);
}

class VideoProgramTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no display: run under xvfb-run";
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
        VG grid;
        grid.resize(16, 12, 8);
        for (int z = 0; z < 8; ++z)
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                    grid.set(x, y, z, 1);
        VolumeFileTST writer(project + QStringLiteral("/fixture.tst"));
        ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    }

    testing::AppProgramRun runMacro(const QString& body, const QStringList& path = {})
    {
        put(project + QStringLiteral("/video.tmc"), (QLatin1String(header) + body + "</Macro>\n").toUtf8());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TESSARO_SETTINGS_DIR", project + QStringLiteral("/settings"));
        environment.remove("QT_QPA_PLATFORM");
        if (!path.isEmpty())
            environment.insert("PATH", path.join(QLatin1Char(':')));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(project);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QString::fromUtf8(TESSARO_APP_PROGRAM), {"-s", "--enable-rendering", "video.tmc"});
        EXPECT_TRUE(process.waitForFinished(240000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAll())};
    }
    // Frame n (from 0) of a video, decoded.
    QImage frame(const QString& video, int n)
    {
        const QString out = project + QStringLiteral("/decoded%1.png").arg(n);
        runTool(QStringLiteral("ffmpeg"),
                {"-nostdin", "-y", "-v", "error", "-i", video, "-vf", QStringLiteral("select=eq(n\\,%1)").arg(n),
                 "-vframes", "1", out},
                project);
        return QImage(out);
    }
    // A PATH that holds what the dispatcher itself needs, but no encoder.
    QStringList pathWithoutEncoder()
    {
        const QString tools = project + QStringLiteral("/tools");
        QDir().mkpath(tools);
        for (const char* tool : {"bash", "env", "basename", "dirname", "rm"})
            QFile::link(QStringLiteral("/usr/bin/") + QLatin1String(tool), tools + QLatin1Char('/') + QLatin1String(tool));
        return {tools};
    }
};

TEST_F(VideoProgramTest, RotationsHaveTheEncodersCodecSizeAndFrameCount)
{
    const testing::AppProgramRun run =
        runMacro(setUpView() + saveImage("start.png", 320, 320) + rotation("turn.mp4", 1, false)
                 + rotation("spin.mkv", 1, true) + rotation("twice.mp4", 2, false) + rotation("turn.mpg", 1, false));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const struct
    {
        const char* file;
        const char* codec;
        int frames;
        double seconds;
    } videos[] = {
        {"turn.mp4", "h264", 360, 14.4},
        {"spin.mkv", "h264", 360, 14.4},
        {"twice.mp4", "h264", 720, 28.8},
        {"turn.mpg", "mpeg1video", 360, 14.4},
    };
    for (const auto& v : videos) {
        const Probe p = probe(project + QLatin1Char('/') + QLatin1String(v.file));
        EXPECT_EQ(p.codec, QLatin1String(v.codec)) << v.file;
        EXPECT_EQ(p.width, 320) << v.file;
        EXPECT_EQ(p.height, 320) << v.file;
        EXPECT_EQ(p.frames, v.frames) << v.file;
        EXPECT_NEAR(p.duration, v.seconds, 0.04) << v.file;
    }

    // A full turn ends on the start view; a quarter turn does not.
    const QImage start(project + QStringLiteral("/start.png"));
    ASSERT_FALSE(start.isNull());
    const double last = meanDifference(frame(project + QStringLiteral("/turn.mp4"), 359), start);
    EXPECT_GE(last, 0.0);
    EXPECT_LE(last, 3.0);
    EXPECT_GT(meanDifference(frame(project + QStringLiteral("/turn.mp4"), 89), start), 3.0);

    // Frames stay only where they were kept, as numbered PNGs of which the
    // last shows the start view again before any encoding.
    for (const char* folder : {"turn", "twice"})
        EXPECT_FALSE(QFileInfo::exists(project + QLatin1Char('/') + QLatin1String(folder) + "_MovieIndividualFrames"))
            << folder;
    const QString kept = project + QStringLiteral("/spin_MovieIndividualFrames");
    const QStringList frames = QDir(kept).entryList(QDir::Files);
    ASSERT_EQ(frames.size(), 360);
    EXPECT_EQ(frames.first(), "000001.png");
    EXPECT_EQ(frames.last(), "000360.png");
    const double unencoded = meanDifference(QImage(kept + QStringLiteral("/000360.png")), start);
    EXPECT_GE(unencoded, 0.0);
    EXPECT_LE(unencoded, 3.0);

    // The MPEG parameter file lists every frame once, between its head and END_INPUT.
    const QStringList mvp = QString::fromLocal8Bit(bytes(project + QStringLiteral("/turn.mvp"))).split('\n');
    ASSERT_GE(mvp.size(), 18 + 360 + 1);
    EXPECT_EQ(mvp[0], QStringLiteral("OUTPUT ") + project + QStringLiteral("/turn.mpg"));
    EXPECT_EQ(mvp[1], "YUV_SIZE 528x528");
    EXPECT_EQ(mvp[4], "GOP_SIZE 360");
    EXPECT_EQ(mvp[16], QStringLiteral("INPUT_DIR ") + project + QStringLiteral("/turn_MovieIndividualFrames"));
    EXPECT_EQ(mvp[17], "INPUT");
    EXPECT_EQ(mvp[18], "000001.ppm");
    EXPECT_EQ(mvp[18 + 359], "000360.ppm");
    EXPECT_EQ(mvp[18 + 360], "END_INPUT");
}

TEST_F(VideoProgramTest, OneImageAndAnImageFolderGiveTheirFrames)
{
    QDir().mkpath(project + QStringLiteral("/shots"));
    for (int i = 1; i <= 5; ++i) {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(40 * i, 20, 200));
        ASSERT_TRUE(picture.save(project + QStringLiteral("/shots/shot%1.png").arg(i)));
    }
    QImage single(64, 64, QImage::Format_RGB32);
    single.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(single.save(project + QStringLiteral("/single.png")));
    const QString one =
        QStringLiteral("Emitrex:ExportMPGCmd {\n  FileName %1\n  VideoMode 0\n  RepeatFrames 1\n  VideoQuality 0\n"
                       "  QualityPattern I\n  DirName .\n  ImageNames single.png\n}\n");
    const testing::AppProgramRun run =
        runMacro(one.arg("one.mp4") + one.arg("one.mpg")
                 + "Emitrex:ExportMPGCmd {\n  FileName shots.mkv\n  VideoMode 1\n  RepeatFrames 1\n  VideoQuality 0\n"
                   "  QualityPattern I\n  DirName shots\n  KeepImages false\n}\n");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    for (const char* video : {"one.mp4", "one.mpg"}) {
        const Probe p = probe(project + QLatin1Char('/') + QLatin1String(video));
        EXPECT_EQ(p.frames, 1) << video;
        EXPECT_EQ(p.width, 64) << video;
        EXPECT_NEAR(p.duration, 0.04, 0.01) << video;
    }
    const Probe shots = probe(project + QStringLiteral("/shots.mkv"));
    EXPECT_EQ(shots.frames, 5);
    EXPECT_EQ(shots.width, 64);
    EXPECT_EQ(shots.height, 48);
    // Each source went once it was a frame.
    EXPECT_TRUE(QDir(project + QStringLiteral("/shots")).entryList({"*.png"}, QDir::Files).isEmpty());
}

TEST_F(VideoProgramTest, SliceVideoRunsThroughTheSlicesAndBackAtTheViewsZoom)
{
    // 20 slices of 101 x 75 voxels; slice k (from 1) has its first k columns solid.
    VG grid;
    grid.resize(101, 75, 20);
    for (int z = 0; z < 20; ++z)
        for (int y = 0; y < 75; ++y)
            for (int x = 0; x <= z; ++x)
                grid.set(x, y, z, 1);
    VolumeFileTST writer(project + QStringLiteral("/slices.tst"));
    ASSERT_TRUE(writer.writeStructure(grid, 1e-6));
    const QString video = QStringLiteral("Emitrex:ExportMPGCmd {\n  FileName %1\n  VideoMode 2\n  Mode2D %2\n"
                                         "  RepeatFrames 1\n  VideoQuality 0\n  QualityPattern I\n"
                                         "  KeepImages %3\n%4}\n");
    // No 3D view state before: the one of the other tests would set the
    // program's material colours from this process.
    const testing::AppProgramRun run =
        runMacro(QStringLiteral("Tessaro:LoadFile { FileName slices.tst }\n")
                 + video.arg("slices.mkv").arg(1).arg("true").arg(sliceStateText())
                 + video.arg("forth.mpg").arg(0).arg("false").arg(sliceStateText()));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Cut to multiples of 8 for h264 and of 16 for MPEG-1; the 75 rows of
    // the slice and the 70 of the status strip are padded up to one.
    const struct
    {
        const char* file;
        const char* codec;
        int frames;
        int width;
        int height;
    } videos[] = {
        {"slices.mkv", "h264", 40, 96, (75 + 70 + 7) / 8 * 8},
        {"forth.mpg", "mpeg1video", 20, 96, (75 + 70 + 15) / 16 * 16},
    };
    for (const auto& v : videos) {
        const Probe p = probe(project + QLatin1Char('/') + QLatin1String(v.file));
        EXPECT_EQ(p.codec, QLatin1String(v.codec)) << v.file;
        EXPECT_EQ(p.frames, v.frames) << v.file;
        EXPECT_EQ(p.width, v.width) << v.file;
        EXPECT_EQ(p.height, v.height) << v.file;
    }
    // Forth and back: frames 1 to 20 are slices 1 to 20, frames 21 to 40
    // slices 20 to 1, each as wide as the slice shows it, with one column
    // more solid per slice.
    const QString kept = project + QStringLiteral("/slices_MovieIndividualFrames");
    ASSERT_EQ(QDir(kept).entryList({"*.png"}, QDir::Files).size(), 40);
    const auto solidColumns = [](const QImage& image) {
        const QRgb background = image.pixel(image.width() - 1, 0);
        int n = 0;
        while (n < image.width() && image.pixel(n, 75 / 2) != background)
            ++n;
        return n;
    };
    for (const auto& [frame, slice] : std::map<int, int>{{1, 1}, {7, 7}, {20, 20}, {21, 20}, {34, 7}, {40, 1}}) {
        const QImage image(kept + QLatin1Char('/') + QStringLiteral("%1.png").arg(frame, 6, 10, QLatin1Char('0')));
        ASSERT_EQ(image.size(), QSize(96, (75 + 70 + 7) / 8 * 8)) << frame;
        EXPECT_EQ(solidColumns(image), slice) << frame;
        // The strip's slice line, light on black, under the slice.
        bool line = false;
        for (int y = 75 + 50; y < 75 + 66; ++y)
            for (int x = 2; x < 60; ++x)
                line = line || qGray(image.pixel(x, y)) > 128;
        EXPECT_TRUE(line) << frame;
    }
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/forth_MovieIndividualFrames")));
}

TEST_F(VideoProgramTest, FailuresEndTheMacroWithAnError)
{
    const testing::AppProgramRun size = runMacro(
        setUpView()
        + QStringLiteral("Emitrex:ExportMPGCmd {\n  FileName wrong.mpg\n  VideoMode 3\n  RepeatFrames 1\n  VideoQuality 0\n"
                         "  QualityPattern I\n  Mode3D 3\n  RotationAxis 0,0,1\n  Width 648\n  Height 480\n"
                         "  KeepImages false\n}\n"));
    EXPECT_EQ(size.exitCode, 1) << size.output.toStdString();
    EXPECT_TRUE(size.output.contains("ERR_CMD:   The resolution is not divisible by 16.(required for mpg export)"))
        << size.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/wrong.mpg")));

    // Without the encoder the frames stay for a later try.
    const testing::AppProgramRun missing =
        runMacro(setUpView() + rotation("none.mp4", 1, false), pathWithoutEncoder());
    EXPECT_EQ(missing.exitCode, 1) << missing.output.toStdString();
    EXPECT_TRUE(missing.output.contains("ERR_CMD")) << missing.output.toStdString();
    EXPECT_TRUE(missing.output.contains("the program 'ffmpeg' for script 'h264' is not installed"))
        << missing.output.toStdString();
    EXPECT_EQ(QDir(project + QStringLiteral("/none_MovieIndividualFrames")).entryList({"*.png"}, QDir::Files).size(), 360);
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/none.mp4")));

    // Folders that cannot be written: the frame folder's name taken by a
    // file, and a video whose folder is a file.
    QImage single(64, 64, QImage::Format_RGB32);
    single.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(single.save(project + QStringLiteral("/single.png")));
    put(project + QStringLiteral("/blocked_MovieIndividualFrames"), "a file");
    put(project + QStringLiteral("/nowhere"), "a file");
    const QString one =
        QStringLiteral("Emitrex:ExportMPGCmd {\n  FileName %1\n  VideoMode 0\n  RepeatFrames 1\n  VideoQuality 0\n"
                       "  QualityPattern I\n  DirName .\n  ImageNames single.png\n}\n");
    const testing::AppProgramRun blocked = runMacro(one.arg("blocked.mp4"));
    EXPECT_EQ(blocked.exitCode, 1) << blocked.output.toStdString();
    EXPECT_TRUE(blocked.output.contains("ERR_CMD:   Error saving PNG file during video export."))
        << blocked.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/blocked.mp4")));
    // The dispatcher's complaint reaches the message; the frame stays.
    const testing::AppProgramRun nowhere = runMacro(one.arg("nowhere/out.mp4"));
    EXPECT_EQ(nowhere.exitCode, 1) << nowhere.output.toStdString();
    EXPECT_TRUE(nowhere.output.contains("ERR_CMD:   Script returned with error code 1"))
        << nowhere.output.toStdString();
    EXPECT_TRUE(nowhere.output.contains(
        QStringLiteral("ERR_CMD:   TS2017_externals.sh: cannot write the video '%1/nowhere/out.mp4': '%1/nowhere' is "
                       "not a folder")
            .arg(project)))
        << nowhere.output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/out_MovieIndividualFrames/000001.png")));
}

TEST_F(VideoProgramTest, KeyFrameVideoInterpolatesBetweenItsFramesAndFailsWithItsEncoder)
{
    const testing::AppProgramRun run = runMacro(setUpView() + showView(90) + saveImage("second.png", 320, 320)
                                                + showView(0) + keyFrameVideo("keys.mp4"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const Probe p = probe(project + QStringLiteral("/keys.mp4"));
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 320);
    EXPECT_EQ(p.frames, 15);
    EXPECT_NEAR(p.duration, 0.6, 0.04);
    // Frame 6 opens the second segment: the second key frame's view.
    const QImage second(project + QStringLiteral("/second.png"));
    const double d = meanDifference(frame(project + QStringLiteral("/keys.mp4"), 6), second);
    EXPECT_GE(d, 0.0);
    EXPECT_LE(d, 3.0);
    // The frames turn with the key frames: the first one, at heading 0, is
    // not the view at 90.
    EXPECT_GT(meanDifference(frame(project + QStringLiteral("/keys.mp4"), 0), second), 3.0 * d + 1.0);

    // An encoding that fails fails the macro.
    const testing::AppProgramRun failed =
        runMacro(setUpView() + keyFrameVideo("never.mp4"), pathWithoutEncoder());
    EXPECT_EQ(failed.exitCode, 1) << failed.output.toStdString();
    EXPECT_TRUE(failed.output.contains("ERR_CMD")) << failed.output.toStdString();
    EXPECT_TRUE(failed.output.contains("'ffmpeg'")) << failed.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/never.mp4")));
}

// The full count: 30 and 45 frames give 75, of which frame 30 opens the
// second segment. A ctest entry of its own for its run time.
TEST_F(VideoProgramTest, KeyFrameVideoOf30And45FramesOpensItsSecondSegmentAtFrame30)
{
    // The second key frame also takes the camera 4 units further away.
    const testing::AppProgramRun run = runMacro(
        setUpView() + showView(0) + saveImage("first.png", 320, 320) + showView(45, -2.0)
        + saveImage("between.png", 320, 320) + showView(90, -4.0) + saveImage("second.png", 320, 320) + showView(90)
        + saveImage("near.png", 320, 320) + showView(0) + keyFrameVideo("long.mp4", "30,45", -4.0));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QString video = project + QStringLiteral("/long.mp4");
    const Probe p = probe(video);
    EXPECT_EQ(p.codec, "h264");
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 320);
    EXPECT_EQ(p.frames, 75);
    EXPECT_NEAR(p.duration, 3.0, 0.04);

    // Each key frame's view opens its segment, and halfway through the first
    // segment the camera is halfway in heading and in depth.
    const QImage second(project + QStringLiteral("/second.png"));
    const struct
    {
        int frame;
        const char* view;
    } matches[] = {{0, "first.png"}, {15, "between.png"}, {30, "second.png"}};
    double worst = 0.0;
    for (const auto& m : matches) {
        const QImage view(project + QLatin1Char('/') + QLatin1String(m.view));
        const double d = meanDifference(frame(video, m.frame), view);
        EXPECT_GE(d, 0.0) << m.frame;
        EXPECT_LE(d, 3.0) << m.frame;
        worst = std::max(worst, d);
    }
    // The frames next to it are on their way to and from heading 90, and
    // frame 30 is not the view at that heading without the depth.
    for (const int n : {15, 52}) {
        EXPECT_GT(meanDifference(frame(video, n), second), 3.0 * worst + 1.0) << n;
    }
    EXPECT_GT(meanDifference(frame(video, 30), QImage(project + QStringLiteral("/near.png"))), 3.0 * worst + 1.0);
}

}  // namespace
}  // namespace tessaro
