// The pressure correction of the distributed SIMPLE solver: FFT solve,
// optional correction sweep, and the velocity and pressure update.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/simple/SlabStep.h"

namespace tessaro::pdesolver::mpi {

// Turns the divergence of u, v and w into a pressure correction and applies it to the pressure and
// the velocities. The FFT solution fills pCorrection first; outside the FFT phase one Gauss-Seidel
// sweep with the real face coefficients then improves it in place. The last loop adds the
// correction to p and its differences to the face velocities. All processes have to take part
// together, because slabs are exchanged on the way. The continuity residual is handed back through
// step only when the sweep runs.
void EFVsimple::pressureCorrection(SweepState& step, FFTVolume& fft)
{
    const std::array<std::uint64_t, 3> size{nx, ny, nz};
    const bool symmetric[3] = {symmetricX, symmetricY, symmetricZ};
    const bool vinPout[3] = {vinPoutX, vinPoutY, vinPoutZ};
    const double h[3] = {hx, hy, hz};
    const double h2[3] = {hx2, hy2, hz2};
    const SlabStepper stepper{size,
                              {symmetric[0] || vinPout[0], symmetric[1] || vinPout[1], symmetric[2] || vinPout[2]},
                              processCount == 1};
    // Staggered layout: velocity[a] and mains[a] at a cell belong to its low face along axis a.
    // The high face is stored at the +a neighbour, so a cell reads index(hi) for it.
    OverlapVolumeD* velocity[3] = {u.get(), v.get(), w.get()};
    OverlapVolumeD* mains[3] = {&correctionCoefficients(0), &correctionCoefficients(1), &correctionCoefficients(2)};
    OverlapVolumeD& pc = *pCorrection;
    const Vector empty;
    const Vector& profile = step.outletProfile != nullptr ? *step.outletProfile : empty;
    auto index = [&](const SlabCell& q) { return pc.index(static_cast<std::uint64_t>(q.l), q.j, q.k); };

    fft.clear();
    if (addDivergencePeriodic)
        fft.addDivergence(*u, *v, *w, hx, hy, hz);
    else
        fft.addDivergenceBounded(*u, *v, *w, hx, hy, hz, {vinPout[0], vinPout[1], vinPout[2]},
                                 {symmetric[0], symmetric[1], symmetric[2]}, profile);
    fft.applyPoisson(true, true);
    // Without the sweep no exchange of pc follows in this method, so the update loop relies on the
    // overlap planes being filled from here on.
    fft.copyToOverlap(pc);
    if (referencePressureAtZero)
        shiftPressureCorrection();

    if (!step.fftPhase) {
        // The sweep reads the coefficients at the +x neighbour; SIMPLEC for
        // Stokes keeps the denominators exchanged at set-up.
        if (navierStokes || !isSimplec)
            for (OverlapVolumeD* m : {mainCoeffU.get(), mainCoeffV.get(), mainCoeffW.get()})
                m->exchangeOverlap();
        if (isSimplec && navierStokes)
            for (OverlapVolumeD* m : mains)
                m->exchangeOverlap();
        // Odd iterations run the cells backwards along all three axes, so information is not
        // always carried the same way. With own = 4, si = 0 then starts at i = 3.
        const bool reversed = iterationCount % 2 == 1;
        const std::uint64_t own = pc.ownPlanes();
        double imbalance = 0.0;
        for (std::uint64_t si = 0; si < own; ++si) {
            const std::uint64_t i = reversed ? own - 1 - si : si;
            for (std::uint64_t sj = 0; sj < ny; ++sj) {
                const std::uint64_t j = reversed ? ny - 1 - sj : sj;
                for (std::uint64_t sk = 0; sk < nz; ++sk) {
                    const std::uint64_t k = reversed ? nz - 1 - sk : sk;
                    const SlabCell C{static_cast<std::int64_t>(lowerOverlapWidth + i), j, k, slabFirst + i};
                    const std::uint64_t iC = index(C);
                    // Bit 2a opens the high face along axis a and bit 2a + 1 the low face; for z
                    // these are 16 and 32. Only values 1 to 63 are solved: 0 has no open face.
                    const std::uint8_t flags = (*cellFlags)[iC];
                    if (flags == 0 || flags >= 64)
                        continue;
                    // The cell equation is aP * pc = S - b, with b the divergence of the current
                    // velocities. With h = 1, two open faces of coefficient 1, neighbour
                    // corrections 2 and 4 and b = 1, pc becomes (6 - 1) / 2 = 2.5.
                    double S = 0.0, aP = 0.0, b = 0.0;
                    double d[6];
                    for (int a = 0; a < 3; ++a) {
                        const SlabCell hi = stepper.step(C, a, 1);
                        const SlabCell lo = stepper.step(C, a, -1);
                        const std::uint64_t c = SlabStepper::coordinate(C, a);
                        const bool first = c == 0;
                        const bool last = c + 1 == size[static_cast<std::size_t>(a)];
                        const OverlapVolumeD& vel = *velocity[a];
                        const OverlapVolumeD& m = *mains[a];
                        // Outflow face of the VinPout outlet: coefficient 0.
                        const double dHi = vinPout[a] && last ? 0.0 : 1.0 / m[index(hi)];
                        const double dLo = 1.0 / m[iC];
                        d[2 * a] = dHi;
                        d[2 * a + 1] = dLo;
                        if (flags & (1U << (2 * a))) {
                            // Symmetric: the high face closed at the last layer.
                            if (!(symmetric[a] && last)) {
                                S += dHi * pc[index(hi)] / h2[a];
                                aP += dHi / h2[a];
                                b += vel[index(hi)] / h[a];
                            }
                            if (vinPout[a] && last) {
                                // The outlet face carries the profile value g
                                // instead of the cell's own low face q.
                                const std::uint64_t l = static_cast<std::uint64_t>(C.l);
                                const double g = a == 0 ? *profile.at(k + nz * j)
                                                 : a == 1 ? *profile.at(k + nz * l)
                                                          : *profile.at(j + ny * l);
                                // Cancels the vel[index(hi)] term added just above, leaving g /
                                // h[a] in b.
                                b -= (vel[index(hi)] - g) / h[a];
                            }
                        }
                        if (flags & (1U << (2 * a + 1))) {
                            // A closed low face gives no neighbour term, so no correction is
                            // driven through the first layer of a symmetric or VinPout axis.
                            const bool closedLow = (symmetric[a] || vinPout[a]) && first;
                            if (!closedLow) {
                                S += dLo * pc[index(lo)] / h2[a];
                                aP += dLo / h2[a];
                            }
                            // The inlet's prescribed inflow stays in b.
                            if (!(symmetric[a] && first))
                                b -= vel[iC] / h[a];
                        }
                    }
                    if (step.residualContinuity)
                        (*step.residualContinuity)[iC] = b;
                    imbalance += b * b;
                    // The pin uses the global x, so only the process owning plane 0 applies it. If
                    // aP stays 0, pc keeps its FFT value and the cell is just logged.
                    if (referencePressureAtZero && C.x == 0 && j == 0 && k == 0)
                        pc[iC] = 0.0;
                    else if (aP != 0.0)
                        pc[iC] = (S - b) / aP;
                    else
                        logDebug("ap[%d,%d,%d] is zero! Sn[L] = %dapNb = %f %f %f %f %f %f\n", static_cast<int>(C.x),
                                 static_cast<int>(j), static_cast<int>(k), static_cast<int>(flags), d[0], d[1], d[2],
                                 d[3], d[4], d[5]);
                }
            }
        }
        // The update below reads pc in both overlap planes, which the sweep has left at their old
        // values.
        pc.exchangeOverlap();
        // Sum over the own cells of this process only; no reduction over the processes happens
        // here.
        step.residualSquareSum += imbalance;
    }

    // Update of p and of the open low faces, over the own planes and both
    // overlap planes, so that only u needs an exchange afterwards.
    const std::uint64_t planes = pc.localPlanes();
    const double alphaU = step.relaxation;
    for (std::uint64_t l = 0; l < planes; ++l) {
        // Global x of a local plane, wrapped periodically. Adding nx first keeps the unsigned
        // difference from going below zero: nx = 8, slabFirst = 0 and an overlap of 1 give x = 7
        // for l = 0.
        const std::uint64_t x = (slabFirst + nx - lowerOverlapWidth + l) % nx;
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t k = 0; k < nz; ++k) {
                const SlabCell C{static_cast<std::int64_t>(l), j, k, x};
                const std::uint64_t iC = index(C);
                const std::uint8_t flags = (*cellFlags)[iC];
                if (flags == 0 || flags >= 64)
                    continue;
                (*p)[iC] += step.relaxPressure * pc[iC];
                for (int a = 0; a < 3; ++a) {
                    if (!(flags & (1U << (2 * a + 1))))
                        continue;
                    SlabCell lo = stepper.step(C, a, -1);
                    // The lower overlap plane has no plane below it.
                    if (a == 0 && processCount > 1 && l == 0)
                        lo = C;
                    const bool closedLow = (symmetric[a] || vinPout[a]) && SlabStepper::coordinate(C, a) == 0;
                    // A zero coefficient keeps the velocity on a closed low face unchanged, which
                    // preserves the prescribed inflow.
                    const double dC = closedLow ? 0.0 : 1.0 / (*mains[a])[iC];
                    (*velocity[a])[iC] += alphaU * dC * (pc[index(lo)] - pc[iC]) / h[a];
                }
            }
    }
    // In the lowest overlap plane lo was set to C, so the pressure difference was zero and u there
    // was not corrected. This exchange brings in the owner's value.
    u->exchangeOverlap();
}

} // namespace tessaro::pdesolver::mpi
