/*
 * Solves DEROZUV on a structure that is streamed from its geometry file slice by slice.
 * readStructure opens the reader and copies its extents into the run, initSolver gives the solver
 * a callback onto that reader, and solve and writeResults forward to the solver. The steps must
 * run in this order, since each uses the object made before it without a null check.
 */
#include "tools/pdesolver/mpi/program/MpiDerozuvEquationRun.h"

#include "tools/pdesolver/DeckReaders.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/DerozuvEquationRun.h"
#include "tools/pdesolver/mpi/explicitjump/EJDerozuv.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

namespace tessaro::pdesolver::mpi {

// Defined here, where both classes are complete: the header only declares them, and unique_ptr
// needs the full type to delete its object.
MpiDerozuvEquationRun::MpiDerozuvEquationRun() = default;
MpiDerozuvEquationRun::~MpiDerozuvEquationRun() = default;

bool MpiDerozuvEquationRun::readStructure(SolverRun& run)
{
    // The structure as its file holds it: no layers, walls or mirror. The
    // solver streams the slices; no process keeps more than two.
    readStructureKeys(run);
    structureReader = std::make_unique<VolumeSliceReader>(run.geometryFile, std::array<std::uint32_t, 6>{}, 0,
                                                          VolumeSliceReader::AxisFlags{},
                                                          VolumeSliceReader::AxisFlags{},
                                                          VolumeSliceReader::AxisFlags{},
                                                          VolumeSliceReader::AxisFlags{},
                                                          VolumeSliceReader::AxisFlags{});
    run.structureSummarised = true;
    run.nx = static_cast<int>(structureReader->X());
    run.ny = static_cast<int>(structureReader->Y());
    run.nz = static_cast<int>(structureReader->Z());
    return true;
}

void MpiDerozuvEquationRun::initSolver(SolverRun& run)
{
    VolumeSliceReader* reader = structureReader.get();
    // The callback holds a bare pointer, so structureReader must not be reset while m_solver may
    // still ask for slices. On destruction m_solver goes first, being declared last.
    m_solver = std::make_unique<EJDerozuv>(derozuvSetupOf(run), [reader](std::uint64_t x) { return reader->getSlice(x); });
}

double MpiDerozuvEquationRun::solve(SolverRun& /*run*/)
{
    m_solver->solve();
    return 0.0;
}

std::int64_t MpiDerozuvEquationRun::writeResults(SolverRun& /*run*/)
{
    m_solver->writeOutput();
    return 0;
}

} // namespace tessaro::pdesolver::mpi
