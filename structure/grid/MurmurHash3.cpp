/*
 * Hashes a byte buffer without keeping state; assembling each block from single bytes makes the
 * result independent of host byte order and buffer alignment.
 */
#include "structure/grid/MurmurHash3.h"

namespace tessaro {

namespace {

// r must lie in 1 .. 31, since 0 would shift by 32, which is undefined.
constexpr std::uint32_t rotl(std::uint32_t v, int r) { return (v << r) | (v >> (32 - r)); }

}  // namespace

std::uint32_t murmurHash3x86_32(const void* bytes, std::size_t length, std::uint32_t seed)
{
    constexpr std::uint32_t c1 = 0xcc9e2d51u;
    constexpr std::uint32_t c2 = 0x1b873593u;
    const auto* p = static_cast<const unsigned char*>(bytes);
    const std::size_t blocks = length / 4;
    std::uint32_t h = seed;

    for (std::size_t i = 0; i < blocks; ++i, p += 4) {
        std::uint32_t k = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                          std::uint32_t(p[3]) << 24;
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
        h = rotl(h, 13);
        h = h * 5 + 0xe6546b64u;
    }

    std::uint32_t k = 0;
    // p now stands behind the last full block. Cases fall through so that a tail of 3 gathers
    // bytes 2, 1 and 0 before mixing once; a tail of 0 skips this.
    switch (length & 3) {
    case 3:
        k ^= std::uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= std::uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= p[0];
        k *= c1;
        k = rotl(k, 15);
        k *= c2;
        h ^= k;
    }

    // The length enters modulo 2^32, as in the 32-bit reference form.
    h ^= static_cast<std::uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace tessaro
