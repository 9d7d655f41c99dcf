#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver::mpi {

class EJDerozuv;

// The distributed run of DEROZUV once every process holds the deck and the
// structure. Collective in every step.
class MpiDerozuvEquationRun : public EquationRun
{
public:
    MpiDerozuvEquationRun();
    ~MpiDerozuvEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;

private:
    std::unique_ptr<EJDerozuv> m_solver;
};

} // namespace tessaro::pdesolver::mpi
