#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver {

class heatSchur;

// The run of the four scalar equations (HEAT, POTENTIAL, CONCENTRATION,
// DIFFUSION) with the explicit-jump heat solver, once the driver has read the
// deck and the structure.
class HeatEquationRun : public EquationRun
{
public:
    HeatEquationRun();
    ~HeatEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

    heatSchur* solver() const { return m_solver.get(); }

private:
    std::unique_ptr<heatSchur> m_solver;
};

// The equation runs of the explicit-jump and electrostatic solvers; other
// codes go to the driver's own factory.
std::unique_ptr<EquationRun> createExplicitJumpRun(int equationCode);

} // namespace tessaro::pdesolver
