#pragma once

#include "tools/pdesolver/explicitjump/DerozuvSolver.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"
#include "tools/pdesolver/mpi/explicitjump/IndexVector.h"
#include "tools/pdesolver/mpi/input/Slice.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace tessaro::pdesolver::mpi {

class FFTVolume;
class ScatterGatherMap;

// The electrostatic field of the surface charges on P processes, with the
// serial solver's pairs, sources, offsets and field corrections. Every
// process streams the structure's x slices to find the charged pairs (a
// pair of which exactly one voxel is insulation): their two voxels go into
// the source maps L and U over the slab FFT volume, and the own voxels of
// each into this process's index lists. The potential on the extended grid
// (periodic in x and y, zero beyond the ends in z) is the slab volume's
// Poisson solution; the field is differenced from a potential slab with
// overlaps, and rank 0 writes both one z plane at a time, so no process
// holds a whole field. Every operation is collective.
class EJDerozuv
{
public:
    // Padded x slice x of the structure; every process asks for every slice
    // in the same order, once per scan (the slice reader is collective).
    using StructureSlices = std::function<std::unique_ptr<Slice>(std::uint64_t x)>;

    // setup.voxels is not used.
    EJDerozuv(const DerozuvSolver::Setup& setup, StructureSlices slices);
    ~EJDerozuv();
    EJDerozuv(const EJDerozuv&) = delete;
    EJDerozuv& operator=(const EJDerozuv&) = delete;

    // The sources (or the force file), the Poisson solve and the statistics
    // of the z gradient next to both ends.
    void solve();
    // The EST1 file with "Order" "field" (whole components one after
    // another), written by rank 0; nothing without an output name.
    void writeOutput();

    int l1() const { return m_l1; }
    int l2() const { return m_l2; }

private:
    // One pass over all slices: counting (store false) or filling the lists
    // and the maps.
    void scanPairs(bool store);
    void readForceFile();
    void boundaryStatistics();
    // Field component k of the own voxels into the FFT volume's structure
    // layers, from the potential slab.
    void fieldComponent(int k, const OverlapVolumeD& potential);
    bool isInsulation(int material) const { return m_insulation.count(material) > 0; }
    // Position of own voxel (x, y, z), z from -1 to nz, in the index lists.
    std::int64_t positionOf(std::uint64_t x, std::uint64_t y, std::int64_t z) const
    {
        return static_cast<std::int64_t>((y + m_ny * (x - m_x0)) * (m_nz + 2)) + z + 1;
    }

    DerozuvSolver::Setup m_setup;
    StructureSlices m_slices;
    int m_rank = 0;
    int m_size = 1;
    std::uint64_t m_nx = 0, m_ny = 0, m_nz = 0;
    double m_h = 1.0;
    std::array<double, 16> m_charge{}; // surface charge over permittivity
    std::set<int> m_insulation;
    int m_l1 = 0, m_l2 = 0;
    std::uint64_t m_layers = 0; // nz + l1 + l2
    std::uint64_t m_x0 = 0, m_x1 = 0;
    std::uint64_t m_pairCount = 0;
    // Own entries of the minus and plus lists per axis, from the counting pass.
    std::array<std::uint64_t, 6> m_listCounts{};
    std::int64_t m_pairEntries = 0;
    std::int64_t m_layerSum = 0;
    std::unique_ptr<FFTVolume> m_volume;
    std::unique_ptr<ScatterGatherMap> m_mapL;
    std::unique_ptr<ScatterGatherMap> m_mapU;
    // Minus x, plus x, minus y, plus y, minus z, plus z.
    std::array<std::unique_ptr<IndexVector>, 6> m_lists;
};

} // namespace tessaro::pdesolver::mpi
