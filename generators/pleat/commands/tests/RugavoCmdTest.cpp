/*
 * Runs the pleat generator from settings text to finished structure and checks what each stage
 * leaves behind. Small key-value texts become maps that fill a command, whose lists, written text,
 * voxel counts, log messages and result files are then compared with hand-computed values. The
 * stages share the TS singleton: a run puts the grid, the objects and their material IDs there,
 * and the tests read them back from it. Expert settings go in first, then parameters, checks and
 * run, and a failing stage ends the sequence.
 */
#include "generators/pleat/commands/RugavoCmd.h"

#include "app/commands/tests/CmdTestSupport.h"
#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/SettingsStore.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

namespace tessaro {
namespace {

// Gives the tests a project to write into and connects the material lists with the TS singleton
// for the duration of one test. Its static helpers turn text into maps, maps into commands and
// commands back into text.
class RugavoCmdTest : public testing::DefaultsProjectTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first and is torn down last, so the host is installed only while
        // the project exists.
        DefaultsProjectTest::SetUp();
        ConstituentMaterialsHost::install(&TS::instance());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the host pointer is cleared before the base fixture goes.
        ConstituentMaterialsHost::install(nullptr);
        // The grid lives in a singleton and would otherwise still be there when the next test
        // starts.
        TS::instance().deleteVG();
        DefaultsProjectTest::TearDown();
    }

    // Parses settings text with one "Key value" pair per line and commas inside lists. A parse
    // error marks the test as failed, but the map is returned all the same and the test goes on.
    static SettingsMap map(const QString& text)
    {
        SettingsMap m;
        EXPECT_TRUE(m.readString(text)) << m.errorText().toStdString();
        return m;
    }

    // Gives the command's parameters as text, so that two commands can be compared with a single
    // string comparison.
    static QString written(RugavoCmd& cmd)
    {
        SettingsMap out;
        cmd.writeParameters(out);
        return out.toText(false, false);
    }

    // One layer of 5 voxels on folds of 20 voxels (v = 10 µm), 100 voxels
    // high and 4 deep, with 5 empty voxels below and above.
    static QString foldedLayer(double topLength)
    {
        // At 1e-5 degrees the walls are practically upright, so the middle line is two half
        // circles joined by vertical flanks, plus flats of PleatTopLength. The radii refer to this
        // middle line; readParameters turns 2e-4 into 2.25e-4 and 1.75e-4 for the profile, half
        // the thickness of 5e-5 each way.
        return QStringLiteral("ResultFileName pleat.tsr\nMaterialMode MaterialID\nMaterialIDMode MaterialIDPerMaterial\n"
                              "PleatMaterialID 1\nNumberLayers 1\nMediaThickness 5e-5\nPleatRadius1 2e-4\n"
                              "PleatRadius2 2e-4\nPleatOpeningAngle 1e-5\nPleatHeight 1e-3\nPleatDepth 4e-5\n"
                              "VoxelLength 1e-5\nInflowRegion 5e-5\nOutflowRegion 5e-5\nSaveOrientation true\n"
                              "PleatTopLength %1\n")
            .arg(topLength);
    }

    // Takes a command through the whole sequence. The && chain stops at the first stage that
    // fails, so false alone does not tell which one it was; getErrorMessage() helps there.
    static bool readCheckRun(RugavoCmd& cmd, const QString& text, bool density)
    {
        SettingsMap m = map(text);
        // SaveTsf is an expert key and is read from a map of its own, not from the parameter map.
        SettingsMap expert = map(density ? QStringLiteral("SaveTsf true\n") : QString());
        cmd.writeExpertDefaults(expert);
        return cmd.readParameters(m) && cmd.checkParameters() && cmd.checkPreconditions() && cmd.run();
    }
};

// Pairs of inner and outer mode in the same order as the names in the first test: 0 is a netting,
// 1 a weave and 2 no support. {2, 0} thus belongs to "None-OuterNetting".
const int kModes[9][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};

// Reads the default block of each mode pair, writes it, reads the result into a second command and
// writes again. Equal texts show that the conversions made on reading, such as the radii and
// angles, are undone on writing.
TEST_F(RugavoCmdTest, NineBuiltInBlocksReadWriteAndReadAgainToTheSameText)
{
    const char* names[9] = {"Rugavo:InnerNetting-OuterNetting", "Rugavo:InnerNetting-OuterWeave",
                            "Rugavo:InnerNetting-None",         "Rugavo:InnerWeave-OuterNetting",
                            "Rugavo:InnerWeave-OuterWeave",     "Rugavo:InnerWeave-None",
                            "Rugavo:None-OuterNetting",         "Rugavo:None-OuterWeave",
                            "Rugavo:None-None"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(names[i]);
        RugavoCmd cmd(kModes[i][0], kModes[i][1]);
        ASSERT_EQ(cmd.name(), QString::fromLatin1(names[i]));
        SettingsMap block = SettingsStore::instance().builtinDefaults;
        // With the prefix set, a short key such as PleatHeight is looked up under the command's
        // name, as in "Rugavo:None-None:PleatHeight".
        block.setPrefix(cmd.name());
        ASSERT_TRUE(block.contains(QStringLiteral("PleatHeight"))) << "built-in block";
        // Empties the error text, so that what it holds after readParameters comes from that call
        // alone.
        block.clearError();
        ASSERT_TRUE(cmd.readParameters(block));
        // "SaveOrientation" has no built-in value; the dialog writes it.
        EXPECT_EQ(block.errorText(), QStringLiteral("Key '") + cmd.name() + QStringLiteral(":SaveOrientation' not found.\n"))
            << "only keys of the block are read";
        EXPECT_TRUE(cmd.checkParameters());
        const QString once = written(cmd);
        RugavoCmd again(kModes[i][0], kModes[i][1]);
        SettingsMap reread = map(once);
        again.readParameters(reread);
        EXPECT_EQ(written(again), once);
        const int supports = int(cmd.hasInner()) + int(cmd.hasOuter());
        // Pore, layers, two wire materials per support and the overlap: two layers with one
        // support give 1 + 2 + 2 + 1 = 6 entries.
        EXPECT_EQ(cmd.materials.getMaterials().size(), std::size_t(1 + cmd.numberLayers + 2 * supports + 1));
        // The pitch list has one entry per support and is written as soon as either exists. In the
        // material keys below, the number at the end is the support, 1 inner and 2 outer, while
        // "InnerWire" names the wire within it.
        EXPECT_EQ(once.contains(QStringLiteral("InnerWirePitch")), supports > 0);
        EXPECT_EQ(once.contains(QStringLiteral("InnerWireMaterial1")), cmd.hasInner());
        EXPECT_EQ(once.contains(QStringLiteral("InnerWireMaterial2")), cmd.hasOuter());
        EXPECT_EQ(cmd.materials.getMaterials().back().solidName, QStringLiteral("Polyethylene (HDPE)")) << "overlap last";
        EXPECT_EQ(cmd.materials.getMaterials()[1].fluidName, QStringLiteral("Air")) << "pore fluid fills the media";
    }
}

// Checks how the ID lists are merged into one: pore 0, the layers, then both wires of the inner
// support, both of the outer one, and the overlap. In the first case the wire lists 5,6 and 7,8
// therefore interleave to 5, 7, 6, 8. The overlap ID comes out as the lowest one not yet used: 1,
// 1 and 3 in the three cases. A layer beyond the end of its list gets 0.
TEST_F(RugavoCmdTest, MaterialIdListsFollowTheReleaseAndTheSupports)
{
    struct Case
    {
        const char* label;
        // The two constructor modes and the release the map is read as.
        int inner, outer, release;
        const char* text;
        std::vector<std::int32_t> ids;
    } cases[] = {
        // Before 2015 the ID lists sit under the material keys; the modes are fixed.
        {"2013 map", 0, 0, Release2013,
         "MaterialMode Material\nMaterialIDMode MaterialIDPerObjectType\nNumberLayers 2\nPleatMaterial 3,4\n"
         "InnerWireMaterial 5,6\nOuterWireMaterial 7,8\n",
         {0, 3, 4, 5, 7, 6, 8, 1}},
        // The outer support alone takes entry 1 of the lists.
        {"outer only", 2, 0, Release2017,
         "MaterialMode MaterialID\nMaterialIDMode MaterialIDPerMaterial\nNumberLayers 1\nPleatMaterialID 2\n"
         "InnerWireMaterialID 9,4\nOuterWireMaterialID 9,5\n",
         {0, 2, 4, 5, 1}},
        {"no support, short list", 2, 2, Release2017,
         "MaterialMode MaterialID\nMaterialIDMode MaterialIDPerMaterial\nNumberLayers 3\nPleatMaterialID 1,2\n",
         {0, 1, 2, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RugavoCmd cmd(c.inner, c.outer);
        // Must come before readParameters, because the release decides which keys hold the IDs.
        cmd.setRelease(c.release);
        SettingsMap m = map(QString::fromLatin1(c.text));
        cmd.readParameters(m);
        EXPECT_EQ(cmd.materials.getMaterialIDs(), c.ids);
        if (!cmd.hasSupport()) {
            EXPECT_FALSE(m.errorText().contains(QStringLiteral("WireMaterial"))) << "no wire keys without a support";
        }
        EXPECT_EQ(cmd.materialMode, QStringLiteral("MaterialID"));
        // From 2015 on the mode is the one given, cut from the second line of the text after its
        // first space. The 2013 map asks for MaterialIDPerObjectType and still ends up with
        // MaterialIDPerMaterial.
        EXPECT_EQ(cmd.materialIDMode, c.release < Release2015 ? QStringLiteral("MaterialIDPerMaterial")
                                                               : QString::fromLatin1(c.text).section('\n', 1, 1).section(' ', 1));
    }
}

// Covers the values that readParameters changes or completes: short lists are filled with zeros,
// an opening angle of 0 becomes 1e-5 degrees, and the radii move by half the total thickness.
TEST_F(RugavoCmdTest, AnglesAndLayerListsAreNormalised)
{
    // Inner weave and outer netting, so one of the two angles is forced to 90 and the other is
    // kept.
    RugavoCmd cmd(1, 0);
    SettingsMap m = map(QStringLiteral("MaterialMode MaterialID\nMaterialIDMode MaterialIDPerMaterial\n"
                                       "PleatOpeningAngle 0\nNumberLayers 3\nMediaThickness 1e-4,2e-4\n"
                                       "PleatRadius1 5e-4\nPleatRadius2 4e-4\nAngle 60,60\nInnerWirePitch 1e-3\n"));
    cmd.readParameters(m);
    EXPECT_EQ(cmd.thicknesses, (std::vector<double>{1e-4, 2e-4, 0.0}));
    EXPECT_DOUBLE_EQ(cmd.totalThickness, 3e-4);
    // The total of 3e-4 shifts the radii by 1.5e-4 in opposite directions, to 6.5e-4 at the bottom
    // and 2.5e-4 at the top.
    EXPECT_DOUBLE_EQ(cmd.r1, 5e-4 + 1.5e-4);
    EXPECT_DOUBLE_EQ(cmd.r2, 4e-4 - 1.5e-4);
    EXPECT_EQ(cmd.angle, (std::vector<double>{90.0, 60.0})) << "a weave crosses at right angles";
    EXPECT_EQ(cmd.innerWirePitch, (std::vector<double>{1e-3, 0.0}));
    EXPECT_EQ(cmd.weaveType, (std::vector<std::int32_t>{0, 0}));
    SettingsMap out;
    cmd.writeParameters(out);
    EXPECT_EQ(out.getString(QStringLiteral("PleatOpeningAngle")), QStringLiteral("1e-05"));
    // Writing takes the shift off again, so the map gets back the 5e-4 it was read with.
    EXPECT_EQ(out.getString(QStringLiteral("PleatRadius1")), QStringLiteral("0.0005"));
}

// An unknown mode gets through reading and is refused by checkParameters. Each text has one wrong
// mode, so the message belongs to that key.
TEST_F(RugavoCmdTest, ChecksRefuseUnknownMaterialModes)
{
    struct Case
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"MaterialMode Colour\nMaterialIDMode MaterialIDPerMaterial\n",
         "The 'MaterialMode' must be 'Material' or 'MaterialID'."},
        {"MaterialMode MaterialID\nMaterialIDMode PerKind\n",
         "The 'MaterialIDMode' must be 'MaterialIDPerObjectType' or 'MaterialIDPerMaterial'."},
    };
    for (const Case& c : cases) {
        RugavoCmd cmd(2, 2);
        SettingsMap m = map(QString::fromLatin1(c.text));
        cmd.readParameters(m);
        EXPECT_FALSE(cmd.checkParameters());
        EXPECT_EQ(cmd.getErrorMessage(), QString::fromLatin1(c.message));
    }
}

// The header text of a TUF file and the size of what follows it.
struct TufHeader
{
    QString text;
    // Stays -1 if the file cannot be opened or has no HeaderLength line, which no expected size
    // can match.
    qint64 dataBytes = -1;
    QByteArray data;
};

// Splits a file into its text header, which ends at the first zero byte, and the binary data,
// which starts at the offset given by HeaderLength. The two need not meet, so the data is not
// looked for right behind the zero byte.
TufHeader readTuf(const QString& path)
{
    TufHeader h;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return h;
    const QByteArray all = f.readAll();
    const int end = all.indexOf('\0');
    h.text = QString::fromUtf8(all.left(end));
    const QStringList lines = h.text.split('\n');
    for (const QString& line : lines) {
        const QStringList parts = line.simplified().split(' ');
        if (parts.size() == 2 && parts[0] == QLatin1String("HeaderLength")) {
            const int length = parts[1].toInt();
            h.dataBytes = all.size() - length;
            h.data = all.mid(length);
        }
    }
    return h;
}

// Looks for a line that is exactly this key and value once runs of blanks are collapsed. Comparing
// whole lines keeps "Nx 8" from matching "Nx 80".
bool hasLine(const QString& text, const QString& key, const QString& value)
{
    for (const QString& line : text.split('\n')) {
        const QString s = line.simplified();
        if (s == key + QLatin1Char(' ') + value)
            return true;
    }
    return false;
}

// Compares a run with the geometry worked out by hand, without flats and with flats of 1e-4, and
// then reads both result files byte by byte.
TEST_F(RugavoCmdTest, FoldedLayerHasTheVolumeOfItsMiddleLineAndWritesBothFiles)
{
    const double v = 1e-5, t = 5e-5, depth = 4e-5, H = 1e-3, R = 2e-4;
    for (double L : {0.0, 1e-4}) {
        SCOPED_TRACE(L);
        RugavoCmd cmd(2, 2);
        ASSERT_TRUE(readCheckRun(cmd, foldedLayer(L), true)) << cmd.getErrorMessage().toStdString();
        // One period holds two folds of width 2R and two flats: 2 * 4e-4 / 1e-5 = 80 voxels for L
        // = 0, and 100 for L = 1e-4.
        EXPECT_EQ(cmd.NX, std::lround(2 * (2 * R + L) / v));
        EXPECT_EQ(cmd.NY, 4);
        // Height plus the inflow and outflow regions: 1e-3 + 5e-5 + 5e-5 is 110 voxels.
        EXPECT_EQ(cmd.NZ, 110);
        const VG& vg = *TS::instance().getVG();
        // Length of the middle line times thickness and depth. For L = 0 the flanks give 1.1e-3
        // and the two half circles about 1.257e-3, which makes some 4713 voxels; the tolerance of
        // 3 % allows for the voxel steps.
        const double expected = t * depth * (2 * L + 2 * (H - t - 2 * R) + M_PI * 2 * R);
        EXPECT_NEAR(vg.voxelCount(1) * v * v * v / expected, 1.0, 0.03);
        EXPECT_EQ(vg.voxelCount(0) + vg.voxelCount(1), std::uint64_t(vg.size())) << "one medium ID";
        EXPECT_EQ(TS::instance().getTADObjects().size(), 1u);
        EXPECT_EQ(TS::instance().getTADMaterialIDs(), (std::vector<int>{1}));
        EXPECT_EQ(TS::instance().getTADState(), 0);

        const std::size_t n = std::size_t(cmd.NX) * 4 * 110;
        const TufHeader tof = readTuf(project + QStringLiteral("/pleat/pleat.tof"));
        const TufHeader tsf = readTuf(project + QStringLiteral("/pleat/pleat.tsf"));
        // Three 4-byte floats per voxel for the angles, against one for the density: 422400 and
        // 140800 bytes for the 35200 voxels at L = 0.
        EXPECT_EQ(tof.dataBytes, qint64(12 * n));
        EXPECT_EQ(tsf.dataBytes, qint64(4 * n));
        const QString nx = QString::number(cmd.NX);
        for (const TufHeader* h : {&tof, &tsf}) {
            EXPECT_TRUE(hasLine(h->text, QStringLiteral("Nx"), nx));
            EXPECT_TRUE(hasLine(h->text, QStringLiteral("Ny"), QStringLiteral("4")));
            EXPECT_TRUE(hasLine(h->text, QStringLiteral("Nz"), QStringLiteral("110")));
            EXPECT_TRUE(hasLine(h->text, QStringLiteral("VoxelLength"), QStringLiteral("1e-05")));
            EXPECT_TRUE(hasLine(h->text, QStringLiteral("NumberOfImages"), QStringLiteral("1")));
        }
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("TufVersion"), QStringLiteral("tof1")));
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("EntriesOfImages"), QStringLiteral("3")));
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("Image1:Names"), QStringLiteral("Phi,Theta,Psi")));
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("Image1:Meaning"), QStringLiteral("orientation")));
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("Image1:Types"), QStringLiteral("float,float,float")));
        EXPECT_TRUE(hasLine(tof.text, QStringLiteral("Image1:Grids"), QStringLiteral("center,center,center")));
        EXPECT_TRUE(hasLine(tsf.text, QStringLiteral("TufVersion"), QStringLiteral("tsf1")));
        EXPECT_TRUE(hasLine(tsf.text, QStringLiteral("NamesOfImages"), QStringLiteral("Density")));
        EXPECT_TRUE(hasLine(tsf.text, QStringLiteral("Image1:Units"), QStringLiteral("1")));
        EXPECT_TRUE(hasLine(tsf.text, QStringLiteral("Image1:Grids"), QStringLiteral("center")));
        EXPECT_FALSE(tsf.text.contains(QStringLiteral("Meaning")));

        // Density: 0 outside the medium, and 1 on the bottom fold's middle
        // line (radius R about the fold centre at x = 0, z = inflow + r1).
        ASSERT_EQ(tsf.dataBytes, qint64(4 * n));
        std::vector<float> density(n);
        std::memcpy(density.data(), tsf.data.constData(), 4 * n);
        int onLine = 0;
        std::uint64_t inside = 0;
        const double zc = 5e-5 + R + t / 2;
        for (int z = 0; z < 110; ++z)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < cmd.NX; ++x) {
                    // x runs fastest, then y, then z.
                    const float d = density[std::size_t(x) + std::size_t(cmd.NX) * (y + 4 * std::size_t(z))];
                    inside += d != 0.0f;
                    const double r = std::hypot((x + 0.5) * v, (z + 0.5) * v - zc);
                    // Picks voxels within half a voxel of the bottom arc, below the fold centre.
                    // This is done for L = 0 alone, where the centre lies at x = 0 and the grid
                    // starts with the rising quarter of the arc.
                    if (L == 0.0 && (z + 0.5) * v < zc && std::abs(r - R) < 0.5 * v && d != 0.0f) {
                        ++onLine;
                        EXPECT_NEAR(d, 1.0, 0.1) << x << " " << z;
                    }
                }
        EXPECT_EQ(inside, vg.voxelCount(1)) << "the layer's voxels carry a density";
        if (L == 0.0) {
            // Without this count the density check would also pass if the loop had found no voxel
            // on the line.
            EXPECT_GT(onLine, 20);
        }
    }
}

// Keeps the log messages in the order they arrive, so that a test can count them after the run.
struct Collector : ILogCall
{
    void call(const char* text) override { texts.append(QString::fromUtf8(text)); }
    QStringList texts;
};

// A bottom radius of 1e-5 is less than half the thickness of 2.5e-5, so the density turns negative
// in part of the layer. The run still succeeds, with one message for all affected voxels together.
TEST_F(RugavoCmdTest, NegativeDensityWarnsOnceWithTheVoxelCount)
{
    Collector collector;
    const int id = addLogCallback(&collector);
    setLogCallbacksEnabled(true);
    RugavoCmd cmd(2, 2);
    QString text = foldedLayer(0.0);
    text.replace(QStringLiteral("PleatRadius1 2e-4"), QStringLiteral("PleatRadius1 1e-5"));
    const bool ok = readCheckRun(cmd, text, true);
    // The collector is a local object, so it is unregistered before the ASSERT below, which leaves
    // the function at once when it fails.
    setLogCallbacksEnabled(false);
    removeLogCallback(id);
    ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
    const QStringList warnings = collector.texts.filter(QStringLiteral("Density <0, please make sure R > d/2!"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral(" voxels)")));
}

// A file that cannot be written makes the run return false.
TEST_F(RugavoCmdTest, UnwritableOrientationFileFailsTheRun)
{
    // A folder where the file should go: the container cannot put it there.
    QDir().mkpath(project + QStringLiteral("/pleat/pleat.tof"));
    RugavoCmd cmd(2, 2);
    EXPECT_FALSE(readCheckRun(cmd, foldedLayer(0.0), false));
    // Other stages could also return false, so the file name in the message ties the failure to
    // the orientation file.
    EXPECT_TRUE(cmd.getErrorMessage().contains(QStringLiteral("pleat.tof"))) << cmd.getErrorMessage().toStdString();
}

// Checks the order of objects, which is layer, inner wires, outer wires, and that their IDs come
// from the right list entries. InnerWireMaterialID 2,4 and OuterWireMaterialID 3,5 give the inner
// support 2 and 3 and the outer one 4 and 5.
TEST_F(RugavoCmdTest, SupportWiresFollowTheLayersWithTheirOwnIds)
{
    // The built-in netting and weave on a coarse grid, IDs given.
    RugavoCmd cmd(0, 1);
    SettingsMap block = SettingsStore::instance().builtinDefaults;
    block.setPrefix(cmd.name());
    block.put(QStringLiteral("VoxelLength"), 1e-4);
    block.put(QStringLiteral("MaterialMode"), QStringLiteral("MaterialID"));
    block.put(QStringLiteral("PleatMaterialID"), std::vector<std::int32_t>{1});
    block.put(QStringLiteral("InnerWireMaterialID"), std::vector<std::int32_t>{2, 4});
    block.put(QStringLiteral("OuterWireMaterialID"), std::vector<std::int32_t>{3, 5});
    block.put(QStringLiteral("SaveOrientation"), false);
    ASSERT_TRUE(cmd.readParameters(block) && cmd.checkParameters() && cmd.run()) << cmd.getErrorMessage().toStdString();
    const std::vector<int> ids = TS::instance().getTADMaterialIDs();
    ASSERT_GT(ids.size(), 3u);
    EXPECT_EQ(ids.front(), 1) << "the layer first";
    // Inner netting wires (2, 3) before the outer weave's (4, 5).
    std::size_t i = 1;
    // Walks over the run of inner support wires; i stops at the first object that is not one of
    // them.
    while (i < ids.size() && (ids[i] == 2 || ids[i] == 3))
        ++i;
    EXPECT_GT(i, 1u);
    std::size_t j = i;
    while (j < ids.size() && (ids[j] == 4 || ids[j] == 5))
        ++j;
    EXPECT_GT(j, i);
    // Reaching the end shows that the two supports are not mixed and that no further object
    // follows.
    EXPECT_EQ(j, ids.size());
    const VG& vg = *TS::instance().getVG();
    // An ID without voxels would mean that its objects were lost on the grid or covered entirely
    // by others.
    for (int id = 1; id <= 5; ++id)
        EXPECT_GT(vg.voxelCount(id), 0u) << id;
    EXPECT_FALSE(QFile::exists(project + QStringLiteral("/pleat/pleat.tof")));
}

// Layers without thickness get no object; a medium without any thickness
// writes no orientation file. The warnings name the whole medium once and
// each thin layer once, and the run goes on.
TEST_F(RugavoCmdTest, ThinLayersWarnAndZeroLayersGetNoObject)
{
    struct Case
    {
        const char* thicknesses;
        std::size_t objects;
        // The expected counts follow from v = 1e-5. A thickness list of 5e-5 gives layers of 5e-5
        // and 0: the medium exceeds 2e-5 and stays quiet, while the zero layer warns. With 0,0 the
        // medium warns once and both layers do.
        int mediumWarnings, layerWarnings;
        bool orientationFile;
    } cases[] = {
        {"5e-5", 1, 0, 1, true},  // the second layer is missing from the list
        {"0,0", 0, 1, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thicknesses);
        // The first case writes this file and the second expects none, so a leftover would make
        // the second one fail.
        QFile::remove(project + QStringLiteral("/pleat/pleat.tof"));
        QString text = foldedLayer(0.0);
        text.replace(QStringLiteral("NumberLayers 1\nMediaThickness 5e-5"),
                     QStringLiteral("NumberLayers 2\nMediaThickness ") + QString::fromLatin1(c.thicknesses));
        text.replace(QStringLiteral("PleatMaterialID 1"), QStringLiteral("PleatMaterialID 1,2"));
        Collector collector;
        const int id = addLogCallback(&collector);
        setLogCallbacksEnabled(true);
        RugavoCmd cmd(2, 2);
        const bool ok = readCheckRun(cmd, text, false);
        // As above, the local collector has to be unregistered before an ASSERT can leave the
        // function.
        setLogCallbacksEnabled(false);
        removeLogCallback(id);
        ASSERT_TRUE(ok) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(TS::instance().getTADObjects().size(), c.objects);
        const QString all = collector.texts.join(QString());
        EXPECT_EQ(all.count(QStringLiteral("A pleat media thickness smaller than two times the voxel length may lead "
                                           "to artifacts in the geometry.")),
                  c.mediumWarnings);
        EXPECT_EQ(all.count(QStringLiteral("A pleat medium layer thickness <= than the voxel length may lead to "
                                           "artifacts in the geometry.")),
                  c.layerWarnings);
        EXPECT_EQ(QFile::exists(project + QStringLiteral("/pleat/pleat.tof")), c.orientationFile);
    }
}

}  // namespace
}  // namespace tessaro
