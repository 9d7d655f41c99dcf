#pragma once

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tessaro::pdesolver {

// The flow output's inputs that come from the deck and the structure; the
// solver's fields and counters are filled in by the flow run.
inline FlowOutput::Inputs flowOutputInputs(const SolverRun& run)
{
    FlowOutput::Inputs in;
    in.creatorName = run.solverName;
    in.structure = run.structure.get();
    in.force = run.numericalForce;
    in.voxelLength = run.voxelLength;
    in.viscosity = run.viscosity;
    in.density = run.density;
    in.pressureDifference = run.pressureDifference;
    in.boxel = run.boxelLength;
    in.mirrorAxis = run.mirrorDomain;
    in.symmetric = run.symmetric;
    in.vinPout = run.vinPout;
    in.noSlip = run.noSlip;
    in.inletOutlet = run.addInletOut;
    in.inletLength = static_cast<std::uint32_t>(run.inletLength);
    in.outletLength = static_cast<std::uint32_t>(run.outletLength);
    return in;
}

// A mirrored run solved the doubled domain: the structure (when the run
// holds it whole) and the pressure drop go back to the original half before
// the output.
inline void halveMirroredDomain(SolverRun& run)
{
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3) {
        if (run.structure)
            run.structure->halve(run.mirrorDomain - 1);
        run.pressureDifference /= 2.0;
    }
}

// The deck's memory limit for the flow solvers; a limit far beyond any
// machine only selects the estimate.
inline std::int64_t flowMemoryLimitMB(const SolverRun& run)
{
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(run.estimateMemoryLimit, std::numeric_limits<std::int64_t>::max()));
}

} // namespace tessaro::pdesolver
