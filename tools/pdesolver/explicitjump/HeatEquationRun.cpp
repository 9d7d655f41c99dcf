/*
 * Runs the heat-type equations through heatSchur and picks the run object for an equation code.
 * initSolver copies the run's values into a HeatSchurSetup and builds the solver, solve hands over
 * the stopping and restart controls, and writeResults has the results written. initSolver must
 * come before these two, which dereference m_solver.
 */
#include "tools/pdesolver/explicitjump/HeatEquationRun.h"

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/DerozuvEquationRun.h"
#include "tools/pdesolver/explicitjump/StokesEquationRun.h"
#include "tools/pdesolver/explicitjump/heatSchur.h"
#include "tools/pdesolver/s_field.h"

#include <limits>

namespace tessaro::pdesolver {

HeatEquationRun::HeatEquationRun() = default;
HeatEquationRun::~HeatEquationRun() = default;

// Needs a run that holds its whole structure. estimateMemoryLimit is cut to the largest int64
// before the cast, as an unsigned 2^64 - 1 would otherwise turn into -1.
void HeatEquationRun::initSolver(SolverRun& run)
{
    HeatSchurSetup setup;
    setup.equation = run.heatMode;
    setup.voxels = run.structure->data();
    setup.dims = {run.structure->nx(), run.structure->ny(), run.structure->nz()};
    setup.beta = run.materialTable;
    setup.tolerance = run.stoppingTolerance;
    setup.gradientDirection = run.direction;
    setup.threads = run.numberOfThreads;
    // The limit is far beyond any machine; it only selects the estimate.
    setup.memoryLimitMB = static_cast<std::int64_t>(
        std::min<std::uint64_t>(run.estimateMemoryLimit, std::numeric_limits<std::int64_t>::max()));
    setup.estimateOnly = run.estimateMemoryOnly;
    setup.fftEstimate = run.estimateForFFTW;
    setup.voxelLength = run.boxelLength;
    setup.symmetric = run.symmetric;
    setup.mirrorAxis = run.mirrorDomain;
    setup.dirichletAxis = run.dirichletBoundary;
    setup.U0 = run.u0;
    setup.U1 = run.u1;
    setup.outputFloat = run.outputPrecisionFloat;
    setup.writeJumps = run.writeGradient;
    setup.writeFlux = run.writeFlux;
    setup.solutionFile = run.solutionOutputFile;
    setup.resultsFile = run.resultsFile;
    setup.geometryFile = run.geometryFile;
    setup.loadRestartFile = run.loadRestartFile;
    setup.saveRestartFile = run.saveRestartFile;
    m_solver = std::make_unique<heatSchur>(setup);
}

double HeatEquationRun::solve(SolverRun& run)
{
    m_solver->solve(run.maxIterations, run.maxRunTime, run.stoppingToleranceType, run.useTolerance,
                    run.useMaxIterations, run.useMaxTime, run.checkInterval,
                    run.numberOfCheckPoints, run.doNotSaveRestart, run.restartSaveInterval);
    // The caller gets the solver's memory estimate, not a residual; the iteration count comes from
    // writeResults.
    return m_solver->memoryEstimate;
}

std::int64_t HeatEquationRun::writeResults(SolverRun& /*run*/)
{
    m_solver->writeResults();
    return m_solver->iterations;
}

bool HeatEquationRun::stopped() const
{
    // Testing m_solver first gives false before initSolver instead of a null access.
    return m_solver && m_solver->stopFlag == 16;
}

// Codes 2, 3, 4 and 6 give the same class; initSolver later takes the equation to solve from
// run.heatMode. Codes not listed go on to createEquationRun.
std::unique_ptr<EquationRun> createExplicitJumpRun(int equationCode)
{
    switch (equationCode) {
    case 0: // STOKES
    case 1: // STOKES_BRINKMAN
        return std::make_unique<StokesEquationRun>();
    case 2: // HEAT
    case 3: // POTENTIAL
    case 4: // CONCENTRATION
    case 6: // DIFFUSION
        return std::make_unique<HeatEquationRun>();
    case 5: // DEROZUV
        return std::make_unique<DerozuvEquationRun>();
    default:
        return createEquationRun(equationCode);
    }
}

} // namespace tessaro::pdesolver
