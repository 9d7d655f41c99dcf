#pragma once

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include <memory>

namespace tessaro::pdesolver {

class EFVsimple;

// The run of the four finite-volume flow equations (STOKES_DUROZOZUV,
// STOKES_BRINKMAN_DUROZOZUV, NAVIERSTOKES_DUROZOZUV,
// NAVIERSTOKES_BRINKMAN_DUROZOZUV) once the driver has read the deck and the
// structure.
class SimpleEquationRun : public EquationRun
{
public:
    SimpleEquationRun();
    ~SimpleEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

    EFVsimple* solver() const { return m_solver.get(); }

private:
    std::unique_ptr<EFVsimple> m_solver;
};

// The solver's construction record and its run settings from the run
// record, shared with the MPI build's flow run.
EFVsimpleSetup simpleSetupOf(SolverRun& run);
DurozoZUVParams durozoParamsOf(SolverRun& run);

// The run of a finite-volume flow equation code (7 to 10), else null.
std::unique_ptr<EquationRun> createSimpleFlowRun(int equationCode);

} // namespace tessaro::pdesolver
