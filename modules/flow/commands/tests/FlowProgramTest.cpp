#include "core/results/ResultInfo.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Plates one voxel thick, h + 1 voxels apart along z, over an n x n face:
// pore material 0 between them, every other material a manual solid.
bool writePlates(const QString& path, int n, int h, double voxelLength)
{
    VG plates;
    plates.resize(n, n, h + 1);
    for (int z = 0; z <= h; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                plates.set(x, y, z, z == h ? 1 : 0);
    plates.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    return tst.writeStructure(plates, voxelLength);
}

// The desktop application in command-line mode: a macro loads a plates
// structure (gaps of 12 voxels, period 13) and runs both flow commands through
// the dispatcher and the console solver. Along the plates the permeability
// is that of plane Poiseuille flow, phi h^2 a^2 / 12; across them no path.
TEST(FlowProgramTest, MacroRunsBothFlowSolversOnAPlatesStructure)
{
    const QString folder = QString::fromStdString((testing::testDir() / "plates").string());
    QDir().mkpath(folder);
    const int h = 12;
    const double a = 2e-6;
    ASSERT_TRUE(writePlates(folder + "/plates.tst", 4, h, a));

    const QString solverData =
        "  <SolverData>\n    DirectionEnabledX 1\n    DirectionEnabledY 1\n    DirectionEnabledZ 1\n"
        "    AddInletOutlet false\n    UseResidual true\n    Residual 1e-9\n    UseTolerance false\n"
        "    MaxNumberOfIterations 200000\n    FileName %1.tsr\n%2    <Parallelization>\n      Mode SEQUENTIAL\n"
        "    </Parallelization>\n  </SolverData>\n"
        "  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name Manual\n"
        "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
        "    </Material00>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
        "    </ChosenFluid>\n  </ConstituentMaterials>\n";
    QFile macro(folder + "/Plates.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName plates.tst\n}\n"
                 "Hydrelo:SolveDORizize {\n"
                 + solverData.arg("EJ", "")
                 + "}\nHydrelo:SolveDurozoZUVStokes {\n" + solverData.arg("DZ", "    UseErrorBound false\n") + "}\n</Macro>\n")
                    .toUtf8());
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Plates.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("Successfully executed Hydrelo:SolveDORizize.")) << run.output.toStdString();

    const double expected = double(h) / (h + 1) * h * h * a * a / 12.0;
    for (const char* name : {"EJ", "DZ"}) {
        SCOPED_TRACE(name);
        const ResultInfo info(folder + "/" + name + ".tsr");
        ASSERT_TRUE(info.isValid()) << run.output.toStdString();
        SettingsMap results = info.getResultMap();
        EXPECT_NEAR(results.getDouble("Permeability11"), expected, 0.02 * expected);
        EXPECT_NEAR(results.getDouble("Permeability22"), expected, 0.02 * expected);
        EXPECT_EQ(results.getInt("FlowPossibleZ"), 0);
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + name + "/" + name + "_z.pde"));
    }
}

// The adaptive-tree solver through the same path: the command writes its
// deck, the dispatcher starts the real solver on four threads, and the
// application reads its results back. Plates 15 voxels apart (gaps of 14),
// a period shorter than the solver's 16-voxel cube, which the centring
// offsets as well: along them the permeability is plane Poiseuille's;
// across them there is no path and no run. An estimate-only run reports
// the solver's own estimate and writes no result.
TEST(FlowProgramTest, MacroRunsTheAdaptiveTreeSolverOnAPlatesStructure)
{
    const QString folder = QString::fromStdString((testing::testDir() / "ramixplates").string());
    QDir().mkpath(folder);
    const int h = 14;
    const int n = 16;
    const double a = 2e-6;
    ASSERT_TRUE(writePlates(folder + "/plates.tst", n, h, a));

    const QString block =
        "Hydrelo:SolveRamixStokes {\n  EstimateMemory %1\n  <SolverData>\n    FileName %2.tsr\n"
        "    DirectionEnabledX 1\n    DirectionEnabledY 1\n    DirectionEnabledZ 1\n    AddInletOutlet 0\n"
        "    ErrorBound 0.001\n    UseErrorBound true\n    Refinement ENABLED\n"
        "    <Parallelization>\n      Mode LOCAL_THREADS\n      NumberOfThreads 4\n    </Parallelization>\n"
        "  </SolverData>\n"
        "  <ConstituentMaterials>\n    <Material00>\n      Type Fluid\n      Name Manual\n"
        "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
        "    </Material00>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
        "    </ChosenFluid>\n  </ConstituentMaterials>\n}\n";
    QFile macro(folder + "/Plates.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName plates.tst\n}\n"
                 + block.arg("0", "Tree") + block.arg("1", "Estimate") + "</Macro>\n")
                    .toUtf8());
    macro.close();

    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Plates.tmc"}, folder + "/settings", 240000);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(run.output.count("Successfully executed Hydrelo:SolveRamixStokes."), 2) << run.output.toStdString();

    const double expected = double(h) / (h + 1) * h * h * a * a / 12.0;
    const ResultInfo info(folder + "/Tree.tsr");
    ASSERT_TRUE(info.isValid()) << run.output.toStdString();
    SettingsMap results = info.getResultMap();
    EXPECT_NEAR(results.getDouble("Permeability11"), expected, 0.02 * expected);
    EXPECT_NEAR(results.getDouble("Permeability22"), expected, 0.02 * expected);
    EXPECT_EQ(results.getInt("FlowPossibleZ"), 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/Tree/Tree_z.pde"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Tree/error.txt"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/Estimate.tsr"));

    // The estimate run: the solver's disk need is (voxels + 256) x 16 bytes,
    // its memory 1.1 times the tree's own total estimate, and the
    // application shows both as the x run reported them.
    const QString estimate = run.output.mid(run.output.indexOf("execute Estimate_x.pde"));
    ASSERT_FALSE(estimate.isEmpty()) << run.output.toStdString();
    EXPECT_TRUE(estimate.contains("Maximal_Number_of_Threads \t4\n"));
    const auto number = [&](const QString& pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(estimate);
        EXPECT_TRUE(m.hasMatch()) << pattern.toStdString();
        return m.captured(1).toDouble();
    };
    const double disk = number("###EstimatedDiskSpace### (\\d+) KB");
    EXPECT_EQ(disk, (n * n * (h + 1) + 256) * 16 / 1024);
    const double total = number("\nMemory:TotalEstimate +(\\d+)\n");
    const double memory = number("###EstimatedMemoryRequirement### (\\d+) KB");
    EXPECT_EQ(memory, std::floor(1.1 * total / 1024));
    EXPECT_NEAR(number("Solver Estimate</td>\n<td align=right>([0-9.]+) MB"), memory / 1024, 0.005);
    EXPECT_NEAR(number("Estimate</td>\n<td align=right>([0-9.]+) KB"), disk, 0.005);
}

}  // namespace
}  // namespace tessaro
