#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/ParticleTransferRecord.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class ParticleDistribution;
class TufArrayWriter;
class TufFile;
}  // namespace tessaro

namespace tessaro::tracker {

class LocalWorld;
struct ParticleResult;

// The per-process store of particles and, on rank 0, the writer of the
// result containers. This part holds the members and their set-up and
// release; reading the initial particles, handing particles to the jobs,
// the exchange and the closing sort are the store's operations.
//
// Where the communicator exchanges messages (the MPI build, also with one
// process) the store allocates its exchange blocks once, at construction:
// one receive block and one send block per destination of batchSize
// records, so that no batch needs an allocation.
class ParticleManager
{
public:
    static constexpr std::int32_t defaultBatchSize = 128;

    // Message tags of the particle exchange.
    static constexpr int particlesTag = 18;
    static constexpr int initialParticlesSentTag = 19;
    static constexpr int runFinishedTag = 21;

    // The longest idle wait, and how often a waiting process looks for
    // messages meanwhile.
    static constexpr std::chrono::milliseconds longestWait{100};
    static constexpr std::chrono::microseconds pollInterval{250};

    ParticleManager(std::int32_t rank, std::int32_t processCount, LocalWorld* domain, Communicator& comm);
    // Waits for every pending send before its block is freed. A result file
    // still open when a failure unwinds the run (a stop file, an error) is
    // discarded by its container, so no half-written file appears under the
    // result name: the rows go to a temporary until the file is finished.
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    bool hasExchange() const { return m_comm.exchangesMessages(); }

    // The particle position file ("TPP1", array "ParticlePositions"), on
    // rank 0 only; other ranks return at once. Rows are 104 bytes with the
    // collision normals and 80 without. Error "Error opening file" + the
    // container's text when it cannot be created.
    void openParticlesFile(const std::string& fileName, const ParticleDistribution& types, bool normals);
    // Appends one ended particle and adds max(1, Multiplicity) to the
    // finished count; nothing unless the file is open here.
    void writeFinishedParticle(const ParticlePositionRow& row);
    // The collision-count file ("DCI1", array "Collision Count"), on rank 0
    // only: per ended particle its ID and the collisions with material IDs
    // 1 to 15. Error "Error opening file" + the container's text.
    void openCollisionsFile(const std::string& fileName);
    // Nothing unless the file is open here.
    void writeCollisionRow(std::int64_t id, const CollisionCounts& counts);
    // Finishes the position file and the collision-count file (the row
    // counts written go into their headers; the names appear only now) and
    // sorts them: positions by ID, then Time; counts by ID.
    void closeAndSortResults();

    // Every process, once before the run: rank 0 reads the initial particles
    // (the collision normals of the file are not read), gives each zeroed
    // counters and a generator seeded hashed with randomSeed * 1e6 + ID and
    // routes it to the owner of its position; then it flushes once and tells
    // every other process that all are sent. Other ranks receive until told.
    // Error for a file that cannot be read as "TPP1", whose header declares
    // more rows than it holds, for a particle that has already ended (Status
    // above 7) and for a start that is not finite (position, velocity,
    // time), each naming the file and the row.
    void readInitialParticles(const std::string& fileName, std::int64_t randomSeed);

    // False when the local stack is empty, else its last particle.
    bool takeNextParticle(ParticlePositionRow& row, CollisionCounts& counts, RandomNumberGenerator& generator);
    // A moving particle of this process goes onto the local stack, an ended
    // one into the result file (rank 0); a particle of another process into
    // that process's outgoing buffer, sent when it holds batchSize records.
    void routeParticle(const ParticlePositionRow& row, const CollisionCounts& counts,
                       const RandomNumberGenerator& generator, std::int32_t owner);
    // Files the rows a finished job hands back, in order, with the job's
    // counters and generator: a moving row to the owner of its position, an
    // ended one to rank 0.
    void returnJobResult(const ParticleResult& result);
    // The exchange step of every pass of the run loop: files waiting
    // particles; when the pool has no queued job, flushes one buffer or
    // waits; then decides whether the run is over (rank 0: every particle
    // ended, told to the others with tag 21; other ranks: told so).
    // Without message exchange only the count decides.
    void sendAll(bool queueBusy);
    // Sends the outgoing buffer of process (tag 18) after the previous send
    // to it has completed; false when the buffer was empty.
    bool flushOutgoing(std::int32_t process);
    // Flushes the first non-empty buffer in process order, or waits up to
    // longestWait (timed step "Waiting for particles", WaitForParticles).
    // The wait ends early when a particle or run-over message is waiting or
    // the idle wait reports local work, so that a particle handed over
    // between processes does not wait out the whole time beside idle workers.
    void waitForParticles();
    // Waits up to the given time for local work (a finished job); true when
    // there is some. The run loop installs one on its result queue; the
    // default only sleeps.
    using IdleWait = std::function<bool(std::chrono::microseconds)>;
    void setIdleWait(IdleWait wait);
    // A particle message, or on ranks other than 0 the run-over flag, is
    // waiting to be received.
    bool messageWaiting();
    // Files every particle message that is waiting.
    void receiveParticles();
    // The one-int control messages: 1 with tag to every other process in rank
    // order; whether a waiting message with tag holds 1 (false when none).
    void sendFlagToAll(int tag);
    bool receiveFlag(int tag);

    std::vector<ParticlePositionRow> residentRows;
    std::vector<CollisionCounts> residentCounts;
    std::vector<RandomNumberGenerator> residentGenerators;
    bool withNormals = false;
    LocalWorld* domain = nullptr;
    std::int32_t rank = 0;
    std::int32_t processCount = 1;
    std::uint64_t rowsWritten = 0;
    std::uint64_t totalRows = 0;
    bool finished = false;
    std::uint64_t particlesDone = 0;
    std::uint64_t particlesTotal = 0;
    // Exchange members: empty without message exchange.
    std::vector<std::unique_ptr<ParticleTransferRecord[]>> sendBuffers;
    std::unique_ptr<ParticleTransferRecord[]> receiveBuffer;
    std::vector<std::vector<ParticleTransferRecord>> outgoing;
    std::int32_t batchSize = defaultBatchSize;
    std::vector<Communicator::Request> sendRequests;
    std::unique_ptr<TufFile> particleFile;
    std::string particlePath;
    std::string countPath;
    std::unique_ptr<TufFile> countFile;
    std::FILE* particleStream = nullptr;  // borrowed from particleFile
    std::FILE* countStream = nullptr;     // borrowed from countFile
    std::shared_ptr<TufArrayWriter> particleWriter;
    std::shared_ptr<TufArrayWriter> countWriter;
    std::uint64_t countRowsWritten = 0;

private:
    void pushResident(const ParticlePositionRow& row, const CollisionCounts& counts,
                      const RandomNumberGenerator& generator);
    void finishParticlesFile();
    void finishCollisionsFile();

    Communicator& m_comm;
    IdleWait m_idleWait;
};

}  // namespace tessaro::tracker
