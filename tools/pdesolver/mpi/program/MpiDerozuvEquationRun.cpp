#include "tools/pdesolver/mpi/program/MpiDerozuvEquationRun.h"

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"
#include "tools/pdesolver/s_field.h"

namespace tessaro::pdesolver::mpi {

MpiDerozuvEquationRun::MpiDerozuvEquationRun() = default;
MpiDerozuvEquationRun::~MpiDerozuvEquationRun() = default;

void MpiDerozuvEquationRun::initSolver(SolverRun& run)
{
    DerozuvSolver::Setup setup;
    setup.voxels = run.structure->data();
    setup.dims = {run.structure->nx(), run.structure->ny(), run.structure->nz()};
    setup.voxelLength = run.voxelLength;
    setup.baseOffset = run.dirichletBoundaryOffset;
    setup.permittivity = run.permittivity;
    setup.surfaceCharge = run.surfaceCharge;
    setup.writeFloat = run.outputPrecisionFloat != 0;
    setup.outputFile = run.solutionOutputFile;
    setup.forceFile = run.forceFile;
    setup.insulationColors = run.insulationColors;
    m_solver = std::make_unique<EJDerozuv>(setup);
}

double MpiDerozuvEquationRun::solve(SolverRun& /*run*/)
{
    m_solver->solve();
    return 0.0;
}

std::int64_t MpiDerozuvEquationRun::writeResults(SolverRun& /*run*/)
{
    m_solver->writeOutput();
    return 0;
}

} // namespace tessaro::pdesolver::mpi
