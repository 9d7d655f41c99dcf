#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>

namespace tessaro::pdesolver::mpi {

// Collective: whether the pore space (structure value 0) of the distributed
// structure holds a closed path that winds around a periodic axis a along
// which the body force pushes (forced[a]). Without one, every pocket of fluid
// is held still by its own pressure (the force is the gradient of a potential
// there): the flow is exactly zero and the permeability 0, a value whose
// relative change never settles. periodic[a] false closes axis a at its
// ends; along x the periodic neighbour of the last plane is the first one,
// across the slab ring.
//
// Cost: one union-find pass over the own planes, with 20 bytes a voxel while
// it runs; rank 0 then joins the two boundary planes of every process, one
// process at a time, in memory of a few planes.
bool forcedFlowPathExists(const OverlapVolumeB& structure, const std::array<bool, 3>& periodic,
                          const std::array<bool, 3>& forced);

} // namespace tessaro::pdesolver::mpi
