/*
 * Runs the heat solver, also used for DIFFUSION, on a distributed structure. readStructure opens a
 * slice reader with the deck's layers, walls and mirror and reads the structure through it;
 * initSolver copies the deck's settings into one setup and builds the solver on both the reader
 * and that structure. solve and writeResults need that solver and do not check for it, whereas
 * stopped may be asked at any time.
 */
#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"

#include "tools/pdesolver/DeckReaders.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/explicitjump/heatSchur.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"

namespace tessaro::pdesolver::mpi {

MpiHeatEquationRun::MpiHeatEquationRun() = default;
MpiHeatEquationRun::~MpiHeatEquationRun() = default;

bool MpiHeatEquationRun::readStructure(SolverRun& run)
{
    const StructureLayers layers = readStructureKeys(run);
    std::array<std::uint32_t, 6> added{};
    for (std::size_t i = 0; i < added.size(); ++i)
        added[i] = static_cast<std::uint32_t>(layers.border[i]);
    structureReader = std::make_unique<VolumeSliceReader>(run.geometryFile, added, run.mirrorDomain, run.symmetric,
                                                          run.noSlip, run.noSlipFixedSize, layers.inlet,
                                                          layers.outlet);
    // DIFFUSION maps its pore and fluid materials as the flow runs do.
    if (run.equation == 6)
        structureReader->materialMap = run.materialMap;
    // This reads through the reader, so the material map has to be set before it; set later, the
    // structure and the presence counts would come from unmapped materials.
    DistributedStructure read = readDistributedStructure(*structureReader);
    m_structure = read.structure;
    materialPresence = read.presence;
    // Counts become flags: a material counted 12 times is marked present, one counted 0 times
    // absent. presentMaterials needs at least as many entries as materialPresence.
    for (std::size_t v = 0; v < materialPresence.size(); ++v)
        run.presentMaterials[v] = materialPresence[v] > 0;
    run.structureSummarised = true;
    run.nx = static_cast<int>(structureReader->X());
    run.ny = static_cast<int>(structureReader->Y());
    run.nz = static_cast<int>(structureReader->Z());
    return true;
}

void MpiHeatEquationRun::initSolver(SolverRun& run)
{
    HeatSchurSetup setup;
    setup.equation = run.heatMode;
    setup.dims = {structureReader->X(), structureReader->Y(), structureReader->Z()};
    setup.beta = run.materialTable;
    setup.tolerance = run.stoppingTolerance;
    setup.gradientDirection = run.direction;
    setup.memoryLimitMB = mpiMemoryLimitMB;
    setup.estimateOnly = run.estimateMemoryOnly;
    setup.fftEstimate = run.estimateForFFTW;
    setup.voxelLength = run.boxelLength;
    setup.symmetric = run.symmetric;
    setup.mirrorAxis = run.mirrorDomain;
    // The MPI build does not read DirichletBoundary: its boxes are periodic.
    setup.dirichletAxis = 0;
    setup.U0 = run.u0;
    setup.U1 = run.u1;
    setup.outputFloat = run.outputPrecisionFloat;
    setup.writeJumps = run.writeGradient;
    setup.writeFlux = run.writeFlux;
    setup.solutionFile = run.solutionOutputFile;
    setup.resultsFile = run.resultsFile;
    setup.geometryFile = run.geometryFile;
    setup.loadRestartFile = run.loadRestartFile;
    setup.saveRestartFile = run.saveRestartFile;
    VolumeSliceReader* reader = structureReader.get();
    // The solver keeps calling back into structureReader through a bare pointer, so the reader
    // must stay in place as long as slices may be requested.
    m_solver = std::make_unique<heatSchur>(
        setup, [reader](std::uint64_t x) { return reader->getSlice(x); }, m_structure);
}

double MpiHeatEquationRun::solve(SolverRun& run)
{
    m_solver->SolvJumps(run.maxIterations, run.maxRunTime, run.stoppingToleranceType, run.useTolerance,
                        run.useMaxIterations, run.useMaxTime, run.checkInterval, run.numberOfCheckPoints,
                        run.doNotSaveRestart, run.restartSaveInterval);
    // Read only after SolvJumps has returned; the caller gets the memory estimate here, while the
    // iteration count comes from writeResults.
    return m_solver->memoryEstimate;
}

std::int64_t MpiHeatEquationRun::writeResults(SolverRun& run)
{
    m_solver->writeResults(run.solutionOutputFile, run.resultsFile);
    return m_solver->iterations;
}

bool MpiHeatEquationRun::stopped() const
{
    // Before initSolver there is no solver, and the answer is false rather than a null access.
    return m_solver && m_solver->stopFlag == 16;
}

} // namespace tessaro::pdesolver::mpi
