// The momentum predictor of the distributed SIMPLE solver with convection:
// one point or z-line sweep per component over the own slab.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/simple/SlabStep.h"
#include "tools/pdesolver/simple/StokesRow.h"

#include <cmath>
#include <numbers>

namespace tessaro::pdesolver::mpi {

namespace {

// One assembled momentum row.
struct MomentumRow
{
    bool active = false;
    bool fixedSymmetric = false;
    bool fixedInlet = false;
    double inletValue = 0.0;
    double main = 0.0;       // base + convection, before the Forchheimer term
    double source = 0.0;     // pressure term + body force
    double pressureTerm = 0.0;
    double diffusion = 0.0;  // Dsum
    double boundary[6] = {}; // phi^b in mask order
    double stored[6] = {};   // stored neighbour values in mask order
    double coeff[6] = {};    // a_f in mask order
    double crossMinus[2] = {}; // cross minus-face velocities (Forchheimer speed)
    std::uint64_t index = 0;
    std::uint64_t storedT = 0, storedB = 0; // indices of the z neighbours
};

} // namespace

void EFVsimple::momentumSweep(int c, SweepState& step)
{
    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    const bool symmetric[3] = {symmetricX, symmetricY, symmetricZ};
    const bool vinPout[3] = {vinPoutX, vinPoutY, vinPoutZ};
    const bool flat[3] = {flatX != 0, flatY != 0, flatZ != 0};
    const double h[3] = {hx, hy, hz};
    const double h2[3] = {hx2, hy2, hz2};
    const SlabStepper stepper{size,
                              {symmetric[0] || vinPout[0], symmetric[1] || vinPout[1], symmetric[2] || vinPout[2]},
                              processCount == 1};
    OverlapVolumeD* fields[3] = {u.get(), v.get(), w.get()};
    OverlapVolumeD& phi = *fields[c];
    const OverlapVolumeB& masks = c == 0 ? *couplingMaskU : c == 1 ? *couplingMaskV : *couplingMaskW;
    OverlapVolumeD& main = c == 0 ? *mainCoeffU : c == 1 ? *mainCoeffV : *mainCoeffW;
    const OverlapVolumeD& base = c == 0 ? *baseCoeffU : c == 1 ? *baseCoeffV : *baseCoeffW;
    OverlapVolumeD* residual = step.residual[static_cast<std::size_t>(c)];
    // SIMPLEC with convection: the denominator follows the rebuilt diagonal,
    // d = (a_P - a_base) / alpha + d_static - sum of the convective couplings.
    OverlapVolumeD* denominator = isSimplec && navierStokes ? &correctionCoefficients(c) : nullptr;
    const OverlapVolumeD* staticDenominator =
        denominator == nullptr ? nullptr : c == 0 ? simplecBaseU.get() : c == 1 ? simplecBaseV.get() : simplecBaseW.get();
    auto storeDenominator = [&](const MomentumRow& row, double aP) {
        if (denominator == nullptr)
            return;
        double sumC = 0.0;
        for (double coeff : row.coeff)
            sumC += coeff;
        const double d = (aP - base[row.index]) / step.relaxation + (*staticDenominator)[row.index] - sumC;
        // Not safely positive (strong deceleration at a relaxation near 1):
        // the face takes its SIMPLE coefficient, as in the serial solver.
        (*denominator)[row.index] = d > 1e-8 * aP ? d : aP;
    };
    const int a = c;
    const int cross[2] = {c == 0 ? 1 : 0, c == 2 ? 1 : 2};
    const unsigned rowBit = c == 0 ? 2U : c == 1 ? 8U : 32U;
    const double zx = flowAngleZX / 180.0 * std::numbers::pi;
    const double zy = flowAngleZY / 180.0 * std::numbers::pi;
    const double inletValue = a == 2 ? inletVelocity * std::cos(zx) * std::cos(zy) : inletVelocity;
    const double* profile = step.outletProfile != nullptr && step.outletProfile->count() > 0
                                ? step.outletProfile->data()
                                : nullptr;
    auto index = [&](const SlabCell& q) { return phi.index(static_cast<std::uint64_t>(q.l), q.j, q.k); };
    // Outlet profile entry of a cell on the last layer of direction d.
    auto profileAt = [&](int d, const SlabCell& q) {
        if (profile == nullptr)
            return 0.0;
        const std::uint64_t l = static_cast<std::uint64_t>(q.l);
        return d == 0 ? profile[q.k + nz * q.j] : d == 1 ? profile[q.k + nz * l] : profile[q.j + ny * l];
    };
    // Mask slot of a direction and side: own pair 0/1, then the cross pairs.
    auto slot = [&](int d, int side) { return d == a ? side : (d == cross[0] ? 2 + side : 4 + side); };

    auto assemble = [&](const SlabCell& P, MomentumRow& row) {
        // Only what an inactive row or the sums below read is reset: clearing
        // the whole row took a tenth of the sweep.
        row.fixedSymmetric = row.fixedInlet = false;
        row.diffusion = 0.0;
        for (double& coeff : row.coeff)
            coeff = 0.0;
        row.index = index(P);
        const std::uint8_t flags = (*cellFlags)[row.index];
        row.active = flags >= 1 && flags <= 63 && ((flags & rowBit) != 0 || flat[a]);
        const SlabCell T = stepper.step(P, 2, 1);
        const SlabCell B = stepper.step(P, 2, -1);
        row.storedT = index(T);
        row.storedB = index(B);
        if (!row.active)
            return;
        const bool firstOwn = SlabStepper::coordinate(P, a) == 0;
        row.fixedSymmetric = firstOwn && symmetric[a];
        row.fixedInlet = firstOwn && vinPout[a];
        row.inletValue = inletValue;

        SlabCell nb[6];
        for (int d = 0; d < 3; ++d)
            for (int side = 0; side < 2; ++side)
                nb[slot(d, side)] = stepper.step(P, d, side == 0 ? 1 : -1);
        const SlabCell M = nb[1];
        for (int s = 0; s < 6; ++s) {
            row.stored[s] = phi[index(nb[s])];
            row.boundary[s] = row.stored[s];
        }
        for (int d = 0; d < 3; ++d) {
            const std::uint64_t cd = SlabStepper::coordinate(P, d);
            const bool lower = cd == 0;
            const bool upper = cd + 1 == size[static_cast<std::size_t>(d)];
            double& plus = row.boundary[slot(d, 0)];
            double& minus = row.boundary[slot(d, 1)];
            if (symmetric[d]) {
                if (upper)
                    plus = 0.0;
                if (lower)
                    minus = d == a ? -plus : 0.0;
            }
            if (vinPout[d]) {
                if (upper)
                    plus = d == a ? profileAt(d, P) : 0.0;
                if (lower && d != a)
                    minus = d == 2 && c == 0   ? 2.0 * inletVelocity * std::sin(zx)
                            : d == 2 && c == 1 ? 2.0 * inletVelocity * std::cos(zx) * std::sin(zy)
                                               : 0.0;
            }
        }
        const std::uint8_t mask = masks[row.index];
        if (mask >= 1 && mask <= 63)
            for (int s = 0; s < 6; ++s)
                if (mask & (1U << s)) {
                    // Unit spacings skip the division (exact).
                    const double h2s = h2[s < 2 ? a : cross[(s - 2) / 2]];
                    row.diffusion += h2s == 1.0 ? row.boundary[s] : row.boundary[s] / h2s;
                }

        // Face velocities in mask order; cross faces only where gated.
        const double phiP = phi[row.index];
        double faceVelocity[6] = {(row.boundary[0] + phiP) / 2, (row.boundary[1] + phiP) / 2, 0, 0, 0, 0};
        bool carries[6] = {true, true, false, false, false, false};
        for (int t = 0; t < 2; ++t) {
            const int b = cross[t];
            const OverlapVolumeD& other = *fields[b];
            double vP = other[index(nb[slot(b, 0)])];
            double vM = other[index(stepper.step(M, b, 1))];
            if (SlabStepper::coordinate(P, b) + 1 == size[static_cast<std::size_t>(b)]) {
                if (symmetric[b]) {
                    vP = 0.0;
                    vM = 0.0;
                } else if (vinPout[b]) {
                    vP = profileAt(b, P);
                    // At the first cell of a symmetric own axis M is the cell
                    // itself: its mirror image, not the far end's outlet value.
                    vM = profileAt(b, M);
                }
            }
            row.crossMinus[t] = (other[row.index] + other[index(M)]) / 2;
            if (mask & (1U << (2 + 2 * t))) {
                faceVelocity[2 + 2 * t] = (vP + vM) / 2;
                carries[2 + 2 * t] = true;
            }
            if (mask & (1U << (3 + 2 * t))) {
                faceVelocity[3 + 2 * t] = row.crossMinus[t];
                carries[3 + 2 * t] = true;
            }
        }
        double convective = 0.0;
        double netFlux = 0.0;
        // The Stokes equations carry no convection.
        if (!row.fixedInlet && navierStokes)
            for (int s = 0; s < 6; ++s) {
                if (!carries[s])
                    continue;
                double af = 0.0;
                double flux = 0.0;
                const double sign = s % 2 == 0 ? 1.0 : -1.0;
                faceConvection(faceVelocity[s], sign, h[s < 2 ? a : cross[(s - 2) / 2]], numericalViscosity,
                               powerLaw != 0, af, flux);
                row.coeff[s] = af;
                convective += af;
                netFlux += sign * flux;
            }
        row.main = base[row.index] + convective + netFlux;
        row.pressureTerm = (*p)[index(M)] - (*p)[row.index];
        if (h[a] != 1.0)
            row.pressureTerm /= h[a];
        row.source = row.pressureTerm + step.sources[static_cast<std::size_t>(c)];
    };

    auto record = [&](std::uint64_t e, double r) {
        step.residualSquareSum += r * r;
        if (residual)
            (*residual)[e] = r;
    };

    const bool everyLineRow = navierStokes && !isSimplec;
    const bool reversed = iterationCount % 2 == 1;
    const std::uint64_t own = phi.ownPlanes();
    MomentumRow row;

    // Stokes rows without Forchheimer drag carry no convection and, away
    // from closed planes, no boundary substitution: the plain diffusion
    // stencil of the serial solver's fast row.
    const bool closed[3] = {stepper.closed[0], stepper.closed[1], stepper.closed[2]};
    const bool stokesRows = !navierStokes && !(brinkman && forchheimerCells);
    const bool unitSpacing = hx == 1.0 && hy == 1.0 && hz == 1.0 && hx2 == 1.0 && hy2 == 1.0 && hz2 == 1.0;
    pdesolver::StokesRow stokesRow;
    stokesRow.phi = phi.data();
    stokesRow.ap = main.data();
    stokesRow.res = residual ? residual->data() : nullptr;
    stokesRow.apBase = base.data();
    stokesRow.p = p->data();
    stokesRow.codes = cellFlags->data();
    stokesRow.ncodes = masks.data();
    stokesRow.length = nz;
    stokesRow.rowFaces = slot(2, 0);
    stokesRow.activeBit = rowBit;
    stokesRow.flatOwn = flat[a];
    stokesRow.force = step.sources[static_cast<std::size_t>(c)];
    stokesRow.hOwn = h[a];
    stokesRow.h2Face = {h2[a], h2[a], h2[cross[0]], h2[cross[0]], h2[cross[1]], h2[cross[1]]};
    for (std::uint64_t si = 0; si < own; ++si) {
        const std::uint64_t i = reversed ? own - 1 - si : si;
        for (std::uint64_t sj = 0; sj < ny; ++sj) {
            const std::uint64_t j = reversed ? ny - 1 - sj : sj;
            const SlabCell first{static_cast<std::int64_t>(lowerOverlapWidth + i), j, 0, slabFirst + i};
            if (!useTDMA) {
                auto pointCell = [&](std::uint64_t k) {
                    SlabCell P = first;
                    P.k = k;
                    assemble(P, row);
                    if (!row.active)
                        return;
                    double aP = row.main;
                    if (brinkman && forchheimerCells && (*forchheimerCells)[row.index] != 0) {
                        const double phiP = phi[row.index];
                        const double speed = std::sqrt(phiP * phiP + row.crossMinus[0] * row.crossMinus[0] +
                                                       row.crossMinus[1] * row.crossMinus[1]);
                        aP += forchheimerCoefficient * 0.5 / numericalViscosity * speed;
                    }
                    main[row.index] = aP;
                    storeDenominator(row, aP);
                    // The convective sum reads the stored neighbours, the
                    // face itself across a closed end: no ghost values.
                    double C = 0.0;
                    for (int s = 0; s < 6; ++s)
                        C += row.coeff[s] * row.stored[s];
                    const double S = row.fixedSymmetric ? step.sources[static_cast<std::size_t>(c)] : row.source;
                    double r = S + row.diffusion + C - aP * phi[row.index];
                    if (row.fixedInlet)
                        r = 0.0;
                    if (navierStokes) {
                        // As in the serial solver: a diagonal too close to
                        // 0.85 would blow the step up, so the plain diagonal
                        // serves.
                        const double denominator = aP - 0.85 > 1e-8 * aP ? aP - 0.85 : aP;
                        phi[row.index] += step.relaxation * r / denominator;
                    } else {
                        // The Stokes variants take the plain Gauss-Seidel step:
                        // no relaxation factor, no shifted diagonal.
                        phi[row.index] += r / aP;
                    }
                    if (row.fixedSymmetric) {
                        phi[row.index] = 0.0;
                        main[row.index] = 1.0;
                    } else if (row.fixedInlet) {
                        phi[row.index] = row.inletValue;
                        main[row.index] = 1.0;
                    }
                    record(row.index, r);
                };
                const bool closedRow = (closed[0] && (first.x == 0 || first.x + 1 == nx)) ||
                                       (closed[1] && (j == 0 || j + 1 == ny));
                if (!stokesRows || closedRow || (closed[2] && nz < 3)) {
                    for (std::uint64_t sk = 0; sk < nz; ++sk)
                        pointCell(reversed ? nz - 1 - sk : sk);
                    continue;
                }
                // A Stokes column away from every closed plane: the serial
                // solver's fast row, along z here; the ends of a closed z take
                // their boundary rows.
                pdesolver::StokesRow fast = stokesRow;
                fast.L = index(first);
                for (int d = 0; d < 2; ++d) {
                    fast.step[static_cast<std::size_t>(slot(d, 0))] = index(stepper.step(first, d, 1)) - fast.L;
                    fast.step[static_cast<std::size_t>(slot(d, 1))] = index(stepper.step(first, d, -1)) - fast.L;
                }
                const std::uint64_t end = closed[2] ? 1 : 0;
                if (end != 0)
                    pointCell(reversed ? nz - 1 : 0);
                step.residualSquareSum += unitSpacing
                                              ? pdesolver::stokesRowSweep<true>(fast, end, nz - 1 - end, reversed)
                                              : pdesolver::stokesRowSweep<false>(fast, end, nz - 1 - end, reversed);
                if (end != 0)
                    pointCell(reversed ? 0 : nz - 1);
                continue;
            }

            // One cyclic z-line: rows assembled from k = 0 up (residuals with
            // the values before the solve), then eliminated and solved.
            double* la = step.lineCoefficients.data();
            double* lb = la + nz;
            double* lc = lb + nz;
            double* ld = lc + nz;
            std::uint64_t* cells = step.lineCells.data();
            for (std::uint64_t k = 0; k < nz; ++k) {
                SlabCell P = first;
                P.k = k;
                assemble(P, row);
                cells[k] = row.index;
                const double phiP = phi[row.index];
                la[k] = lc[k] = 0.0;
                lb[k] = 1.0;
                if (!row.active) {
                    ld[k] = phiP;
                } else if (row.fixedSymmetric || row.fixedInlet) {
                    main[row.index] = row.main;
                    storeDenominator(row, row.main);
                    ld[k] = row.fixedSymmetric ? 0.0 : row.inletValue;
                    if (row.fixedInlet && c == 2)
                        phi[row.index] = row.inletValue;
                } else {
                    main[row.index] = row.main;
                    storeDenominator(row, row.main);
                    const std::uint8_t flags = (*cellFlags)[row.index];
                    // The z pair: own for w, the second cross pair for u and v.
                    const int top = a == 2 ? 0 : 4;
                    const int bottom = a == 2 ? 1 : 5;
                    double C = 0.0;
                    for (int f = 0; f < 6; ++f)
                        if (f != top && f != bottom)
                            C += row.coeff[f] * row.stored[f];
                    lb[k] = row.main;
                    // At a Symmetric or VinPout end of z the neighbour beyond
                    // is the cell itself, as in the point rows: that face keeps
                    // its boundary value in Dsum and its convective term
                    // (own pair on the boundary value, cross pair on the
                    // stored one) on the right-hand side, and couples nothing
                    // in the cyclic line.
                    const bool closedZ = symmetric[2] || vinPout[2];
                    const bool endB = closedZ && k == 0;
                    const bool endT = closedZ && k + 1 == nz;
                    // The z pair moves from Dsum into the line; a flat z has
                    // none in Dsum, so nothing leaves it.
                    double zPair = 0.0;
                    if (!flat[2]) {
                        if (!endT)
                            zPair += row.boundary[top] / hz2;
                        if (!endB)
                            zPair += row.boundary[bottom] / hz2;
                    }
                    for (int f : {top, bottom})
                        if ((f == top && endT) || (f == bottom && endB))
                            C += row.coeff[f] * (a == 2 ? row.boundary[f] : row.stored[f]);
                    ld[k] = row.diffusion - zPair + C + row.source;
                    la[k] = (flags & 32U) && !endB ? -(1.0 / hz2 + row.coeff[bottom]) : 0.0;
                    lc[k] = (flags & 16U) && !endT ? -(1.0 / hz2 + row.coeff[top]) : 0.0;
                }
                const double r = row.fixedInlet ? 0.0
                                                : ld[k] - lc[k] * phi[row.storedT] - la[k] * phi[row.storedB] -
                                                      lb[k] * phiP;
                // The SIMPLE iteration with convection counts every row; the
                // other variants leave the last row of a line out, as the
                // serial line solve does (a line of one cell keeps its only
                // residual).
                if (everyLineRow || k + 1 < nz || nz == 1)
                    record(row.index, r);
            }
            if (nz == 1) {
                if (lb[0] == 0.0)
                    logError("The tridiagonal solver failed...");
                phi[cells[0]] = ld[0] / lb[0];
                continue;
            }
            // The reduced last row starts as (b, -c, d) of row nz - 1; r
            // carries its coupling with the opposite sign (solveTridiagonalRow).
            const std::uint64_t last = nz - 1;
            double q = 0.0, r = 0.0, g = 0.0;
            double qo = lb[last], ro = -lc[last], go = ld[last];
            for (std::uint64_t k = 0; k < last; ++k)
                solveTridiagonalRow(k, la[k], lb[k], lc[k], ld[k], step.lineRhs.data(), step.lineUpper.data(),
                                    step.lineWrap.data(), q, r, g, qo, ro, go);
            const double* rhs = step.lineRhs.data();
            const double* upperC = step.lineUpper.data();
            const double* wrap = step.lineWrap.data();
            const double R = r - la[last];
            const double xl = (R * rhs[last - 1] + g) / (q + R * (upperC[last - 1] + wrap[last - 1]));
            phi[cells[last]] = xl;
            for (std::uint64_t k = last; k-- > 0;)
                phi[cells[k]] = rhs[k] - upperC[k] * phi[cells[k + 1]] - wrap[k] * xl;
        }
    }
}

} // namespace tessaro::pdesolver::mpi
