#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro {

class VG;
class VG32;
class VolumeField;

// The label grid the voxel surfaces are cut from: per voxel its material ID
// (0..15), x fastest, read once from the structure.
std::unique_ptr<VG32> createLabelGrid(const VG& structure);

// The value of voxel (x, y, z), or the code of the first bound it breaks, in
// this order: x >= nx -2, y >= ny -3, z >= nz -4, x < 0 -5, y < 0 -6, z < 0 -7.
int labelAt(const VG32& grid, int x, int y, int z);

// On the doubled grid (even coordinate: a voxel centre, odd: the face
// between two voxels), whether the 2x2x2 block of voxels ((b + i) / 2,
// (c + j) / 2, (d + k) / 2) all hold material; false beyond 2n - 2 on any
// axis, negative coordinates included (they compare as large unsigned).
bool isUniformBlock(const VG32& grid, unsigned material, unsigned b, unsigned c, unsigned d);

// 0 below 0, n - 1 from n on.
inline int clampIndex(int i, int n)
{
    return i < 0 ? 0 : i < n ? i : n - 1;
}

// Kernel weights of the smooth surface: centre, face, edge and corner
// neighbour, each summing to 65535 over the 27 neighbours.
std::array<double, 4> smoothingKernel(int kernel);

// The 27-point weighted count of voxels holding label, neighbours beyond the
// grid counted as 0: 0 far from the label, 65535 deep inside it. None
// without a grid.
std::unique_ptr<VolumeField> smoothLabelField(const VG32* grid, unsigned label, const std::array<double, 4>& weights);

}  // namespace tessaro
