/*
 * Checks a map that ties the entries of a distributed vector to grid positions: scatter adds
 * weighted vector values into a volume, gather copies volume values back into the vector.
 * OverlapSide and FftSide give two kinds of slab volume the same members, so one check runs on
 * either. Each process adds the full list of positions in entry order, then compares its own
 * planes and its own vector entries with values it works out locally. Further tests cover ghost
 * planes, exchanges in many messages, the number of messages, registered memory and values kept
 * inside the map.
 */
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

using Position = std::array<std::uint64_t, 3>;

// The extents differ, so swapped axes would show, and 7 planes do not divide evenly among 2 to 6
// processes.
constexpr std::uint64_t nxOf = 7, nyOf = 3, nzOf = 4;

// The same positions on every process (same seed): several entries share a
// position, so their scattered values must add up.
std::vector<Position> randomPositions(std::uint64_t count, unsigned seed)
{
    // The standard fixes the output of mt19937, and a braced list is evaluated left to right, so
    // one seed gives the same x, y, z triples on every process without a message.
    std::mt19937 random(seed);
    std::vector<Position> positions(count);
    for (Position& p : positions)
        p = {random() % nxOf, random() % nyOf, random() % nzOf};
    return positions;
}

// Distinct for every position because y and z stay below 10: {2, 1, 3} gives 214. The smallest
// value is 1, so it cannot be mistaken for an untouched 0 or for the -1 fill.
double fieldValue(const Position& p)
{
    return 1.0 + static_cast<double>(p[0] * 100 + p[1] * 10 + p[2]);
}

// The two volumes behind one interface: own-plane access by global plane.
struct OverlapSide
{
    // One overlap plane on either side when there are several processes, none on a single one.
    OverlapVolumeD volume{nxOf, nyOf, nzOf, worldSize() > 1 ? 1u : 0u, worldSize() > 1 ? 1u : 0u};
    double& at(std::uint64_t x, std::uint64_t y, std::uint64_t z)
    {
        // Turns a global plane into a local one that counts the lower overlap. With an overlap of
        // 1 and first own plane 3, x = 4 is local plane 2.
        return *volume.at(volume.lowerOverlap() + x - volume.firstPlane(), y, z);
    }
    std::uint64_t first() const { return volume.firstPlane(); }
    std::uint64_t count() const { return volume.ownPlanes(); }
    std::unique_ptr<ScatterGatherMapOverlap> map(std::uint64_t N, std::uint64_t a, std::uint64_t b)
    {
        return std::make_unique<ScatterGatherMapOverlap>(volume, N, a, b);
    }
};

struct FftSide
{
    FFTVolume volume{nxOf, nyOf, nzOf, 1.0, 1.0, 1.0, true, 0, 0, 0, 0};
    // Local planes start at the slab offset here, with no overlap to add.
    double& at(std::uint64_t x, std::uint64_t y, std::uint64_t z) { return volume.at(x - volume.slabOffset(), y, z); }
    std::uint64_t first() const { return volume.slabOffset(); }
    std::uint64_t count() const { return volume.localCount(); }
    std::unique_ptr<ScatterGatherMap> map(std::uint64_t N, std::uint64_t a, std::uint64_t b)
    {
        return std::make_unique<ScatterGatherMap>(volume, N, a, b);
    }
};

// The k-th addEntry call describes entry first + k, so the order of the calls matters. The vector
// is longer than the mapped range (entries 8 to 42 of 50), which leaves entries at both ends that
// the map must ignore.
template <typename Side>
void checkScatterAndGather()
{
    Side side;
    const std::uint64_t N = 50, first = 8, end = 43;
    const std::vector<Position> positions = randomPositions(end - first, 17);
    auto map = side.map(N, first, end);
    for (const Position& p : positions)
        map->addEntry(p[0], p[1], p[2]);

    DVector vector(N);
    // Each entry holds its global index plus 1: entry 8 holds 9 and, with weight 0.5, adds 4.5 at
    // its position.
    for (std::uint64_t i = 0; i < vector.localCount(); ++i)
        vector.data()[i] = static_cast<double>(vector.firstIndex() + i) + 1.0;
    map->scatter(vector, 0.5);
    // Built from all positions on every process, so no exchange is needed to know the sums. Shared
    // positions add up under one key.
    std::map<Position, double> expected;
    for (std::uint64_t k = 0; k < positions.size(); ++k)
        expected[positions[k]] += 0.5 * static_cast<double>(first + k + 1);
    for (std::uint64_t x = side.first(); x < side.first() + side.count(); ++x)
        for (std::uint64_t y = 0; y < nyOf; ++y)
            for (std::uint64_t z = 0; z < nzOf; ++z) {
                const auto it = expected.find({x, y, z});
                EXPECT_DOUBLE_EQ(side.at(x, y, z), it == expected.end() ? 0.0 : it->second) << x << y << z;
                // The sum has been checked by now, so the voxel can take the value that gather
                // must fetch.
                side.at(x, y, z) = fieldValue({x, y, z});
            }

    // Marks every entry, so that one gather leaves alone is still recognisable as -1.
    vector.fill(-1.0);
    map->gather(vector);
    for (std::uint64_t i = 0; i < vector.localCount(); ++i) {
        const std::uint64_t g = vector.firstIndex() + i;
        // Gather copies, so the comparison is exact. The scattered sums above get the small
        // tolerance of EXPECT_DOUBLE_EQ, as their order of addition may differ.
        EXPECT_EQ(vector.data()[i], g >= first && g < end ? fieldValue(positions[g - first]) : -1.0) << g;
    }
    std::uint64_t a = 0, b = 0;
    // The own range follows the distribution of the whole vector and is not cut to [first, end).
    map->ownRange(a, b);
    EXPECT_EQ(a, vector.firstIndex());
    EXPECT_EQ(b, vector.firstIndex() + vector.localCount());
}

TEST(ScatterGatherMapTest, ScatterAddsAndGatherCopiesOverTheOverlapVolume)
{
    checkScatterAndGather<OverlapSide>();
}

TEST(ScatterGatherMapTest, ScatterAddsAndGatherCopiesOverTheFftVolume)
{
    checkScatterAndGather<FftSide>();
}

TEST(ScatterGatherMapTest, OverlapMapNeverTouchesGhostPlanes)
{
    OverlapSide side;
    // 84 entries, one for each position, so an own voxel receives exactly 1.
    const std::uint64_t N = nxOf * nyOf * nzOf;
    auto map = side.map(N, 0, N);
    for (std::uint64_t x = 0; x < nxOf; ++x)
        for (std::uint64_t y = 0; y < nyOf; ++y)
            for (std::uint64_t z = 0; z < nzOf; ++z)
                map->addEntry(x, y, z);
    DVector ones(N);
    ones.fill(1.0);
    map->scatter(ones, 1.0);
    const OverlapVolumeD& v = side.volume;
    for (std::uint64_t l = 0; l < v.localPlanes(); ++l) {
        // Local planes run from the lower overlap through the own planes to the upper overlap, and
        // only the middle part may change.
        const bool own = l >= v.lowerOverlap() && l < v.lowerOverlap() + v.ownPlanes();
        for (std::uint64_t j = 0; j < nyOf; ++j)
            for (std::uint64_t k = 0; k < nzOf; ++k)
                EXPECT_EQ(*v.at(l, j, k), own ? 1.0 : 0.0) << l;
    }
}

// Every process owns 17 chunks of entries whose positions all lie in plane
// 0: more messages than request slots on both sides, and a last chunk of a
// few values.
TEST(ScatterGatherMapTest, ManyChunksThroughSixteenSlotsArriveWhole)
{
    OverlapSide side;
    const std::uint64_t N = 17 * ScatterGatherMap::chunk * std::uint64_t(worldSize()) + 5;
    auto map = side.map(N, 0, N);
    // Entries cycle through the 12 positions of the plane: g = 7 gives y = 1, z = 2.
    for (std::uint64_t g = 0; g < N; ++g)
        map->addEntry(0, g % nyOf, (g / nyOf) % nzOf);
    EXPECT_GT(MemoryTracker::instance().current(), 0u);
    DVector ones(N);
    ones.fill(1.0);
    map->scatter(ones, 2.0);
    if (side.first() == 0 && side.count() > 0) {
        double sum = 0.0;
        for (std::uint64_t y = 0; y < nyOf; ++y)
            for (std::uint64_t z = 0; z < nzOf; ++z)
                sum += side.at(0, y, z);
        // Whole numbers add without rounding at this size, so a lost or repeated chunk would
        // change the sum.
        EXPECT_EQ(sum, 2.0 * double(N));
        for (std::uint64_t y = 0; y < nyOf; ++y)
            for (std::uint64_t z = 0; z < nzOf; ++z)
                side.at(0, y, z) = fieldValue({0, y, z});
    }
    DVector values(N);
    map->gather(values);
    // Counted rather than expected one by one, so a broken exchange gives one failure and not one
    // per entry.
    int wrong = 0;
    for (std::uint64_t i = 0; i < values.localCount(); ++i) {
        const std::uint64_t g = values.firstIndex() + i;
        wrong += values.data()[i] != fieldValue({0, g % nyOf, (g / nyOf) % nzOf});
    }
    EXPECT_EQ(wrong, 0);
}

// Gives 0 while no row has the name. The counts add up over the run, so callers compare the value
// before and after a step.
std::uint64_t callsOf(const std::string& name)
{
    std::uint64_t calls = 0;
    withTimingTable([&](const std::vector<TimingRow>& rows) {
        for (const TimingRow& row : rows)
            if (row.name == name)
                calls = row.calls;
    });
    return calls;
}

// All positions in plane 0, so every rank sends its whole entry block to the
// owner of that plane in a scatter and receives it back in a gather, in
// messages of at most 16384 values: a block of 16384 takes one message, one
// of 16385 two. On one process nothing is sent. When complete, the map
// registers 8 bytes per list element; a map over an empty range registers
// nothing.
TEST(ScatterGatherMapTest, ExchangesSendOneMessagePerChunkAndTheMapRegistersItsLists)
{
    const std::string scatterTimer = "ScatterGatherMapOverlap::sendBuffer(TAG_SCATTER)";
    const std::string gatherTimer = "ScatterGatherMapOverlap::sendBuffer(TAG_GATHER)";
    const std::uint64_t P = std::uint64_t(worldSize());
    for (const std::uint64_t block : {ScatterGatherMap::chunk, ScatterGatherMap::chunk + 1}) {
        SCOPED_TRACE(block);
        OverlapSide side;
        const std::uint64_t N = block * P;
        auto map = side.map(N, 0, N);
        for (std::uint64_t g = 0; g < N; ++g)
            map->addEntry(0, g % nyOf, (g / nyOf) % nzOf);
        const bool holdsPlane0 = side.first() == 0 && side.count() > 0;
        // The entry is looked up by the address of the SlabEntryMap base, which need not equal the
        // address of the whole object.
        const auto entry = MemoryTracker::instance().entries().find(static_cast<const SlabEntryMap*>(map.get()));
        ASSERT_NE(entry, MemoryTracker::instance().entries().end());
        EXPECT_STREQ(entry->second.label, "ScatterGatherMapOverlap");
        // With 2 processes and a block of 16384, the owner of plane 0 registers 8 * (16384 +
        // 32768) = 393216 bytes, the other 131072.
        EXPECT_EQ(entry->second.bytes, 8 * (block + (holdsPlane0 ? N : 0)));

        const std::uint64_t messages = block > ScatterGatherMap::chunk ? 2 : 1;
        DVector ones(N);
        ones.fill(1.0);
        const std::uint64_t scatterBefore = callsOf(scatterTimer);
        map->scatter(ones, 1.0);
        // In a scatter the owner of plane 0 only receives, so its count must not move.
        EXPECT_EQ(callsOf(scatterTimer) - scatterBefore, holdsPlane0 ? 0 : messages);
        const std::uint64_t gatherBefore = callsOf(gatherTimer);
        map->gather(ones);
        // In a gather the owner sends to each of the P - 1 others, which is 0 on one process.
        EXPECT_EQ(callsOf(gatherTimer) - gatherBefore, holdsPlane0 ? messages * (P - 1) : 0);
    }
    OverlapSide side;
    auto empty = side.map(10, 4, 4);
    EXPECT_EQ(MemoryTracker::instance().entries().count(static_cast<const SlabEntryMap*>(empty.get())), 0u);
}

// The kept values are stored by the process that owns their entry and
// scattered with the weight like a vector of them; without keeping, none.
TEST(ScatterGatherMapTest, KeptValuesScatterLikeAVectorOfThem)
{
    FftSide side;
    const std::uint64_t N = 30, first = 5, end = 25;
    const std::vector<Position> positions = randomPositions(end - first, 3);
    auto map = side.map(N, first, end);
    EXPECT_FALSE(map->keepsValues());
    // Switched on before the first entry, as the values arrive with the addEntry calls.
    map->keepValues(true);
    // Stops the test here on failure, because the kept vector is dereferenced below.
    ASSERT_TRUE(map->keepsValues());
    for (std::uint64_t k = 0; k < positions.size(); ++k)
        map->addEntry(positions[k][0], positions[k][1], positions[k][2], 0.25 * double(k + 1));
    const DVector& kept = *map->keptValues();
    for (std::uint64_t i = 0; i < kept.localCount(); ++i) {
        const std::uint64_t g = kept.firstIndex() + i;
        EXPECT_EQ(kept.data()[i], g >= first && g < end ? 0.25 * double(g - first + 1) : 0.0) << g;
    }
    map->scatterKept(-2.0);
    // The first entry keeps 0.25 and scatters -2 * 0.25 = -0.5.
    std::map<Position, double> expected;
    for (std::uint64_t k = 0; k < positions.size(); ++k)
        expected[positions[k]] += -2.0 * 0.25 * double(k + 1);
    for (std::uint64_t x = side.first(); x < side.first() + side.count(); ++x)
        for (std::uint64_t y = 0; y < nyOf; ++y)
            for (std::uint64_t z = 0; z < nzOf; ++z) {
                const auto it = expected.find({x, y, z});
                EXPECT_DOUBLE_EQ(side.at(x, y, z), it == expected.end() ? 0.0 : it->second) << x << y << z;
            }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
