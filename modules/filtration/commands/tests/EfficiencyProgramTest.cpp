#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleRecord.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// The fates in a final particle file, counted from the rows themselves.
struct Fates
{
    std::int64_t rows = 0;
    std::int64_t deposited = 0;
    std::int64_t timeout = 0;
    std::int64_t outflow = 0;
};

Fates countFates(const QString& path)
{
    Fates f;
    ParticleFile file(path);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    while (file.readParticle(p) == 1) {
        const std::int32_t status = p.status;
        ++f.rows;
        f.deposited += status >= 32;
        f.timeout += status == 12;
        f.outflow += status == 8;
    }
    file.close();
    return f;
}

// The flow solver and the tracker run through the dispatcher; the result
// counts every one of the 20 particles once, and the efficiency is the share
// that did not leave through the outlet.
TEST(EfficiencyProgramTest, MacroRunsFlowAndTrackerAndAccountsForEveryParticle)
{
    const QString folder = QString::fromStdString((testing::testDir() / "effprogram").string());
    QDir().mkpath(folder);
    writeProgramStructure(folder + "/plate.tst", false);
    int exitCode = 0;
    const QString output = runEfficiencyMacro(folder, "plate.tst", exitCode);
    ASSERT_EQ(exitCode, 0) << output.toStdString();

    const QString result = folder + "/Efficiency";
    SettingsMap flow;
    ASSERT_TRUE(flow.readFile(result + "/FlowResults.txt")) << output.toStdString();
    SettingsMap deck;
    ASSERT_TRUE(deck.readFile(result + "/tracker.pde"));
    EXPECT_EQ(deck.getString("MomentsFileName"), result + "/FlowField.vap");

    const Fates fates = countFates(result + "/TrackerFinalParticles.tpp");
    EXPECT_EQ(fates.rows, 20);
    EXPECT_EQ(fates.deposited + fates.timeout + fates.outflow, fates.rows);
    // The hole is 2 um wide for particles of 1 um diameter: the plate catches some.
    EXPECT_GT(fates.deposited, 0);

    const ResultInfo info(folder + "/Efficiency.tsr");
    SettingsMap map = info.getResultMap();
    EXPECT_EQ(map.getDoubleVector("NoOfDepositedParticles"), std::vector<double>{double(fates.deposited)});
    EXPECT_EQ(map.getDoubleVector("NoOfTimeoutParticles"), std::vector<double>{double(fates.timeout)});
    EXPECT_EQ(map.getDoubleVector("NoOfOutflowParticles"), std::vector<double>{double(fates.outflow)});
    const double efficiency = 1.0 - double(fates.outflow) / double(fates.rows);
    EXPECT_DOUBLE_EQ(map.getDouble("FilterEfficiencyCount"), efficiency);
    EXPECT_DOUBLE_EQ(map.getDoubleVector("FilterEfficiencyPerType").at(0), efficiency);
    EXPECT_DOUBLE_EQ(map.getDouble("PressureDrop"), flow.getDouble("PhysicalPressureDifference"));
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
