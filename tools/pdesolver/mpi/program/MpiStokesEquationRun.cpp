#include "tools/pdesolver/mpi/program/MpiStokesEquationRun.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"
#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include <mpi.h>

#include <array>
#include <filesystem>

namespace tessaro::pdesolver::mpi {

namespace {

// p, u, v, w whole on rank 0 (x fastest); empty elsewhere.
void gatherFlowFields(const stokesSchur& s, std::uint64_t cells, Vector (&fields)[4])
{
    const OverlapVolumeD* slabs[4] = {s.p.get(), s.u.get(), s.v.get(), s.w.get()};
    for (int i = 0; i < 4; ++i) {
        if (worldRank() == 0)
            fields[i].resize(cells);
        slabs[i]->gatherWhole(worldRank() == 0 ? fields[i].data() : nullptr);
    }
}

std::uint64_t freeBytesHere()
{
    std::error_code ec;
    return freeDiskSpaceKB(std::filesystem::current_path(ec).string()) * 1024ULL;
}

} // namespace

MpiStokesEquationRun::MpiStokesEquationRun() = default;
MpiStokesEquationRun::~MpiStokesEquationRun() = default;

bool MpiStokesEquationRun::stopped() const
{
    return m_solver && m_solver->stopFlag == 16;
}

void MpiStokesEquationRun::initSolver(SolverRun& run)
{
    // Every process has read the deck alike.
    if (!run.forceFile.empty())
        failOnEveryRank(worldRank(), "Error in solver: a force file is not available in the MPI build\n");
    StokesSchurSetup setup;
    setup.equationLabel = run.solverName;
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
    m_solver = std::make_unique<stokesSchur>(setup, *run.structure);
    // A key of the MPI build only: the serial deck readers do not know it.
    m_solver->loadFromShrunkFile = run.deck.get("LoadFromShrunkFile", "");
}

double MpiStokesEquationRun::solve(SolverRun& run)
{
    StokesRunSettings s;
    s.force = run.numericalForce;
    s.maxIterations = run.maxIterations;
    s.maxRunTime = run.maxRunTime;
    s.tolerance = run.stoppingTolerance;
    s.toleranceType = run.stoppingToleranceType;
    s.useTolerance = run.useTolerance;
    s.useMaxIterations = run.useMaxIterations;
    s.useMaxTime = run.useMaxTime;
    s.checkInterval = run.permeabilityCheckInterval;
    s.checkPoints = run.numberOfCheckPoints;
    s.useReference = run.useReferencePermeability;
    s.referencePermeability = run.referencePermeability;
    s.structureFile = run.geometryFile;
    s.nu = run.numericalViscosity;
    s.memoryLimitMB = mpiMemoryLimitMB;
    s.estimateOnly = run.estimateMemoryOnly;
    s.loadRestartFile = run.loadRestartFile;
    s.saveRestartFile = run.saveRestartFile;
    s.solutionFile = run.solutionOutputFile;
    s.doNotSaveRestart = run.doNotSaveRestart;
    s.restartSaveInterval = run.restartSaveInterval;
    s.writeIntermediate = run.writeIntermediateResult;
    s.intermediateInterval = run.writeIntermediateResultInterval;
    // As serially: the fields of the solved domain, marked force-driven by a
    // one-blank force file name.
    m_solver->intermediateWriter = [this, &run](const std::string& name) {
        Vector fields[4];
        gatherFlowFields(*m_solver, run.structure->size(), fields);
        onRootChecked([&] {
            FlowOutput::Inputs in = flowOutputInputs(run);
            in.vinPout = {};
            in.p = &fields[0];
            in.u = &fields[1];
            in.v = &fields[2];
            in.w = &fields[3];
            in.stoppingFlag = m_solver->stopFlag;
            in.iterations = m_solver->iterations;
            in.runtime = m_solver->runtime;
            in.memoryUsage = m_solver->memoryTotal;
            in.forceFile.assign(1, ' ');
            FlowOutput output(in);
            output.writeFlowField(name, run.outputPrecisionFloat != 0, run.velocityInterpolation, false,
                                  run.meanVelocity, run.meanVelocityFixed, false, freeBytesHere());
        });
    };
    m_solver->solve(s);
    return m_solver->memoryEstimateBytes;
}

std::int64_t MpiStokesEquationRun::writeResults(SolverRun& run)
{
    stokesSchur& s = *m_solver;
    if (!s.p) // an estimate-only run
        return 0;
    const s_field& whole = *run.structure;
    const std::uint64_t cells = whole.size();
    Vector fields[4];
    gatherFlowFields(s, cells, fields);
    onRootChecked([&] {
        // The doubled domain of a mirrored or symmetric run goes back to its
        // first half, as serially.
        std::array<std::uint64_t, 3> dims = {whole.nx(), whole.ny(), whole.nz()};
        auto halve = [&](int axis) {
            std::array<std::uint64_t, 3> half = dims;
            half[static_cast<std::size_t>(axis)] /= 2;
            for (Vector& f : fields)
                cutField(f, dims[0], dims[1], half[0], half[1], half[2]);
            dims = half;
        };
        if (run.mirrorDomain >= 1 && run.mirrorDomain <= 3)
            halve(run.mirrorDomain - 1);
        for (int a = 0; a < 3; ++a) {
            if (run.symmetric[static_cast<std::size_t>(a)])
                halve(a);
        }
        halveMirroredDomain(run);
        for (int a = 0; a < 3; ++a) {
            if (run.symmetric[static_cast<std::size_t>(a)])
                run.structure->halve(a);
        }
        FlowOutput::Inputs in = flowOutputInputs(run);
        in.p = &fields[0];
        in.u = &fields[1];
        in.v = &fields[2];
        in.w = &fields[3];
        in.stoppingFlag = s.stopFlag;
        in.iterations = s.iterations;
        in.runtime = s.runtime;
        in.memoryUsage = s.memoryTotal;
        in.forceFile = run.forceFile;
        FlowOutput output(in);
        output.writeFlowField(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                              run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                              run.writeLayeredPressure, freeBytesHere());
        output.writeResults(run.resultsFile, run.writeLayeredPressure, &s.convergence, nullptr);
    });
    return s.iterations;
}

} // namespace tessaro::pdesolver::mpi
