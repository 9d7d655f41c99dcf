#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace tessaro {
namespace {

// A 6 x 6 x 16 structure, 1 um voxels: a solid plate at z 10 and 11 with a
// hole, and optionally one solid voxel in the inflow slice 0.
void writeProgramStructure(const QString& path, bool solidAtInlet)
{
    VG grid;
    grid.resize(6, 6, 16);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool plate = (z == 10 || z == 11) && !(x >= 2 && x <= 3 && y >= 2 && y <= 3);
                grid.set(x, y, z, plate || (solidAtInlet && x == 0 && y == 0 && z == 0) ? 1 : 0);
            }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
}

QString efficiencyBlock(const QString& resultFile)
{
    return "Colamer:Efficiency {\n"
           "  ResultFileName " + resultFile + "\n"
           "  ParticlesPerType 20\n  RandomSeed 5\n  BrownianMotion true\n  InitialParticlePosition 1e-06\n"
           "  <FlowSolver>\n    Solver EJ\n    MeanVelocity 0.1\n"
           "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
           "    <EJ>\n      UseResidual true\n      Residual 1e-6\n      UseTolerance false\n"
           "      MaxNumberOfIterations 20000\n      MaximalSolverRunTime 1\n      UseMaxTime false\n      UseMaxIterations true\n    </EJ>\n  </FlowSolver>\n"
           "  <FilterSolver>\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
           "    MaximalTime 1\n  </FilterSolver>\n"
           "  <ParticleDistribution>\n    NumberOfParticleTypes 1\n    ProbabilityType COUNT\n    MaterialIDs 1\n"
           "    ParticleMaterialID 14\n    Charge NONE\n    Density PER_TYPE\n    Radius PER_TYPE\n"
           "    CollisionRadius CALCULATED\n    DepositionRadius NONE\n    Diffusivity CALCULATED\n"
           "    CollisionRadiusFactor 1\n    <MaterialID1>\n      CollisionModel COLLISION_CAUGHT\n"
           "      CollisionParameters PER_TYPE\n      PassThroughModel IMPASSABLE\n    </MaterialID1>\n"
           "    <ParticleType1>\n      Probability 1\n      Radius 5e-07\n      Density 1000\n      <MaterialID1>\n        CollisionParameters NONE\n      </MaterialID1>\n    </ParticleType1>\n"
           "  </ParticleDistribution>\n"
           "  <ConstituentMaterials>\n    Temperature 293.15\n    <Material00>\n      Type Fluid\n      Name Manual\n"
           "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
           "    </Material00>\n    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
           "    </ChosenFluid>\n  </ConstituentMaterials>\n"
           "}\n";
}

QString runEfficiencyMacro(const QString& folder, const QString& structure, int& exitCode)
{
    QFile macro(folder + "/Efficiency.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName " + structure + "\n}\n"
                 + efficiencyBlock("Efficiency.tsr") + "</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Efficiency.tmc"}, folder + "/settings", 240000);
    exitCode = run.exitCode;
    return run.output;
}

// The flow runs through the dispatcher and the real solver; the tracker is
// not part of the build yet, so the run stops there and says why.
TEST(EfficiencyProgramTest, MacroComputesTheFlowAndStopsAtTheMissingTracker)
{
    const QString folder = QString::fromStdString((testing::testDir() / "effprogram").string());
    QDir().mkpath(folder);
    writeProgramStructure(folder + "/plate.tst", false);
    int exitCode = 0;
    const QString output = runEfficiencyMacro(folder, "plate.tst", exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains("TS2017Tracker64")) << output.toStdString();

    const QString result = folder + "/Efficiency";
    EXPECT_TRUE(QFileInfo::exists(result + "/FlowField.vap")) << output.toStdString();
    SettingsMap flow;
    ASSERT_TRUE(flow.readFile(result + "/FlowResults.txt")) << output.toStdString();
    EXPECT_GT(flow.getDouble("PhysicalPressureDifference"), 0.0);
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(result + "/tracker.pde"));
    EXPECT_EQ(deck.getString("MomentsFileName"), result + "/FlowField.vap");
    EXPECT_TRUE(QFileInfo::exists(result + "/TrackerInitialParticles.tpp"));
    SettingsMap flowDeck;
    ASSERT_TRUE(flowDeck.readFile(result + "/Flow.pde"));
    EXPECT_EQ(flowDeck.getString("Equation"), "STOKES");
    EXPECT_DOUBLE_EQ(flowDeck.getDouble("MeanVelocity"), 0.1);
}

TEST(EfficiencyProgramTest, SolidInTheInflowRegionExitsWithTheCheckText)
{
    const QString folder = QString::fromStdString((testing::testDir() / "effinlet").string());
    QDir().mkpath(folder);
    writeProgramStructure(folder + "/blocked.tst", true);
    int exitCode = 0;
    const QString output = runEfficiencyMacro(folder, "blocked.tst", exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains("Inflow region not large enough!")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/Efficiency/Flow.pde")) << "stopped before the run";
}

}  // namespace
}  // namespace tessaro
