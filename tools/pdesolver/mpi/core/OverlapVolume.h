#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::pdesolver::mpi {

// A 3-D field distributed over the processes of MPI_COMM_WORLD by slabs of
// x-planes (partition of SlabPartition.h), with lowerOverlap copies of the
// neighbour's planes below the own planes and upperOverlap above them. The
// ring is periodic in x: the lower overlap of rank 0 holds the top planes of
// the last rank. Local plane l holds global plane firstPlane() -
// lowerOverlap + l; element (l, j, k) lies at k + nz · (j + ny · l), z
// fastest. The solvers use overlap 1/1 for fields, 2/1 for the structure,
// 0/0 on one process; then the x-neighbours of a cell lie inside the array.
//
// Instantiated for double (fields) and std::uint8_t (structure, flags,
// masks). Registered with the MemoryTracker as "OverlapVolume" for its
// lifetime; the address is the key, so the volume neither copies nor moves.
template <typename T>
class OverlapVolume
{
public:
    // Zero-filled. A failed allocation is reported through logError with
    // "OverlapVolume: cannot allocate enough memory (%lu Bytes)\n".
    OverlapVolume(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, std::uint64_t lowerOverlap,
                  std::uint64_t upperOverlap);
    ~OverlapVolume();
    OverlapVolume(const OverlapVolume&) = delete;
    OverlapVolume& operator=(const OverlapVolume&) = delete;

    // Refreshes the overlap planes from the ring neighbours; returns at once
    // when either overlap width is 0. Collective: every process calls it with
    // the same flags. The lower side carries the top own planes up the ring
    // into the lower overlaps, the upper side the bottom own planes down the
    // ring into the upper overlaps.
    void exchangeOverlap(bool sendLowerSide = true, bool sendUpperSide = true);

    // Collective: the global x-plane plane into every process's buffer of
    // ny · nz values, value (y, z) at z · ny + y (y fastest, the transpose of
    // the storage order). plane < nx is the caller's duty.
    void broadcastSlice(std::uint64_t plane, T* buffer) const;

    // Collective: the whole field on rank 0 only, value (x, y, z) of target
    // at x + nx · (y + ny · z) (x fastest, the files' order), gathered one z
    // plane at a time (tag 4, rank order); target (nx · ny · nz values) is
    // used on rank 0 only. Rank 0 needs one plane of extra memory.
    void gatherBytes(T* target) const;

    // Sum over the own planes in storage order, one accumulator; 0 on a
    // process without own planes. Local.
    double localSum() const;

    std::uint64_t nx() const { return m_nx; }
    std::uint64_t ny() const { return m_ny; }
    std::uint64_t nz() const { return m_nz; }
    std::uint64_t lowerOverlap() const { return m_lowerOverlap; }
    std::uint64_t upperOverlap() const { return m_upperOverlap; }
    std::uint64_t ownPlanes() const { return m_ownPlanes; }
    std::uint64_t localPlanes() const { return m_localPlanes; }
    std::uint64_t localCount() const { return m_localCount; }
    std::uint64_t planeSize() const { return m_ny * m_nz; }
    // Global index of the first own plane.
    std::uint64_t firstPlane() const { return m_bounds[static_cast<std::size_t>(m_rank)]; }
    const std::vector<std::uint64_t>& bounds() const { return m_bounds; }
    int rank() const { return m_rank; }
    int processCount() const { return m_processCount; }

    T* data() { return m_data.get(); }
    const T* data() const { return m_data.get(); }
    T& operator[](std::uint64_t i) { return m_data[i]; }
    const T& operator[](std::uint64_t i) const { return m_data[i]; }
    // Element (l, j, k), l a local plane (the lower overlap counts).
    T* at(std::uint64_t l, std::uint64_t j, std::uint64_t k) { return m_data.get() + index(l, j, k); }
    const T* at(std::uint64_t l, std::uint64_t j, std::uint64_t k) const { return m_data.get() + index(l, j, k); }
    std::uint64_t index(std::uint64_t l, std::uint64_t j, std::uint64_t k) const
    {
        return k + m_nz * (j + m_ny * l);
    }

private:
    // Slab bounds of all processes and the plane and element counts.
    void computeBounds();
    // The exchange when some slab of the ring is thinner than an overlap.
    void exchangeByPlanes(bool sendLowerSide, bool sendUpperSide);

    std::uint64_t m_nx;
    std::uint64_t m_ny;
    std::uint64_t m_nz;
    std::uint64_t m_lowerOverlap;
    std::uint64_t m_upperOverlap;
    std::uint64_t m_ownPlanes = 0;
    std::uint64_t m_localPlanes = 0;
    std::uint64_t m_localCount = 0;
    int m_rank = 0;
    int m_processCount = 1;
    std::vector<std::uint64_t> m_bounds;
    bool m_thin = false; // a slab of the ring is thinner than an overlap
    std::unique_ptr<T[]> m_data;
};

extern template class OverlapVolume<double>;
extern template class OverlapVolume<std::uint8_t>;

using OverlapVolumeD = OverlapVolume<double>;
using OverlapVolumeB = OverlapVolume<std::uint8_t>;

} // namespace tessaro::pdesolver::mpi
