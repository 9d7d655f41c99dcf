/*
 * Checks that the process layer acts as one process, rank 0 in a world of size 1. Slab queries
 * give that rank every slice, collectives leave the caller's values bit for bit, and a receive
 * delivers no data. Many outputs start at values the call must replace, or must keep, so a missing
 * or unwanted write shows.
 */
#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace {

using namespace tessaro::fft;

TEST(ProcessLayerTest, OneProcessOwnsTheWholeGrid)
{
    EXPECT_EQ(mpiRank(), 0);
    EXPECT_EQ(mpiSize(), 1);
    struct Case { std::uint64_t nx; int rank; };
    // With 7 slices the range is [0, 7) for rank -1 and also for rank 3, which a world of one does
    // not have; the empty grid gives [0, 0).
    for (const Case c : {Case{7, -1}, Case{7, 3}, Case{1, 0}, Case{0, -1}}) {
        const std::uint64_t sizes[3] = {c.nx, 5, 6};
        std::uint64_t first = 99, end = 99;
        localSlabRange(sizes, &first, &end, c.rank);
        EXPECT_EQ(first, 0u) << c.nx << " " << c.rank;
        EXPECT_EQ(end, c.nx) << c.nx << " " << c.rank;
        // The extent is unsigned, so 0 - 1 would wrap to the largest 64-bit value; the empty grid
        // asks for slice 0 instead.
        EXPECT_EQ(ownerRankOfSlice(c.nx, c.nx ? c.nx - 1 : 0), 0);
    }
}

TEST(ProcessLayerTest, CollectivesLeaveTheLocalValues)
{
    std::array<double, 36> values;
    for (int i = 0; i < 36; ++i)
        values[i] = 0.1 * i - 1.0;
    const std::array<double, 36> before = values;
    mpiAllReduce(nullptr, values.data(), 36, 0, 0, 0);
    mpiBroadcast(values.data(), 36, 0, 0, 0);
    EXPECT_EQ(std::memcmp(values.data(), before.data(), sizeof values), 0);

    double received = 7.0;
    MpiHandle status = 0;
    mpiRecv(&received, 1, 0, 0, 0, 0, &status);
    EXPECT_EQ(received, 7.0);

    // A receive loop driven by probe and count receives nothing.
    int flag = 0, count = -1;
    mpiIprobe(0, 0, 0, &flag, &status);
    mpiGetCount(&status, 0, &count);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(count, 0);
    // A probe for any sender names a real rank to receive from, not the
    // wildcard it was given.
    int source = -1;
    mpiIprobe(-1, 0, 0, &flag, &status);
    mpiStatusSource(&status, &source);
    EXPECT_EQ(source, 0);
    MpiHandle requests[2] = {11, 12};
    // The probes left the flag at 1; without this reset the check below would pass even if
    // mpiTestAll wrote nothing.
    flag = 0;
    mpiTestAll(2, requests, &flag, nullptr);
    EXPECT_EQ(flag, 1);
    // Output handles are not written.
    MpiHandle group = 42, communicator = 43;
    mpiCommGroup(0, &group);
    mpiCommCreateGroup(0, group, 0, &communicator);
    EXPECT_EQ(group, 42);
    EXPECT_EQ(communicator, 43);

    int provided = -1;
    mpiInitThread(nullptr, nullptr, 0, &provided);
    EXPECT_EQ(provided, 0);
}

TEST(ProcessLayerTest, NamesAndAddressesPassUnchanged)
{
    for (int flag : {0, 1})
        for (int rank : {-1, 0, 5}) {
            std::string result = "old";
            mpiBroadcastString(&result, "run/stop", flag, rank);
            EXPECT_EQ(result, "run/stop");
        }
    // The char[3] forces padding before c, so the difference must be the real offset, typically
    // 16, not the 11 bytes of the members before it.
    struct Record { double a; char b[3]; std::int64_t c; } record{};
    MpiAddress first = 0, last = 0;
    mpiGetAddress(&record.a, &first);
    mpiGetAddress(&record.c, &last);
    EXPECT_EQ(last - first, static_cast<MpiAddress>(offsetof(Record, c)));
}

}  // namespace
