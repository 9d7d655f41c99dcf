/*
 * Decides whether fluid can circulate along a forced axis by joining pore voxels and checking the
 * winding of the loops those joins close.
 */
#include "tools/pdesolver/simple/ForcedFlowPath.h"

#include <memory>
#include <new>

namespace tessaro::pdesolver {

bool forcedFlowPathExists(const std::uint8_t* structure, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz,
                          const std::array<bool, 3>& periodic, const std::array<bool, 3>& forced)
{
    std::unique_ptr<LiftedUnionFind> work;
    try {
        work = std::make_unique<LiftedUnionFind>(nx * ny * nz);
    } catch (const std::bad_alloc&) {
        return true;
    }
    bool found = false;
    const auto consider = [&](const Lift& winding) {
        for (std::size_t a = 0; a < 3; ++a)
            if (forced[a] && winding[a] != 0)
                found = true;
    };
    // The block's planes run along x.
    const auto pore = [&](std::uint64_t i, std::uint64_t j, std::uint64_t k) {
        // The structure runs x fastest while the join numbers its nodes z fastest; this lookup is
        // the place where the two orders meet.
        return structure[i + nx * (j + ny * k)] == 0;
    };
    joinPoreBlock(*work, nx, ny, nz, periodic, pore, consider);
    return found;
}

}  // namespace tessaro::pdesolver
