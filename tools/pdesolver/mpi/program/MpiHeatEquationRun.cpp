#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/explicitjump/heatSchur.h"
#include "tools/pdesolver/s_field.h"

namespace tessaro::pdesolver::mpi {

MpiHeatEquationRun::MpiHeatEquationRun() = default;
MpiHeatEquationRun::~MpiHeatEquationRun() = default;

void MpiHeatEquationRun::initSolver(SolverRun& run)
{
    HeatSchurSetup setup;
    setup.equation = run.heatMode;
    setup.voxels = run.structure->data();
    setup.dims = {run.structure->nx(), run.structure->ny(), run.structure->nz()};
    setup.beta = run.materialTable;
    setup.tolerance = run.stoppingTolerance;
    setup.gradientDirection = run.direction;
    setup.memoryLimitMB = mpiMemoryLimitMB;
    setup.estimateOnly = run.estimateMemoryOnly;
    setup.fftEstimate = run.estimateForFFTW;
    setup.voxelLength = run.boxelLength;
    setup.symmetric = run.symmetric;
    setup.mirrorAxis = run.mirrorDomain;
    // The MPI build does not read DirichletBoundary: its boxes are periodic.
    setup.dirichletAxis = 0;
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

double MpiHeatEquationRun::solve(SolverRun& run)
{
    m_solver->SolvJumps(run.maxIterations, run.maxRunTime, run.stoppingToleranceType, run.useTolerance,
                        run.useMaxIterations, run.useMaxTime, run.checkInterval, run.numberOfCheckPoints,
                        run.doNotSaveRestart, run.restartSaveInterval);
    return m_solver->memoryEstimate;
}

std::int64_t MpiHeatEquationRun::writeResults(SolverRun& /*run*/)
{
    m_solver->writeResults();
    return m_solver->iterations;
}

bool MpiHeatEquationRun::stopped() const
{
    return m_solver && m_solver->stopFlag == 16;
}

} // namespace tessaro::pdesolver::mpi
