#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver {

class stokesSchur;
struct StokesRunSettings;

// The settings of an explicit-jump Stokes run that both builds take from the
// deck's run keys alike; the caller adds its memory limit and own inputs.
StokesRunSettings stokesRunSettings(const SolverRun& run);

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
