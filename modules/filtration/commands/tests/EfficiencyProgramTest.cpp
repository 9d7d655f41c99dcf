/*
 * Runs the real application program on macros written here and judges it by its exit code, its
 * printed text and the files it leaves behind. A test writes a small structure, wraps a parameter
 * block into a macro, starts the program in its own subfolder and gets the output back, with the
 * exit code through a reference. The successful run is checked by recounting the particle rows and
 * comparing them with the totals in the result map. The refusal tests look for the expected
 * message and for files that must not exist. In the last test the order matters, because two of
 * its cases load the result of a first run that has to succeed.
 */
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "core/TSTufLib/TufFile.h"
#include "core/TSTufLib/TufImageWriter.h"
#include "core/TSTufLib/TufStructArray.h"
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

// A 6 x 6 x 16 structure, 1 um voxels: a plate at z 10 and 11 with a hole,
// of a solid or pore material, and optionally one solid voxel in the inflow
// slice 0 (in the middle x and y slices, which the structure hash counts).
void writeProgramStructure(const QString& path, bool solidAtInlet, int plateId = 1, bool plateIsPore = false)
{
    VG grid;
    grid.resize(6, 6, 16);
    for (int z = 0; z < 16; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) {
                // The hole is x and y 2 to 3, so 4 of the 36 voxels in each plate slice stay open
                // and 32 are filled.
                const bool plate = (z == 10 || z == 11) && !(x >= 2 && x <= 3 && y >= 2 && y <= 3);
                // Reads as plate first, then the inlet voxel, then 0. The two solids cannot
                // compete for a voxel, since one lies in slices 10 and 11 and the other in slice
                // 0.
                grid.set(x, y, z, plate ? plateId : solidAtInlet && x == 3 && y == 3 && z == 0 ? 1 : 0);
            }
    grid.gatherStatistics();
    VolumeFileTST::MaterialList materials;
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    // Has to follow the loop, which has just made this ID a solid like the others. With plateId 3,
    // material 3 becomes a second fluid next to material 0.
    if (plateIsPore)
        materials[std::size_t(plateId)].makeFluid("Manual");
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
}

// Only the body of the FlowSolver section: efficiencyBlock adds the opening and closing tags. A
// replacement must therefore leave the tags out and end with a newline, or the closing tag would
// land on its last line.
const char* const kEjFlow =
    "    Solver EJ\n    MeanVelocity 0.1\n"
    "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n"
    "    <EJ>\n      UseResidual true\n      Residual 1e-6\n      UseTolerance false\n"
    "      MaxNumberOfIterations 20000\n      MaximalSolverRunTime 1\n      UseMaxTime false\n      UseMaxIterations true\n    </EJ>\n";

QString efficiencyBlock(const QString& resultFile, const QString& flow = kEjFlow)
{
    // One particle type with 20 particles per type gives the 20 rows that the first test expects.
    // Material 1, the plate's default ID, catches particles on collision. The result name also
    // decides where the tests look for the run's files: Efficiency.tsr goes with the folder
    // Efficiency beside it.
    return "Colamer:Efficiency {\n"
           "  ResultFileName " + resultFile + "\n"
           "  ParticlesPerType 20\n  RandomSeed 5\n  BrownianMotion true\n  InitialParticlePosition 1e-06\n"
           "  <FlowSolver>\n" + flow + "  </FlowSolver>\n"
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

QString runEfficiencyMacro(const QString& folder, const QString& structure, int& exitCode,
                           const QString& resultFile = "Efficiency.tsr", const QString& flow = kEjFlow)
{
    QFile macro(folder + "/Efficiency.tmc");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a QString. The file name is fixed, so a second call in the same folder overwrites
    // the earlier macro.
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The structure is loaded before the command block, which works on the loaded structure. Its
    // name is given relative to the folder.
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName " + structure + "\n}\n"
                 + efficiencyBlock(resultFile, flow) + "</Macro>\n")
                    .toUtf8());
    // Closing flushes the text to disk before the program is started to read it.
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "Efficiency.tmc"}, folder + "/settings", 240000);
    exitCode = run.exitCode;
    return run.output;
}

// The fates in a final particle file, counted from the rows themselves.
struct Fates
{
    // Counts each record whatever its status, so a fate outside the three below shows up as a sum
    // smaller than rows.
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
    // Any return value other than 1 ends the loop. A file cut short therefore gives a low row
    // count, which the caller compares with 20.
    while (file.readParticle(p) == 1) {
        const std::int32_t status = p.status;
        ++f.rows;
        // Each comparison adds 0 or 1. Statuses 35, 8 and 12 would give one deposited, one outflow
        // and one timeout; the classes cannot overlap, because 8 and 12 lie below 32.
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
    // Ties the two stages together: the tracker's input must name the flow field in this run's own
    // result folder.
    EXPECT_EQ(deck.getString("MomentsFileName"), result + "/FlowField.vap");

    const Fates fates = countFates(result + "/TrackerFinalParticles.tpp");
    EXPECT_EQ(fates.rows, 20);
    EXPECT_EQ(fates.deposited + fates.timeout + fates.outflow, fates.rows);
    // The hole is 2 um wide for particles of 1 um diameter: the plate catches some.
    EXPECT_GT(fates.deposited, 0);

    const ResultInfo info(folder + "/Efficiency.tsr");
    SettingsMap map = info.getResultMap();
    // Comparing whole vectors also checks their length, which must be one entry for the single
    // particle type.
    EXPECT_EQ(map.getDoubleVector("NoOfDepositedParticles"), std::vector<double>{double(fates.deposited)});
    EXPECT_EQ(map.getDoubleVector("NoOfTimeoutParticles"), std::vector<double>{double(fates.timeout)});
    EXPECT_EQ(map.getDoubleVector("NoOfOutflowParticles"), std::vector<double>{double(fates.outflow)});
    // Timed-out particles count as held back. With 5 of 20 rows leaving, the efficiency is 1 -
    // 5/20 = 0.75, however the other 15 split between deposit and timeout.
    const double efficiency = 1.0 - double(fates.outflow) / double(fates.rows);
    EXPECT_DOUBLE_EQ(map.getDouble("FilterEfficiencyCount"), efficiency);
    // With a single type, the per-type value and the total must agree.
    EXPECT_DOUBLE_EQ(map.getDoubleVector("FilterEfficiencyPerType").at(0), efficiency);
    // The expected value comes from the flow solver's own result file, so this checks that the
    // pressure is handed on unchanged.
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

// A velocity/pressure file of int32 values over the given extents.
void writeIntegerFlowField(const QString& path, int nx, int ny, int nz)
{
    const std::size_t n = std::size_t(nx) * std::size_t(ny) * std::size_t(nz);
    // Velocity is interleaved, three components per voxel. For 6 x 6 x 16 that is 576 voxels and
    // 1728 integers.
    std::vector<std::int32_t> velocity(3 * n, 1), pressure(n, 2);
    TufFile f(path);
    f.setHeaderLength(4096);
    ASSERT_NE(f.openTyped(TufFile::writeMode, "VAP1"), nullptr) << f.getErrorMessage();
    f.put("Nx", std::to_string(nx).c_str());
    f.put("Ny", std::to_string(ny).c_str());
    f.put("Nz", std::to_string(nz).c_str());
    TufStructArray v(3 * sizeof(std::int32_t));
    v.addField<std::int32_t>("VelocityX", "m/s");
    v.addField<std::int32_t>("VelocityY", "m/s");
    v.addField<std::int32_t>("VelocityZ", "m/s");
    auto w = f.makeImageWriter("Velocity", {v}, nx, ny, nz, {"center"}, true);
    // The count is in structs of three components, not single numbers, so n covers the whole field
    // in one call.
    w->write(n, {velocity.data()});
    w->updateFileHeader();
    TufStructArray p(sizeof(std::int32_t));
    p.addField<std::int32_t>("Pressure", "Pa");
    auto wp = f.makeImageWriter("Pressure", {p}, nx, ny, nz, {"center"}, true);
    wp->write(n, {pressure.data()});
    wp->updateFileHeader();
    ASSERT_TRUE(f.close()) << f.getErrorMessage();
}

// Runs the command refuses before they start exit the program with 1 and
// their texts: a second pore material, a loaded flow of another structure
// and a loaded field of integer velocities (the deposit material and a
// blocked inflow region have their own tests).
TEST(EfficiencyProgramTest, RefusedRunsExitWithTheirTexts)
{
    const QString folder = QString::fromStdString((testing::testDir() / "effrefused").string());
    QDir().mkpath(folder);
    writeProgramStructure(folder + "/plate.tst", false);
    writeProgramStructure(folder + "/pore3.tst", false, 3, true);
    // Differs from plate.tst by one solid voxel only, which is enough for a flow computed on
    // plate.tst to be refused here.
    writeProgramStructure(folder + "/other.tst", true);
    int exitCode = 0;
    // Supplies the result that the load cases below build on, hence the fatal check of its exit
    // code.
    QString output = runEfficiencyMacro(folder, "plate.tst", exitCode, "Source.tsr");
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    // The same structure's result with an integer field in place of its own.
    ASSERT_TRUE(QDir(folder).mkpath("Integer"));
    // QFile::copy does not overwrite, so an Integer.tsr already in the folder would fail the test
    // here.
    ASSERT_TRUE(QFile::copy(folder + "/Source.tsr", folder + "/Integer.tsr"));
    // The extents match plate.tst, leaving the integer type as the difference under test.
    writeIntegerFlowField(folder + "/Integer/FlowField.vap", 6, 6, 16);
    const ResultInfo copied(folder + "/Integer.tsr");
    // Checks the setup: the copied result must still lead to a file of the name just written, or
    // the integer case would not exercise that field.
    ASSERT_TRUE(copied.getResultMap().getString("MomentsFile").endsWith("/FlowField.vap"));

    const QString load = "    Solver LOAD\n    TSRFileName %1\n    Rescale true\n    RescaledVelocity 0.2\n";
    const struct
    {
        // The pore case keeps the solver flow, so its refusal does not depend on loading a result.
        // The other two fill %1 with the result to load.
        const char* structure;
        QString flow;
        const char* text;
    } cases[] = {
        {"pore3.tst", kEjFlow, "Only material ID 0 is allowed to be 'Pore' in Colamer."},
        {"other.tst", load.arg("Source.tsr"), "Flow field does not fit to current structure."},
        {"plate.tst", load.arg("Integer.tsr"), "Velocity is neither float or double."},
    };
    for (const auto& c : cases) {
        output = runEfficiencyMacro(folder, c.structure, exitCode, "Refused.tsr", c.flow);
        EXPECT_EQ(exitCode, 1) << c.text << "\n" << output.toStdString();
        EXPECT_TRUE(output.contains(c.text)) << output.toStdString();
        // All cases share one result name, so a file left by one of them would make the later ones
        // fail here too.
        EXPECT_FALSE(QFileInfo::exists(folder + "/Refused.tsr")) << c.text;
    }
}

}  // namespace
}  // namespace tessaro
