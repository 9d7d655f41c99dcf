// Whether the distributed pore space lets the force drive a flow: structures
// whose paths close only across the slab ring or a periodic side, and
// pockets closed by walls or by a closed side.

#include "tools/pdesolver/mpi/simple/ForcedFlowPath.h"

#include "tools/pdesolver/mpi/core/SlabPartition.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace tessaro::pdesolver::mpi {
namespace {

constexpr int kNx = 6, kNy = 4, kNz = 5;

TEST(ForcedFlowPathTest, FindsPathsThatTheForceDrivesAround)
{
    using Pore = std::function<bool(int, int, int)>;
    const auto all = [](int, int, int) { return true; };
    // A channel at z = 0 that steps one row along y per plane along x, so
    // that it closes along x through the slab ring and the periodic y side.
    const Pore stairs = [](int x, int y, int z) { return z == 0 && (y == x % kNy || y == (x + 1) % kNy); };
    const Pore wallAcrossZ = [](int, int, int z) { return z != 2; };
    const Pore wallAcrossX = [](int x, int, int) { return x != 3; };
    // Pore rows along y at x = 1, z = 1 only.
    const Pore rowAlongY = [](int x, int, int z) { return x == 1 && z == 1; };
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
        {"wall across z, force along z", wallAcrossZ, open, {false, false, true}, false},
        {"wall across z, force along x", wallAcrossZ, open, {true, false, false}, true},
        {"wall across x, force along x", wallAcrossX, open, {true, false, false}, false},
        {"wall across x, tilted force", wallAcrossX, open, {true, false, true}, true},
        {"stairs, force along x", stairs, open, {true, false, false}, true},
        {"stairs, force along z", stairs, open, {false, false, true}, false},
        {"stairs, y closed", stairs, yClosed, {true, false, false}, false},
        {"row along y", rowAlongY, open, {false, true, false}, true},
        {"row along y, y closed", rowAlongY, yClosed, {false, true, false}, false},
        {"solid", [](int, int, int) { return false; }, open, {true, true, true}, false},
    };
    const bool several = worldSize() > 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverlapVolumeB grid(kNx, kNy, kNz, several ? 2 : 0, several ? 1 : 0);
        for (std::uint64_t i = 0; i < grid.ownPlanes(); ++i)
            for (int j = 0; j < kNy; ++j)
                for (int k = 0; k < kNz; ++k)
                    *grid.at(grid.lowerOverlap() + i, j, k) =
                        c.pore(static_cast<int>(grid.firstPlane() + i), j, k) ? 0 : 1;
        EXPECT_EQ(forcedFlowPathExists(grid, c.periodic, c.forced), c.path);
    }
}

} // namespace
} // namespace tessaro::pdesolver::mpi
