/*
 * Connects the driver's run record to the finite-volume flow solver in three steps that share one
 * solver object. The first step builds the solver from a setup record, the second iterates it with
 * a separate parameter record, and the third hands its fields and statistics to the output code.
 * The steps must run in that order, because solving and writing dereference the solver without a
 * null check.
 */
#include "tools/pdesolver/simple/SimpleEquationRun.h"

#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/FlowRunOutput.h"
#include "tools/pdesolver/SolverRun.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/simple/EFVsimple.h"
#include "tools/pdesolver/simple/runDurozoZUV.h"

#include <filesystem>

namespace tessaro::pdesolver {

SimpleEquationRun::SimpleEquationRun() = default;
SimpleEquationRun::~SimpleEquationRun() = default;

// Can be asked before initSolver: without a solver the answer is false. Afterwards it follows the
// solver's flag, and values other than 16 do not count as stopped.
bool SimpleEquationRun::stopped() const
{
    return m_solver && m_solver->flag == 16;
}

EFVsimpleSetup simpleSetupOf(SolverRun& run)
{
    EFVsimpleSetup s;
    s.solverName = run.solverName;
    // The structure here and the driver below are borrowed addresses, so run and its structure
    // must outlive every use of them.
    s.structure = run.structure.get();
    s.variant = run.simpleVariant;
    s.useTDMA = run.useTDMA;
    s.addDivergencePeriodic = run.addDivergencePeriodic;
    s.referencePressureAtZero = run.referencePressureAtZero;
    s.solveCorner = run.solveCorner;
    s.estimateForFFTW = run.estimateForFFTW;
    s.brinkman = run.brinkman;
    s.navierStokes = run.navierStokes;
    s.slipLength = run.slipLength;
    s.voxelLength = run.voxelLength;
    s.boxel = run.boxelLength;
    s.viscosity = run.viscosity;
    s.density = run.density;
    s.pressureDifference = run.pressureDifference;
    s.outputPrecisionFloat = run.outputPrecisionFloat;
    s.velocityInterpolation = run.velocityInterpolation;
    s.meanVelocity = run.meanVelocity;
    s.meanVelocityGiven = run.meanVelocityFixed;
    s.driver = &run;
    s.symmetric = run.symmetric;
    s.mirrorDomain = run.mirrorDomain;
    s.vinPout = run.vinPout;
    s.vinPoutNeumannP = run.vinPoutNeumannP;
    s.inletVelocity = run.inletVelocity;
    s.outletPressure = 0.0;
    s.noSlip = run.noSlip;
    s.force = run.numericalForce;
    s.writeLayeredPressure = run.writeLayeredPressure;
    s.addInletOut = run.addInletOut;
    // The casts to unsigned do no range check; a negative length would wrap to a huge layer count.
    s.inletLength = static_cast<std::uint64_t>(run.inletLength);
    s.outletLength = static_cast<std::uint64_t>(run.outletLength);
    s.numThreads = static_cast<std::uint32_t>(run.numberOfThreads);
    return s;
}

DurozoZUVParams durozoParamsOf(SolverRun& run)
{
    DurozoZUVParams d;
    d.flowAngleZX = run.flowAngleZX;
    d.flowAngleZY = run.flowAngleZY;
    d.relaxationVelocity = run.relaxationVelocity;
    d.relaxationPressure = run.relaxationPressure;
    d.automaticRelaxations = run.automaticRelaxations;
    d.powerLaw = run.powerLaw;
    d.maxIterations = run.maxIterations;
    d.maxRunTime = run.maxRunTime;
    d.stoppingTolerance = run.stoppingTolerance;
    d.stoppingToleranceType = run.stoppingToleranceType;
    d.useTolerance = run.useTolerance;
    d.useMaxIterations = run.useMaxIterations;
    d.useMaxTime = run.useMaxTime;
    // Borrowed from run, which keeps ownership; writeResults passes the same object to the results
    // file.
    d.errorBound = run.errorCriteria.get();
    d.permeabilityCheckInterval = run.permeabilityCheckInterval;
    d.numberOfCheckPoints = run.numberOfCheckPoints;
    d.useReferencePermeability = run.useReferencePermeability;
    d.referencePermeability = run.referencePermeability;
    d.numericalViscosity = run.numericalViscosity;
    d.memoryLimitMB = flowMemoryLimitMB(run);
    d.estimateOnly = run.estimateMemoryOnly;
    std::error_code ec;
    // Kilobytes become bytes, so 2 KB gives 2048. With the error code, a failing directory lookup
    // yields an empty path instead of a filesystem exception.
    d.freeDiskBytes = freeDiskSpaceKB(std::filesystem::current_path(ec).string()) * 1024;
    d.loadRestartFile = run.loadRestartFile;
    d.restartRescale = run.restartRescale;
    d.restartScaleFactor = run.restartScaleFactor;
    d.solutionOutputFile = run.solutionOutputFile;
    d.doNotSaveRestart = run.doNotSaveRestart;
    d.restartSaveInterval = run.restartSaveInterval;
    // Also copied into the setup record, but at construction; changing it in run between
    // initSolver and solve would leave the two records disagreeing.
    d.mirrorDomain = run.mirrorDomain;
    // These are addresses inside run, not copies, so run must stay in place while the parameters
    // are in use.
    d.kinvFace = {&run.kinvFace[0], &run.kinvFace[1], &run.kinvFace[2]};
    d.forchheimer = run.forchheimer;
    d.forchheimerCoefficient = run.forchheimerCoefficient;
    d.writeResidual = run.writeIntermediateResidual;
    d.residualInterval = run.writeIntermediateResidualInterval;
    d.writeResult = run.writeIntermediateResult;
    d.resultInterval = run.writeIntermediateResultInterval;
    d.fixedIntegers = run.simpleFixedIntegers;
    return d;
}

void SimpleEquationRun::initSolver(SolverRun& run)
{
    // On a repeated call the new solver is built before the old one is released, so both occupy
    // memory for a moment.
    m_solver = std::make_unique<EFVsimple>(simpleSetupOf(run));
}

double SimpleEquationRun::solve(SolverRun& run)
{
    // The parameters are built here, so edits to run made after initSolver still reach them.
    runDurozoZUV(*m_solver, *run.structure, durozoParamsOf(run));
    return m_solver->memoryEstimate;
}

std::int64_t SimpleEquationRun::writeResults(SolverRun& run)
{
    // Must precede flowOutputInputs, which reads the run as this call leaves it.
    halveMirroredDomain(run);
    EFVsimple& s = *m_solver;
    FlowOutput::Inputs in = flowOutputInputs(run);
    // The output gets pointers to the solver's own fields, so the solver must live until both
    // writes are done.
    in.p = &s.p;
    in.u = &s.u;
    in.v = &s.v;
    in.w = &s.w;
    in.stoppingFlag = s.flag;
    in.iterations = static_cast<std::int32_t>(s.iterations);
    in.runtime = s.runtime;
    in.memoryUsage = s.peakMemory;
    FlowOutput output(in);
    std::error_code ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    output.writeFlowField(run.solutionOutputFile, run.outputPrecisionFloat != 0, run.velocityInterpolation,
                          run.enforceZeroOnCorner != 0, run.meanVelocity, run.meanVelocityFixed,
                          run.writeLayeredPressure, freeDiskSpaceKB(folder) * 1024);
    output.writeResults(run.resultsFile, run.writeLayeredPressure, &s.history, run.errorCriteria.get());
    return s.iterations;
}

std::unique_ptr<EquationRun> createSimpleFlowRun(int equationCode)
{
    // Codes 7 and 10 are included, while 6 and 11 give null. The returned object holds no solver
    // until initSolver is called.
    if (equationCode >= 7 && equationCode <= 10)
        return std::make_unique<SimpleEquationRun>();
    return nullptr;
}

} // namespace tessaro::pdesolver
