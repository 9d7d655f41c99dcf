#pragma once

#include <cstdint>
#include <vector>

namespace tessaro::pdesolver::mpi {

// The one partition rule of the MPI build, for the x-planes of a slab field
// and the entries of a distributed vector alike: processCount + 1 starts from
// 0 to n, n / P entries per process and one more for the first n mod P
// processes (n = 10 on 4 processes: 0, 3, 6, 8, 10). With more processes than
// entries the last processes hold none.
std::vector<std::uint64_t> partitionBounds(std::uint64_t n, int processCount);

// partitionBounds over the processes of MPI_COMM_WORLD, into offsets.
void computeOffsets(std::uint64_t n, std::vector<std::uint64_t>& offsets);

// The process holding entry index: the r with bounds[r] <= index <
// bounds[r + 1]; 0 when no process holds it.
int ownerOf(const std::vector<std::uint64_t>& bounds, std::uint64_t index);

int worldRank();
int worldSize();

} // namespace tessaro::pdesolver::mpi
