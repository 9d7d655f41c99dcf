/*
 * Solves STOKES on x slabs with the explicit-jump solver and writes the flow field at the end, and
 * also during the solve when the solver calls for it. Reading the structure leaves this process a
 * slab and keeps the slice reader alive, because the solver fetches slices through it by their x
 * position. The solver must exist before solve, which installs the intermediate writer and then
 * starts the iteration. Both writers take their fields from the solver, but the intermediate one
 * keeps the solved extents while the final one halves mirrored and symmetric axes.
 */
#include "tools/pdesolver/mpi/program/MpiStokesEquationRun.h"

#include "tools/pdesolver/DeckReaders.h"
#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/StokesEquationRun.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/driver/DriverSteps.h"
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"
#include "tools/pdesolver/mpi/input/VolumeSliceReader.h"
#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"
#include "tools/pdesolver/mpi/output/FlowOutput.h"

#include <mpi.h>

#include <array>

namespace tessaro::pdesolver::mpi {

MpiStokesEquationRun::MpiStokesEquationRun() = default;
MpiStokesEquationRun::~MpiStokesEquationRun() = default;

bool MpiStokesEquationRun::stopped() const
{
    // A run whose solver has not been created yet counts as not stopped.
    return m_solver && m_solver->stopFlag == 16;
}

bool MpiStokesEquationRun::readStructure(SolverRun& run)
{
    const StructureLayers layers = readStructureKeys(run);
    std::array<std::uint32_t, 6> added{};
    for (std::size_t i = 0; i < added.size(); ++i)
        added[i] = static_cast<std::uint32_t>(layers.border[i]);
    // Unlike the finite-volume run, this one passes its symmetric flags to the reader; the doubled
    // extents that result are halved again in writeResults.
    structureReader = std::make_unique<VolumeSliceReader>(run.geometryFile, added, run.mirrorDomain, run.symmetric,
                                                          run.noSlip, run.noSlipFixedSize, layers.inlet,
                                                          layers.outlet);
    structureReader->materialMap = run.materialMap;
    DistributedStructure read = readDistributedStructure(*structureReader);
    m_structure = read.structure;
    for (std::size_t v = 0; v < read.presence.size(); ++v)
        run.presentMaterials[v] = read.presence[v] > 0;
    run.structureSummarised = true;
    run.nx = static_cast<int>(structureReader->X());
    run.ny = static_cast<int>(structureReader->Y());
    run.nz = static_cast<int>(structureReader->Z());
    return true;
}

std::array<std::uint64_t, 3> MpiStokesEquationRun::solvedExtents() const
{
    // Valid only after readStructure, which creates the reader.
    return {structureReader->X(), structureReader->Y(), structureReader->Z()};
}

void MpiStokesEquationRun::initSolver(SolverRun& run)
{
    // Every process has read the deck alike.
    if (!run.forceFile.empty())
        failOnEveryRank(worldRank(), "Error in solver: a force file is not available in the MPI build\n");
    StokesSchurSetup setup;
    setup.equationLabel = run.solverName;
    // Parallel work comes from the processes; each of them solves with one thread.
    setup.threads = 1;
    setup.solverType = run.ruZeroriType;
    setup.slipLength = run.slipLength;
    setup.fftEstimate = run.estimateForFFTW;
    setup.voxelLength = run.voxelLength;
    setup.viscosity = run.viscosity;
    setup.density = run.density;
    setup.pressureDifference = run.pressureDifference;
    setup.h = run.boxelLength;
    setup.addInletOut = run.addInletOut;
    setup.inletLength = run.inletLength;
    setup.outletLength = run.outletLength;
    setup.outputPrecisionFloat = run.outputPrecisionFloat;
    setup.velocityInterpolation = run.velocityInterpolation;
    setup.meanVelocity = run.meanVelocity;
    setup.meanVelocityGiven = run.meanVelocityFixed;
    setup.noSlip = run.noSlip;
    // The callback holds a plain pointer, so the reader must outlive the solver. The member order
    // ensures it: m_solver is declared after structureReader and is therefore destroyed first.
    VolumeSliceReader* reader = structureReader.get();
    m_solver = std::make_unique<stokesSchur>(
        setup, solvedExtents(), [reader](std::uint64_t x) { return reader->getSlice(x); }, m_structure);
    // A key of the MPI build only: the serial deck readers do not know it.
    m_solver->loadFromShrunkFile = run.deck.get("LoadFromShrunkFile", "");
}

double MpiStokesEquationRun::solve(SolverRun& run)
{
    StokesRunSettings s = stokesRunSettings(run);
    s.memoryLimitMB = mpiMemoryLimitMB;
    // The fields of the solved domain, marked force-driven by a one-blank
    // force file name. Unlike the final file they name no creator, and a
    // mirrored domain is written doubled, so its flow axis is periodic. The
    // no-slip flags stay: without them a walled axis would read "Periodic"
    // and its wall layer would count in the mean velocity.
    m_solver->intermediateWriter = [this, &run](const std::string& name) {
        stokesSchur& solver = *m_solver;
        FlowOutput::Inputs in = flowOutputInputs(run);
        in.creatorName.clear();
        in.mirrorAxis = 0;
        in.vinPout = {};
        // Read at the time of the call, so an intermediate file carries the iteration count and
        // runtime reached by then.
        in.stoppingFlag = solver.stopFlag;
        in.iterations = solver.iterations;
        in.runtime = solver.runtime;
        in.memoryUsage = solver.memoryTotal;
        in.forceFile.assign(1, ' ');
        mpi::FlowOutput output(in, *solver.p, *solver.u, *solver.v, *solver.w, *m_structure, solvedExtents(),
                               run.structureAllPore());
        output.writeFlow(name, run.outputPrecisionFloat != 0, run.velocityInterpolation, false,
                         run.meanVelocity, run.meanVelocityFixed, false, freeOutputBytesOnRoot());
    };
    m_solver->solve(s);
    return m_solver->memoryEstimateBytes;
}

std::int64_t MpiStokesEquationRun::writeResults(SolverRun& run)
{
    stokesSchur& s = *m_solver;
    // Without fields there is nothing to dereference below, so the method leaves before it halves
    // the domain or writes a file.
    if (!s.p) // an estimate-only run
        return 0;
    // The doubled domain of a mirrored or symmetric run is written as its
    // first half, as serially: the output grid is the halved structure.
    halveMirroredDomain(run);
    std::array<std::uint64_t, 3> extents = solvedExtents();
    // Mirroring names one axis, counted from 1, while symmetry is a flag per axis. With
    // mirrorDomain 1 and a symmetric z axis, 40, 30, 20 becomes 20, 30, 10; an axis with both is
    // divided by four.
    for (std::size_t a = 0; a < 3; ++a) {
        if (run.mirrorDomain == static_cast<int>(a) + 1)
            extents[a] /= 2;
        if (run.symmetric[a])
            extents[a] /= 2;
    }
    FlowOutput::Inputs in = flowOutputInputs(run);
    in.stoppingFlag = s.stopFlag;
    in.iterations = s.iterations;
    in.runtime = s.runtime;
    in.memoryUsage = s.memoryTotal;
    in.forceFile = run.forceFile;
    mpi::FlowOutput output(in, *s.p, *s.u, *s.v, *s.w, *m_structure, extents, run.structureAllPore());
    output.writeFlow(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                     run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                     run.writeLayeredPressure, freeOutputBytesOnRoot());
    // This run has no error criteria to report and passes null where the finite-volume run passes
    // its own.
    output.writeResults(run.resultsFile, run.writeLayeredPressure, &s.convergence, nullptr);
    return s.iterations;
}

} // namespace tessaro::pdesolver::mpi
