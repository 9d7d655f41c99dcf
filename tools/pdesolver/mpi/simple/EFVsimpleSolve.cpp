// The solve entry of the distributed SIMPLE solver: estimate, fields, run
// settings, variant, memory sum.

#include "tools/pdesolver/mpi/simple/EFVsimple.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/simple/ForcedFlowPath.h"

#include <mpi.h>

#include <algorithm>

namespace tessaro::pdesolver::mpi {

int EFVsimple::solve(OverlapVolumeB& grid, const pdesolver::DurozoZUVParams& params, bool emptyStructureGiven,
                     const std::array<std::shared_ptr<OverlapVolumeD>, 3>& inversePermeability)
{
    estimateMemoryOnly = params.estimateOnly;
    emptyStructure = emptyStructureGiven;
    if (params.memoryLimitMB >= 0 || estimateMemoryOnly) {
        memoryEstimate = estimateMemory(params.loadRestartFile);
        diskEstimate = 4.0 * static_cast<double>(cellCount) * (outputPrecisionFloat ? 4.0 : 8.0) + 1024.0;
        printEstimate("memory", memoryEstimate);
        printEstimate("disk  ", diskEstimate);
        if (estimateMemoryOnly) {
            logDebug("###EstimatedMemoryRequirement### %1.1f KB\n", memoryEstimate / 1024.0);
            logDebug("###EstimatedDiskSpace### %1.1f KB\n", diskEstimate / 1024.0);
            // The launcher asked only for the figures: an estimate above the
            // limit is told and the run ends normally. The estimate is the
            // same on every process, so all end here alike.
            if (params.memoryLimitMB > 0 &&
                memoryEstimate / 1024.0 / 1024.0 > static_cast<double>(params.memoryLimitMB)) {
                logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n",
                         static_cast<long>(params.memoryLimitMB));
                throw RunEnded(0);
            }
            return 0;
        }
        // Both estimates and the limits are the same on every process.
        const double freeBytes = static_cast<double>(params.freeDiskBytes);
        if (freeBytes > 0.0 && diskEstimate > freeBytes)
            failOnEveryRank(rank, "Not enough disk space for storing .vap (need %1.1f B, available %1.1f B)!",
                            diskEstimate, freeBytes);
        // A run that would not fit stops before allocating anything, as an
        // error, so that the caller does not take it for a finished run.
        if (params.memoryLimitMB > 0 && memoryEstimate / 1024.0 / 1024.0 > static_cast<double>(params.memoryLimitMB))
            failOnEveryRank(rank, "    which is smaller than value set for EstimateMemory: %ld MB\n",
                            static_cast<long>(params.memoryLimitMB));
    }

    // Before the fields, so that the check's work memory comes and goes
    // below their peak. A velocity inlet prescribes the flow.
    stillFluid = false;
    if (!emptyStructure && !vinPoutX && !vinPoutY && !vinPoutZ) {
        const std::array<bool, 3> forced{bodyForce[0] != 0.0, bodyForce[1] != 0.0, bodyForce[2] != 0.0};
        stillFluid = !forcedFlowPathExists(grid, {!symmetricX, !symmetricY, !symmetricZ}, forced);
    }

    allocateFlowFields();
    // As in the serial solver, a Brinkman domain that is porous throughout
    // still resists the flow: only an open domain without resistance takes
    // the shortcut.
    bool resists = false;
    if (brinkman) {
        int local = 0;
        for (const auto& kinv : inversePermeability)
            if (kinv)
                for (std::uint64_t e = 0; e < kinv->localCount() && !local; ++e)
                    local = (*kinv)[e] > 0.0 ? 1 : 0;
        int any = 0;
        MPI_Allreduce(&local, &any, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
        resists = any != 0;
    }
    if (emptyStructure && !resists) {
        std::fill(u->data(), u->data() + u->localCount(), bodyForce[0]);
        std::fill(v->data(), v->data() + v->localCount(), bodyForce[1]);
        std::fill(w->data(), w->data() + w->localCount(), bodyForce[2]);
        return 0;
    }

    hasForchheimer = brinkman && navierStokes && params.forchheimer;
    forchheimerCoefficient = hasForchheimer ? params.forchheimerCoefficient : 0.0;
    allocateCoefficientFields(inversePermeability);

    stoppingToleranceType = params.stoppingToleranceType;
    useTolerance = params.useTolerance;
    useMaxIterations = params.useMaxIterations;
    useMaxTime = params.useMaxTime;
    stoppingCriteria = params.errorBound;
    useReferencePermeability = params.useReferencePermeability;
    referencePermeability = params.referencePermeability;
    if (stoppingToleranceType == 1 && useReferencePermeability) {
        logDebug("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n");
        useReferencePermeability = false;
    }
    numericalViscosity = params.numericalViscosity;
    powerLaw = params.powerLaw;
    flowAngleZX = params.flowAngleZX;
    flowAngleZY = params.flowAngleZY;

    pdesolver::SimpleIterationParams it;
    it.bodyForce = {bodyForce[0] / numericalViscosity, bodyForce[1] / numericalViscosity,
                    bodyForce[2] / numericalViscosity};
    it.relaxVelocity = params.relaxationVelocity;
    it.relaxPressure = params.relaxationPressure;
    it.automaticRelaxations = params.automaticRelaxations;
    it.maxIterations = params.maxIterations;
    it.maxRunTime = params.maxRunTime;
    it.tolerance = params.stoppingTolerance;
    it.checkInterval = stoppingToleranceType == 2 || stoppingToleranceType == 7 ? params.permeabilityCheckInterval : 1;
    it.numberOfCheckPoints = params.numberOfCheckPoints;
    it.loadRestartFile = params.loadRestartFile;
    it.restartRescale = params.restartRescale;
    it.restartScaleFactor = params.restartScaleFactor;
    it.solutionOutputFile = params.solutionOutputFile;
    it.doNotSaveRestart = params.doNotSaveRestart;
    it.restartSaveInterval = params.restartSaveInterval;
    it.writeResidual = params.writeResidual;
    it.residualInterval = params.residualInterval;
    it.writeResult = params.writeResult;
    it.resultInterval = params.resultInterval;
    EFVsolversource(grid, it);

    std::uint64_t peak = MemoryTracker::instance().peak();
    std::uint64_t total = 0;
    MPI_Allreduce(&peak, &total, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    peakMemory = total;
    return 0;
}

} // namespace tessaro::pdesolver::mpi
