#include "tools/tracker/Tracker.h"

#include "core/testsupport/TestDir.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <QDir>

#include <filesystem>
#include <string>

namespace tessaro::tracker {
namespace {

namespace fs = std::filesystem;

// A result file without its header's creation time, which differs from run
// to run.
std::string withoutDate(std::string bytes)
{
    const std::size_t at = bytes.find("DateOfCreation ");
    if (at != std::string::npos)
        bytes.erase(at, bytes.find('\n', at) - at);
    return bytes;
}

std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(TrackerTest, TheDeckMustAskForTheProcessesStarted)
{
    testing::writeFile("plain.pde", "VoxelLength 1e-6\n");
    EXPECT_EQ(Tracker(0, 1, "plain.pde").input.numberOfProcesses, 1);
    EXPECT_EQ(failureOf([] { Tracker(0, 2, "plain.pde"); }), "1 MPI processes are requested but 2 started\n");
    testing::writeFile("four.pde", "NumberOfProcesses 4\n");
    EXPECT_EQ(failureOf([] { Tracker(1, 2, "four.pde"); }), "4 MPI processes are requested but 2 started\n");

    const std::string missing = failureOf([] { Tracker(0, 1, "missing.pde"); });
    EXPECT_EQ(missing.find("Could not open file '"), 0u) << missing;
    EXPECT_EQ(missing.back(), '\n');
}

// Tracker::run directly, as the entry calls it, in the case's folder.
class TrackerRunTest : public ::testing::Test
{
protected:
    void TearDown() override { QDir::setCurrent(QString::fromStdString(m_start.string())); }

    std::string runCase(const fs::path& folder, const tinydeck::Options& options, bool stop)
    {
        const fs::path deck = tinydeck::writeCase(folder, options);
        if (stop)
            testing::writeFile(folder / "stop", "");
        SerialCommunicator comm;
        return failureOf([&] {
            Tracker tracker(0, 1, QString::fromStdString(deck.string()));
            EXPECT_EQ(tracker.run(comm), 0);
        });
    }

    fs::path m_start = fs::current_path();
};

TEST_F(TrackerRunTest, AStopFileCancelsTheRunWithoutResultFiles)
{
    const fs::path folder = fs::absolute("stopped");
    EXPECT_EQ(runCase(folder, tinydeck::Options{}, true), "Stop file found. Tracker cancelled.");
    EXPECT_FALSE(fs::exists(folder / "stop"));
    EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    EXPECT_FALSE(fs::exists(folder / "CollisionCount.dci"));
    EXPECT_FALSE(fs::exists(folder / "Trajectories.tpt"));
}

TEST_F(TrackerRunTest, ARunWithoutParticlesEndsWithEmptyResultFiles)
{
    tinydeck::Options options;
    options.particles = 0;
    const fs::path folder = fs::absolute("empty");
    EXPECT_EQ(runCase(folder, options, false), "no error");
    EXPECT_TRUE(fs::exists(folder / "TrackerFinalParticles.tpp"));
    EXPECT_TRUE(tinydeck::readParticles(folder / "TrackerFinalParticles.tpp").empty());
}

TEST_F(TrackerRunTest, AFailureInAWorkerReachesTheRun)
{
    // Every particle meets the wall, whose library model has no library.
    tinydeck::Options options;
    options.wallAt = 8;
    options.wallModel = CollisionModel::Udf;
    options.wallLibrary = QStringLiteral("missing.so");
    const fs::path folder = fs::absolute("library");
    EXPECT_EQ(runCase(folder, options, false), "Could not find collison UDF.");
    EXPECT_FALSE(fs::exists(folder / "TrackerFinalParticles.tpp"));
}

TEST_F(TrackerRunTest, OneAndSeveralWorkersWriteTheSameFiles)
{
    tinydeck::Options options;
    options.wallAt = 12;
    options.crossSpeed = 0.01f;
    // The run makes its project folder the current one.
    const fs::path one = fs::absolute("threads1");
    const fs::path four = fs::absolute("threads4");
    options.threads = 1;
    ASSERT_EQ(runCase(one, options, false), "no error");
    options.threads = 4;
    ASSERT_EQ(runCase(four, options, false), "no error");
    for (const char* name : {"TrackerFinalParticles.tpp", "CollisionCount.dci", "Trajectories.tpt"}) {
        const std::string bytes = withoutDate(testing::readFile(one / name));
        EXPECT_GT(bytes.size(), 1000u);
        EXPECT_EQ(bytes, withoutDate(testing::readFile(four / name))) << name;
    }
}

}  // namespace
}  // namespace tessaro::tracker
