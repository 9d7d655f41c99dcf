#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <string>

namespace tessaro::pdesolver::mpi {

// The patch form of the inverse-permeability file into the three cell
// volumes (x, y, z component) of the own slabs: every record whose voxel
// lies in an own plane sets its components there and makes the structure
// voxel pore. The structure's overlaps are exchanged afterwards. The file's
// extents must be the structure's padded extents. Collective.
void loadKinvPatches(const std::string& fileName, OverlapVolumeB& structure,
                     const std::array<OverlapVolumeD*, 3>& cells);

} // namespace tessaro::pdesolver::mpi
