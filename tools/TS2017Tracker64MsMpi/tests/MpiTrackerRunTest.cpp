#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

const char* const mpiTrackerProgram = TESSARO_MPI_TRACKER_PROGRAM;
const char* const trackerProgram = TESSARO_TRACKER_PROGRAM;

QProcessEnvironment mpiEnvironment()
{
    // A root login needs Open MPI's consent; a busy machine may have fewer
    // free cores than ranks.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMPI_MCA_rmaps_base_oversubscribe"), QStringLiteral("1"));
    environment.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
    // The MPI library keeps its own allocations past MPI_Finalize, which a
    // sanitizer build's leak checker would report as the program's.
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    const QString noLeaks = QStringLiteral("detect_leaks=0");
    environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer.isEmpty() ? noLeaks : sanitizer + ':' + noLeaks);
    return environment;
}

QStringList mpiArguments(int ranks)
{
    return {QStringLiteral("-np"), QString::number(ranks), QString::fromUtf8(mpiTrackerProgram),
            QStringLiteral("tracker.pde")};
}

tinydeck::ProgramRun runMpi(const fs::path& folder, int ranks)
{
    return tinydeck::run(QString::fromUtf8(TESSARO_MPIEXEC), mpiArguments(ranks), folder, mpiEnvironment());
}

bool near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max({std::abs(a), std::abs(b), 1e-300});
}

// Particles drift across the periodic cross axis while the flow carries them
// through the channel: on several processes they pass from slab to slab.
TEST(MpiTrackerRunTest, SeveralProcessesGiveTheRowsOfOne)
{
    tinydeck::Options options;
    options.ny = 20;
    options.crossSpeed = 0.125f;
    options.particles = 30;
    const fs::path serialFolder = fs::absolute("serial");
    tinydeck::writeCase(serialFolder, options);
    const tinydeck::ProgramRun serial =
        tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, serialFolder);
    ASSERT_EQ(serial.exitCode, 0) << serial.output;
    const auto expected = tinydeck::readParticles(serialFolder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(options.particles));
    const auto expectedCounts = tinydeck::readCounts(serialFolder / "CollisionCount.dci");

    for (int ranks : {2, 3}) {
        SCOPED_TRACE(ranks);
        options.processes = ranks;
        const fs::path folder = fs::absolute("mpi" + std::to_string(ranks));
        tinydeck::writeCase(folder, options);
        const tinydeck::ProgramRun run = runMpi(folder, ranks);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Runtime:MPI:SolveTotal"), std::string::npos) << run.output;

        const auto rows = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ParticleRecord& a = rows[i];
            const ParticleRecord& b = expected[i];
            EXPECT_EQ(+a.id, +b.id);
            EXPECT_EQ(+a.type, +b.type);
            EXPECT_EQ(+a.status, +b.status);
            EXPECT_EQ(+a.status, 8);
            EXPECT_EQ(+a.collisionCount, +b.collisionCount);
            EXPECT_EQ(+a.multiplicity, +b.multiplicity);
            EXPECT_TRUE(near(+a.time, +b.time)) << +a.id << ": " << +a.time << " vs " << +b.time;
            for (int c = 0; c < 3; ++c) {
                EXPECT_TRUE(near(+a.position[c], +b.position[c])) << +a.id << " position " << c;
                EXPECT_TRUE(near(+a.velocity[c], +b.velocity[c])) << +a.id << " velocity " << c;
            }
        }
        const auto counts = tinydeck::readCounts(folder / "CollisionCount.dci");
        ASSERT_EQ(counts.size(), expectedCounts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) {
            EXPECT_EQ(+counts[i].id, +expectedCounts[i].id);
            EXPECT_EQ(std::memcmp(&counts[i], &expectedCounts[i], sizeof(CollisionCountRow)), 0);
        }
    }
}

// Particles that stay in their slab are not re-wrapped: their rows are the
// serial rows bit for bit.
TEST(MpiTrackerRunTest, ParticlesThatStayInTheirSlabGiveTheSameBytes)
{
    tinydeck::Options options;
    options.ny = 20;
    options.wallAt = 15;
    options.particles = 24;
    const fs::path serialFolder = fs::absolute("serialWall");
    tinydeck::writeCase(serialFolder, options);
    ASSERT_EQ(tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, serialFolder).exitCode,
              0);
    options.processes = 2;
    const fs::path folder = fs::absolute("mpiWall");
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runMpi(folder, 2);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto expected = tinydeck::readParticles(serialFolder / "TrackerFinalParticles.tpp");
    const auto rows = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(+rows[i].status, 35);
        EXPECT_EQ(std::memcmp(&rows[i], &expected[i], sizeof(ParticleRecord)), 0) << +rows[i].id;
    }
}

// Particles drifting across the periodic face of the cut axis end in a layer
// of material across the channel while they lie in the strip of the first or
// last slab beyond that face. Every process count must write the rows of one
// process, whose positions lie in the frame of the structure.
void expectRowsOfOneProcessAcrossThePeriodicFace(const std::string& name, float crossSpeed, bool porous)
{
    tinydeck::Options options;
    options.nx = 2;
    options.ny = 20;
    options.wallAt = 5;
    options.crossSpeed = crossSpeed;
    options.particles = options.nx * options.ny;
    options.porousWall = porous;
    options.multiplicity = porous ? 20 : 1;
    const fs::path serialFolder = fs::absolute(name + "Serial");
    tinydeck::writeCase(serialFolder, options);
    const tinydeck::ProgramRun serial =
        tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, serialFolder);
    ASSERT_EQ(serial.exitCode, 0) << serial.output;
    const auto expected = tinydeck::readParticles(serialFolder / "TrackerFinalParticles.tpp");
    if (porous)
        ASSERT_GT(std::count_if(expected.begin(), expected.end(), [](const ParticleRecord& r) { return +r.status == 36; }),
                  0);
    else
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(options.particles));
    const double period = options.ny * options.voxelLength;

    for (int ranks : {1, 2, 3}) {
        SCOPED_TRACE(ranks);
        options.processes = ranks;
        const fs::path folder = fs::absolute(name + std::to_string(ranks));
        tinydeck::writeCase(folder, options);
        const tinydeck::ProgramRun run = runMpi(folder, ranks);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ParticleRecord& a = rows[i];
            const ParticleRecord& b = expected[i];
            EXPECT_EQ(+a.id, +b.id);
            EXPECT_EQ(+a.status, +b.status) << +a.id;
            if (!porous)
                EXPECT_EQ(+a.status, 35) << +a.id;
            EXPECT_EQ(+a.multiplicity, +b.multiplicity) << +a.id;
            EXPECT_EQ(+a.collisionCount, +b.collisionCount) << +a.id;
            EXPECT_TRUE(near(+a.time, +b.time)) << +a.id;
            // A deposit lies in the frame of its step's start, which may end
            // a step beyond the face; a caught particle lies inside.
            if (!porous) {
                EXPECT_GE(+a.position[1], 0.0) << +a.id;
                EXPECT_LT(+a.position[1], period) << +a.id;
            }
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(+a.position[axis], +b.position[axis], 1e-9 * period) << +a.id << " position " << axis;
        }
    }
}

TEST(MpiTrackerRunTest, ParticlesCaughtBeyondThePeriodicFaceAreWrittenInsideTheStructure)
{
    for (const auto& [name, crossSpeed] : {std::pair{"caughtUp", 0.125f}, std::pair{"caughtDown", -0.125f}}) {
        SCOPED_TRACE(name);
        expectRowsOfOneProcessAcrossThePeriodicFace(name, crossSpeed, false);
    }
}

TEST(MpiTrackerRunTest, DepositsLeftBeyondThePeriodicFaceAreWrittenWhereOneProcessWritesThem)
{
    expectRowsOfOneProcessAcrossThePeriodicFace("absorbed", 0.125f, true);
}

// Brownian particles in a flow across the periodic cross axis pass from slab
// to slab many times. Each carries its own generator, seeded from the seed
// and its ID, so every process count draws the same deviates and ends each
// particle where one process ends it. Not bit for bit: each process works in
// the frame of its own slab, whose origin shifts voxel faces and weights by a
// rounding; a point on the periodic face may come out as either image.
TEST(MpiTrackerRunTest, BrownianParticlesEndWhereTheyEndOnOneProcessUpToRounding)
{
    tinydeck::Options options;
    options.nx = 4;
    options.ny = 20;
    options.nz = 16;
    options.crossSpeed = 0.125f;
    options.particles = 2000;
    options.fixedTimeSamples = false;
    const auto writeBrownianCase = [&options](const fs::path& folder) {
        const fs::path deck = tinydeck::writeCase(folder, options);
        tinydeck::setDeckValue(deck, "BrownianMotion", "true");
        tinydeck::setDeckValue(deck, "StoreTrajectories", "false");
        tinydeck::setDeckValue(deck, "WriteCollisionNormal", "true");
    };
    const fs::path serialFolder = fs::absolute("brownianSerial");
    writeBrownianCase(serialFolder);
    const tinydeck::ProgramRun serial =
        tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, serialFolder);
    ASSERT_EQ(serial.exitCode, 0) << serial.output;
    const auto expected = tinydeck::readParticles(serialFolder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(options.particles));

    for (int ranks : {2, 3}) {
        SCOPED_TRACE(ranks);
        options.processes = ranks;
        const fs::path folder = fs::absolute("brownianMpi" + std::to_string(ranks));
        writeBrownianCase(folder);
        const tinydeck::ProgramRun run = runMpi(folder, ranks);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const auto rows = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
        ASSERT_EQ(rows.size(), expected.size());
        const double period = options.ny * options.voxelLength;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ParticleRecord& a = rows[i];
            const ParticleRecord& b = expected[i];
            EXPECT_EQ(+a.id, +b.id);
            EXPECT_EQ(+a.status, +b.status) << +a.id;
            EXPECT_EQ(+a.status, 8) << +a.id;
            EXPECT_NEAR(+a.time, +b.time, 1e-12 * +b.time) << +a.id;
            for (int c = 0; c < 3; ++c) {
                double gap = std::abs(+a.position[c] - +b.position[c]);
                if (c == 1)
                    gap = std::min(gap, std::abs(gap - period));
                EXPECT_LE(gap, 1e-12) << +a.id << " position " << c;
                EXPECT_NEAR(+a.velocity[c], +b.velocity[c], 1e-9 * std::abs(+b.velocity[c]) + 1e-15) << +a.id;
            }
        }
    }
}

TEST(MpiTrackerRunTest, ADeckForMoreProcessesFailsOnEveryProcess)
{
    tinydeck::Options options;
    options.processes = 4;
    const fs::path folder = fs::absolute("count");
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runMpi(folder, 2);
    EXPECT_NE(run.exitCode, 0);
    const std::string errors = testing::readFile(folder / "error.txt");
    EXPECT_NE(errors.find("4 MPI processes are requested but 2 started"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
}

// Every process refuses a result name on an input or outside the run folder
// before any file is opened.
TEST(MpiTrackerRunTest, AResultNameOnAnInputOrOutsideTheRunFolderIsRefused)
{
    struct Case
    {
        int ranks;
        const char* name;
        const char* expected;
    };
    for (const Case& c : {Case{2, "initial.tpp", "is the input file 'initial.tpp' (InitialParticlesFileName)"},
                          Case{3, "../escaped.tpp", "lies outside the run folder"}}) {
        SCOPED_TRACE(c.ranks);
        tinydeck::Options options;
        options.processes = c.ranks;
        options.particles = 2;
        const fs::path folder = fs::absolute("names" + std::to_string(c.ranks));
        const fs::path deck = tinydeck::writeCase(folder, options);
        tinydeck::setDeckValue(deck, "ParticlesFileName", QString::fromUtf8(c.name));
        const std::string initial = testing::readFile(folder / "initial.tpp");
        const tinydeck::ProgramRun run = runMpi(folder, c.ranks);
        EXPECT_NE(run.exitCode, 0);
        const std::string errors = testing::readFile(folder / "error.txt");
        EXPECT_NE(errors.find(std::string("'") + c.name + "' (ParticlesFileName) " + c.expected), std::string::npos)
            << errors << run.output;
        EXPECT_TRUE(testing::readFile(folder / "initial.tpp") == initial) << "the initial particles were replaced";
        EXPECT_FALSE(fs::exists(folder.parent_path() / "escaped.tpp"));
    }
}

// A NaN in the deck is refused by every process; a NaN in the flow field by
// rank 0 while the others wait for its slices, which must not hang them.
TEST(MpiTrackerRunTest, ANonFiniteDeckValueOrFlowValueEndsEveryProcess)
{
    {
        tinydeck::Options options;
        options.processes = 2;
        const fs::path folder = fs::absolute("nanDeck");
        const fs::path deck = tinydeck::writeCase(folder, options);
        tinydeck::setDeckValue(deck, "FluidDensity", "nan");
        const tinydeck::ProgramRun run = runMpi(folder, 2);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(testing::readFile(folder / "error.txt").find("FluidDensity is nan"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
    {
        tinydeck::Options options;
        options.processes = 3;
        options.ny = 20;
        const fs::path folder = fs::absolute("nanFlow");
        tinydeck::writeCase(folder, options);
        std::string bytes = testing::readFile(folder / "flow.vap");
        const float nan = std::nanf("");
        std::memcpy(&bytes[bytes.size() - sizeof nan], &nan, sizeof nan);
        testing::writeFile(folder / "flow.vap", bytes);
        const tinydeck::ProgramRun run = runMpi(folder, 3);
        EXPECT_NE(run.exitCode, 0);
        const std::string errors = testing::readFile(folder / "error.txt");
        EXPECT_NE(errors.find("Proc 0: File 'flow.vap' holds the value nan in velocity entry 2 of cell x=5 y=19 z=23"),
                  std::string::npos)
            << errors << run.output;
        EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    }
}

// Resting particles in still fluid run to the step limit: a run of a few
// seconds, stopped from outside once its loop has begun, on each build of the
// program. Queued particles still run to their end before the run stops.
// Every process's part of the result goes through the one sorted file: a
// full disk keeps the previous result whole and leaves no temporary.
TEST(MpiTrackerRunTest, AResultThatCannotBeSortedOnAFullDiskKeepsThePreviousOne)
{
    const fs::path folder = fs::absolute("fullDisk");
    tinydeck::Options options;
    options.processes = 2;
    const tinydeck::FullDiskRun full = tinydeck::runOnAFullDisk(
        folder, options,
        QStringList{QString::fromUtf8(TESSARO_MPIEXEC), QStringLiteral("-np"), QStringLiteral("2"),
                    QString::fromUtf8(mpiTrackerProgram)},
        mpiEnvironment());
    if (full.run.exitCode == 77 || full.run.exitCode == -1)
        GTEST_SKIP() << "no private mount of a small file system here: " << full.run.output;
    EXPECT_NE(full.run.exitCode, 0) << full.run.output;
    EXPECT_TRUE(testing::readFile(folder / "after.tpp") == full.previous) << "the previous result was replaced";
    EXPECT_NE(testing::readFile(folder / "error.txt").find("TrackerFinalParticles.tpp"), std::string::npos);
    const std::string listing = testing::readFile(folder / "listing.txt");
    EXPECT_EQ(listing, ".\n..\nTracker.log\nTrackerFinalParticles.tpp\nTracker_p1.log\nerror.txt\n")
        << "temporaries left";
}

TEST(MpiTrackerRunTest, AStopFileEndsEitherProgramWithoutResultFiles)
{
    tinydeck::Options options;
    options.flowSpeed = 0.0f;
    options.particles = 100;
    // Steps at rest are ten seconds long: no fixed-time samples.
    options.fixedTimeSamples = false;
    struct Case
    {
        const char* name;
        int processes;
        int exitCode;
    };
    for (const Case& c : {Case{"stopSerial", 1, 1}, Case{"stopMpi", 3, 13}}) {
        SCOPED_TRACE(c.name);
        options.processes = c.processes;
        const fs::path folder = fs::absolute(c.name);
        tinydeck::writeCase(folder, options);
        const tinydeck::ProgramRun run =
            c.processes == 1
                ? tinydeck::runAndStop(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, folder)
                : tinydeck::runAndStop(QString::fromUtf8(TESSARO_MPIEXEC), mpiArguments(c.processes), folder,
                                       mpiEnvironment());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(testing::readFile(folder / "error.txt").find("Stop file found. Tracker cancelled."),
                  std::string::npos)
            << run.output;
        for (const char* name : {"TrackerFinalParticles.tpp", "CollisionCount.dci", "Trajectories.tpt"})
            EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
}

}  // namespace
}  // namespace tessaro::tracker
