/*
 * These tests check KeyFrameVideoCMD in two ways. Some fill the member cmd directly and look at
 * the value lists, the frame macro or the limits it computes; others write a parameter block to
 * the global settings, create the command by its name, prepare and execute it. In a full run the
 * interpolated values reach FakeViews, whose images carry the heading in their colour, and a
 * script in place of ffmpeg keeps copies of the frames. Settings, view host, structure, program
 * mode and PATH are shared by the process, so SetUp and TearDown set and restore them around each
 * test.
 */
#include "view/video/commands/KeyFrameVideoCMD.h"

#include "view/video/commands/ExportMPGCmd.h"
#include "view/video/commands/LoadForVideoCMD.h"
#include "view/video/commands/tests/EncoderTestSupport.h"
#include "view/video/tests/VideoTestSupport.h"

#include "core/startup/tests/LogCapture.h"

#include "app/commands/CmdFactory.h"
#include "app/core/TS.h"
#include "app/commands/tests/CmdTestSupport.h"
#include "app/generalcommands/GeneralCommandTable.h"
#include "app/macros/MacroFile.h"
#include "app/viewcommands/ViewCommandTable.h"
#include "app/viewcommands/ViewHost.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"
#include "view/scene/Quaternion.h"
#include "view/vars/Vars.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessaro {
namespace {

// A run creates its commands by name, so the three used by a key-frame video must be in the
// factory: the video itself, the folder video that encodes the images and the loading of a frame's
// files.
const CmdTableEntry keyFrameVideo[] = {
    {"Emitrex:KeyFrameVideoCMD", [] { return static_cast<Cmd*>(new KeyFrameVideoCMD); }, false},
    {"Emitrex:ExportMPGCmd", [] { return static_cast<Cmd*>(new ExportMPGCmd); }, false},
    {"Tessaro:LoadForVideoCMD", [] { return static_cast<Cmd*>(new LoadForVideoCMD); }, false},
};

// The 3D view as the commands see it: a state map that applied states
// replace, and pictures that record the camera heading they show and carry
// five times it as their red value.
class FakeViews : public ViewHost
{
public:
    // A snapshot that is nothing but a settings map: reading replaces the held state, while
    // writing merges it into the map it is given and leaves other keys there alone.
    class State : public Snapshot
    {
    public:
        void read(SettingsMap& map, int) override { state = *map.makeSubMap(); }
        void write(SettingsMap& map) override { map.merge(&state); }
        bool checkPreconditions(QString&) override { return true; }
        bool checkParameters(QString&) override { return true; }
        SettingsMap state;
    };

    std::unique_ptr<Snapshot> make2dSnapshot() override { return std::make_unique<State>(); }
    std::unique_ptr<Snapshot> make3dSnapshot() override { return std::make_unique<State>(); }
    const QImage* image2d() override { return nullptr; }
    void showSavedImage2d() override {}
    void apply2dState(SettingsMap&, double, double) override {}
    // Images take their size from the resolution; this small viewport only matters for one that
    // depends on the view.
    QRect viewport3d() override { return QRect(0, 0, 16, 16); }
    void setRenderSize3d(int, int) override {}
    bool aspectMode3d(int&) override { return false; }
    void setAspectMode3d(int) override {}
    QImage renderImage3d(const ResolutionSettings& resolution, bool) override
    {
        // The heading is taken from the state applied last, so the list shows both the order of
        // the frames and whether each view was applied before its image was rendered.
        const QString heading = live.getString(QStringLiteral("RendererData:Camera:HDG"));
        shownHeadings << heading;
        QImage image(resolution.width(16), resolution.height(16), QImage::Format_RGB32);
        // Heading 40 gives red 200. Values above 51 would all end at 255, so tests that read the
        // heading back from a pixel stay below that.
        image.fill(qRgb(std::clamp(int(std::lround(heading.toDouble() * 5.0)), 0, 255), 128, 128));
        return image;
    }
    bool apply3dState(SettingsMap& state, double, double, QString&) override
    {
        // The caller may hand over a map that is entered at some block. The copy must start at the
        // root, or the lookup of RendererData:Camera:HDG would miss.
        state.resetPrefix();
        live = state;
        // As the live view does once a state is applied.
        if (clearsWriteAllKeys)
            writeAllViewKeys = false;
        return true;
    }
    void write3dStateWithAllKeys(SettingsMap& state) override { state.merge(&live); }
    void writeViewState(bool, SettingsMap& state, bool) override
    {
        // Notes the global flag at the moment of each write, because its value after the run says
        // nothing about the time in between.
        writeAllKeysAtWrite << writeAllViewKeys;
        state.merge(&live);
    }
    void applyViewOptions(const ViewOptions&) override {}
    bool readViewState(bool, SettingsMap& state, int, QString&) override
    {
        live = state;
        return true;
    }
    bool isRenderingEnabled() override { return false; }
    void setRenderingEnabled(bool) override {}
    void switchView(bool) override {}
    void setMaterialVisible(int, bool) override {}
    void runAsDialog(Cmd&) override {}

    SettingsMap live;
    QStringList shownHeadings;
    QList<bool> writeAllKeysAtWrite;
    // Off by default; the test of the flag switches it on to imitate a view that resets the flag
    // whenever a state is applied.
    bool clearsWriteAllKeys = false;
};

// Holds the fake views, a command for direct calls and the helpers that set up key frames,
// settings and encoders. The helpers for full runs work on the global settings instead of the
// member cmd.
class KeyFrameVideoCMDTest : public testing::ProjectTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the project folder it provides is used by the helpers.
        ProjectTest::SetUp();
        addGeneralCommands();
        addViewCommands();
        addCommandTable(keyFrameVideo, std::size(keyFrameVideo));
        ViewHost::install(&views);
        views.live.put(QStringLiteral("WriteAllKeys"), true);
        // Heading 7 is used in no key frame of these tests, so a 7 in a result shows that the
        // value came from the present view.
        views.live.put(QStringLiteral("RendererData:Camera:HDG"), 7);
        views.live.put(QStringLiteral("RendererData:StructureShown"), true);
    }
    void TearDown() override
    {
        // The host is a member of the fixture and is about to be destroyed, so it must not stay
        // installed.
        ViewHost::install(nullptr);
        TS::instance().deleteVG();
        Config::instance().setMode(false, false);
        // fakeEncoder and withoutEncoder change PATH for the whole process; left as it is, a later
        // test would find the wrong encoder or none.
        qputenv("PATH", m_path);
    }

    // Replaces the list of properties that a video varies. An entry is the property and its type,
    // separated by one blank: "Camera:HDG DOUBLE" stores DOUBLE under the key Camera:HDG. The type
    // itself must therefore contain no blank, as only the first two parts are used.
    static void useInterpolationMap(const QStringList& entries)
    {
        SettingsMap& current = SettingsStore::instance().current;
        // Without the removal the entries of an earlier test would remain and add variables to the
        // counts.
        current.remove(QStringLiteral("KeyFrameVideoCMD:InterpolationMap:Current"));
        for (const QString& entry : entries) {
            const QStringList parts = entry.split(QLatin1Char(' '));
            current.put(QStringLiteral("KeyFrameVideoCMD:InterpolationMap:Current:") + parts[0], parts[1]);
        }
    }
    // Key frames with the given values below "RendererData", the command
    // entered there as a run enters it.
    void keyFrames(const std::vector<std::vector<std::pair<QString, QString>>>& frames, QVector<int> counts)
    {
        // Fills the members directly and so goes around the checks of readParameters.
        cmd.keyFrames.clear();
        for (const auto& values : frames) {
            auto map = std::make_unique<SettingsMap>();
            // The prefix stays pushed when the map is handed over. Keys put later by a test land
            // below RendererData unless it pops the prefix first.
            map->push(QStringLiteral("RendererData"));
            for (const auto& [key, value] : values)
                map->put(key, value);
            cmd.keyFrames.push_back(std::move(map));
        }
        // Kept equal to the number of maps; the code under test works with both.
        cmd.numKeyFrames = int(frames.size());
        cmd.frames = counts;
    }
    static QString valueList(SettingsMap& map, const QString& include, const QString& block)
    {
        // The lists lie in a block named after the frame macro, which keeps the variables of one
        // include file together.
        return map.getString(makeIdentifierFromFileName(include) + QLatin1Char(':') + block + QStringLiteral(":ValueList"));
    }
    // The stand-in encoder of the dispatcher's scripts: it records its
    // arguments, copies the frames it is given to "encoded" and writes the
    // listing of their folder as the video.
    void fakeEncoder()
    {
        // The script must be complete before PATH names its folder, and it lies inside the project
        // so that it goes with it.
        const QString bin = project + QStringLiteral("/bin");
        const QByteArray root = project.toUtf8();
        // The loop drops arguments until -i is in front, so "$2" is the input pattern and its
        // folder holds the frames. They are copied because the command may delete its own frames
        // after the encoding. The empty loop over all arguments leaves the last one, the output
        // file, in "last".
        put(bin + QStringLiteral("/ffmpeg"), "#!/usr/bin/env bash\n"
                                             "printf '%s\\n' \"$@\" > '" + root + "/ffmpeg_args.txt'\n"
                                             "while [ $# -gt 1 ] && [ \"$1\" != -i ]; do shift; done\n"
                                             "frames=$(dirname \"$2\")\n"
                                             "mkdir -p '" + root + "/encoded'\n"
                                             "cp \"$frames\"/*.png '" + root + "/encoded/'\n"
                                             "for last; do :; done\n"
                                             "ls \"$frames\" > \"$last\"\n");
        // A file just written has no right to be executed, and without it the script could not be
        // started as a program.
        QFile::setPermissions(bin + QStringLiteral("/ffmpeg"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The folder goes in front of the old PATH: the script is found before an installed
        // ffmpeg, and the shell tools it calls are still found.
        qputenv("PATH", (bin + QLatin1Char(':')).toUtf8() + m_path);
    }
    // PATH holds only what the dispatcher itself needs, so no encoder is found.
    void withoutEncoder()
    {
        // Links the few needed tools into a folder of their own, because a system folder in PATH
        // might hold a real ffmpeg.
        const QString tools = project + QStringLiteral("/tools");
        QDir().mkpath(tools);
        for (const char* tool : {"bash", "basename", "dirname"})
            QFile::link(QStringLiteral("/usr/bin/") + QLatin1String(tool), tools + QLatin1Char('/') + QLatin1String(tool));
        // Here PATH is replaced and not extended; TearDown brings the old one back.
        qputenv("PATH", tools.toLocal8Bit());
    }
    QStringList encoderArguments() const
    {
        // The script writes one argument per line. Skipping empty parts drops the end of the last
        // line, but it would also drop an empty argument.
        return QString::fromUtf8(bytes(project + QStringLiteral("/ffmpeg_args.txt"))).split('\n', Qt::SkipEmptyParts);
    }
    // The parameters of a key-frame video that turns the camera heading
    // 0 -> 40 -> 10 over the given frames.
    static void videoParameters(const QString& file, const QString& frames, bool keep)
    {
        // Three key frames bound two segments, so the frames text needs two entries such as "4,2".
        // The first key frame is complete and the others hold only their heading.
        SettingsMap map;
        map.put(QStringLiteral("FileName"), file);
        map.put(QStringLiteral("NumKeyFrames"), 3);
        map.put(QStringLiteral("KeyFrame0:RendererData:Camera:HDG"), 0);
        map.put(QStringLiteral("KeyFrame0:RendererData:StructureShown"), true);
        map.put(QStringLiteral("KeyFrame0:FrameMode"), QStringLiteral("Standard"));
        // Written as the dialogs write it: only what changes.
        map.put(QStringLiteral("KeyFrame1:RendererData:Camera:HDG"), 40);
        map.put(QStringLiteral("KeyFrame2:RendererData:Camera:HDG"), 10);
        map.put(QStringLiteral("Resolution:Mode"), QStringLiteral("FIXED"));
        map.put(QStringLiteral("Resolution:Width"), 8);
        map.put(QStringLiteral("Resolution:Height"), 8);
        map.put(QStringLiteral("Frames"), frames);
        map.put(QStringLiteral("QualityPattern"), QStringLiteral("I"));
        map.put(QStringLiteral("RepeatFrames"), 1);
        map.put(QStringLiteral("KeepImages"), keep);
        SettingsMap& current = SettingsStore::instance().current;
        // Merging would leave keys of an earlier video in place, for example a structure file or a
        // broken count from the previous pass of a loop.
        current.remove(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
        current.setPrefix(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
        current.merge(&map);
        // The settings are shared, so the prefix must not stay set: later lookups would otherwise
        // search below this command.
        current.resetPrefix();
    }
    static void structureInMemory()
    {
        // The grid is handed over to TS, which owns it from then on, and TearDown deletes it
        // there.
        auto vg = std::make_unique<VG>();
        vg->resize(2, 2, 2);
        TS::instance().setVG(std::move(vg), 1e-6);
    }
    // An ASSERT that fails here only leaves this helper; the calling test goes on and fails at its
    // own checks.
    static void runVideo()
    {
        std::unique_ptr<Cmd> command = createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
        ASSERT_TRUE(command);
        // Preparing reads and checks the settings, so they must be complete by now. A refusal
        // shows up here, before anything is run.
        ASSERT_TRUE(command->prepare(true)) << command->getErrorMessage().toStdString();
        ASSERT_TRUE(command->execute()) << command->getErrorMessage().toStdString();
    }

    FakeViews views;
    KeyFrameVideoCMD cmd;
    // Serves as a name only in the tests that build value maps: the block of the variables is
    // derived from it.
    const QString include = QStringLiteral("/tmp/movie_frame.inc");
    // Taken when the fixture is created, before a test can change PATH, so it is the value to
    // restore.
    const QByteArray m_path = qgetenv("PATH");
};

// Checks the sampling of one segment for each kind of property. A segment contains its first key
// frame but not its last, which opens the next segment.
TEST_F(KeyFrameVideoCMDTest, SegmentSamplesEachPropertyOncePerFrame)
{
    useInterpolationMap({"Camera:HDG DOUBLE", "Light:HDG DOUBLE;RotationInterpolation(Light:HDG,Light:ATT,Light:BNK)",
                         "Raycast:Spacing INT;3", "StructureShown BOOL", "Raycast:ClippingX INT;NotInterpolate;2",
                         "Camera:ATT DOUBLE", "Rings MAP", "Raycast:Mode INT;RotationInterpolation(A)"});
    // With 4 frames the step is a quarter of the difference. Heading 350 to 10 gives -340 / 4 =
    // -85, so 350, 265, 180, 95. Spacing is treated per component: 0 to 4 climbs by 1, 10 to 6
    // falls by 1 and 4 stays. A bool keeps the first key frame's value, while NotInterpolate takes
    // that of the following one, 5 and 6.
    keyFrames({{{"Camera:HDG", "350"}, {"Light:HDG", "0"}, {"Raycast:Spacing", "0,10,4"}, {"StructureShown", "true"},
                {"Raycast:ClippingX", "1,2"}, {"Raycast:Mode", "1"}},
               {{"Camera:HDG", "10"}, {"Light:HDG", "1"}, {"Raycast:Spacing", "4,6,4"}, {"StructureShown", "false"},
                {"Raycast:ClippingX", "5,6"}, {"Raycast:Mode", "3"}}},
              {4});
    // The counter numbers the frames across all segments. It enters as 10 and leaves as 14, the
    // first number of the next segment.
    int counter = 10;
    std::unique_ptr<SettingsMap> map = cmd.buildSegmentVaryMap(0, {"Standard", "Standard"}, include, counter);
    EXPECT_EQ(counter, 14);
    EXPECT_EQ(map->getString("FileName"), include);
    EXPECT_EQ(map->getString("ContinueOnError"), QStringLiteral("0"));
    // From here on the keys are relative to the block of the frame macro; the two lines before had
    // to be read outside it.
    map->push(makeIdentifierFromFileName(include));
    EXPECT_EQ(map->getString("Number:Variation"), QStringLiteral("VARY"));
    EXPECT_EQ(map->getString("Number:ValueList"), QStringLiteral("10, 11, 12, 13"));
    // Names the block of each variable: the property without its colons, and with _0, _1 and so on
    // when it has several components.
    struct Case
    {
        const char* block;
        const char* values;
    };
    // No wrap at 360; rotation modes run linearly; integers truncate.
    const Case cases[] = {{"CameraHDG", "350, 265, 180, 95"},
                          {"LightHDG", "0, 0.25, 0.5, 0.75"},
                          {"RaycastSpacing_0", "0, 1, 2, 3"},
                          {"RaycastSpacing_1", "10, 9, 8, 7"},
                          {"RaycastSpacing_2", "4, 4, 4, 4"},
                          {"StructureShown", "true, true, true, true"},
                          {"RaycastClippingX_0", "5, 5, 5, 5"},
                          {"RaycastClippingX_1", "6, 6, 6, 6"}};
    // Number is the one that varies, and the others refer to it. All lists are thus stepped
    // through together, frame by frame, instead of being combined with each other.
    for (const Case c : cases) {
        EXPECT_EQ(map->getString(QString::fromLatin1(c.block) + ":Variation"), QStringLiteral("Number")) << c.block;
        EXPECT_EQ(map->getString(QString::fromLatin1(c.block) + ":ValueList"), QString::fromLatin1(c.values))
            << c.block;
    }
    // Camera:ATT is in neither key frame, and the present view has none
    // either: it takes no part, rather than vary over empty texts.
    EXPECT_FALSE(map->contains("CameraATT"));
    // A property of type MAP has no list of values. The same holds for the mode
    // RotationInterpolation(A) with a single name, while the light's heading with three names was
    // sampled as usual.
    EXPECT_FALSE(map->contains("Rings"));
    EXPECT_FALSE(map->contains("RaycastMode"));
}

// Covers a first key frame without the heading: the present view supplies it, and the value then
// holds for the whole segment.
TEST_F(KeyFrameVideoCMDTest, PropertyMissingFromTheKeyFrameTakesTheViewsValue)
{
    useInterpolationMap({"Camera:HDG DOUBLE", "File:TstFile FILE"});
    // Although the second key frame has 90, the expected list is 7, 7, 7: there is no
    // interpolation from the view's value to the next key frame.
    keyFrames({{}, {{"Camera:HDG", "90"}}}, {3});
    // The file settings stand beside RendererData and not below it, so the prefix is left for one
    // put and entered again afterwards.
    cmd.keyFrames[0]->pop(1);
    cmd.keyFrames[0]->put(QStringLiteral("File:File:TstFile"), QStringLiteral("a.tst"));
    cmd.keyFrames[0]->push(QStringLiteral("RendererData"));
    int counter = 0;
    std::unique_ptr<SettingsMap> map = cmd.buildSegmentVaryMap(0, {"Standard", "Standard"}, include, counter);
    EXPECT_EQ(valueList(*map, include, "CameraHDG"), QStringLiteral("7, 7, 7"));
    EXPECT_EQ(valueList(*map, include, "FileTstFile"), QStringLiteral("a.tst, a.tst, a.tst"));
    // Building the map has to move through the key frame to find the file. It must return to the
    // prefix it found, or the next segment would read from the wrong place.
    EXPECT_EQ(cmd.keyFrames[0]->currentPrefix(), QStringLiteral("RendererData"));
}

// A stack of files is spread over the frames of a segment, one file per frame here.
TEST_F(KeyFrameVideoCMDTest, StackFilesAreShownInTheFoldersNameOrder)
{
    // Created out of name order; the stack lists them by name, ignoring case.
    const QString folder = project + QStringLiteral("/stack");
    // The mixed case is what makes the order tell: sorted with regard to case, B and E would come
    // before a.
    const QStringList created = {"d.tst", "B.tst", "f.tst", "a.tst", "E.tst", "c.tst"};
    for (const QString& name : created)
        put(folder + QLatin1Char('/') + name, "x");
    // A folder inside the stack folder must not be taken for one of its files.
    QDir().mkpath(folder + QStringLiteral("/sub"));
    useInterpolationMap({"File:TstStackFile FILE"});
    // Six frames over the range 0 to 6 advance by one file each. The end is not reached, as with
    // other values, so frame 5 shows the sixth and last file.
    keyFrames({{}, {}}, {6});
    cmd.keyFrames[0]->pop(1);
    cmd.keyFrames[0]->put(QStringLiteral("File:FolderName"), folder);
    cmd.keyFrames[0]->put(QStringLiteral("File:Start"), 0);
    cmd.keyFrames[0]->put(QStringLiteral("File:End"), 6);
    cmd.keyFrames[0]->push(QStringLiteral("RendererData"));
    int counter = 0;
    std::unique_ptr<SettingsMap> map = cmd.buildSegmentVaryMap(0, {"Standard", "Standard"}, include, counter);
    QStringList expected;
    for (const char* name : {"a.tst", "B.tst", "c.tst", "d.tst", "E.tst", "f.tst"})
        expected << folder + QLatin1Char('/') + QLatin1String(name);
    // The list holds full paths, since a frame's command does not run in the stack folder.
    EXPECT_EQ(valueList(*map, include, "FileTstStackFile"), expected.join(QStringLiteral(", ")));
}

// A predefined turn needs only the start orientation, so the second key frame may be empty. The
// mode that counts is the second entry, the one of the key frame that ends the segment.
TEST_F(KeyFrameVideoCMDTest, PredefinedXRotationTurnsAboutTheCameraAxisInQuarterSteps)
{
    useInterpolationMap({"Camera:HDG DOUBLE"});
    // The five frames include both ends of the full turn, so each step is 360 / (5 - 1) = 90
    // degrees. This differs from interpolated values, which leave out the end.
    keyFrames({{{"Camera:HDG", "0"}, {"Camera:ATT", "0"}, {"Camera:BNK", "0"}}, {}}, {5});
    int counter = 0;
    // Has to exist before the map is built, as it collects what is logged meanwhile.
    testing::LogCapture log;
    std::unique_ptr<SettingsMap> map = cmd.buildSegmentVaryMap(0, {"Standard", "XRotation"}, include, counter);
    // The segment's own frame mode stands on a line of its own.
    EXPECT_NE(log.text().find("Standard\n"), std::string::npos) << log.text();
    // A turn about x is the bank angle: 0, 90, 180 (as 180), then -90, 0.
    const QStringList banks = valueList(*map, include, "CameraBNK").split(',');
    ASSERT_EQ(banks.size(), 5);
    const double expected[] = {0, 90, 180, -90, 0};
    for (int i = 0; i < 5; ++i) {
        const double b = banks[i].toDouble();
        // The remainder lies between -180 and 180, so angles that differ by a full turn, such as
        // 180 and -180, count as equal.
        EXPECT_NEAR(std::remainder(b - expected[i], 360.0), 0.0, 1e-3) << i << " " << banks[i].toStdString();
    }
    // Headings of 0 and 180 both pass.
    for (const QString& h : valueList(*map, include, "CameraHDG").split(','))
        EXPECT_NEAR(std::remainder(h.toDouble(), 180.0), 0.0, 1e-3);
    for (const QString& a : valueList(*map, include, "CameraATT").split(','))
        EXPECT_NEAR(a.toDouble(), 0.0, 1e-3);
}

// From a camera that is turned (heading 90, attitude 30), each frame's
// orientation is the start one followed by the turn about the camera's own
// axis of the mode (z for any mode other than X and Y): the camera axis
// stays where it was and the relative turn is a quarter more per frame.
TEST_F(KeyFrameVideoCMDTest, PredefinedTurnsAreAboutTheAxisOfTheTurnedCamera)
{
    // Pairs each mode with its axis in the system of the camera.
    struct Case
    {
        const char* mode;
        double axis[3];
    };
    const Case cases[] = {{"XRotation", {1, 0, 0}}, {"YRotation", {0, 1, 0}}, {"ZRotation", {0, 0, 1}}};
    const double degree = M_PI / 180.0;
    const Quaternion start = Quaternion::fromEuler(90 * degree, 30 * degree, 0);
    // For a quaternion of length 1 the inverse is the same one with x, y and z negated.
    const Quaternion inverse{start.w, -start.x, -start.y, -start.z};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        useInterpolationMap({"Camera:HDG DOUBLE"});
        keyFrames({{{"Camera:HDG", "90"}, {"Camera:ATT", "30"}, {"Camera:BNK", "0"}}, {}}, {5});
        int counter = 0;
        // Only the heading is in the interpolation map, yet the turn delivers lists for all three
        // angles, because a turn about one camera axis changes them together.
        std::unique_ptr<SettingsMap> map = cmd.buildSegmentVaryMap(0, {"Standard", c.mode}, include, counter);
        const QStringList headings = valueList(*map, include, "CameraHDG").split(',');
        const QStringList attitudes = valueList(*map, include, "CameraATT").split(',');
        const QStringList banks = valueList(*map, include, "CameraBNK").split(',');
        ASSERT_EQ(headings.size(), 5);
        ASSERT_EQ(attitudes.size(), 5);
        ASSERT_EQ(banks.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const Quaternion shown = Quaternion::fromEuler(headings[i].toDouble() * degree,
                                                           attitudes[i].toDouble() * degree, banks[i].toDouble() * degree);
            // A frame is the start followed by the turn, shown = start * turn, so multiplying by
            // the inverse from the left leaves the turn. Comparing quaternions avoids the
            // different angle triples that describe one orientation.
            const Quaternion turn = quaternionMultiply(inverse, shown);
            // Frame i has turned by i * 90 degrees, and the quaternion needs half of it, i * pi /
            // 4.
            const double half = i * M_PI / 4.0;
            // The product with the expected quaternion (cos, axis * sin) is 1 or -1 only if both
            // are the same turn. In frame 4 the half angle is pi, so the expected w is -1 while
            // the relative turn may come out as +1.
            const double dot = turn.w * std::cos(half) +
                               (turn.x * c.axis[0] + turn.y * c.axis[1] + turn.z * c.axis[2]) * std::sin(half);
            // q and -q are the same orientation.
            EXPECT_NEAR(std::abs(dot), 1.0, 1e-7) << "frame " << i << ": " << headings[i].toStdString() << " "
                                                  << attitudes[i].toStdString() << " " << banks[i].toStdString();
        }
    }
}

// Checks the text of the macro that renders one frame. Its variables are those the value lists of
// a segment fill, so both sides must agree in names and number.
TEST_F(KeyFrameVideoCMDTest, FrameMacroDeclaresOneVariablePerComponentAndSetsPlaceholders)
{
    useInterpolationMap({"Camera:HDG DOUBLE", "Raycast:ClippingX INT;2", "File:TstFile FILE", "Rings MAP"});
    // A property that the view lacks takes no part, so the two clipping values must be there. The
    // heading is in the view since SetUp.
    views.live.put(QStringLiteral("RendererData:Raycast:ClippingX"), QStringLiteral("0,16"));
    ResolutionSettings res;
    res.mode = ResolutionSettings::Fixed;
    res.fixedWidth = 64;
    res.fixedHeight = 48;
    const QString file = project + QStringLiteral("/movie_frame.inc");
    // With 30 frames in all the image names get two digits, which is the 2 in the IntToStr
    // expression below.
    cmd.writeFrameMacro(file, res, 30);
    const QString text = QString::fromUtf8(bytes(file));
    // The five are Number, the heading, two components of ClippingX and the file. Rings is a MAP
    // and adds none.
    EXPECT_TRUE(text.contains("NumberOfVariables 5\n")) << text.toStdString();
    // The types follow from the map: DOUBLE becomes double, INT becomes uint, and FILE becomes
    // qstring like the frame number.
    for (const char* variable : {"Name Number\n Type qstring", "Name CameraHDG\n    Type double",
                                 "Name RaycastClippingX_0\n    Type uint", "Name RaycastClippingX_1\n    Type uint",
                                 "Name FileTstFile\n    Type qstring"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(variable))) << variable;
    EXPECT_FALSE(text.contains("Rings"));
    EXPECT_TRUE(text.contains("%CameraHDG%"));
    // The components are varied separately and joined again by commas where the view state is set,
    // because the view expects one text.
    EXPECT_TRUE(text.contains("%RaycastClippingX_0%, %RaycastClippingX_1%"));
    EXPECT_TRUE(text.contains("Frame%%IntToStr(%Number%,2).png"));
    // The file variable only feeds the loading of the frame's files, where
    // the program has that command.
    EXPECT_EQ(text.count(QStringLiteral("%FileTstFile%")), createCmd(QStringLiteral("Tessaro:LoadForVideoCMD")) ? 1 : 0);
    EXPECT_TRUE(text.contains("Tessaro:Set3dViewStatus"));
    EXPECT_TRUE(text.contains("Tessaro:Save3dImage"));
    EXPECT_TRUE(text.contains("<Macro>"));
}

TEST_F(KeyFrameVideoCMDTest, FrameNumbersHaveTheDigitsOfTheTotal)
{
    // In each row the width is enough for the highest frame number, which is the total minus one:
    // 1000 frames end at 999 and need three digits. A total of 0 still gives one digit.
    struct Case
    {
        int total;
        int digits;
    };
    for (const Case c : {Case{30, 2}, Case{100, 3}, Case{1000, 3}, Case{10000, 5}, Case{9, 1}, Case{0, 1}})
        EXPECT_EQ(KeyFrameVideoCMD::frameDigits(c.total), c.digits) << c.total;
}

// Writing stores the first key frame in full and each later one as its difference. A reader must
// therefore complete the key frames from front to back before using one.
TEST_F(KeyFrameVideoCMDTest, ParametersWriteOnlyWhatDiffersFromTheKeyFrameBefore)
{
    SettingsMap map;
    map.put(QStringLiteral("FileName"), QStringLiteral("movie.mp4"));
    map.put(QStringLiteral("NumKeyFrames"), 2);
    map.put(QStringLiteral("KeyFrame0:RendererData:Camera:HDG"), 10);
    map.put(QStringLiteral("KeyFrame0:RendererData:Camera:ATT"), 5);
    map.put(QStringLiteral("KeyFrame0:FrameMode"), QStringLiteral("Standard"));
    map.put(QStringLiteral("KeyFrame1:RendererData:Camera:HDG"), 20);
    // The attitude and the frame mode repeat those of the first key frame, so only the heading
    // remains to be written.
    map.put(QStringLiteral("KeyFrame1:RendererData:Camera:ATT"), 5);
    map.put(QStringLiteral("KeyFrame1:FrameMode"), QStringLiteral("Standard"));
    map.put(QStringLiteral("Resolution:Mode"), QStringLiteral("FIXED"));
    map.put(QStringLiteral("Resolution:Width"), 320);
    map.put(QStringLiteral("Resolution:Height"), 240);
    map.put(QStringLiteral("Frames"), QStringLiteral("25"));
    map.put(QStringLiteral("VideoQuality"), 1);
    map.put(QStringLiteral("QualityPattern"), QStringLiteral("IBP"));
    map.put(QStringLiteral("RepeatFrames"), 2);
    map.put(QStringLiteral("KeepImages"), 1);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.checkPreconditions());
    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    EXPECT_EQ(written.getString("KeyFrame0:RendererData:Camera:ATT"), QStringLiteral("5"));
    written.push(QStringLiteral("KeyFrame1"));
    // The keys are listed relative to KeyFrame1; a single one may be there.
    EXPECT_EQ(written.keys(false), QStringList{QStringLiteral("RendererData:Camera:HDG")});
    written.resetPrefix();
    // The 1 that was read comes back as true: flags are written in one form, whichever was given.
    EXPECT_EQ(written.getString("KeepImages"), QStringLiteral("true"));
    EXPECT_EQ(written.getString("Frames"), QStringLiteral("25"));
    EXPECT_EQ(written.getString("Resolution:Width"), QStringLiteral("320"));

    // Reading the written form back and completing restores the whole frame.
    KeyFrameVideoCMD back;
    ASSERT_TRUE(back.readParameters(written));
    // Until this call the second key frame holds just its heading; the attitude 5 is copied from
    // the one before.
    back.completeKeyFrames();
    EXPECT_EQ(back.keyFrames[1]->getString("RendererData:Camera:ATT"), QStringLiteral("5"));
    EXPECT_EQ(back.keyFrames[1]->getString("RendererData:Camera:HDG"), QStringLiteral("20"));

    // More key frames than the settings hold keys: refused, no frames made
    // (a few bytes once claimed a hundred million).
    SettingsMap damaged;
    damaged.put(QStringLiteral("FileName"), QStringLiteral("movie.mp4"));
    // Two keys in all cannot describe five key frames. The count is compared with the settings
    // before any map is created.
    damaged.put(QStringLiteral("NumKeyFrames"), 5);
    KeyFrameVideoCMD refused;
    EXPECT_FALSE(refused.readParameters(damaged));
    // After the refusal the count must be 0 as well, so that it still agrees with the empty list.
    EXPECT_EQ(refused.numKeyFrames, 0);
    EXPECT_TRUE(refused.keyFrames.empty());

    KeyFrameVideoCMD empty;
    SettingsMap none;
    // The result of reading is left aside on purpose here: the missing file name has to be
    // reported by checkPreconditions.
    empty.readParameters(none);
    EXPECT_FALSE(empty.checkPreconditions());
    EXPECT_EQ(empty.getErrorMessage(), QStringLiteral("Missing Filename"));
}

// A macro line can ask for billions of key frames or repeats: each is refused
// by its key and limit before anything is allocated or run.
TEST_F(KeyFrameVideoCMDTest, CountsBeyondWhatTheFramesAllowAreRefusedByKeyAndLimit)
{
    struct Case
    {
        const char* key;
        const char* value;
        const char* error;
    };
    // All limits follow from the base block with Frames "2,1". Two entries allow 3 key frames; 2 +
    // 1 = 3 images allow 999999 / 3 = 333333 repeats. In the last row 999999 + 1 is one frame too
    // many, although each entry alone would be accepted. Entries are counted from 1 in the
    // messages.
    const Case cases[] = {
        {"NumKeyFrames", "2000000000", "NumKeyFrames 2000000000 is out of range: 'Frames' has 2 entries, so at most 3"},
        {"NumKeyFrames", "-1", "NumKeyFrames -1 is out of range"},
        {"RepeatFrames", "1000000000", "RepeatFrames 1000000000 is out of range: for 3 images it must lie between 1 "
                                       "and 333333"},
        {"RepeatFrames", "0", "RepeatFrames 0 is out of range"},
        {"Frames", "2,-1", "Frames entry 2 is -1"},
        {"Frames", "999999,1", "Frames asks for 1000000 frames; a video holds at most 999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        // Each pass starts from a valid block, so the one key overwritten next is the only fault.
        videoParameters(QStringLiteral("counts.mp4"), QStringLiteral("2,1"), false);
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:KeyFrameVideoCMD:") + QLatin1String(c.key),
                                              QString::fromLatin1(c.value));
        std::unique_ptr<Cmd> command = createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
        ASSERT_TRUE(command);
        // The refusal must come while preparing; execute is never called here.
        EXPECT_FALSE(command->prepare(true));
        EXPECT_TRUE(command->getErrorMessage().startsWith(QLatin1String(c.error)))
            << command->getErrorMessage().toStdString();
        // No more than the three valid key frames may exist, whatever count was asked for. The
        // cast relies on the factory table, which creates a KeyFrameVideoCMD for this name.
        EXPECT_LT(static_cast<KeyFrameVideoCMD*>(command.get())->keyFrames.size(), 4u);
    }
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/counts_images")));
}

// Two limits apply to the number of key frames: the entries of the frame list and the keys in the
// settings. This list is long enough, so that the second limit has to refuse.
TEST_F(KeyFrameVideoCMDTest, MoreKeyFramesThanTheSettingsHoldKeysAreRefusedWithTheCount)
{
    // The frame list allows 40 key frames; the settings hold a dozen keys.
    QStringList ones;
    // 39 segments lie between 40 key frames.
    for (int i = 0; i < 39; ++i)
        ones << QStringLiteral("1");
    videoParameters(QStringLiteral("keys.mp4"), ones.join(QLatin1Char(',')), false);
    SettingsStore::instance().current.put(QStringLiteral("Emitrex:KeyFrameVideoCMD:NumKeyFrames"), 40);
    std::unique_ptr<Cmd> command = createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->prepare(true));
    // The message goes on with the number of keys, which is left open so that another key in
    // videoParameters does not break the test.
    EXPECT_TRUE(command->getErrorMessage().startsWith(
        QLatin1String("NumKeyFrames 40 is out of range: the settings hold ")))
        << command->getErrorMessage().toStdString();
    EXPECT_TRUE(static_cast<KeyFrameVideoCMD*>(command.get())->keyFrames.empty());
}

// Value lists are built per segment, so the memory needed depends on one segment's frames times
// its variables, and each segment is checked by itself.
TEST_F(KeyFrameVideoCMDTest, SegmentWhoseValueListsExceedTheMemoryIsRefused)
{
    const QVector<int> frames{1000, 10};
    // Three variables and the frame number, 1000 frames: 4000 values.
    const quint64 needed = 4000 * KeyFrameVideoCMD::bytesPerValue;
    QString error;
    // Exactly the needed amount is accepted and one byte less is refused in the next check, which
    // fixes the limit to the byte.
    EXPECT_TRUE(KeyFrameVideoCMD::segmentsFitInMemory(frames, 2, 3, needed, error)) << error.toStdString();
    EXPECT_FALSE(KeyFrameVideoCMD::segmentsFitInMemory(frames, 2, 3, needed - 1, error));
    EXPECT_TRUE(error.startsWith(QLatin1String("Frames entry 1 (1000 frames)"))) << error.toStdString();
    // One frame takes four values. With a byte missing for 1000 frames, the largest number that
    // still fits is 999.
    EXPECT_TRUE(error.contains(QLatin1String("at most 999 frames"))) << error.toStdString();
    // Only the segments of the key frames count.
    EXPECT_TRUE(KeyFrameVideoCMD::segmentsFitInMemory({10, 100000000}, 1, 3, needed, error));
}

// Follows a complete video from the settings to the encoded images, with the view, the image files
// and the encoder each showing the same six frames.
TEST_F(KeyFrameVideoCMDTest, RunSavesOneImagePerFrameWithItsInterpolatedViewAndEncodesThem)
{
    auto vg = std::make_unique<VG>();
    vg->resize(2, 2, 2);
    TS::instance().setVG(std::move(vg), 1e-6);
    Config::instance().setMode(true, false);
    useInterpolationMap({"Camera:HDG DOUBLE", "StructureShown BOOL", "File:TstFile FILE", "File:TufFile FILE"});
    fakeEncoder();
    // Four frames from 0 to 40 give 0, 10, 20, 30, and two from 40 to 10 give 40 and 25. The last
    // heading, 10, is never shown because a segment leaves out its end.
    videoParameters(QStringLiteral("turn.mp4"), QStringLiteral("4,2"), true);
    testing::LogCapture log;
    runVideo();
    // The log names each key frame's own mode; the later two give none and
    // take the first one's.
    EXPECT_TRUE(log.qtext().contains(QStringLiteral("1.) Frame Mode: Standard.\n")));
    EXPECT_TRUE(log.qtext().contains(QStringLiteral("2.) Frame Mode: .\n"))) << log.text();
    EXPECT_TRUE(log.qtext().contains(QStringLiteral("3.) Frame Mode: .\n")));

    EXPECT_EQ(views.shownHeadings, (QStringList{"0", "10", "20", "30", "40", "25"}));
    // The run may change the working folder to store its images, and it has to come back to the
    // project.
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(project));
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/turn_frame.inc")));
    // Six frames need one digit, and the images count from 0, unlike the encoder's frame files.
    const QStringList images = QDir(project + QStringLiteral("/turn_images")).entryList({"Frame*.png"}, QDir::Files);
    EXPECT_EQ(images, (QStringList{"Frame0.png", "Frame1.png", "Frame2.png", "Frame3.png", "Frame4.png", "Frame5.png"}));
    EXPECT_EQ(QImage(project + QStringLiteral("/turn_images/Frame3.png")).size(), QSize(8, 8));
    // The encoder saw the six images of the image folder.
    EXPECT_EQ(QString::fromUtf8(bytes(project + QStringLiteral("/turn.mp4"))).split('\n', Qt::SkipEmptyParts).size(), 6);

    // The folder video of the rotation-video command encoded them through
    // the dispatcher's "h264" script, in the order of the frames.
    const QStringList arguments = encoderArguments();
    ASSERT_TRUE(arguments.contains("-frames:v")) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments[arguments.indexOf("-frames:v") + 1], "6");
    // The encoder writes to a partial file that belongs to the video, not to the final name.
    EXPECT_TRUE(testing::isPartialOf(arguments.last(), project + QStringLiteral("/turn.mp4")))
        << arguments.last().toStdString();
    // Five times the headings 0, 10, 20, 30, 40, 25. The drop at the end would show a wrong order
    // of the frames.
    const int reds[] = {0, 50, 100, 150, 200, 125};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qRed(QImage(project + QStringLiteral("/encoded/%1.png").arg(i + 1, 6, 10, QLatin1Char('0'))).pixel(4, 4)),
                  reds[i])
            << i;
    // Its frame copies are gone; the frame images stay as asked.
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/turn_images/turn_MovieIndividualFrames")));
}

// The global flag must be set each time the view state is written, and the user's own value must
// be back after the video.
TEST_F(KeyFrameVideoCMDTest, WriteAllKeysFlagIsSetForTheRunAndGetsItsValueBack)
{
    structureInMemory();
    Config::instance().setMode(true, false);
    useInterpolationMap({"Camera:HDG DOUBLE", "File:TstFile FILE", "File:TufFile FILE"});
    fakeEncoder();
    // Applying a frame's view now clears the flag, so setting it once at the start would not be
    // enough for both the writes and the value at the end.
    views.clearsWriteAllKeys = true;
    // Both start values are tried: a run that simply left the flag off, or on, would pass with one
    // of them.
    for (const bool before : {false, true}) {
        writeAllViewKeys = before;
        views.writeAllKeysAtWrite.clear();
        videoParameters(QStringLiteral("flag%1.mp4").arg(int(before)), QStringLiteral("2,1"), true);
        runVideo();
        // all_of is true for an empty list, so without this line a run that wrote no state would
        // pass.
        ASSERT_FALSE(views.writeAllKeysAtWrite.isEmpty());
        EXPECT_TRUE(std::all_of(views.writeAllKeysAtWrite.begin(), views.writeAllKeysAtWrite.end(),
                                [](bool flag) { return flag; }))
            << before;
        // Applying the frames' views cleared it on the way.
        EXPECT_EQ(writeAllViewKeys, before);
    }
    // TearDown does not touch this flag, so it is switched off here for the tests that follow.
    writeAllViewKeys = false;
}

// With more than ten frames the order by name depends on the padding: without it Frame10 would
// come before Frame2.
TEST_F(KeyFrameVideoCMDTest, PaddedFrameNamesAreEncodedInFrameOrderAndRemovedUnlessKept)
{
    structureInMemory();
    Config::instance().setMode(true, false);
    useInterpolationMap({"Camera:HDG DOUBLE", "File:TstFile FILE", "File:TufFile FILE"});
    fakeEncoder();
    // Twelve frames: names of two digits, Frame00 to Frame11.
    videoParameters(QStringLiteral("long.mp4"), QStringLiteral("8,4"), false);
    runVideo();
    ASSERT_EQ(views.shownHeadings.size(), 12);
    const QStringList arguments = encoderArguments();
    ASSERT_TRUE(arguments.contains("-frames:v")) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments[arguments.indexOf("-frames:v") + 1], "12");
    // The expected red is computed from the recorded heading with the same rounding as in
    // FakeViews. That matters for halves: heading 32.5 gives 162.5 and rounds to 163.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(qRed(QImage(project + QStringLiteral("/encoded/%1.png").arg(i + 1, 6, 10, QLatin1Char('0'))).pixel(0, 0)),
                  int(std::lround(views.shownHeadings[i].toDouble() * 5.0)))
            << i;
    // The block asked not to keep the images, so they are gone, but only after the encoder has
    // made its copies.
    EXPECT_TRUE(QDir(project + QStringLiteral("/long_images")).entryList({"Frame*.png"}, QDir::Files).isEmpty());
    EXPECT_EQ(bytes(project + QStringLiteral("/long.mp4")).isEmpty(), false);
}

// The failure comes after all frames are rendered, so it must reach the caller as an error without
// throwing away the frames.
TEST_F(KeyFrameVideoCMDTest, MissingEncoderIsTheMovieErrorAndTheFramesStay)
{
    structureInMemory();
    // Collects the message boxes instead of showing them, so it must exist before the command
    // runs.
    testing::RecordedBoxes boxes;
    useInterpolationMap({"Camera:HDG DOUBLE", "File:TstFile FILE", "File:TufFile FILE"});
    withoutEncoder();
    videoParameters(QStringLiteral("none.mp4"), QStringLiteral("2,1"), false);
    // The failed encoding fails the command, with the box's text.
    std::unique_ptr<Cmd> command = createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
    ASSERT_TRUE(command);
    // A missing encoder is not noticed while preparing; the command is accepted and fails only in
    // its run.
    ASSERT_TRUE(command->prepare(true)) << command->getErrorMessage().toStdString();
    EXPECT_FALSE(command->execute());
    // Comparing the whole list also proves that the failure is reported once and not by each
    // command on the way.
    ASSERT_EQ(boxes.titles, QStringList{"Movie Error"});
    EXPECT_TRUE(boxes.texts[0].contains("the program 'ffmpeg' for script 'h264' is not installed"))
        << boxes.texts[0].toStdString();
    EXPECT_EQ(command->getErrorMessage(), boxes.texts[0]);
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/none.mp4")));
    // The run ends in the folder it started from, not in its image folder.
    EXPECT_EQ(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(project));
    // The project folder is kept apart from the working folder, so both have to be back.
    EXPECT_EQ(QDir::cleanPath(getProjectFolder()), QDir::cleanPath(project));
    // The frames were handed over: the encoder's copies of all three stay.
    EXPECT_EQ(QDir(project + QStringLiteral("/none_images/none_MovieIndividualFrames")).entryList(QDir::Files).size(), 3);
}

// The interpolation map may list properties unknown to this view. They must be dropped from the
// frame macro as well as from the value lists, or a variable would be left without values.
TEST_F(KeyFrameVideoCMDTest, PropertyNeitherViewNorKeyFrameHoldsTakesNoPart)
{
    structureInMemory();
    Config::instance().setMode(true, false);
    // The map lists more than this view writes.
    useInterpolationMap({"Camera:HDG DOUBLE", "Ghost:Spacing INT;3", "Ghost:Count INT", "File:TstFile FILE",
                         "File:TufFile FILE"});
    fakeEncoder();
    videoParameters(QStringLiteral("ghost.mp4"), QStringLiteral("2,1"), false);
    runVideo();
    // Two frames from 0 to 40 give 0 and 20; the single frame of the second segment shows its
    // start, 40.
    EXPECT_EQ(views.shownHeadings, (QStringList{"0", "20", "40"}));
    const QString macro = QString::fromUtf8(bytes(project + QStringLiteral("/ghost_frame.inc")));
    EXPECT_FALSE(macro.contains(QStringLiteral("Ghost"))) << macro.toStdString();
    EXPECT_TRUE(macro.contains(QStringLiteral("Name FileTstFile"))) << macro.toStdString();
    // The four are Number, the heading and the two file variables. The file variables stay
    // although this block names no file.
    EXPECT_TRUE(macro.contains(QStringLiteral("NumberOfVariables 4"))) << macro.toStdString();
}

// The frame macro is written before the queue is started, so its failure must leave no images and
// no video.
TEST_F(KeyFrameVideoCMDTest, UnwritableFrameMacroFailsBeforeAnythingRuns)
{
    structureInMemory();
    testing::RecordedBoxes boxes;
    useInterpolationMap({"Camera:HDG DOUBLE"});
    fakeEncoder();
    // A folder where the frame macro should go.
    ASSERT_TRUE(QDir().mkpath(project + QStringLiteral("/blocked_frame.inc")));
    videoParameters(QStringLiteral("blocked.mp4"), QStringLiteral("2,1"), false);
    std::unique_ptr<Cmd> command = createCmd(QStringLiteral("Emitrex:KeyFrameVideoCMD"));
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->prepare(true)) << command->getErrorMessage().toStdString();
    // The settings are valid, so preparing passes; writing the macro is part of the run.
    EXPECT_FALSE(command->execute());
    ASSERT_EQ(boxes.titles, QStringList{"Movie Creation Error"});
    EXPECT_FALSE(command->getErrorMessage().isEmpty());
    // The caller gets the same text as the box, so a run without anyone to read the box still
    // learns the reason.
    EXPECT_EQ(command->getErrorMessage(), boxes.texts[0]);
    // Nothing of the queue ran: no image folder, no video.
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/blocked_images")));
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/blocked.mp4")));
}

// The name of the loaded file outlives the structure. In the second pass it still equals the
// wanted file although the structure is gone, so comparing names alone would skip the loading.
TEST_F(KeyFrameVideoCMDTest, SecondVideoOfTheSameStructureLoadsItAgain)
{
    Config::instance().setMode(true, false);
    VG plates;
    // Three different sizes, none of them 2, so this structure cannot be mistaken for the small
    // grid of the other tests.
    plates.resize(3, 4, 5);
    VolumeFileTST writer(project + QStringLiteral("/plates.tst"));
    // The file has to exist before the first video; both runs read it through LoadForVideoCMD.
    ASSERT_TRUE(writer.writeStructure(plates, 1e-6));
    useInterpolationMap({"Camera:HDG DOUBLE", "File:TstFile FILE", "File:TufFile FILE"});
    fakeEncoder();
    for (const char* video : {"first.mp4", "second.mp4"}) {
        // Each video starts without a structure in memory, so the one found afterwards was loaded
        // by that run.
        TS::instance().deleteVG();
        videoParameters(QString::fromLatin1(video), QStringLiteral("2,1"), true);
        // Must follow videoParameters, which removes the whole block of the command first.
        SettingsStore::instance().current.put(QStringLiteral("Emitrex:KeyFrameVideoCMD:KeyFrame0:File:File:TstFile"),
                                              project + QStringLiteral("/plates.tst"));
        runVideo();
        // The pointer belongs to TS and ends with the next deleteVG, so it is fetched anew in each
        // pass.
        const VG* loaded = TS::instance().getVG();
        ASSERT_TRUE(loaded) << video;
        EXPECT_EQ(loaded->nz(), 5) << video;
        EXPECT_EQ(LoadForVideoCMD::loadedStructureFile(), project + QStringLiteral("/plates.tst"));
    }
}

}  // namespace
}  // namespace tessaro
