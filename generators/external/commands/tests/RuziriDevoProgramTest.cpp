/*
 * Starts the real application as a child process on a macro that builds one Kelvin foam cell and
 * saves it, then judges the run from outside by exit code, output text and saved file. The macro
 * writer takes the grid length in x as its one varying value, so the same path serves a run that
 * succeeds and one that the generator rejects. Each run has a folder of its own, which holds the
 * macro, the settings and the saved structure.
 */
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "structure/files/VolumeFileTST.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// One open cube cell of 100 micrometres at 2 micrometres per voxel.
const char* const kelvinBlock = "  ResultFileName Foam.tsr\n  MaterialMode MaterialID\n  StrutMaterialID 1\n"
                                "  FaceMaterialID 2\n  ClosedCellFoam false\n  ClosedProbability 0\n"
                                "  StrutShape Circular\n  StrutThinning 0\n  RandomSeed 3\n"
                                "  StrutDiameter:Type 0\n  StrutDiameter:Value 8e-06\n"
                                "  StrutWallThickness:Type 0\n  StrutWallThickness:Value 2e-06\n"
                                "  FaceThickness:Type 0\n  FaceThickness:Value 2e-06\n"
                                "  GridLengthY 0.0001\n  GridLengthZ 0.0001\n  VoxelLength 2e-06\n"
                                "  Inlet 0\n  Outlet 0\n  NumberSymCellsX 1\n  NumberSymCellsY 1\n  NumberSymCellsZ 1\n";

// Appends GridLengthX to the fixed block, which leaves that key out, so the caller decides whether
// the grid is valid. The macro names its output by the relative name foam.tst, which callers look
// for in the same folder.
testing::AppProgramRun runFoamMacro(const QString& folder, const QString& gridLengthX)
{
    QDir().mkpath(folder);
    QFile macro(folder + "/foam.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "RuziriDevo:KelvinStructure {\n" + QString::fromLatin1(kelvinBlock) + "  GridLengthX " + gridLengthX
                 + "\n}\nTessaro:SaveFile {\n  FileName foam.tst\n}\n</Macro>\n")
                    .toUtf8());
    // Closing flushes the buffered text to disk; the child process could otherwise read a short or
    // empty macro.
    macro.close();
    return testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "foam.tmc"},
                                  folder + "/settings", 120000);
}

// The application finds the generator beside its dispatcher, PATH untouched;
// a generator that fails hands its own message to the command.
TEST(RuziriDevoProgramTest, MacroBuildsTheKelvinFoamOrReportsTheGeneratorsError)
{
    const QString folder = QString::fromStdString((testing::testDir() / "foamprogram").string());
    const testing::AppProgramRun run = runFoamMacro(folder, "0.0001");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed RuziriDevo:KelvinStructure.")) << run.output.toStdString();
    int nx = 0, ny = 0, nz = 0;
    VolumeFileTST tst(folder + "/foam.tst");
    ASSERT_TRUE(tst.readFileExtents(nx, ny, nz));
    // 0.0001 m at 2e-06 m per voxel gives 50 voxels.
    EXPECT_EQ(nx, 50);
    EXPECT_EQ(nz, 50);

    // A second folder keeps the foam.tst of the good run out of the check that a failed run saves
    // nothing.
    const QString failing = QString::fromStdString((testing::testDir() / "foamprogramfails").string());
    const testing::AppProgramRun bad = runFoamMacro(failing, "0");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.output.contains("The grid length must be positive.")) << bad.output.toStdString();
    // SaveFile follows the generator in the macro, so a missing file shows that the macro stopped
    // at the failed command.
    EXPECT_FALSE(QFile::exists(failing + "/foam.tst"));
}

} // namespace
} // namespace tessaro
