#pragma once

#include "structure/grid/distancemap/NewDistanceMap.h"
#include "structure/grid/VG.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro {

// How large a spherical particle can be and still pass through the pore space
// from the first to the last layer along one axis, and the shortest centre
// line such a particle takes. A working object: build it, ask one question,
// read the results, destroy it.
//
//   PercolationPathFinder finder(vg, 2, {true, true, false}, {0}, false);
//   const double r = finder.maxParticleRadius();   // voxels, 0 = blocked
//
// The structure is copied into a 0/1 working grid (1 = blocked), its axes
// permuted so that the flow axis becomes z, with one pore border layer on every
// side. The radius comes from two widest-path marches over the squared
// distance map; the centre line from a shortest-path search restricted to the
// voxels through which that widest particle fits. Only the distance maps run
// in parallel, and they give the same values for any thread count, so every
// result is the same for any thread count.
class PercolationPathFinder
{
public:
    // (dx, dy, dz) of the 26 neighbours in the order the marching, the shortest
    // path and the centre-line walk visit them: dz = +1 block, dz = 0 block,
    // dz = -1 block. The face neighbours are entries 0, 9, 10, 11, 12 and 17.
    static const std::array<std::array<int, 3>, 26>& neighbourTable();

    // periodic in structure axis order; the flag of the flow axis is ignored.
    // poreIDs are material IDs 0..15 (others are ignored). refined selects the
    // half-voxel grid, which costs eight times the memory.
    PercolationPathFinder(const VG& grid, int axis, std::array<bool, 3> periodic, std::vector<int> poreIDs,
                          bool refined);
    ~PercolationPathFinder();
    PercolationPathFinder(const PercolationPathFinder&) = delete;
    PercolationPathFinder& operator=(const PercolationPathFinder&) = delete;

    // mode 1 clamps every distance to the particle of the given diameter
    // (metres, converted with the current structure's voxel length); mode 0
    // leaves them unlimited.
    void setMaxDiameter(int mode, double diameter);

    // In voxel lengths of the working grid (half voxels when refined); 0 when
    // no particle passes. Opens no progress level of its own.
    double maxParticleRadius();

    // The full search. Writes the particle tube with value material into
    // output, which must have the structure's extents (std::invalid_argument
    // otherwise); radius and length are in structure voxels, length untouched
    // when the radius is 0. False only when the user cancelled; the outputs
    // are then incomplete.
    bool percolationPath(VG& output, int material, double& radius, double& length);

    // Centre-line voxels 1, in the working grid's layout (permuted axes, border
    // layers, half voxels when refined); empty before percolationPath. The
    // centre-line walk of the path command marks visited voxels in it.
    VG& pathGrid() { return m_pathGrid; }
    const VG& pathGrid() const { return m_pathGrid; }
    const VG& workingGrid() const { return m_workingGrid; }

private:
    using DistanceMap = NewDistanceMap<unsigned char>;

    std::int64_t linear(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return (z * m_ny + y) * m_nx + x;
    }
    std::array<bool, 3> workingPeriodicity() const;
    unsigned char blockedAt(const VG& grid, const std::array<int, 3>& a) const;
    void fillCoarse(const VG& grid, const std::array<int, 3>& n);
    void fillRefined(const VG& grid, const std::array<int, 3>& n);
    bool computeDistances(const VG& grid);
    void prepareDistances();
    void march(bool down);
    unsigned int largestOnLastLayer() const;
    double shortestPath(unsigned int a);
    void markTubeCoarse(VG& output, int material, unsigned int a) const;
    void markTubeRefined(VG& output, int material, unsigned int a, const std::array<int, 3>& n) const;
    // The structure voxel whose coordinate along structure axis s_k is a_k.
    void setStructureVoxel(VG& output, int a0, int a1, int a2, int material) const;

    VG m_workingGrid;
    VG m_pathGrid;
    bool m_refined = false;
    std::array<bool, 3> m_periodic{};
    int m_diameterMode = 0;
    double m_maxDiameter = 0.0;
    std::array<std::int64_t, 26> m_neighbourOffsets{};
    std::array<unsigned char, VG::MaterialCount> m_blockedByMaterial{};
    // Structure extents along the working axes.
    std::array<int, 3> m_structureExtents{};
    // Working grid, border layers included.
    std::int64_t m_nx = 0;
    std::int64_t m_ny = 0;
    std::int64_t m_nz = 0;
    int m_axis = 2;
    // Structure axis s_k of working axis k.
    std::array<int, 3> m_permutation{0, 1, 2};
    std::unique_ptr<DistanceMap> m_distanceMap;
};

}  // namespace tessaro
