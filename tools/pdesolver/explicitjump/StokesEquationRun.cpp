/*
 * Drives one explicit-jump Stokes run: it copies the run's keys into settings, builds a
 * stokesSchur from them, lets it solve and hands its fields to the output writer. The SolverRun
 * passed to each step carries the inputs, while the solver held in m_solver carries the result
 * from one step to the next. So initSolver has to come before solve, and solve before
 * writeResults. Both later steps dereference m_solver without a check; stopped alone can be asked
 * earlier.
 */
#include "tools/pdesolver/explicitjump/StokesEquationRun.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/explicitjump/stokesSchur.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"

#include <cstdio>

namespace tessaro::pdesolver {

StokesEquationRun::StokesEquationRun() = default;
// Defined here, where stokesSchur is a complete type: the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
StokesEquationRun::~StokesEquationRun() = default;

bool StokesEquationRun::stopped() const
{
    // Before initSolver there is no solver, and the answer is false.
    return m_solver && m_solver->stopFlag == 16;
}

void StokesEquationRun::initSolver(SolverRun& run)
{
    StokesSchurSetup setup;
    setup.equationLabel = run.solverName;
    setup.threads = run.numberOfThreads;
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
    // Needs run.structure to be set. A repeated call destroys the previous solver together with
    // its fields.
    m_solver = std::make_unique<stokesSchur>(setup, *run.structure);
}

StokesRunSettings stokesRunSettings(const SolverRun& run)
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
    s.estimateOnly = run.estimateMemoryOnly;
    s.loadRestartFile = run.loadRestartFile;
    s.saveRestartFile = run.saveRestartFile;
    s.solutionFile = run.solutionOutputFile;
    s.doNotSaveRestart = run.doNotSaveRestart;
    s.restartSaveInterval = run.restartSaveInterval;
    s.writeIntermediate = run.writeIntermediateResult;
    s.intermediateInterval = run.writeIntermediateResultInterval;
    return s;
}

double StokesEquationRun::solve(SolverRun& run)
{
    StokesRunSettings s = stokesRunSettings(run);
    s.memoryLimitMB = flowMemoryLimitMB(run);
    s.run = &run;
    s.mirrorAxis = run.mirrorDomain;
    s.symmetric = run.symmetric;
    s.brinkman = run.brinkman != 0;
    // Per axis, the array is passed on only if it has one entry per element of the structure: with
    // a size of 1000, an empty array gives null. The pointers borrow the run's storage, so those
    // arrays must not be resized during the solve.
    for (std::size_t a = 0; a < 3; ++a)
        s.kinv[a] = run.kinvFace[a].size() == run.structure->size() ? run.kinvFace[a].data() : nullptr;
    std::FILE* forces = nullptr;
    if (!run.forceFile.empty()) {
        // An input of the run: read only.
        forces = std::fopen(run.forceFile.c_str(), "rb");
        if (!forces)
            logError("Error opening force file for reading!\n");
    }
    // Null both when no force file is named and when opening fails; a failure is logged and the
    // solve still goes ahead.
    s.forceFile = forces;
    m_solver->solve(*run.structure, s);
    // The solver borrows the handle, so it is closed only after solve returns; fclose must not be
    // given null.
    if (forces)
        std::fclose(forces);
    return m_solver->memoryEstimateBytes;
}

// Changes run.structure in place, so a second call would halve the symmetric axes again.
std::int64_t StokesEquationRun::writeResults(SolverRun& run)
{
    stokesSchur& solver = *m_solver;
    halveMirroredDomain(run);
    for (int a = 0; a < 3; ++a) {
        if (run.symmetric[static_cast<std::size_t>(a)])
            run.structure->halve(a);
    }
    // Taken after the halving, so the output inputs are built from the run in its reduced state.
    FlowOutput::Inputs in = flowOutputInputs(run);
    // The inputs point at the solver's own fields, so m_solver must stay alive until the output is
    // written.
    in.p = &solver.P;
    in.u = &solver.U;
    in.v = &solver.V;
    in.w = &solver.W;
    in.stoppingFlag = solver.stopFlag;
    in.iterations = solver.iterations;
    in.runtime = solver.runtime;
    in.memoryUsage = solver.memoryUsage;
    in.forceFile = run.forceFile;
    FlowOutput output(in);
    // The factor turns kilobytes into bytes, 3 into 3072, and its type keeps the product at least
    // 64 bits wide.
    output.writeFlowField(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                          run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                          run.writeLayeredPressure, freeDiskSpaceKB(".") * 1024ULL);
    output.writeResults(run.resultsFile, run.writeLayeredPressure, &solver.convergence, nullptr);
    return solver.iterations;
}

} // namespace tessaro::pdesolver
