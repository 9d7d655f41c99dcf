#pragma once

#include "core/testsupport/TestDir.h"

#include <cstdint>
#include <string>

namespace tessaro::Ramix::testing {

// A structure file as far as the extents reader looks: an 8-byte mark and
// three little-endian 32-bit counts.
inline void writeTstHeader(const std::string& path, std::uint32_t nx, std::uint32_t ny, std::uint32_t nz)
{
    std::string bytes = "TST-Mark";
    for (const std::uint32_t n : {nx, ny, nz}) {
        for (int k = 0; k < 4; ++k) {
            bytes += static_cast<char>((n >> (8 * k)) & 0xff);
        }
    }
    tessaro::testing::writeFile(path, bytes);
}

}  // namespace tessaro::Ramix::testing
