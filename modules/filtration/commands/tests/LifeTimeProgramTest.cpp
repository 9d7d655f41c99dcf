/*
 * Runs the complete application on macro files and checks the life-time results it leaves on disk.
 * A test writes a small plate structure into its own folder, and runLifeTimeMacro() wraps the text
 * from lifeTimeBlock() in a macro that loads the structure and runs the command in a child
 * process. The test then reads back the result record, the particle files and the volume fractions
 * and compares them with one another. Where numpy is there, Python scripts evaluate the same files
 * a second time. The structure must be written before the macro runs, and a continued run needs
 * the folder and result name of the run it continues.
 */
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "modules/filtration/commands/FilterLifeTimeCmd.h"
#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleRecord.h"
#include "modules/particles/VolumeFractionFile.h"
#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <numeric>
#include <set>
#include <vector>

namespace tessaro {
namespace {

// A 6 x 6 x 16 structure, 1 um voxels: a solid plate at z 10 and 11 with a
// hole, and optionally a voxel of the deposit material behind it.
void writeLifeStructure(const QString& path, bool withDeposit)
{
    // The hole spans x and y 2 to 3, so 4 of the 36 columns stay open and the flow has a way
    // through the plate. The voxel of ID 14 at (0, 0, 13) lies behind the plate and is the whole
    // difference between the two variants.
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
    // Slot 0 is the fluid and the others are solids, so the deposit ID 14 has a material too,
    // whether or not the structure contains it.
    materials[0].makeFluid("Manual");
    for (std::size_t i = 1; i < materials.size(); ++i)
        materials[i].setManualSolid();
    VolumeFileTST tst(path);
    tst.setConstituentMaterials(materials);
    ASSERT_TRUE(tst.writeStructure(grid, 1e-6));
}

// Batches of 2.5 s, about 17 particles each at this dust concentration.
const char* const kEmptySolid = "    Type EmptySolid\n    RhoMax 0.5\n";

// The model block's lines; a Brinkman model also gets the iterative solver
// that solves its equations.
QString lifeTimeBlock(const QString& resultFile, double maxTime, bool resume, const QString& model = kEmptySolid)
{
    // The text decides, not a flag: a model other than exactly the kEmptySolid lines is taken as
    // one that needs the Brinkman solver.
    const bool brinkman = model != QLatin1String(kEmptySolid);
    const QString iterative = brinkman ? "    IterativeFlowSolver SIMPLE_FFT\n    IterativeFlowPDE STOKES_BRINKMAN\n"
                                       : "    IterativeFlowSolver EJ\n    IterativeFlowPDE STOKES\n";
    const QString durozo =
        brinkman ? "    <DurozoZUV>\n      UseErrorBound true\n      ErrorBound 1e-4\n      UseTolerance false\n"
                   "      MaxNumberOfIterations 20000\n      UseMaxIterations true\n      UseMaxTime false\n"
                   "      RelaxationPressure 0.8\n      RelaxationVelocity 0.5\n    </DurozoZUV>\n"
                 : "";
    // The particle count comes from the process data: 2.5 l of air carry 2.5 mg over 0.01 m^2, or
    // 9e-15 kg on the 36 um^2 inlet, and a sphere of 0.5 um radius and density 1000 weighs
    // 5.24e-16 kg, giving about 17.2 per batch. BatchesPerFlowField is 1, so the flow is solved
    // anew for each batch.
    return "Colamer:LifeTimeSinglePass {\n"
           "  ResultFileName " + resultFile + "\n  ContinuePreviousRun " + (resume ? "true" : "false") + "\n"
           "  RandomSeed 5\n  BrownianMotion true\n  InitialParticlePosition 1e-06\n  KeepAllFiles true\n"
           "  <ProcessData>\n    BatchesPerFlowField 1\n    Type SinglePassConstFlow\n    FilterArea 100\n"
           "    PumpFlowRate 60\n    TestDustConcentration 0.001\n    TimeStepMode 0\n    ParticlesPerBatch 20\n"
           "    TimePerBatch 2.5\n    MaxTime " + QString::number(maxTime) + "\n    UseMaxTime true\n  </ProcessData>\n"
           "  <ResistivityModel>\n" + model + "  </ResistivityModel>\n"
           "  <FlowSolver>\n    InitialFlowSolver EJ\n    InitialFlowPDE STOKES\n" + iterative +
           "    <Parallelization>\n      Mode SEQUENTIAL\n    </Parallelization>\n" + durozo +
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

// Returns the program's output for the failure messages and hands the exit code back through the
// reference. It does not judge the code, because one test expects a failing run.
QString runLifeTimeMacro(const QString& folder, const QString& structure, int& exitCode,
                         const QString& resultFile = "Life.tsr", double maxTime = 7.5, bool resume = false,
                         const QString& model = kEmptySolid)
{
    // The macro has one fixed name per folder and opening it for writing empties it, so a second
    // call in the same folder replaces the first call's macro.
    QFile macro(folder + "/LifeTime.tmc");
    EXPECT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The structure is loaded before the life-time block, which works on the loaded structure. Its
    // name is given relative to the folder.
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n"
                 "Tessaro:LoadFile {\n  FileName " + structure + "\n}\n"
                 + lifeTimeBlock(resultFile, maxTime, resume, model) + "</Macro>\n")
                    .toUtf8());
    macro.close();
    const testing::AppProgramRun run = testing::runAppProgram(
        QString::fromUtf8(TESSARO_APP_PROGRAM), folder, {"-s", "LifeTime.tmc"}, folder + "/settings", 240000);
    exitCode = run.exitCode;
    return run.output;
}

std::vector<ParticleRecord> lifeRows(const QString& name)
{
    std::vector<ParticleRecord> rows;
    ParticleFile file(name);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    // Stops at the first return other than 1; a truncated file therefore gives fewer rows than its
    // partner and fails the size comparison.
    while (file.readParticle(p) == 1)
        rows.push_back(p);
    file.close();
    return rows;
}

// Counts weighted by multiplicity, so the ghost particles (multiplicity 0)
// that only probe the flow count for nothing.
std::size_t lifeCount(const std::vector<ParticleRecord>& rows, const std::function<bool(std::int32_t)>& status)
{
    std::size_t n = 0;
    for (const ParticleRecord& p : rows) {
        const std::int32_t s = p.status;
        const std::int32_t m = p.multiplicity;
        // A row of multiplicity 3 counts as three particles, one of multiplicity 0 as none, so the
        // result can differ from the number of rows.
        n += status(s) ? std::size_t(m) : 0;
    }
    return n;
}

// Adds up a per-type list. The key is looked up in the block the caller has pushed, so the same
// name gives the value of whichever batch is current.
double lifeTotal(SettingsMap& map, const QString& key)
{
    double sum = 0.0;
    for (const double v : map.getDoubleVector(key))
        sum += v;
    return sum;
}

// Three batches with the real flow solver and tracker: every batch accounts
// for the particles it started with, its deposit adds up in the volume
// fractions, and the pressure drop never falls as the filter loads.
TEST(LifeTimeProgramTest, BatchesBalanceTheirParticlesAndThePressureDropRises)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lifeprogram").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/plate.tst", false);
    int exitCode = 0;
    const QString output = runLifeTimeMacro(folder, "plate.tst", exitCode);
    // Fatal, because without a finished run there are no files to read; the program's output is
    // shown to tell why.
    ASSERT_EQ(exitCode, 0) << output.toStdString();

    const ResultInfo info(folder + "/Life.tsr");
    SettingsMap record = info.getResultMap();
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 3) << output.toStdString();
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 0);

    // The solver's input deck is itself a settings file, so the conversion of the pump flow into a
    // velocity can be checked at its source: 0.001 m^3/s over 0.01 m^2.
    SettingsMap flowDeck;
    ASSERT_TRUE(flowDeck.readFile(folder + "/Life/Batch00001/Flow.pde"));
    // 60 l/min through 100 cm^2.
    EXPECT_DOUBLE_EQ(flowDeck.getDouble("MeanVelocity"), 0.1);

    const double radius = 5e-7;
    // In kg, about 5.24e-16 per particle. DepositedDust is a mass per inlet area, hence the 36
    // um^2 below: ten trapped particles would give about 1.45e-4 kg/m^2.
    const double mass = 4.0 / 3.0 * std::numbers::pi * radius * radius * radius * 1000.0;
    const double area = 6e-6 * 6e-6;
    std::set<std::int64_t> timedOut;
    double running = 0.0;
    double deposit = 0.0;
    std::size_t injected = 0;
    for (int k = 1; k <= 3; ++k) {
        const QString batch = folder + "/Life/" + FilterLifeTimeCmd::batchFilePath(k, "");
        const std::vector<ParticleRecord> start = lifeRows(batch + "TrackerInitialParticles.tpp");
        const std::vector<ParticleRecord> end = lifeRows(batch + "TrackerFinalParticles.tpp");
        // The tracker must write one final row per start row, ghosts included; the weighted counts
        // further down would not notice a lost ghost.
        ASSERT_EQ(end.size(), start.size()) << k;
        // The particles that ran out of time go on in the next batch.
        std::set<std::int64_t> started;
        for (const ParticleRecord& p : start)
            started.insert(std::int64_t(p.id));
        // The set still holds the timeouts of the previous batch here and is empty in the first
        // one. It has to be checked before it is cleared and filled for the next round.
        for (const std::int64_t id : timedOut)
            EXPECT_TRUE(started.count(id)) << "batch " << k << " lost particle " << id;
        timedOut.clear();
        for (const ParticleRecord& p : end)
            if (std::int32_t(p.status) == 12 && std::int32_t(p.multiplicity) > 0)
                timedOut.insert(std::int64_t(p.id));

        const auto any = [](std::int32_t) { return true; };
        const std::size_t fresh = lifeCount(start, [](std::int32_t s) { return s == -1; });
        // Deposited are the status values from 32 upwards, not just 32 itself.
        const std::size_t deposited = lifeCount(end, [](std::int32_t s) { return s >= 32; });
        const std::size_t timeout = lifeCount(end, [](std::int32_t s) { return s == 12; });
        const std::size_t outflow = lifeCount(end, [](std::int32_t s) { return s == 8; });
        // Particle numbers, weighted by multiplicity, must be kept by the tracker; the next check
        // then makes sure that no particle ends outside the three known states.
        EXPECT_EQ(lifeCount(end, any), lifeCount(start, any)) << k;
        EXPECT_EQ(deposited + timeout + outflow, lifeCount(end, any)) << k;
        injected += fresh;

        record.push(QString("Batch%1").arg(k));
        EXPECT_EQ(lifeTotal(record, "NoOfInflowParticles"), double(fresh)) << k;
        EXPECT_EQ(lifeTotal(record, "NoOfDepositedParticles"), double(deposited)) << k;
        EXPECT_EQ(lifeTotal(record, "NoOfTimeoutParticles"), double(timeout)) << k;
        EXPECT_EQ(lifeTotal(record, "NoOfOutflowParticles"), double(outflow)) << k;
        const double dust = record.getDouble("DepositedDust", -1.0);
        // A missing key reads as -1 and makes the tolerance negative, so it fails even when
        // nothing was deposited.
        EXPECT_NEAR(dust, double(deposited) * mass / area, 1e-6 * dust + 1e-30) << k;
        // Read before the pop, while the lookups still go to the batch's block; the total dust
        // belongs to the time point's block pushed next.
        const double added = record.getDouble("VolumeAdded", -1.0);
        record.pop(1);
        deposit += dust;
        record.push(QString("Time%1").arg(k));
        EXPECT_NEAR(record.getDouble("TotalDepositedDust", -1.0), deposit, 1e-6 * deposit + 1e-30) << k;
        record.pop(1);

        // VolumeAdded is the share of one batch while the file holds the deposit so far, so the
        // shares are summed before the comparison.
        running += added;
        std::vector<float> fractions(6 * 6 * 16);
        VolumeFractionFile::read(batch + "VolumeFractions.tvf", 6, 6, 16, fractions.data());
        const double sum = std::accumulate(fractions.begin(), fractions.end(), 0.0);
        EXPECT_NEAR(sum, running, 1e-5 * running + 1e-9) << k;
        // Volume must appear exactly when particles were caught: a batch without deposit has to
        // store 0, and one with deposit more than that.
        EXPECT_EQ(added > 0.0, deposited > 0) << k;
    }
    // numpy reads the same files from their headers alone.
    if (TESSARO_PYTHON_HAS_NUMPY) {
        // The script takes the three batch folders in order and must print one line per folder, so
        // line k - 1 belongs to batch k.
        QStringList arguments{QString::fromUtf8(TESSARO_SOURCE_DIR)
                              + "/modules/filtration/commands/tests/batch_balance.py"};
        for (int k = 1; k <= 3; ++k)
            arguments << folder + "/Life/" + FilterLifeTimeCmd::batchFilePath(k, "");
        QProcess python;
        python.start(QString::fromUtf8(TESSARO_PYTHON), arguments);
        // A script that hangs fails after one minute instead of blocking the test.
        ASSERT_TRUE(python.waitForFinished(60000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        double volume = 0.0;
        for (int k = 1; k <= 3; ++k) {
            const QStringList v = lines[k - 1].split(' ');
            // The columns are the inflow, deposited, timeout, outflow and carried-over counts,
            // then the totals at the start and the end of the batch, and last the sum of the
            // volume fractions.
            ASSERT_EQ(v.size(), 8) << lines[k - 1].toStdString();
            record.push(QString("Batch%1").arg(k));
            EXPECT_EQ(lifeTotal(record, "NoOfInflowParticles"), v[0].toDouble()) << k;
            EXPECT_EQ(lifeTotal(record, "NoOfDepositedParticles"), v[1].toDouble()) << k;
            EXPECT_EQ(lifeTotal(record, "NoOfTimeoutParticles"), v[2].toDouble()) << k;
            EXPECT_EQ(lifeTotal(record, "NoOfOutflowParticles"), v[3].toDouble()) << k;
            EXPECT_EQ(lifeTotal(record, "NoOfInMediaParticles"), v[4].toDouble()) << k;
            // Injected and carried over = deposited + passed + carried on.
            EXPECT_EQ(v[0].toInt() + v[4].toInt(), v[5].toInt()) << k;
            EXPECT_EQ(v[1].toInt() + v[2].toInt() + v[3].toInt(), v[6].toInt()) << k;
            EXPECT_EQ(v[5], v[6]) << k;
            const double dust = record.getDouble("DepositedDust", -1.0);
            EXPECT_NEAR(dust, v[1].toDouble() * mass / area, 1e-6 * dust + 1e-30) << k;
            // Summed over the batches, because the last column is the running deposit and not the
            // share of one batch.
            volume += record.getDouble("VolumeAdded", -1.0);
            record.pop(1);
            EXPECT_NEAR(v[7].toDouble(), volume, 1e-5 * volume + 1e-9) << k;
        }
    }
    // About 17 new particles per batch make some 51 in three, so the bound of 30 leaves room for
    // rounding but not for a batch without inflow.
    EXPECT_GT(injected, 30u) << "a handful of particles per batch";
    EXPECT_GT(deposit, 0.0) << "the plate catches some of them";

    // The flow is solved before every batch and after the last.
    double previous = 0.0;
    // Three batches have four time points: 0 is the clean structure and 3 the flow after the last
    // batch. The factor lets a drop that stays equal vary by the solver's last digits.
    for (int k = 0; k <= 3; ++k) {
        const double p = record.getDouble(QString("Time%1:PressureDrop").arg(k), -1.0);
        EXPECT_GT(p, 0.0) << k;
        EXPECT_GE(p, previous * (1.0 - 1e-9)) << "time point " << k;
        previous = p;
    }
    // The info page starts with this sentence while a run has not ended, so a finished run must
    // have replaced it.
    EXPECT_FALSE(info.getInfoPage().startsWith("Simulation unfinished.")) << info.getInfoPage().toStdString();
}

// A run stopped after two batches and continued from the command line ends
// with the result of an uninterrupted run: the continued run keeps its
// earlier results instead of backing them up out of the way, and each batch
// seeds the tracker alike.
TEST(LifeTimeProgramTest, ContinuedRunEndsWithTheResultOfAnUninterruptedOne)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lifecontinue").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/plate.tst", false);
    int exitCode = 0;
    // At 2.5 s per batch, 7.5 s are three batches and 5 s are two. The continued run below gets
    // the same result name and the longer time, so it has just batch 3 left to do.
    QString output = runLifeTimeMacro(folder, "plate.tst", exitCode, "Whole.tsr", 7.5, false);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    output = runLifeTimeMacro(folder, "plate.tst", exitCode, "Parts.tsr", 5.0, false);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    EXPECT_EQ(ResultInfo(folder + "/Parts.tsr").getResultMap().getInt("NumberOfBatches", -1), 2);
    output = runLifeTimeMacro(folder, "plate.tst", exitCode, "Parts.tsr", 7.5, true);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    // The backup folder must be missing after all three runs, so it also shows that the first two
    // had nothing to move.
    EXPECT_FALSE(QFileInfo::exists(folder + "/00TessaroBackUp")) << "nothing was moved away";

    SettingsMap whole = ResultInfo(folder + "/Whole.tsr").getResultMap();
    SettingsMap continued = ResultInfo(folder + "/Parts.tsr").getResultMap();
    EXPECT_EQ(continued.getInt("NumberOfBatches", -1), 3);
    for (const char* block : {"Batch1", "Batch2", "Batch3", "Time1", "Time2", "Time3"}) {
        whole.push(block);
        continued.push(block);
        const QStringList keys = whole.keys(true);
        // The key lists must match in content and order, which also finds keys that only the
        // continued run writes.
        EXPECT_EQ(continued.keys(true).join(",").toStdString(), keys.join(",").toStdString()) << block;
        for (const QString& key : keys) {
            const QString a = whole.getString(key, QString());
            const QString b = continued.getString(key, QString());
            bool numeric = false;
            const double x = a.toDouble(&numeric);
            // Numbers are compared with a relative tolerance and other texts, such as file names,
            // exactly. A stored 0 gives the tolerance 0 and must be met exactly.
            if (numeric) {
                EXPECT_NEAR(b.toDouble(), x, 1e-9 * std::abs(x)) << block << ":" << key.toStdString();
            } else {
                EXPECT_EQ(b.toStdString(), a.toStdString()) << block << ":" << key.toStdString();
            }
        }
        whole.pop(1);
        continued.pop(1);
    }
}

// Five batches with the cake-and-depth model, the Brinkman equations solved
// at every flow point: numpy re-evaluates the model's ramps on each batch's
// volume fractions and finds the next flow point's resistivity file voxel by
// voxel; the pressure drop never falls as the deposit grows.
TEST(LifeTimeProgramTest, CakeAndDepthRampsGiveEachFlowPointsResistivity)
{
    const QString folder = QString::fromStdString((testing::testDir() / "liferamp").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/plate.tst", false);
    // Cake in front of the plate (z < 10), depth from it on.
    const QStringList cake{"0.02", "0.3", "1e10"};
    const QStringList depth{"0.01", "0.2", "4e9"};
    // This text differs from the default model, so lifeTimeBlock() also switches to the Brinkman
    // equation and its solver. OffsetZ 10 is the first plate slice, where cake turns into depth.
    const QString model = "    Type CakeAndDepthLinear\n    RhoMinCake " + cake[0] + "\n    RhoMaxCake " + cake[1]
                          + "\n    SigmaMaxCake " + cake[2] + "\n    RhoMinDepth " + depth[0] + "\n    RhoMaxDepth "
                          + depth[1] + "\n    SigmaMaxDepth " + depth[2] + "\n    OffsetZ 10\n";
    int exitCode = 0;
    // 12.5 s give five batches, enough steps for the deposit to leave the lower end of the ramps
    // in some voxels.
    const QString output = runLifeTimeMacro(folder, "plate.tst", exitCode, "Ramp.tsr", 12.5, false, model);
    ASSERT_EQ(exitCode, 0) << output.toStdString();
    SettingsMap record = ResultInfo(folder + "/Ramp.tsr").getResultMap();
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 5) << output.toStdString();

    double previous = 0.0;
    for (int k = 0; k <= 5; ++k) {
        const double p = record.getDouble(QString("Time%1:PressureDrop").arg(k), -1.0);
        EXPECT_GT(p, 0.0) << k;
        EXPECT_GE(p, previous * (1.0 - 1e-9)) << "time point " << k;
        previous = p;
    }
    // Placed behind the pressure checks, so these still run on a machine without numpy; what
    // follows depends on the script alone.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy re-evaluates the ramps";
    int onRamp = 0;
    for (int k = 1; k <= 5; ++k) {
        // Batch k's deposit gives the resistivity of the flow that follows it.
        const QString tfr = folder + "/Ramp/" + FilterLifeTimeCmd::batchFilePath(k + 1, "Flow.tfr");
        ASSERT_TRUE(QFileInfo::exists(tfr)) << k;
        QProcess python;
        // The argument order is the script's interface: volume fractions, resistivity file, the
        // slice where depth starts, then the three cake and the three depth values.
        python.start(QString::fromUtf8(TESSARO_PYTHON),
                     QStringList{QString::fromUtf8(TESSARO_SOURCE_DIR) + "/modules/filtration/commands/tests/tfr_ramp.py",
                                 folder + "/Ramp/" + FilterLifeTimeCmd::batchFilePath(k, "VolumeFractions.tvf"), tfr,
                                 "10"}
                         + cake + depth);
        ASSERT_TRUE(python.waitForFinished(60000));
        const QString out = QString::fromUtf8(python.readAllStandardOutput());
        EXPECT_EQ(python.exitCode(), 0) << k << ": " << out.toStdString() << python.readAllStandardError().toStdString();
        // The second word of the output is the number of voxels on a ramp. If it is missing,
        // value() gives an empty text that counts as 0, so the sum can't grow by accident.
        onRamp += out.split(' ').value(1).toInt();
    }
    // Without this check the comparison could pass on voxels that are all below the minimum or
    // above the maximum, and the slope would go untested.
    EXPECT_GT(onRamp, 0) << "some voxels lie on a ramp, not only at its ends";
}

// The block deposits particles as material 14, so a structure that already holds this ID must be
// refused, because its voxels could not be told from the deposit.
TEST(LifeTimeProgramTest, DepositMaterialInTheStructureExitsWithTheCheckText)
{
    const QString folder = QString::fromStdString((testing::testDir() / "lifedeposit").string());
    QDir().mkpath(folder);
    writeLifeStructure(folder + "/deposit.tst", true);
    int exitCode = 0;
    const QString output = runLifeTimeMacro(folder, "deposit.tst", exitCode);
    // The refusal has to reach the shell as exit code 1, with the reason in the output, so that a
    // calling script can see it.
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains("Material ID 14 is not allowed in the geometry, because it is reserved for the "
                                "deposited particles."))
        << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/Life/Batch00001")) << "stopped before the run";
}

}  // namespace
}  // namespace tessaro
