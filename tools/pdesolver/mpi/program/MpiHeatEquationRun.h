#pragma once

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

class heatSchur;
class VolumeSliceReader;

// The memory limit (MB) that the MPI build hands to its solvers whatever
// EstimateMemory says: the estimate is always made, the limit never bites.
inline constexpr std::int64_t mpiMemoryLimitMB = 1410065408;

// The distributed run of HEAT, POTENTIAL, CONCENTRATION and DIFFUSION with
// the explicit-jump solver once every process holds the deck. The structure
// is read slice by slice: each process keeps its slab, and the solver
// streams the slices again to find the jumps. Collective in every step.
class MpiHeatEquationRun : public EquationRun
{
public:
    MpiHeatEquationRun();
    ~MpiHeatEquationRun() override;

    bool readStructure(SolverRun& run) override;
    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

    // The structure file, padded as the run asks; kept for the solver's
    // scans.
    std::unique_ptr<VolumeSliceReader> structureReader;
    // How many processes hold each value in their slab.
    std::array<int, 256> materialPresence{};

private:
    std::shared_ptr<OverlapVolumeB> m_structure;
    std::unique_ptr<heatSchur> m_solver;
};

} // namespace tessaro::pdesolver::mpi
