#pragma once

#include <cstdint>

namespace tessaro::pdesolver::mpi {

// Byte messages on MPI_COMM_WORLD of any length. MPI counts are 32-bit, so a
// message longer than maxChunk bytes travels as consecutive pieces of at most
// maxChunk bytes with the same tag; both sides cut it alike, so every piece
// meets its partner and a count never wraps. A plane of the slab fields
// reaches 2 GB at about 16000 × 16000 doubles.
inline constexpr std::uint64_t maxMessageBytes = std::uint64_t(1) << 30;

void sendBytes(const void* data, std::uint64_t bytes, int destination, int tag,
               std::uint64_t maxChunk = maxMessageBytes);
void receiveBytes(void* data, std::uint64_t bytes, int source, int tag,
                  std::uint64_t maxChunk = maxMessageBytes);
void broadcastBytes(void* data, std::uint64_t bytes, int root, std::uint64_t maxChunk = maxMessageBytes);

} // namespace tessaro::pdesolver::mpi
