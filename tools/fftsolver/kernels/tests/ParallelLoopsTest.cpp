/*
 * Tests the thread team helpers: how a range is split into blocks, how a body runs on them, how a
 * sum keeps its bits, and how failures leave a parallel region. The failure tests lean on the
 * split: with a known team size and range the blocks are known too, so a body recognises its block
 * by b.begin and fails in a chosen one. A TeamSize object is therefore created before each region
 * whose blocks matter. The last test covers the signed frequencies and wave numbers of a Fourier
 * axis.
 */
#include "tools/fftsolver/kernels/ParallelLoops.h"

#include "tools/fftsolver/input/FatalInputError.h"
#include "tools/fftsolver/kernels/tests/KernelTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

using namespace tessaro::fft;
using tessaro::fft::test::TeamSize;
using tessaro::fft::test::threadCounts;

TEST(ParallelLoopsTest, StaticBlocksAreContiguousLargerFirst)
{
    struct Case { std::uint64_t begin, end; int threads; std::vector<std::uint64_t> sizes; };
    // Ten items on four threads give [0,3), [3,6), [6,8), [8,10): the remainder 10 mod 4 = 2 is
    // handed out one each to the first two threads.
    const Case cases[] = {
        {0, 10, 4, {3, 3, 2, 2}},
        {5, 12, 3, {3, 2, 2}},
        {0, 2, 5, {1, 1, 0, 0, 0}},
        {3, 3, 2, {0, 0}},
        {0, 7, 1, {7}},
    };
    for (const Case& c : cases) {
        std::uint64_t next = c.begin;
        for (int t = 0; t < c.threads; ++t) {
            const Block b = staticBlock(c.begin, c.end, t, c.threads);
            EXPECT_EQ(b.end - b.begin, c.sizes[t]) << c.begin << ".." << c.end << " thread " << t;
            // The begin of an empty block is not pinned down, so it stays out of the chain: for
            // two items on five threads, next stops at 2 after thread 1.
            if (!b.empty()) {
                EXPECT_EQ(b.begin, next);
                next = b.end;
            }
        }
        EXPECT_EQ(next, c.end);
    }
}

TEST(ParallelLoopsTest, KernelRunsOncePerThreadAndCoversTheRange)
{
    for (int n : threadCounts) {
        TeamSize team(n);
        // The counter is atomic because the threads raise it together; visits can hold plain ints
        // because the blocks do not overlap.
        std::atomic<int> calls{0};
        std::vector<int> visits(7, 0);
        runKernel(0, 7, [&](const Block& b) {
            ++calls;
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                ++visits[i];
        });
        EXPECT_EQ(calls.load(), n);
        EXPECT_EQ(visits, std::vector<int>(7, 1));
        // An empty range starts nothing.
        runKernel(4, 4, [&](const Block&) { ++calls; });
        EXPECT_EQ(calls.load(), n);
    }
}

// Terms whose sum depends on the order of the additions: only the fixed
// index order gives one result for every thread count.
TEST(ParallelLoopsTest, IndexOrderedSumHasTheSameBitsOnEveryTeam)
{
    std::vector<double> terms;
    // Near 1e16 neighbouring doubles lie 2 apart, so a term of size 1 is rounded differently
    // depending on what was summed before it.
    for (int i = 0; i < 210; ++i)
        terms.push_back((i % 3 == 0 ? 1e16 : 1.0) * std::sin(0.37 * i) + 1e-3 * i);
    double sequential = 0.0;
    for (double t : terms)
        sequential += t;
    for (int n : threadCounts) {
        TeamSize team(n);
        const double s = indexOrderedSum(0, terms.size(), [&](std::uint64_t i) { return terms[i]; });
        EXPECT_EQ(std::memcmp(&s, &sequential, sizeof s), 0) << n << " threads";
    }
    EXPECT_EQ(indexOrderedSum(3, 3, [](std::uint64_t) { return 1.0; }), 0.0);
}

// The first failure is kept, the other threads finish their blocks and
// nothing escapes the region: the report comes after it.
TEST(ParallelLoopsTest, FirstFailureOfARegionIsReportedAfterIt)
{
    TeamSize team(3);
    std::vector<int> written(9, 0);
    try {
        runKernel(0, 9, [&](const Block& b) {
            if (b.begin == 0)
                failKernel("The function hasInternalVariablesStrain() has not be implemented for all used materials!");
            // The blocks are [0,3), [3,6) and [6,9). The pause lets the failure of the first one
            // come first, so the later runtime_error has to give way to it.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (std::uint64_t i = b.begin; i < b.end; ++i)
                written[i] = 1;
            throw std::runtime_error("map::at");
        });
        FAIL() << "no failure reported";
    } catch (const FatalInputError& e) {
        EXPECT_STREQ(e.what(), "The function hasInternalVariablesStrain() has not be implemented for all used materials!");
        EXPECT_EQ(e.exitCode(), 1);
    }
    EXPECT_EQ(written, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 1, 1}));
}

// An exhausted heap inside a region stays an allocation failure after it,
// so that the program's entry answers it with its memory message.
TEST(ParallelLoopsTest, AllocationFailureInARegionStaysOne)
{
    TeamSize team(3);
    std::vector<int> written(9, 0);
    EXPECT_THROW(runKernel(0, 9,
                           [&](const Block& b) {
                               if (b.begin == 3)
                                   throw std::bad_alloc();
                               for (std::uint64_t i = b.begin; i < b.end; ++i)
                                   written[i] = 1;
                           }),
                 std::bad_alloc);
    EXPECT_EQ(written, (std::vector<int>{1, 1, 1, 0, 0, 0, 1, 1, 1}));
}

TEST(ParallelLoopsDeathTest, FailureInARegionEndsTheProgramWithItsText)
{
    // The lambda runs in a child process, so the team is set up there too. Eight items on four
    // threads make begin 4 the third block, and the pattern is anchored so that nothing else may
    // be printed.
    EXPECT_EXIT(tessaro::fft::test::exitLikeProgram([] {
                    TeamSize team(4);
                    runKernel(0, 8, [](const Block& b) {
                        if (b.begin == 4)
                            throw std::out_of_range("_Map_base::at");
                    });
                }),
                testing::ExitedWithCode(1), "^_Map_base::at\n$");
}

TEST(ParallelLoopsTest, FrequenciesWrapAtHalfTheAxis)
{
    struct Case { std::uint64_t n; std::vector<std::int64_t> f; };
    for (const Case& c : {Case{1, {0}}, Case{4, {0, 1, -2, -1}}, Case{5, {0, 1, 2, -2, -1}}, Case{6, {0, 1, 2, -3, -2, -1}}})
        for (std::uint64_t o = 0; o < c.n; ++o)
            EXPECT_EQ(FrequencySymbols::signedFrequency(o, c.n), c.f[o]) << o << " of " << c.n;
    // The alias shifts pass indices below zero: the division truncates.
    EXPECT_EQ(FrequencySymbols::signedFrequency(-8, 8), -16);
    // Indices above minus the axis length come back unchanged, while -8 on an axis of 8 gives -16:
    // negative input is not folded into the half-axis range.
    EXPECT_EQ(FrequencySymbols::signedFrequency(-5, 8), -5);
    EXPECT_EQ(FrequencySymbols::signedFrequency(-1, 7), -1);
    // Index 3 of 4 has frequency -1, so the wave number is -π/2, and dividing by the voxel length
    // 0.5 gives -π.
    EXPECT_DOUBLE_EQ(FrequencySymbols::waveNumber(3, 4) / 0.5, 2.0 * -1 * M_PI / 4 / 0.5);
    EXPECT_DOUBLE_EQ(FrequencySymbols::waveNumber(1, 8) / 2.0, M_PI / 8.0);
}

}  // namespace
