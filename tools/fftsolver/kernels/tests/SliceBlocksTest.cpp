#include "tools/fftsolver/kernels/SliceBlocks.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace tessaro::fft;
using tessaro::fft::test::TeamSize;

// Every slice once, on teams larger and smaller than the range; one thread
// takes its block in order (or from its end), a thread held back leaves
// its block's rest to the others.
TEST(SliceBlocksTest, EverySliceOnceInBlockOrder)
{
    struct Range
    {
        std::uint64_t begin, end;
    };
    for (const Range r : {Range{0, 0}, Range{0, 1}, Range{2, 3}, Range{3, 20}, Range{0, 128}})
        for (int n : {1, 3, 4, 16})
            for (const bool fromEnd : {false, true}) {
                SCOPED_TRACE(::testing::Message() << r.begin << ".." << r.end << ", " << n << " threads"
                                                  << (fromEnd ? ", from the end" : ""));
                TeamSize team(n);
                std::vector<std::atomic<int>> visits(r.end);
                std::mutex mutex;
                std::vector<std::uint64_t> order;
                runSliceBlocks(r.begin, r.end, fromEnd, [&](std::uint64_t i) {
                    ++visits[i];
                    const std::lock_guard<std::mutex> lock(mutex);
                    order.push_back(i);
                });
                for (std::uint64_t i = 0; i < r.end; ++i)
                    EXPECT_EQ(visits[i].load(), i >= r.begin ? 1 : 0) << i;
                if (n == 1) {
                    std::vector<std::uint64_t> expected;
                    for (std::uint64_t i = r.begin; i < r.end; ++i)
                        expected.push_back(i);
                    if (fromEnd)
                        std::reverse(expected.begin(), expected.end());
                    EXPECT_EQ(order, expected);
                }
            }
}

// Thread 0 waits in any slice it takes until every other slice is done: the
// others must take the rest of its block (without that the pass never ends).
TEST(SliceBlocksTest, AThreadHeldBackLeavesItsBlockToTheOthers)
{
    TeamSize team(4);
    std::vector<int> by(32, -1);
    std::atomic<int> done{0};
    runSliceBlocks(0, 32, false, [&](std::uint64_t i) {
        const int thread = omp_get_thread_num();
        if (thread == 0)
            while (done.load() < 31)
                std::this_thread::yield();
        by[i] = thread;
        ++done;
    });
    // Thread 0's block is slices 0..7: it ran one of them at most.
    EXPECT_LE(std::count(by.begin(), by.end(), 0), 1);
    EXPECT_GE(std::count_if(by.begin(), by.begin() + 8, [](int t) { return t > 0; }), 7);
    EXPECT_EQ(std::count(by.begin(), by.end(), -1), 0);
}

TEST(SliceBlocksTest, AFailureIsReportedAfterTheRegion)
{
    TeamSize team(3);
    std::atomic<int> ran{0};
    try {
        runSliceBlocks(0, 9, true, [&](std::uint64_t i) {
            ++ran;
            if (i == 4)
                throw std::runtime_error("slice 4");
        });
        FAIL() << "no failure reported";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "slice 4");
    }
    EXPECT_EQ(ran.load(), 9);
}

}  // namespace
