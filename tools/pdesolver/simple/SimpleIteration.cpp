// Set-up and control of the SIMPLE iteration of the Navier-Stokes equations.
#include "tools/pdesolver/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/SignalWindUp.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/ForcedFlowPath.h"
#include "tools/pdesolver/simple/SimpleGrid.h"
#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/simple/SimpleRowSweep.h"
#include "tools/pdesolver/solvers/FFTVolume.h"
#include "tools/pdesolver/solvers/SolverProgress.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tessaro::pdesolver {

namespace {

// Seconds of a wall clock reading since `start`, at millisecond resolution.
double secondsSince(const ClockReading& start)
{
    ClockReading now;
    readClock(now);
    return static_cast<double>(now.seconds - start.seconds) +
           static_cast<double>(now.milliseconds - start.milliseconds) / 1000.0;
}

// Cuts the last four characters, taken as a dot and a three-letter extension: flow.vap gives flow.
// A name shorter than four characters, the empty one included, gives an empty stem, so names built
// from it consist of their suffix alone.
std::string stemOf(const std::string& name)
{
    return name.size() >= 4 ? name.substr(0, name.size() - 4) : std::string();
}

std::string numberedName(const std::string& stem, const char* pattern, std::uint32_t iteration)
{
    // The pattern has to hold exactly one int conversion: _Iter%05d.vap turns iteration 120 into
    // _Iter00120.vap. A suffix longer than 63 characters is cut, not written past the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<int>(iteration));
    return stem + buffer;
}

} // namespace

// Completes the diagonal and the neighbour code of the face of component c between cell P and its
// minus neighbour M. The diagonal must already hold the diffusion part and any Brinkman drag,
// because wall and boundary terms are added to it in place; a second call for the same face would
// add them twice. Both cells are expected to be fluid, and vinPoutAxis must be set. The result
// also goes to the base diagonal, from which later momentum rows start.
void EFVsimple::buildCodes(const std::uint8_t* solid, int c, std::uint64_t i, std::uint64_t j, std::uint64_t k)
{
    const SimpleGrid g(*this);
    const std::array<std::uint64_t, 3> x{i, j, k};
    const std::uint64_t P = i + nx * (j + ny * k);
    const int a = c;
    const int b1 = c == 0 ? 1 : 0;
    const int b2 = c == 2 ? 1 : 2;
    const std::array<int, 2> others{b1, b2};
    const std::uint64_t M = g.minus(a, P, x);
    Vector& ap = c == 0 ? apU : (c == 1 ? apV : apW);
    Vector& base = c == 0 ? apBaseU : (c == 1 ? apBaseV : apBaseW);
    IntVector& codes = c == 0 ? uNeighbourCode : (c == 1 ? vNeighbourCode : wNeighbourCode);

    unsigned wall = 0;
    unsigned ncode = 0;
    for (int t = 0; t < 2; ++t) {
        const int b = others[static_cast<std::size_t>(t)];
        // M has P's coordinate along b, so the same clamped step applies.
        const std::uint64_t sides[2] = {g.plus(b, P, x), g.minus(b, P, x)};
        for (int sgn = 0; sgn < 2; ++sgn) {
            const std::uint64_t sideP = sides[sgn];
            // Applies to M the step that led from P to its side cell. The step may be negative, in
            // which case the unsigned arithmetic wraps and still ends on the right index.
            const std::uint64_t sideM = M + sideP - P;
            const bool fP = solid[sideP] == 0;
            const bool fM = solid[sideM] == 0;
            // The side face is a neighbour if both of its cells are fluid when solveCorner is set;
            // otherwise one fluid cell is enough. Where it does not exist, a wall bit is set and
            // the face contributes through the wall coefficient instead of the neighbour sum.
            const bool exists = solveCorner ? (fP && fM) : (fP || fM);
            if (!exists)
                wall |= 1U << (2 * t + sgn);
            else if (!g.flat[b])
                ncode |= 1U << (2 + 2 * t + sgn);
        }
    }
    const double wc = c == 0 ? wallCoefficientU(wall) : (c == 1 ? wallCoefficientV(wall) : wallCoefficientW(wall));
    double value = *ap.at(P) + wc;
    for (int b : others) {
        const bool first = x[b] == 0;
        const bool last = x[b] + 1 == g.size[b];
        // On a mirror plane the tangential velocity outside equals the one at P, so its coupling
        // cancels one 1/h2 of the diagonal. The momentum row matches this by using zero for that
        // neighbour; the two have to change together.
        if (g.symmetric[b]) {
            if (first)
                value -= 1.0 / g.h2[b];
            if (last)
                value -= 1.0 / g.h2[b];
        }
        // Beside the inlet plane the outside value is twice the prescribed value minus the one at
        // P, which moves one more 1/h2 onto the diagonal. At the outlet the outside value equals
        // the one at P, which removes one. With spacing 1, a plain diagonal of 6 becomes 7 at the
        // inlet and 5 at the outlet.
        if (vinPoutAxis == b + 1) {
            if (first)
                value += 1.0 / g.h2[b];
            if (last)
                value -= 1.0 / g.h2[b];
        }
    }
    *ap.at(P) = value;
    // Bits 0 and 1 stand for the plus and minus neighbours along the face's own axis, bits 2 to 5
    // for the two other axes. Own-axis neighbours set no wall bit: a solid cell there just leaves
    // its bit clear, while the diagonal keeps its full diffusion part.
    if (!g.flat[a]) {
        if (solid[g.plus(a, P, x)] == 0)
            ncode |= 1U;
        // The node beyond M along the own axis.
        std::uint64_t beyond = 0;
        // On a mirror plane the value below is minus the value above, so that neighbour counts
        // exactly when the plus face does. At an inlet P itself is taken, which is fluid, so the
        // bit is set.
        if (x[a] == 0 && g.closed(a)) {
            beyond = g.symmetric[a] ? g.plus(a, P, x) : P;
        } else {
            // Beside a closed end (x = 1) the face below is the held inlet or
            // mirror face, whose cell is M itself: the clamped step gives M,
            // not the far end of the domain, whose voxel says nothing about
            // that face (with it solid an inlet face would drop out of the
            // neighbour sum).
            std::array<std::uint64_t, 3> xm = x;
            xm[a] = x[a] == 0 ? g.size[a] - 1 : x[a] - 1;
            beyond = g.minus(a, M, xm);
        }
        if (solid[beyond] == 0)
            ncode |= 2U;
    }
    *codes.at(P) = static_cast<std::uint8_t>(ncode);
    *base.at(P) = value;
}

// Builds everything the sweeps read and returns the unscaled starting residual in relres0 and its
// scale in norm0. It changes its inputs: enclosed voxels in grid become solid, and the vectors
// behind params.kinvFace are emptied. The relaxation factors must be set before the call, since
// the SIMPLEC denominators use relaxVelocity.
int EFVsimple::setUpIteration(s_field& grid, const SimpleIterationParams& params, double& relres0, double& norm0)
{
    keepResidualFields = params.writeResidual;
    if (keepResidualFields) {
        residualFieldU.resize(n);
        residualFieldV.resize(n);
        residualFieldW.resize(n);
        massResidual.resize(n);
    }
    std::array<std::int32_t, 3> fftKinds{0, 0, 0};
    // Holds the axis number plus one, so 0 means no velocity inlet and 3 means z. buildCodes and
    // convergenceStep both rely on this offset.
    vinPoutAxis = 0;
    bool anyBoundary = symmetricX || symmetricY || symmetricZ;
    const bool vin[3] = {vinPoutX, vinPoutY, vinPoutZ};
    for (int a = 0; a < 3; ++a)
        if (vin[a]) {
            vinPoutAxis = a + 1;
            fftKinds[static_cast<std::size_t>(a)] = 2;
            anyBoundary = true;
        }
    // Special cases use the FFT only for a first phase, which convergenceStep ends; other runs
    // stay in it. Navier-Stokes runs count as special whatever their boundaries.
    specialCase = brinkman ? true : anyBoundary;
    if (navierStokes) {
        specialCase = true;
        fftKinds = {0, 0, 0};
    } else if (specialCase) {
        fftKinds = {0, 0, 0};
    }
    fftPhase = true;

    nxy = nx * ny;
    prepareSweepScratch();

    // Fluid voxels closed in on all six sides take no part in the flow.
    std::uint8_t* solid = grid.data();
    const SimpleGrid g(*this);
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t P = i + nx * (j + ny * k);
                if (solid[P] != 0)
                    continue;
                const std::array<std::uint64_t, 3> x{i, j, k};
                bool open = false;
                // Changing the voxels in place does not make the result depend on the scan order:
                // a voxel that is closed off has no fluid neighbour whose own test could be
                // altered by it.
                for (int a = 0; a < 3 && !open; ++a)
                    open = solid[g.plus(a, P, x)] == 0 || solid[g.minus(a, P, x)] == 0;
                if (!open)
                    solid[P] = 1;
            }

    // From here on the diagonals are built by adding, first the drag, then the diffusion part,
    // then the terms of buildCodes, so they have to start at zero.
    apU.resize(n);
    apV.resize(n);
    apW.resize(n);
    uNeighbourCode.resize(n);
    vNeighbourCode.resize(n);
    wNeighbourCode.resize(n);
    faceCode.resize(n);
    std::fill(faceCode.at(0), faceCode.at(0) + n, std::uint8_t{0});
    std::fill(uNeighbourCode.at(0), uNeighbourCode.at(0) + n, std::uint8_t{0});
    std::fill(vNeighbourCode.at(0), vNeighbourCode.at(0) + n, std::uint8_t{0});
    std::fill(wNeighbourCode.at(0), wNeighbourCode.at(0) + n, std::uint8_t{0});
    const bool withForchheimer = brinkman && forchheimer;
    if (withForchheimer) {
        forchheimerVoxel.resize(n);
        std::fill(forchheimerVoxel.at(0), forchheimerVoxel.at(0) + n, std::uint8_t{0});
    }
    if (brinkman) {
        std::vector<double>* kinv[3] = {params.kinvFace[0], params.kinvFace[1], params.kinvFace[2]};
        Vector* ap[3] = {&apU, &apV, &apW};
        for (int a = 0; a < 3; ++a) {
            // An axis whose drag vector is absent or shorter than the grid gets no drag term.
            if (!kinv[a] || kinv[a]->size() < n)
                continue;
            const double* kv = kinv[a]->data();
            double* d = ap[a]->data();
            for (std::uint64_t l = 0; l < n; ++l) {
                d[l] += kv[l];
                // One mark per voxel serves all three components: a positive drag on any of its
                // three minus faces switches the Forchheimer term on for the voxel.
                if (withForchheimer && kv[l] > 0.0)
                    *forchheimerVoxel.at(l) = 1;
            }
        }
        // The drag now lives in the diagonals, so the caller's copies are given up to lower the
        // memory peak. The caller cannot use them again after this call.
        for (std::vector<double>* kv : kinv)
            if (kv) {
                kv->clear();
                kv->shrink_to_fit();
            }
    }
    pCorr.resize(n);
    if (!initialGuessGiven) {
        p.resize(n);
        u.resize(n);
        v.resize(n);
        w.resize(n);
    }
    iterations = 0;
    flag = 1;
    {
        // Two couplings per axis that is not flat. With unit spacing this gives 6 in three
        // dimensions and 4 when one axis is flat.
        double diag = 2.0 / dx2 + 2.0 / dy2 + 2.0 / dz2;
        if (flatX)
            diag -= 2.0 / dx2;
        if (flatY)
            diag -= 2.0 / dy2;
        if (flatZ)
            diag -= 2.0 / dz2;
        apU.addScalar(diag);
        apV.addScalar(diag);
        apW.addScalar(diag);
    }
    apBaseU.resize(n);
    apBaseV.resize(n);
    apBaseW.resize(n);

    const bool anyVinPout = vinPoutX || vinPoutY || vinPoutZ;
    std::uint64_t inletCount = 0;
    if (anyVinPout) {
        // With an inlet the flow is driven by the prescribed velocity, so any body force is
        // dropped. This leaves the force norm at zero, which is why norm0 is replaced further
        // down.
        bodyForceX = bodyForceY = bodyForceZ = 0.0;
        setupVelocityInlet(grid, inletCount);
    }
    // The restart is read after the inlet set-up and before zeroSolidFaces, so that the loaded
    // fields pass through that step as well.
    if (!params.loadRestartFile.empty())
        readRestart(params.loadRestartFile, params.restartRescale, params.restartScaleFactor);
    zeroSolidFaces(solid);
    if (anyVinPout) {
        // The flux of the held inlet faces: a tilted z inflow carries only
        // its normal part, and the outlet must pass what comes in.
        double normalInflow = inletVelocity;
        if (vinPoutZ)
            normalInflow *= std::cos(flowAngleZX / 180.0 * M_PI) * std::cos(flowAngleZY / 180.0 * M_PI);
        // A velocity of 0.1 over 400 inlet faces gives a flux of 40; with a z inflow tilted by 60
        // degrees in one angle, the cosine halves it to 20.
        inletFlux = normalInflow * static_cast<double>(inletCount);
        if (vinPoutX)
            outletProfile.resize(ny * nz);
        if (vinPoutY)
            outletProfile.resize(nx * nz);
        if (vinPoutZ)
            outletProfile.resize(nx * ny);
        // Filled at the start of every iteration; zero for the set-up residual.
    }

    double sumR2 = 0.0;
    double sumF2 = 0.0;
    const std::uint32_t flat[3] = {flatX, flatY, flatZ};
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t P = i + nx * (j + ny * k);
                if (solid[P] != 0)
                    continue;
                const std::array<std::uint64_t, 3> x{i, j, k};
                // Two bits per axis, plus side first: 1 and 2 for x, 4 and 8 for y, 16 and 32 for
                // z. The sweeps test 2, 8 or 32 to decide whether the minus face of a component is
                // solved, and skip a voxel whose code is 0.
                std::uint8_t code = 0;
                for (int a = 0; a < 3; ++a) {
                    if (flat[a])
                        continue;
                    if (solid[g.plus(a, P, x)] == 0)
                        code |= static_cast<std::uint8_t>(1U << (2 * a));
                    if (solid[g.minus(a, P, x)] == 0)
                        code |= static_cast<std::uint8_t>(1U << (2 * a + 1));
                }
                *faceCode.at(P) = code;
                for (int c = 0; c < 3; ++c) {
                    const bool active = solid[g.minus(c, P, x)] == 0;
                    if (!active)
                        continue;
                    // buildCodes has to come first: the residual reads the base diagonal and the
                    // neighbour code it stores, and then writes the full diagonal back.
                    buildCodes(solid, c, i, j, k);
                    const double r = momentumSetupResidual(c, i, j, k);
                    sumR2 += r * r;
                    // The force is counted once per active face, so the norm grows with the root
                    // of their number: a force of 1 along z with 10000 active z faces gives 100.
                    sumF2 += bodyForceAlong(c) * bodyForceAlong(c);
                }
            }
    // Needs the codes and base diagonals of the whole grid, so it follows the loop.
    if (simplec())
        buildSimplecDenominators(solid);
    relres0 = std::sqrt(sumR2);
    norm0 = std::sqrt(sumF2);
    if (anyVinPout)
        norm0 = inletVelocity * inletVelocity;
    return 0;
}

// Fills the denominators of the SIMPLEC velocity correction with the relaxed diagonal minus the
// sum over the open neighbours. With unit spacing, a diagonal of 6, six open neighbours and
// relaxation 0.8 this is 7.5 - 6 = 1.5. With relaxation 1 the difference is 0, so the diagonal 6
// is used instead.
void EFVsimple::buildSimplecDenominators(const std::uint8_t* solid)
{
    const SimpleGrid g(*this);
    // The diagonals before any convective term.
    const Vector* ap[3] = {&apBaseU, &apBaseV, &apBaseW};
    Vector* den[3] = {&simplecDenominator[0], &simplecDenominator[1], &simplecDenominator[2]};
    const IntVector* codes[3] = {&uNeighbourCode, &vNeighbourCode, &wNeighbourCode};
    const double alpha = relaxVelocity;
    for (Vector* d : den)
        d->resize(n);
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i) {
                const std::uint64_t P = i + nx * (j + ny * k);
                if (solid[P] != 0)
                    continue;
                const std::array<std::uint64_t, 3> x{i, j, k};
                for (int c = 0; c < 3; ++c) {
                    if (solid[g.minus(c, P, x)] != 0)
                        continue;
                    const double a = *ap[c]->at(P);
                    const int open = std::popcount(static_cast<unsigned>(*codes[c]->at(P) & 63U));
                    const double D = a / alpha - static_cast<double>(open) / g.h2[c];
                    // Where the SIMPLEC denominator is not safely positive the
                    // face falls back to its SIMPLE coefficient.
                    *den[c]->at(P) = D > 1e-8 * a ? D : a;
                }
            }
    // The momentum sweeps recompute the denominators from this convection-free copy in each
    // iteration. Starting from the last result instead would pile up the convective terms.
    if (navierStokes) {
        for (int c = 0; c < 3; ++c)
            baseSimplecDenominator[c].assign(simplecDenominator[c]);
    }
}

// Grows or sizes the work arrays where needed and otherwise leaves them alone, so each sweep can
// call it at little cost.
void EFVsimple::prepareSweepScratch()
{
    if (useTDMA) {
        // Each thread works on its own stretch of nx values, starting at thread times nx; 8
        // threads with nx = 200 need 1600 entries.
        const std::uint64_t lines = nx * std::max(1U, numThreads);
        for (std::vector<double>* line : {&lineD, &lineC, &lineG})
            if (line->size() < lines)
                line->assign(lines, 0.0);
    }
    // One slot per row lets threads store their sums without sharing. The size must match exactly,
    // because the whole vector is summed afterwards and leftover entries would count.
    if (rowSums.size() != ny * nz)
        rowSums.assign(ny * nz, 0.0);
    if (rowSmallPivots.size() != ny * nz)
        rowSmallPivots.assign(ny * nz, 0.0);
    if (rowProgress.size() < progressSlots(nz))
        rowProgress.assign(progressSlots(nz), 0);
}

void EFVsimple::releaseResidualFields()
{
    residualFieldU.resize(0);
    residualFieldV.resize(0);
    residualFieldW.resize(0);
    massResidual.resize(0);
    // Cleared together with the arrays, since the sweeps take pointers into them whenever this is
    // set.
    keepResidualFields = false;
}

void EFVsimple::releaseWork()
{
    // Also here for the early return of a zero right-hand side.
    releaseResidualFields();
    pCorr.resize(0);
    apU.resize(0);
    apV.resize(0);
    apW.resize(0);
    apBaseU.resize(0);
    apBaseV.resize(0);
    apBaseW.resize(0);
    faceCode.release();
    uNeighbourCode.release();
    vNeighbourCode.release();
    wNeighbourCode.release();
    forchheimerVoxel.release();
    outletProfile.resize(0);
    lineD.clear();
    lineC.clear();
    lineG.clear();
    rowSums.clear();
    rowSmallPivots.clear();
    rowProgress.clear();
    for (int c = 0; c < 3; ++c) {
        simplecDenominator[c].resize(0);
        baseSimplecDenominator[c].resize(0);
    }
    fft.reset();
}

// Decides after each iteration whether the run has converged, by setting flag to 0, and whether
// the FFT phase ends. Type 1 judges the scaled residual s; other types judge how much a flow
// quantity still changes over a window of checks.
void EFVsimple::convergenceStep(double r, double s, double Ru, double Rv, double Rw)
{
    ConvergenceState& c = convergence;
    if (c.type == 1) {
        logMessage("norm of res. %1.2e   scaled res. %1.2e\n", r, s);
        if (s < c.tol) {
            // The residual must stay below the tolerance for window iterations in a row: with a
            // window of 3 the count goes to 1, then 2, and the third one sets the flag.
            if (c.checkCount + 1 < c.window)
                ++c.checkCount;
            else
                flag = 0;
        } else {
            c.checkCount = 0;
        }
        if (fftPhase && specialCase) {
            const double t = 100.0 * c.tol;
            if (s < t || iterations > 1000 || (vinPoutAxis >= 1 && iterations > 100)) {
                logMessage("Accuracy %f is reached with ZAZ_FFT, now turning back to ZAZ\n", t);
                fftPhase = false;
            }
        }
        reportSolverProgress(history, s, c.tol, runtime, c.maxRunTime, static_cast<std::int32_t>(iterations),
                             c.maxIterations, useTolerance, useMaxIterations, useMaxTime, s);
    } else if (r < 0.1 * c.lastRelres ||
               static_cast<std::int64_t>(iterations - c.lastCheckIter) >= c.checkInterval) {
        // The quantity is evaluated only when the residual has dropped tenfold since the last
        // check or checkInterval iterations have passed.
        const double value = evaluateCheckQuantity();
        c.lastCheckIter = iterations;
        c.lastRelres = r;
        ++c.checkCount;
        if (c.checkCount >= c.window) {
            c.obtained = history.maxRelativeChange(
                c.window, value, useReferencePermeability ? referencePermeability : c.windowRef, c.windowRef);
            // Keeps the count one short of the window, so that from now on every further check is
            // compared: with a window of 5 the fifth, sixth and seventh checks all are.
            --c.checkCount;
            if (useTolerance && c.obtained <= c.tol)
                flag = 0;
        }
        if (fftPhase && specialCase) {
            if (c.obtained < 10.0 * c.tol || iterations > 1000 || (vinPoutAxis >= 1 && iterations > 100)) {
                logMessage("SIMPLE_FFT iterations for special cases stop here, now turning back to SIMPLE "
                           "obtained=%f tol=%f\n",
                           c.obtained, c.tol);
                fftPhase = false;
            }
        }
        if (c.automaticRelaxations) {
            // The relaxation is adapted each time the change has dropped by another factor of ten:
            // from a reference of 0.1 the next steps come below 0.01 and 0.001.
            const double t = 0.1 * c.relaxRef;
            if (t > c.obtained) {
                relaxVelocity = adaptVelocityRelaxation(Ru, Rv, Rw, relaxVelocity);
                relaxPressure = 0.3;
                c.relaxRef = t;
            }
        }
        if (errorBound) {
            errorBound->update(value, 1.0);
            if (errorBound->isReached())
                flag = 0;
            logMessage("scaled res. %1.2e   %s %1.6e (%1.2e)\n", s, c.abbreviation, value,
                       errorBound->lastResidual());
            reportSolverProgressWithCriteria(history, errorBound->lastResidual(), errorBound->getErrorBound(),
                                             c.obtained, c.tol, runtime, c.maxRunTime,
                                             static_cast<std::int32_t>(iterations), c.maxIterations, true,
                                             useTolerance, useMaxIterations, useMaxTime, value);
        } else {
            logMessage("scaled res. %1.2e   %s %1.6e (%1.2e)\n", s, c.abbreviation, value, c.obtained);
            reportSolverProgress(history, c.obtained, c.tol, runtime, c.maxRunTime,
                                 static_cast<std::int32_t>(iterations), c.maxIterations, useTolerance,
                                 useMaxIterations, useMaxTime, value);
        }
    }
}

// Runs the whole solve and returns 1 if there is nothing to drive the flow, otherwise 0, even
// after divergence. The outcome is in flag: 0 converged, 1 ended by the iteration limit, 9 run
// time used up, 16 stopped by the user, 999 diverged.
int EFVsimple::EFVsolversource(s_field& grid, const SimpleIterationParams& params)
{
    TimerScope timer("EFVsimple::EFVsolversource()");
    ClockReading runClock;
    readClock(runClock);
    const std::string stem = stemOf(params.solutionOutputFile);
    const std::string controlFile = stem + ".ctl";
    bodyForceX = params.bodyForce[0];
    bodyForceY = params.bodyForce[1];
    bodyForceZ = params.bodyForce[2];
    relaxVelocity = params.relaxVelocity;
    relaxPressure = params.relaxPressure;

    // Before the work arrays, so that the check's memory comes and goes
    // below their peak. A velocity inlet prescribes the flow.
    bool stillFluid = false;
    if (!vinPoutX && !vinPoutY && !vinPoutZ) {
        const std::array<bool, 3> forced{bodyForceX != 0.0, bodyForceY != 0.0, bodyForceZ != 0.0};
        stillFluid = !forcedFlowPathExists(grid.data(), nx, ny, nz, {!symmetricX, !symmetricY, !symmetricZ}, forced);
    }

    double relres0 = 0.0;
    double norm0 = 0.0;
    setUpIteration(grid, params, relres0, norm0);
    // Happens without a driving force or without active faces. Returning here also keeps the
    // scaled residual from dividing by zero.
    if (norm0 == 0.0) {
        logMessage("The right hand side vector is all zero so SIMPLE                         returned an all "
                   "zero solution without iterating. \n");
        releaseWork();
        return 1;
    }
    // Must follow setUpIteration, which switches the FFT phase on.
    if (specialCase && !params.loadRestartFile.empty())
        fftPhase = false;

    const double tol = params.tolerance;
    // A window of fewer than one check point is one.
    const std::int32_t window = std::max<std::int32_t>(1, params.numberOfCheckPoints);
    const int type = stoppingToleranceType;
    const char* caption = "Residual";
    const char* abbreviation = "res.";
    if (type == 2) {
        caption = "Permeability[m^2]";
        abbreviation = "perm.";
    } else if (type == 7 && meanVelocityGiven) {
        caption = "PressureDrop[Pa]";
        abbreviation = "dp.";
    } else if (type == 7) {
        caption = "MeanVelocity[m/s]";
        abbreviation = "vel.";
    }
    auto rowPrefix = [&]() {
        if (simplec())
            logMessage(fftPhase ? "SIMPLEC-FFT %7d  " : "SIMPLEC     %7d  ", static_cast<int>(iterations));
        else
            logMessage(fftPhase ? "SIMPLE-FFT  %7d  " : "SIMPLE      %7d  ", static_cast<int>(iterations));
    };
    if (type == 1) {
        if (tol > relres0 / norm0) {
            logMessage("The initial guess is the solution! \n");
        } else {
            rowPrefix();
            logMessage("norm of res. %1.2e   ", relres0);
            logMessage("scaled res. %1.2e\n", relres0 / norm0);
        }
    } else {
        rowPrefix();
        logMessage("scaled res. %1.2e   ", relres0 / norm0);
        logMessage("%s %1.6e (%1.2e)\n", abbreviation, 1.0, 1.0);
    }
    if (errorBound) {
        errorBound->recordCheck(0);
        errorBound->update(0.0, 1.0);
    }
    ClockReading restartClock;
    readClock(restartClock);
    logProgress("xCaption", "Iterations");
    logProgress("yCaption", caption);
    history.xCaption = QStringLiteral("Iterations");
    history.yCaption = QString::fromUtf8(caption);
    fft = std::make_unique<FFTVolume>(std::array<std::uint64_t, 3>{nx, ny, nz}, std::array<double, 3>{dx, dy, dz},
                                      estimateForFFTW, std::array<std::int32_t, 3>{0, 0, 0},
                                      std::max(1U, numThreads));
    // Started again here, so that runtime and its limit do not include the set-up.
    readClock(runClock);
    if (params.automaticRelaxations) {
        relaxVelocity = 0.2;
        relaxPressure = 0.3;
    }

    convergence = ConvergenceState{};
    convergence.type = type;
    convergence.tol = tol;
    convergence.window = window;
    convergence.checkInterval = params.checkInterval;
    convergence.automaticRelaxations = params.automaticRelaxations;
    convergence.maxRunTime = params.maxRunTime;
    convergence.maxIterations = params.maxIterations;
    convergence.abbreviation = abbreviation;
    convergence.lastRelres = relres0;
    std::int32_t restartSaves = 0;
    // The interval is compared for equality and then added: 50 writes at 50, 100 and so on. With 0
    // nothing is written, as the count starts at 1.
    std::int64_t nextResultIter = params.resultInterval;
    std::int64_t nextResidualIter = params.residualInterval;
    double relres = relres0;
    const bool anyVinPout = vinPoutX || vinPoutY || vinPoutZ;
    // Without a path that the force drives around, the permeability is 0:
    // its relative change never settles.
    if (stillFluid)
        logMessage("No flow path: the pore space holds no path along the body force, the fluid stands "
                   "still; the run stops when the scaled residual settles below the tolerance.\n");
    double halvedResidual = relres0 / norm0;
    std::uint32_t halvedAt = iterations;

    for (;;) {
        // Raised before the sweeps because they take their direction from it: odd iterations run
        // backwards, even ones forwards.
        ++iterations;
        // The momentum rows at the outlet read this profile, so it has to be current before they
        // are solved.
        if (anyVinPout)
            computeOutletProfile(outletProfile);
        solveMomentum();
        solvePressureCorrection();
        correctPressureAndVelocity();
        relres = std::sqrt(iterationResidualSum());
        const double scaled = relres / norm0;
        rowPrefix();

        convergenceStep(relres, scaled, momentumResidualU, momentumResidualV, momentumResidualW);

        // Still fluid: on below the tolerance until the residual stops
        // halving (its rounding floor), where the velocity is zero to its
        // last digits.
        if (scaled < 0.5 * halvedResidual) {
            halvedResidual = scaled;
            halvedAt = iterations;
        }
        // Type 1 is left out because its own test already looks at the residual.
        if (stillFluid && type != 1 && scaled < tol && iterations - halvedAt >= 100)
            flag = 0;

        if (params.writeResult && static_cast<std::int64_t>(iterations) == nextResultIter) {
            saveRestart(p, u, v, w, numberedName(stem, "_Iter%05d.vap", iterations), grid);
            nextResultIter += params.resultInterval;
        }
        if (params.writeResidual && static_cast<std::int64_t>(iterations) == nextResidualIter) {
            saveRestart(massResidual, residualFieldU, residualFieldV, residualFieldW,
                        numberedName(stem, "_Resd_Iter%05d.vap", iterations), grid);
            nextResidualIter += params.residualInterval;
        }

        // Without a tolerance or an error bound a flag of 0 does not end the loop; then the limits
        // or the user do. The output above comes first, so a final iteration that is due still
        // gets its file.
        if ((useTolerance || errorBound) && flag == 0)
            break;
        runtime = secondsSince(runClock);
        const double restartSeconds = secondsSince(restartClock);
        // Only NaN and infinities mean divergence.
        if (!std::isfinite(relres)) {
            flag = 999;
            logError("####  NAN found! Solver divergence detected. Try lowering relaxations or increase "
                     "inflow/outflow region! ###\n");
            break;
        }
        if (takeWindUpSignal()) {
            // The velocity/pressure file is this solver's restart.
            flag = 16;
            if (!params.solutionOutputFile.empty())
                saveRestart(p, u, v, w, params.solutionOutputFile, grid);
            break;
        }
        // Looked up in the working directory. Unlike the wind-up signal, this way out does not
        // save the fields.
        if (fileExists("stop")) {
            flag = 16;
            logMessage("###############################\n");
            logMessage("Warning: user interrupt:\n");
            logMessage("Stop file detected and removed.\n");
            logMessage("Gracefully exiting.\n");
            logMessage("###############################\n");
            std::error_code ec;
            std::filesystem::remove("stop", ec);
            break;
        }
        // This file is just the trigger; the new values are read from the .ctl file named after
        // the solution, and apply from the next iteration.
        if (fileExists("control")) {
            logMessage("###############################\n");
            logMessage("Warning: user interrupt:\n");
            logMessage("Ctrl file detected and read.\n");
            logMessage("Parameter changed:\n");
            logMessage("###############################\n");
            readControlFile(*this, controlFile, relaxVelocity, relaxPressure);
            std::error_code ec;
            std::filesystem::remove("control", ec);
        }
        // Saves fall due at multiples of the interval since the start, for example 3600 and 7200
        // seconds. After a very long iteration the overdue ones follow one per iteration.
        if (!params.doNotSaveRestart && !params.solutionOutputFile.empty() &&
            restartSeconds >= (restartSaves + 1) * params.restartSaveInterval) {
            logMessage("Linear solver has been running for %1.2e seconds. Restart file is saved.\n", restartSeconds);
            saveRestart(p, u, v, w, params.solutionOutputFile, grid);
            ++restartSaves;
        }
        if (useMaxTime && runtime >= params.maxRunTime)
            break;
        if (useMaxIterations && static_cast<std::int64_t>(iterations) >= params.maxIterations)
            break;
    }

    releaseResidualFields();
    if (flag != 0) {
        if (static_cast<std::int64_t>(iterations) == params.maxIterations) {
            logMessage("###### Maximal iteration number is reached. And    #####\n");
            logMessage("###### the stopping criterion may NOT be achieved! #####\n");
        }
        if (flag != 0 && runtime >= params.maxRunTime) {
            flag = 9;
            logMessage("###### Maximal run time is reached. And    #####\n");
            logMessage("###### the stopping criterion may NOT be achieved! #####\n");
        }
    }
    logMessage("Iterations= %d", static_cast<int>(iterations));
    logMessage(", Flag= %d", flag);
    logMessage(", Relres= %7.5e", relres);
    logMessage(", runtime= %7.5e\n", runtime);
    // Frees the work arrays but leaves p, u, v and w, which hold the result.
    releaseWork();
    return 0;
}

} // namespace tessaro::pdesolver
