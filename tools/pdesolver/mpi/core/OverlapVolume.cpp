/*
 * Spreads a 3-D field over the processes in slabs of x-planes and refreshes the copies of
 * neighbouring planes held around each slab. The constructor fixes the layout, picks one of two
 * exchange methods for the volume's lifetime and allocates the planes. Writing to own planes
 * leaves the copies on other processes stale until the next exchange. Exchange, slice broadcast
 * and gather work out owners and sizes from the slab bounds each process holds, so no lengths are
 * sent, but the processes must make these calls in the same order.
 */
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/mpi/core/MpiMessages.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

#include <algorithm>
#include <new>

namespace tessaro::pdesolver::mpi {

namespace {

// Tags of the two sides of the exchange.
constexpr int lowerSideTag = 6;
constexpr int upperSideTag = 5;
// Planes gathered to rank 0.
constexpr int wholeGatherTag = 4;
// Overlap plane j of the plane-by-plane exchange: thinPlaneTag + j.
constexpr int thinPlaneTag = 100;

} // namespace

template <typename T>
OverlapVolume<T>::OverlapVolume(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t lowerOverlap,
                                std::uint64_t upperOverlap)
    : m_nx(nx)
    , m_ny(ny)
    , m_nz(nz)
    , m_lowerOverlap(lowerOverlap)
    , m_upperOverlap(upperOverlap)
    , m_rank(worldRank())
    , m_processCount(worldSize())
{
    // Has to come before the allocation, which takes its size from m_localCount.
    computeBounds();
    // An overlap wider than a neighbour's slab (fewer planes than processes
    // among them) takes planes of several processes: the exchange then goes
    // plane by plane.
    const std::uint64_t width = std::max(lowerOverlap, upperOverlap);
    const std::uint64_t ring = std::min<std::uint64_t>(nx, static_cast<std::uint64_t>(m_processCount));
    // Takes the last slab that owns planes as the thinnest, so it relies on partitionBounds giving
    // no earlier slab fewer planes. Bounds 0, 2, 3 with overlaps 2/1 give fewest = 1 and width =
    // 2, hence the exchange by planes.
    const std::uint64_t fewest = ring == 0 ? 0 : m_bounds[ring] - m_bounds[ring - 1];
    m_thin = nx > 0 && fewest < width;
    const std::uint64_t bytes = m_localCount * sizeof(T);
    try {
        m_data.reset(new T[m_localCount]());
    } catch (const std::bad_alloc&) {
        logError("OverlapVolume: cannot allocate enough memory (%lu Bytes)\n", static_cast<unsigned long>(bytes));
        throw;
    }
    // Registered last: if the allocation throws, the destructor does not run and could not remove
    // the entry.
    MemoryTracker::instance().add(this, "OverlapVolume", bytes);
}

template <typename T>
OverlapVolume<T>::~OverlapVolume()
{
    MemoryTracker::instance().remove(this);
}

template <typename T>
void OverlapVolume<T>::computeBounds()
{
    m_bounds = partitionBounds(m_nx, m_processCount);
    const auto r = static_cast<std::size_t>(m_rank);
    m_ownPlanes = m_bounds[r + 1] - m_bounds[r];
    m_localPlanes = m_lowerOverlap + m_ownPlanes + m_upperOverlap;
    m_localCount = m_ny * m_nz * m_localPlanes;
}

template <typename T>
void OverlapVolume<T>::exchangeOverlap(bool sendLowerSide, bool sendUpperSide)
{
    if (m_lowerOverlap == 0 || m_upperOverlap == 0)
        return;
    if (m_thin) {
        exchangeByPlanes(sendLowerSide, sendUpperSide);
        return;
    }
    const std::uint64_t planeBytes = planeSize() * sizeof(T);
    const std::uint64_t lowerBytes = planeBytes * m_lowerOverlap;
    const std::uint64_t upperBytes = planeBytes * m_upperOverlap;
    // The ring joins the processes that own planes, a prefix of the ranks: one
    // without planes has nothing to pass on, and its overlaps mean nothing.
    const int ring = static_cast<int>(std::min<std::uint64_t>(m_nx, static_cast<std::uint64_t>(m_processCount)));
    // With 3 planes on 5 processes the ring is ranks 0 to 2, and ranks 3 and 4 leave here. With nx
    // = 0 every rank leaves, before ring - 1 could become a neighbour's rank.
    if (m_rank >= ring)
        return;
    const int up = m_rank + 1 == ring ? 0 : m_rank + 1;
    const int down = m_rank == 0 ? ring - 1 : m_rank - 1;

    T* base = m_data.get();
    // The last lowerOverlap own planes. With overlaps 2/1 and 5 own planes there are 8 local
    // planes: planes 5 and 6 go up and planes 0 and 1 are received, then plane 2 goes down and
    // plane 7 is received.
    const T* lowerSend = base + planeSize() * (m_localPlanes - m_upperOverlap - m_lowerOverlap);
    T* lowerReceive = base;
    const T* upperSend = base + planeSize() * m_lowerOverlap;
    T* upperReceive = base + planeSize() * (m_lowerOverlap + m_ownPlanes);

    // One process in the ring: its own neighbour; a blocking message to
    // itself would wait for ever, so the planes are copied.
    if (ring == 1) {
        if (sendLowerSide)
            std::copy(lowerSend, lowerSend + planeSize() * m_lowerOverlap, lowerReceive);
        if (sendUpperSide)
            std::copy(upperSend, upperSend + planeSize() * m_upperOverlap, upperReceive);
        return;
    }

    // Odd ranks send first and even ranks receive first, so each blocking send
    // meets a posted receive on any ring size (two processes included, where
    // both neighbours are the same process).
    const bool odd = m_rank % 2 == 1;
    // In a ring of three, ranks 2 and 0 are both even, yet nothing locks: rank 1 sends to 2, which
    // is then free to send to 0, which then sends to 1.
    if (sendLowerSide) {
        if (odd) {
            sendBytes(lowerSend, lowerBytes, up, lowerSideTag);
            receiveBytes(lowerReceive, lowerBytes, down, lowerSideTag);
        } else {
            receiveBytes(lowerReceive, lowerBytes, down, lowerSideTag);
            sendBytes(lowerSend, lowerBytes, up, lowerSideTag);
        }
    }
    if (sendUpperSide) {
        if (odd) {
            sendBytes(upperSend, upperBytes, down, upperSideTag);
            receiveBytes(upperReceive, upperBytes, up, upperSideTag);
        } else {
            receiveBytes(upperReceive, upperBytes, up, upperSideTag);
            sendBytes(upperSend, upperBytes, down, upperSideTag);
        }
    }
}

template <typename T>
void OverlapVolume<T>::exchangeByPlanes(bool sendLowerSide, bool sendUpperSide)
{
    const std::uint64_t planeBytes = planeSize() * sizeof(T);
    if (planeBytes > maxMessageBytes)
        logError("OverlapVolume: a plane of %lu bytes is too large for the exchange of thin slabs\n",
                 static_cast<unsigned long>(planeBytes));
    const int ring = static_cast<int>(std::min<std::uint64_t>(m_nx, static_cast<std::uint64_t>(m_processCount)));
    const std::uint64_t width = m_lowerOverlap + m_upperOverlap;
    // The vector may move its handles as it grows; MPI identifies a request by the handle's value,
    // not by its address.
    std::vector<MPI_Request> requests;
    // Every process walks every overlap plane of every process of the ring
    // alike, so each message is sent and received exactly once; the tag names
    // the overlap plane, unique between two processes.
    for (int q = 0; q < ring; ++q) {
        const std::uint64_t first = m_bounds[static_cast<std::size_t>(q)];
        const std::uint64_t own = m_bounds[static_cast<std::size_t>(q) + 1] - first;
        for (std::uint64_t j = 0; j < width; ++j) {
            const bool lowerSlot = j < m_lowerOverlap;
            if (lowerSlot ? !sendLowerSide : !sendUpperSide)
                continue;
            // Adding nx · lowerOverlap first keeps the unsigned difference from wrapping below
            // zero. For nx = 3, lower overlap 2 and first = 0, j = 0 and 1 give 4 % 3 = 1 and 5 %
            // 3 = 2, the two top planes.
            const std::uint64_t global = lowerSlot ? (first + m_nx * m_lowerOverlap - m_lowerOverlap + j) % m_nx
                                                   : (first + own + j - m_lowerOverlap) % m_nx;
            // For the upper side j already counts the lower planes, so own + j is the local plane:
            // with overlaps 2/1 and 2 own planes, j = 2 gives plane 4, just above own planes 2 and
            // 3.
            const std::uint64_t slot = lowerSlot ? j : own + j;
            const int owner = ownerOf(m_bounds, global);
            const int tag = thinPlaneTag + static_cast<int>(j);
            T* source = owner == m_rank ? m_data.get() + planeSize() * (m_lowerOverlap + global - firstPlane())
                                        : nullptr;
            // Sources are own planes and targets are overlap planes, so no copy or receive can
            // overwrite a plane that is still being sent.
            if (owner == m_rank && q == m_rank) {
                std::copy(source, source + planeSize(), m_data.get() + planeSize() * slot);
            } else if (owner == m_rank) {
                requests.emplace_back();
                MPI_Isend(source, static_cast<int>(planeBytes), MPI_BYTE, q, tag, MPI_COMM_WORLD, &requests.back());
            } else if (q == m_rank) {
                requests.emplace_back();
                MPI_Irecv(m_data.get() + planeSize() * slot, static_cast<int>(planeBytes), MPI_BYTE, owner, tag,
                          MPI_COMM_WORLD, &requests.back());
            }
        }
    }
    // The planes must not be changed or relied on before this returns. A process with no requests
    // passes a count of 0 and does not wait.
    MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE);
}

template <typename T>
void OverlapVolume<T>::broadcastSlice(std::uint64_t plane, T* buffer) const
{
    const int owner = ownerOf(m_bounds, plane);
    if (owner == m_rank) {
        const std::uint64_t l = m_lowerOverlap + plane - firstPlane();
        // Turns z-fastest storage into the y-fastest buffer: with ny = 4 and nz = 3, value y = 1,
        // z = 2 moves from offset 5 of the plane to offset 9.
        for (std::uint64_t k = 0; k < m_nz; ++k)
            for (std::uint64_t j = 0; j < m_ny; ++j)
                buffer[k * m_ny + j] = m_data[index(l, j, k)];
    }
    broadcastBytes(buffer, planeSize() * sizeof(T), owner);
}

template <typename T>
void OverlapVolume<T>::gatherBytes(T* target) const
{
    // Rank 0 has room for all x-planes and packs its own at the front, which is their place
    // because its slab starts at x = 0.
    std::vector<T> plane((m_rank == 0 ? m_nx : m_ownPlanes) * m_ny);
    for (std::uint64_t z = 0; z < m_nz; ++z) {
        for (std::uint64_t i = 0; i < m_ownPlanes; ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                plane[i * m_ny + y] = m_data[index(m_lowerOverlap + i, y, z)];
        if (m_rank != 0) {
            // One tag serves all z, since MPI keeps the order of messages between two processes. A
            // process without own planes sends nothing, and rank 0 works out 0 bytes for it and
            // does not wait.
            sendBytes(plane.data(), plane.size() * sizeof(T), 0, wholeGatherTag);
            continue;
        }
        for (int r = 1; r < m_processCount; ++r) {
            const auto ir = static_cast<std::size_t>(r);
            receiveBytes(plane.data() + m_bounds[ir] * m_ny, (m_bounds[ir + 1] - m_bounds[ir]) * m_ny * sizeof(T), r,
                         wholeGatherTag);
        }
        // From y fastest to x fastest: with nx = 4 and ny = 3, value (2, 1, 1) goes from plane[7]
        // to target[18].
        for (std::uint64_t x = 0; x < m_nx; ++x)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                target[x + m_nx * (y + m_ny * z)] = plane[x * m_ny + y];
    }
}

template <typename T>
double OverlapVolume<T>::localSum() const
{
    double sum = 0.0;
    // x is the slowest index, so the own planes form one unbroken run. Leaving out the overlaps
    // lets a sum over the ranks count each plane once.
    const T* own = m_data.get() + planeSize() * m_lowerOverlap;
    const std::uint64_t count = planeSize() * m_ownPlanes;
    for (std::uint64_t i = 0; i < count; ++i)
        sum += static_cast<double>(own[i]);
    return sum;
}

// The member definitions are in this source file, so another element type needs its own
// instantiation here and an extern declaration in the header.
template class OverlapVolume<double>;
template class OverlapVolume<std::uint8_t>;

} // namespace tessaro::pdesolver::mpi
