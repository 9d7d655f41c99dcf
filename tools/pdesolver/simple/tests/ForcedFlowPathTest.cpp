// Whether the pore space lets the force drive a flow: paths that close only
// across periodic sides, and pockets closed by walls or by a closed side.
#include "tools/pdesolver/simple/ForcedFlowPath.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro::pdesolver {
namespace {

constexpr int kNx = 6, kNy = 4, kNz = 5;

TEST(ForcedFlowPathTest, FindsPathsThatTheForceDrivesAround)
{
    using Pore = std::function<bool(int, int, int)>;
    const auto all = [](int, int, int) { return true; };
    // A channel at z = 0 that steps one row along y per plane along x, so
    // that it closes along x only through the periodic y side.
    const Pore stairs = [](int x, int y, int z) { return z == 0 && (y == x % kNy || y == (x + 1) % kNy); };
    const Pore wallAcrossZ = [](int, int, int z) { return z != 2; };
    const Pore wallAcrossX = [](int x, int, int) { return x != 3; };
    const Pore rowAlongY = [](int x, int, int z) { return x == 1 && z == 1; };
    // A U-shaped pocket: it rises along z and comes back, winding nowhere.
    const Pore pocket = [](int x, int y, int z) { return y == 1 && (x == 1 || x == 3 || z == 3) && x >= 1 && x <= 3 && z >= 1 && z <= 3; };
    const std::array<bool, 3> open{true, true, true};
    const std::array<bool, 3> yClosed{true, false, true};
    struct Case
    {
        const char* name;
        Pore pore;
        std::array<bool, 3> periodic;
        std::array<bool, 3> forced;
        bool path;
    };
    const Case cases[] = {
        {"open along z", all, open, {false, false, true}, true},
        {"open along x", all, open, {true, false, false}, true},
        {"open, every side closed", all, {false, false, false}, {true, true, true}, false},
        {"wall across z, force along z", wallAcrossZ, open, {false, false, true}, false},
        {"wall across z, force along x", wallAcrossZ, open, {true, false, false}, true},
        {"wall across x, force along x", wallAcrossX, open, {true, false, false}, false},
        {"wall across x, tilted force", wallAcrossX, open, {true, false, true}, true},
        {"stairs, force along x", stairs, open, {true, false, false}, true},
        {"stairs, force along z", stairs, open, {false, false, true}, false},
        {"stairs, y closed", stairs, yClosed, {true, false, false}, false},
        {"row along y", rowAlongY, open, {false, true, false}, true},
        {"row along y, y closed", rowAlongY, yClosed, {false, true, false}, false},
        {"pocket", pocket, open, {true, true, true}, false},
        {"solid", [](int, int, int) { return false; }, open, {true, true, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> structure(std::size_t(kNx) * kNy * kNz);
        for (int z = 0; z < kNz; ++z)
            for (int y = 0; y < kNy; ++y)
                for (int x = 0; x < kNx; ++x)
                    structure[std::size_t(x + kNx * (y + kNy * z))] = c.pore(x, y, z) ? 0 : 1;
        EXPECT_EQ(forcedFlowPathExists(structure.data(), kNx, kNy, kNz, c.periodic, c.forced), c.path);
    }
}

}  // namespace
}  // namespace tessaro::pdesolver
