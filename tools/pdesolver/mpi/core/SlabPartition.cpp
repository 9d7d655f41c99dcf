/*
 * Splits n entries into contiguous blocks, one per process, built as running sums, and finds the
 * block that holds an index. Rank and size come from MPI_COMM_WORLD, so computeOffsets needs MPI
 * to be initialised.
 */
#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <mpi.h>

namespace tessaro::pdesolver::mpi {

std::vector<std::uint64_t> partitionBounds(std::uint64_t n, int processCount)
{
    const auto count = static_cast<std::uint64_t>(processCount);
    std::vector<std::uint64_t> bounds(count + 1, 0);
    for (std::uint64_t r = 0; r < count; ++r)
        bounds[r + 1] = bounds[r] + n / count + (r < n % count ? 1 : 0);
    return bounds;
}

void computeOffsets(std::uint64_t n, std::vector<std::uint64_t>& offsets)
{
    offsets = partitionBounds(n, worldSize());
}

int ownerOf(const std::vector<std::uint64_t>& bounds, std::uint64_t index)
{
    for (std::size_t r = 0; r + 1 < bounds.size(); ++r) {
        // A process without entries has equal bounds and never matches, so the scan passes over
        // it.
        if (bounds[r] <= index && index < bounds[r + 1])
            return static_cast<int>(r);
    }
    return 0;
}

int worldRank()
{
    int rank = 0;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

int worldSize()
{
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

} // namespace tessaro::pdesolver::mpi
