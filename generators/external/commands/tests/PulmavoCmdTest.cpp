/*
 * Checks the airway command at three depths: the deck it writes, the import of a hand-written
 * objects file, and whole runs of the real generator. The first two call writeDeck and
 * importObjects directly and need no external program; the whole runs go through readRun and are
 * skipped when the generator does not stand beside the dispatcher. The tests share the TS
 * instance, which the fixture clears of its structure around each test, and a project folder where
 * results are looked up by the name taken from "FileName". A one-voxel marker structure shows
 * whether a failed run has touched the memory.
 */
#include "generators/external/commands/PulmavoCmd.h"

#include "generators/external/commands/tests/ExternalGeneratorCmdTest.h"
#include "app/core/TS.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/Config.h"
#include "core/startup/tests/LogCapture.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "structure/grid/VG.h"
#include "structure/materials/ConstituentMaterialsHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>

namespace tessaro {
namespace {

class PulmavoCmdTest : public testing::ExternalGeneratorCmdTest
{
protected:
    // A small tree the generator grows in well under a second.
    static SettingsMap smallTree(double voxelLength)
    {
        SettingsMap map;
        // This name decides where the runs are checked afterwards: Lung.tsr in the project folder,
        // and a folder Lung holding Lung.pde and Lung.tad.
        map.put("FileName", "Lung.tsr");
        map.put("ThresholdValue", 0.1);
        map.put("Accuracy", 8);
        map.put("Minimum", 0.1);
        map.put("Exclusion", 2.0);
        map.put("DiameterExponent", 3.0);
        map.put("ChildLength", 3.0);
        map.put("RightLength", 2.0);
        map.put("LeftLength", 0.5);
        map.put("VoxelLength", voxelLength);
        return map;
    }
};

TEST_F(PulmavoCmdTest, WritesTheFlatDeckInKeyOrder)
{
    SettingsMap map;
    // Only the file name is given, so the deck also shows what is written for keys that the map
    // does not hold.
    map.put("FileName", "Only.tsr");
    PulmavoCmd cmd;
    ASSERT_TRUE(cmd.readParameters(map));
    cmd.thresholdValue = 0.25;
    cmd.accuracy = 4;
    cmd.voxelLength = 1e-5;
    QString error;
    QDir().mkpath(project + "/a");
    ASSERT_TRUE(cmd.writeDeck(project + "/a//b", &error)) << error.toStdString();
    // No block lines; a value with "//" stays unquoted.
    const QString text = QString::fromUtf8(bytes(project + "/a//b.pde"));
    // The first word of a line is its key. A block line such as "<Name>" would appear here as an
    // extra entry and break the comparison, so this also proves that the deck is flat.
    QStringList keys;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
        keys << line.section(' ', 0, 0);
    EXPECT_EQ(keys, (QStringList{"OutputFileName", "ThresholdValue", "Accuracy", "Minimum", "Exclusion",
                                 "DiameterExponent", "ChildLength", "RightLength", "LeftLength", "VoxelLength"}));
    // The project path is escaped because its dots and other signs would act as pattern
    // characters. The " +" accepts any padding between key and value.
    EXPECT_TRUE(text.contains(QRegularExpression("OutputFileName +" + QRegularExpression::escape(project) +
                                                 "/a//b\\.tad\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Accuracy +4\n")));
    // "Minimum" was neither in the map nor set by hand, and the deck still carries it, as 0.
    EXPECT_TRUE(text.contains(QRegularExpression("Minimum +0\n")));
    // The text form counts too: 1e-5 is written with a two-digit exponent.
    EXPECT_TRUE(text.contains(QRegularExpression("VoxelLength +1e-05\n")));
}

TEST_F(PulmavoCmdTest, DomainGivenByLengthsTakesTheCommandsVoxelLength)
{
    // At the file's own voxel length of 1e-4 the box has 0.01 / 1e-4 = 100 by 0.002 / 1e-4 = 20 by
    // 20 voxels, which is what the log line below reports.
    put(project + "/lengths.tad", "NumberOfObjects 1\n"
                                  "World:LengthX 0.01\nWorld:LengthY 0.002\nWorld:LengthZ 0.002\n"
                                  "World:OriginX 0\nWorld:OriginY 0\nWorld:OriginZ 0\n"
                                  "World:VoxelLength 1e-4\nWorld:WorldMode 1\n\n"
                                  "<Object1>\n  Type Sphere\n  Position 0.005, 0.001, 0.001\n"
                                  "  Radius 0.0005\n</Object1>\n");
    PulmavoCmd cmd;
    cmd.voxelLength = 5e-5;
    testing::LogCapture log;
    ASSERT_TRUE(cmd.importObjects(project + "/lengths.tad")) << cmd.getErrorMessage().toStdString();
    // The counts of the file's own voxel length, beside the command's.
    EXPECT_TRUE(log.qtext().contains("World: n=(100,20,20), vl=0.000050\n")) << log.text();
    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    // 0.01 / 5e-5 = 200 and 0.002 / 5e-5 = 40: the command's voxel length sets the grid, and the
    // file's would give half of each count.
    EXPECT_EQ(vg->nx(), 200);
    EXPECT_EQ(vg->ny(), 40);
    EXPECT_EQ(vg->nz(), 40);
    // A sphere of radius 10 voxels without a material key, as air: 4/3 pi r^3.
    std::int64_t air = 0;
    for (int z = 0; z < vg->nz(); ++z)
        for (int y = 0; y < vg->ny(); ++y)
            for (int x = 0; x < vg->nx(); ++x)
                air += vg->get(x, y, z) == 1;
    // The radius is 0.0005 / 5e-5 = 10 voxels, so about 4189 voxels are expected. The 5 percent,
    // about 209 voxels, leave room for the stepped surface of a voxelized sphere.
    EXPECT_NEAR(double(air), 4.0 / 3.0 * 3.141592653589793 * 1000.0, 0.05 * 4188.8);

    EXPECT_FALSE(cmd.importObjects(project + "/missing.tad"));
    EXPECT_EQ(cmd.getErrorMessage(), "Could not open .tad file " + project + "/missing.tad");
}

TEST_F(PulmavoCmdTest, CancelDuringTheImportInstallsNothing)
{
    put(project + "/two.tad", "NumberOfObjects 2\n"
                              "World:NX 20\nWorld:NY 20\nWorld:NZ 20\n"
                              "World:OriginX 0\nWorld:OriginY 0\nWorld:OriginZ 0\n"
                              "World:VoxelLength 1e-4\nWorld:WorldMode 0\n\n"
                              "<Object1>\n  Type Sphere\n  Position 0.001, 0.001, 0.001\n"
                              "  Radius 0.0005\n</Object1>\n"
                              "<Object2>\n  Type Sphere\n  Position 0.0015, 0.001, 0.001\n"
                              "  Radius 0.0005\n</Object2>\n");
    // Starting without a structure lets the null check at the end show that nothing was installed.
    TS::instance().deleteVG();
    ProgressData& progress = ProgressData::instance();
    // The cancel arrives while the outer task runs; the import sees it after
    // its first object.
    progress.push(QStringLiteral("task"), 1);
    progress.requestCancel();
    PulmavoCmd cmd;
    cmd.voxelLength = 1e-4;
    EXPECT_FALSE(cmd.importObjects(project + "/two.tad"));
    EXPECT_EQ(cmd.getErrorMessage(), QStringLiteral("Cancelled."));
    EXPECT_EQ(TS::instance().getVG(), nullptr);
    // The one level left is the outer task pushed above, so a cancelled import must still close
    // the levels it opened itself.
    EXPECT_EQ(progress.levelCount(), 1);
    // The progress object is shared by the whole process; a level left open here would be seen by
    // the tests that follow.
    progress.pop();
}

TEST_F(PulmavoCmdTest, BuildsTheAirwayStructureFromTheGeneratorsObjects)
{
    if (!besideDispatcher("bronvia"))
        GTEST_SKIP() << "no airway generator beside the dispatcher";
    SettingsMap map = smallTree(0.01);
    PulmavoCmd cmd;
    ASSERT_TRUE(readRun(cmd, map)) << cmd.getErrorMessage().toStdString();

    const QString folder = project + "/Lung";
    EXPECT_TRUE(QFileInfo::exists(folder + "/Lung.pde"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/Lung.tad"));
    EXPECT_TRUE(QFileInfo::exists(project + "/Lung.tsr"));
    // The current directory belongs to the process, so a run has to end in the project folder or
    // later relative paths would resolve elsewhere.
    EXPECT_EQ(QDir::currentPath(), QDir(project).absolutePath());
    const QString result = QString::fromUtf8(bytes(project + "/Lung.tsr"));
    // The pattern spans the block from its opening to its closing tag, so a second key in the
    // result map would fail as well.
    EXPECT_TRUE(result.contains(QRegularExpression("<ResultMap>\n +VoxelLength +0\\.01\n</ResultMap>")))
        << result.toStdString();
    EXPECT_TRUE(result.contains("<ResultInfoPage>\nFile information:\n"
                                " - the *.tad file contains the analytic geometry data\n</ResultInfoPage>"))
        << result.toStdString();

    const VG* vg = TS::instance().getVG();
    ASSERT_NE(vg, nullptr);
    // Objects without a material key are air (1) in the solid (0).
    std::array<std::int64_t, 256> counts{};
    for (int z = 0; z < vg->nz(); ++z)
        for (int y = 0; y < vg->ny(); ++y)
            for (int x = 0; x < vg->nx(); ++x)
                ++counts[vg->get(x, y, z)];
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    // Both IDs together must fill the grid, which rules out a third one. The first factor is
    // widened to 64 bits, so the product cannot overflow an int.
    EXPECT_EQ(counts[0] + counts[1], std::int64_t(vg->nx()) * vg->ny() * vg->nz());
    // Without a material data base the fluid falls back to a manual one.
    EXPECT_EQ(TS::instance().getConstituentMaterial(1).hasFluid, 1);
    EXPECT_EQ(TS::instance().getConstituentMaterial(0).hasFluid, 0);
}

TEST_F(PulmavoCmdTest, FailuresLeaveTheStructureInMemory)
{
    // The cases below stop at different stages. Each installs its marker anew and tells by the
    // error text which stage ended the run.
    if (!besideDispatcher("bronvia"))
        GTEST_SKIP() << "no airway generator beside the dispatcher";
    {
        // The deck's place is taken by a folder: nothing starts.
        installMarker();
        // A folder with the deck's name makes opening the deck for writing fail.
        QDir().mkpath(project + "/Lung/Lung.pde");
        SettingsMap map = smallTree(0.01);
        PulmavoCmd cmd;
        EXPECT_FALSE(readRun(cmd, map));
        EXPECT_TRUE(cmd.getErrorMessage().contains("Lung.pde")) << cmd.getErrorMessage().toStdString();
        // No objects file may exist, as it would show that the generator had run after all.
        EXPECT_FALSE(QFileInfo::exists(project + "/Lung/Lung.tad"));
        EXPECT_TRUE(markerInPlace());
        // The blocking folder has to go, or the next case would stop at the deck again and never
        // reach the generator.
        QDir(project + "/Lung").removeRecursively();
    }
    {
        // The generator cannot write its objects: its message ends the run.
        installMarker();
        // Here the deck can be written, and it is the objects file whose place is taken by a
        // folder.
        QDir().mkpath(project + "/Lung/Lung.tad");
        SettingsMap map = smallTree(0.01);
        PulmavoCmd cmd;
        EXPECT_FALSE(readRun(cmd, map));
        EXPECT_TRUE(cmd.getErrorMessage().contains("cannot open output file")) << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(markerInPlace());
        QDir(project + "/Lung").removeRecursively();
    }
    {
        // A macro that gives only the file name: the generator refuses the
        // voxel length of 0 and its message ends the run.
        installMarker();
        SettingsMap map;
        map.put("FileName", "Lung.tsr");
        PulmavoCmd cmd;
        EXPECT_FALSE(readRun(cmd, map));
        // The text names the key as the deck spells it. The run has passed the command's own
        // checks by then, since readRun stops at the first step that fails.
        EXPECT_TRUE(cmd.getErrorMessage().contains("for key VoxelLength not in range"))
            << cmd.getErrorMessage().toStdString();
        EXPECT_TRUE(markerInPlace());
    }
}

} // namespace
} // namespace tessaro
