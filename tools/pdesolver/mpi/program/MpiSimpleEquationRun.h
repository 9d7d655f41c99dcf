#pragma once

#include "tools/pdesolver/EquationRun.h"
#include "tools/pdesolver/mpi/core/OverlapVolume.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tessaro::pdesolver::mpi {

class EFVsimple;

// The distributed run of the four finite-volume flow equations once
// every process holds the deck. The structure is read slice by slice and
// each process keeps its x slab; the Brinkman resistivities (the deck's
// PermeableVoxelInfo, a flow resistivity container or a per-voxel list) are
// read and set up on the slabs as well. Each process solves its slab, the
// processes iterate in lock step, and rank 0 writes the flow field and the
// results one z plane at a time from the slabs, so that the files are the
// serial program's. Collective in every step.
class MpiSimpleEquationRun : public EquationRun
{
public:
    MpiSimpleEquationRun();
    ~MpiSimpleEquationRun() override;

    bool readStructure(SolverRun& run) override;
    bool loadResistivityCells(SolverRun& run) override;
    void buildResistivityFaces(SolverRun& run) override;
    void initSolver(SolverRun& run) override;
    double solve(SolverRun& run) override;
    std::int64_t writeResults(SolverRun& run) override;
    bool writesResultsFile() const override { return true; }
    bool stopped() const override;

private:
    std::shared_ptr<OverlapVolumeB> m_grid;
    // The padded extents of the structure read as slabs.
    std::array<std::uint64_t, 3> m_extents{};
    // The Brinkman terms on the slabs: the cell values (x, y, z components)
    // with one ghost plane each side while the deck is read, then the
    // per-face inverse permeabilities with the solver's overlap; the
    // permeable voxels of m_grid become pore.
    std::array<std::unique_ptr<OverlapVolumeD>, 3> m_cells;
    std::array<std::shared_ptr<OverlapVolumeD>, 3> m_inverse;
    std::unique_ptr<EFVsimple> m_solver;
};

// The runs of the MPI program: the finite-volume flow codes (7 to 10), the
// explicit-jump scalar equations (2, 3, 4 and 6) and DEROZUV (5), else null.
std::unique_ptr<EquationRun> createMpiEquationRun(int equationCode);

// The MPI program: MPI start, the deck read by rank 0 and handed to every
// process, the process count check, the run record's phases on every
// process, MPI end. Returns the exit code.
int runMpiPdeSolver(int argc, char** argv);
// The same inside a started MPI job (every process calls it).
int runMpiPdeSolverRanks(int argc, char** argv);

} // namespace tessaro::pdesolver::mpi
