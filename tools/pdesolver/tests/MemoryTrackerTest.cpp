/*
 * Exercises the bookkeeping of array sizes by owner address, and the tables and estimate lines
 * printed from it. Registrations move a running total; when it reaches a new maximum, the entries
 * held at that moment become the peak snapshot. The printing tests read the log through LogCapture
 * and compare whole lines.
 */
#include "tools/pdesolver/MemoryTracker.h"

#include "tools/pdesolver/tests/LogCapture.h"

#include <gtest/gtest.h>

#include <array>

namespace tessaro::pdesolver {
namespace {

TEST(MemoryTrackerTest, KeepsCurrentTotalAndPeak)
{
    MemoryTracker tracker;
    // The integers serve only as distinct addresses; their values are not used.
    int a = 0;
    int b = 0;
    tracker.add(&a, "Vector", 8000);
    tracker.add(&b, "Vector", 8000);
    tracker.remove(&a);
    EXPECT_EQ(tracker.current(), 8000u);
    EXPECT_EQ(tracker.peak(), 16000u);
    EXPECT_EQ(tracker.peakEntries().size(), 2u);

    // Re-registering replaces the owner's size instead of adding to it.
    tracker.add(&b, "Vector", 100);
    // b goes from 8000 to 100 bytes and a is already gone, so the total is 100, not 8100.
    EXPECT_EQ(tracker.current(), 100u);
    tracker.remove(&a); // no longer registered: nothing happens
    EXPECT_EQ(tracker.current(), 100u);
    tracker.remove(&b);
    EXPECT_EQ(tracker.current(), 0u);
    EXPECT_TRUE(tracker.entries().empty());
    EXPECT_EQ(tracker.peak(), 16000u);
}

TEST(MemoryTrackerTest, SnapshotHoldsTheArraysOfThePeakOnly)
{
    MemoryTracker tracker;
    std::array<int, 5> owners{};
    tracker.add(&owners[0], "Vector", 4096);
    tracker.add(&owners[1], "FFTVolume", 8192);
    tracker.add(&owners[2], "IntVector", 2048); // peak: 14336 bytes, three arrays
    tracker.remove(&owners[1]);
    tracker.remove(&owners[2]);
    tracker.add(&owners[3], "Vector", 9216); // larger array, lower total (13312)
    // 4096 + 8192 + 2048 = 14336 is the peak. After two removals the total is 4096, and adding
    // 9216 gives 13312, which is below the peak, so the snapshot must stay as it was.
    EXPECT_EQ(tracker.peak(), 14336u);
    ASSERT_EQ(tracker.peakEntries().size(), 3u);
    EXPECT_EQ(tracker.peakEntries().count(&owners[3]), 0u);
    EXPECT_EQ(tracker.peakEntries().at(&owners[1]).bytes, 8192u);
}

TEST(MemoryTrackerTest, PrintsThePeakTableInKilobytes)
{
    MemoryTracker tracker;
    std::array<int, 3> owners{};
    // Registered first, so that it is part of the snapshots that follow.
    tracker.add(&owners[2], "IntVector", 0);
    tracker.add(&owners[0], "Vector", 8192);
    tracker.add(&owners[1], "Vector", 8192);
    // Created after the registrations, so that the captured text starts with the table. The
    // IntVector row is expected last although its owner was registered first.
    testing::LogCapture log;
    tracker.printPeakStatistics();
    EXPECT_EQ(log.take(), "[DEBUG] !!! -----------------------------------------------------\n"
                          "[DEBUG] !!! |              Memory statistics (peak size)        |\n"
                          "[DEBUG] !!! -----------------------------------------------------\n"
                          "[DEBUG] !!! | Vector                            |          8 KB |\n"
                          "[DEBUG] !!! | Vector                            |          8 KB |\n"
                          "[DEBUG] !!! | IntVector                         |          0 KB |\n"
                          "[DEBUG] !!! -----------------------------------------------------\n"
                          "[DEBUG] !!! | Total per process                 |         16 KB |\n"
                          "[DEBUG] !!! -----------------------------------------------------\n");
}

TEST(MemoryTrackerTest, EstimateLinesTakeTheUnitByMagnitude)
{
    struct Case
    {
        double bytes;
        const char* line;
    };
    // 3e9 B is 2.79 GB and 2e6 B 1953.1 KB: the format rounds to whole units.
    const Case cases[] = {
        {3000000000.0, "[DEBUG] Estimated memory:          3 GB\n"},
        {2000000.0, "[DEBUG] Estimated memory:          2 MB\n"},
        {500000.0, "[DEBUG] Estimated memory:        488 KB\n"},
        {1048576.0, "[DEBUG] Estimated memory:       1024 KB\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the line of one case out of the next comparison.
        testing::LogCapture log;
        printEstimate("memory", c.bytes);
        EXPECT_EQ(log.take(), c.line) << c.bytes;
    }
}

} // namespace
} // namespace tessaro::pdesolver
