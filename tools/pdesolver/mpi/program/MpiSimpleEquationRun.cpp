/*
 * Runs the finite-volume flow equations on x slabs spread over the MPI processes, and holds the
 * program start that picks a run object by equation code. Reading the structure leaves this
 * process its slab; the resistivity cells, where the run loads them, are turned into face values
 * and then dropped, and the solver works on grid and faces together. Loading the cells from the
 * deck's voxel list turns resistive voxels into pore, so the search for solid has to come after
 * it. Reductions, broadcasts and ghost exchanges sit inside these steps, so the processes must
 * make the same calls in the same order.
 */
#include "tools/pdesolver/mpi/program/MpiSimpleEquationRun.h"

#include "core/TSTufLib/StringMap.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/settings/vocabulary/KeyVocabularyText.h"
#include "tools/pdesolver/DeckReaders.h"
#include "tools/pdesolver/FlowResistivity.h"
#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/PdeSolverEntry.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/MpiProgram.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/input/KinvPatchLoading.h"
#include "tools/pdesolver/mpi/input/ResistivityContainerLoading.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"
#include "tools/pdesolver/mpi/program/MpiDerozuvEquationRun.h"
#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"
#include "tools/pdesolver/mpi/program/MpiStokesEquationRun.h"
#include "tools/pdesolver/mpi/simple/EFVsimple.h"
#include "tools/pdesolver/mpi/output/FlowOutput.h"
#include "tools/pdesolver/simple/SimpleEquationRun.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include <mpi.h>

#include <array>
#include <vector>

namespace tessaro::pdesolver::mpi {

MpiSimpleEquationRun::MpiSimpleEquationRun() = default;
MpiSimpleEquationRun::~MpiSimpleEquationRun() = default;

bool MpiSimpleEquationRun::stopped() const
{
    // Before initSolver there is no solver yet, and the answer is then false rather than a null
    // access.
    return m_solver && m_solver->stoppingFlag == 16;
}

bool MpiSimpleEquationRun::readStructure(SolverRun& run)
{
    const StructureLayers layers = readStructureKeys(run);
    std::array<std::uint32_t, 6> added{};
    for (std::size_t i = 0; i < added.size(); ++i)
        added[i] = static_cast<std::uint32_t>(layers.border[i]);
    // These equations are not doubled by their symmetric boundaries.
    VolumeSliceReader reader(run.geometryFile, added, run.mirrorDomain, VolumeSliceReader::AxisFlags{}, run.noSlip,
                             run.noSlipFixedSize, layers.inlet, layers.outlet);
    // The map has to be in place before readDistributedStructure pulls the slices through this
    // reader, which lives only until the end of this method.
    reader.materialMap = run.materialMap;
    DistributedStructure read = readDistributedStructure(reader);
    m_grid = read.structure;
    // These are the padded extents of the whole domain, not of the slab; writeResults halves a
    // copy of them for a mirrored run.
    m_extents = {reader.X(), reader.Y(), reader.Z()};
    for (std::size_t v = 0; v < read.presence.size(); ++v)
        run.presentMaterials[v] = read.presence[v] > 0;
    // Taken from the structure as read: loadResistivityCells may later turn solid voxels into
    // pore, which would change the answer.
    for (int a = 0; a < 3; ++a)
        run.firstLayerPore[static_cast<std::size_t>(a)] = firstLayerEmpty(*m_grid, a);
    run.structureSummarised = true;
    run.nx = static_cast<int>(m_extents[0]);
    run.ny = static_cast<int>(m_extents[1]);
    run.nz = static_cast<int>(m_extents[2]);
    return true;
}

bool MpiSimpleEquationRun::loadResistivityCells(SolverRun& run)
{
    // Without a slab there is nothing to size the cell volumes by, so the structure must have been
    // read first.
    if (!m_grid)
        return false;
    OverlapVolumeB& grid = *m_grid;
    const std::uint64_t nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    // A single process keeps no ghost planes; buildResistivityFaces then wraps x by modulo instead
    // of reading a ghost.
    const std::uint64_t width = worldSize() > 1 ? 1 : 0;
    // The cell values of the own planes, one ghost plane each side.
    std::array<std::unique_ptr<OverlapVolumeD>, 3>& cells = m_cells;
    for (auto& c : cells)
        c = std::make_unique<OverlapVolumeD>(nx, ny, nz, width, width);
    const std::array<OverlapVolumeD*, 3> cellPointers = {cells[0].get(), cells[1].get(), cells[2].get()};
    // A flow resistivity file takes precedence over the permeable voxel list, which is not
    // consulted when the key is present.
    if (run.deck.contains(keys::text::FlowResistivityFile)) {
        const std::string name = run.deck.get(keys::text::FlowResistivityFile);
        // The length test comes first because size() - 4 would wrap around for a shorter name and
        // compare would throw. The match is case-sensitive.
        if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tfr") == 0)
            loadResistivityContainer(run, name, grid, cellPointers);
        else
            loadKinvPatches(name, grid, cellPointers);
    } else {
        // The first entry with a matching id wins if an id is listed twice; an unlisted material
        // gets 0.0 and so keeps its voxel value below.
        const auto cellValue = [&](std::uint8_t v) {
            for (const auto& [id, kinv] : run.permeableVoxels)
                if (v == id)
                    return kinv;
            return 0.0;
        };
        // The own planes lie one after another in memory, so one running index covers them. Voxels
        // and cells each get their own start offset, because the two volumes need not have the
        // same overlap width.
        const std::uint64_t own = grid.ownPlanes() * ny * nz;
        std::uint8_t* voxels = grid.data() + grid.index(grid.lowerOverlap(), 0, 0);
        const std::uint64_t firstCell = cells[0]->index(cells[0]->lowerOverlap(), 0, 0);
        for (std::uint64_t e = 0; e < own; ++e) {
            const double kinv = cellValue(voxels[e]);
            for (auto& c : cells)
                c->data()[firstCell + e] = kinv;
            // As serially, every voxel with resistance becomes pore.
            if (kinv > 0.0)
                voxels[e] = 0;
        }
        // The neighbours' ghost copies of these voxels still hold the old solid values until this
        // exchange.
        grid.exchangeOverlap();
    }
    // Needed on either path above: buildResistivityFaces reads the plane below the first own one,
    // which belongs to another process.
    for (auto& c : cells)
        c->exchangeOverlap();
    return true;
}

// Works once per load: it needs the cells filled by loadResistivityCells and releases them at the
// end.
void MpiSimpleEquationRun::buildResistivityFaces(SolverRun& run)
{
    OverlapVolumeB& grid = *m_grid;
    const std::uint64_t nx = grid.nx(), ny = grid.ny(), nz = grid.nz();
    const std::uint64_t width = worldSize() > 1 ? 1 : 0;
    const std::array<std::unique_ptr<OverlapVolumeD>, 3>& cells = m_cells;
    const std::int64_t first = static_cast<std::int64_t>(grid.firstPlane());
    const std::int64_t lowerGhosts = static_cast<std::int64_t>(width);
    // Cell value of component a at (x, y, z) with x from the own first plane - 1 on.
    const auto kinvAt = [&](std::size_t a, std::int64_t x, std::uint64_t y, std::uint64_t z) {
        // Turns a global x into a local plane. With first = 4 and one ghost plane, x = 3 gives 0,
        // the lower ghost, and x = 4 gives 1. On one process with nx = 8, x = -1 gives (-1 + 8) %
        // 8 = 7, the last plane.
        std::int64_t l = x - first + lowerGhosts;
        if (worldSize() == 1)
            l = (x + static_cast<std::int64_t>(nx)) % static_cast<std::int64_t>(nx);
        return *cells[a]->at(static_cast<std::uint64_t>(l), y, z);
    };
    const std::uint64_t n[3] = {nx, ny, nz};
    for (std::size_t a = 0; a < 3; ++a) {
        m_inverse[a] = std::make_shared<OverlapVolumeD>(nx, ny, nz, width, width);
        OverlapVolumeD& v = *m_inverse[a];
        // The lower neighbour wraps unless a wall plane bounds the axis.
        const bool closed = run.symmetric[a] || run.vinPout[a];
        for (std::uint64_t i = 0; i < v.ownPlanes(); ++i) {
            const std::int64_t x = first + static_cast<std::int64_t>(i);
            for (std::uint64_t j = 0; j < ny; ++j)
                for (std::uint64_t k = 0; k < nz; ++k) {
                    const std::uint64_t p[3] = {static_cast<std::uint64_t>(x), j, k};
                    // The neighbour starts out as the cell itself. At position 0 of a closed axis
                    // it stays so, and the face value is formed from the same cell twice.
                    std::int64_t lx = x;
                    std::uint64_t ly = j, lz = k;
                    // In y and z the extent is added before subtracting one, since the indices are
                    // unsigned: j = 0 with ny = 5 gives (0 + 5 - 1) % 5 = 4. In x the step goes to
                    // x - 1 and kinvAt resolves it, through the ghost plane or the modulo.
                    if (p[a] > 0 || !closed) {
                        if (a == 0)
                            lx = x - 1;
                        else if (a == 1)
                            ly = (j + n[1] - 1) % n[1];
                        else
                            lz = (k + n[2] - 1) % n[2];
                    }
                    *v.at(v.lowerOverlap() + i, j, k) =
                        kappaFaceValue(run.kappaAverageType, kinvAt(a, x, j, k), kinvAt(a, lx, ly, lz));
                }
        }
        v.exchangeOverlap();
    }
    // The faces now carry what the solver needs, so the cell volumes are freed before it allocates
    // its own fields.
    for (auto& c : m_cells)
        c.reset();
}

void MpiSimpleEquationRun::initSolver(SolverRun& run)
{
    m_solver = std::make_unique<EFVsimple>(simpleSetupOf(run), m_grid);
}

double MpiSimpleEquationRun::solve(SolverRun& run)
{
    // After the permeable voxels became pore, as serially.
    int solid = 0;
    // Scans the own planes only and stops at the first solid voxel.
    const OverlapVolumeB& g = *m_grid;
    const std::uint8_t* own = g.data() + g.index(g.lowerOverlap(), 0, 0);
    for (std::uint64_t e = 0; e < g.ownPlanes() * g.ny() * g.nz() && solid == 0; ++e)
        solid = own[e] != 0 ? 1 : 0;
    // Every process joins the reduction, also one that has already found solid. The maximum is 1
    // as soon as one slab holds a solid voxel, so empty means a domain of pore throughout.
    MPI_Allreduce(MPI_IN_PLACE, &solid, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
    const bool empty = solid == 0;
    DurozoZUVParams params = durozoParamsOf(run);
    params.memoryLimitMB = mpiMemoryLimitMB;
    // The free-disk decision is rank 0's.
    unsigned long long freeBytes = params.freeDiskBytes;
    // The processes may measure different free space, and a choice that depends on it has to come
    // out alike on each. The local copy has exactly the type named to MPI.
    MPI_Bcast(&freeBytes, 1, MPI_UNSIGNED_LONG_LONG, 0, MPI_COMM_WORLD);
    params.freeDiskBytes = freeBytes;
    // The entries of m_inverse are null pointers unless buildResistivityFaces has run.
    m_solver->solve(*m_grid, params, empty, m_inverse);
    return m_solver->memoryEstimate;
}

std::int64_t MpiSimpleEquationRun::writeResults(SolverRun& run)
{
    EFVsimple& s = *m_solver;
    // A mirrored run solved the doubled domain; the files hold the original
    // half, as serially: the output grid is the halved structure.
    halveMirroredDomain(run);
    const std::uint64_t freeBytes = freeOutputBytesOnRoot();
    FlowOutput::Inputs in = flowOutputInputs(run);
    in.stoppingFlag = s.stoppingFlag;
    in.iterations = s.iterationCount;
    in.runtime = s.runtime;
    in.memoryUsage = s.peakMemory;
    // A copy, so that m_extents keeps the solved size. mirrorDomain counts axes from 1: with value
    // 2, extents of 40, 60, 30 become 40, 30, 30.
    std::array<std::uint64_t, 3> extents = m_extents;
    if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3)
        extents[static_cast<std::size_t>(run.mirrorDomain - 1)] /= 2;
    mpi::FlowOutput output(in, *s.p, *s.u, *s.v, *s.w, *m_grid, extents, run.structureAllPore());
    output.writeFlow(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                     run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                     run.writeLayeredPressure, freeBytes);
    output.writeResults(run.resultsFile, run.writeLayeredPressure, &s.progressHistory, run.errorCriteria.get());
    return s.iterationCount;
}

// Code 1 and codes outside 0 to 10 match no branch and give null.
std::unique_ptr<EquationRun> createMpiEquationRun(int equationCode)
{
    // STOKES, STOKES_BRINKMAN, NAVIERSTOKES and NAVIERSTOKES_BRINKMAN_DUROZOZUV
    if (equationCode >= 7 && equationCode <= 10)
        return std::make_unique<MpiSimpleEquationRun>();
    // HEAT, POTENTIAL, CONCENTRATION, DIFFUSION
    if (equationCode == 2 || equationCode == 3 || equationCode == 4 || equationCode == 6)
        return std::make_unique<MpiHeatEquationRun>();
    if (equationCode == 0) // STOKES
        return std::make_unique<MpiStokesEquationRun>();
    if (equationCode == 5) // DEROZUV
        return std::make_unique<MpiDerozuvEquationRun>();
    return nullptr;
}

int runMpiPdeSolverRanks(int argc, char** argv)
{
    return runOnAllRanks([&] {
        const int count = argc;
        // The check stands before the broadcast, so a process without a deck name returns 1
        // without entering that collective call.
        char** arguments = argv;
        // These two end the run without "error.txt": the launcher takes
        // that file for a failed solve of a valid deck.
        if (count < 2 || !arguments || !arguments[1]) {
            logMessage("Solver expects configuration file as an argument.\n");
            return 1;
        }
        StringMap deck;
        broadcastDeck(arguments[1], deck);
        const std::string deckName = arguments[1];
        // Each process builds its own SolverRun from the same broadcast deck, with the factory
        // above choosing the equation.
        return runPdeSolver(
            [&] { return std::make_unique<SolverRun>(deck, deckName, createMpiEquationRun, mpiDriverVariant()); });
    });
}

int runMpiPdeSolver(int argc, char** argv)
{
    // The count and arguments used are those handed back to the callback, not the ones passed in.
    return runMpiProgram(argc, argv, [](int count, char** arguments) { return runMpiPdeSolverRanks(count, arguments); });
}

} // namespace tessaro::pdesolver::mpi
