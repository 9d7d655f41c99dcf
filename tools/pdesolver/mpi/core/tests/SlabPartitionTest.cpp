/*
 * Checks the block bounds against written-out cases, including empty blocks, and the lookup of the
 * process that holds an index. Most cases pass the process count as an argument and so do not
 * depend on the size of the job.
 */
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver::mpi {
namespace {

using Bounds = std::vector<std::uint64_t>;

TEST(SlabPartitionTest, GivesTheFirstProcessesTheRemainder)
{
    struct Case
    {
        std::uint64_t n;
        int processes;
        Bounds bounds;
    };
    // For 10 on 4 the remainder 2 goes to the first two processes, giving blocks of 3, 3, 2 and 2.
    const Case cases[] = {
        {10, 4, {0, 3, 6, 8, 10}},
        {8, 2, {0, 4, 8}},
        {7, 1, {0, 7}},
        {3, 4, {0, 1, 2, 3, 3}}, // more processes than planes: the last holds none
        {0, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partitionBounds(c.n, c.processes), c.bounds) << c.n << " on " << c.processes;
}

TEST(SlabPartitionTest, OffsetsFollowTheJobSize)
{
    Bounds offsets;
    computeOffsets(10, offsets);
    EXPECT_EQ(offsets, partitionBounds(10, worldSize()));
}

TEST(SlabPartitionTest, OwnerIsTheProcessHoldingTheIndex)
{
    const Bounds bounds = partitionBounds(3, 4);
    EXPECT_EQ(ownerOf(bounds, 0), 0);
    EXPECT_EQ(ownerOf(bounds, 2), 2);
    // Past the end no process holds it: process 0 answers.
    EXPECT_EQ(ownerOf(bounds, 3), 0);
    // The bounds are 0, 3, 6, 8, 10, and 9 lies in [8, 10), the block of process 3.
    EXPECT_EQ(ownerOf(partitionBounds(10, 4), 9), 3);
}

} // namespace
} // namespace tessaro::pdesolver::mpi
