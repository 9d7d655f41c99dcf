#pragma once

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

class stokesSchur;
class VolumeSliceReader;

// The distributed run of STOKES with the explicit-jump Stokes solver once
// every process holds the deck. The structure is read slice by slice: each
// process keeps its slab, and the solver streams the slices again to find
// the faces. Rank 0 writes the flow files and the results from the gathered
// fields. Collective in every step.
class MpiStokesEquationRun : public EquationRun
{
public:
    MpiStokesEquationRun();
    ~MpiStokesEquationRun() override;

    bool readStructure(SolverRun& run) override;
    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

    // The structure file, padded as the run asks; kept for the solver's
    // scans.
    std::unique_ptr<VolumeSliceReader> structureReader;

private:
    std::array<std::uint64_t, 3> solvedExtents() const;

    std::shared_ptr<OverlapVolumeB> m_structure;
    std::unique_ptr<stokesSchur> m_solver;
};

} // namespace tessaro::pdesolver::mpi
