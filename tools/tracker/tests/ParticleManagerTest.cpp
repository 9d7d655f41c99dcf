#include "tools/tracker/ParticleManager.h"

#include "core/TSTufLib/TufFile.h"
#include "tools/tracker/LocalWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace tessaro::tracker {
namespace {

// A communicator of the MPI kind without MPI: records the sends it starts
// and the waits.
class RecordingCommunicator final : public Communicator
{
public:
    explicit RecordingCommunicator(int size) : m_size(size) {}
    bool exchangesMessages() const override { return true; }
    int rank() const override { return 0; }
    int size() const override { return m_size; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void*, std::size_t, int, int) override { return next++; }
    void wait(Request& request) override
    {
        waited.push_back(request);
        request = noRequest;
    }
    void receive(void*, std::size_t, int, int) override {}
    [[noreturn]] void abortRun(int) override { std::abort(); }

    std::vector<Request> waited;
    Request next = 10;

private:
    int m_size;
};

TEST(ParticleManagerTest, ExchangeBlocksOncePerDestinationAlsoForOneProcess)
{
    for (int processes : {1, 3}) {
        SCOPED_TRACE(processes);
        RecordingCommunicator comm(processes);
        const LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, processes);
        ParticleManager store(0, processes, &world, comm);
        EXPECT_EQ(store.batchSize, 128);
        ASSERT_EQ(store.sendBuffers.size(), static_cast<std::size_t>(processes));
        ASSERT_EQ(store.outgoing.size(), static_cast<std::size_t>(processes));
        ASSERT_EQ(store.sendRequests.size(), static_cast<std::size_t>(processes));
        ASSERT_NE(store.receiveBuffer, nullptr);
        for (int d = 0; d < processes; ++d) {
            ASSERT_NE(store.sendBuffers[static_cast<std::size_t>(d)], nullptr);
            EXPECT_EQ(store.sendRequests[static_cast<std::size_t>(d)], Communicator::noRequest);
            EXPECT_TRUE(store.outgoing[static_cast<std::size_t>(d)].empty());
            // Records in their default state: zero vectors and counters.
            const ParticleTransferRecord& last = store.sendBuffers[static_cast<std::size_t>(d)][127];
            // The rows are packed: "+" reads a member by value, as a reference to it
            // may be misaligned.
            EXPECT_EQ(+last.row.position[2], 0.0);
            EXPECT_EQ(+last.row.collisionNormal[0], 0.0);
            EXPECT_EQ(last.counts.byColor[15], 0);
            EXPECT_EQ(last.generator().state(), RandomNumberGenerator().state());
        }
        EXPECT_TRUE(store.residentRows.empty());
        EXPECT_EQ(store.particleFile, nullptr);
        EXPECT_EQ(store.countFile, nullptr);
        EXPECT_FALSE(store.finished);
        EXPECT_EQ(store.domain, &world);
    }
}

TEST(ParticleManagerTest, SerialStoreHasNoExchangeAndTouchesNoFile)
{
    const auto before = std::distance(std::filesystem::directory_iterator("."), {});
    SerialCommunicator comm;
    const LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, 1);
    {
        ParticleManager store(0, 1, &world, comm);
        EXPECT_TRUE(store.sendBuffers.empty());
        EXPECT_EQ(store.receiveBuffer, nullptr);
        EXPECT_TRUE(store.outgoing.empty());
        EXPECT_TRUE(store.sendRequests.empty());
        EXPECT_EQ(store.rowsWritten, 0u);
        EXPECT_EQ(store.particlesTotal, 0u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), before);
}

TEST(ParticleManagerTest, PendingSendsAreWaitedForBeforeTheBlocksGo)
{
    RecordingCommunicator comm(3);
    const LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, 3);
    {
        ParticleManager store(0, 3, &world, comm);
        store.sendRequests[2] = comm.startSend(store.sendBuffers[2].get(), 224, 2, 3);
    }
    EXPECT_EQ(comm.waited, std::vector<Communicator::Request>{10});
}

TEST(ParticleManagerTest, TransferRecordCarriesItsThreeParts)
{
    ParticlePositionRow row{};
    row.id = 42;
    row.time = 1.5;
    CollisionCounts counts;
    counts.byColor[3] = 7;
    RandomNumberGenerator g;
    g.seed(99, true);
    const ParticleTransferRecord r(row, counts, g);
    EXPECT_EQ(+r.row.id, 42);
    EXPECT_EQ(r.counts.byColor[3], 7);
    EXPECT_EQ(r.generator().state(), g.state());
    RandomNumberGenerator a = r.generator();
    EXPECT_EQ(a.unit(), g.unit());
}

}  // namespace
}  // namespace tessaro::tracker
