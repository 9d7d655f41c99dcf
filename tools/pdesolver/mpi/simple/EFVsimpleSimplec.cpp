// The SIMPLEC face denominators of the distributed solver.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/mpi/simple/SlabStep.h"

#include <algorithm>
#include <bit>

namespace tessaro::pdesolver::mpi {

OverlapVolumeD& EFVsimple::correctionCoefficients(int c) const
{
    // The reference is writable although the method is const, and any c other than 0 or 1 selects
    // the w field.
    if (isSimplec)
        return c == 0 ? *simplecDU : c == 1 ? *simplecDV : *simplecDW;
    return c == 0 ? *mainCoeffU : c == 1 ? *mainCoeffV : *mainCoeffW;
}

// Fills the fields that correctionCoefficients returns when isSimplec is set. The results hold for
// this relaxVelocity only, which must not be zero because it divides. Only own planes are
// computed.
void EFVsimple::buildSimplecDenominators(const OverlapVolumeB& grid, double relaxVelocity)
{
    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    const SlabStepper stepper{size,
                              {symmetricX || vinPoutX, symmetricY || vinPoutY, symmetricZ || vinPoutZ},
                              processCount == 1};
    const double h2[3] = {hx2, hy2, hz2};
    // Local plane numbers count from each volume's own overlap. With an overlap of 2 in grid and 1
    // here, field plane 1 is grid plane 2; the signed type also allows a negative shift.
    const std::int64_t gridShift = static_cast<std::int64_t>(grid.lowerOverlap() - lowerOverlapWidth);
    const OverlapVolumeD* bases[3] = {baseCoeffU.get(), baseCoeffV.get(), baseCoeffW.get()};
    const OverlapVolumeB* masks[3] = {couplingMaskU.get(), couplingMaskV.get(), couplingMaskW.get()};
    OverlapVolumeD* den[3] = {simplecDU.get(), simplecDV.get(), simplecDW.get()};
    auto pore = [&](const SlabCell& q) {
        return *grid.at(static_cast<std::uint64_t>(q.l + gridShift), q.j, q.k) == 0;
    };
    const std::uint64_t own = u->ownPlanes();
    for (std::uint64_t i = 0; i < own; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const SlabCell P{static_cast<std::int64_t>(lowerOverlapWidth + i), j, k, slabFirst + i};
                if (!pore(P))
                    continue;
                const std::uint64_t iP = u->index(static_cast<std::uint64_t>(P.l), j, k);
                for (int c = 0; c < 3; ++c) {
                    // An entry belongs to the face between P and its lower neighbour along c. If
                    // either side is solid, the old value stays.
                    if (!pore(stepper.step(P, c, -1)))
                        continue;
                    const double a = (*bases[c])[iP];
                    const int open = std::popcount(static_cast<unsigned>((*masks[c])[iP] & 63U));
                    // With a = 6, six open bits and h2 = 1, a factor of 0.8 gives 7.5 - 6 = 1.5,
                    // which is kept; a factor of 1 gives 0, so a itself is stored.
                    const double d = a / relaxVelocity - static_cast<double>(open) / h2[c];
                    (*den[c])[iP] = d > 1e-8 * a ? d : a;
                }
            }
    if (navierStokes) {
        OverlapVolumeD* statics[3] = {simplecBaseU.get(), simplecBaseV.get(), simplecBaseW.get()};
        // Copies whole fields, including the entries the loop skipped.
        for (int c = 0; c < 3; ++c)
            std::copy(den[c]->data(), den[c]->data() + den[c]->localCount(), statics[c]->data());
    }
}

} // namespace tessaro::pdesolver::mpi
