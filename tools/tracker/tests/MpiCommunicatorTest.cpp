/*
 * Runs the communicator on real MPI, with however many processes the test was started. The
 * processes execute the same tests in the same order, because the broadcasts, maxima and barriers
 * are collective and have to meet their counterparts on the other ranks. Expected values are
 * computed from the rank and the process count, so a single process passes through the same code.
 */
#include "tools/tracker/MpiCommunicator.h"

#include "tools/tracker/LocalWorld.h"

#include <gtest/gtest.h>
#include <mpi.h>

#include <numeric>
#include <vector>

namespace tessaro::tracker {
namespace {

TEST(MpiCommunicatorTest, BroadcastsFromAnyRootAndFindsTheMaximum)
{
    MpiCommunicator comm;
    for (int root = 0; root < comm.size(); ++root) {
        std::vector<double> values(1000, -1.0);
        if (comm.rank() == root)
            std::iota(values.begin(), values.end(), root * 10.0);
        comm.broadcastValues(values.data(), values.size(), root);
        EXPECT_EQ(values.front(), root * 10.0);
        EXPECT_EQ(values.back(), root * 10.0 + 999.0);
    }
    EXPECT_EQ(comm.maximum(comm.rank() * 3), (comm.size() - 1) * 3);
    comm.barrier();
}

TEST(MpiCommunicatorTest, SendsArriveOnceWaitedFor)
{
    MpiCommunicator comm;
    const int to = (comm.rank() + 1) % comm.size();
    // Adding the size before subtracting 1 keeps rank 0 non-negative: of 4 processes it receives
    // from 3. A lone process sends to itself.
    const int from = (comm.rank() + comm.size() - 1) % comm.size();
    std::int64_t sent[2] = {comm.rank(), 7};
    // The send must not block, as the whole ring sends before it receives. The array has to stay
    // unchanged until the wait.
    Communicator::Request request = comm.startSend(sent, sizeof sent, to, 3);
    EXPECT_NE(request, Communicator::noRequest);
    std::int64_t got[2] = {-1, -1};
    MPI_Recv(got, static_cast<int>(sizeof got), MPI_BYTE, from, 3, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    comm.wait(request);
    EXPECT_EQ(request, Communicator::noRequest);
    EXPECT_EQ(got[0], from);
    EXPECT_EQ(got[1], 7);
    comm.barrier();
}

// Every process must take the same cut, also where slab lengths differ by a
// voxel at the limit of the domain's length.
TEST(MpiCommunicatorTest, EveryProcessTakesTheSameCut)
{
    MpiCommunicator comm;
    for (std::int32_t n = 3; n <= 24; ++n)
        for (double radius : {0.0, 1.0, 2.5}) {
            const LocalWorld d(5, n, 4, 1.0, 2, radius, comm.rank(), comm.size());
            const std::int64_t cut = d.isCut() ? 1 : 0;
            // The maxima of cut and of -cut bound it from both sides: ranks with 0 and 1 give
            // maxima 1 and 0, so one of the two checks fails on each rank.
            EXPECT_EQ(comm.maximum(cut), cut) << "n " << n << " radius " << radius;
            EXPECT_EQ(comm.maximum(-cut), -cut) << "n " << n << " radius " << radius;
            // The slabs tile the world exactly once.
            std::int64_t own = 0;
            for (std::int32_t g = 0; g < n; ++g) {
                std::int32_t l = 0;
                if (d.localIndexY(g, l) && l >= d.overlap && l < d.localWorld.getNY() - d.overlap)
                    ++own;
            }
            std::int64_t total = own;
            if (d.isCut()) {
                std::vector<std::int64_t> all(static_cast<std::size_t>(comm.size()), 0);
                for (int r = 0; r < comm.size(); ++r) {
                    std::int64_t v = own;
                    comm.broadcastValues(&v, 1, r);
                    all[static_cast<std::size_t>(r)] = v;
                }
                total = std::accumulate(all.begin(), all.end(), std::int64_t(0));
            } else {
                // An uncut process already counts the whole world by itself. The broadcasts run
                // here too, so that the number of collective calls matches a rank that took the
                // other branch.
                for (int r = 0; r < comm.size(); ++r) {
                    std::int64_t v = 0;
                    comm.broadcastValues(&v, 1, r);
                }
            }
            EXPECT_EQ(total, n) << "n " << n << " radius " << radius;
        }
}

}  // namespace
}  // namespace tessaro::tracker
