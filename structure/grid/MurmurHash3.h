#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaro {

// MurmurHash3 in its x86 32-bit form: blocks of four bytes read little-endian,
// the tail of up to three bytes, then the final avalanche.
std::uint32_t murmurHash3x86_32(const void* bytes, std::size_t length, std::uint32_t seed);

}  // namespace tessaro
