#pragma once

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/explicitjump/DerozuvSolver.h"

#include <memory>

namespace tessaro::pdesolver {

// The solver set-up a parsed deck gives, threads aside (the MPI build sets
// none); serial and MPI runs share it.
DerozuvSolver::Setup derozuvSetupOf(const SolverRun& run);

// The run of the electrostatic equation (DEROZUV): potential and field of the
// interface surface charges, written as an EST1 file.
class DerozuvEquationRun : public EquationRun
{
public:
    DerozuvEquationRun();
    ~DerozuvEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;

private:
    std::unique_ptr<DerozuvSolver> m_solver;
};

} // namespace tessaro::pdesolver
