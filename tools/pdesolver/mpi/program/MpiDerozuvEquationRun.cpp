#include "tools/pdesolver/mpi/program/MpiDerozuvEquationRun.h"

#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/DerozuvEquationRun.h"
#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"
#include "tools/pdesolver/s_field.h"

namespace tessaro::pdesolver::mpi {

MpiDerozuvEquationRun::MpiDerozuvEquationRun() = default;
MpiDerozuvEquationRun::~MpiDerozuvEquationRun() = default;

void MpiDerozuvEquationRun::initSolver(SolverRun& run)
{
    m_solver = std::make_unique<EJDerozuv>(derozuvSetupOf(run));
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
