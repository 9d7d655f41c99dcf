#pragma once

#include "tools/pdesolver/EquationRun.h"

#include <memory>

namespace tessaro::pdesolver::mpi {

class EJDerozuv;
class VolumeSliceReader;

// The distributed run of DEROZUV once every process holds the deck: the
// solver streams the structure's slices. Collective in every step.
class MpiDerozuvEquationRun : public EquationRun
{
public:
    MpiDerozuvEquationRun();
    ~MpiDerozuvEquationRun() override;

    bool readStructure(SolverRun& run) override;
    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;

    std::unique_ptr<VolumeSliceReader> structureReader;

private:
    std::unique_ptr<EJDerozuv> m_solver;
};

} // namespace tessaro::pdesolver::mpi
