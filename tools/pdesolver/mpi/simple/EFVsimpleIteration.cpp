// The frame of the distributed SIMPLE iteration with convection: set-up,
// iterations, convergence and exit tests, final report.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/StoppingCriteria.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/simple/SimpleServices.h"
#include "tools/pdesolver/solvers/SolverProgress.h"

#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace tessaro::pdesolver::mpi {

namespace {

// Adds the difference of whole seconds to that of the millisecond parts, which has to be able to
// go negative: from 10 s 900 ms to 12 s 100 ms gives 2 - 0.8 = 1.2.
double secondsSince(const ClockReading& start, const ClockReading& now)
{
    return static_cast<double>(now.seconds - start.seconds) +
           static_cast<double>(now.milliseconds - start.milliseconds) / 1000.0;
}

} // namespace

// Collects the solver state along flowDirection and lets checkQuantity turn it into the one number
// whose relative change decides convergence. The cell count is that of the whole domain, not of
// the own slab.
double EFVsimple::stoppingQuantity() const
{
    const std::array<std::uint64_t, 3> sizes{nx, ny, nz};
    const int k = flowDirection;
    pdesolver::CheckQuantityInputs in;
    in.cells = static_cast<double>(sizes[static_cast<std::size_t>(k)]);
    in.force = bodyForce[static_cast<std::size_t>(k)];
    in.meanVelocity = meanVelocity()[static_cast<std::size_t>(k)];
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.stoppingToleranceType = stoppingToleranceType;
    in.meanVelocityGiven = meanVelocityGiven;
    in.givenMeanVelocity = meanVelocityValue;
    in.numericalViscosity = numericalViscosity;
    in.addInletOutlet = addInletOutlet;
    in.inletLength = static_cast<double>(inletLength);
    in.outletLength = static_cast<double>(outletLength);
    // The pressure drop goes in as a callable, so it is computed only if checkQuantity asks for
    // it.
    return pdesolver::checkQuantity(in, [this, k] { return pressureDrop(k); });
}

// Runs the whole solve. Returns true only when the source scale is zero and nothing was iterated;
// every end after the loop returns false, so the caller has to read stoppingFlag: 0 for a met
// criterion, 1 for none met, 9 for run time, 16 for the stop file, 999 for NaN.
bool EFVsimple::EFVsolversource(OverlapVolumeB& grid, const pdesolver::SimpleIterationParams& params)
{
    TimerScope timer("EFVsimple::EFVsolversource()");
    const std::string& output = params.solutionOutputFile;
    // The intermediate names replace the last four characters (the
    // extension) of the output name.
    const std::string stem = output.size() >= 4 ? output.substr(0, output.size() - 4) : output;
    // Captures iterationCount by reference, so the number is the one at the time of the call:
    // "flow.vap" with "_Iter%05d.vap" at iteration 200 gives "flow_Iter00200.vap".
    auto numberedName = [&](const char* pattern) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, pattern, iterationCount);
        return stem + suffix;
    };

    stoppingFlag = 1;
    iterationCount = 0;
    const bool vin[3] = {vinPoutX, vinPoutY, vinPoutZ};
    const bool anyVinPout = vin[0] || vin[1] || vin[2];
    // Only these cases ever leave the FFT phase; for all others fftPhase stays true to the end of
    // the run.
    const bool specialCase = symmetricX || symmetricY || symmetricZ || anyVinPout || brinkman || navierStokes;
    bool fftPhase = true;
    SweepState step;
    step.prepareLines(nz);
    // momentumSweep adds slabFirst to its local plane number to get the global x. With slabFirst
    // 40, local plane 0 is x = 40 and gets no domain boundary treatment.
    slabFirst = cellFlags->firstPlane();
    slabEnd = slabFirst + cellFlags->ownPlanes();

    prepareCoefficients(grid);
    // Pores closed at a slab end must be solid in the neighbour's overlap too,
    // else its assembly couples fluid to them.
    grid.exchangeOverlap();
    // With an inlet the flow is driven by the given velocity, so the body force is replaced by
    // zero. This copy has to be final before the coefficients are prepared with it and the sweeps
    // read it.
    std::array<double, 3> sources = params.bodyForce;
    std::uint64_t openInlet = 0;
    if (anyVinPout) {
        sources = {0.0, 0.0, 0.0};
        openInlet = applyVinPoutStart(grid);
    }
    zeroSolidCells(grid);
    Vector profile;
    if (anyVinPout)
        inletFlux = static_cast<double>(openInlet) * inletVelocity;
    // The stencils read one plane beyond the slab, so the neighbours' start values must be in the
    // overlap before anything is assembled.
    for (OverlapVolumeD* f : {u.get(), v.get(), w.get(), p.get()})
        f->exchangeOverlap();
    // The restart is loaded after the start values are set. The fields have then changed, so solid
    // cells are zeroed and the overlaps filled a second time.
    if (!params.loadRestartFile.empty()) {
        loadRestart(params.loadRestartFile, params.restartRescale, params.restartScaleFactor);
        zeroSolidCells(grid);
        for (OverlapVolumeD* f : {u.get(), v.get(), w.get(), p.get()})
            f->exchangeOverlap();
    }
    // A continued run has passed its FFT phase.
    if (specialCase && !params.loadRestartFile.empty())
        fftPhase = false;
    // momentumSweep stores a residual per cell only where it is given a volume; the pointers in
    // step do not own these, and the volumes are released after the loop.
    if (params.writeResidual) {
        for (auto* r : {&residualU, &residualV, &residualW, &residualContinuity})
            *r = std::make_unique<OverlapVolumeD>(nx, ny, nz, lowerOverlapWidth, upperOverlapWidth);
        step.residual = {residualU.get(), residualV.get(), residualW.get()};
        step.residualContinuity = residualContinuity.get();
    }
    const CoefficientSums sums = prepareCoefficients(grid, sources);
    if (isSimplec)
        buildSimplecDenominators(grid, params.relaxVelocity);
    for (OverlapVolumeB* b : {cellFlags.get(), couplingMaskU.get(), couplingMaskV.get(), couplingMaskW.get()})
        b->exchangeOverlap();
    std::uint64_t pores = sums.poreCells;
    MPI_Allreduce(&sums.poreCells, &pores, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    fluidCellCount = pores;
    double residualSum = 0.0;
    double sourceSum = 0.0;
    // Squares are added over the slabs before the root is taken, because norms do not add: slabs
    // with 9 and 16 give sqrt(25) = 5, not 3 + 4.
    MPI_Allreduce(&sums.residualSquares, &residualSum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    MPI_Allreduce(&sums.sourceSquares, &sourceSum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double initialNorm = std::sqrt(residualSum);
    // The body force is zero with an inlet, so the squared inlet velocity serves as the scale
    // there: 0.1 gives 0.01.
    residualScale = anyVinPout ? inletVelocity * inletVelocity : std::sqrt(sourceSum);
    // Every scaled residual divides by this value, so an exact zero must end the run here. The
    // value is the same on all processes, so they return together.
    if (residualScale == 0.0) {
        logMessage("The right hand side vector is all zero so SIMPLE                         returned an all zero "
                   "solution without iterating. \n");
        return true;
    }
    for (OverlapVolumeD* m : {mainCoeffU.get(), mainCoeffV.get(), mainCoeffW.get()})
        m->exchangeOverlap();
    // Base and main may be the same volume, and then the exchange above has already covered it.
    // The u pair stands for all three components.
    if (baseCoeffU != mainCoeffU)
        for (OverlapVolumeD* m : {baseCoeffU.get(), baseCoeffV.get(), baseCoeffW.get()})
            m->exchangeOverlap();
    if (isSimplec)
        for (OverlapVolumeD* m : {simplecDU.get(), simplecDV.get(), simplecDW.get()})
            m->exchangeOverlap();

    // Without a path that the force drives around, the permeability is 0:
    // its relative change never settles.
    if (stillFluid)
        logMessage("No flow path: the pore space holds no path along the body force, the fluid stands "
                   "still; the run stops when the scaled residual settles below the tolerance.\n");

    // The iteration line's prefix; the first line of the residual type
    // writes its non-FFT form without padding.
    auto prefix = [&](bool firstResidualLine) {
        if (isSimplec)
            logMessage(fftPhase ? "SIMPLEC-FFT %7d  " : firstResidualLine ? "SIMPLEC %7d  " : "SIMPLEC     %7d  ",
                       iterationCount);
        else if (firstResidualLine)
            logMessage(fftPhase ? "SIMPLE-FFT %7d  " : "SIMPLE %7d  ", iterationCount);
        else
            logMessage(fftPhase ? "SIMPLE-FFT  %7d  " : "SIMPLE      %7d  ", iterationCount);
    };

    const char* caption = "Residual";
    const char* label = "res.";
    if (stoppingToleranceType == 2) {
        caption = "Permeability[m^2]";
        label = "perm.";
    } else if (stoppingToleranceType == 7) {
        caption = meanVelocityGiven ? "PressureDrop[Pa]" : "MeanVelocity[m/s]";
        label = meanVelocityGiven ? "dp." : "vel.";
    }
    const double tolerance = params.tolerance;
    // Has two meanings: for type 1 it counts successive iterations below the tolerance, for the
    // other types the checks made so far, capped as shown in the loop.
    int checkCounter = 0;
    int lastCheckIteration = 0;
    double lastCheckNorm = initialNorm;
    double relativeChange = 1.0;
    double reference = 1.0;
    double quantity = 0.0;
    if (stoppingToleranceType == 1) {
        // Even then the loop body runs once, since the flag is tested near its end, and the flag
        // ends the run only with useTolerance or a stoppingCriteria object.
        if (tolerance > initialNorm / residualScale) {
            logMessage("The initial guess is the solution! \n");
            stoppingFlag = 0;
        } else {
            prefix(true);
            logMessage("norm of res. %1.2e   ", initialNorm);
            logMessage("scaled res. %1.2e\n", initialNorm / residualScale);
        }
    } else {
        prefix(false);
        logMessage("scaled res. %1.2e   ", initialNorm / residualScale);
        logMessage("%s %1.6e (%1.2e)\n", label, 1.0, 1.0);
    }
    logProgress("xCaption", "Iterations");
    logProgress("yCaption", caption);
    progressHistory.xCaption = QString::fromLatin1("Iterations");
    progressHistory.yCaption = QString::fromLatin1(caption);
    if (stoppingCriteria) {
        stoppingCriteria->recordCheck(0);
        stoppingCriteria->update(0.0, 1.0);
    }

    // Two origins: the restart clock includes the FFT set-up that follows, while the clock behind
    // runtime starts after it.
    ClockReading restartOrigin;
    readClock(restartOrigin);
    FFTVolume fft(nx, ny, nz, hx, hy, hz, estimateForFFTW, 0, 0, 0, 0);
    ClockReading iterationOrigin;
    readClock(iterationOrigin);
    double alphaU = params.relaxVelocity;
    double alphaP = params.relaxPressure;
    // Automatic mode ignores the given factors, starts cautiously and raises them at the checks as
    // the relative change falls.
    if (params.automaticRelaxations) {
        alphaU = 0.1;
        alphaP = 0.2;
    }

    double norm = initialNorm;
    double halvedResidual = initialNorm / residualScale;
    int halvedAt = 0;
    int checkpoints = 0;
    // The next file is due on an exact match. An interval of 50 writes at 50, 100, 150; an
    // interval of 0 never matches, because counting starts at 1.
    std::int64_t nextResult = params.resultInterval;
    std::int64_t nextResidual = params.residualInterval;
    for (;;) {
        ++iterationCount;
        step.residualSquareSum = 0.0;
        step.sources = sources;
        // Copied anew in each iteration, because the checks and the control file may change both
        // factors while the loop runs.
        step.relaxation = alphaU;
        step.relaxPressure = alphaP;
        step.fftPhase = fftPhase;
        if (anyVinPout) {
            // Refreshed before the sweeps, which take it as the face value on the last layer of
            // the inlet-outlet direction.
            computeOutletProfile(profile);
            step.outletProfile = &profile;
        }
        OverlapVolumeD* fields[3] = {u.get(), v.get(), w.get()};
        // The overlap is exchanged after each component, not after all three: the v sweep reads u
        // for its cross-face velocities, and at a slab border it would otherwise mix new values
        // with those of the previous iteration.
        for (int c = 0; c < 3; ++c) {
            momentumSweep(c, step);
            fields[c]->exchangeOverlap();
        }
        pressureCorrection(step, fft);
        double total = 0.0;
        // The reduced sum gives every process the same norm, so all tests on it below branch
        // alike. momentumSweep takes each residual before it updates that cell or line.
        MPI_Allreduce(&step.residualSquareSum, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
        norm = std::sqrt(total);
        const double scaled = norm / residualScale;
        prefix(false);

        if (stoppingToleranceType == 1) {
            logMessage("norm of res. %1.2e   scaled res. %1.2e\n", norm, scaled);
            // The tolerance must hold in numberOfCheckPoints successive iterations. With 3, the
            // counter goes to 1, then 2, and the third pass clears the flag; a single miss starts
            // again from 0.
            if (scaled < tolerance) {
                if (checkCounter + 1 < params.numberOfCheckPoints)
                    ++checkCounter;
                else
                    stoppingFlag = 0;
            } else {
                checkCounter = 0;
            }
            // The FFT phase ends well before convergence: a tolerance of 1e-5 switches at 1e-3.
            // The iteration limits, 1000 or 100 with an inlet, force the switch when the residual
            // falls slowly.
            if (specialCase && fftPhase &&
                (scaled < 100.0 * tolerance || iterationCount > 1000 || (anyVinPout && iterationCount > 100))) {
                fftPhase = false;
                logMessage("Accuracy %f is reached with ZAZ_FFT, now turning back to ZAZ\n", 100.0 * tolerance);
            }
            reportSolverProgress(progressHistory, scaled, tolerance, runtime, params.maxRunTime, iterationCount,
                                 params.maxIterations, useTolerance, useMaxIterations, useMaxTime, scaled);
        } else if (0.1 * lastCheckNorm > norm || iterationCount - lastCheckIteration >= params.checkInterval) {
            // Reached when the norm has dropped more than tenfold since the last check, or after
            // checkInterval iterations. From a norm of 1e-2, the next early check comes below
            // 1e-3.
            quantity = stoppingQuantity();
            lastCheckIteration = iterationCount;
            lastCheckNorm = norm;
            ++checkCounter;
            // The relative change needs a full set of checks and stays at 1.0 until then. Setting
            // the counter back by one lets every later check evaluate again: with 3 it goes 1, 2,
            // 3, then 2 to 3 each time.
            if (checkCounter >= params.numberOfCheckPoints) {
                relativeChange = progressHistory.maxRelativeChange(
                    params.numberOfCheckPoints, quantity, useReferencePermeability ? referencePermeability : reference,
                    reference);
                checkCounter = params.numberOfCheckPoints - 1;
                if (useTolerance && tolerance >= relativeChange)
                    stoppingFlag = 0;
            }
            if (specialCase && fftPhase &&
                (relativeChange < 100.0 * tolerance || iterationCount > 1000 || (anyVinPout && iterationCount > 100))) {
                logMessage("SIMPLE_FFT iterations for special cases stop here, now turning back to SIMPLE\n");
                fftPhase = false;
            }
            if (params.automaticRelaxations) {
                // The thresholds nest and the last match wins: a change of 0.0005 passes the first
                // two and ends at 0.5 and 0.8. If the change rises above 0.01 again, the factors
                // stay as they are.
                if (relativeChange < 0.01) {
                    alphaU = 0.2;
                    alphaP = 0.3;
                }
                if (relativeChange < 0.001) {
                    alphaU = 0.5;
                    alphaP = 0.8;
                }
                if (relativeChange < 0.0001) {
                    alphaU = 0.8;
                    alphaP = 1.0;
                }
            }
            if (stoppingCriteria) {
                // This criterion works beside the tolerance test above; either one can clear the
                // flag.
                stoppingCriteria->update(quantity, 1.0);
                if (stoppingCriteria->isReached())
                    stoppingFlag = 0;
                logMessage("scaled res. %1.2e   %s %1.6e (%1.2e)\n", scaled, label, quantity,
                           stoppingCriteria->lastResidual());
                reportSolverProgressWithCriteria(progressHistory, stoppingCriteria->lastResidual(),
                                                 stoppingCriteria->getErrorBound(), relativeChange, tolerance, runtime,
                                                 params.maxRunTime, iterationCount, params.maxIterations, true,
                                                 useTolerance, useMaxIterations, useMaxTime, quantity);
            } else {
                logMessage("scaled res. %1.2e   %s %1.6e (%1.2e)\n", scaled, label, quantity, relativeChange);
                reportSolverProgress(progressHistory, relativeChange, tolerance, runtime, params.maxRunTime,
                                     iterationCount, params.maxIterations, useTolerance, useMaxIterations,
                                     useMaxTime, quantity);
            }
        }

        // Still fluid: on below the tolerance until the residual stops
        // halving (its rounding floor), where the velocity is zero to its
        // last digits.
        if (scaled < 0.5 * halvedResidual) {
            // Restarts the count only on a true halving: from 1e-6, a fall to 0.6e-6 is ignored
            // and one to 0.4e-6 counts.
            halvedResidual = scaled;
            halvedAt = iterationCount;
        }
        if (stillFluid && stoppingToleranceType != 1 && scaled < tolerance && iterationCount - halvedAt >= 100)
            stoppingFlag = 0;

        if (params.writeResult && iterationCount == nextResult) {
            saveRestart(*p, *u, *v, *w, numberedName("_Iter%05d.vap"), grid);
            nextResult += params.resultInterval;
        }
        if (params.writeResidual && iterationCount == nextResidual) {
            saveRestart(*residualContinuity, *residualU, *residualV, *residualW, numberedName("_Resd_Iter%05d.vap"),
                        grid);
            nextResidual += params.residualInterval;
        }

        // Without useTolerance or a criteria object a cleared flag is ignored, and the run goes on
        // to one of its other limits.
        if ((useTolerance || stoppingCriteria) && stoppingFlag == 0)
            break;
        // A NaN in one slab makes the reduced sum NaN everywhere. Comparisons with NaN are false,
        // so the residual tests above cannot take it for convergence.
        if (std::isnan(norm)) {
            stoppingFlag = 999;
            const char* text = "####  NAN found! Solver divergence detected. Try lowering relaxations or "
                               "increase inflow/outflow region! ###\n";
            // Every process holds the same norm, so every process stops here:
            // all of them end alike when an error is fatal, else the run
            // finishes with the flag.
            if (LoggerPriv::instance().exitOnError())
                failOnEveryRank(rank, "%s", text);
            if (rank == 0)
                logError("%s", text);
            break;
        }
        if (fileExistsOnRoot("stop")) {
            stoppingFlag = 16;
            logMessage("###############################\n");
            logMessage("Warning: user interrupt:\n");
            logMessage("Stop file detected and removed.\n");
            logMessage("Gracefully exiting.\n");
            logMessage("###############################\n");
            // One process deletes the file for all; the error_code overload keeps a failed delete
            // from throwing.
            if (rank == 0) {
                std::error_code ec;
                std::filesystem::remove("stop", ec);
            }
            break;
        }
        if (fileExistsOnRoot("control")) {
            logMessage("###############################\n");
            logMessage("Warning: user interrupt:\n");
            logMessage("Ctrl file detected and read.\n");
            logMessage("Parameter changed:\n");
            logMessage("###############################\n");
            // The "control" file is only the trigger; the values come from the .ctl file named
            // after the output. They apply from the next iteration, and in automatic mode a later
            // check may overwrite them.
            readControlFile(stem + ".ctl", alphaU, alphaP);
            if (rank == 0) {
                std::error_code ec;
                std::filesystem::remove("control", ec);
            }
        }
        // Rank 0's clock decides for all. With own clocks, one process could save or leave the
        // loop while the others wait in a collective call.
        double clocks[2] = {0.0, 0.0};
        if (rank == 0) {
            ClockReading now;
            readClock(now);
            clocks[0] = secondsSince(restartOrigin, now);
            clocks[1] = secondsSince(iterationOrigin, now);
        }
        MPI_Bcast(&clocks[0], 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        MPI_Bcast(&clocks[1], 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        runtime = clocks[1];
        // Save times are multiples of the interval since restartOrigin, so slow iterations do not
        // shift the schedule: 3600 gives saves at the first iterations past 3600 s, 7200 s and so
        // on.
        if (!params.doNotSaveRestart && !output.empty() &&
            clocks[0] >= static_cast<double>(checkpoints + 1) * params.restartSaveInterval) {
            logMessage("Linear solver has been running for %1.2e seconds. Restart file is saved.\n", clocks[0]);
            saveRestart(*p, *u, *v, *w, output, grid);
            ++checkpoints;
        }
        if ((useMaxTime && runtime >= params.maxRunTime) ||
            (useMaxIterations && iterationCount >= params.maxIterations))
            break;
    }

    for (auto* r : {&residualU, &residualV, &residualW, &residualContinuity})
        r->reset();
    // Reaching the iteration limit only logs and keeps the flag, whereas reaching the run time
    // replaces it with 9.
    if (stoppingFlag != 0) {
        if (iterationCount == params.maxIterations) {
            logMessage("###### Maximal iteration number is reached. And    #####\n");
            logMessage("###### the stopping criterion may NOT be achieved! #####\n");
        }
        if (runtime >= params.maxRunTime) {
            stoppingFlag = 9;
            logMessage("###### Maximal run time is reached. And    #####\n");
            logMessage("###### the stopping criterion may NOT be achieved! #####\n");
        }
    }
    logMessage("Iterations= %d", iterationCount);
    logMessage(", Flag= %d", stoppingFlag);
    logMessage(", Relres= %7.5e", norm);
    logMessage(", runtime= %7.5e\n", runtime);
    // Comes after every save in the loop, so the files written there hold the pressure as it was
    // before this step.
    normalizePressure();
    return false;
}

} // namespace tessaro::pdesolver::mpi
