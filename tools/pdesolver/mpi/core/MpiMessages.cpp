/*
 * Moves byte blocks of 64-bit length through MPI calls whose count is an int, by looping over
 * pieces until all bytes are done. Both ends must pass the same length and maxChunk, since nothing
 * about the cutting is transmitted.
 */
#include "tools/pdesolver/mpi/core/MpiMessages.h"

#include <mpi.h>

#include <algorithm>
#include <cassert>

namespace tessaro::pdesolver::mpi {

namespace {

int pieceLength(std::uint64_t remaining, std::uint64_t maxChunk)
{
    assert(maxChunk > 0 && maxChunk <= maxMessageBytes);
    return static_cast<int>(std::min(remaining, maxChunk));
}

} // namespace

void sendBytes(const void* data, std::uint64_t bytes, int destination, int tag, std::uint64_t maxChunk)
{
    const auto* p = static_cast<const unsigned char*>(data);
    // Zero bytes send no message at all, and the matching receive does not wait for one either.
    for (std::uint64_t done = 0; done < bytes;) {
        const int n = pieceLength(bytes - done, maxChunk);
        MPI_Send(p + done, n, MPI_UNSIGNED_CHAR, destination, tag, MPI_COMM_WORLD);
        done += static_cast<std::uint64_t>(n);
    }
}

void receiveBytes(void* data, std::uint64_t bytes, int source, int tag, std::uint64_t maxChunk)
{
    auto* p = static_cast<unsigned char*>(data);
    for (std::uint64_t done = 0; done < bytes;) {
        const int n = pieceLength(bytes - done, maxChunk);
        MPI_Recv(p + done, n, MPI_UNSIGNED_CHAR, source, tag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        done += static_cast<std::uint64_t>(n);
    }
}

void broadcastBytes(void* data, std::uint64_t bytes, int root, std::uint64_t maxChunk)
{
    auto* p = static_cast<unsigned char*>(data);
    for (std::uint64_t done = 0; done < bytes;) {
        const int n = pieceLength(bytes - done, maxChunk);
        MPI_Bcast(p + done, n, MPI_UNSIGNED_CHAR, root, MPI_COMM_WORLD);
        done += static_cast<std::uint64_t>(n);
    }
}

} // namespace tessaro::pdesolver::mpi
