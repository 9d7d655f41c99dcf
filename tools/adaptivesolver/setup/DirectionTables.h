#pragma once

#include <array>
#include <cstdint>

namespace tessaro::Ramix {

// Three components of -1, 0 or +1, kept in a 4-byte slot.
struct DirectionTriple {
    std::int8_t x = 0;
    std::int8_t y = 0;
    std::int8_t z = 0;
    std::int8_t unused = 0;

    bool operator==(const DirectionTriple&) const = default;
};

// Entry 2a is the lower face of axis a, entry 2a + 1 its upper face.
inline constexpr std::array<DirectionTriple, 6> faceDirections{{
    {-1, 0, 0, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 0}}};

}  // namespace tessaro::Ramix
