#pragma once

#include "core/testsupport/TestDir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tessaro::pdesolver::testing {

// A structure file: magic, a skipped word, the sizes, then per (x, y) column
// one run-length pair per z value.
inline void writeTstFile(const std::filesystem::path& path, int nx, int ny, int nz,
                         const std::function<int(int, int, int)>& material)
{
    std::string bytes = "tst1";
    auto word = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    word(0);
    word(std::uint32_t(nx));
    word(std::uint32_t(ny));
    word(std::uint32_t(nz));
    for (int x = 0; x < nx; ++x)
        for (int y = 0; y < ny; ++y)
            for (int z = 0; z < nz; ++z) {
                bytes.push_back(1);
                bytes.push_back(static_cast<char>(material(x, y, z)));
            }
    tessaro::testing::writeFile(path, bytes);
}

} // namespace tessaro::pdesolver::testing
