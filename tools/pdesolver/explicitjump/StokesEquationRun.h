#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver {

class stokesSchur;

// The run of STOKES and STOKES_BRINKMAN with the explicit-jump Stokes solver,
// once the driver has read the deck and the structure.
class StokesEquationRun : public EquationRun
{
public:
    StokesEquationRun();
    ~StokesEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

    stokesSchur* solver() const { return m_solver.get(); }

private:
    std::unique_ptr<stokesSchur> m_solver;
};

} // namespace tessaro::pdesolver
