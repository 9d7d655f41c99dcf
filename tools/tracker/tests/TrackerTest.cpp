#include "tools/tracker/Tracker.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/TrajectorySet.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/tests/TinyTrackerDeck.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

TEST_F(TrackerRunTest, AStopFileDoesNotWaitForEveryQueuedParticle)
{
    // Particles at rest take their whole step limit; the loop queues all of
    // them before it first looks for the file.
    tinydeck::Options options;
    options.flowSpeed = 0.0f;
    options.fixedTimeSamples = false;
    options.particles = 60;
    options.threads = 2;
    clearTimerTable();
    EXPECT_EQ(runCase(fs::absolute("stoppedEarly"), options, true), "Stop file found. Tracker cancelled.");
    std::uint64_t simulated = 0;
    for (const TimerTableEntry& record : timerTableSnapshot())
        if (record.name == "ThreadPool: executing job")
            simulated = record.calls;
    clearTimerTable();
    // One result before the check and the jobs running then, not all 60.
    EXPECT_GE(simulated, 1u);
    EXPECT_LT(simulated, 30u);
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
    options.threads = 1;
    ASSERT_EQ(runCase(one, options, false), "no error");
    for (int threads : {4, 8}) {
        const fs::path several = fs::absolute("threads" + std::to_string(threads));
        options.threads = threads;
        ASSERT_EQ(runCase(several, options, false), "no error");
        for (const char* name : {"TrackerFinalParticles.tpp", "CollisionCount.dci", "Trajectories.tpt"}) {
            const std::string bytes = withoutDate(testing::readFile(one / name));
            EXPECT_GT(bytes.size(), 1000u);
            EXPECT_EQ(bytes, withoutDate(testing::readFile(several / name))) << name << ", " << threads << " threads";
        }
    }
}

// Each particle moves with the uniform flow from z0 = h/2 to the outlet
// plane 24h; the deck asks for a point every 1e-4 s and nothing else, so the
// file holds per particle its start, the samples at k·1e-4 s for every k up
// to the outlet time (k = 0 too, on the first step's start) and its end,
// sorted by ID and time, each at z0 + U·t.
TEST_F(TrackerRunTest, TrajectoriesHoldTheFixedTimeSamplesOfEveryParticleSorted)
{
    const tinydeck::Options options;
    const fs::path folder = fs::absolute("sampled");
    ASSERT_EQ(runCase(folder, options, false), "no error");
    const fs::path file = folder / "Trajectories.tpt";

    const double h = options.voxelLength;
    const double speed = options.flowSpeed;
    const double z0 = 0.5 * h;
    const double end = (options.nz * h - z0) / speed;
    const double step = 1e-4;
    const int samples = static_cast<int>(std::ceil(end / step));
    const std::size_t perParticle = static_cast<std::size_t>(samples) + 2;

    TufFile header(file.string());
    ASSERT_NE(header.openTyped(TufFile::readMode, "TPT4"), nullptr) << header.getErrorMessage();
    const std::int64_t types = header.getInt64("Array1:NumberOfRows", -1);
    const std::int64_t points = header.getInt64("Array2:NumberOfRows", -1);
    header.close();
    ASSERT_EQ(types, options.particles);
    ASSERT_EQ(points, static_cast<std::int64_t>(perParticle) * options.particles);

    // Both arrays end the file: 12-byte type rows, then 29-byte points.
    const std::string bytes = testing::readFile(file);
    const std::size_t pointBytes = static_cast<std::size_t>(points) * sizeof(TrajectoryRow);
    const std::size_t typeStart = bytes.size() - pointBytes - static_cast<std::size_t>(types) * 12;
    for (std::int64_t r = 0; r < types; ++r) {
        std::int64_t id = 0;
        std::int32_t type = -1;
        std::memcpy(&id, bytes.data() + typeStart + 12 * r, 8);
        std::memcpy(&type, bytes.data() + typeStart + 12 * r + 8, 4);
        EXPECT_EQ(id, r + 1);
        EXPECT_EQ(type, 0);
    }
    std::vector<TrajectoryRow> rows(static_cast<std::size_t>(points));
    std::memcpy(static_cast<void*>(rows.data()), bytes.data() + bytes.size() - pointBytes, pointBytes);

    for (int i = 0; i < options.particles; ++i) {
        SCOPED_TRACE(i);
        const TrajectoryRow* path = rows.data() + perParticle * static_cast<std::size_t>(i);
        const float x = static_cast<float>((0.5 + (i % options.nx)) * h);
        const float y = static_cast<float>((0.5 + ((i / options.nx) % options.ny)) * h);
        for (std::size_t r = 0; r < perParticle; ++r) {
            const TrajectoryRow& row = path[r];
            EXPECT_EQ(+row.id, i + 1);
            EXPECT_EQ(+row.position[0], x);
            EXPECT_EQ(+row.position[1], y);
            EXPECT_FLOAT_EQ(+row.position[2], static_cast<float>(z0 + speed * row.time)) << r;
            if (r == 0) {
                EXPECT_EQ(+row.time, 0.0);
            } else if (r + 1 < perParticle) {
                EXPECT_EQ(+row.time, static_cast<double>(r - 1) * step) << r;
            }
        }
        // Interpolated points carry status 0; the last is the particle's end.
        EXPECT_EQ(+path[1].status, 0);
        EXPECT_EQ(+path[perParticle - 2].status, 0);
        EXPECT_EQ(+path[perParticle - 1].status, 8);
        EXPECT_NEAR(+path[perParticle - 1].time, end, 1e-9 * end);
    }

    // The desktop reader takes the file as the tracker wrote it.
    TrajectorySet set;
    set.read(QString::fromStdString(file.string()), h);
    ASSERT_EQ(set.size(), static_cast<std::size_t>(options.particles));
    const Trajectory& last = set.at(options.particles);
    EXPECT_EQ(last.samples.size(), perParticle);
    EXPECT_NEAR(last.positionAt(2e-3)[2], (z0 + speed * 2e-3) / h, 1e-5);
}

// The run's information and progress lines, as the logger hands them out.
class RunLines : public ILogCall
{
public:
    RunLines()
        : m_id(addLogCallback(this))
    {
        setLogCallbacksEnabled(true);
    }
    ~RunLines()
    {
        removeLogCallback(m_id);
        setLogCallbacksEnabled(false);
    }
    void call(const char* text) override { lines.emplace_back(text); }

    std::vector<std::string> lines;

private:
    int m_id;
};

// Diffusion alone opens no flow file and still reports the flow field; a
// pass-through run without a volume-fraction file starts from zero
// fractions. The progress line comes only when the whole percent changes,
// never for 0 %.
TEST_F(TrackerRunTest, DiffusionWithoutFractionFileLogsItsStagesAndChangedProgressOnly)
{
    const fs::path folder = fs::absolute("diffusion");
    // More particles than percent steps: most results leave the percent as it was.
    tinydeck::Options options;
    options.particles = 250;
    const fs::path deck = tinydeck::writeCase(folder, options);
    fs::remove(folder / "flow.vap");
    const std::pair<const char*, const char*> settings[] = {
        {"DiffusionOnly", "true"},
        {"UsePassThroughModel", "true"},
        {"VolumeFractionFileName", ""},
        {"RhoMinCake", "0"},
        {"RhoMaxCake", "1"},
        {"RhoMinDepth", "0"},
        {"RhoMaxDepth", "1"},
        {"MaxDiameterOfSmallParticles", "1"},
        {"MaximalNumberOfTimeSteps", "20"},
        {"StoreTrajectories", "false"},
    };
    for (const auto& [key, value] : settings)
        tinydeck::setDeckValue(deck, key, value);

    RunLines log;
    {
        SerialCommunicator comm;
        Tracker tracker(0, 1, QString::fromStdString(deck.string()));
        ASSERT_EQ(failureOf([&] { EXPECT_EQ(tracker.run(comm), 0); }), "no error");
    }
    auto has = [&](const std::string& line) {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    };
    EXPECT_TRUE(has("Flow field loaded.\n"));
    EXPECT_TRUE(has("Volume fraction is in the intial state: all set to zero!\n"));
    EXPECT_FALSE(has("Volume fraction field loaded.\n"));
    EXPECT_TRUE(has("Simulation finished, now closing the files.\n"));

    std::vector<int> percents;
    for (const std::string& line : log.lines)
        if (line.rfind("###PROGRESS### ", 0) == 0) {
            std::istringstream fields(line.substr(15));
            int percent = -1;
            fields >> percent;
            percents.push_back(percent);
        }
    ASSERT_FALSE(percents.empty());
    EXPECT_GT(percents.front(), 0);
    // Strictly rising: no line repeats the percent before it.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end(), std::greater_equal<int>()), percents.end());
    EXPECT_EQ(percents.back(), 100);
}

}  // namespace
}  // namespace tessaro::tracker
