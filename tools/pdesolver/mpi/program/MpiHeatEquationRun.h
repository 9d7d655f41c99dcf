#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

class heatSchur;

// The memory limit (MB) that the MPI build hands to its solvers whatever
// EstimateMemory says: the estimate is always made, the limit never bites.
inline constexpr std::int64_t mpiMemoryLimitMB = 1410065408;

// The distributed run of HEAT, POTENTIAL, CONCENTRATION and DIFFUSION with
// the explicit-jump solver once every process holds the deck and the
// structure. Collective in every step.
class MpiHeatEquationRun : public EquationRun
{
public:
    MpiHeatEquationRun();
    ~MpiHeatEquationRun() override;

    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

private:
    std::unique_ptr<heatSchur> m_solver;
};

} // namespace tessaro::pdesolver::mpi
