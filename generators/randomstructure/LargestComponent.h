#pragma once

#include <cstdint>

namespace tessaro {

class VG;

// Keeps only the largest face-connected solid component of a generation
// grid: every non-zero value counts as solid, whatever its generator bits,
// and the periodic axes join opposite faces. Every other solid voxel becomes
// 0 and the grid's statistics are recounted. On equal volumes the first
// component found wins. Returns the kept volume in voxels (0 for an all-pore
// grid, which stays as it is).
std::uint64_t keepLargestGridComponent(VG& grid, bool periodicX, bool periodicY, bool periodicZ);

} // namespace tessaro
