#pragma once

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "tools/tracker/Communicator.h"
#include "tools/tracker/ParticlePositionRow.h"
#include "tools/tracker/ParticleTransferRecord.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tessaro {
class TufArrayWriter;
class TufFile;
}  // namespace tessaro

namespace tessaro::tracker {

class LocalWorld;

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

    ParticleManager(std::int32_t rank, std::int32_t processCount, const LocalWorld* domain, Communicator& comm);
    // Waits for every pending send before its block is freed; a container
    // still open (a run cut short) is closed by its own destructor.
    ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    bool hasExchange() const { return m_comm.exchangesMessages(); }

    std::vector<ParticlePositionRow> residentRows;
    std::vector<CollisionCounts> residentCounts;
    std::vector<RandomNumberGenerator> residentGenerators;
    bool withNormals = false;
    const LocalWorld* domain = nullptr;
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

private:
    Communicator& m_comm;
};

}  // namespace tessaro::tracker
