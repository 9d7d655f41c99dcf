#pragma once

#include <string>

namespace tessaro {
class VG;
}

namespace tessaro::tracker {

class Communicator;
class LocalWorld;

// Collective: fills grid with the voxels of the own local world. Rank 0
// decodes the structure file's run-length voxel stream (from byte 20: for
// every x, for every y, one line of NZ voxels along z as (count, value) byte
// pairs) and broadcasts each line; every process keeps the voxels that map
// into its local world. Error on rank 0 for a file that cannot be opened, a
// short read and a line whose runs exceed NZ voxels, each naming the file.
void loadStructureVoxels(VG& grid, const std::string& fileName, const LocalWorld& world, Communicator& comm);

}  // namespace tessaro::tracker
