// The desktop program on a macro: generate a fibre structure, then track
// particles through its flow on one and on two tracker processes, the flow
// solver and the tracker started through the dispatcher.

#include "modules/particles/commands/StratavoCmd.h"

#include "core/resources/BuiltinDefaults.h"
#include "core/settings/SettingsMap.h"
#include "core/testsupport/AppProgramRun.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

namespace tessaro {
namespace {

// Both tracking runs use this count, and the balance at each output time has to add up to it, so
// the block and the checks must share the one constant.
constexpr int kParticles = 1000;

// Fibres of 3 um in a periodic 16 x 16 x 32 box of 1 um voxels, 8 % solid.
const char* const kCreateFibres =
    "Nemavo:CreateTAD {\n"
    "<Domain>\nDomainMode VoxelNumber\nNX 16\nNY 16\nNZ 32\nVoxelLength 1e-06\nPeriodicX true\n"
    "PeriodicY true\nPeriodicZ true\nOverlapMode OverlapMaterial\n<Material>\nName Air\nType Fluid\n"
    "</Material>\n</Domain>\n"
    "MaximalTime 60\nOverlapMode AllowOverlap\nStoppingCriterion SolidVolumePercentage\n"
    "SolidVolumePercentage 8\nRandomSeed 7\nSaveStructure false\nResultFileName Created.tsr\n"
    "NumberOfGenerators 1\n"
    "<Generator1>\n<Material>\nName Glass\nType Solid\n</Material>\nProbability 1\n"
    "SpecificWeight 2.58\nType ShortCircularFiberGenerator\nUseDTex false\n"
    "DiameterLengthCoupling false\nIsRounded false\n"
    "<DiameterDistribution>\nType 0\nValue 3e-06\n</DiameterDistribution>\n"
    "<LengthDistribution>\nType 0\nValue 1.6e-05\n</LengthDistribution>\n"
    "<OrientationDistribution>\nType Isotropic\n</OrientationDistribution>\n"
    "<CenterDistribution>\nType 0\n</CenterDistribution>\n</Generator1>\n"
    "}\n";

// One particle type of 0.5 um radius, caught by the glass (IDs 1 and 2).
const char* const kDistribution = R"(
<ParticleDistribution>
  NumberOfParticleTypes 1
  ProbabilityType COUNT
  MaterialIDs 1,2
  ParticleMaterialID 14
  Charge NONE
  Density PER_TYPE
  Radius PER_TYPE
  CollisionRadius CALCULATED
  DepositionRadius NONE
  Diffusivity CALCULATED
  CollisionRadiusFactor 1
  <MaterialID1>
    CollisionModel COLLISION_CAUGHT
    PassThroughModel IMPASSABLE
  </MaterialID1>
  <MaterialID2>
    CollisionModel COLLISION_CAUGHT
    PassThroughModel IMPASSABLE
  </MaterialID2>
  <ParticleType1>
    Probability 1
    Radius 5e-7
    Density 1000
  </ParticleType1>
</ParticleDistribution>
)";

// The command's own block, as its dialog would leave it: the simple-method
// flow solver, 1000 particles with Brownian motion, the tracker on the given
// number of processes.
QString trackingBlock(const QString& resultFile, int processes)
{
    // The command starts from the built-in defaults, and the assignments below change only what
    // this test depends on. The checks are EXPECT and not ASSERT because ASSERT can only return
    // from a void function; after a failure the block is still built and returned.
    SettingsMap defaults;
    QString error;
    EXPECT_TRUE(BuiltinDefaults::read(defaults, error)) << error.toStdString();
    defaults.push("Stratavo:TrackParticles");
    StratavoCmd cmd;
    cmd.setRelease(Release2017);
    EXPECT_TRUE(cmd.readParameters(defaults));
    SettingsMap distribution;
    EXPECT_TRUE(distribution.readString(kDistribution)) << distribution.errorText().toStdString();
    cmd.particleDistribution.read(distribution, Release2017, true);
    cmd.particleDistribution.applyToTypes();
    // The index is the material ID: 0 is the fluid, 1 and 2 are the glass. It has to agree with
    // MaterialIDs 1,2 in kDistribution, which gives just these two a collision model.
    cmd.materials[0].makeFluid("Air");
    cmd.materials[1].makeSolid("Glass");
    cmd.materials[2].makeSolid("Glass");
    cmd.fluidName = "Air";
    cmd.density = 1.2;
    cmd.viscosity = 1.8e-5;
    cmd.temperature = 293.15;
    cmd.brownianMotion = true;
    cmd.particlesPerBatch = kParticles;
    cmd.velocity = 0.05;
    // 2e-3 / 1e-4 gives 20 steps, and the test expects 21 rows of output, one more than the steps.
    // At a velocity of 0.05 the flow covers 0.05 * 2e-3 = 1e-4 m in that time, about three times
    // the 32 um side of the box, so particles have time to leave. Changing either value changes
    // the expected row count.
    cmd.timeStep = 1e-4;
    cmd.maximalTime = 2e-3;
    cmd.writeParticleConcentration = false;
    cmd.flowSolver = 1;
    cmd.durozoZUVOptions.MaxNumberOfIterations = 3000;
    cmd.durozoZUVOptions.UseMaxIterations = true;
    cmd.durozoZUVOptions.MaximalSolverRunTime = 0.1;  // h
    cmd.durozoZUVOptions.UseResidual = true;
    cmd.durozoZUVOptions.Residual = 1e-5;
    cmd.durozoZUVOptions.Tolerance = 1e-3;
    // One process selects the threaded mode, more than one the MPI mode. The process count is set
    // in both cases, since the test reads it back from the tracker's input file.
    cmd.trackerParallel.setMode(processes > 1 ? LOCAL_MPI : LOCAL_THREADS);
    cmd.trackerParallel.setNumberOfProcesses(processes);
    cmd.trackerParallel.setNumberOfThreads(2);
    cmd.setResultFileName(resultFile);
    SettingsMap map;
    EXPECT_TRUE(cmd.writeParameters(map));
    // The map goes through a file to get its text form. Every call overwrites the same block.txt,
    // which works because the text is read back before the function returns.
    const QString path = QString::fromStdString((testing::testDir() / "block.txt").string());
    EXPECT_TRUE(map.writeFile(path, true, false));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    return cmd.name() + " {\n" + QString::fromUtf8(file.readAll()) + "}\n";
}

std::vector<std::vector<double>> readColumns(const QString& path)
{
    std::vector<std::vector<double>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    for (const QString& line : QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        std::vector<double> row;
        for (const QString& field : line.split(' ', Qt::SkipEmptyParts))
            row.push_back(field.toDouble());
        rows.push_back(row);
    }
    return rows;
}

// Reads the final particle rows with numpy, in the layout the file's header
// gives, and prints per output time the particles deposited and still moving
// by then: one line "rows unique" and one line "t deposited moving" per time.
const char* const kCountScript = R"(import sys, numpy as np
data = open(sys.argv[1], 'rb').read()
head = dict(l.split(' ', 1) for l in data[:512].split(b'\0')[0].decode().split('\n') if ' ' in l)
n = int(head['HeaderLength'])
head = dict(l.split(' ', 1) for l in data[:n].split(b'\0')[0].decode().split('\n') if ' ' in l)
rows = int(head['Array1:NumberOfRows'])
codes = {'int64': '<i8', 'int32': '<i4', 'double': '<f8', 'float': '<f4'}
kind = np.dtype([(name, codes[t]) for name, t in
                 zip(head['Array1:ColumnNames'].strip().split(','), head['Array1:Types'].strip().split(','))])
p = np.frombuffer(data, dtype=kind, count=rows, offset=len(data) - rows * kind.itemsize)
print(rows, len(np.unique(p['ID'])))
ended = (p['Status'] == 8) | (p['Status'] == 9) | (p['Status'] >= 32)
for t in (float(a) for a in sys.argv[2:]):
    done = ended & (p['Time'] <= t)
    print('%.6e %d %d' % (t, np.count_nonzero(done & (p['Status'] >= 32)), rows - np.count_nonzero(done)))
)";

TEST(StratavoProgramTest, MacroTracksThroughGeneratedFibresOnOneAndTwoProcesses)
{
    // The skips come before any work, as the particle balance needs the numpy script and the
    // second run needs the MPI tracker.
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy not available";
#ifndef TESSARO_MPI_TRACKER_BUILT
    GTEST_SKIP() << "no MPI build of the tracker";
#endif
    const QString folder = QString::fromStdString((testing::testDir() / "stratprogram").string());
    QDir().mkpath(folder);
    QFile macro(folder + "/Track.tmc");
    ASSERT_TRUE(macro.open(QIODevice::WriteOnly | QIODevice::Text));
    // The structure block must come first, since both tracking blocks work on what it generates.
    // Having both in one macro means the program starts once and both process counts see the same
    // fibres.
    macro.write(("<Header>\n  Release 2017\n  Revision 21112\n</Header>\n<Macro>\n" + QString::fromLatin1(kCreateFibres)
                 + trackingBlock("Track1.tsr", 1) + trackingBlock("Track2.tsr", 2) + "</Macro>\n")
                    .toUtf8());
    // Closing flushes the buffered text, so the program started below finds the whole macro on
    // disk.
    macro.close();
    // A root login (containers, CI) needs Open MPI's consent; a busy machine
    // may have fewer free cores than ranks.
    qputenv("OMPI_ALLOW_RUN_AS_ROOT", "1");
    // Open MPI accepts a root login only when both variables are set.
    qputenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1");
    qputenv("OMPI_MCA_rmaps_base_oversubscribe", "1");
    // The MPI library keeps its own allocations past MPI_Finalize, which a
    // sanitizer build's leak checker would report as the tracker's.
    const QByteArray sanitizer = qgetenv("ASAN_OPTIONS");
    // Options are separated by colons and a later one wins, so appending keeps the caller's
    // settings: "verbosity=1" becomes "verbosity=1:detect_leaks=0".
    qputenv("ASAN_OPTIONS", sanitizer.isEmpty() ? QByteArray("detect_leaks=0") : sanitizer + ":detect_leaks=0");
    const testing::AppProgramRun run = testing::runAppProgram(QString::fromUtf8(TESSARO_APP_PROGRAM), folder,
                                                              {"-s", "Track.tmc"}, folder + "/settings", 280000);
    // Put back before the assertion, which would leave the test at once if the run failed.
    qputenv("ASAN_OPTIONS", sanitizer);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const QString script = folder + "/count.py";
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly | QIODevice::Text));
    scriptFile.write(kCountScript);
    scriptFile.close();

    for (int processes : {1, 2}) {
        const QString name = QStringLiteral("Track%1").arg(processes);
        SCOPED_TRACE(name.toStdString());
        const QString result = folder + "/" + name;
        SettingsMap deck;
        ASSERT_TRUE(deck.readFile(result + "/tracker.pde"));
        EXPECT_EQ(deck.getInt("NumberOfProcesses"), processes);
        QFile log(result + "/Tracker.log");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
        // The timing key must be present with two processes and absent with one, so a run that
        // used the wrong tracker build fails either way.
        EXPECT_EQ(log.readAll().contains("Runtime:MPI:SolveTotal"), processes > 1) << "the MPI build ran";
        for (const char* file : {"TrackerFinalParticles.tpp", "Trajectories.tpt", "CollisionCount.dci", "breakThrough.txt"})
            EXPECT_TRUE(QFileInfo::exists(result + "/" + file)) << file;
        const auto passed = readColumns(result + "/breakThrough.txt");
        const auto lost = readColumns(result + "/inletLoss.txt");
        ASSERT_EQ(passed.size(), 21u);
        // The loop below indexes both tables with the same k, so a shorter loss table has to stop
        // the test here.
        ASSERT_EQ(lost.size(), passed.size());

        QStringList arguments{result + "/TrackerFinalParticles.tpp"};
        // The output times become the script's arguments, 0.0001 as "1.000000e-04". The script
        // answers in the same order, so its line k + 1 belongs to row k.
        for (const auto& row : passed)
            arguments << QString::number(row.at(0), 'e', 6);
        const testing::AppProgramRun counted = testing::runAppProgram(
            QString::fromUtf8(TESSARO_PYTHON), folder, QStringList{script} + arguments, folder + "/settings", 60000);
        ASSERT_EQ(counted.exitCode, 0) << counted.output.toStdString();
        const QStringList lines = counted.output.split('\n', Qt::SkipEmptyParts);
        // One line with the row counts, then one per output time: 22 lines for 21 rows.
        ASSERT_EQ(lines.size(), int(passed.size()) + 1) << counted.output.toStdString();
        // The single argument fills both places, giving "1000 1000". Equal numbers mean that no ID
        // is missing or written twice when the particles are split over processes.
        EXPECT_EQ(lines[0], QString("%1 %1").arg(kParticles)) << "every particle once";

        // Declared outside the loop so that the count of the last output time is left for the
        // check after it.
        int deposited = 0;
        for (std::size_t k = 0; k < passed.size(); ++k) {
            const QStringList f = lines[int(k) + 1].split(' ');
            ASSERT_EQ(f.size(), 3);
            deposited = f[1].toInt();
            const int moving = f[2].toInt();
            // All four numbers are totals up to the same time, for instance 300 passed + 450
            // deposited + 50 lost + 200 moving = 1000. The script counts particles that ended with
            // status 8 or 9 in neither of its columns, so the two tables have to account for them.
            EXPECT_EQ(int(passed[k].at(1)) + deposited + int(lost[k].at(1)) + moving, kParticles)
                << "at " << passed[k].at(0) << " s";
        }
        // The fibres catch some of the particles, the flow carries others out.
        EXPECT_GT(deposited, 0);
        EXPECT_GT(passed.back().at(1), 0.0);
    }
}

}  // namespace
}  // namespace tessaro
