/*
 * Runs the whole application as a separate process on a short macro and compares two files it
 * leaves: the generator's objects file and the saved voxel structure. One helper writes the macro
 * and starts the program, the other reads a grid size from the objects file. Since both files must
 * agree on the grid, a break between the macro and the saved structure shows up here.
 */
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "structure/files/VolumeFileTST.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// The parameters are pasted in just before the closing brace, so their last line must end with a
// line break or the brace would join its value.
QString runLungMacro(const QString& folder, const QString& parameters, int& exitCode)
{
    QFile macro(folder + "/lung.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Pulmavo:CreateLung {\n  FileName Lung.tsr\n" + parameters + "}\n"
                 "Tessaro:SaveFile {\n  FileName lung.tst\n}\n</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "lung.tmc"}, folder + "/settings", 120000);
    exitCode = run.exitCode;
    return run.output;
}

// Without a matching line the capture is empty and toInt() gives 0, which then differs from any
// real extent.
int worldCount(const QByteArray& tad, const char* axis)
{
    const QRegularExpression line(QStringLiteral("World:%1 (\\d+)").arg(QLatin1String(axis)));
    return line.match(QString::fromUtf8(tad)).captured(1).toInt();
}

// The application runs the real generator through the dispatcher of its own
// folder, PATH untouched, and saves the airways it voxelized.
TEST(PulmavoProgramTest, MacroGrowsAndSavesTheAirways)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lungprogram").string());
    QDir().mkpath(folder);
    int exitCode = -1;
    const QString output = runLungMacro(folder,
                                        "  ThresholdValue 0.1\n  Accuracy 8\n  Minimum 0.1\n  Exclusion 2\n"
                                        "  DiameterExponent 3\n  ChildLength 3\n  RightLength 2\n  LeftLength 0.5\n"
                                        "  VoxelLength 0.01\n",
                                        exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains("Successfully executed Pulmavo:CreateLung.")) << output.toStdString();
    QFile tad(folder + "/Lung/Lung.tad");
    ASSERT_TRUE(tad.open(QIODevice::ReadOnly));
    const QByteArray objects = tad.readAll();
    int nx = 0, ny = 0, nz = 0;
    VolumeFileTST tst(folder + "/lung.tst");
    ASSERT_TRUE(tst.readFileExtents(nx, ny, nz));
    EXPECT_EQ(nx, worldCount(objects, "NX"));
    EXPECT_EQ(ny, worldCount(objects, "NY"));
    EXPECT_EQ(nz, worldCount(objects, "NZ"));
    // Rules out that the comparisons above agree on an empty or one-voxel grid.
    EXPECT_GT(nx, 1);
}

} // namespace
} // namespace tessaro
