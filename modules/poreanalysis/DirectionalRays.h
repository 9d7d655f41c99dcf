#pragma once

#include <array>

namespace tessaro {

class VG;
template <class T>
class VGT;

// The lattice rays of one integer direction d (components -1, 0 or 1)
// through a structure: every ray starts at a voxel whose predecessor p - d
// lies outside the grid and runs to the far face, so each voxel lies on
// exactly one ray. The faces are closed (no wrap-around).
//
// addStarLengthTensor adds, for every run of L consecutive voxels of the
// target material along d, L^2 d_i d_j to component ij of every voxel of the
// run (six grids xx, xy, xz, yy, yz, zz). Rays are processed in parallel;
// no two rays share a voxel, so no two threads write one cell, and the sums
// do not depend on the thread count.
class DirectionalRays
{
public:
    DirectionalRays(const VG& grid, int dx, int dy, int dz);

    // target -1 selects material 1, any other value that material ID. The six
    // grids must have the structure's extents; throws std::invalid_argument
    // otherwise.
    void addStarLengthTensor(const std::array<VGT<float>*, 6>& tensor, int target) const;

private:
    const VG& m_grid;
    int m_d[3];
};

}  // namespace tessaro
