/*
 * Moves values between the blocks of a distributed vector and positions in a slab volume by
 * point-to-point MPI. As entries are appended, each process files the ones it holds on either side
 * into lists by partner rank. Both exchanges then walk these lists and send values without
 * indices, so the lists must be complete on every process first. Scatter finishes one partner
 * before the next, while gather goes round all partners one chunk at a time. The derived classes
 * supply the plane cuts, the base pointer and the offset of a position.
 */
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"

#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include <algorithm>

namespace tessaro::pdesolver::mpi {

// Keeps the className pointer itself, so the string must outlive the map; both derived classes
// pass a literal.
SlabEntryMap::SlabEntryMap(const char* className, std::vector<std::uint64_t> planeOffsets, std::uint64_t N,
                           std::uint64_t first, std::uint64_t end)
    : m_rank(worldRank())
    , m_size(worldSize())
    , m_entryCount(N)
    , m_first(first)
    , m_end(end)
    , m_cursor(first)
    , m_planeOffsets(std::move(planeOffsets))
    , m_entryOffsets(partitionBounds(N, worldSize()))
    , m_className(className)
    , m_scatterTimer(std::string(className) + "::sendBuffer(TAG_SCATTER)")
    , m_gatherTimer(std::string(className) + "::sendBuffer(TAG_GATHER)")
    , m_pointLists(static_cast<std::size_t>(m_size))
    , m_entryLists(static_cast<std::size_t>(m_size))
{
    for (std::size_t s = 0; s < maxRequests; ++s) {
        m_sendBuffers[s].reserve(chunk);
        m_receiveBuffers[s].reserve(chunk);
    }
    m_packBuffer.reserve(chunk);
}

SlabEntryMap::~SlabEntryMap()
{
    MemoryTracker::instance().remove(this);
}

void SlabEntryMap::ownRange(std::uint64_t& first, std::uint64_t& end) const
{
    first = m_entryOffsets[static_cast<std::size_t>(m_rank)];
    end = m_entryOffsets[static_cast<std::size_t>(m_rank) + 1];
}

std::int64_t SlabEntryMap::appendEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    return appendEntryAt(m_cursor++, x, y, z);
}

std::int64_t SlabEntryMap::appendEntryAt(std::uint64_t g, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    // The owner of entry g and the owner of plane x append in this same call, so the k-th elements
    // of the two lists belong together. With e = 2 and p = 0, rank 2 adds the local entry to
    // m_entryLists[0], rank 0 adds the offset to m_pointLists[2], and other ranks only count the
    // call.
    const int e = ownerOf(m_entryOffsets, g);
    const int p = ownerOf(m_planeOffsets, x);
    std::int64_t local = -1;
    if (e == m_rank) {
        local = static_cast<std::int64_t>(g - m_entryOffsets[static_cast<std::size_t>(m_rank)]);
        m_entryLists[static_cast<std::size_t>(p)].push_back(static_cast<std::uint64_t>(local));
    }
    if (p == m_rank)
        m_pointLists[static_cast<std::size_t>(e)].push_back(localOffset(x, y, z));
    // The list sizes are final only once all end - first entries are in, so the memory is booked
    // then, at eight bytes an element. Calls for entries held elsewhere count too.
    if (++m_appended == m_end - m_first) {
        std::uint64_t elements = 0;
        for (std::size_t r = 0; r < m_pointLists.size(); ++r)
            elements += m_pointLists[r].size() + m_entryLists[r].size();
        MemoryTracker::instance().add(this, m_className, 8 * elements);
    }
    return local;
}

void SlabEntryMap::sendBuffer(int destination, int tag)
{
    const TimerScope timer(tag == tagScatter ? m_scatterTimer : m_gatherTimer);
    std::size_t slot = m_sendRequests.size();
    if (slot < maxRequests) {
        m_sendRequests.push_back(MPI_REQUEST_NULL);
    } else {
        int done = 0;
        MPI_Waitany(static_cast<int>(m_sendRequests.size()), m_sendRequests.data(), &done, MPI_STATUS_IGNORE);
        slot = static_cast<std::size_t>(done);
    }
    // MPI_Isend needs its buffer untouched until the request completes, so the values move to the
    // slot's own buffer and m_packBuffer is free for the next chunk at once.
    m_sendBuffers[slot].assign(m_packBuffer.begin(), m_packBuffer.end());
    m_packBuffer.clear();
    MPI_Isend(m_sendBuffers[slot].data(), static_cast<int>(m_sendBuffers[slot].size()), MPI_DOUBLE, destination, tag,
              MPI_COMM_WORLD, &m_sendRequests[slot]);
}

void SlabEntryMap::waitForSends()
{
    // Once all sends are complete, the next exchange may start at slot 0 again and overwrite the
    // buffers.
    MPI_Waitall(static_cast<int>(m_sendRequests.size()), m_sendRequests.data(), MPI_STATUSES_IGNORE);
    m_sendRequests.clear();
}

void SlabEntryMap::scatter(const DVector& vector, double weight)
{
    double* volume = volumeData();
    const double* v = vector.data();
    std::vector<double> incoming;
    // The pairing is symmetric, so in each step a process is its partner's partner. With four
    // processes, step 0 pairs 1 with 3 and leaves 0 and 2 to themselves.
    for (int step = 0; step < m_size; ++step) {
        const int a = partnerOf(step);
        const auto ia = static_cast<std::size_t>(a);
        const auto send = [&] {
            const std::vector<std::uint64_t>& entries = m_entryLists[ia];
            if (a == m_rank) {
                const std::vector<std::uint64_t>& points = m_pointLists[ia];
                for (std::size_t k = 0; k < entries.size(); ++k)
                    volume[points[k]] += weight * v[entries[k]];
                return;
            }
            for (std::uint64_t entry : entries) {
                m_packBuffer.push_back(weight * v[entry]);
                if (m_packBuffer.size() == chunk)
                    sendBuffer(a, tagScatter);
            }
            if (!m_packBuffer.empty())
                sendBuffer(a, tagScatter);
        };
        const auto receive = [&] {
            if (a == m_rank)
                return;
            const std::vector<std::uint64_t>& points = m_pointLists[ia];
            // Repeats the sender's cuts from the own list, which is equally long: 40000 points
            // arrive as 16384, 16384 and 7232 values. MPI keeps messages of one source and tag in
            // order, so s matches the sender's position.
            for (std::uint64_t s = 0; s < points.size(); s += chunk) {
                const std::uint64_t count = std::min<std::uint64_t>(points.size() - s, chunk);
                incoming.resize(count);
                MPI_Recv(incoming.data(), static_cast<int>(count), MPI_DOUBLE, a, tagScatter, MPI_COMM_WORLD,
                         MPI_STATUS_IGNORE);
                for (std::uint64_t k = 0; k < count; ++k)
                    volume[points[s + k]] += incoming[k];
            }
        };
        // The higher rank sends first and the lower one receives first, so a sender waiting for a
        // free slot is matched by a receiving partner. With a == m_rank, receive does nothing and
        // send copies locally.
        if (a < m_rank) {
            send();
            receive();
        } else {
            receive();
            send();
        }
    }
    waitForSends();
}

bool SlabEntryMap::sendGatherChunk(int a, std::uint64_t c, DVector& vector)
{
    const double* volume = volumeData();
    const auto ia = static_cast<std::size_t>(a);
    const std::vector<std::uint64_t>& points = m_pointLists[ia];
    if (a == m_rank) {
        // The own part needs no messages and is copied whole in round 0; returning false asks for
        // no further round on its account.
        if (c == 0) {
            const std::vector<std::uint64_t>& entries = m_entryLists[ia];
            for (std::size_t k = 0; k < entries.size(); ++k)
                vector.data()[entries[k]] = volume[points[k]];
        }
        return false;
    }
    const std::uint64_t s = chunk * c;
    if (s >= points.size())
        return false;
    const std::uint64_t stop = std::min<std::uint64_t>(s + chunk, points.size());
    for (std::uint64_t k = s; k < stop; ++k)
        m_packBuffer.push_back(volume[points[k]]);
    sendBuffer(a, tagGather);
    return s + chunk < points.size();
}

void SlabEntryMap::unpack(std::size_t slot, DVector& vector)
{
    // Receives may complete in any order, so the source and chunk number stored with the slot tell
    // where in the entry list its values belong.
    const std::vector<std::uint64_t>& entries = m_entryLists[static_cast<std::size_t>(m_receiveSource[slot])];
    const std::uint64_t s = chunk * m_receiveChunk[slot];
    const std::vector<double>& buffer = m_receiveBuffers[slot];
    for (std::size_t k = 0; k < buffer.size(); ++k)
        vector.data()[entries[s + k]] = buffer[k];
}

bool SlabEntryMap::postGatherReceive(int a, std::uint64_t c, DVector& vector)
{
    if (a == m_rank)
        return false;
    const std::vector<std::uint64_t>& entries = m_entryLists[static_cast<std::size_t>(a)];
    const std::uint64_t s = chunk * c;
    if (s >= entries.size())
        return false;
    const std::uint64_t count = std::min<std::uint64_t>(entries.size() - s, chunk);
    std::size_t slot = m_receiveRequests.size();
    if (slot < maxRequests) {
        m_receiveRequests.push_back(MPI_REQUEST_NULL);
    } else {
        // The finished slot must be unpacked before its source, chunk and buffer are overwritten
        // below.
        int done = 0;
        MPI_Waitany(static_cast<int>(m_receiveRequests.size()), m_receiveRequests.data(), &done, MPI_STATUS_IGNORE);
        slot = static_cast<std::size_t>(done);
        unpack(slot, vector);
    }
    m_receiveSource[slot] = a;
    m_receiveChunk[slot] = c;
    m_receiveBuffers[slot].resize(count);
    MPI_Irecv(m_receiveBuffers[slot].data(), static_cast<int>(count), MPI_DOUBLE, a, tagGather, MPI_COMM_WORLD,
              &m_receiveRequests[slot]);
    return s + count < entries.size();
}

void SlabEntryMap::gather(DVector& vector)
{
    // Each process stops when its own lists have no chunk left. No global agreement is needed,
    // because the two lists of a pair are equally long and give the same number of rounds.
    for (std::uint64_t c = 0;; ++c) {
        bool more = false;
        for (int step = 0; step < m_size; ++step) {
            const int a = partnerOf(step);
            if (a < m_rank) {
                // The call stands left of || so that it runs even when more is already true; the
                // reverse order would skip messages.
                more = sendGatherChunk(a, c, vector) || more;
                more = postGatherReceive(a, c, vector) || more;
            } else {
                more = postGatherReceive(a, c, vector) || more;
                more = sendGatherChunk(a, c, vector) || more;
            }
        }
        if (!more)
            break;
    }
    MPI_Waitall(static_cast<int>(m_receiveRequests.size()), m_receiveRequests.data(), MPI_STATUSES_IGNORE);
    for (std::size_t slot = 0; slot < m_receiveRequests.size(); ++slot)
        unpack(slot, vector);
    m_receiveRequests.clear();
    waitForSends();
}

namespace {

std::vector<std::uint64_t> fftPlaneOffsets(const FFTVolume& volume)
{
    // The FFT volume cuts its planes by the same block rule.
    std::vector<std::uint64_t> offsets = partitionBounds(volume.nx(), worldSize());
    offsets.back() = volume.nx();
    return offsets;
}

} // namespace

ScatterGatherMap::ScatterGatherMap(FFTVolume& volume, std::uint64_t N, std::uint64_t first, std::uint64_t end)
    : SlabEntryMap("ScatterGatherMap", fftPlaneOffsets(volume), N, first, end)
    , m_volume(volume)
{
    const TimerScope timer("ScatterGatherMap::ScatterGatherMap()");
}

ScatterGatherMap::~ScatterGatherMap() = default;

void ScatterGatherMap::keepValues(bool keep)
{
    m_kept = keep ? std::make_unique<DVector>(m_entryCount) : nullptr;
}

void ScatterGatherMap::addEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z, double value)
{
    const std::int64_t local = appendEntry(x, y, z);
    if (local >= 0 && m_kept)
        m_kept->data()[local] = value;
}

void ScatterGatherMap::addEntryAt(std::uint64_t g, std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    appendEntryAt(g, x, y, z);
}

void ScatterGatherMap::scatterKept(double weight)
{
    // Callable only after keepValues(true), which creates the vector dereferenced here.
    scatter(*m_kept, weight);
}

double* ScatterGatherMap::volumeData()
{
    return &m_volume.at(0, 0, 0);
}

std::uint64_t ScatterGatherMap::localOffset(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    // Rows and columns are padded, so the strides are nzp and nyp, not nz and ny. With both 8 and
    // first own plane 3, position (4, 2, 1) gives 1 + 8 * (2 + 8 * 1) = 81.
    return z + m_volume.nzp() * (y + m_volume.nyp() * (x - m_planeOffsets[static_cast<std::size_t>(m_rank)]));
}

ScatterGatherMapOverlap::ScatterGatherMapOverlap(OverlapVolumeD& volume, std::uint64_t N, std::uint64_t first,
                                                 std::uint64_t end)
    : SlabEntryMap("ScatterGatherMapOverlap", volume.bounds(), N, first, end)
    , m_volume(volume)
    , m_ghostBelow(volume.lowerOverlap())
{
    const TimerScope timer("ScatterGatherMapOverlap::ScatterGatherMapOverlap()");
}

ScatterGatherMapOverlap::~ScatterGatherMapOverlap() = default;

void ScatterGatherMapOverlap::addEntry(std::uint64_t x, std::uint64_t y, std::uint64_t z)
{
    appendEntry(x, y, z);
}

double* ScatterGatherMapOverlap::volumeData()
{
    return m_volume.data();
}

std::uint64_t ScatterGatherMapOverlap::localOffset(std::uint64_t x, std::uint64_t y, std::uint64_t z) const
{
    // With nz = 6, ny = 7, one ghost plane below and first own plane 3, position (4, 2, 1) gives 1
    // + 6 * (2 + 7 * 2) = 97.
    return z + m_volume.nz() * (y + m_volume.ny() * (m_ghostBelow + x - m_planeOffsets[static_cast<std::size_t>(m_rank)]));
}

} // namespace tessaro::pdesolver::mpi
