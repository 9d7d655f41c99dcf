#pragma once

#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <string>

namespace tessaro::pdesolver {
class SolverRun;
}

namespace tessaro::pdesolver::mpi {

// A flow-resistivity container (".tfr") into the three cell volumes (x, y,
// z component) of the own slabs, with the serial reader's checks and
// conversion: rank 0 reads the header and then one z layer at a time, every
// process receives the layer and converts the voxels of its own planes (and
// their mirror copies), making a voxel with resistance pore except on a wall
// layer. The structure's overlaps are exchanged afterwards. A container that
// does not open or ends early ends every process through mpiCheckError; a
// header that does not fit the run is fatal on every process. Collective.
void loadResistivityContainer(const SolverRun& run, const std::string& fileName, OverlapVolumeB& structure,
                              const std::array<OverlapVolumeD*, 3>& cells);

} // namespace tessaro::pdesolver::mpi
