/*
 * Drives StipavoBinsCmd at three depths: reading, checking and writing parameters; writing the
 * distribution and deck files; and full runs that install a structure in TS and leave a result
 * file. Constructor argument 0 packs spheres and 1 piles them, while PackFromFile 1 takes the
 * spheres of an earlier result and 2 restarts the packer from it. Tests start from a valid
 * parameter map and override single keys. Runs share the project folder and the TS singleton, so a
 * later run in the same test meets what an earlier one left. Tests that start the packer are
 * skipped where its program is absent.
 */
#include "generators/external/commands/StipavoBinsCmd.h"

#include "generators/external/commands/tests/ExternalGeneratorCmdTest.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/MessageBox.h"
#include "core/startup/tests/LogCapture.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterial.h"
#include "structure/materials/ConstituentMaterialsHost.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tessaro {
namespace {

// The helpers are static and keep no state. They give valid input and read back the two outcomes
// of a run, the result file and the voxel grid.
class StipavoBinsCmdTest : public testing::ExternalGeneratorCmdTest
{
protected:
    // Equal spheres by material ID, the current release.
    static SettingsMap packing(int balls, double diameter, int n, double h)
    {
        // The box is a cube with edge n * h: packing(40, 1e-3, 40, 1e-4) asks for 40 spheres of 1
        // mm in a box of 4 mm. Put a key again to override it for one test.
        SettingsMap map;
        map.put("ResultFileName", "Pack.tsr");
        map.put("NumberOfBalls", balls);
        map.put("NumberOfMaxSteps", 100000);
        map.put("MaximalTime", 0.01);
        map.put("PackingDensity", 0.3);
        map.put("RandomSeed", 3);
        map.put("SphereDrawType", 1);
        map.put("MaterialMode", "MaterialID");
        map.put("MaterialIDMode", "MaterialIDPerObjectType");
        map.put("NX", n);
        map.put("NY", n);
        map.put("NZ", n);
        map.put("VoxelLength", h);
        // The three SizeDistribution lists run in parallel, entry i of each describing one sphere
        // type. A test that adds a type has to replace all three, or checkPreconditions rejects
        // the lengths.
        map.put("SizeDistribution:Probability", std::vector<double>{1.0});
        map.put("SizeDistribution:Diameter", std::vector<double>{diameter});
        map.put("SizeDistribution:MaterialIDs", std::vector<std::int32_t>{1});
        return map;
    }

    // The lines between "<ResultMap>" and "</ResultMap>" of a result file.
    static QString resultMap(const QString& path)
    {
        const QString text = QString::fromUtf8(bytes(path));
        const qsizetype begin = text.indexOf("<ResultMap>");
        const qsizetype end = text.indexOf("</ResultMap>");
        // A missing or misplaced tag gives an empty string, on which the positive matches in the
        // tests fail. The opening tag stays in the returned text.
        return begin < 0 || end < begin ? QString() : text.mid(begin, end - begin);
    }
    // Share of voxels with a material ID other than 0, whatever that ID is. An empty grid would
    // divide by zero, so callers pass the grid of a finished run.
    static double solidFraction(const VG& vg)
    {
        std::int64_t solid = 0;
        for (int z = 0; z < vg.nz(); ++z)
            for (int y = 0; y < vg.ny(); ++y)
                for (int x = 0; x < vg.nx(); ++x)
                    solid += vg.get(x, y, z) != 0;
        // The product is formed in double because nx * ny * nz can exceed the range of int on
        // large grids.
        return double(solid) / (double(vg.nx()) * vg.ny() * vg.nz());
    }
};

TEST_F(StipavoBinsCmdTest, SizeDistributionHoldsTheDrawnNumbersWithTheirMaterialIDs)
{
    // Volume weights 1:1 for diameters 2:1 give count shares 1/9 and 8/9.
    SettingsMap map = packing(9, 2e-4, 20, 1e-4);
    // With this switch the probabilities are volume shares. A sphere of twice the diameter has
    // eight times the volume, so the counts relate as 0.5/8 to 0.5/1, or 1 to 8, and nine balls
    // split without a remainder.
    map.put("ProbabilityMode", true);
    map.put("SizeDistribution:Probability", std::vector<double>{0.5, 0.5});
    map.put("SizeDistribution:Diameter", std::vector<double>{2e-4, 1e-4});
    map.put("SizeDistribution:MaterialIDs", std::vector<std::int32_t>{3, 5});
    StipavoBinsCmd cmd(0);
    ASSERT_TRUE(cmd.readParameters(map));
    ASSERT_TRUE(cmd.writeSizeDistribution(project + "/dist"));
    // A line holds diameter, count and material ID. The diameter is printed with 20 significant
    // digits, which shows the nearest double to 2e-4 rather than the decimal number, so the
    // comparison depends on that exact format. The method adds the .tsd ending to the name it is
    // given.
    EXPECT_EQ(bytes(project + "/dist.tsd"), QByteArray("0.00020000000000000000958 1 3\n"
                                                       "0.00010000000000000000479 8 5\n"));
    // A folder in the file's place: false, no file.
    QDir().mkpath(project + "/taken.tsd");
    EXPECT_FALSE(cmd.writeSizeDistribution(project + "/taken"));
}

TEST_F(StipavoBinsCmdTest, DeckCarriesModeMaterialsAndAbsoluteRestartFiles)
{
    // PackFromFile 2 makes this a restart. The plain map further down leaves the key out and has
    // to give a deck without one.
    SettingsMap map = packing(50, 1e-4, 20, 1e-5);
    map.put("PackFromFile", 2);
    map.put("RestartFileName", "Pack1.tsr");
    StipavoBinsCmd cmd(0);
    ASSERT_TRUE(cmd.readParameters(map));
    EXPECT_TRUE(cmd.restart);
    // The result name Pack1.tsr stands for a folder Pack1 beside it, which holds Pack1.tad and
    // restart.txt. Both paths are still relative to the current folder at this point.
    EXPECT_EQ(cmd.restartTadFile, "./Pack1/Pack1.tad");
    EXPECT_EQ(cmd.restartTxtFile, "./Pack1/restart.txt");
    // The run makes them absolute before it leaves the project folder; the
    // deck only writes what it is given.
    cmd.restartTadFile = QFileInfo(cmd.restartTadFile).absoluteFilePath();
    // absoluteFilePath resolves against the current folder, so the paths expected below hold only
    // while the project folder is current.
    cmd.restartTxtFile = QFileInfo(cmd.restartTxtFile).absoluteFilePath();
    ASSERT_TRUE(cmd.writeDeck(project + "/deck", 11)) << cmd.getErrorMessage().toStdString();
    const QString text = QString::fromUtf8(bytes(project + "/deck.pde"));
    // Matches a whole deck line: leading spaces, key, at least one space, value, line end. The
    // closing newline keeps the value 1 from matching 11, and escaping keeps the dots in paths
    // literal.
    const auto has = [&text](const QString& key, const QString& value) {
        return text.contains(QRegularExpression("(^|\n) *" + key + " +" + QRegularExpression::escape(value) + "\n"));
    };
    EXPECT_TRUE(has("PackMode", "0")) << text.toStdString();
    EXPECT_TRUE(has("Structure", "SpherePacking"));
    EXPECT_TRUE(has("SphereVolumeDistribution", project + "/deck.tsd"));
    EXPECT_TRUE(has("SolutionOutputFile", project + "/deck"));
    // The seed comes from the second argument of writeDeck, not from the RandomSeed of 3 in the
    // map.
    EXPECT_TRUE(has("RandomSeed", "11"));
    EXPECT_TRUE(has("NumberOfBalls", "50"));
    EXPECT_TRUE(has("VoxelLength", "1e-05"));
    // The deck holds a plain switch: PackFromFile 2 in the map turns into 1 here.
    EXPECT_TRUE(has("RestartFromFile", "1"));
    EXPECT_TRUE(has("RestartTADFileName", QDir(project).absolutePath() + "/Pack1/Pack1.tad"));
    EXPECT_TRUE(has("RestartTXTFileName", QDir(project).absolutePath() + "/Pack1/restart.txt"));
    // The revision is matched as digits alone, so the test does not depend on one build number.
    EXPECT_TRUE(text.contains(QRegularExpression("FileComment +by +Stipavo, Tessaro 2017, Revision: \\d+\\.\n"))) << text.toStdString();
    // Sixteen material records by ID in tagged blocks.
    EXPECT_TRUE(text.contains("<ConstituentMaterial>"));
    EXPECT_TRUE(text.contains("<Material00>"));
    EXPECT_TRUE(text.contains("<Material15>"));

    // The same parameters through a piling command: only the constructor argument makes PackMode
    // 1, and without PackFromFile the restart switch is 0.
    StipavoBinsCmd piling(1);
    SettingsMap plain = packing(50, 1e-4, 20, 1e-5);
    ASSERT_TRUE(piling.readParameters(plain));
    EXPECT_EQ(piling.name(), "Psammel:PileSpheres");
    ASSERT_TRUE(piling.writeDeck(project + "/pile", 1));
    const QString pile = QString::fromUtf8(bytes(project + "/pile.pde"));
    EXPECT_TRUE(pile.contains(QRegularExpression("(^|\n) *PackMode +1\n")));
    EXPECT_TRUE(pile.contains(QRegularExpression("(^|\n) *RestartFromFile +0\n")));
}

TEST_F(StipavoBinsCmdTest, ChecksListLengthsAndThePiledSphereSize)
{
    // One parameter set and its expected verdict. The message is compared as a prefix and only for
    // cases that fail, so it may stop before the end of the full text.
    struct Case
    {
        int mode;
        std::vector<double> probabilities;
        std::vector<double> diameters;
        bool passes;
        const char* message;
    };
    const Case cases[] = {
        {0, {0.5, 0.5}, {1e-4, 2e-4, 3e-4}, false, "The number of probabilities, diameters and sphere materials"},
        {1, {1.0}, {0.01}, true, ""},
        {1, {1.0}, {0.0100001}, false, "The largest sphere diameter (0.0100001 m) is not allowed to be larger "
                                       "than the domain size in x- or y-direction (0.01 m)."},
        // A type that is not drawn is not measured.
        {1, {1.0, 0.0}, {0.005, 0.0}, true, ""},
        {1, {1.0, 0.5}, {0.005, 0.0}, false, "All aphere diameters must be positive."},
        // Packing has no size limit.
        {0, {1.0}, {0.02}, true, ""},
    };
    for (const Case& c : cases) {
        SettingsMap map = packing(10, 1e-4, 100, 1e-4);
        // NX 175 makes the box 0.0175 m long in x but leaves 0.01 m in y, so the shorter side sets
        // the limit. A diameter of exactly 0.01 m passes and 0.0100001 m fails.
        map.put("NX", 175);
        map.put("SizeDistribution:Probability", c.probabilities);
        map.put("SizeDistribution:Diameter", c.diameters);
        // The material list follows the probabilities in length, so the first case fails through
        // its third diameter alone.
        map.put("SizeDistribution:MaterialIDs", std::vector<std::int32_t>(c.probabilities.size(), 1));
        StipavoBinsCmd cmd(c.mode);
        // Reading accepts lists of unequal length; the verdict falls in checkPreconditions, which
        // is why this is an assertion for failing cases too.
        ASSERT_TRUE(cmd.readParameters(map));
        EXPECT_EQ(cmd.checkPreconditions(), c.passes) << c.message << cmd.getErrorMessage().toStdString();
        if (!c.passes) {
            EXPECT_TRUE(cmd.getErrorMessage().startsWith(c.message)) << cmd.getErrorMessage().toStdString();
        }
    }
}

TEST_F(StipavoBinsCmdTest, ReadsOlderReleasesAndWritesTheCurrentKeys)
{
    // Uses key names of an older release: UseProbabilityAsVolumeFraction arrives in
    // probabilityMode, RestartResultFileName in restartFileName, and SizeDistribution:Material in
    // the material IDs.
    SettingsMap old;
    old.put("ResultFileName", "Old.tsr");
    old.put("UseProbabilityAsVolumeFraction", true);
    old.put("RestartResultFileName", "C:/proj/Pack1.tsr");
    old.put("PackFromFile", 1);
    old.put("NumberOfBalls", 12);
    old.put("SizeDistribution:Probability", std::vector<double>{0.25, 0.75});
    old.put("SizeDistribution:Diameter", std::vector<double>{1e-4, 2e-4});
    old.put("SizeDistribution:Material", std::vector<std::int32_t>{2, 4});
    StipavoBinsCmd cmd(0);
    // The release has to be set before reading, since it governs how the map is understood.
    cmd.setRelease(Release2013);
    ASSERT_TRUE(cmd.readParameters(old));
    EXPECT_EQ(cmd.getResultFileName(), "Old.tsr");
    EXPECT_TRUE(cmd.probabilityMode);
    // The old map has neither mode key, so both values here are filled in by the command.
    EXPECT_EQ(cmd.materialMode, "MaterialID");
    EXPECT_EQ(cmd.materialIDMode, "MaterialIDPerMaterial");
    // PackFromFile 1 fills packingFile and leaves restart false, unlike value 2, which sets the
    // restart paths. C:/proj/Pack1.tsr becomes C:/proj/Pack1/Pack1.tad by the folder rule also
    // used for restarts.
    EXPECT_EQ(cmd.packingFile, "C:/proj/Pack1/Pack1.tad");
    EXPECT_FALSE(cmd.restart);
    // ID 0 belongs to the matrix material and comes first; the IDs of the sphere types follow.
    EXPECT_EQ(cmd.materials.getMaterialIDs(), (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_TRUE(cmd.checkPreconditions()) << cmd.getErrorMessage().toStdString();

    SettingsMap written;
    ASSERT_TRUE(cmd.writeParameters(written));
    // Switches are stored as the integers the dialog writes.
    for (const char* key : {"AnalyzeContacts", "AnalyzeCniContacts", "SaveTpcFile", "ProbabilityMode", "Gravity",
                            "TrajectoriesFile", "RandomStart", "ForceControl"})
        EXPECT_EQ(written.getString(key), key == std::string("ProbabilityMode") ? "1" : "0") << key;
    // No setRelease on this command: the written map has to be readable under the current key
    // names, although its values came from an old one.
    StipavoBinsCmd again(0);
    ASSERT_TRUE(again.readParameters(written));
    EXPECT_EQ(again.getResultFileName(), "Old.tsr");
    EXPECT_TRUE(again.probabilityMode);
    // What is written is the name as entered, not the .tad path derived from it, so a second
    // reading can derive the path afresh.
    EXPECT_EQ(again.restartFileName, "C:/proj/Pack1.tsr");
    EXPECT_EQ(again.numberOfBalls, 12);
    EXPECT_EQ(again.diameters, (std::vector<double>{1e-4, 2e-4}));
    EXPECT_EQ(again.materials.getMaterialIDs(), (std::vector<std::int32_t>{0, 2, 4}));
}

TEST_F(StipavoBinsCmdTest, ManualMaterialsShareAnIDFromTheCurrentReleaseOn)
{
    SettingsMap map = packing(10, 1e-4, 20, 1e-5);
    map.put("MaterialMode", "Material");
    map.put("MaterialIDMode", "MaterialIDPerMaterial");
    map.put("SizeDistribution:Probability", std::vector<double>{0.5, 0.5});
    map.put("SizeDistribution:Diameter", std::vector<double>{1e-4, 2e-4});
    ConstituentMaterial manual;
    manual.setManualSolid();
    // push puts the following writes under SizeDistribution, beside the other lists. The matching
    // pop must come before MatrixMaterial is written, which belongs at the top level.
    map.push("SizeDistribution");
    manual.write(map, "Material1");
    manual.write(map, "Material2");
    map.pop("SizeDistribution");
    ConstituentMaterial air;
    air.makeFluid("Air");
    air.write(map, "MatrixMaterial");
    // Both sphere types carry the same manual material. Release2015 still numbers them 1 and 2,
    // while Release2017 gives equal materials one shared ID. The matrix keeps ID 0 in both.
    const struct
    {
        int release;
        std::vector<std::int32_t> ids;
    } cases[] = {{Release2015, {0, 1, 2}}, {Release2017, {0, 1, 1}}};
    for (const auto& c : cases) {
        StipavoBinsCmd cmd(0);
        cmd.setRelease(c.release);
        // Each release reads its own copy, so the second case starts from the same map whatever
        // the first reading did to it.
        SettingsMap copy = map;
        ASSERT_TRUE(cmd.readParameters(copy));
        EXPECT_EQ(cmd.materials.getMaterialIDs(), c.ids) << c.release;
        EXPECT_EQ(cmd.materials.getMaterials()[0].fluidName, "Air");
    }
}

TEST_F(StipavoBinsCmdTest, RediscretizingScalesTheVoxelLengthByNXWithoutThePacker)
{
    // An earlier result Pack1.tsr: its objects in Pack1/Pack1.tad, 300 voxels
    // of 1e-6 m along x; no result.txt exists, none may be read.
    put(project + "/Pack1/Pack1.tad", "NumberOfObjects 1\n"
                                      "World:NX 300\nWorld:NY 4\nWorld:NZ 4\n"
                                      "World:OriginX 0\nWorld:OriginY 0\nWorld:OriginZ 0\n"
                                      "World:VoxelLength 1e-6\nWorld:WorldMode 0\n\n"
                                      "<Object1>\n  Type Sphere\n  Position 0.00015, 1e-6, 1e-6\n"
                                      "  Radius 0.00001\n  MaterialID 2\n</Object1>\n");
    // NY and NZ are 4 as in the stored file; only NX changes, from 300 to 600.
    SettingsMap map = packing(1, 2e-5, 4, 1e-6);
    map.put("ResultFileName", "Again.tsr");
    map.put("NX", 600);
    map.put("PackFromFile", 1);
    map.put("RestartFileName", "Pack1.tsr");
    StipavoBinsCmd cmd(0);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 600);
    EXPECT_EQ(vg->ny(), 4);
    // The stored length in x is kept: 300 voxels * 1e-6 m / 600 voxels = 5e-7 m. The VoxelLength
    // of 1e-6 in the map has no say here.
    EXPECT_DOUBLE_EQ(TS::instance().getVoxelLength(), 5e-7);
    // The deck is input for the packer, so its absence shows that the run took the spheres from
    // the file alone.
    EXPECT_FALSE(QFileInfo::exists(project + "/Again/Again.pde"));
    ASSERT_EQ(TS::instance().getTADObjects().size(), 1u);
    EXPECT_EQ(TS::instance().getTADMaterialIDs(), std::vector<int>{2});
    // Radius 20 new voxels: the slab through the centre holds material 2.
    EXPECT_EQ(vg->get(300, 2, 2), 2);
    // The centre lies at 0.00015 / 5e-7 = 300 voxels and the sphere reaches from about 280 to 320,
    // so voxel 5 is far outside it and stays 0.
    EXPECT_EQ(vg->get(5, 2, 2), 0);
    const QString result = resultMap(project + "/Again.tsr");
    EXPECT_TRUE(result.contains(QRegularExpression("FlowDirection +3\n"))) << result.toStdString();
    // The density comes from the packer's result.txt, which a rediscretizing run does not have, so
    // the entry is left out instead of being written as zero.
    EXPECT_FALSE(result.contains("PackingDensity")) << result.toStdString();

    // A file that is not there, or holds an object other than a sphere.
    installMarker();
    // The same map is used for the failing runs below, with the file name as the main change. The
    // marker is installed once, before the first of them.
    map.put("RestartFileName", "Missing.tsr");
    StipavoBinsCmd missing(0);
    EXPECT_FALSE(readRun(missing, map));
    EXPECT_TRUE(missing.getErrorMessage().startsWith("Could not open .tad file ")) << missing.getErrorMessage().toStdString();
    put(project + "/Cyl/Cyl.tad", "NumberOfObjects 1\n"
                                  "World:NX 10\nWorld:NY 10\nWorld:NZ 10\nWorld:VoxelLength 1e-6\nWorld:WorldMode 0\n\n"
                                  "<Object1>\n  Type Cylinder\n  Position 5e-6, 5e-6, 5e-6\n  Direction 0, 0, 1\n"
                                  "  Radius 2e-6\n  Length 4e-6\n</Object1>\n");
    map.put("RestartFileName", "Cyl.tsr");
    // NX 10 equals the World:NX of the two files that follow, so their voxel length stays 1e-6 m
    // and the failure can only come from the objects.
    map.put("NX", 10);
    StipavoBinsCmd cylinder(0);
    EXPECT_FALSE(readRun(cylinder, map));
    EXPECT_TRUE(cylinder.getErrorMessage().contains("Cyl.tad")) << cylinder.getErrorMessage().toStdString();
    EXPECT_TRUE(markerInPlace());

    // The file is streamed: spheres beyond the first chunks that are missing
    // still fail the run before anything is installed.
    std::string blocks = "NumberOfObjects 3001\nWorld:NX 10\nWorld:NY 10\nWorld:NZ 10\nWorld:VoxelLength 1e-6\n"
                         "World:WorldMode 0\n\n";
    // Writes 3000 complete blocks under a header that announces 3001. The error has to name both
    // the object it missed and the last one it found.
    for (int i = 1; i <= 3000; ++i)
        blocks += "<Object" + std::to_string(i) + ">\n  Type Sphere\n  Position 5e-6, 5e-6, 5e-6\n  Radius 1e-6\n"
                  "  MaterialID 1\n</Object" + std::to_string(i) + ">\n";
    put(project + "/Short/Short.tad", QByteArray::fromStdString(blocks));
    map.put("RestartFileName", "Short.tsr");
    StipavoBinsCmd cutShort(0);
    EXPECT_FALSE(readRun(cutShort, map));
    EXPECT_TRUE(cutShort.getErrorMessage().contains("Object 3001 of the .tad file")) << cutShort.getErrorMessage().toStdString();
    EXPECT_TRUE(cutShort.getErrorMessage().contains("holds blocks up to Object3000: it is cut short."))
        << cutShort.getErrorMessage().toStdString();
    // Still the marker installed before the missing file: none of the three failed runs replaced
    // the structure in memory.
    EXPECT_TRUE(markerInPlace());
}

TEST_F(StipavoBinsCmdTest, OverlapsAreReportedOnlyWhenContactsAreAnalysed)
{
    // Two spheres of radius 3 voxels whose centres lie 2 voxels apart.
    put(project + "/Two/Two.tad", "NumberOfObjects 2\n"
                                  "World:NX 10\nWorld:NY 10\nWorld:NZ 10\nWorld:VoxelLength 1e-6\nWorld:WorldMode 0\n\n"
                                  "<Object1>\n  Type Sphere\n  Position 4e-6, 5e-6, 5e-6\n  Radius 3e-6\n"
                                  "  MaterialID 1\n</Object1>\n"
                                  "<Object2>\n  Type Sphere\n  Position 6e-6, 5e-6, 5e-6\n  Radius 3e-6\n"
                                  "  MaterialID 1\n</Object2>\n");
    // The index is padded with six spaces, and the cell count must start with a digit from 1 to 9,
    // so a line that reports zero cells does not match.
    const QRegularExpression overlapLine("Sphere {6}2 overlaps with +[1-9][0-9]* cells with lower index spheres\n");
    const QString box = messageBoxConsoleText(
        1, "information", "Overlapping Spheres detected.\nSee console output or log file for details.");
    // The run with contacts comes first, so files it left behind would show up in the second,
    // where they must be absent.
    for (const bool contacts : {true, false}) {
        SettingsMap map = packing(2, 6e-6, 10, 1e-6);
        map.put("ResultFileName", "Again.tsr");
        map.put("PackFromFile", 1);
        map.put("RestartFileName", "Two.tsr");
        map.put("AnalyzeContacts", contacts);
        StipavoBinsCmd cmd(0);
        // Created before the run and anew in each pass, so a message from the first pass cannot
        // satisfy or spoil the checks of the second.
        testing::LogCapture log;
        ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
        EXPECT_EQ(log.qtext().contains(overlapLine), contacts) << log.text();
        // A sphere is compared with those of lower index, so the one overlapping pair is reported
        // for sphere 2, and sphere 1 has nothing to report in either pass.
        EXPECT_FALSE(log.qtext().contains("Sphere      1 overlaps"));
        EXPECT_EQ(log.qtext().contains(box), contacts) << log.text();
        EXPECT_EQ(QFileInfo::exists(project + "/Again/Again.oci"), contacts);
        ASSERT_EQ(TS::instance().getTADObjects().size(), 2u);
        // Clears the output of this pass; otherwise the .oci file of the first pass would break
        // the check that the second writes none.
        QDir(project + "/Again").removeRecursively();
        QFile::remove(project + "/Again.tsr");
    }
}

TEST_F(StipavoBinsCmdTest, PacksSpheresWithThePackerAndInstallsThem)
{
    // GTEST_SKIP returns from the test body, so nothing below runs without the packer program.
    if (!besideDispatcher("TS2017SpherePacker64"))
        GTEST_SKIP() << "no sphere packer beside the dispatcher";
    // 40 spheres of 10 voxels across in a box of 40 voxels: about 0.33 solid.
    SettingsMap map = packing(40, 1e-3, 40, 1e-4);
    map.put("AnalyzeContacts", true);
    StipavoBinsCmd cmd(0);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    // The run leaves the project folder while it works and has to come back, because relative
    // names such as those of restart files resolve against the current folder.
    EXPECT_EQ(QDir::currentPath(), QDir(project).absolutePath());
    const QString folder = project + "/Pack";
    for (const char* file : {"/Pack.tsd", "/Pack.pde", "/Pack.tad", "/result.txt", "/Pack.oci"})
        EXPECT_TRUE(QFileInfo::exists(folder + file)) << file;
    // With a single type all 40 balls fall to one line, with material ID 1.
    EXPECT_EQ(bytes(folder + "/Pack.tsd"), QByteArray("0.0010000000000000000208 40 1\n"));

    ASSERT_EQ(TS::instance().getTADObjects().size(), 40u);
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    EXPECT_EQ(vg->nx(), 40);
    double density = 0.0;
    // The first number in result.txt is the density reached. The assertion keeps the initial 0.0
    // from being taken for a measured value.
    ASSERT_EQ(std::sscanf(bytes(folder + "/result.txt").constData(), "%lf", &density), 1);
    EXPECT_GE(density, 0.3);
    // The grid only approximates spheres of about 10 voxels across, so its solid share may differ
    // from the packer's figure by up to 0.03.
    EXPECT_NEAR(solidFraction(*vg), density, 0.03);
    const QString result = resultMap(project + "/Pack.tsr");
    // The number is formatted with ten significant digits to match the text in the result map.
    EXPECT_TRUE(result.contains(QRegularExpression("PackingDensity +" + QString::number(density, 'g', 10))))
        << result.toStdString();
    EXPECT_TRUE(result.contains(QRegularExpression("FlowDirection +3\n")));
    EXPECT_TRUE(QString::fromUtf8(bytes(project + "/Pack.tsr")).contains(QRegularExpression("PlotTitle +Convergence\n")));
    // The installed objects are kept with the result as its structure. It is
    // written from memory, so its numbers need not match the packer's text
    // byte for byte; the header does.
    const QString stored = cmd.structureFileName();
    EXPECT_TRUE(stored.endsWith(".tad")) << stored.toStdString();
    const QByteArray kept = bytes(folder + "/" + stored);
    const QByteArray packed = bytes(folder + "/Pack.tad");
    // Two empty texts would have equal first lines, so the comparison below means something only
    // once the stored file has content.
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(kept.left(kept.indexOf('\n')), packed.left(packed.indexOf('\n')));
    // The result file has to name the stored structure, which ties the two together on disk.
    EXPECT_TRUE(QString::fromUtf8(bytes(project + "/Pack.tsr")).contains(stored));
}

TEST_F(StipavoBinsCmdTest, DensityBelowTheTargetWarnsAndTheRunSucceeds)
{
    if (!besideDispatcher("TS2017SpherePacker64"))
        GTEST_SKIP() << "no sphere packer beside the dispatcher";
    // A few steps towards a density no packing of equal spheres reaches.
    SettingsMap map = packing(40, 1e-3, 40, 1e-4);
    map.put("NumberOfMaxSteps", 20);
    // Equal spheres fill at most about 0.74 of space, so 0.99 stays out of reach however many
    // steps are allowed.
    map.put("PackingDensity", 0.99);
    StipavoBinsCmd cmd(0);
    testing::LogCapture log;
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    double density = 0.0;
    ASSERT_EQ(std::sscanf(bytes(project + "/Pack/result.txt").constData(), "%lf", &density), 1);
    // Confirms the premise of the test: only a density below the target calls for the warning.
    ASSERT_LT(density, 0.99);
    EXPECT_TRUE(log.qtext().contains(messageBoxConsoleText(2, "warning", "Desired packing density not achieved!")))
        << log.text();
    const QString result = resultMap(project + "/Pack.tsr");
    // The map records the density reached, not the 0.99 asked for, followed by the unit [1]. The
    // brackets are escaped because they would otherwise form a character class.
    const QString line = "PackingDensity +" + QString::number(density, 'g', 10) + " +\\[1\\]\n";
    EXPECT_TRUE(result.contains(QRegularExpression(line))) << result.toStdString();
}

TEST_F(StipavoBinsCmdTest, RecompactingContinuesFromTheEarlierPacking)
{
    if (!besideDispatcher("TS2017SpherePacker64"))
        GTEST_SKIP() << "no sphere packer beside the dispatcher";
    SettingsMap first = packing(40, 1e-3, 40, 1e-4);
    StipavoBinsCmd pack(0);
    ASSERT_TRUE(readRun(pack, first)) << pack.getErrorMessage().toStdString();
    // The second run reads this file, so its absence is caught here and not as a failure of the
    // restart.
    ASSERT_TRUE(QFileInfo::exists(project + "/Pack/restart.txt"));

    SettingsMap again = packing(40, 1e-3, 40, 1e-4);
    // A result name of its own sends the second run to the folder Again and leaves Pack, whose
    // restart data it reads, untouched.
    again.put("ResultFileName", "Again.tsr");
    again.put("PackingDensity", 0.35);
    again.put("PackFromFile", 2);
    again.put("RestartFileName", "Pack.tsr");
    StipavoBinsCmd recompact(0);
    ASSERT_TRUE(readRun(recompact, again)) << recompact.getErrorMessage().toStdString();
    const QString deck = QString::fromUtf8(bytes(project + "/Again/Again.pde"));
    EXPECT_TRUE(deck.contains(QRegularExpression("RestartFromFile +1\n"))) << deck.toStdString();
    // Here the run itself has made the restart path absolute; the map holds just the name
    // Pack.tsr.
    EXPECT_TRUE(deck.contains(QRegularExpression(
        "RestartTXTFileName +" + QRegularExpression::escape(QDir(project).absolutePath() + "/Pack/restart.txt") + "\n")));
    EXPECT_EQ(TS::instance().getTADObjects().size(), 40u);
    double density = 0.0;
    ASSERT_EQ(std::sscanf(bytes(project + "/Again/result.txt").constData(), "%lf", &density), 1);
    // The target rises from 0.3 to 0.35, so a run that merely repeated the first target could fall
    // short.
    EXPECT_GE(density, 0.35);
    EXPECT_NEAR(solidFraction(*TS::instance().getVG()), density, 0.03);
}

TEST_F(StipavoBinsCmdTest, PilingRecordsTheHeightOfThePile)
{
    if (!besideDispatcher("TS2017SpherePacker64"))
        GTEST_SKIP() << "no sphere packer beside the dispatcher";
    SettingsMap map = packing(30, 1e-3, 40, 1e-4);
    StipavoBinsCmd cmd(1);
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    ASSERT_EQ(TS::instance().getTADObjects().size(), 30u);
    const QString result = resultMap(project + "/Pack.tsr");
    // Captures the number in plain or exponent form, since a height in metres may be printed
    // either way.
    const QRegularExpressionMatch height = QRegularExpression("LengthZ +([0-9.e+-]+)\n").match(result);
    ASSERT_TRUE(height.hasMatch()) << result.toStdString();
    // The recorded height is compared with the grid that was installed, nz times the voxel length,
    // and not with the NZ in the map.
    EXPECT_NEAR(height.captured(1).toDouble(), vg->nz() * TS::instance().getVoxelLength(), 1e-12);
    // A pile gets a result map different from a packing: FlowDirection is 2 instead of 3, the
    // height is listed, and there is no density and no convergence plot.
    EXPECT_TRUE(result.contains(QRegularExpression("FlowDirection +2\n")));
    EXPECT_FALSE(result.contains("VoxelLength"));
    EXPECT_FALSE(result.contains("PackingDensity"));
    EXPECT_FALSE(QString::fromUtf8(bytes(project + "/Pack.tsr")).contains("<Plots>"));
}

TEST_F(StipavoBinsCmdTest, FailuresLeaveTheStructureInMemory)
{
    if (!besideDispatcher("TS2017SpherePacker64"))
        GTEST_SKIP() << "no sphere packer beside the dispatcher";
    {
        // The distribution's place is taken: nothing starts.
        installMarker();
        // A folder with the name of the distribution file makes writing it impossible.
        QDir().mkpath(project + "/Pack/Pack.tsd");
        SettingsMap map = packing(10, 1e-3, 20, 1e-4);
        StipavoBinsCmd cmd(0);
        EXPECT_FALSE(readRun(cmd, map));
        EXPECT_TRUE(cmd.getErrorMessage().contains("Pack.tsd")) << cmd.getErrorMessage().toStdString();
        // The distribution is written before the deck, so a failure there leaves no deck behind.
        EXPECT_FALSE(QFileInfo::exists(project + "/Pack/Pack.pde"));
        EXPECT_TRUE(markerInPlace());
        // Removes the blocking folder; otherwise the next run would fail on the distribution again
        // and not reach the packer.
        QDir(project + "/Pack").removeRecursively();
    }
    {
        // The packer finds no restart data: its error text.
        installMarker();
        SettingsMap map = packing(10, 1e-3, 20, 1e-4);
        map.put("PackFromFile", 2);
        // The name leads to None/None.tad and None/restart.txt, and neither exists in the project
        // folder.
        map.put("RestartFileName", "None.tsr");
        StipavoBinsCmd cmd(0);
        EXPECT_FALSE(readRun(cmd, map));
        EXPECT_TRUE(cmd.getErrorMessage().contains("restart")) << cmd.getErrorMessage().toStdString();
        // A failure inside the packer comes later than one in the distribution, yet the structure
        // in memory must survive it just the same.
        EXPECT_TRUE(markerInPlace());
    }
}

} // namespace
} // namespace tessaro
