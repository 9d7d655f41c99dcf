#include "tools/tracker/ParticleManager.h"

#include "core/TSTufLib/TufArrayWriter.h"
#include "core/TSTufLib/TufFile.h"

namespace tessaro::tracker {

ParticleManager::ParticleManager(std::int32_t rank_, std::int32_t processCount_, const LocalWorld* domain_,
                                 Communicator& comm)
    : domain(domain_), rank(rank_), processCount(processCount_), m_comm(comm)
{
    if (!m_comm.exchangesMessages())
        return;
    const auto destinations = static_cast<std::size_t>(processCount);
    const auto records = static_cast<std::size_t>(batchSize);
    outgoing.resize(destinations);
    sendRequests.assign(destinations, Communicator::noRequest);
    sendBuffers.resize(destinations);
    receiveBuffer = std::make_unique<ParticleTransferRecord[]>(records);
    // Also a block for the own rank, so that every destination is alike.
    for (std::size_t d = 0; d < destinations; ++d)
        sendBuffers[d] = std::make_unique<ParticleTransferRecord[]>(records);
}

ParticleManager::~ParticleManager()
{
    for (Communicator::Request& request : sendRequests) {
        if (request == Communicator::noRequest)
            continue;
        try {
            m_comm.wait(request);
        } catch (...) {
            // A failed send ends the run anyway; the blocks must not be freed
            // while the library may still read them, so they are left alive.
            for (auto& block : sendBuffers)
                static_cast<void>(block.release());
        }
    }
    receiveBuffer.reset();
    sendBuffers.clear();
    particleWriter.reset();
    countStream = nullptr;
    countFile.reset();
    particleStream = nullptr;
    particleFile.reset();
}

}  // namespace tessaro::tracker
