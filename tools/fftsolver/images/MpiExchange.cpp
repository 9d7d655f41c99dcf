/*
 * Collects additions to voxels owned by other processes and delivers them in one exchange. at()
 * hands out either the field's own element or a pending entry kept per owner. exchange() sends
 * each owner its entries as one message and adds incoming pairs to the local slab. Global linear
 * indices identify the voxels on both sides.
 */
#include "tools/fftsolver/images/MpiExchange.h"

#include "tools/fftsolver/kernels/ProcessLayer.h"

#include <cstddef>

namespace tessaro::fft {

namespace {

// The committed datatype of one Pair, made once per process when there is
// more than one.
MpiHandle g_pairType = 0;
bool g_pairTypeCreated = false;

void createPairType()
{
    MpiExchange::Pair pair;
    // Displacements are measured on a real object, so any padding the compiler puts between the
    // members is accounted for.
    MpiAddress base = 0, index = 0, value = 0;
    mpiGetAddress(&pair, &base);
    mpiGetAddress(&pair.index, &index);
    mpiGetAddress(&pair.value, &value);
    const int lengths[2] = {1, 1};
    const MpiAddress displacements[2] = {index - base, value - base};
    const MpiHandle types[2] = {0, 0};  // unsigned 64-bit integer, double
    mpiTypeCreateStruct(2, lengths, displacements, types, &g_pairType);
    // MPI requires a commit before the type is used in communication.
    mpiTypeCommit(&g_pairType);
    g_pairTypeCreated = true;
}

}  // namespace

MpiExchange::MpiExchange(FFTImage& image, int tag)
    : m_image(image)
    , m_tag(tag)
    , m_pending(std::size_t(mpiSize()))
{
    if (mpiSize() > 1 && !g_pairTypeCreated)
        createPairType();
}

double& MpiExchange::localElement(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return m_image.at(c, x, y, z);
}

// Repeated calls for one remote voxel return the same entry, so its contributions add up before
// sending. Use the reference at once: a later call that appends an entry for the same owner may
// reallocate the vector and leave it dangling.
double& MpiExchange::at(std::uint64_t c, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    if (x >= m_image.getSlabStartX() && x < m_image.getSlabEndX())
        return localElement(c, x, y, z);
    const std::uint64_t g = m_image.linearIndex(c, x, y, z);
    RemoteContributions& remote = m_pending[std::size_t(ownerRankOfSlice(m_image.getGlobalExtentX(), x))];
    const auto found = remote.positionOf.find(g);
    if (found != remote.positionOf.end())
        return remote.entries[found->second].value;
    // The size before appending is the new entry's position, so the third distinct voxel gets 2.
    remote.positionOf.emplace(g, remote.entries.size());
    remote.entries.emplace_back(g, 0.0);
    return remote.entries.back().value;
}

void MpiExchange::exchange()
{
    if (mpiSize() == 1)
        return;
    // Sparse exchange: send to the owners, receive whatever arrives until a
    // non-blocking barrier, started once all own sends are done, completes.
    std::vector<MpiHandle> requests;
    for (int rank = 0; rank < int(m_pending.size()); ++rank) {
        RemoteContributions& remote = m_pending[std::size_t(rank)];
        // Only the lookup is dropped. The entries are the send buffers and must stay in place
        // until the sends complete.
        remote.positionOf.clear();
        if (rank == mpiRank() || remote.entries.empty())
            continue;
        requests.emplace_back();
        // A synchronous send completes only once its receiver has started the matching receive, so
        // completed sends prove that nothing is still undelivered.
        mpiIssend(remote.entries.data(), int(remote.entries.size()), g_pairType, rank, m_tag, 0, &requests.back());
    }
    std::vector<Pair> received;
    MpiHandle barrier = 0;
    bool barrierStarted = false;
    for (;;) {
        for (;;) {
            int arrived = 0;
            MpiHandle status = 0;
            mpiIprobe(-1, m_tag, 0, &arrived, &status);
            int count = 0;
            if (arrived)
                mpiGetCount(&status, g_pairType, &count);
            if (!arrived || count <= 0)
                break;
            // From the probed sender only: a message of another sender that
            // arrived since the probe may hold a different count.
            int source = 0;
            mpiStatusSource(&status, &source);
            received.resize(std::size_t(count));
            mpiRecv(received.data(), count, g_pairType, source, m_tag, 0, &status);
            for (const Pair& pair : received) {
                // Inverts linearIndex: with C = 3, strideY = 30 and strideX = 240, index 283 gives
                // x = 1, y = 1, z = 4, c = 1.
                const auto v = m_image.splitIndex(pair.index);
                localElement(v[0], v[1], v[2], v[3]) += pair.value;
            }
        }
        int done = 0;
        if (barrierStarted) {
            // The barrier completes only after every process has entered it, hence after all sends
            // were matched, so no message remains to be received.
            mpiTest(&barrier, &done, nullptr);
            if (done)
                break;
        } else {
            // Tested without blocking, since this process must keep receiving for the others'
            // sends to complete. With no requests it succeeds at once.
            mpiTestAll(int(requests.size()), requests.data(), &done, nullptr);
            if (done) {
                mpiIbarrier(0, &barrier);
                barrierStarted = true;
            }
        }
    }
}

}  // namespace tessaro::fft
