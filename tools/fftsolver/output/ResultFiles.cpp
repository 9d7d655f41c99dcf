/*
 * Converts the extents of a deformed box to the structure's resolution.
 */
#include "tools/fftsolver/output/ResultFiles.h"

namespace tessaro::fft {

std::array<std::uint64_t, 3> deformedOutputGrid(const std::array<std::uint64_t, 3>& deformed,
                                                const std::array<std::uint64_t, 3>& structure,
                                                const std::array<std::uint64_t, 3>& solver)
{
    std::array<std::uint64_t, 3> out{};
    // Dividing first would lose more: 7 · 5 / 2 gives 17, 7 · (5 / 2) gives 14.
    for (int a = 0; a < 3; ++a)
        out[a] = deformed[a] * structure[a] / solver[a];
    return out;
}

}  // namespace tessaro::fft
