#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver::mpi {

class stokesSchur;

// The distributed run of STOKES with the explicit-jump Stokes solver once
// every process holds the deck and the structure. Rank 0 writes the flow
// files and the results from the gathered fields. Collective in every step.
class MpiStokesEquationRun : public EquationRun
{
public:
    MpiStokesEquationRun();
    ~MpiStokesEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

private:
    std::unique_ptr<stokesSchur> m_solver;
};

} // namespace tessaro::pdesolver::mpi
