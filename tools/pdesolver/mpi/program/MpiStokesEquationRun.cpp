#include "tools/pdesolver/mpi/program/MpiStokesEquationRun.h"

#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"
#include "tools/pdesolver/mpi/program/MpiHeatEquationRun.h"
#include "tools/pdesolver/mpi/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"

#include <mpi.h>

#include <array>

namespace tessaro::pdesolver::mpi {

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
        stokesSchur& solver = *m_solver;
        FlowOutput::Inputs in = flowOutputInputs(run);
        in.vinPout = {};
        in.stoppingFlag = solver.stopFlag;
        in.iterations = solver.iterations;
        in.runtime = solver.runtime;
        in.memoryUsage = solver.memoryTotal;
        in.forceFile.assign(1, ' ');
        mpi::FlowOutput output(in, *solver.p, *solver.u, *solver.v, *solver.w);
        output.writeFlowField(name, run.outputPrecisionFloat != 0, run.velocityInterpolation, false,
                              run.meanVelocity, run.meanVelocityFixed, false, freeOutputBytesOnRoot());
    };
    m_solver->solve(s);
    return m_solver->memoryEstimateBytes;
}

std::int64_t MpiStokesEquationRun::writeResults(SolverRun& run)
{
    stokesSchur& s = *m_solver;
    if (!s.p) // an estimate-only run
        return 0;
    // The doubled domain of a mirrored or symmetric run is written as its
    // first half, as serially: the output grid is the halved structure.
    halveMirroredDomain(run);
    for (int a = 0; a < 3; ++a) {
        if (run.symmetric[static_cast<std::size_t>(a)])
            run.structure->halve(a);
    }
    FlowOutput::Inputs in = flowOutputInputs(run);
    in.stoppingFlag = s.stopFlag;
    in.iterations = s.iterations;
    in.runtime = s.runtime;
    in.memoryUsage = s.memoryTotal;
    in.forceFile = run.forceFile;
    mpi::FlowOutput output(in, *s.p, *s.u, *s.v, *s.w);
    output.writeFlowField(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                          run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                          run.writeLayeredPressure, freeOutputBytesOnRoot());
    output.writeResults(run.resultsFile, run.writeLayeredPressure, &s.convergence, nullptr);
    return s.iterations;
}

} // namespace tessaro::pdesolver::mpi
