/*
 * Checks the thread pool from outside: in what order jobs run, what destruction does with the
 * queue, what counts as queued, and what the workers write to the timer table. Results are mostly
 * read after the block holding the pool has closed, because the destructor returns only when the
 * remaining jobs are done. Where a test needs a worker to be busy at a known moment, two promises
 * hold it: the job reports that it has started, then blocks until the test releases it.
 */
#include "tools/tracker/ThreadPool.h"

#include "core/TSUtilityLib/TimerScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace tessaro::tracker {
namespace {

TEST(ThreadPoolTest, OneWorkerRunsJobsInSubmissionOrder)
{
    std::vector<int> order;
    std::mutex orderMutex;
    {
        ThreadPool pool(1);
        for (int i = 0; i < 200; ++i)
            pool.submit([i, &order, &orderMutex] {
                std::lock_guard<std::mutex> lock(orderMutex);
                order.push_back(i);
            });
    }
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST(ThreadPoolTest, DestructionRunsEveryQueuedJob)
{
    for (int workers : {1, 3, 8}) {
        std::atomic<int> done{0};
        {
            ThreadPool pool(workers);
            for (int i = 0; i < 64; ++i)
                pool.submit([&done] {
                    // The sleep lets submission outrun the workers, so jobs are still waiting when
                    // the destructor starts: one worker needs at least 64 × 200 µs = 12.8 ms for
                    // them.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    done.fetch_add(1);
                });
        }
        EXPECT_EQ(done.load(), 64) << workers << " workers";
    }
}

TEST(ThreadPoolTest, AJobTakenByAWorkerIsNoLongerQueued)
{
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ThreadPool pool(1);
    EXPECT_FALSE(pool.hasQueuedJobs());
    pool.submit([&started, released] {
        started.set_value();
        released.wait();
    });
    // Without this wait the job might still be in the queue, and the next check would depend on
    // thread timing.
    started.get_future().wait();
    EXPECT_FALSE(pool.hasQueuedJobs());
    pool.submit([] {});
    EXPECT_TRUE(pool.hasQueuedJobs());
    // Must come before the pool is destroyed at the end of the test; the destructor would
    // otherwise wait forever for the blocked job.
    release.set_value();
}

TEST(ThreadPoolTest, DiscardingDropsTheQueuedJobsButLetsTheRunningOneFinish)
{
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> done{0};
    {
        ThreadPool pool(1);
        pool.submit([&started, released, &done] {
            started.set_value();
            released.wait();
            done.fetch_add(1);
        });
        started.get_future().wait();
        for (int i = 0; i < 5; ++i)
            pool.submit([&done] { done.fetch_add(100); });
        EXPECT_EQ(pool.discardQueuedJobs(), 5u);
        EXPECT_FALSE(pool.hasQueuedJobs());
        release.set_value();
        // Jobs submitted after the discard run as usual.
        pool.submit([&done] { done.fetch_add(10); });
    }
    // 1 from the running job plus 10 from the late one; a discarded job that ran anyway would add
    // 100.
    EXPECT_EQ(done.load(), 11);
}

TEST(ThreadPoolTest, WorkersRecordTheirBusyAndIdleTimeUnderTheirKeys)
{
    clearTimerTable();
    {
        // Ten jobs on two workers give 10 + 2 = 12 waits: one ahead of each job, and one per
        // worker that ends in shutdown.
        ThreadPool pool(2);
        for (int i = 0; i < 10; ++i)
            pool.submit([] {});
    }
    std::uint64_t executing = 0;
    std::uint64_t idle = 0;
    for (const TimerTableEntry& record : timerTableSnapshot()) {
        if (record.name == "ThreadPool: executing job") {
            EXPECT_EQ(record.detail, "ThreadPoolExecuting");
            executing = record.calls;
        } else if (record.name == "ThreadPool: _cv.wait()") {
            EXPECT_EQ(record.detail, "ThreadPoolThreadIdle");
            idle = record.calls;
        }
    }
    EXPECT_EQ(executing, 10u);
    // Every pass through the loop waits once, the last one per worker too.
    EXPECT_EQ(idle, 12u);
    clearTimerTable();
}

TEST(ThreadPoolTest, ACountBelowOneStillGetsOneWorker)
{
    // No worker at all would leave every job queued and the run waiting.
    std::atomic<int> done{0};
    {
        ThreadPool pool(0);
        pool.submit([&done] { done.fetch_add(1); });
    }
    EXPECT_EQ(done.load(), 1);
}

}  // namespace
}  // namespace tessaro::tracker
