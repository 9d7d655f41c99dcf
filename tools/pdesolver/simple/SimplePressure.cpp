// Pressure correction, pressure update and velocity correction of the SIMPLE
// iteration.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/SimpleGrid.h"
#include "tools/pdesolver/simple/SimpleRowSweep.h"
#include "tools/pdesolver/solvers/FFTVolume.h"

#include <algorithm>

namespace tessaro::pdesolver {

// Coefficients of one voxel's pressure-correction equation
// aP p'_P - sum_f a_f p'_f = -m.
struct EFVsimple::CellRow
{
    // Sum of the coefficients of the faces that couple; it stays zero when no face does, so it
    // must be tested before dividing.
    double aP = 0.0;
    double aE = 0.0; // east coupling (line form)
    double aW = 0.0; // west coupling (line form)
    // Neighbour coefficients times their current p'. In line mode the x neighbours are left out
    // and go to aE and aW instead.
    double sum = 0.0;
    // Net outflow through the open faces, each face velocity divided by the spacing of its axis.
    double m = 0.0;
};

// Overwrites p' in every voxel with the spectral Poisson solution. This is the final correction
// when solvePressureCorrection stops after it, and otherwise the starting field that the sweeps
// refine.
void EFVsimple::fillPressureCorrectionByFft()
{
    fft->clear();
    if (addDivergencePeriodic)
        fft->addDivergence(u, v, w, dx, dy, dz);
    else
        fillPoissonSource(*fft, outletProfile);
    fft->applyPoisson(true, true);
    // Shifting the whole field by one constant makes p' exactly zero at voxel 0 and leaves the
    // velocity correction unchanged, since that uses only differences of p'.
    const double origin = referencePressureAtZero ? fft->at(0, 0, 0) : 0.0;
    double* pc = pCorr.data();
    const FFTVolume& volume = *fft;
    const auto planes = static_cast<std::int64_t>(nz);
    const int team = static_cast<int>(std::max(1U, numThreads));
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1 && n >= 4096)
    for (std::int64_t kp = 0; kp < planes; ++kp) {
        const auto k = static_cast<std::uint64_t>(kp);
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i)
                pc[i + nx * (j + ny * k)] = volume.at(i, j, k) - origin;
    }
}

// Builds the equation from the velocities, the correction denominators and the current p'. Because
// p' is read live, neighbours already updated in the same sweep enter with their new values. For
// example, six coupled faces with denominator 2 and unit spacing give 0.5 each, so aP = 3.
void EFVsimple::assemblePressureCorrectionCell(std::uint64_t i, std::uint64_t j, std::uint64_t k, bool lineMode,
                                               CellRow& row) const
{
    const SimpleGrid g(*this);
    const std::array<std::uint64_t, 3> x{i, j, k};
    const std::uint64_t P = i + nx * (j + ny * k);
    // Two bits per axis a: bit 2a opens the upper face and bit 2a+1 the lower one. A closed face
    // adds nothing to aP, sum or m.
    const std::uint8_t code = *faceCode.at(P);
    const double* pc = pCorr.data();
    const Vector* vel[3] = {&u, &v, &w};
    const Vector* ap[3] = {&correctionDenominator(0), &correctionDenominator(1), &correctionDenominator(2)};
    row = CellRow{};
    for (int a = 0; a < 3; ++a) {
        const std::uint64_t up = g.plus(a, P, x);
        const std::uint64_t down = g.minus(a, P, x);
        const double* va = vel[a]->data();
        const double* apa = ap[a]->data();
        const bool first = x[a] == 0;
        const bool last = x[a] + 1 == g.size[a];
        // In line mode the x neighbours are unknowns of the row's linear system, so their current
        // p' must not enter the right-hand side.
        const bool inSum = !(lineMode && a == 0);
        if (code & (1U << (2 * a))) {
            // The symmetric plane's face has no denominator of its own under
            // SIMPLEC; its contribution is removed below in any case.
            const bool symmetricEnd = g.symmetric[a] && last;
            // A voxel's velocity and denominator belong to its lower face, so those of the upper
            // face are read at the upper neighbour.
            double af = symmetricEnd ? 0.0 : 1.0 / apa[up] / g.h2[a];
            double m = va[up] / g.h[a];
            bool coupled = true;
            if (symmetricEnd) {
                af = 0.0;
                // Takes back the flux just added, so the symmetric plane passes no mass.
                m -= va[up] / g.h[a];
                coupled = false;
            }
            if (g.vinPout[a] && last) {
                // The outlet face carries the outlet profile and no p' coupling.
                af = 0.0;
                m -= (va[up] - *outletProfile.at(g.planeIndex(a, x))) / g.h[a];
                coupled = false;
            }
            // The symmetric-plane rule subtracts the coefficient it had added.
            row.aP += af;
            row.m += m;
            if (coupled) {
                if (inSum)
                    row.sum += af * pc[up];
                else
                    row.aE = af;
            }
        }
        if (code & (1U << (2 * a + 1))) {
            double af = 1.0 / apa[P] / g.h2[a];
            // The sign is negative because a positive velocity on the lower face brings mass into
            // the voxel.
            double m = -va[P] / g.h[a];
            bool coupled = true;
            if (g.symmetric[a] && first) {
                af = 0.0;
                m -= va[P] / g.h[a];
                coupled = false;
            }
            // Only the coupling is dropped here. Unlike at the upper end, the face's own velocity
            // stays in the mass term.
            if (g.vinPout[a] && first) {
                af = 0.0;
                coupled = false;
            }
            row.aP += af;
            row.m += m;
            if (coupled) {
                if (inSum)
                    row.sum += af * pc[down];
                else
                    row.aW = af;
            }
        }
    }
}

// Gauss-Seidel on single voxels: each equation is solved for its own p' with the neighbours held
// at their latest values. Rows write their residual and pivot flag into their own slots, so
// threads share no running total.
void EFVsimple::sweepPressureCorrectionPoints()
{
    prepareSweepScratch();
    // The sweep direction alternates with the iteration number: odd iterations run through i, j
    // and k in descending order.
    const bool reversed = iterations % 2 == 1;
    double* pc = pCorr.data();
    const std::uint8_t* codes = faceCode.at(0);
    double* masses = keepResidualFields ? massResidual.data() : nullptr;
    double* rowSum = rowSums.data();
    double* rowZero = rowSmallPivots.data();
    sweepRowsInOrder(ny, nz, reversed, numThreads, rowProgress.data(), [&](std::uint64_t j, std::uint64_t k, int) {
        CellRow row;
        const std::uint64_t L = nx * (j + ny * k);
        double s = 0.0;
        bool zeroDiagonal = false;
        for (std::uint64_t ii = 0; ii < nx; ++ii) {
            const std::uint64_t i = reversed ? nx - 1 - ii : ii;
            const std::uint64_t P = L + i;
            if (codes[P] == 0)
                continue;
            assemblePressureCorrectionCell(i, j, k, false, row);
            // The mass term depends on the velocities and not on p', so this sum measures the
            // imbalance before the velocities are corrected, whatever the sweep direction.
            s += row.m * row.m;
            if (masses)
                masses[P] = row.m;
            // The reference voxel is pinned to zero instead of solved, but its mass term has
            // already been counted.
            if (referencePressureAtZero && P == 0)
                pc[P] = 0.0;
            else if (row.aP != 0.0)
                pc[P] = (row.sum - row.m) / row.aP;
            else
                zeroDiagonal = true;
        }
        rowSum[j + ny * k] = s;
        rowZero[j + ny * k] = zeroDiagonal ? 1.0 : 0.0;
    });
    massResidualSum += sumOfRows(rowSums);
    // The diagonals do not change during the sweep, so the cells without one
    // are named afterwards in the sweep order.
    const std::uint64_t rows = ny * nz;
    for (std::uint64_t t = 0; t < rows; ++t) {
        const std::uint64_t r = reversed ? rows - 1 - t : t;
        if (rowZero[r] == 0.0)
            continue;
        // Inverts r = j + ny * k; with ny = 4, row 9 is j = 1, k = 2.
        const std::uint64_t j = r % ny;
        const std::uint64_t k = r / ny;
        CellRow row;
        for (std::uint64_t ii = 0; ii < nx; ++ii) {
            const std::uint64_t i = reversed ? nx - 1 - ii : ii;
            const std::uint64_t P = i + nx * r;
            if (codes[P] == 0 || (referencePressureAtZero && P == 0))
                continue;
            assemblePressureCorrectionCell(i, j, k, false, row);
            if (row.aP == 0.0)
                logDebug("ap[%d,%d,%d] is zero!\n", static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
        }
    }
}

// Solves each x row at once as a tridiagonal system that may close periodically, with the y and z
// neighbours held at their latest values. It needs nx of at least 2, because the closing step
// reads entry nx - 2; solvePressureCorrection checks this.
void EFVsimple::sweepPressureCorrectionLines()
{
    prepareSweepScratch();
    const bool reversed = iterations % 2 == 1;
    double* pc = pCorr.data();
    const std::uint8_t* solid = structure->data();
    const std::uint8_t* codes = faceCode.at(0);
    double* masses = keepResidualFields ? massResidual.data() : nullptr;
    double* rowSum = rowSums.data();
    const bool closed = closedX();
    sweepRowsInOrder(ny, nz, reversed, numThreads, rowProgress.data(), [&](std::uint64_t j, std::uint64_t k, int thread) {
        // Each thread works in its own slice of nx entries, so rows solved at the same time do not
        // overwrite each other's elimination coefficients.
        double* D = lineD.data() + static_cast<std::uint64_t>(thread) * nx;
        double* C = lineC.data() + static_cast<std::uint64_t>(thread) * nx;
        double* G = lineG.data() + static_cast<std::uint64_t>(thread) * nx;
        CellRow row;
        auto assemble = [&](std::uint64_t i, double& a, double& b, double& c, double& d) -> bool {
            const std::uint64_t P = i + nx * (j + ny * k);
            if (codes[P] == 0) {
                // A voxel without open faces gets the equation 1 * p' = p', which keeps its value
                // while the row system stays complete.
                a = 0.0;
                b = 1.0;
                c = 0.0;
                d = pc[P];
                return false;
            }
            assemblePressureCorrectionCell(i, j, k, true, row);
            if (row.aP == 0.0) {
                reportFromSweep([&] {
                    logError("ap[%d,%d,%d] is zero!\n", static_cast<int>(i), static_cast<int>(j), static_cast<int>(k));
                });
            }
            // Past the end of the row the index wraps to the other end, or stays on the voxel
            // itself if x is closed. With nx = 8 and i = 7 the periodic east neighbour is P - 7.
            const std::uint64_t E = i + 1 < nx ? P + 1 : (closed ? P : P + 1 - nx);
            const std::uint64_t W = i > 0 ? P - 1 : (closed ? P : P - 1 + nx);
            // The couplings move to the left-hand side and so change sign: a p'_W + b p'_P + c
            // p'_E = d.
            a = solid[W] ? 0.0 : -row.aW;
            c = solid[E] ? 0.0 : -row.aE;
            b = row.aP;
            d = row.sum - row.m;
            return true;
        };
        const std::uint64_t L = nx * (j + ny * k);
        double s = 0.0;
        double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
        // The elimination needs the last voxel's equation from the start, since it carries the
        // periodic coupling to the first voxel through every step.
        assemble(nx - 1, a, b, c, d);
        double qo = b, ro = -c, so = d;
        double q = 0.0, r = 0.0, sl = 0.0;
        for (std::uint64_t i = 0; i + 1 < nx; ++i) {
            if (assemble(i, a, b, c, d)) {
                s += row.m * row.m;
                if (masses)
                    masses[L + i] = row.m;
            }
            solveTridiagonalRow(i, a, b, c, d, D, C, G, q, r, sl, qo, ro, so);
        }
        // The loop has overwritten a with the coefficients of other voxels, and the closing step
        // needs the last voxel's own.
        assemble(nx - 1, a, b, c, d);
        // The reduced last equation is q * xl - R * p'[nx-2] = sl. Inserting p'[nx-2] = D - (C +
        // G) * xl leaves xl as the only unknown.
        const double R = r - a;
        const double xl = (R * D[nx - 2] + sl) / (q + R * (C[nx - 2] + G[nx - 2]));
        pc[L + nx - 1] = xl;
        // Back substitution from nx - 2 down to 0; the decrement inside the test lets the unsigned
        // index stop after 0. G carries the coupling to the last voxel.
        for (std::uint64_t i = nx - 1; i-- > 0;)
            pc[L + i] = D[i] - C[i] * pc[L + i + 1] - G[i] * xl;
        rowSum[j + ny * k] = s;
    });
    massResidualSum += sumOfRows(rowSums);
}

// The residual is cleared first because the sweeps add to it. The FFT must run before them, as it
// overwrites p'.
void EFVsimple::solvePressureCorrection()
{
    massResidualSum = 0.0;
    fillPressureCorrectionByFft();
    if (!specialCase || fftPhase)
        return;
    if (useTDMA && nx > 1)
        sweepPressureCorrectionLines();
    else
        sweepPressureCorrectionPoints();
}

// Needs the finished p' of this iteration. Each voxel corrects only its lower faces; its upper
// faces are corrected by the neighbours that hold them, so no velocity is changed twice.
void EFVsimple::correctPressureAndVelocity()
{
    const double ap = relaxPressure;
    const double av = relaxVelocity;
    const bool closedAxis[3] = {closedX(), closedY(), closedZ()};
    double* P_ = p.data();
    double* U = u.data();
    double* V = v.data();
    double* Wv = w.data();
    const double* pc = pCorr.data();
    const Vector& du = correctionDenominator(0);
    const Vector& dv = correctionDenominator(1);
    const Vector& dw = correctionDenominator(2);
    const std::uint8_t* codes = faceCode.at(0);
    // Each cell writes only its own p, u, v, w and reads only p', so the
    // planes are independent.
    const auto planes = static_cast<std::int64_t>(nz);
    const int team = static_cast<int>(std::max(1U, numThreads));
    // A division by a unit spacing is exact and is left out.
    const bool unitSpacing = dx == 1.0 && dy == 1.0 && dz == 1.0;
    auto correctPlane = [&]<bool Unit>(std::uint64_t k) {
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t P = i + nx * (j + ny * k);
                const std::uint8_t code = codes[P];
                if (code == 0)
                    continue;
                P_[P] += ap * pc[P];
                // The lower domain face of a closed axis keeps its velocity.
                const std::uint64_t W = i > 0 ? P - 1 : (closedAxis[0] ? P : P - 1 + nx);
                const std::uint64_t S = j > 0 ? P - nx : (closedAxis[1] ? P : P - nx + nxy);
                const std::uint64_t B = k > 0 ? P - nxy : (closedAxis[2] ? P : P - nxy + n);
                // Bits 2, 8 and 32 are the lower-face bits of x, y and z, the same ones the
                // assembly tests.
                if (code & 2U) {
                    const double dU = (closedAxis[0] && i == 0) ? 0.0 : 1.0 / *du.at(P);
                    // With denominator 2, av = 0.5, p' = 0.4 at W and 0.1 at P, the step is 0.5 *
                    // 0.5 * 0.3 = 0.075: flow is driven towards the lower p'.
                    const double step = dU * av * (pc[W] - pc[P]);
                    U[P] += Unit ? step : step / dx;
                }
                if (code & 8U) {
                    const double dV = (closedAxis[1] && j == 0) ? 0.0 : 1.0 / *dv.at(P);
                    const double step = dV * av * (pc[S] - pc[P]);
                    V[P] += Unit ? step : step / dy;
                }
                if (code & 32U) {
                    const double dW = (closedAxis[2] && k == 0) ? 0.0 : 1.0 / *dw.at(P);
                    const double step = dW * av * (pc[B] - pc[P]);
                    Wv[P] += Unit ? step : step / dz;
                }
            }
    };
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1 && n >= 4096)
    for (std::int64_t kp = 0; kp < planes; ++kp) {
        if (unitSpacing)
            correctPlane.template operator()<true>(static_cast<std::uint64_t>(kp));
        else
            correctPlane.template operator()<false>(static_cast<std::uint64_t>(kp));
    }
}

// The mass residual counts only when a sweep has run, so this condition must match the early
// return in solvePressureCorrection.
double EFVsimple::iterationResidualSum() const
{
    const double momentum = momentumResidualU + momentumResidualV + momentumResidualW;
    if (!specialCase || fftPhase)
        return momentum;
    return momentum + massResidualSum;
}

} // namespace tessaro::pdesolver
