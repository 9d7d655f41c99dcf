/*
 * Carries the electrostatic equation from parsed deck to output file: the run's values go into a
 * Setup, a DerozuvSolver is built from it, and the solve and the writing are passed on to that
 * object. initSolver must come first, since the other two steps dereference m_solver.
 */
#include "tools/pdesolver/explicitjump/DerozuvEquationRun.h"

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/DerozuvSolver.h"
#include "tools/pdesolver/s_field.h"

namespace tessaro::pdesolver {

DerozuvEquationRun::DerozuvEquationRun() = default;
DerozuvEquationRun::~DerozuvEquationRun() = default;

DerozuvSolver::Setup derozuvSetupOf(const SolverRun& run)
{
    DerozuvSolver::Setup setup;
    // A run that keeps no whole structure (the MPI build) has its extents.
    if (run.structure) {
        // Borrowed, not copied: assembleCharges still reads materials during the solve, so
        // run.structure must live until then.
        setup.voxels = run.structure->data();
        setup.dims = {run.structure->nx(), run.structure->ny(), run.structure->nz()};
    } else {
        setup.dims = {static_cast<std::uint64_t>(run.nx), static_cast<std::uint64_t>(run.ny),
                      static_cast<std::uint64_t>(run.nz)};
    }
    setup.voxelLength = run.voxelLength;
    setup.baseOffset = run.dirichletBoundaryOffset;
    setup.permittivity = run.permittivity;
    setup.surfaceCharge = run.surfaceCharge;
    setup.writeFloat = run.outputPrecisionFloat != 0;
    setup.outputFile = run.solutionOutputFile;
    setup.forceFile = run.forceFile;
    setup.insulationColors = run.insulationColors;
    return setup;
}

void DerozuvEquationRun::initSolver(SolverRun& run)
{
    DerozuvSolver::Setup setup = derozuvSetupOf(run);
    setup.threads = run.numberOfThreads;
    m_solver = std::make_unique<DerozuvSolver>(setup);
}

double DerozuvEquationRun::solve(SolverRun& /*run*/)
{
    m_solver->solve();
    // HeatEquationRun returns a memory estimate here; this solver makes none.
    return 0.0;
}

std::int64_t DerozuvEquationRun::writeResults(SolverRun& /*run*/)
{
    m_solver->writeOutput();
    // No iterations to report: the Poisson problem is solved in one call.
    return 0;
}

} // namespace tessaro::pdesolver
