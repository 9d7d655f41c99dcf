#pragma once

// Moving a block-distributed jump vector to and from rank 0 (restart files
// and the writers of the explicit-jump solvers), and the size lines of their
// estimates.

#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/DVector.h"
#include "core/TSTufLib/TufFile.h"

#include <mpi.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

// Counts and displacements for MPI_Gatherv and MPI_Scatterv; a vector beyond
// an int count is refused on every process alike.
inline void jumpBlockCounts(const std::vector<std::uint64_t>& offsets, std::vector<int>& counts,
                            std::vector<int>& displacements)
{
    const std::size_t P = offsets.size() - 1;
    counts.assign(P, 0);
    displacements.assign(P, 0);
    if (offsets.back() > static_cast<std::uint64_t>(INT_MAX))
        failOnEveryRank(worldRank(), "Error in solver: %llu jumps are too many to gather on one process\n",
                        static_cast<unsigned long long>(offsets.back()));
    for (std::size_t r = 0; r < P; ++r) {
        counts[r] = static_cast<int>(offsets[r + 1] - offsets[r]);
        displacements[r] = static_cast<int>(offsets[r]);
    }
}

// Rank 0 gets the whole vector in global order into target; elsewhere target
// is not used. Collective.
inline void gatherJumpsToRoot(const DVector& x, double* target)
{
    std::vector<int> counts, displacements;
    jumpBlockCounts(x.offsets(), counts, displacements);
    MPI_Gatherv(x.data(), static_cast<int>(x.localCount()), MPI_DOUBLE, target, counts.data(),
                displacements.data(), MPI_DOUBLE, 0, MPI_COMM_WORLD);
}

// Every process takes its block of rank 0's whole vector. Collective.
inline void scatterJumpsFromRoot(const double* source, DVector& x)
{
    std::vector<int> counts, displacements;
    jumpBlockCounts(x.offsets(), counts, displacements);
    MPI_Scatterv(source, counts.data(), displacements.data(), MPI_DOUBLE, x.data(),
                 static_cast<int>(x.localCount()), MPI_DOUBLE, 0, MPI_COMM_WORLD);
}

// Whether rank 0 sees a TUF container under name; the same on every process.
inline bool fileIsContainerOnRoot(const std::string& name)
{
    int container = worldRank() == 0 && TufFile::isTufFile(name) ? 1 : 0;
    MPI_Bcast(&container, 1, MPI_INT, 0, MPI_COMM_WORLD);
    return container == 1;
}

} // namespace tessaro::pdesolver::mpi
