#include "tools/pdesolver/mpi/core/MpiMessages.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace tessaro::pdesolver::mpi {
namespace {

// Small piece sizes stand in for the 1 GB pieces of a plane of 2 GB or more:
// the lengths do not divide by them, so the last piece is short.
TEST(MpiMessagesTest, LongBroadcastArrivesWholeInPieces)
{
    for (std::uint64_t chunk : {1u, 7u, 64u, 1000u}) {
        std::vector<unsigned char> buffer(201, 0);
        const int root = worldSize() - 1;
        if (worldRank() == root)
            std::iota(buffer.begin(), buffer.end(), static_cast<unsigned char>(1));
        broadcastBytes(buffer.data(), buffer.size(), root, chunk);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], static_cast<unsigned char>(i + 1)) << "piece size " << chunk << ", byte " << i;
    }
}

TEST(MpiMessagesTest, LongMessageArrivesWholeInPieces)
{
    if (worldSize() < 2)
        GTEST_SKIP() << "needs two ranks";
    std::vector<unsigned char> buffer(201, 0);
    if (worldRank() == 0) {
        std::iota(buffer.begin(), buffer.end(), static_cast<unsigned char>(3));
        sendBytes(buffer.data(), buffer.size(), 1, 9, 7);
    } else if (worldRank() == 1) {
        receiveBytes(buffer.data(), buffer.size(), 0, 9, 7);
        for (std::size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], static_cast<unsigned char>(i + 3)) << "byte " << i;
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
