#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

const char* const trackerProgram = TESSARO_TRACKER_PROGRAM;

tinydeck::ProgramRun runTracker(const fs::path& folder)
{
    return tinydeck::run(QString::fromUtf8(trackerProgram), {QStringLiteral("tracker.pde")}, folder);
}

TEST(TrackerProgramTest, EveryParticleThroughAnOpenChannelPasses)
{
    const fs::path folder = fs::absolute("open");
    tinydeck::Options options;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto particles = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(particles.size(), static_cast<std::size_t>(options.particles));
    for (std::size_t i = 0; i < particles.size(); ++i) {
        const ParticleRecord& p = particles[i];
        EXPECT_EQ(+p.id, static_cast<std::int64_t>(i + 1)) << "sorted by ID";
        EXPECT_EQ(+p.status, 8) << +p.id;
        EXPECT_EQ(+p.collisionCount, 0);
        const double outlet = options.nz * options.voxelLength;
        EXPECT_NEAR(+p.position[2], outlet, 1e-9 * outlet);
        EXPECT_NEAR(+p.time, (outlet - 0.5 * options.voxelLength) / options.flowSpeed, 1e-9);
    }
    const auto counts = tinydeck::readCounts(folder / "CollisionCount.dci");
    ASSERT_EQ(counts.size(), particles.size());
    for (const CollisionCountRow& row : counts)
        for (int c = 0; c < 15; ++c)
            EXPECT_EQ(+row.color[c], 0);
    EXPECT_TRUE(fs::exists(folder / "Trajectories.tpt"));
    EXPECT_FALSE(fs::exists(folder / "error.txt"));

    const std::string log = testing::readFile(folder / "Tracker.log");
    EXPECT_NE(log.find("Particle and trajectory system set up, now starting the simulation.\n"), std::string::npos);
    EXPECT_NE(log.find("  Runtime:SolveTotal "), std::string::npos);
    EXPECT_NE(run.output.find("###PROGRESS### 100 "), std::string::npos) << run.output;
}

TEST(TrackerProgramTest, ParticlesOnAStraightLineIntoAWallAreCaughtOnIt)
{
    const fs::path folder = fs::absolute("wall");
    tinydeck::Options options;
    options.wallAt = 10;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto particles = tinydeck::readParticles(folder / "TrackerFinalParticles.tpp");
    ASSERT_EQ(particles.size(), static_cast<std::size_t>(options.particles));
    const double radius = 1e-6;
    for (const ParticleRecord& p : particles) {
        EXPECT_EQ(+p.status, 35) << +p.id;
        EXPECT_EQ(+p.collisionCount, 1);
        // The sphere touches the wall's face z = 10h with its collision radius.
        EXPECT_NEAR(+p.position[2], 10 * options.voxelLength - radius, 1e-12);
    }
    const auto counts = tinydeck::readCounts(folder / "CollisionCount.dci");
    ASSERT_EQ(counts.size(), particles.size());
    for (const CollisionCountRow& row : counts)
        EXPECT_EQ(+row.color[0], 1) << "one contact with material 1";
}

TEST(TrackerProgramTest, ADeckForMoreProcessesFailsWithCode1AndItsMessage)
{
    const fs::path folder = fs::absolute("count");
    tinydeck::Options options;
    options.processes = 4;
    tinydeck::writeCase(folder, options);
    const tinydeck::ProgramRun run = runTracker(folder);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(testing::readFile(folder / "error.txt").find("4 MPI processes are requested but 1 started"), 0u)
        << run.output;
    EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
}

}  // namespace
}  // namespace tessaro::tracker
