/*
 * Runs the filter life-time command inside the test process and checks what its batch loop leaves
 * in the result record, the particle files and the volume-fraction files. The fixture gives a test
 * its own project folder, structure and materials in the TS singleton, and a PATH that starts with
 * the project's bin folder. A test calls run(), which gets a checked command from command(), runs
 * it and returns the stored record; calling run() again with the same result name and resume set
 * continues that result. Tests that solve the flow must call linkFlowSolver() before their first
 * run.
 */
#include "modules/filtration/commands/FilterLifeTimeCmd.h"

#include "app/core/TS.h"
#include "core/errors/CmdError.h"
#include "core/results/ResultInfo.h"
#include "core/settings/SettingsMap.h"
#include "core/startup/tests/LogCapture.h"
#include "core/testsupport/TestDir.h"
#include "core/testsupport/TestPaths.h"
#include "core/TSTufLib/TufFile.h"
#include "modules/filtration/FilterExperiment.h"
#include "modules/filtration/ResistivityModel.h"
#include "modules/filtration/VolumeFractionField.h"
#include "modules/particles/ParticleFile.h"
#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

// One type of 0.2 um radius: a fifth of a voxel, so each trapped particle
// goes whole into its voxel and the deposit volume is exact. 2 mg/l of dust
// at 60 l/min over 100 cm^2 give 48 particles per 0.125 s batch through
// the 8 x 8 um inlet.
QString loopBlock(double maxTime, int batchesPerFlow)
{
    // The markers are filled by number, not by place: the first arg() puts maxTime into %1, the
    // second batchesPerFlow into %2, although %2 stands earlier in the text. The particle count
    // follows from these values: 1 l/s for 0.125 s carries 0.25 mg over 0.01 m^2, which is 1.6e-15
    // kg on the 64 um^2 inlet; one sphere of density 1000 weighs 3.35e-17 kg, so 47.7 particles
    // are due and 48 are made. Changing the flow, dust, radius or batch time changes the counts
    // the tests expect.
    return QString(R"(
<Colamer>
<LifeTimeSinglePass>
  <ConstituentMaterials>
    Temperature 293.15
    <Material00>
      Type Fluid
      Name Air
    </Material00>
    <Material01>
      Type Solid
      Name Glass
    </Material01>
    <ChosenFluid>
      Fluid Air
      Density 1.204
      Viscosity 1.834e-05
    </ChosenFluid>
  </ConstituentMaterials>
  <ProcessData>
    BatchesPerFlowField %2
    Type SinglePassConstFlow
    FilterArea 100
    PumpFlowRate 60
    TestDustConcentration 0.002
    TimeStepMode 0
    TimePerBatch 0.125
    MaxTime %1
    UseMaxTime true
  </ProcessData>
  <ResistivityModel>
    Type EmptySolid
    RhoMax 0.5
  </ResistivityModel>
  <FlowSolver>
    InitialFlowPDE STOKES
    IterativeFlowPDE STOKES
    InitialFlowSolver EJ
    IterativeFlowSolver EJ
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
    <EJ>
      UseResidual true
      Residual 1e-6
      UseTolerance false
      MaxNumberOfIterations 20000
      MaximalSolverRunTime 1
      UseMaxTime false
      UseMaxIterations true
    </EJ>
  </FlowSolver>
  <FilterSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </FilterSolver>
  <DErozuvSolver>
    <Parallelization>
      Mode SEQUENTIAL
    </Parallelization>
  </DErozuvSolver>
  <ParticleDistribution>
    NumberOfParticleTypes 1
    ProbabilityType COUNT
    MaterialIDs 1,14
    ParticleMaterialID 14
    Charge NONE
    Density CONST
    DensityValue 1000
    Radius PER_TYPE
    CollisionRadius CALCULATED
    CollisionRadiusFactor 1
    DepositionRadius NONE
    Diffusivity CALCULATED
    <MaterialID1>
      CollisionModel COLLISION_CAUGHT
      CollisionParameters NONE
      PassThroughModel IMPASSABLE
    </MaterialID1>
    <MaterialID14>
      CollisionModel COLLISION_CAUGHT
      CollisionParameters NONE
      PassThroughModel ALL_PASS
    </MaterialID14>
    <ParticleType1>
      Probability 1
      Radius 2e-7
    </ParticleType1>
  </ParticleDistribution>
  InitialParticlePosition 1e-06
  RandomSeed 11
  KeepAllFiles true
</LifeTimeSinglePass>
</Colamer>
)")
        .arg(maxTime)
        .arg(batchesPerFlow);
}

// Loads a particle file whole, in file order; the ID check in the balance test relies on that
// order.
std::vector<ParticleRecord> loopParticles(const QString& name)
{
    std::vector<ParticleRecord> records;
    ParticleFile file(name);
    file.open(ParticleFile::readMode, false);
    ParticleRecord p{};
    // Reading stops at the first return other than 1, so a file that breaks off early shows up as
    // too few records and fails the counts compared with it.
    while (file.readParticle(p) == 1)
        records.push_back(p);
    file.close();
    return records;
}

// Counts records with exactly this status and gives each the weight one, without looking at
// multiplicity.
std::size_t loopCount(const std::vector<ParticleRecord>& records, int status)
{
    std::size_t n = 0;
    for (const ParticleRecord& p : records)
        n += p.status == status ? 1 : 0;
    return n;
}

// Runs the loop with the stand-in tracker first on PATH, the first flow
// field taken from a file and no flow solve after the last batch.
class LifeTimeLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static counter outlives the fixture objects, so tests run in one process get loop1,
        // loop2 and so on, and no test finds result files of another that it could continue by
        // mistake.
        static int counter = 0;
        project = QString::fromStdString((testing::testDir() / ("loop" + std::to_string(++counter))).string());
        QDir().mkpath(project + "/bin");
        QDir::setCurrent(project);
        TS::instance().setProjectFolder(project);
        // The link name and the PATH entry below belong together: the project's bin folder is
        // searched first, so a tracker installed elsewhere under the same name is not picked up.
        ASSERT_TRUE(QFile::link(QFileInfo(QString::fromUtf8(TESSARO_FAKE_TRACKER)).absoluteFilePath(),
                                project + "/bin/TS2017Tracker64"));
        // Saved before the change because the environment belongs to the whole process; TearDown
        // puts it back for the next test.
        savedPath = qgetenv("PATH");
        qputenv("PATH", (project + "/bin:").toUtf8() + savedPath);

        // An 8 x 8 x 20 box of 1 um voxels with a closed solid layer at z 12 and 13. Slice 11 is
        // therefore the last open one in front of the solid, which is where the balance test
        // expects the whole deposit.
        auto vg = std::make_unique<VG>();
        vg->resize(8, 8, 20);
        for (int z = 0; z < 20; ++z)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    vg->set(x, y, z, z >= 12 && z < 14 ? 1 : 0);
        vg->gatherStatistics();
        TS::instance().setVG(std::move(vg), 1e-6);
        // The table needs an entry for ID 14, the particle material of the block, besides the two
        // IDs found in the structure; filling the slots from 1 to 15 with a solid covers it.
        std::vector<ConstituentMaterial> table(16);
        table[0].makeFluid("Air");
        for (std::size_t i = 1; i < 16; ++i)
            table[i].makeSolid("Glass");
        TS::instance().setConstituentMaterials(table);

        // A flow file that gets just a header entry here. Its pressure difference of 3.5 must
        // reappear as the pressure drop of time point 0, which shows that the value came from the
        // file and not from a solver.
        TufFile flow(project + "/Initial.vap");
        flow.put("Info:PressureDifference", "3.5");
        ASSERT_NE(flow.openTyped(TufFile::writeMode, "VAP1"), nullptr);
        ASSERT_TRUE(flow.close());
    }

    void TearDown() override { qputenv("PATH", savedPath); }

    // Needed by tests that pass flowFromFile as false. It must run after SetUp has made the bin
    // folder and before the first run.
    void linkFlowSolver()
    {
        ASSERT_TRUE(QFile::link(QFileInfo(QString::fromUtf8(TESSARO_PDE_SOLVER)).absoluteFilePath(),
                                project + "/bin/TS2017PdeSolver64"));
    }

    // Reads and checks the command, ready to run into resultFile.
    // Without flowFromFile the flow solver solves every batchesPerFlow
    // batches.
    std::unique_ptr<FilterLifeTimeCmd> command(const QString& resultFile, double maxTime, bool resume,
                                               bool multi = false, int batchesPerFlow = 100,
                                               bool flowFromFile = true)
    {
        // The working directory is shared by the process and a previous run may have left it
        // elsewhere, so it is set before the command is built.
        QDir::setCurrent(project);
        SettingsMap map;
        QString block = loopBlock(maxTime, batchesPerFlow);
        // The stop is added behind UseMaxTime, so both criteria are active and the first one
        // reached ends the run. Seventeen significant digits carry the double through the text
        // without loss.
        if (pressureDropIncrease > 0.0)
            block.replace("UseMaxTime true", "UseMaxTime true\n    UseMaxPressureDropIncrease true\n"
                                             "    MaxPressureDropIncrease "
                                                 + QString::number(pressureDropIncrease, 'g', 17));
        // The first replacement changes the opening and the closing tag together. The type line is
        // not touched by it, because SinglePassConstFlow lacks the LifeTime prefix, and so needs
        // its own replacement.
        if (multi)
            block.replace("LifeTimeSinglePass", "LifeTimeMultiPass")
                .replace("Type SinglePassConstFlow", "Type MultiPass\nParticleMass 0.002\nReservoirVolume 1\n"
                                                     "SuspensionVolume 0\nUpstreamOut 25\nDownstreamOut 25");
        // The checks here are EXPECT, not ASSERT, because a fatal assertion can't leave a function
        // that returns a value. A rejected block is reported and the command is still returned.
        EXPECT_TRUE(map.readString(block));
        auto cmd = std::make_unique<FilterLifeTimeCmd>(multi);
        map.push(cmd->name());
        cmd->readParameters(map);
        // Expert settings come from a map of their own, with keys relative to the command. With
        // DoNotRunFinalFlow the last time point keeps no pressure drop, a fact several tests below
        // count on.
        SettingsMap expert;
        expert.put("DoNotRunFinalFlow", true);
        expert.put("FlowSolver:InitialFlowFromFile", flowFromFile);
        expert.put("FlowSolver:InitialFlowFileName", project + "/Initial.vap");
        cmd->readExpertSettings(expert);
        cmd->setResultFileName(resultFile);
        cmd->setContinuePreviousRun(resume);
        EXPECT_TRUE(cmd->checkParameters()) << cmd->getErrorMessage().toStdString();
        EXPECT_TRUE(cmd->checkPreconditions()) << cmd->getErrorMessage().toStdString();
        EXPECT_TRUE(cmd->adjustParameters()) << cmd->getErrorMessage().toStdString();
        return cmd;
    }

    // Runs the command into resultFile and returns its result record.
    SettingsMap run(const QString& resultFile, double maxTime, bool resume, bool multi = false,
                    int batchesPerFlow = 100, bool flowFromFile = true)
    {
        // With the default of 100 batches per flow field and a flow read from file, no run of five
        // batches comes to a flow solve, so such tests do without the solver link.
        auto cmd = command(resultFile, maxTime, resume, multi, batchesPerFlow, flowFromFile);
        EXPECT_TRUE(cmd->run()) << cmd->getErrorMessage().toStdString();
        // Going back to the project folder leaves a known working directory for the caller,
        // whatever the run did with it.
        QDir::setCurrent(project);
        return ResultInfo(project + "/" + resultFile).getResultMap();
    }

    // Replaces the result record of a stored result file.
    void rewriteRecord(const QString& resultFile, const std::function<void(SettingsMap&)>& edit)
    {
        const QString file = project + "/" + resultFile;
        // The record is edited on a copy, and the post-processing map and info page are written
        // back as they were read, so the edit is the sole difference a continued run meets.
        const ResultInfo stored(file);
        SettingsMap record = stored.getResultMap();
        edit(record);
        // A failure here leaves just this helper; the calling test goes on with the record
        // unchanged.
        ASSERT_TRUE(ResultInfo().updateResults(file, record, stored.getPostProcessingMap(), stored.getInfoPage()));
    }

    // The message of the command error that continuing resultFile raises.
    QString restartError(const QString& resultFile, double maxTime)
    {
        // The command is built with resume set and must pass its checks; the refusal is expected
        // from run() itself, once it looks at the stored time points.
        auto cmd = command(resultFile, maxTime, true);
        try {
            cmd->run();
        } catch (const CmdError& e) {
            QDir::setCurrent(project);
            return e.getMessage();
        }
        QDir::setCurrent(project);
        // An empty text means that no command error was raised, so a comparison with the expected
        // message fails in that case too.
        return QString();
    }

    QString project;
    QByteArray savedPath;
    double pressureDropIncrease = 0.0;  // 0: no pressure-drop stop
};

TEST_F(LifeTimeLoopTest, EveryBatchBalancesItsParticlesAndDeposit)
{
    SettingsMap record = run("Loop.tsr", 0.625, false);
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 0);
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 5);
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:PressureDrop", 0.0), 3.5);
    // Time point k is the state before batch k + 1, so its flow field and structure lie in the
    // next batch's folder: Time0 points into Batch00001, and Time4 below into Batch00005.
    EXPECT_EQ(record.getString("Time0:MomentsFile", QString()), "Batch00001/FlowField.vap");

    const double h = 1e-6;
    const double r = 0.2;  // voxels
    // Volume in voxels, the unit of the volume-fraction sums: a radius of 0.2 voxels gives about
    // 0.0335 per particle.
    const double sphere = 4.0 / 3.0 * std::numbers::pi * r * r * r;
    std::size_t carried = 0;
    double running = 0.0;
    double dust = 0.0;
    // Runs on through the batches: the 48 new particles of batch 1 take the IDs 0 to 47, those of
    // batch 2 start at 48. A gap, a repeat or a changed order in the file fails the check.
    std::int64_t nextId = 0;
    for (int k = 1; k <= 5; ++k) {
        const QString folder = project + "/Loop/" + FilterLifeTimeCmd::batchFilePath(k, "");
        const std::vector<ParticleRecord> start = loopParticles(folder + "TrackerInitialParticles.tpp");
        const std::vector<ParticleRecord> end = loopParticles(folder + "TrackerFinalParticles.tpp");
        // New particles at the inlet, continued ones where they stopped.
        const std::size_t fresh = loopCount(start, -1);
        EXPECT_EQ(loopCount(start, 0), carried) << k;
        EXPECT_EQ(fresh, 48u) << k;
        for (const ParticleRecord& p : start)
            if (p.status == -1) {
                EXPECT_EQ(std::int64_t(p.id), nextId++) << k;
                EXPECT_DOUBLE_EQ(double(p.position[2]), 1e-6);
                // New particles start at the clock time of their batch, not at zero: in batch 3
                // that is 0.25 s.
                EXPECT_DOUBLE_EQ(double(p.time), 0.125 * (k - 1));
            }
        const std::size_t deposited = loopCount(end, 32);
        const std::size_t timeout = loopCount(end, 12);
        const std::size_t outflow = loopCount(end, 8);
        // The three end states must cover the whole start list, so a particle that vanished or
        // ended in another state is noticed.
        EXPECT_EQ(deposited + timeout + outflow, start.size()) << k;

        // From here to the pop, keys are looked up inside the batch's block. The lambda holds the
        // record by reference and follows this position, so it must be called before the pop.
        record.push(QString("Batch%1").arg(k));
        const auto total = [&record](const char* key) {
            double sum = 0.0;
            for (const double v : record.getDoubleVector(key))
                sum += v;
            return sum;
        };
        EXPECT_EQ(total("NoOfDepositedParticles"), double(deposited)) << k;
        EXPECT_EQ(total("NoOfTimeoutParticles"), double(timeout)) << k;
        EXPECT_EQ(total("NoOfOutflowParticles"), double(outflow)) << k;
        EXPECT_EQ(total("NoOfInflowParticles"), double(fresh)) << k;
        EXPECT_EQ(total("NoOfInMediaParticles"), double(carried)) << k;
        const double added = record.getDouble("VolumeAdded", -1.0);
        // The tolerance scales with the value read. A missing VolumeAdded reads as -1, makes the
        // tolerance negative and so fails.
        EXPECT_NEAR(added, double(deposited) * sphere, 1e-5 * added) << k;
        EXPECT_DOUBLE_EQ(record.getDouble("VolumeLoss", -1.0), 0.0);
        dust += record.getDouble("DepositedDust", 0.0);
        EXPECT_EQ(record.getString("ParticlesFile", QString()),
                  FilterLifeTimeCmd::batchFilePath(k, "TrackerFinalParticles.tpp"));
        record.pop(1);

        record.push(QString("Time%1").arg(k));
        EXPECT_DOUBLE_EQ(record.getDouble("Time", -1.0), 0.125 * k);
        EXPECT_NEAR(record.getDouble("TotalDepositedDust", -1.0), dust, 1e-9 * dust);
        record.pop(1);

        // The volume-fraction file holds the running sum of the deposit.
        running += added;
        const auto model = ResistivityModel::create("EmptySolid");
        Domain domain;
        domain.setByVoxelNumber({0, 0, 0}, 8, 8, 20, h, {true, true, false});
        // A fresh field per batch, filled from the file alone, so the sums below test what was
        // stored and not what the loop held in memory.
        VolumeFractionField field(*TS::instance().getVG(), domain, *model, {});
        field.readVolumeFractionFile(folder + "VolumeFractions.tvf");
        EXPECT_NEAR(field.sum(), running, 1e-5 * running) << k;
        EXPECT_NEAR(field.sliceSum(11), running, 1e-5 * running) << "all of it in front of the solid";
        // Set last, because the checks above still need the count from the batch before.
        carried = timeout;
    }
    EXPECT_EQ(record.getString("Time4:StructureFile", QString()), "Batch00005/Tracker.tst");
}

TEST_F(LifeTimeLoopTest, ContinuedRunEndsWithTheResultOfAnUninterruptedOne)
{
    // The two calls for Parts.tsr share one result name: the first stops at 0.375 s after three
    // batches, the second continues it to 0.625 s. Batch3 and Time3 below lie just before the
    // seam, Batch4 and Time4 just behind it.
    SettingsMap whole = run("Whole.tsr", 0.625, false);
    SettingsMap first = run("Parts.tsr", 0.375, false);
    EXPECT_EQ(first.getInt("NumberOfBatches", -1), 3);
    SettingsMap continued = run("Parts.tsr", 0.625, true);
    EXPECT_EQ(continued.getInt("NumberOfBatches", -1), 5);
    EXPECT_EQ(continued.getInt("StoppingCriterion", -1), 0);
    // Key by key; the restart takes its running sums from the record's
    // number texts, so numbers agree to the record's precision.
    for (const char* block : {"Batch1", "Batch3", "Batch4", "Batch5", "Time3", "Time4", "Time5"}) {
        whole.push(block);
        continued.push(block);
        const QStringList keys = whole.keys(true);
        // Comparing the joined key lists also catches a key that exists just in the continued run,
        // which the loop over the uninterrupted run's keys would miss.
        EXPECT_EQ(continued.keys(true).join(",").toStdString(), keys.join(",").toStdString()) << block;
        for (const QString& key : keys) {
            const QString a = whole.getString(key, QString());
            const QString b = continued.getString(key, QString());
            bool numeric = false;
            const double x = a.toDouble(&numeric);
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

// The last time point lacks its deposit: the run continues from the one
// before and ends as an uninterrupted run does. A record without any
// complete point, or whose last point is the final time, is refused.
TEST_F(LifeTimeLoopTest, AContinuedRunStartsAtTheLastCompleteTimePointOrIsRefused)
{
    SettingsMap whole = run("Whole.tsr", 0.625, false);
    SettingsMap first = run("Parts.tsr", 0.5, false);
    ASSERT_EQ(first.getInt("NumberOfBatches", -1), 4);
    ASSERT_TRUE(first.contains("Time4:VolumeFractionsFile"));
    // Without this key time point 4 is incomplete, so the run must fall back to time point 3, at
    // 0.375 s, and calculate batches 4 and 5. The key has to be back afterwards, written by the
    // repeated batch.
    rewriteRecord("Parts.tsr", [](SettingsMap& record) { record.remove("Time4:VolumeFractionsFile"); });
    testing::LogCapture log;
    SettingsMap continued = run("Parts.tsr", 0.625, true);
    EXPECT_TRUE(log.qtext().contains("Restarting from point 'Time3'\n")) << log.text();
    EXPECT_EQ(continued.getInt("NumberOfBatches", -1), 5);
    EXPECT_EQ(continued.getString("Time4:VolumeFractionsFile", QString()), "Batch00004/VolumeFractions.tvf");
    for (const char* key : {"Batch4:VolumeAdded", "Batch5:VolumeAdded", "Time5:TotalDepositedDust"}) {
        // The two defaults differ on purpose of the comparison: a key missing from both records
        // reads as -1 and -2 and does not pass as equal.
        const double x = whole.getDouble(key, -1.0);
        EXPECT_NEAR(continued.getDouble(key, -2.0), x, 1e-9 * std::abs(x)) << key;
    }

    run("Done.tsr", 0.25, false);
    // Two batches end at 0.25 s, so asking for the same final time leaves nothing to run and is
    // refused, not treated as a finished run.
    EXPECT_EQ(restartError("Done.tsr", 0.25),
              "Restart not possible:\nLast time in restart file is t=0.25 s, which is >= the final time point.");
    // A run of 0.25 s has the time points 0 to 2. Taking the next particle ID from them leaves no
    // point to restart from, since new particles could not be numbered on.
    rewriteRecord("Done.tsr", [](SettingsMap& record) {
        for (int k = 0; k <= 3; ++k)
            record.remove(QString("Time%1:NextParticleID").arg(k));
    });
    EXPECT_EQ(restartError("Done.tsr", 0.625), "Cannot restart from file '" + project
                                                   + "/Done.tsr'. No time >= 0 has all restart information.");
}

// A final time of 0 runs no batch: the final step alone stores the
// structure and the next particle ID at time point 0, in batch 1's folder.
TEST_F(LifeTimeLoopTest, FinalTimeZeroRunsOnlyTheFinalStep)
{
    SettingsMap record = run("Zero.tsr", 0.0, false);
    EXPECT_EQ(record.getInt("StoppingCriterion", -1), 0);
    // The default is 0 here, so a record without the key passes as well as one that stores 0.
    EXPECT_EQ(record.getInt("NumberOfBatches", 0), 0);
    EXPECT_FALSE(record.contains("Batch1:ParticlesFile"));
    EXPECT_EQ(record.getString("Time0:StructureFile", QString()), "Batch00001/Tracker.tst");
    EXPECT_EQ(record.getULongLong("Time0:NextParticleID"), 0u);
    EXPECT_TRUE(QFileInfo::exists(project + "/Zero/Batch00001/Tracker.tst"));
    // The structure file exists but the start particles do not: the folder was made by the final
    // step, without a tracker run.
    EXPECT_FALSE(QFileInfo::exists(project + "/Zero/Batch00001/TrackerInitialParticles.tpp"));
}

// The reservoir of one type without fresh suspension: each step of t
// minutes keeps c (1 - q t / v) + (q - s) t (1 - e) c / v, with q the pump
// flow, s the sampling flow and e the batch's efficiency; the run starts
// with one step at e = 0.
TEST_F(LifeTimeLoopTest, MultiPassReservoirFollowsTheBatchEfficiencies)
{
    SettingsMap record = run("Multi.tsr", 0.375, false, true);
    // Three steps of 0.125 s fit into 0.375 s, but the initial step uses up the first, so two
    // batches remain.
    ASSERT_EQ(record.getInt("NumberOfBatches", -1), 2);
    const double q = 60.0;
    // In the unit of q, a thousandth of the sum of UpstreamOut 25 and DownstreamOut 25 in the
    // block.
    const double s = 0.05;
    const double v = 1.0;
    const double t = 0.125 / 60.0;
    // The dust mass of 0.002 at density 1000 adds its own small volume to the reservoir's 1, so
    // the start value is 0.001999996 and not 0.002.
    const double c0 = 0.002 / (0.002 / 1000.0 + v);
    // Here q t / v is 0.125. With e = 0 a step keeps 0.875 + 0.124896 = 0.999896 of c, the loss
    // being what the sampling takes; with e = 0.5 it keeps about 0.93745.
    const auto step = [&](double c, double e) { return c * (1.0 - q * t / v) + (q - s) * t * (1.0 - e) * c / v; };
    EXPECT_DOUBLE_EQ(record.getDouble("Time0:Time", -1.0), 0.125) << "the initial step";
    double c = step(c0, 0.0);
    const auto upstream = [&record](int k) {
        const std::vector<double> values = record.getDoubleVector(QString("Time%1:UpstreamConcentrations").arg(k));
        return values.empty() ? -1.0 : values[0];
    };
    EXPECT_NEAR(upstream(0), c, 1e-9 * c);
    for (int k = 1; k <= 2; ++k) {
        const std::vector<double> e = record.getDoubleVector(QString("Batch%1:Virtual:FilterEfficiencyPerType").arg(k));
        ASSERT_EQ(e.size(), 1u);
        EXPECT_GT(e[0], 0.2) << "half the new particles are trapped";
        // The concentration is carried from step to step, so an error in one batch's efficiency
        // also shows at the later time points.
        c = step(c, e[0]);
        EXPECT_NEAR(upstream(k), c, 1e-9 * c) << k;
        EXPECT_DOUBLE_EQ(record.getDouble(QString("Time%1:Time").arg(k), -1.0), 0.125 * (k + 1));
    }
}

// Flow solves at the starts of batches 1 and 4 only; a run stopped after
// batch 3 without its final flow solves that flow when it continues.
TEST_F(LifeTimeLoopTest, FlowIsSolvedEveryThirdBatchAndWhenARunContinuesAtSuchAPoint)
{
    linkFlowSolver();
    // Five batches with a flow every third one: solves are due at time points 0 and 3. Time point
    // 5 has no flow because the final flow is switched off.
    SettingsMap whole = run("Whole.tsr", 0.625, false, false, 3, false);
    ASSERT_EQ(whole.getInt("NumberOfBatches", -1), 5);
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(whole.contains(QString("Time%1:PressureDrop").arg(k)), k == 0 || k == 3) << k;
    const double p0 = whole.getDouble("Time0:PressureDrop", 0.0);
    const double p3 = whole.getDouble("Time3:PressureDrop", 0.0);
    EXPECT_GT(p0, 0.0);
    EXPECT_GE(p3, p0 * (1.0 - 1e-9)) << "the deposit never lowers the pressure drop";
    EXPECT_EQ(whole.getString("Time3:MomentsFile", QString()), "Batch00004/FlowField.vap");
    EXPECT_TRUE(whole.getBool("Time0:FlowAccuracyReached", false));
    EXPECT_TRUE(QFileInfo::exists(project + "/Whole/Batch00004/FlowResults.txt"));
    EXPECT_FALSE(QFileInfo::exists(project + "/Whole/Batch00002/FlowResults.txt"));

    // Stops exactly where the next solve is due. Without a final flow, time point 3 is complete
    // except for its flow, and the continued run has to solve it before batch 4.
    SettingsMap first = run("Parts.tsr", 0.375, false, false, 3, false);
    EXPECT_FALSE(first.contains("Time3:PressureDrop")) << "no final flow";
    SettingsMap continued = run("Parts.tsr", 0.625, true, false, 3, false);
    EXPECT_EQ(continued.getInt("NumberOfBatches", -1), 5);
    EXPECT_NEAR(continued.getDouble("Time3:PressureDrop", 0.0), p3, 1e-9 * p3);
    EXPECT_EQ(continued.getString("Time3:MomentsFile", QString()), "Batch00004/FlowField.vap");
    EXPECT_EQ(continued.getDoubleVector("Time3:LayeredPressureValues").size(),
              whole.getDoubleVector("Time3:LayeredPressureValues").size());
}

// The flow field of the last flow point before the restart is gone: the
// notice is a line of its own and the flow is solved from rest.
TEST_F(LifeTimeLoopTest, AContinuedRunReportsAMissingEarlierFlowFieldOnItsOwnLine)
{
    linkFlowSolver();
    SettingsMap first = run("Parts.tsr", 0.375, false, false, 3, false);
    const QString moments = first.getString("Time0:MomentsFile", QString());
    ASSERT_FALSE(moments.isEmpty());
    // File names in the record are relative to the result folder, not to the project folder.
    const QString gone = QDir(project + "/Parts").absoluteFilePath(moments);
    ASSERT_TRUE(QFile::remove(gone)) << gone.toStdString();
    testing::LogCapture log;
    SettingsMap continued = run("Parts.tsr", 0.625, true, false, 3, false);
    // The closing line break is part of the expected text; it is what proves that nothing else is
    // appended to the notice.
    EXPECT_TRUE(log.qtext().contains(gone + " does not exist, Flow has not got restart file.\n")) << log.text();
    EXPECT_EQ(continued.getString("Time3:MomentsFile", QString()), "Batch00004/FlowField.vap");
}

// The restart point names a flow field that is gone: the notice is a line
// of its own.
TEST_F(LifeTimeLoopTest, AContinuedRunReportsAMissingCurrentFlowFieldOnItsOwnLine)
{
    linkFlowSolver();
    // With a flow for every batch, the points 0 and 1 have flow fields and point 2, the end, has
    // none. Dropping Time2 makes point 1 the restart point, whose flow field is then removed, and
    // leaves one batch to run.
    run("Parts.tsr", 0.25, false, false, 1, false);
    const QString file = project + "/Parts.tsr";
    const ResultInfo stored(file);
    SettingsMap edited = stored.getResultMap();
    edited.remove("Time2");
    const QString moments = edited.getString("Time1:MomentsFile", QString());
    ASSERT_EQ(moments, "Batch00002/FlowField.vap");
    ASSERT_TRUE(ResultInfo().updateResults(file, edited, stored.getPostProcessingMap(), stored.getInfoPage()));
    const QString gone = QDir(project + "/Parts").absoluteFilePath(moments);
    QFile::remove(gone);
    testing::LogCapture log;
    run("Parts.tsr", 0.25, true, false, 1, false);
    EXPECT_TRUE(log.qtext().contains(gone + " does not exist.\n")) << log.text();
}

// A result whose only complete time point is the first one and holds no
// flow field (a file edited or written by another run): the continued run
// solves that flow before its first batch and measures the pressure-drop
// increase from it, as an uninterrupted run does.
TEST_F(LifeTimeLoopTest, AContinuedRunFromAFirstTimePointWithoutFlowSolvesItFirst)
{
    linkFlowSolver();
    SettingsMap whole = run("Whole.tsr", 0.5, false, false, 2, false);
    const double p0 = whole.getDouble("Time0:PressureDrop", 0.0);
    // A positive p0 is needed for the limit below to tell the two ways of measuring apart.
    ASSERT_GT(p0, 0.0);
    // The limit of the check at time point 2: above what the deposit has
    // added to the drop by then, below the drop itself.
    pressureDropIncrease = whole.getDouble("Time2:PressureDrop", 0.0) - 0.5 * p0;
    run("Parts.tsr", 0.125, false, false, 2, false);
    const QString file = project + "/Parts.tsr";
    const ResultInfo stored(file);
    SettingsMap edited = stored.getResultMap();
    // Leaves time point 0 as the sole restart point, and the loop below strips it of its flow
    // results while its other restart data stay.
    edited.remove("Time1");
    for (const char* key : {"PressureDrop", "MomentsFile", "SolverResultFile", "LayeredPressureValues",
                            "FlowAccuracyReached"})
        edited.remove(QString("Time0:") + key);
    ASSERT_TRUE(ResultInfo().updateResults(file, edited, stored.getPostProcessingMap(), stored.getInfoPage()));

    SettingsMap continued = run("Parts.tsr", 0.5, true, false, 2, false);
    // Criterion 0 is the final time, as in the runs without a pressure-drop stop, so the limit was
    // not what ended this run.
    EXPECT_EQ(continued.getInt("StoppingCriterion", -1), 0);
    ASSERT_EQ(continued.getInt("NumberOfBatches", -1), 4);
    EXPECT_NEAR(continued.getDouble("Time0:PressureDrop", 0.0), p0, 1e-9 * p0);
    EXPECT_EQ(continued.getString("Time0:MomentsFile", QString()), "Batch00001/FlowField.vap");
    for (const char* key : {"Batch1:VolumeAdded", "Batch4:VolumeAdded", "Time2:PressureDrop",
                            "Time4:TotalDepositedDust"}) {
        const double x = whole.getDouble(key, -1.0);
        EXPECT_NEAR(continued.getDouble(key, -2.0), x, 1e-9 * std::abs(x)) << key;
    }
}

}  // namespace
}  // namespace tessaro
