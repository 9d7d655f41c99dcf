/*
 * Drives one complete flow solve on a prepared EFVsimple. It first estimates memory and disk use,
 * which can end the run, then settles domains without any resistance directly, and otherwise
 * copies the parameters into the solver and starts its iteration. Afterwards the pressure is
 * normalized and a mirrored domain is cut back to its original half. The solver object carries the
 * state throughout: its extents and fields are inputs at the start and hold the result at the end.
 */
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"


namespace tessaro::pdesolver {

namespace {

// Stops at the first non-zero voxel, so a full scan is needed only for a completely open grid.
bool hasSolid(const s_field& grid)
{
    const std::uint64_t n = grid.size();
    for (std::uint64_t l = 0; l < n; ++l)
        if (grid.at(l) != 0)
            return true;
    return false;
}

// Looks for a positive entry in the face resistances. Directions without a vector are null and are
// skipped.
bool anyResistance(const DurozoZUVParams& params)
{
    for (const std::vector<double>* kinv : params.kinvFace)
        if (kinv)
            for (double value : *kinv)
                if (value > 0.0)
                    return true;
    return false;
}

} // namespace

// Keeps the corner block at the origin. Cells are read with the old row and plane lengths and
// written with the new ones, so the caller must pass the extents from before the cut. The old nz
// is not needed, as it does not enter the index. The block is gathered in a separate vector, which
// replaces the field at the end.
void cutField(Vector& field, std::uint64_t nxOld, std::uint64_t nyOld, std::uint64_t nx, std::uint64_t ny,
              std::uint64_t nz)
{
    Vector cut(nx * ny * nz);
    for (std::uint64_t k = 0; k < nz; ++k)
        for (std::uint64_t j = 0; j < ny; ++j)
            for (std::uint64_t i = 0; i < nx; ++i)
                *cut.at(i + nx * (j + ny * k)) = *field.at(i + nxOld * (j + nyOld * k));
    field.assign(cut);
}

// Has three outcomes: nothing to do, figures only, or a check before a real run. Both estimates
// are stored in the solver.
void estimateDurozoZUV(EFVsimple& s, std::int64_t memoryLimitMB, bool estimateOnly, std::uint64_t freeDiskBytes)
{
    // A negative limit switches the check off, unless the figures themselves were asked for. With
    // a limit of 0 the estimates are printed but not compared.
    if (memoryLimitMB < 0 && !estimateOnly)
        return;
    s.memoryEstimate = s.estimateMemory();
    // Four values per cell, for p, u, v and w, plus 1024 bytes for the header. A million cells in
    // double precision give 32,001,024 bytes.
    s.diskEstimate = 4.0 * static_cast<double>(s.n) * (s.outputPrecisionFloat ? 4.0 : 8.0) + 1024.0;
    printEstimate("memory", s.memoryEstimate);
    printEstimate("disk  ", s.diskEstimate);
    if (estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB\n", s.memoryEstimate / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", s.diskEstimate / 1024.0);
        // Asked only for the figures: an estimate above the limit is told and
        // the run ends normally.
        if (memoryLimitMB > 0 && s.memoryEstimate / 1024.0 / 1024.0 > static_cast<double>(memoryLimitMB)) {
            logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n", static_cast<long>(memoryLimitMB));
            // Leaves by exception, so the caller of runDurozoZUV sees RunEnded with code 0 and not
            // a return value.
            throw RunEnded(0);
        }
        return;
    }
    // A value of 0 stands for unknown free space and skips the comparison.
    const double freeBytes = static_cast<double>(freeDiskBytes);
    if (freeBytes > 0.0 && s.diskEstimate > freeBytes)
        logError("Not enough disk space for storing .vap (need %1.1f B, available %1.1f B)!", s.diskEstimate,
                 freeBytes);
    // A run that would not fit stops before allocating anything, as an error
    // so that the caller does not take it for a finished run.
    if (memoryLimitMB > 0 && s.memoryEstimate / 1024.0 / 1024.0 > static_cast<double>(memoryLimitMB))
        logError("    which is smaller than value set for EstimateMemory: %ld MB\n", static_cast<long>(memoryLimitMB));
}

// Returns 0 on each path that returns at all; other endings come as exceptions. The extents, flow
// direction, forces and the Brinkman and Navier-Stokes switches must be set in the solver
// beforehand, since they are read here and not taken from params.
int runDurozoZUV(EFVsimple& s, s_field& grid, const DurozoZUVParams& params)
{
    estimateDurozoZUV(s, params.memoryLimitMB, params.estimateOnly, params.freeDiskBytes);
    if (params.estimateOnly)
        return 0;
    // A Brinkman domain that is porous throughout still resists the flow,
    // so only an open domain without resistance takes the shortcut.
    if (!hasSolid(grid) && !(s.brinkman && anyResistance(params))) {
        s.p.resize(s.n);
        s.u.resize(s.n);
        s.v.resize(s.n);
        s.w.resize(s.n);
        // With nothing to resist the flow there is no finite steady velocity to iterate towards,
        // so the force components stand in as the velocity.
        s.u.fill(s.forceX);
        s.v.fill(s.forceY);
        s.w.fill(s.forceZ);
        return 0;
    }

    s.stoppingToleranceType = params.stoppingToleranceType;
    s.useTolerance = params.useTolerance;
    s.useMaxIterations = params.useMaxIterations;
    s.useMaxTime = params.useMaxTime;
    s.errorBound = params.errorBound;
    s.useReferencePermeability = params.useReferencePermeability;
    s.referencePermeability = params.referencePermeability;
    if (s.stoppingToleranceType == 1 && s.useReferencePermeability) {
        logDebug("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n");
        s.useReferencePermeability = false;
    }
    s.numericalViscosity = params.numericalViscosity;
    // The Forchheimer term needs both the Brinkman and the Navier-Stokes switch; without them the
    // request is dropped and the coefficient is zero.
    s.forchheimer = s.brinkman && s.navierStokes && params.forchheimer;
    s.forchheimerCoefficient = s.forchheimer ? params.forchheimerCoefficient : 0.0;
    s.powerLaw = params.powerLaw;
    const std::array<std::uint64_t, 3> sizes{s.nx, s.ny, s.nz};
    s.nFlow = sizes[static_cast<std::size_t>(s.flowDir)];
    s.flowAngleZX = params.flowAngleZX;
    s.flowAngleZY = params.flowAngleZY;
    s.fixedIntegers = params.fixedIntegers;
    s.initialGuessGiven = params.initialGuess;
    // The four initial fields go together: when the flag is set, each pointer is dereferenced and
    // must be valid.
    if (params.initialGuess) {
        s.p.assign(*params.initialP);
        s.u.assign(*params.initialU);
        s.v.assign(*params.initialV);
        s.w.assign(*params.initialW);
    }

    SimpleIterationParams it;
    // Dividing the force by the numerical viscosity lets the iteration work with unit viscosity. A
    // force of 0.01 with viscosity 0.5 enters as 0.02.
    it.bodyForce = {s.forceX / s.numericalViscosity, s.forceY / s.numericalViscosity,
                    s.forceZ / s.numericalViscosity};
    it.relaxVelocity = params.relaxationVelocity;
    it.relaxPressure = params.relaxationPressure;
    it.automaticRelaxations = params.automaticRelaxations;
    it.maxIterations = params.maxIterations;
    it.maxRunTime = params.maxRunTime;
    it.tolerance = params.stoppingTolerance;
    it.checkInterval = params.permeabilityCheckInterval;
    it.numberOfCheckPoints = params.numberOfCheckPoints;
    it.loadRestartFile = params.loadRestartFile;
    it.restartRescale = params.restartRescale;
    it.restartScaleFactor = params.restartScaleFactor;
    it.solutionOutputFile = params.solutionOutputFile;
    it.doNotSaveRestart = params.doNotSaveRestart;
    it.restartSaveInterval = params.restartSaveInterval;
    it.kinvFace = params.kinvFace;
    it.writeResidual = params.writeResidual;
    it.residualInterval = params.residualInterval;
    it.writeResult = params.writeResult;
    it.resultInterval = params.resultInterval;

    // One iteration serves the four variants: convection follows the
    // Navier-Stokes flag, the correction denominators the solver type, and
    // SIMPLER runs the SIMPLE iteration of its equation.
    s.EFVsolversource(grid, it);

    // Pressure relative to its mean over the pore space, in units of the
    // numerical viscosity; solid voxels carry none.
    s.normalizePressure(grid);

    // The solve ran on the doubled domain. Halving one extent keeps the lower half, so 200 cells
    // along the axis become 100.
    if (params.mirrorDomain >= 1 && params.mirrorDomain <= 3) {
        // Saved before the extents shrink, because cutField still has to find its way through
        // fields laid out with the old sizes.
        const std::uint64_t nxOld = s.nx;
        const std::uint64_t nyOld = s.ny;
        if (params.mirrorDomain == 1)
            s.nx >>= 1;
        else if (params.mirrorDomain == 2)
            s.ny >>= 1;
        else
            s.nz >>= 1;
        // The derived counts must follow the new extents at once, or later loops over n would run
        // past the cut fields.
        s.n = s.nx * s.ny * s.nz;
        s.nxy = s.nx * s.ny;
        for (Vector* f : {&s.p, &s.u, &s.v, &s.w})
            cutField(*f, nxOld, nyOld, s.nx, s.ny, s.nz);
    }
    // Read last, so that the peak covers the iteration and the cutting as well.
    s.peakMemory = MemoryTracker::instance().peak();
    return 0;
}

} // namespace tessaro::pdesolver
