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
// hole, and optionally a voxel of the deposit material behind it.
void writeLifeStructure(const QString& path, bool withDeposit)
{
    VG grid;
    grid.resize(6, 6, 16);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                const bool plate = (z == 10 || z == 11) && !(x >= 2 && x <= 3 && y >= 2 && y <= 3);
                grid.set(x, y, z, plate ? 1 : (withDeposit && x == 0 && y == 0 && z == 13 ? 14 : 0));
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

QString lifeTimeBlock()
{
    return "Colamer:LifeTimeSinglePass {\n"
           "  ResultFileName Life.tsr\n  RandomSeed 5\n  BrownianMotion true\n  InitialParticlePosition 1e-06\n"
           "  <ProcessData>\n    BatchesPerFlowField 1\n    Type SinglePassConstFlow\n    FilterArea 100\n"
           "    PumpFlowRate 60\n    TestDustConcentration 0.001\n    TimeStepMode 1\n    ParticlesPerBatch 20\n"
           "    TimePerBatch 0.01\n    MaxTime 1\n    UseMaxTime true\n  </ProcessData>\n"
           "  <ResistivityModel>\n    Type EmptySolid\n    RhoMax 0.5\n  </ResistivityModel>\n"
           "  <FlowSolver>\n    InitialFlowSolver EJ\n    IterativeFlowSolver EJ\n    InitialFlowPDE STOKES\n"
           "    IterativeFlowPDE STOKES\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
           "    <EJ>\n      UseResidual true\n      Residual 1e-6\n      UseTolerance false\n"
           "      MaxNumberOfIterations 20000\n      MaximalSolverRunTime 1\n      UseMaxTime false\n"
           "      UseMaxIterations true\n    </EJ>\n  </FlowSolver>\n"
           "  <FilterSolver>\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
           "    TrajectoryPrecision 0.5\n  </FilterSolver>\n"
           "  <DErozuvSolver>\n    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
           "  </DErozuvSolver>\n"
           "  <ParticleDistribution>\n    NumberOfParticleTypes 1\n    ProbabilityType COUNT\n    MaterialIDs 1,14\n"
           "    ParticleMaterialID 14\n    Charge NONE\n    Density CONST\n    DensityValue 1000\n    Radius PER_TYPE\n"
           "    CollisionRadius CALCULATED\n    CollisionRadiusFactor 1\n    DepositionRadius NONE\n"
           "    Diffusivity CALCULATED\n"
           "    <MaterialID1>\n      CollisionModel COLLISION_CAUGHT\n      CollisionParameters NONE\n"
           "      PassThroughModel IMPASSABLE\n    </MaterialID1>\n"
           "    <MaterialID14>\n      CollisionModel COLLISION_CAUGHT\n      CollisionParameters NONE\n"
           "      PassThroughModel ALL_PASS\n    </MaterialID14>\n"
           "    <ParticleType1>\n      Probability 1\n      Radius 5e-07\n    </ParticleType1>\n"
           "  </ParticleDistribution>\n"
           "  <ConstituentMaterials>\n    Temperature 293.15\n    <Material00>\n      Type Fluid\n      Name Manual\n"
           "      <FluidProperties>\n        Density 1.2\n        Viscosity 1.8e-05\n      </FluidProperties>\n"
           "    </Material00>\n    <Material01>\n      Type Solid\n      Name Manual\n    </Material01>\n"
           "    <ChosenFluid>\n      Fluid Manual\n      Density 1.2\n      Viscosity 1.8e-05\n"
           "    </ChosenFluid>\n  </ConstituentMaterials>\n"
           "}\n";
}

QString runLifeTimeMacro(const QString& folder, const QString& structure, int& exitCode)
{
    QFile macro(folder + "/LifeTime.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName " + structure + "\n}\n"
                 + lifeTimeBlock() + "</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "LifeTime.tmc"}, folder + "/settings", 240000);
    exitCode = run.exitCode;
    return run.output;
}

// The first batch solves the flow with the real solver through the
// dispatcher, files its time point, writes the batch particles and the
// tracker deck and stops where the tracker program is missing.
TEST(LifeTimeProgramTest, FirstBatchSolvesTheFlowAndStopsAtTheMissingTracker)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lifeprogram").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/plate.tst", false);
    int exitCode = 0;
    const QString output = runLifeTimeMacro(folder, "plate.tst", exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains("TS2017Tracker64")) << output.toStdString();

    const QString batch = folder + "/Life/Batch00001";
    SettingsMap flow;
    ASSERT_TRUE(flow.readFile(batch + "/FlowResults.txt")) << output.toStdString();
    const double pressureDrop = flow.getDouble("PhysicalPressureDifference");
    EXPECT_GT(pressureDrop, 0.0);
    SettingsMap flowDeck;
    ASSERT_TRUE(flowDeck.readFile(batch + "/Flow.pde"));
    EXPECT_EQ(flowDeck.getString("Equation"), "STOKES");
    // 60 l/min through 100 cm^2.
    EXPECT_DOUBLE_EQ(flowDeck.getDouble("MeanVelocity"), 0.1);
    EXPECT_FALSE(flowDeck.contains("LoadRestartFile"));
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(batch + "/tracker.pde"));
    EXPECT_EQ(deck.getString("MomentsFileName"), batch + "/FlowField.vap");
    EXPECT_EQ(deck.getString("GeometryFileName"), "Tracker.tst");
    EXPECT_TRUE(QFileInfo::exists(batch + "/TrackerInitialParticles.tpp"));
    EXPECT_TRUE(QFileInfo::exists(batch + "/Tracker.tst"));

    // The intermediate result of time point 0 is the restart record.
    const ResultInfo info(folder + "/Life.tsr");
    SettingsMap record = info.getResultMap();
    EXPECT_EQ(record.getString("FlowDirection"), "2");
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:Time"), 0.0);
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:PressureDrop"), pressureDrop);
    EXPECT_EQ(record.getString("Time0:MomentsFile"), "Batch00001/FlowField.vap");
    EXPECT_EQ(record.getString("Time0:StructureFile"), "Batch00001/Tracker.tst");
    EXPECT_EQ(record.getString("Time0:NextParticleID"), "0");
    EXPECT_TRUE(record.contains("Time0:LayeredPressureValues"));
    EXPECT_FALSE(record.contains("StoppingCriterion"));
    EXPECT_TRUE(info.getInfoPage().startsWith("Simulation unfinished.")) << info.getInfoPage().toStdString();
}

TEST(LifeTimeProgramTest, DepositMaterialInTheStructureExitsWithTheCheckText)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lifedeposit").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/deposit.tst", true);
    int exitCode = 0;
    const QString output = runLifeTimeMacro(folder, "deposit.tst", exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains("Material ID 14 is not allowed in the geometry, because it is reserved for the "
                                "deposited particles."))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/Life/Batch00001")) << "stopped before the run";
}

}  // namespace
}  // namespace tessaro
