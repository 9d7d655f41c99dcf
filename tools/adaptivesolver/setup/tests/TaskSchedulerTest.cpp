#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessaro::Ramix {
namespace {

// Records the order in which the nodes of a graph ran.
struct RunLog {
    std::mutex mutex;
    std::vector<std::uint64_t> order;

    TaskGraph::Task task(std::uint64_t node)
    {
        return [this, node] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(node);
        };
    }
    std::size_t position(std::uint64_t node, std::size_t run, std::size_t perRun) const
    {
        for (std::size_t k = run * perRun; k < (run + 1) * perRun; ++k) {
            if (order[k] == node) {
                return k;
            }
        }
        return order.size();
    }
};

TEST(TaskSchedulerTest, DiamondRunsThriceInOrderWithoutReset)
{
    for (const std::uint64_t workers : {1u, 4u}) {
        TaskScheduler pool(workers);
        TaskGraph graph(4, pool);
        RunLog log;
        for (std::uint64_t n = 0; n < 4; ++n) {
            graph.tasks[n] = log.task(n);
        }
        graph.addDependency(0, 1);
        graph.addDependency(0, 2);
        graph.addDependency(1, 3);
        graph.addDependency(2, 3);
        graph.prepare();
        EXPECT_EQ(graph.startItems, std::vector<std::uint64_t>{0});
        for (int r = 0; r < 3; ++r) {
            pool.run(graph);
        }
        ASSERT_EQ(log.order.size(), 12u);
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_EQ(log.order[4 * r], 0u);
            EXPECT_EQ(log.order[4 * r + 3], 3u);
            EXPECT_LT(log.position(1, r, 4), 4 * r + 3);
            EXPECT_LT(log.position(2, r, 4), 4 * r + 3);
        }
        EXPECT_EQ(graph.counters[3]->load(), 6u);
    }
}

TEST(TaskSchedulerTest, ChainsEmptyTasksAndIndependentNodes)
{
    TaskScheduler pool(3);
    TaskGraph chain(3, pool);
    RunLog log;
    chain.tasks[0] = log.task(0);
    chain.tasks[2] = log.task(2);  // node 1 does nothing but still releases 2
    chain.addDependency(0, 1);
    chain.addDependency(1, 2);
    chain.prepare();
    pool.run(chain);
    EXPECT_EQ(log.order, (std::vector<std::uint64_t>{0, 2}));

    TaskGraph independent(0, pool);
    independent.addNodes(4096);
    std::vector<std::atomic<int>> runs(4096);
    for (std::uint64_t n = 0; n < 4096; ++n) {
        independent.tasks[n] = [&runs, n] { ++runs[n]; };
    }
    independent.prepare();
    EXPECT_EQ(independent.startItems.size(), 4096u);
    pool.run(independent);
    pool.run(independent);
    for (const auto& r : runs) {
        ASSERT_EQ(r.load(), 2);
    }

    TaskGraph empty(0, pool);
    empty.prepare();
    pool.run(empty);
}

TEST(TaskSchedulerTest, ReleasedItemsQueueBehindTheStartItems)
{
    // One worker takes the queue's front each time: the start items in
    // ascending order first, then what they released, in release order.
    TaskScheduler pool(1);
    TaskGraph graph(6, pool);
    RunLog log;
    for (std::uint64_t n = 0; n < 6; ++n) {
        graph.tasks[n] = log.task(n);
    }
    graph.addDependency(0, 4);
    graph.addDependency(1, 3);
    graph.addDependency(3, 5);
    graph.addDependency(4, 5);
    graph.prepare();
    pool.run(graph);
    pool.run(graph);
    EXPECT_EQ(log.order, (std::vector<std::uint64_t>{0, 1, 2, 4, 3, 5, 0, 1, 2, 4, 3, 5}));
}

// Waits until the flag is set; false after ten seconds.
bool awaitFlag(const std::atomic<bool>& flag)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

TEST(TaskSchedulerTest, EachWorkerStartsOnItsOwnShareOfTheStartItems)
{
    // Two workers, four start items: shares {0, 1} and {2, 3}. Item 0 waits
    // until item 2 has started, and item 2 until item 0 has looked, so the
    // fronts of both shares run at once while item 1 waits behind its
    // front - and on the same worker in every run, which keeps a sweep's
    // cells in one core's cache.
    TaskScheduler pool(2);
    TaskGraph graph(4, pool);
    std::atomic<bool> started[4];
    std::atomic<bool> looked{false};
    bool secondBeforeLook = false;
    bool timedOut = false;
    std::thread::id ran[4];
    for (std::uint64_t n = 0; n < 4; ++n) {
        graph.tasks[n] = [&, n] {
            ran[n] = std::this_thread::get_id();
            started[n] = true;
            if (n == 0) {
                timedOut = timedOut || !awaitFlag(started[2]);
                secondBeforeLook = secondBeforeLook || started[1];
                looked = true;
            } else if (n == 2) {
                timedOut = timedOut || !awaitFlag(looked);
            }
        };
    }
    graph.prepare();
    std::thread::id first;
    // Back-to-back runs, so that a worker still looking for work sees the
    // next run's shares being published.
    for (int r = 0; r < 2000; ++r) {
        for (auto& s : started) {
            s = false;
        }
        looked = false;
        pool.run(graph);
        ASSERT_FALSE(timedOut) << "run " << r;
        ASSERT_FALSE(secondBeforeLook) << "run " << r;
        EXPECT_NE(ran[0], ran[2]);
        if (r == 0) {
            first = ran[0];
        }
        ASSERT_EQ(ran[0], first) << "run " << r;
        for (const auto& s : started) {
            EXPECT_TRUE(s.load());
        }
    }
}

TEST(TaskSchedulerTest, GraphsOfEverySizeTakeTurnsOnOnePool)
{
    // Each run hands out exactly its own start items, whatever ran before.
    TaskScheduler pool(8);
    std::vector<std::unique_ptr<TaskGraph>> graphs;
    std::vector<std::vector<std::atomic<int>>> runs;
    const std::uint64_t sizes[] = {1, 7, 64, 3, 1000};
    runs.reserve(5);
    for (const std::uint64_t size : sizes) {
        graphs.push_back(std::make_unique<TaskGraph>(size, pool));
        runs.emplace_back(size);
        auto& mine = runs.back();
        for (std::uint64_t n = 0; n < size; ++n) {
            graphs.back()->tasks[n] = [&mine, n] { ++mine[n]; };
        }
        graphs.back()->prepare();
    }
    for (int round = 0; round < 50; ++round) {
        for (std::size_t g = 0; g < graphs.size(); ++g) {
            pool.run(*graphs[(g + static_cast<std::size_t>(round)) % graphs.size()]);
        }
    }
    for (const auto& graph : runs) {
        for (const auto& r : graph) {
            ASSERT_EQ(r.load(), 50);
        }
    }
}

TEST(TaskSchedulerTest, OneSidedRelationIsTheParallelizationAssertion)
{
    // Either list may be the one edited by hand.
    for (const bool successorSide : {false, true}) {
        SCOPED_TRACE(successorSide ? "successor side only" : "predecessor side only");
        TaskScheduler pool(1);
        TaskGraph graph(2, pool);
        if (successorSide) {
            graph.successors[0].push_back(1);
        } else {
            graph.predecessors[1].push_back(0);
        }
        std::remove("error.txt");
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(graph.prepare(), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(tessaro::testing::readFile("error.txt"),
                  "Assertion (Parallelization) failed! Please report to the doridudez.");
    }
}

TEST(TaskSchedulerTest, AFailingTaskStopsTheRunAndIsRethrown)
{
    TaskScheduler pool(2);
    TaskGraph graph(3, pool);
    std::atomic<int> after{0};
    graph.tasks[0] = [] { throw FatalError("first"); };
    graph.tasks[1] = [&after] { ++after; };
    graph.tasks[2] = [&after] { ++after; };
    graph.addDependency(0, 1);
    graph.addDependency(1, 2);
    graph.prepare();
    try {
        pool.run(graph);
        FAIL() << "no rethrow";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_EQ(after.load(), 0);

    // Start items behind a failed one do not run either; on one worker
    // none of them has started.
    TaskScheduler single(1);
    TaskGraph wide(500, single);
    wide.tasks[0] = [] { throw FatalError("wide"); };
    for (std::uint64_t n = 1; n < 500; ++n) {
        wide.tasks[n] = [&after] { ++after; };
    }
    wide.prepare();
    EXPECT_THROW(single.run(wide), FatalError);
    EXPECT_EQ(after.load(), 0);
    TaskGraph small(2, single);
    small.tasks[1] = [&after] { ++after; };
    small.prepare();
    single.run(small);
    EXPECT_EQ(after.load(), 1);
    after = 0;

    // The pool stays usable for the next graph.
    TaskGraph next(1, pool);
    next.tasks[0] = [&after] { ++after; };
    next.prepare();
    pool.run(next);
    EXPECT_EQ(after.load(), 1);
}

TEST(TaskSchedulerTest, IdlePoolsEndTheirWorkers)
{
    for (const std::uint64_t workers : {0u, 1u, 8u}) {
        TaskScheduler pool(workers);
        EXPECT_EQ(pool.workerCount(), workers == 0 ? 1u : workers);
    }
}

}  // namespace
}  // namespace tessaro::Ramix
