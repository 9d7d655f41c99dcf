/*
 * Follows particles from an initial file on rank 0 to the processes that own their slabs. Rank 0
 * writes the file, reads it and flushes its outgoing batches, while every process receives until
 * it holds the number it works out for itself from the owner of each position. The stack is then
 * emptied to compare the owner and the random state of each particle.
 */
#include "tools/tracker/ParticleManager.h"

#include "modules/particles/ParticleFile.h"
#include "modules/particles/ParticleRecord.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/MpiCommunicator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tessaro::tracker {
namespace {

constexpr int initialCount = 600;
constexpr double voxel = 1e-6;

double initialX(int i)
{
    // Puts 15 particles in each of the 40 voxels. The half step keeps them off the voxel faces, as
    // i + 0.5 is no multiple of 15.
    return (i + 0.5) * 40 * voxel / initialCount;
}

TEST(MpiParticleManagerTest, InitialParticlesReachTheOwnersOfTheirSlabsWithTheirGenerators)
{
    MpiCommunicator comm;
    const int rank = comm.rank();
    const int size = comm.size();
    // Cut along x, the longer axis across the flow.
    LocalWorld world(40, 6, 4, voxel, 2, 0.0, rank, size);
    if (rank == 0) {
        ParticleFile file(QStringLiteral("initial.tpp"));
        file.open(ParticleFile::writeMode, false);
        for (int i = 0; i < initialCount; ++i) {
            ParticleRecord record{};
            record.id = 1000 + i;
            record.position[0] = initialX(i);
            record.position[1] = 3 * voxel;
            record.position[2] = 0.5 * voxel;
            record.status = -1;
            record.multiplicity = i % 2 == 0 ? 2 : 1;
            file.writeParticle(record);
        }
        file.close();
    }

    ParticleManager store(rank, size, &world, comm);
    store.readInitialParticles("initial.tpp", 5);
    if (rank == 0) {
        // 300 even particles count twice and 300 odd ones once: 900.
        EXPECT_EQ(store.particlesTotal, static_cast<std::uint64_t>(initialCount + initialCount / 2));
        // What the single flush left behind goes now.
        for (int p = 0; p < size; ++p)
            while (store.flushOutgoing(p)) {
            }
    }

    std::size_t expected = 0;
    for (int i = 0; i < initialCount; ++i)
        if (world.ownerRank(Vec3<double>(initialX(i), 3 * voxel, 0.5 * voxel)) == rank)
            ++expected;
    if (size > 1) {
        EXPECT_LT(expected, static_cast<std::size_t>(initialCount));
    }
    // Batches arrive at no fixed time, so this polls; a lost particle would leave it looping.
    while (store.residentRows.size() < expected)
        store.receiveParticles();
    comm.barrier();
    // One more receive after the barrier would bring in a surplus or doubled record.
    store.receiveParticles();
    EXPECT_EQ(store.residentRows.size(), expected);

    ParticlePositionRow row{};
    CollisionCounts counts;
    RandomNumberGenerator generator;
    while (store.takeNextParticle(row, counts, generator)) {
        const Vec3<double> position(row.position[0], row.position[1], row.position[2]);
        EXPECT_EQ(world.ownerRank(position), rank) << +row.id;
        RandomNumberGenerator fresh;
        // Run seed 5 and ID 1000 give 5001000.
        fresh.seed(5u * 1000000u + static_cast<std::uint64_t>(row.id), true);
        EXPECT_EQ(generator.state(), fresh.state()) << +row.id;
    }
    comm.barrier();
}

}  // namespace
}  // namespace tessaro::tracker
