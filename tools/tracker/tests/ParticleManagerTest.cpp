/*
 * Drives ParticleManager through its whole cycle: reading and seeding initial particles, routing
 * them to the stack, an outgoing batch or the result files, exchanging batches, and detecting the
 * end of the run. Communicators written for the tests do the work of MPI, recording sends,
 * announcing messages or passing them between two stores in one process. Result files are read
 * back by the desktop application's reader, by the container class or as raw bytes, and they exist
 * under their final names once closeAndSortResults has run.
 */
#include "tools/tracker/ParticleManager.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/TimerScope.h"
#include "core/testsupport/TestDir.h"
#include "modules/particles/ParticleDistribution.h"
#include "modules/particles/ParticleFile.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/ParticleJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tessaro::tracker {
namespace {

// A communicator of the MPI kind without MPI: records the sends it starts
// and the waits.
class RecordingCommunicator final : public Communicator
{
public:
    explicit RecordingCommunicator(int size) : m_size(size) {}
    // Decides whether the store sets up exchange blocks; the store of a SerialCommunicator has
    // none, while this one gets them even for one process.
    bool exchangesMessages() const override { return true; }
    int rank() const override { return 0; }
    int size() const override { return m_size; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void*, std::size_t, int, int) override { return next++; }
    // Follows the interface's rule that a request waited for becomes noRequest. The number is
    // noted first, as it is lost afterwards.
    void wait(Request& request) override
    {
        waited.push_back(request);
        request = noRequest;
    }
    void receive(void*, std::size_t, int, int) override {}
    bool probe(int, int&, std::size_t&) override { return false; }
    [[noreturn]] void abortRun(int) override { std::abort(); }

    std::vector<Request> waited;
    // Numbering starts at 10, which makes the first request of a test recognisable in waited.
    Request next = 10;

private:
    int m_size;
};

// The blocks depend on the kind of communicator and not on the process count, so one process of
// the MPI kind has them too. The sizes are asserted before the loop indexes the vectors.
TEST(ParticleManagerTest, ExchangeBlocksOncePerDestinationAlsoForOneProcess)
{
    for (int processes : {1, 3}) {
        SCOPED_TRACE(processes);
        RecordingCommunicator comm(processes);
        LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, processes);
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
            // Last counter of the last record: a batch of 128 records and 16 counters in each put
            // these at 127 and 15.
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
    // Comparing the entry count before and after shows a file left behind by construction or
    // destruction alike.
    const auto before = std::distance(std::filesystem::directory_iterator("."), {});
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, 1);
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

// A started send reads from the store's buffer until it completes, so the destructor has to wait
// before freeing it. The request is entered by hand for process 2; the other two slots hold
// noRequest, and exactly one wait, for 10, may be seen.
TEST(ParticleManagerTest, PendingSendsAreWaitedForBeforeTheBlocksGo)
{
    RecordingCommunicator comm(3);
    LocalWorld world(8, 8, 8, 1.0, 2, 0.0, 0, 3);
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
    // A copy of the generator is taken out of the record; its next number must equal the one g
    // draws from the same state.
    RandomNumberGenerator a = r.generator();
    EXPECT_EQ(a.unit(), g.unit());
}

// Of the MPI kind, with the destination, tag and size of every send.
class RoutingCommunicator final : public Communicator
{
public:
    explicit RoutingCommunicator(int size) : m_size(size) {}
    bool exchangesMessages() const override { return true; }
    int rank() const override { return 0; }
    int size() const override { return m_size; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void* data, std::size_t bytes, int destination, int tag) override
    {
        Send send{destination, tag, bytes, 0};
        // A message shorter than one record keeps firstId 0. memcpy reads the packed record from
        // the raw bytes without asking for alignment.
        if (bytes >= sizeof(ParticleTransferRecord)) {
            ParticleTransferRecord first;
            std::memcpy(&first, data, sizeof first);
            send.firstId = first.row.id;
        }
        sends.push_back(send);
        // The count after the push numbers the requests from 1.
        return static_cast<Request>(sends.size());
    }
    void wait(Request& request) override { request = noRequest; }
    void receive(void*, std::size_t, int, int) override { throw std::runtime_error("no messages here"); }
    bool probe(int, int&, std::size_t&) override { return false; }
    [[noreturn]] void abortRun(int) override { std::abort(); }

    struct Send
    {
        int destination;
        int tag;
        std::size_t bytes;
        std::int64_t firstId;
    };
    std::vector<Send> sends;

private:
    int m_size;
};

// The normal of 9.0 is a marker: the test of initial particles expects it to be ignored and 0.0 to
// come out. The collision count of 4 is the opposite, a value that has to come through.
ParticleRecord desktopRecord(std::int64_t id, double time, std::int32_t status, std::int32_t multiplicity)
{
    ParticleRecord record{};
    record.id = id;
    record.type = static_cast<std::int32_t>(id % 3);
    record.position[0] = 1e-6 * static_cast<double>(id);
    record.position[1] = 2e-6;
    record.position[2] = 3e-6;
    record.velocity[2] = 0.25;
    record.collisionNormal[0] = 9.0;
    record.time = time;
    record.collisionCount = 4;
    record.status = status;
    record.multiplicity = multiplicity;
    return record;
}

// Written by the desktop application's writer, independent of the tracker's.
void writeInitialFile(const std::string& path, const std::vector<ParticleRecord>& records)
{
    ParticleFile file(QString::fromStdString(path));
    file.open(ParticleFile::writeMode, true);
    for (const ParticleRecord& record : records)
        file.writeParticle(record);
    file.close();
}

std::vector<ParticleRecord> readWithDesktopReader(const std::string& path, bool normals)
{
    ParticleFile file(QString::fromStdString(path));
    file.open(ParticleFile::readMode, normals);
    std::vector<ParticleRecord> records;
    ParticleRecord record{};
    // The loop reuses one record, so a copy goes into the list before the next read overwrites it.
    while (file.readParticle(record) == 1)
        records.push_back(record);
    file.close();
    return records;
}

// Status 32 marks an ended particle. Tests that need a moving one overwrite it with 0, 2 or 3; 8,
// 12 and 36 also count as ended here. The status decides between stack and result file, the
// multiplicity how many particles the row counts for.
ParticlePositionRow finishedRow(std::int64_t id, double time, std::int32_t multiplicity)
{
    ParticlePositionRow row{};
    row.id = id;
    row.type = 1;
    row.position[2] = 5e-5;
    row.collisionNormal[1] = 1.0;
    row.time = time;
    row.status = 32;
    row.multiplicity = multiplicity;
    return row;
}

TEST(ParticleManagerTest, ResultFileAppearsSortedOnlyWhenFinished)
{
    struct Case
    {
        bool normals;
        // Packed row size: 8 for the ID, 4 for the type, 48 for position and velocity, 8 for the
        // time and 12 for three int32 make 80; the normal adds 24.
        std::size_t rowBytes;
    };
    for (const Case c : {Case{false, 80}, Case{true, 104}}) {
        SCOPED_TRACE(c.normals);
        const std::string path = c.normals ? "final_normals.tpp" : "final.tpp";
        SerialCommunicator comm;
        LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);
        ParticleManager store(0, 1, &world, comm);
        store.openParticlesFile(path, ParticleDistribution(), c.normals);
        // Two rows share ID 7 with the later time first, so the sort has to fall back on the time.
        store.writeFinishedParticle(finishedRow(7, 2.0, 1));
        store.writeFinishedParticle(finishedRow(3, 1.0, 5));
        store.writeFinishedParticle(finishedRow(7, 0.5, 0));
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(store.rowsWritten, 3u);
        EXPECT_EQ(store.particlesDone, 7u);  // 1 + 5 + max(1, 0)
        // Emptied here, so that a sort entry found below comes from this close.
        clearTimerTable();
        store.closeAndSortResults();

        // A header of at least the reserved 1024 bytes in whole 512-byte
        // blocks, then the packed rows.
        const std::uintmax_t header = std::filesystem::file_size(path) - 3 * c.rowBytes;
        // The header is what three rows leave of the file. A row 4 bytes longer would add 12 and
        // break the multiple of 512.
        EXPECT_GE(header, 1024u);
        EXPECT_EQ(header % 512, 0u);
        {
            // Column order fixes the packed row, whatever a reader by name
            // makes of it.
            TufFile written(path);
            ASSERT_NE(written.openTyped(TufFile::readMode, "TPP1"), nullptr) << written.getErrorMessage();
            const std::string normal = c.normals ? "Collision Normal X,Collision Normal Y,Collision Normal Z," : "";
            const std::string normalUnits = c.normals ? "m,m,m," : "";
            const std::string normalTypes = c.normals ? "double,double,double," : "";
            EXPECT_EQ(written.getInt64("Array1:NumberOfColumns", -1), c.normals ? 15 : 12);
            EXPECT_EQ(written.getInt64("Array1:NumberOfRows", -1), 3);
            EXPECT_EQ(std::string(written.get("Array1:ColumnNames", "")),
                      "ID,Type,Position X,Position Y,Position Z,Velocity X,Velocity Y,Velocity Z," + normal +
                          "Time,Collision Count,Status,Multiplicity");
            EXPECT_EQ(std::string(written.get("Array1:Types", "")),
                      "int64,int32,double,double,double,double,double,double," + normalTypes +
                          "double,int32,int32,int32");
            EXPECT_EQ(std::string(written.get("Array1:Units", "")),
                      "1,1,m,m,m,m/s,m/s,m/s," + normalUnits + "s,1,1,1");
            EXPECT_EQ(written.getInt64("Info:NumberOfParticleTypes", -1), 0);
            written.close();
        }
        const std::vector<ParticleRecord> rows = readWithDesktopReader(path, c.normals);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(+rows[0].id, 3);
        EXPECT_EQ(+rows[1].id, 7);
        EXPECT_EQ(+rows[1].time, 0.5);
        EXPECT_EQ(+rows[2].time, 2.0);
        EXPECT_EQ(+rows[0].multiplicity, 5);
        EXPECT_EQ(+rows[0].status, 32);
        EXPECT_EQ(+rows[0].position[2], 5e-5);
        // A file without normals has dropped the 1.0 that the row carried; it reads back as 0.0.
        EXPECT_EQ(+rows[0].collisionNormal[1], c.normals ? 1.0 : 0.0);
        bool sortTimed = false;
        for (const TimerTableEntry& record : timerTableSnapshot())
            sortTimed |= record.name == "Sorting TPP file" && record.detail == "SortFinalPositions";
        EXPECT_TRUE(sortTimed);
        clearTimerTable();
    }
}

TEST(ParticleManagerTest, ARunEndedByAnErrorLeavesNoResultFile)
{
    // A folder of its own, so that a temporary file left beside the result would be noticed too.
    const std::filesystem::path folder = "stopped";
    std::filesystem::create_directory(folder);
    const std::string path = (folder / "TrackerFinalParticles.tpp").string();
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);
    // The exception leaves the block, which destroys the store before the folder is looked at;
    // closeAndSortResults has not run by then.
    EXPECT_THROW(
        {
            ParticleManager store(0, 1, &world, comm);
            store.openParticlesFile(path, ParticleDistribution(), false);
            store.writeFinishedParticle(finishedRow(1, 1.0, 1));
            throw Error("Stop file found. Tracker cancelled.");
        },
        Error);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ParticleManagerTest, InitialParticlesGoOntoTheStackWithTheirOwnGenerators)
{
    // Statuses -1, 7 and 0 may all start; 8 is refused in the test below.
    writeInitialFile("initial.tpp", {desktopRecord(1, 0.0, -1, 0), desktopRecord(2, 0.0, 7, 5),
                                     desktopRecord(3, 0.0, 0, 1)});
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);
    ParticleManager store(0, 1, &world, comm);
    store.readInitialParticles("initial.tpp", 17);
    EXPECT_EQ(store.totalRows, 3u);
    // Multiplicity 0 counts as one particle: 1 + 5 + 1 = 7, from three rows.
    EXPECT_EQ(store.particlesTotal, 7u);

    ParticlePositionRow row{};
    CollisionCounts counts;
    RandomNumberGenerator generator;
    std::vector<std::int64_t> ids;
    while (store.takeNextParticle(row, counts, generator)) {
        ids.push_back(+row.id);
        RandomNumberGenerator expected;
        // The seed comes from the run seed and the ID alone, here 17000003 for ID 3, so a
        // particle's random sequence does not depend on the order or the process in which it is
        // started.
        expected.seed(17u * 1000000u + static_cast<std::uint64_t>(row.id), true);
        EXPECT_EQ(generator.state(), expected.state()) << +row.id;
        for (std::int32_t n : counts.byColor)
            EXPECT_EQ(n, 0);
        // The file's normal is not read; the stored multiplicity is kept.
        EXPECT_EQ(+row.collisionNormal[0], 0.0);
        EXPECT_EQ(+row.collisionCount, 4);
        EXPECT_EQ(+row.multiplicity, +row.id == 1 ? 0 : (+row.id == 2 ? 5 : 1));
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{3, 2, 1}));  // last in, first out
}

TEST(ParticleManagerTest, InitialFilesThatCannotStartARunAreRefused)
{
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);

    // The first particle may start and the second may not, so the refusal has to name ID 9.
    writeInitialFile("ended.tpp", {desktopRecord(1, 0.0, 0, 1), desktopRecord(9, 0.0, 8, 1)});
    ParticleManager store(0, 1, &world, comm);
    try {
        store.readInitialParticles("ended.tpp", 1);
        // Reached when no exception came; without it the test would pass silently.
        ADD_FAILURE() << "an ended particle was accepted";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(),
                     "Error in initial particles file ended.tpp: Particle ID 9 is already trapped (status = 8) - "
                     "aborting!");
    }

    ParticleManager other(0, 1, &world, comm);
    testing::writeFile("noTuf.tpp", "not a container");
    try {
        other.readInitialParticles("noTuf.tpp", 1);
        ADD_FAILURE() << "a file of no container was read";
    } catch (const Error& error) {
        // rfind with position 0 can match at the start alone, so the rest of the message is free
        // to vary.
        EXPECT_EQ(std::string(error.what()).rfind("Error opening file", 0), 0u);
    }

    writeInitialFile("empty.tpp", {});
    // An empty file is no error: the total is 0 and the stack stays empty.
    ParticleManager empty(0, 1, &world, comm);
    empty.readInitialParticles("empty.tpp", 1);
    EXPECT_EQ(empty.particlesTotal, 0u);
    EXPECT_TRUE(empty.residentRows.empty());
}

TEST(ParticleManagerTest, ParticlesOfOtherProcessesTravelInFullBatchesOrOneBufferPerIdlePass)
{
    RoutingCommunicator comm(3);
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 3);
    ParticleManager store(0, 3, &world, comm);
    const CollisionCounts counts;
    const RandomNumberGenerator generator;
    // Of 130 records 128 leave as a full batch, and IDs 128 and 129 stay in the outgoing list of
    // process 2.
    for (int i = 0; i < 130; ++i)
        store.routeParticle(finishedRow(i, 0.0, 1), counts, generator, 2);
    for (int i = 200; i < 203; ++i) {
        ParticlePositionRow moving = finishedRow(i, 0.0, 1);
        moving.status = 0;
        store.routeParticle(moving, counts, generator, 1);
    }
    // Destination 0 is this store's own rank, so the particle goes to the stack and not into a
    // message.
    ParticlePositionRow own = finishedRow(300, 0.0, 1);
    own.status = 3;
    store.routeParticle(own, counts, generator, 0);
    EXPECT_EQ(store.residentRows.size(), 1u);

    // The 128th record for process 2 sent its batch at once.
    ASSERT_EQ(comm.sends.size(), 1u);
    EXPECT_EQ(comm.sends[0].destination, 2);
    EXPECT_EQ(comm.sends[0].tag, 18);
    EXPECT_EQ(comm.sends[0].bytes, 128 * sizeof(ParticleTransferRecord));
    EXPECT_EQ(comm.sends[0].firstId, 0);

    // Idle passes flush the lowest process with records first, one per pass.
    store.waitForParticles();
    ASSERT_EQ(comm.sends.size(), 2u);
    EXPECT_EQ(comm.sends[1].destination, 1);
    EXPECT_EQ(comm.sends[1].bytes, 3 * sizeof(ParticleTransferRecord));
    // Process 1 has been served and its list is empty, so this pass gets to the two records left
    // for process 2.
    store.waitForParticles();
    ASSERT_EQ(comm.sends.size(), 3u);
    EXPECT_EQ(comm.sends[2].destination, 2);
    EXPECT_EQ(comm.sends[2].firstId, 128);

    // Two processes besides rank 0 mean two more sends; the rank does not write to itself.
    store.sendFlagToAll(ParticleManager::runFinishedTag);
    ASSERT_EQ(comm.sends.size(), 5u);
    EXPECT_EQ(comm.sends[3].destination, 1);
    EXPECT_EQ(comm.sends[4].destination, 2);
    EXPECT_EQ(comm.sends[4].tag, 21);
}

// Of the MPI kind: a message with one of the given tags is waiting once
// probe has been asked `quietProbes` times.
class ArrivingCommunicator final : public Communicator
{
public:
    ArrivingCommunicator(int rank, std::vector<int> tags, int quietProbes)
        : m_rank(rank), m_tags(std::move(tags)), m_quietProbes(quietProbes)
    {
    }
    bool exchangesMessages() const override { return true; }
    int rank() const override { return m_rank; }
    int size() const override { return 2; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void*, std::size_t, int, int) override { return 1; }
    void wait(Request& request) override { request = noRequest; }
    // An idle wait may notice a message but not take it, so a receive fails the test.
    void receive(void*, std::size_t, int, int) override { throw std::runtime_error("no messages here"); }
    // Probes are counted across all tags. With quietProbes 4 the first four calls answer false
    // whatever the tag, and the fifth can report a message. The sender is the other of the two
    // ranks: 1 - 0 = 1 and 1 - 1 = 0.
    bool probe(int tag, int& source, std::size_t& bytes) override
    {
        ++probes;
        if (probes <= m_quietProbes || std::find(m_tags.begin(), m_tags.end(), tag) == m_tags.end())
            return false;
        source = 1 - m_rank;
        bytes = 4;
        return true;
    }
    [[noreturn]] void abortRun(int) override { std::abort(); }

    int probes = 0;

private:
    int m_rank;
    std::vector<int> m_tags;
    int m_quietProbes;
};

TEST(ParticleManagerTest, AnIdleWaitEndsWhenAMessageArrivesOrAJobHasFinished)
{
    using namespace std::chrono;
    struct Case
    {
        const char* what;
        int rank;
        std::vector<int> tags;  // tags of the arriving message
        int quietProbes;        // probes before it is there
        int jobAfter;           // idle-wait call that reports a finished job; 0: none
        int idleWaits;          // idle-wait calls until the wait ends
        bool waitsTheWholeTime;
    };
    // Rank 1 listens for two tags and probes twice per pass, so 4 quiet probes are used up after 2
    // idle waits. Rank 0 with its one tag needs 6 waits for 6 quiet probes.
    const std::vector<Case> cases = {
        {"particles already there", 0, {ParticleManager::particlesTag}, 0, 0, 0, false},
        {"particles arrive during the wait", 0, {ParticleManager::particlesTag}, 6, 0, 6, false},
        {"a job finishes", 0, {}, 0, 2, 2, false},
        {"run over, told to a rank that listens for it", 1, {ParticleManager::runFinishedTag}, 4, 0, 2, false},
        // Rank 0 sends that flag and never receives it.
        {"run-over flag on rank 0", 0, {ParticleManager::runFinishedTag}, 0, 0, -1, true},
        {"nothing happens", 1, {}, 0, 0, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrivingCommunicator comm(c.rank, c.tags, c.quietProbes);
        LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, c.rank, 2);
        ParticleManager store(c.rank, 2, &world, comm);
        int calls = 0;
        microseconds longestAsked{0};
        // Sleeps the slice it is given and answers true on call number jobAfter, which reports a
        // finished job and ends the wait. The first call is number 1, so jobAfter 0 never matches.
        store.setIdleWait([&](microseconds slice) {
            ++calls;
            longestAsked = std::max(longestAsked, slice);
            std::this_thread::sleep_for(slice);
            return calls == c.jobAfter;
        });
        const auto start = steady_clock::now();
        store.waitForParticles();
        const auto waited = steady_clock::now() - start;
        // A longer slice would delay noticing a message, which is looked for between slices.
        EXPECT_LE(longestAsked, ParticleManager::pollInterval);
        if (c.waitsTheWholeTime) {
            EXPECT_GE(waited, ParticleManager::longestWait);
            // The exact number of slices depends on how long the sleeps really take, so just one
            // is required.
            EXPECT_GE(calls, 1);
        } else {
            EXPECT_EQ(calls, c.idleWaits);
            EXPECT_LT(waited, ParticleManager::longestWait);
        }
    }
}

TEST(ParticleManagerTest, EndedParticlesReachBothResultFilesSortedByID)
{
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);
    {
        ParticleManager store(0, 1, &world, comm);
        store.openParticlesFile("ended.tpp", ParticleDistribution(), false);
        store.openCollisionsFile("ended.dci");
        for (std::int64_t id : {12, 4, 9}) {
            CollisionCounts counts;
            // The value names its ID and its material: ID 4 holds 401 for material 1 and 415 for
            // material 15, so a row or column out of place shows up.
            for (int m = 0; m < 16; ++m)
                counts.byColor[m] = static_cast<std::int32_t>(100 * id + m);
            store.routeParticle(finishedRow(id, 1.0, 1), counts, RandomNumberGenerator(), 0);
        }
        // A moving particle stays on the stack and in no file.
        ParticlePositionRow moving = finishedRow(30, 1.0, 1);
        moving.status = 0;
        store.routeParticle(moving, CollisionCounts{}, RandomNumberGenerator(), 0);
        // As with the particle file, the final name appears at closing.
        EXPECT_FALSE(std::filesystem::exists("ended.dci"));
        store.closeAndSortResults();
    }
    TufFile header("ended.dci");
    ASSERT_NE(header.openTyped(TufFile::readMode, "DCI1"), nullptr) << header.getErrorMessage();
    EXPECT_EQ(header.getInt64("Array1:NumberOfRows", -1), 3);
    // The ID plus 15 materials; counter 0 is left out.
    EXPECT_EQ(header.getInt64("Array1:NumberOfColumns", -1), 16);
    header.close();

    const std::string bytes = testing::readFile("ended.dci");
    ASSERT_GT(bytes.size(), 3 * sizeof(CollisionCountRow));
    // The rows are the last bytes of the file, so counting back from the end needs no header
    // length.
    const std::size_t data = bytes.size() - 3 * sizeof(CollisionCountRow);
    const std::int64_t expectedIds[] = {4, 9, 12};
    for (int r = 0; r < 3; ++r) {
        CollisionCountRow row;
        std::memcpy(&row, bytes.data() + data + r * sizeof row, sizeof row);
        EXPECT_EQ(+row.id, expectedIds[r]);
        // Material IDs 1 to 15; 0 is not stored.
        EXPECT_EQ(+row.color[0], 100 * expectedIds[r] + 1);
        EXPECT_EQ(+row.color[14], 100 * expectedIds[r] + 15);
    }
    EXPECT_EQ(readWithDesktopReader("ended.tpp", false).size(), 3u);
}

TEST(ParticleManagerTest, JobResultsAreFiledAndTheRunEndsWhenEveryParticleHasEnded)
{
    SerialCommunicator comm;
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 1);
    ParticleManager store(0, 1, &world, comm);
    store.openParticlesFile("job.tpp", ParticleDistribution(), false);
    store.particlesTotal = 4;  // as the initial file counted them

    ParticleResult result{TrajectoryRecorder(0.0, 0.0, false)};
    result.rows = {finishedRow(1, 0.5, 1), finishedRow(1, 2.0, 1)};
    result.rows[0].status = 36;  // a deposit on the way
    result.rows[1].status = 8;
    store.returnJobResult(result);
    // Both rows of the one particle are written, not just its last.
    EXPECT_EQ(store.rowsWritten, 2u);
    // The rows count one particle each, so 2 of 4 have ended and the run goes on.
    store.sendAll(false);
    EXPECT_FALSE(store.finished);

    // A particle that goes on moving stays here with the job's generator.
    ParticleResult moving{TrajectoryRecorder(0.0, 0.0, false)};
    moving.rows = {finishedRow(2, 1.0, 2)};
    moving.rows[0].status = 3;
    moving.generator.seed(11, true);
    // Status 3 files nothing: the row goes back to the stack. Its generator has to be the one the
    // job advanced, or the next job would not continue the particle's random sequence.
    store.returnJobResult(moving);
    ASSERT_EQ(store.residentRows.size(), 1u);
    EXPECT_EQ(store.residentGenerators[0].state(), moving.generator.state());
    store.sendAll(false);
    EXPECT_FALSE(store.finished);

    // The same row now ends and adds its multiplicity 2: 1 + 1 + 2 reaches the total of 4.
    moving.rows[0].status = 12;
    store.returnJobResult(moving);
    store.sendAll(true);
    EXPECT_TRUE(store.finished);
}

// Two processes in one test: every send lands in a shared mailbox, where
// the destination's probe and receive find it.
struct Mailbox
{
    struct Message
    {
        int source;
        int destination;
        int tag;
        // A copy of the bytes, so the sender may reuse its buffer once startSend returns.
        std::string bytes;
    };
    // Oldest first. find takes the first match, which keeps messages of one sender and tag in
    // sending order, as MPI does.
    std::vector<Message> messages;
};

class MailboxCommunicator final : public Communicator
{
public:
    MailboxCommunicator(Mailbox& box, int rank) : m_box(box), m_rank(rank) {}
    bool exchangesMessages() const override { return true; }
    int rank() const override { return m_rank; }
    int size() const override { return 2; }
    void broadcast(void*, std::size_t, int) override {}
    void barrier() override {}
    std::int64_t maximum(std::int64_t value) override { return value; }
    Request startSend(const void* data, std::size_t bytes, int destination, int tag) override
    {
        m_box.messages.push_back({m_rank, destination, tag, std::string(static_cast<const char*>(data), bytes)});
        return 1;
    }
    void wait(Request& request) override { request = noRequest; }
    // Source and size must be those of the oldest message with this tag, which is what a probe
    // reported. A failed ASSERT leaves just this method, before anything is copied into data.
    void receive(void* data, std::size_t bytes, int source, int tag) override
    {
        const auto m = find(tag);
        ASSERT_NE(m, m_box.messages.end());
        ASSERT_EQ(m->source, source);
        ASSERT_EQ(m->bytes.size(), bytes);
        std::memcpy(data, m->bytes.data(), bytes);
        m_box.messages.erase(m);
    }
    // Leaves the message in the box, so that a receive with the reported source and size can
    // follow.
    bool probe(int tag, int& source, std::size_t& bytes) override
    {
        const auto m = find(tag);
        if (m == m_box.messages.end())
            return false;
        source = m->source;
        bytes = m->bytes.size();
        return true;
    }
    [[noreturn]] void abortRun(int) override { std::abort(); }

private:
    std::vector<Mailbox::Message>::iterator find(int tag)
    {
        return std::find_if(m_box.messages.begin(), m_box.messages.end(), [&](const Mailbox::Message& m) {
            return m.destination == m_rank && m.tag == tag;
        });
    }

    Mailbox& m_box;
    int m_rank;
};

TEST(ParticleManagerTest, HandedOverParticlesKeepTheirCountersAndGeneratorAndEndedOnesReachRankZero)
{
    Mailbox box;
    MailboxCommunicator comm0(box, 0);
    MailboxCommunicator comm1(box, 1);
    LocalWorld world0(8, 8, 8, 1e-6, 2, 0.0, 0, 2);
    LocalWorld world1(8, 8, 8, 1e-6, 2, 0.0, 1, 2);
    {
        // Both stores live in one thread, so nothing moves until one of them is called; rank 1 has
        // to flush before rank 0's sendAll can find anything.
        ParticleManager zero(0, 2, &world0, comm0);
        ParticleManager one(1, 2, &world1, comm1);
        zero.openParticlesFile("handed.tpp", ParticleDistribution(), false);
        zero.openCollisionsFile("handed.dci");
        // 1 for particle 5 and 5 for particle 6, by their multiplicities.
        zero.particlesTotal = 6;

        CollisionCounts counts;
        for (int m = 0; m < 16; ++m)
            counts.byColor[m] = 10 + m;
        RandomNumberGenerator generator;
        generator.seed(77, true);
        // One number drawn beforehand makes the state differ from a freshly seeded one, so
        // reseeding at the destination would be noticed.
        generator.unit();
        ParticlePositionRow moving = finishedRow(5, 1.0, 1);
        moving.status = 2;
        one.routeParticle(moving, counts, generator, 0);
        one.routeParticle(finishedRow(6, 3.0, 5), counts, generator, 0);
        one.routeParticle(moving, counts, generator, 1);  // its own: stays
        EXPECT_EQ(one.residentRows.size(), 1u);
        ASSERT_TRUE(one.flushOutgoing(0));
        // False once nothing is left, which is what lets a caller loop on it.
        EXPECT_FALSE(one.flushOutgoing(0));

        // Rank 0 takes the batch in here: the ended particle 6 goes to the files with its
        // multiplicity 5, the moving particle 5 onto the stack. With 5 of 6 done the run goes on.
        zero.sendAll(false);
        EXPECT_TRUE(box.messages.empty());
        EXPECT_EQ(zero.rowsWritten, 1u);
        EXPECT_EQ(zero.particlesDone, 5u);
        EXPECT_FALSE(zero.finished);

        ParticlePositionRow row{};
        CollisionCounts arrived;
        RandomNumberGenerator continued;
        ASSERT_TRUE(zero.takeNextParticle(row, arrived, continued));
        EXPECT_EQ(+row.id, 5);
        EXPECT_EQ(+row.status, 2);
        EXPECT_EQ(std::vector<std::int32_t>(arrived.byColor, arrived.byColor + 16),
                  std::vector<std::int32_t>(counts.byColor, counts.byColor + 16));
        // The same random sequence as where it came from.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(continued.unit(), generator.unit());
        EXPECT_FALSE(zero.takeNextParticle(row, arrived, continued));

        // The last particle ends here; rank 0 then tells rank 1 the run is over.
        zero.routeParticle(finishedRow(5, 2.0, 1), arrived, continued, 0);
        // 5 + 1 reaches the total of 6; the flag sent here is what ends rank 1 in its own sendAll.
        zero.sendAll(true);
        EXPECT_TRUE(zero.finished);
        one.sendAll(true);
        EXPECT_TRUE(one.finished);
        zero.closeAndSortResults();
    }
    const std::vector<ParticleRecord> rows = readWithDesktopReader("handed.tpp", false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(+rows[1].id, 6);
    EXPECT_EQ(+rows[1].multiplicity, 5);
    const std::string bytes = testing::readFile("handed.dci");
    ASSERT_GT(bytes.size(), 2 * sizeof(CollisionCountRow));
    CollisionCountRow last;
    // The file ends with the row of ID 6, the highest ID. color[0] is material 1, so 10 + 1 = 11,
    // and color[14] is material 15, so 10 + 15 = 25.
    std::memcpy(&last, bytes.data() + bytes.size() - sizeof last, sizeof last);
    EXPECT_EQ(+last.id, 6);
    EXPECT_EQ(+last.color[0], 11);
    EXPECT_EQ(+last.color[14], 25);
}

// The totals are set by hand, with no file or particles involved: 0 of 1 done sends nothing, 1 of
// 1 sends the flag to processes 1 and 2.
TEST(ParticleManagerTest, RankZeroTellsEveryProcessThatTheRunIsOver)
{
    RoutingCommunicator comm(3);
    LocalWorld world(8, 8, 8, 1e-6, 2, 0.0, 0, 3);
    ParticleManager store(0, 3, &world, comm);
    store.particlesTotal = 1;
    store.sendAll(true);
    EXPECT_FALSE(store.finished);
    EXPECT_TRUE(comm.sends.empty());
    store.particlesDone = 1;
    store.sendAll(true);
    EXPECT_TRUE(store.finished);
    ASSERT_EQ(comm.sends.size(), 2u);
    EXPECT_EQ(comm.sends[0].tag, 21);
    EXPECT_EQ(comm.sends[1].destination, 2);
}

}  // namespace
}  // namespace tessaro::tracker
