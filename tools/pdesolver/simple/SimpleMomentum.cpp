// Momentum equations of the SIMPLE iteration: node assembly shared by the
// set-up, the point sweeps and the line solves along x.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/SimpleGrid.h"
#include "tools/pdesolver/simple/SimpleRowSweep.h"
#include "tools/pdesolver/simple/StokesRow.h"

#include <algorithm>
#include <cmath>

namespace tessaro::pdesolver {

// Faces in neighbour-code order: own axis +, -, first other axis +, -,
// second other axis +, -.
struct EFVsimple::NodeRow
{
    std::uint64_t P = 0, M = 0;
    std::array<std::uint64_t, 6> nb{};
    std::array<double, 6> phiSub{};
    std::array<double, 6> coeff{}; // a'/h of each face
    std::array<int, 6> faceAxis{};
    double aP = 0.0;
    double D = 0.0;
    double pressure = 0.0; // (p[M] - p[P]) / h_a
    bool dirichlet = false;
    bool vinPoutInlet = false;
    double dirichletValue = 0.0;
};

namespace {

double faceFactor(double F, bool powerLaw)
{
    if (!powerLaw)
        return 0.0;
    return std::max(powerLaw5(1.0 - 0.1 * std::fabs(F)), 0.0) - 1.0;
}

} // namespace

void EFVsimple::assembleMomentumRow(int c, std::uint64_t i, std::uint64_t j, std::uint64_t k, NodeRow& row,
                                    bool setUp)
{
    const SimpleGrid g(*this);
    const std::array<std::uint64_t, 3> x{i, j, k};
    const std::uint64_t P = i + nx * (j + ny * k);
    const int a = c;
    const int b1 = c == 0 ? 1 : 0;
    const int b2 = c == 2 ? 1 : 2;
    const std::array<int, 3> axes{a, b1, b2};
    Vector* vel[3] = {&u, &v, &w};
    const double* phi = vel[a]->data();
    const double nu = numericalViscosity;
    const double* profile = outletProfile.count() ? outletProfile.data() : nullptr;

    row.P = P;
    for (int t = 0; t < 3; ++t) {
        row.nb[2 * t] = g.plus(axes[t], P, x);
        row.nb[2 * t + 1] = g.minus(axes[t], P, x);
        row.faceAxis[2 * t] = axes[t];
        row.faceAxis[2 * t + 1] = axes[t];
    }
    row.M = row.nb[1];
    for (int f = 0; f < 6; ++f)
        row.phiSub[f] = phi[row.nb[f]];
    const bool first = x[a] == 0;
    const bool last = x[a] + 1 == g.size[a];

    // Boundary substitutions, in their order of precedence.
    if (g.symmetric[a]) {
        if (first)
            row.phiSub[1] = -phi[row.nb[0]];
        if (last)
            row.phiSub[0] = 0.0;
    }
    for (int t = 1; t < 3; ++t) {
        const int b = axes[t];
        if (g.symmetric[b]) {
            if (x[b] == 0)
                row.phiSub[2 * t + 1] = 0.0;
            if (x[b] + 1 == g.size[b])
                row.phiSub[2 * t] = 0.0;
        }
    }
    if (g.vinPout[a] && last)
        row.phiSub[0] = profile[g.planeIndex(a, x)];
    for (int t = 1; t < 3; ++t) {
        const int b = axes[t];
        if (!g.vinPout[b])
            continue;
        if (x[b] == 0)
            row.phiSub[2 * t + 1] = 0.0;
        if (x[b] + 1 == g.size[b])
            row.phiSub[2 * t] = 0.0;
        if (b == 2 && k == 0 && c != 2) {
            const double zx = flowAngleZX / 180.0 * M_PI;
            const double zy = flowAngleZY / 180.0 * M_PI;
            row.phiSub[2 * t + 1] = c == 0 ? 2.0 * inletVelocity * std::sin(zx)
                                           : 2.0 * inletVelocity * std::cos(zx) * std::sin(zy);
        }
    }

    const std::uint8_t ncode = c == 0 ? *uNeighbourCode.at(P) : (c == 1 ? *vNeighbourCode.at(P) : *wNeighbourCode.at(P));
    const double phiP = phi[P];
    std::array<double, 6> F{};
    // The SIMPLE form weights the own-axis neighbour like its diffusion
    // term; the SIMPLEC form takes the plain mean of the two faces.
    const double ownWeight = simplec() ? 1.0 : 1.0 / g.h2[a];
    // The SIMPLEC set-up takes the fluxes of all six faces from the stored
    // velocities, with no boundary values, and the minus cell's neighbours
    // with the mirror rule.
    const bool storedFluxes = setUp && simplec();
    F[0] = ((storedFluxes ? phi[row.nb[0]] : row.phiSub[0]) * ownWeight + phiP) * 0.5 / nu;
    F[1] = ((storedFluxes ? phi[row.nb[1]] : row.phiSub[1]) * ownWeight + phiP) * 0.5 / nu;
    std::array<bool, 6> computed{true, true, false, false, false, false};
    for (int t = 1; t < 3; ++t) {
        const int b = axes[t];
        const double* vb = vel[b]->data();
        if (storedFluxes) {
            F[2 * t] = (vb[row.nb[2 * t]] + vb[g.plus(b, row.M, x)]) * 0.5 / nu;
            F[2 * t + 1] = (vb[P] + vb[row.M]) * 0.5 / nu;
            computed[2 * t] = true;
            computed[2 * t + 1] = true;
            continue;
        }
        const std::uint64_t diagonal = row.M + g.forwardStep(b, x);
        const bool onLast = x[b] + 1 == g.size[b];
        if (ncode & (1U << (2 * t))) {
            double pP = vb[row.nb[2 * t]];
            double pM = vb[diagonal];
            if (onLast && g.symmetric[b]) {
                pP = 0.0;
                pM = 0.0;
            } else if (onLast && g.vinPout[b]) {
                // The cell of M: across a closed own-axis plane that is the
                // face's own cell, not the one the periodic wrap would give.
                std::array<std::uint64_t, 3> xm = x;
                xm[a] = x[a] > 0 ? x[a] - 1 : (g.closed(a) ? 0 : g.size[a] - 1);
                pP = profile[g.planeIndex(b, x)];
                pM = profile[g.planeIndex(b, xm)];
            }
            F[2 * t] = (pP + pM) * 0.5 / nu;
            computed[2 * t] = true;
        }
        if (ncode & (1U << (2 * t + 1))) {
            F[2 * t + 1] = (vb[P] + vb[row.M]) * 0.5 / nu;
            computed[2 * t + 1] = true;
        }
    }

    // The Stokes equations carry no convective fluxes.
    if (!navierStokes)
        F.fill(0.0);
    double aP = (c == 0 ? *apBaseU.at(P) : (c == 1 ? *apBaseV.at(P) : *apBaseW.at(P)));
    const bool pl = powerLaw != 0;
    for (int f = 0; f < 6; ++f) {
        const double h = g.h[row.faceAxis[f]];
        const double upwind = (f % 2 == 0) ? std::max(-F[f], 0.0) : std::max(F[f], 0.0);
        row.coeff[f] = computed[f] ? (upwind + faceFactor(F[f], pl)) / h : 0.0;
        aP += row.coeff[f];
    }
    for (int t = 0; t < 3; ++t)
        aP += (F[2 * t] - F[2 * t + 1]) / g.h[axes[t]];
    row.aP = aP;

    row.D = 0.0;
    for (int f = 0; f < 6; ++f)
        if (ncode & (1U << f))
            row.D += row.phiSub[f] / g.h2[row.faceAxis[f]];

    row.pressure = (*p.at(row.M) - *p.at(P)) / g.h[a];
    row.dirichlet = first && (g.symmetric[a] || g.vinPout[a]);
    row.vinPoutInlet = first && g.vinPout[a];
    row.dirichletValue = 0.0;
    if (row.vinPoutInlet) {
        row.dirichletValue = inletVelocity;
        if (c == 2)
            row.dirichletValue = inletVelocity * std::cos(flowAngleZX / 180.0 * M_PI) *
                                 std::cos(flowAngleZY / 180.0 * M_PI);
    }
}

namespace {

std::array<double, 6> storedValues(const std::array<std::uint64_t, 6>& nb, const double* phi)
{
    std::array<double, 6> values{};
    for (int f = 0; f < 6; ++f)
        values[static_cast<std::size_t>(f)] = phi[nb[static_cast<std::size_t>(f)]];
    return values;
}

} // namespace

double EFVsimple::momentumSetupResidual(int c, std::uint64_t i, std::uint64_t j, std::uint64_t k)
{
    NodeRow row;
    assembleMomentumRow(c, i, j, k, row, true);
    Vector* vel[3] = {&u, &v, &w};
    Vector* ap[3] = {&apU, &apV, &apW};
    const double* phi = vel[c]->data();
    *ap[c]->at(row.P) = row.aP;
    // The SIMPLE Navier-Stokes set-up sums the neighbours as its sweeps do,
    // with their boundary values; the SIMPLEC and Stokes set-ups sum the
    // plain stored neighbours.
    const bool stored = simplec() || !navierStokes;
    const std::array<double, 6> neighbours = stored ? storedValues(row.nb, phi) : row.phiSub;
    const std::uint8_t ncode =
        c == 0 ? *uNeighbourCode.at(row.P) : (c == 1 ? *vNeighbourCode.at(row.P) : *wNeighbourCode.at(row.P));
    double S = stored ? 0.0 : row.D;
    if (stored) {
        const SimpleGrid g(*this);
        for (int f = 0; f < 6; ++f)
            if (ncode & (1U << f))
                S += neighbours[f] / g.h2[row.faceAxis[f]];
    }
    if (useTDMA) {
        // The x couplings become the line's matrix; only those in the sum
        // leave it (a flat x has none).
        const int xa = c == 0 ? 0 : 2;
        for (int f = xa; f < xa + 2; ++f)
            if (ncode & (1U << f))
                S -= neighbours[f] / dx2;
    }
    for (int f = 0; f < 6; ++f)
        S += row.coeff[f] * phi[row.nb[f]];
    if (row.vinPoutInlet)
        return 0.0;
    return row.pressure + S + bodyForceAlong(c) - row.aP * phi[row.P];
}

void EFVsimple::solveMomentum()
{
    for (int c = 0; c < 3; ++c) {
        if (useTDMA && nx > 1)
            sweepMomentumLines(c);
        else
            // A line of one face is its own row: solved exactly, without the
            // relaxation of the point update.
            sweepMomentumPoints(c, useTDMA);
    }
}

namespace {

bool nodeActive(std::uint8_t code, int c, bool flatOwn)
{
    if (code < 1 || code > 63)
        return false;
    const unsigned bit = c == 0 ? 2U : (c == 1 ? 8U : 32U);
    return (code & bit) != 0 || flatOwn;
}

} // namespace

double EFVsimple::forchheimerTerm(int c, const NodeRow& row) const
{
    if (!(brinkman && forchheimer) || *forchheimerVoxel.at(row.P) == 0)
        return 0.0;
    // Speed at the node from the neighbouring faces of the two other
    // components.
    const Vector* vel[3] = {&u, &v, &w};
    const std::uint64_t P = row.P;
    const std::uint64_t M = row.M;
    const int o1 = c == 0 ? 1 : 0;
    const int o2 = c == 2 ? 1 : 2;
    const double* q1 = vel[o1]->data();
    const double* q2 = vel[o2]->data();
    const double phi = *vel[c]->at(P);
    const double m1 = (q1[M] + q1[P]) * 0.5;
    const double m2 = (q2[M] + q2[P]) * 0.5;
    const double speed = std::sqrt(phi * phi + m1 * m1 + m2 * m2);
    return forchheimerCoefficient * 0.5 / numericalViscosity * speed;
}

void EFVsimple::storeSimplecDenominator(int c, const NodeRow& row, double aP)
{
    if (!simplec() || !navierStokes)
        return;
    const Vector& base = c == 0 ? apBaseU : (c == 1 ? apBaseV : apBaseW);
    const Vector& d0 = baseSimplecDenominator[c];
    Vector& d = simplecDenominator[c];
    double sumC = 0.0;
    for (double coeff : row.coeff)
        sumC += coeff;
    const double D = (aP - *base.at(row.P)) / relaxVelocity + *d0.at(row.P) - sumC;
    // Not safely positive: the face takes its SIMPLE coefficient.
    *d.at(row.P) = D > 1e-8 * aP ? D : aP;
}

void EFVsimple::sweepMomentumPoints(int c, bool exactRows)
{
    prepareSweepScratch();
    double& sum = c == 0 ? momentumResidualU : (c == 1 ? momentumResidualV : momentumResidualW);
    Vector* vel[3] = {&u, &v, &w};
    Vector* ap[3] = {&apU, &apV, &apW};
    Vector* res[3] = {&residualFieldU, &residualFieldV, &residualFieldW};
    double* phi = vel[c]->data();
    double* apc = ap[c]->data();
    double* resc = keepResidualFields ? res[c]->data() : nullptr;
    const std::uint8_t* codes = faceCode.at(0);
    const bool flatOwn = (c == 0 ? flatX : (c == 1 ? flatY : flatZ)) != 0;
    const bool reversed = iterations % 2 == 1;
    const double fa = bodyForceAlong(c);
    const bool plainUpdate = !navierStokes || exactRows;
    const double alpha = relaxVelocity;
    double* rowSum = rowSums.data();
    double* rowPivot = rowSmallPivots.data();
    // Stokes faces away from every closed plane have no convective terms and
    // no boundary substitutions: their row is the plain diffusion stencil.
    const bool stokes = !navierStokes && !(brinkman && forchheimer);
    const std::uint8_t* ncodes = c == 0 ? uNeighbourCode.at(0) : (c == 1 ? vNeighbourCode.at(0) : wNeighbourCode.at(0));
    const double* apBase = (c == 0 ? apBaseU : (c == 1 ? apBaseV : apBaseW)).data();
    const double* pr = p.data();
    const int b1 = c == 0 ? 1 : 0;
    const int b2 = c == 2 ? 1 : 2;
    const std::array<double, 3> h{dx, dy, dz};
    const std::array<double, 3> h2{dx2, dy2, dz2};
    const bool closedAxis[3] = {closedX(), closedY(), closedZ()};
    const bool unitSpacing = dx == 1.0 && dy == 1.0 && dz == 1.0 && dx2 == 1.0 && dy2 == 1.0 && dz2 == 1.0;
    StokesRow stokesRow;
    stokesRow.phi = phi;
    stokesRow.ap = apc;
    stokesRow.res = resc;
    stokesRow.apBase = apBase;
    stokesRow.p = pr;
    stokesRow.codes = codes;
    stokesRow.ncodes = ncodes;
    stokesRow.length = nx;
    stokesRow.activeBit = c == 0 ? 2U : (c == 1 ? 8U : 32U);
    stokesRow.flatOwn = flatOwn;
    stokesRow.rowFaces = c == 0 ? 0 : 2;
    stokesRow.force = fa;
    stokesRow.hOwn = h[c];
    stokesRow.h2Face = {h2[c], h2[c], h2[b1], h2[b1], h2[b2], h2[b2]};
    // Stokes rows away from closed y and z planes take the fast kernel.
    auto stokesRowAt = [&](std::uint64_t j, std::uint64_t k, StokesRow& fast) {
        if (!stokes || (closedAxis[1] && (j == 0 || j + 1 == ny)) || (closedAxis[2] && (k == 0 || k + 1 == nz)))
            return false;
        fast = stokesRow;
        fast.L = nx * (j + ny * k);
        // Periodic steps along y and z as unsigned offsets (wrapping arithmetic).
        const std::uint64_t yUp = j + 1 < ny ? nx : nx - nxy;
        const std::uint64_t yDown = j > 0 ? 0 - nx : nxy - nx;
        const std::uint64_t zUp = k + 1 < nz ? nxy : nxy - n;
        const std::uint64_t zDown = k > 0 ? 0 - nxy : n - nxy;
        const std::uint64_t steps[3][2] = {{0, 0}, {yUp, yDown}, {zUp, zDown}};
        const int axes[3] = {c, b1, b2};
        for (int t = 0; t < 3; ++t) {
            fast.step[2 * t] = steps[axes[t]][0];
            fast.step[2 * t + 1] = steps[axes[t]][1];
        }
        return true;
    };
    auto oneRow = [&](std::uint64_t j, std::uint64_t k) {
        NodeRow row;
        const std::uint64_t L = nx * (j + ny * k);
        double s = 0.0;
        double smallPivot = 0.0;
        StokesRow fast;
        const bool rowFast = stokesRowAt(j, k, fast);
        // A general cell, in the row's order.
        auto general = [&](std::uint64_t i) {
            const std::uint64_t P = L + i;
            if (!nodeActive(codes[P], c, flatOwn))
                return;
            assembleMomentumRow(c, i, j, k, row);
            const double aP = row.aP + forchheimerTerm(c, row);
            apc[P] = aP;
            storeSimplecDenominator(c, row, aP);
            double S = row.D;
            for (int f = 0; f < 6; ++f)
                S += row.coeff[f] * phi[row.nb[f]];
            double r = row.pressure + S + fa - aP * phi[P];
            if (row.vinPoutInlet)
                r = 0.0;
            if (plainUpdate) {
                phi[P] += r / aP;
            } else if (aP - 0.85 > 1e-8 * aP) {
                phi[P] += alpha * r / (aP - 0.85);
            } else {
                // A diagonal this small would blow the step up.
                if (smallPivot == 0.0)
                    smallPivot = aP;
                phi[P] += alpha * r / aP;
            }
            if (row.dirichlet) {
                phi[P] = row.dirichletValue;
                apc[P] = 1.0;
            }
            s += r * r;
            if (resc)
                resc[P] = r;
        };
        if (!rowFast || (closedAxis[0] && nx < 3)) {
            for (std::uint64_t ii = 0; ii < nx; ++ii)
                general(reversed ? nx - 1 - ii : ii);
        } else if (!closedAxis[0]) {
            s += unitSpacing ? stokesRowSweep<true>(fast, 0, nx - 1, reversed)
                             : stokesRowSweep<false>(fast, 0, nx - 1, reversed);
        } else {
            // The two end faces of a closed x take their boundary rows.
            general(reversed ? nx - 1 : 0);
            s += unitSpacing ? stokesRowSweep<true>(fast, 1, nx - 2, reversed)
                             : stokesRowSweep<false>(fast, 1, nx - 2, reversed);
            general(reversed ? 0 : nx - 1);
        }
        rowSum[j + ny * k] = s;
        rowPivot[j + ny * k] = smallPivot;
    };
    sweepRowsInOrder(ny, nz, reversed, numThreads, rowProgress.data(),
                     [&](std::uint64_t j, std::uint64_t k, int) { oneRow(j, k); });
    sum = sumOfRows(rowSums);
    logFirstSmallPivot(reversed);
}

void EFVsimple::logFirstSmallPivot(bool reversed)
{
    if (smallPivotLogged)
        return;
    // The first row of the sweep order that met one names it.
    const std::uint64_t rows = ny * nz;
    for (std::uint64_t t = 0; t < rows; ++t) {
        const double pivot = rowSmallPivots[reversed ? rows - 1 - t : t];
        if (pivot != 0.0) {
            logDebug("Momentum diagonal %g too small for the shifted update; dividing by it directly.\n", pivot);
            smallPivotLogged = true;
            return;
        }
    }
}

void EFVsimple::sweepMomentumLines(int c)
{
    prepareSweepScratch();
    double& sum = c == 0 ? momentumResidualU : (c == 1 ? momentumResidualV : momentumResidualW);
    Vector* vel[3] = {&u, &v, &w};
    Vector* ap[3] = {&apU, &apV, &apW};
    Vector* res[3] = {&residualFieldU, &residualFieldV, &residualFieldW};
    double* phi = vel[c]->data();
    double* apc = ap[c]->data();
    double* resc = keepResidualFields ? res[c]->data() : nullptr;
    const std::uint8_t* codes = faceCode.at(0);
    const std::uint8_t* solid = structure->data();
    const bool flatOwn = (c == 0 ? flatX : (c == 1 ? flatY : flatZ)) != 0;
    const bool reversed = iterations % 2 == 1;
    const double fa = bodyForceAlong(c);
    // Faces of the x couplings in the row's face order.
    const int xPlus = c == 0 ? 0 : 2;
    const int xMinus = xPlus + 1;
    double* rowSum = rowSums.data();

    sweepRowsInOrder(ny, nz, reversed, numThreads, rowProgress.data(), [&](std::uint64_t j, std::uint64_t k, int thread) {
        double* D = lineD.data() + static_cast<std::uint64_t>(thread) * nx;
        double* C = lineC.data() + static_cast<std::uint64_t>(thread) * nx;
        double* G = lineG.data() + static_cast<std::uint64_t>(thread) * nx;
        NodeRow row;
        // Row of node i of the line; residual is its residual against the
        // stored values.
        auto assemble = [&](std::uint64_t i, double& a, double& b, double& cc, double& d, double& residual) {
            const std::uint64_t P = i + nx * (j + ny * k);
            residual = 0.0;
            if (!nodeActive(codes[P], c, flatOwn)) {
                a = 0.0;
                cc = 0.0;
                b = 1.0;
                d = phi[P];
                return;
            }
            assembleMomentumRow(c, i, j, k, row);
            // The Forchheimer drag acts whatever the linear solver.
            b = row.aP + forchheimerTerm(c, row);
            apc[P] = b;
            storeSimplecDenominator(c, row, b);
            a = -(1.0 / dx2 + row.coeff[xMinus]);
            cc = -(1.0 / dx2 + row.coeff[xPlus]);
            d = row.pressure + fa + row.D - (row.phiSub[xPlus] + row.phiSub[xMinus]) / dx2;
            for (int f = 0; f < 6; ++f)
                if (f != xPlus && f != xMinus)
                    d += row.coeff[f] * phi[row.nb[f]];
            if (c == 0 && i == nx - 1) {
                if (symmetricX)
                    cc += 1.0 / dx2;
                if (vinPoutX) {
                    // The outlet value is the known plus neighbour: it moves
                    // to the right-hand side with the weight of an x term.
                    cc += 1.0 / dx2;
                    d += *outletProfile.at(j + ny * k) / dx2;
                }
            }
            if (c != 0 && (symmetricX || vinPoutX)) {
                if (i == 0)
                    a += 1.0 / dx2;
                if (i == nx - 1)
                    cc += 1.0 / dx2;
            }
            if (solid[row.nb[xPlus]] != 0)
                cc = 0.0;
            if (solid[row.nb[xMinus]] != 0)
                a = 0.0;
            if (row.dirichlet) {
                a = 0.0;
                cc = 0.0;
                b = 1.0;
                d = row.dirichletValue;
            }
            // The SIMPLEC Navier-Stokes row is that of the cyclic line: across
            // a closed x plane the convective coupling left in a or c refers
            // to the other end of the line, not to the face itself.
            const bool cyclic = simplec() && navierStokes;
            const std::uint64_t lineStart = P - i;
            const std::uint64_t E = cyclic ? (i + 1 < nx ? P + 1 : lineStart) : row.nb[xPlus];
            const std::uint64_t W = cyclic ? (i > 0 ? P - 1 : lineStart + nx - 1) : row.nb[xMinus];
            residual = row.vinPoutInlet ? 0.0 : d - cc * phi[E] - a * phi[W] - b * phi[P];
        };

        const std::uint64_t L = nx * (j + ny * k);
        double s = 0.0;
        double a = 0.0, b = 0.0, cc = 0.0, d = 0.0, residual = 0.0;
        assemble(nx - 1, a, b, cc, d, residual);
        double qo = b, ro = -cc, so = d;
        double q = 0.0, r = 0.0, sl = 0.0;
        for (std::uint64_t i = 0; i + 1 < nx; ++i) {
            assemble(i, a, b, cc, d, residual);
            s += residual * residual;
            if (resc && nodeActive(codes[L + i], c, flatOwn))
                resc[L + i] = residual;
            solveTridiagonalRow(i, a, b, cc, d, D, C, G, q, r, sl, qo, ro, so);
        }
        assemble(nx - 1, a, b, cc, d, residual);
        const double R = r - a;
        const double xl = (R * D[nx - 2] + sl) / (q + R * (C[nx - 2] + G[nx - 2]));
        phi[L + nx - 1] = xl;
        for (std::uint64_t i = nx - 1; i-- > 0;)
            phi[L + i] = D[i] - C[i] * phi[L + i + 1] - G[i] * xl;
        rowSum[j + ny * k] = s;
    });
    sum = sumOfRows(rowSums);
}

} // namespace tessaro::pdesolver
