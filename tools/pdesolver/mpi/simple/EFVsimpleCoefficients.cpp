// Fixed momentum coefficients of the distributed SIMPLE solver: cell flags,
// coupling masks, wall terms, base and main coefficients and the initial
// residual, over the own slab.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "tools/pdesolver/mpi/simple/SlabStep.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tessaro::pdesolver::mpi {

namespace {

// Bits 0 and 1 of type are the two sides of one cross axis, bits 2 and 3 those of the other, and
// each set bit adds its axis's term once. For type = 7 the result is 2 · first + 1 · second; type
// = 0 adds nothing.
double wallTerms(unsigned type, double first, double second)
{
    return std::popcount(type & 3U) * first + std::popcount((type >> 2) & 3U) * second;
}

} // namespace

// The bit pairs follow the order of cross in the second prepareCoefficients: y then z for u, x
// then z for v, x then y for w. Changing one order without the other would give a wall the spacing
// of the wrong axis.
double EFVsimple::wallCoefficientU(unsigned type) const
{
    return wallTerms(type, flatFactorY * slipFactorY / hy2, flatFactorZ * slipFactorZ / hz2);
}

double EFVsimple::wallCoefficientV(unsigned type) const
{
    return wallTerms(type, flatFactorX * slipFactorX / hx2, flatFactorZ * slipFactorZ / hz2);
}

double EFVsimple::wallCoefficientW(unsigned type) const
{
    return wallTerms(type, flatFactorX * slipFactorX / hx2, flatFactorY * slipFactorY / hy2);
}

// Must run before both prepareCoefficients, which write through the pointers set here.
void EFVsimple::allocateCoefficientFields(const std::array<std::shared_ptr<OverlapVolumeD>, 3>& inversePermeability)
{
    auto bytes = [this] { return std::make_unique<OverlapVolumeB>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth); };
    auto doubles = [this] { return std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth); };
    pCorrection = doubles();
    cellFlags = bytes();
    couplingMaskU = bytes();
    couplingMaskV = bytes();
    couplingMaskW = bytes();
    // The pointer doubles as a switch: the first prepareCoefficients marks cells when it is set
    // and brinkman holds.
    if (hasForchheimer)
        forchheimerCells = bytes();
    // Under brinkman the main coefficients are the passed volumes themselves, not copies. The
    // diagonal, wall and convection terms are later written into them, so a holder of the same
    // pointers no longer finds the values it handed over.
    if (brinkman) {
        mainCoeffU = inversePermeability[0];
        mainCoeffV = inversePermeability[1];
        mainCoeffW = inversePermeability[2];
    } else {
        mainCoeffU = doubles();
        mainCoeffV = doubles();
        mainCoeffW = doubles();
    }
    if (isSimplec) {
        simplecDU = doubles();
        simplecDV = doubles();
        simplecDW = doubles();
    }
    // The fixed part of the main coefficients, from which every sweep
    // rebuilds them. Its own volumes only where the main coefficient moves
    // away from it: convection, or the Forchheimer drag. Otherwise the two
    // agree but at the fixed inlet and symmetric rows, whose main coefficient
    // 1 no sweep reads back, so the fixed part shares the main volumes: three
    // volumes less, as the memory estimate counts them.
    {
        const std::shared_ptr<OverlapVolumeD> mains[3] = {mainCoeffU, mainCoeffV, mainCoeffW};
        std::shared_ptr<OverlapVolumeD>* bases[3] = {&baseCoeffU, &baseCoeffV, &baseCoeffW};
        const bool ownBase = navierStokes || (brinkman && hasForchheimer);
        for (int c = 0; c < 3; ++c) {
            // From here base and main are one volume, and a write through either pointer shows in
            // both.
            if (!ownBase) {
                *bases[c] = mains[c];
                continue;
            }
            *bases[c] = doubles();
            // The diagonal is not in the main coefficients yet. Faces the second
            // prepareCoefficients visits get their base overwritten with the finished fixed part;
            // the faces it skips keep this copy.
            std::copy(mains[c]->data(), mains[c]->data() + mains[c]->localCount(), (*bases[c])->data());
        }
        if (isSimplec && navierStokes) {
            simplecBaseU = doubles();
            simplecBaseV = doubles();
            simplecBaseW = doubles();
        }
    }
}

// Turns own cells with six solid neighbours solid in grid itself, then adds the diffusion diagonal
// to the main coefficients. Run it once per allocation, as a second call would add the diagonal
// again, and before the other overload, which builds on both results. With several processes the
// overlap planes of grid next to the slab must already be filled.
void EFVsimple::prepareCoefficients(OverlapVolumeB& grid)
{
    const bool useForchheimer = brinkman && forchheimerCells;
    if (useForchheimer)
        std::fill(forchheimerCells->data(), forchheimerCells->data() + forchheimerCells->localCount(), 0);

    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    const bool closed[3] = {symmetricX || vinPoutX, symmetricY || vinPoutY, symmetricZ || vinPoutZ};
    const std::uint64_t shift = grid.lowerOverlap();
    const std::uint64_t own = grid.ownPlanes();
    for (std::uint64_t i = 0; i < own; ++i) {
        const std::uint64_t x = slabFirst + i;
        // Plane index in grid, whose overlap may differ from that of the coefficient volumes;
        // those are indexed with lowerOverlapWidth + i instead.
        const std::uint64_t l = shift + i;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const std::array<std::uint64_t, 3> c{x, j, k};
                // A neighbour beyond a closed end counts as solid.
                auto solidAt = [&](int a, int dir) {
                    const std::uint64_t n = size[static_cast<std::size_t>(a)];
                    const std::uint64_t ca = c[static_cast<std::size_t>(a)];
                    // Tested before any lookup, so the wrapping below serves open ends. With n = 8
                    // an open axis steps from 7 to 0 and from 0 to 7; adding n - 1 rather than
                    // subtracting 1 keeps the unsigned coordinate from underflowing.
                    if (closed[a] && ((dir > 0 && ca + 1 == n) || (dir < 0 && ca == 0)))
                        return true;
                    if (a == 0) {
                        std::uint64_t ln = dir > 0 ? l + 1 : l - 1;
                        if (processCount == 1)
                            ln = dir > 0 ? (x + 1) % nx : (x + nx - 1) % nx;
                        return *grid.at(ln, j, k) != 0;
                    }
                    if (a == 1)
                        return *grid.at(l, dir > 0 ? (j + 1) % ny : (j + ny - 1) % ny, k) != 0;
                    return *grid.at(l, j, dir > 0 ? (k + 1) % nz : (k + nz - 1) % nz) != 0;
                };
                bool enclosed = true;
                for (int a = 0; a < 3 && enclosed; ++a)
                    enclosed = solidAt(a, 1) && solidAt(a, -1);
                // Changing grid during the scan alters no later result: the neighbours of an
                // enclosed cell are already solid or lie beyond a closed end, so no pore cell
                // loses an open side.
                if (enclosed)
                    *grid.at(l, j, k) = 1;
                if (useForchheimer) {
                    const std::uint64_t P = mainCoeffU->index(lowerOverlapWidth + i, j, k);
                    // Has to be tested before the diagonal is added below, since afterwards a cell
                    // whose three values were zero would pass as well.
                    if ((*mainCoeffU)[P] > 0.0 && (*mainCoeffV)[P] > 0.0 && (*mainCoeffW)[P] > 0.0)
                        (*forchheimerCells)[P] = 1;
                }
            }
    }

    // Each axis gives 2 / h², one share per side, and a flat axis takes its part out again: 6 when
    // hx2, hy2 and hz2 are 1, and 4 if z is flat.
    double diagonal = 2.0 / hx2 + 2.0 / hy2 + 2.0 / hz2;
    const int flat[3] = {flatX, flatY, flatZ};
    const double h2[3] = {hx2, hy2, hz2};
    for (int d = 0; d < 3; ++d)
        if (flat[d])
            diagonal += -2.0 / h2[d];
    // The three pointers must be distinct volumes; one used for two components would receive the
    // diagonal twice.
    for (OverlapVolumeD* m : {mainCoeffU.get(), mainCoeffV.get(), mainCoeffW.get()})
        for (std::uint64_t e = 0; e < m->localCount(); ++e)
            (*m)[e] += diagonal;
}

// For each pore cell, sets the flags, then for each component the mask, fixed and main coefficient
// and residual of the face between the cell and its lower neighbour. It reads neighbours in grid,
// the velocities and the pressure, so their overlap planes must be current when there are several
// processes.
EFVsimple::CoefficientSums EFVsimple::prepareCoefficients(const OverlapVolumeB& grid,
                                                          const std::array<double, 3>& sources)
{
    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    const bool symmetric[3] = {symmetricX, symmetricY, symmetricZ};
    const bool vinPout[3] = {vinPoutX, vinPoutY, vinPoutZ};
    const bool closed[3] = {symmetric[0] || vinPout[0], symmetric[1] || vinPout[1], symmetric[2] || vinPout[2]};
    const bool flat[3] = {flatX != 0, flatY != 0, flatZ != 0};
    const double h[3] = {hx, hy, hz};
    const double h2[3] = {hx2, hy2, hz2};
    // Translates a plane index of the fields into one of grid. With a grid overlap of 2 and a
    // field overlap of 1 the shift is 1, and field plane 1 is read at grid plane 2.
    const std::int64_t gridShift = static_cast<std::int64_t>(grid.lowerOverlap() - lowerOverlapWidth);
    const OverlapVolumeD* phi[3] = {u.get(), v.get(), w.get()};
    OverlapVolumeB* masks[3] = {couplingMaskU.get(), couplingMaskV.get(), couplingMaskW.get()};
    OverlapVolumeD* mains[3] = {mainCoeffU.get(), mainCoeffV.get(), mainCoeffW.get()};
    OverlapVolumeD* bases[3] = {baseCoeffU.get(), baseCoeffV.get(), baseCoeffW.get()};

    const SlabStepper stepper{size, {closed[0], closed[1], closed[2]}, processCount == 1};
    // The lower cell's side neighbours (of the masks, the walls and the start
    // convection) step periodically, across a closed end too.
    const SlabStepper periodic{size, {false, false, false}, processCount == 1};
    auto step = [&](const SlabCell& q, int a, int dir) { return stepper.step(q, a, dir); };
    auto pore = [&](const SlabCell& q) {
        return *grid.at(static_cast<std::uint64_t>(q.l + gridShift), q.j, q.k) == 0;
    };
    auto index = [&](const SlabCell& q) { return u->index(static_cast<std::uint64_t>(q.l), q.j, q.k); };
    auto coordinate = [](const SlabCell& q, int a) { return SlabStepper::coordinate(q, a); };

    // The Stokes equations carry no convection.
    auto convection = [&](double U, double s, double hf, double& a, double& flux) {
        // Zeroed first, so without navierStokes each face adds nothing and the main coefficient
        // stays equal to its fixed part.
        a = flux = 0.0;
        if (navierStokes)
            faceConvection(U, s, hf, numericalViscosity, powerLaw != 0, a, flux);
    };

    CoefficientSums sums;
    const std::uint64_t own = u->ownPlanes();
    for (std::uint64_t i = 0; i < own; ++i)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                // Carries both the local plane, for indexing, and the global x, for recognising
                // the ends of the domain.
                const SlabCell P{static_cast<std::int64_t>(lowerOverlapWidth + i), j, k, slabFirst + i};
                if (!pore(P))
                    continue;
                ++sums.poreCells;
                const std::uint64_t iP = index(P);

                // Neighbours E, W, N, S, T, B after replacement.
                const SlabCell nb[6] = {step(P, 0, 1), step(P, 0, -1), step(P, 1, 1),
                                    step(P, 1, -1), step(P, 2, 1), step(P, 2, -1)};
                // Bit order is that of nb. Open neighbours E and T alone give 1 + 16 = 17; a flat
                // axis leaves both its bits clear.
                unsigned flags = 0;
                for (int b = 0; b < 6; ++b)
                    if (pore(nb[b]) && !flat[b / 2])
                        flags |= 1U << b;
                (*cellFlags)[iP] = static_cast<std::uint8_t>(flags);

                // Component c sits on the face between P and M, the cell below along its own axis.
                // When M is solid the face is skipped: its mask is not written and its main
                // coefficient keeps just the diagonal and whatever it started from.
                for (int c = 0; c < 3; ++c) {
                    const int a = c;
                    const int cross[2] = {c == 0 ? 1 : 0, c == 2 ? 1 : 2};
                    const SlabCell M = nb[2 * a + 1];
                    if (!pore(M))
                        continue;
                    const SlabCell Pa = nb[2 * a];

                    // Bits 0 and 1 are the plus and minus side along the own axis, bits 2 and 3
                    // the first cross axis, bits 4 and 5 the second. A face coupled on every side
                    // has 63.
                    unsigned mask = 0;
                    if (pore(Pa))
                        mask |= 1U;
                    const bool firstOwn = coordinate(P, a) == 0;
                    bool beyondPore = false;
                    // The inlet face counts the side below as open without a lookup, while a
                    // mirror face takes the answer of its image, the plus side.
                    if (firstOwn && vinPout[a])
                        beyondPore = true;
                    else if (firstOwn && symmetric[a])
                        beyondPore = pore(Pa);
                    else
                        // Beside a closed end the face below is the held
                        // inlet or mirror face: the cell below it is M itself,
                        // not the far end of the domain, whose voxel says
                        // nothing about that face.
                        beyondPore = pore(step(M, a, -1));
                    if (beyondPore)
                        mask |= 2U;
                    unsigned wall = 0;
                    for (int t = 0; t < 2; ++t) {
                        const int b = cross[t];
                        for (int side = 0; side < 2; ++side) {
                            const int dir = side == 0 ? 1 : -1;
                            const bool pP = pore(step(P, b, dir));
                            // A diagonal neighbour: it wraps even across a closed end.
                            const bool pM = pore(periodic.step(M, b, dir));
                            // This test and the wall test below are exact opposites, so each side
                            // is either coupled or a wall. With pP open and pM solid, solveCorner
                            // makes the side a wall; otherwise it stays coupled.
                            if (solveCorner ? (pP && pM) : (pP || pM))
                                mask |= 1U << (2 + 2 * t + side);
                            if (solveCorner ? (!pP || !pM) : (!pP && !pM))
                                wall |= 1U << (2 * t + side);
                        }
                    }
                    for (int t = 0; t < 3; ++t) {
                        // Pair of axis: own first, then the cross directions.
                        const int axis = t == 0 ? a : cross[t - 1];
                        // Clears both bits of the pair: a flat second cross axis removes 48 and
                        // turns 63 into 15. The wall bits are left as they are.
                        if (flat[axis])
                            mask &= ~(3U << (2 * t));
                    }
                    (*masks[c])[iP] = static_cast<std::uint8_t>(mask);

                    double term = c == 0 ? wallCoefficientU(wall) : c == 1 ? wallCoefficientV(wall) : wallCoefficientW(wall);
                    for (int b : cross) {
                        const bool first = coordinate(P, b) == 0;
                        const bool last = coordinate(P, b) + 1 == size[static_cast<std::size_t>(b)];
                        // A mirrored neighbour equals the cell's own value, so its 1 / h² share of
                        // the diagonal cancels. In a domain one cell wide both ends apply and 2 /
                        // h² goes.
                        if (symmetric[b]) {
                            if (first)
                                term -= 1.0 / h2[b];
                            if (last)
                                term -= 1.0 / h2[b];
                        }
                        // The last end acts like a mirror. The first adds a share, as if the cell
                        // outside held the negated value, which makes the velocity along the inlet
                        // plane zero on it.
                        if (vinPout[b]) {
                            if (first)
                                term += 1.0 / h2[b];
                            if (last)
                                term -= 1.0 / h2[b];
                        }
                    }
                    OverlapVolumeD& main = *mains[c];
                    main[iP] += term;
                    // Stored before the convective part is added, so the base keeps the fixed
                    // terms alone. Where base and main share a volume this assigns the value to
                    // itself.
                    if (bases[c])
                        (*bases[c])[iP] = main[iP];
                    const double base = main[iP];

                    // Faces: own plus, own minus, then plus and minus of each
                    // cross direction; the own component across each face.
                    const OverlapVolumeD& own_ = *phi[c];
                    const double phiP = own_[iP];
                    double faceVelocity[6];
                    double faceLength[6];
                    double across[6];
                    // Velocities live on lower faces, so the mean of two successive ones is the
                    // velocity at the cell centre between them, which is a boundary of this face's
                    // control volume.
                    faceVelocity[0] = (own_[index(Pa)] + phiP) / 2;
                    faceVelocity[1] = (own_[index(M)] + phiP) / 2;
                    faceLength[0] = faceLength[1] = h[a];
                    across[0] = own_[index(Pa)];
                    across[1] = own_[index(M)];
                    for (int t = 0; t < 2; ++t) {
                        const int b = cross[t];
                        const OverlapVolumeD& crossPhi = *phi[b];
                        const SlabCell Pb = step(P, b, 1);
                        const SlabCell Mb = periodic.step(M, b, 1);
                        // The plus side lies on the lower faces of the cells above P and M, the
                        // minus side on those of P and M themselves. Averaging the pair gives the
                        // cross velocity at the middle of the control volume's side.
                        faceVelocity[2 + 2 * t] = (crossPhi[index(Pb)] + crossPhi[index(Mb)]) / 2;
                        faceVelocity[3 + 2 * t] = (crossPhi[iP] + crossPhi[index(M)]) / 2;
                        faceLength[2 + 2 * t] = faceLength[3 + 2 * t] = h[b];
                        across[2 + 2 * t] = own_[index(Pb)];
                        across[3 + 2 * t] = own_[index(step(P, b, -1))];
                    }
                    double convective = 0.0;
                    double netFlux = 0.0;
                    double neighbours = 0.0;
                    for (int f = 0; f < 6; ++f) {
                        // Even faces point along their axis and odd ones against it, so netFlux is
                        // outflow minus inflow over the six faces.
                        const double s = f % 2 == 0 ? 1.0 : -1.0;
                        double af = 0.0;
                        double flux = 0.0;
                        convection(faceVelocity[f], s, faceLength[f], af, flux);
                        convective += af;
                        netFlux += s * flux;
                        neighbours += af * across[f];
                    }
                    // Built from base rather than added to main, as the sweeps do when they
                    // rebuild it.
                    main[iP] = base + convective + netFlux;

                    double diffusion = 0.0;
                    // The mask decides which neighbours diffuse. Faces 0 and 1 use the own
                    // spacing; (f - 2) / 2 maps 2 and 3 to cross[0], 4 and 5 to cross[1].
                    for (int f = 0; f < 6; ++f)
                        if (mask & (1U << f))
                            diffusion += across[f] / (f < 2 ? h2[a] : h2[cross[(f - 2) / 2]]);
                    // A flat z has no z pair in the sum to move into the line.
                    if (useTDMA && !flat[2]) {
                        const OverlapVolumeD& q = *phi[c];
                        diffusion -= (q[index(nb[4])] + q[index(nb[5])]) / hz2;
                    }
                    // Positive when pressure falls from M to P: 3 and 1 with a spacing of 0.5 give
                    // 4.
                    const double pressureTerm = ((*p)[index(M)] - (*p)[iP]) / h[a];
                    const double source = sources[static_cast<std::size_t>(c)];
                    double r = pressureTerm + diffusion + neighbours + source - main[iP] * phiP;
                    // The velocity on the inlet face is held, so its equation does not count as
                    // unsolved. Its source still enters sourceSquares below.
                    if (vinPout[a] && firstOwn)
                        r = 0.0;
                    sums.residualSquares += r * r;
                    sums.sourceSquares += source * source;
                }
            }
    // Sums over the own planes of this process; totals for the whole domain need them added over
    // the processes.
    return sums;
}

} // namespace tessaro::pdesolver::mpi
