/*
 * Runs particle jobs with a fake environment and checks how their results reach the thread that
 * waits for them. A job works on its own context and checker, puts its result into the shared
 * queue under the mutex and signals once; the waiting side takes results out under the same mutex.
 * The last test leaves the jobs out and fills the queue by hand, to see when a wait for either a
 * result or a message ends.
 */
#include "tools/tracker/ParticleJob.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace tessaro::tracker {
namespace {

struct FakeContext
{
    std::vector<int> steps;
};

// Moves the job's own context and checker and fills the result from them.
struct FakeEnvironment
{
    void simulate(FakeContext& context, ParticleCollisionChecker& checker, ParticleResult& result, double velocity[3])
    {
        // velocity[0] carries the job number, which comes back as the row's ID; a negative one
        // makes the motion fail before anything is changed.
        const int id = static_cast<int>(velocity[0]);
        if (id < 0)
            throw std::runtime_error("motion failed");
        for (int i = 0; i < 50; ++i) {
            context.steps.push_back(id);
            checker.candidateVoxels({2 + (i % 3), 3, 3});
        }
        ParticlePositionRow row{};
        row.id = id;
        // Starting from a context with one step, a private copy ends at 51. Were the context
        // shared, the count would grow from job to job.
        row.collisionCount = static_cast<std::int32_t>(context.steps.size());
        result.rows.push_back(row);
        result.counts.byColor[1] = id;
        ++calls;
    }
    // The worker threads all call this one environment, hence atomic.
    std::atomic<int> calls{0};
};

// A condition variable that counts its signalCount.
struct CountingSignal
{
    void notify_one()
    {
        ++signalCount;
        cv.notify_one();
    }
    std::condition_variable cv;
    std::atomic<int> signalCount{0};
};

using Job = ParticleJob<FakeEnvironment, FakeContext, CountingSignal>;

TEST(ParticleJobTest, NJobsGiveNResultsAndNSignalsFromPrivateCopies)
{
    auto grid = std::make_shared<VG>();
    grid->resize(8, 8, 8);
    ParticleCollisionCheckerFactory factory(grid, true, true, true, 1.0);
    const ParticleCollisionChecker checker = factory.createChecker(1.0);
    const FakeContext context{{-1}};
    FakeEnvironment environment;
    JobResultQueue queue;
    std::mutex mutex;
    CountingSignal ready;
    const TrajectoryRecorder recorderTemplate(0.5, 2.0, true);

    constexpr int jobs = 64;
    std::vector<std::function<void()>> work;
    for (int i = 0; i < jobs; ++i) {
        ParticlePositionRow particle{};
        particle.velocity[0] = i;
        work.emplace_back(Job(particle, context, checker, environment, queue, mutex, ready, recorderTemplate));
    }
    std::vector<std::thread> workers;
    std::atomic<int> nextJob{0};
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // Fetch and increment are one atomic step, so an index is handed out once and no two
            // threads run the same job.
            for (int j = nextJob++; j < jobs; j = nextJob++)
                work[static_cast<std::size_t>(j)]();
        });

    // The driver's side: wait for each result under the predicate.
    std::vector<int> seen(jobs, 0);
    for (int taken = 0; taken < jobs; ++taken) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a signal sent before this thread waits, and spurious wake-ups.
        ready.cv.wait(lock, [&] { return resultQueueNotEmpty(queue); });
        std::unique_ptr<ParticleResult> r = std::move(queue.front());
        queue.pop_front();
        // Unlocked before the checks, so that workers can deliver meanwhile; the result was moved
        // out and belongs to this thread.
        lock.unlock();
        ASSERT_EQ(r->rows.size(), 1u);
        const auto id = static_cast<int>(r->rows[0].id);
        ++seen[static_cast<std::size_t>(id)];
        // Each job advanced only its own copy of the context: 1 + 50 steps.
        // The rows are packed: "+" reads a member by value, as a reference to it
        // may be misaligned.
        EXPECT_EQ(+r->rows[0].collisionCount, 51);
        EXPECT_EQ(r->counts.byColor[1], id);
        EXPECT_EQ(r->recorder.timeStep, 0.5);
        EXPECT_EQ(r->recorder.distanceStep, 2.0);
        EXPECT_TRUE(r->recorder.writeAllCollisions);
    }
    for (std::thread& w : workers)
        w.join();
    // Read after the join, when no worker can change the counters any more.
    EXPECT_EQ(ready.signalCount.load(), jobs);
    EXPECT_EQ(environment.calls.load(), jobs);
    EXPECT_TRUE(queue.empty());
    for (int s : seen)
        EXPECT_EQ(s, 1);
    EXPECT_EQ(context.steps.size(), 1u);
    EXPECT_TRUE(recorderTemplate.rawPoints.empty());
}

TEST(ParticleJobTest, AFailedMotionLeavesTheQueueAloneAndSignalsNothing)
{
    auto grid = std::make_shared<VG>();
    grid->resize(4, 4, 4);
    ParticleCollisionCheckerFactory factory(grid, true, true, true, 0.0);
    FakeEnvironment environment;
    JobResultQueue queue;
    std::mutex mutex;
    CountingSignal ready;
    const TrajectoryRecorder recorderTemplate(0.0, 0.0, false);
    ParticlePositionRow particle{};
    particle.velocity[0] = -1.0;
    Job job(particle, FakeContext{}, factory.createChecker(0.0), environment, queue, mutex, ready, recorderTemplate);
    // The job runs in this thread, so its exception arrives here directly.
    EXPECT_THROW(job(), std::runtime_error);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(ready.signalCount.load(), 0);
}

TEST(ParticleJobTest, WaitingForAResultAlsoEndsWhenAMessageIsWaiting)
{
    using namespace std::chrono_literals;
    JobResultQueue queue;
    std::mutex mutex;
    std::condition_variable signal;
    const auto ready = [&queue] { return resultQueueNotEmpty(queue); };

    // A result delivered by a worker while no message comes.
    {
        // The lock is taken before the worker starts, so the worker cannot deliver until the wait
        // releases the mutex.
        std::unique_lock<std::mutex> lock(mutex);
        int asked = 0;
        std::thread worker([&] {
            std::this_thread::sleep_for(5ms);
            {
                std::lock_guard<std::mutex> guard(mutex);
                queue.push_back(std::make_unique<ParticleResult>(TrajectoryRecorder(0.0, 0.0, false)));
            }
            signal.notify_one();
        });
        // The comma expression counts the look and reports no message, so the result alone can end
        // this wait.
        EXPECT_TRUE(waitForResultOrMessage(lock, signal, ready, [&] { return ++asked, false; }, 250us));
        EXPECT_TRUE(lock.owns_lock());
        EXPECT_EQ(queue.size(), 1u);
        lock.unlock();
        worker.join();
    }
    // A result already there: no message is looked for.
    {
        std::unique_lock<std::mutex> lock(mutex);
        int asked = 0;
        // This look would report a message; that it is not asked shows that a result comes first.
        EXPECT_TRUE(waitForResultOrMessage(lock, signal, ready, [&] { return ++asked, true; }, 250us));
        EXPECT_EQ(asked, 0);
        queue.clear();
    }
    // No result, a message on the third look: the wait ends without one,
    // holding the lock again.
    {
        std::unique_lock<std::mutex> lock(mutex);
        int asked = 0;
        EXPECT_FALSE(waitForResultOrMessage(lock, signal, ready, [&] { return ++asked == 3; }, 250us));
        EXPECT_EQ(asked, 3);
        EXPECT_TRUE(lock.owns_lock());
    }
}

}  // namespace
}  // namespace tessaro::tracker
