#include "tools/fftsolver/output/BlockWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace tessaro::fft {
namespace {

// Every block of every job runs exactly once, on the calling thread and the
// helpers, and a job is complete when run returns, also when jobs follow one
// another at once (a helper that wakes late takes nothing of the next job).
TEST(BlockWorkers, RunsEveryBlockOnceBeforeReturning)
{
    for (const int threads : {1, 2, 5}) {
        BlockWorkers workers(threads);
        EXPECT_EQ(workers.threadCount(), threads);
        for (const int count : {0, 1, 7, 64, 1000}) {
            for (int repeat = 0; repeat < 20; ++repeat) {
                std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
                workers.run(count, [&](int k) { calls[static_cast<std::size_t>(k)].fetch_add(1); });
                int wrong = 0;
                for (const auto& c : calls)
                    wrong += c.load() != 1;
                ASSERT_EQ(wrong, 0) << threads << " threads, " << count << " blocks";
            }
        }
    }
}

// Blocks that take a while are shared out among the threads.
TEST(BlockWorkers, SharesBlocksAmongItsThreads)
{
    BlockWorkers workers(4);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    workers.run(16, [&](int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
}  // namespace tessaro::fft
