// The run of the explicit-jump Stokes solver: estimate, Krylov passes,
// restart and intermediate files, final fields.
#include "tools/pdesolver/explicitjump/stokesSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/output/FlowOutput.h"
#include "tools/pdesolver/s_field.h"
#include "tools/pdesolver/solvers/Linear_system.h"

#include <QDateTime>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tessaro::pdesolver {

namespace {

const char* const solverTypeNames[5] = {"RIDAravir", "DORizize", "ZADIrurur", "DORizize2", "ZADIrurur2"};
const char* const directionNames[3] = {"LeftToRightX", "FrontToBackY", "BottomToTopZ"};

// Ten significant digits, so a stored number comes back rounded: 1.0 / 3.0 is written as
// 0.3333333333.
std::string g10(double value)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

std::uint64_t freeBytesOf(const SolverRun* /*run*/)
{
    // The run's project directory is the current directory.
    return freeDiskSpaceKB(".") * 1024ULL;
}

} // namespace

std::string stokesSchur::restartFileName() const
{
    if (!restartOutputFile.empty())
        return restartOutputFile;
    const std::size_t slash = solutionFile.find_last_of("/\\");
    const std::size_t dot = solutionFile.find_last_of('.');
    // A dot before the last slash belongs to a folder, not to an extension: run.1/out becomes
    // run.1/out.ejr instead of being cut to run.ejr.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return solutionFile + ".ejr";
    return solutionFile.substr(0, dot) + ".ejr";
}

// A negative limit skips the estimate unless estimateOnly is set, and a limit of 0 prints it
// without bounding the memory. With a positive limit the method may end the run by throwing
// RunEnded, so callers must not count on a return.
void stokesSchur::estimateResources(std::int64_t memoryLimitMB)
{
    if (memoryLimitMB < 0 && !estimateOnly)
        return;
    memoryEstimateBytes = memoryEstimate();
    // Four values per cell for P, U, V and W, 1024 bytes on top, and one double per unknown for
    // the restart file. With N = 1000, n = 100 and float output that is 16000 + 1024 + 800 = 17824
    // bytes.
    diskEstimateBytes = (outputPrecisionFloat ? 4.0 : 8.0) * static_cast<double>(N) * 4.0 + 1024.0
                        + 8.0 * static_cast<double>(n);
    printEstimate("memory", memoryEstimateBytes);
    printEstimate("disk  ", diskEstimateBytes);
    if (estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB\n", memoryEstimateBytes / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", diskEstimateBytes / 1024.0);
    } else {
        const double freeBytes = static_cast<double>(freeBytesOf(run));
        if (freeBytes > 0 && diskEstimateBytes > freeBytes)
            logError("Not enough disk space for storing .vap (need %1.1f B, available %1.1f B)!", diskEstimateBytes,
                     freeBytes);
    }
    // In both modes: an estimate above the limit ends the run.
    if (memoryLimitMB > 0 && memoryEstimateBytes / 1024.0 / 1024.0 > static_cast<double>(memoryLimitMB)) {
        logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n", static_cast<long>(memoryLimitMB));
        throw RunEnded(0);
    }
}

// Sets up the interface, then leaves early for an estimate-only, solid-free or fully solid run;
// otherwise runPasses solves for the n unknowns, which are then turned into fields. Every normal
// return gives 0, so how the solver stopped has to be read from stopFlag.
int stokesSchur::solve(const s_field& s, const StokesRunSettings& settings)
{
    TimerScope timer("stokesSchur::solve");
    structure = &s;
    mirrorAxis = settings.mirrorAxis;
    symmetric = settings.symmetric;
    Vector unknowns;
    brinkman = settings.brinkman;
    kinv = settings.kinv;
    run = settings.run;

    setupInterface(s);
    estimateOnly = settings.estimateOnly;
    estimateResources(settings.memoryLimitMB);
    if (estimateOnly)
        return 0;

    const std::array<double, 3> F = settings.force;
    bodyForce = F;
    // The solver works with force per viscosity: a force of 0.02 with nu = 0.01 gives 2. After
    // this, nu is handed on only for normalising the pressure.
    const std::array<double, 3> f = {F[0] / settings.nu, F[1] / settings.nu, F[2] / settings.nu};
    // The threshold applies to the scaled force.
    flowAxis = 0;
    // The last axis above the threshold wins, so a force along x and z gives flowAxis 2; with none
    // above it, the axis stays x.
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(f[static_cast<std::size_t>(a)]) > 1e-13)
            flowAxis = a;
    }
    flowLength = dims[static_cast<std::size_t>(flowAxis)];

    // Closed-form result: runPasses is not reached, so no restart file is read or written here,
    // nor in the fully solid case below.
    if (solidCount() == 0) {
        P.resize(N);
        U.resize(N);
        V.resize(N);
        W.resize(N);
        for (int axis = 0; axis < 3; ++axis) {
            const std::size_t d = static_cast<std::size_t>(axis);
            double* u = field(axis).data();
            for (std::uint64_t c = 0; c < N; ++c) {
                // Without solid the Brinkman solution is local Darcy flow f / K.
                const bool permeable = brinkman && kinv[d] && kinv[d][c] > 0;
                u[c] = permeable ? f[d] / kinv[d][c] : F[d];
            }
        }
        memoryUsage = MemoryTracker::instance().peak();
        return 0;
    }
    if (solidCount() == N) {
        // Nothing can flow: zero fields, permeability 0.
        P.resize(N);
        U.resize(N);
        V.resize(N);
        W.resize(N);
        memoryUsage = MemoryTracker::instance().peak();
        return 0;
    }

    solutionFile = settings.solutionFile;
    structureFile = settings.structureFile;
    restartOutputFile = settings.saveRestartFile;
    toleranceType = settings.toleranceType;
    useReference = settings.useReference;
    referencePermeability = settings.referencePermeability;
    if (toleranceType == 1 && useReference) {
        logDebug("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n");
        useReference = false;
    }
    volume = std::make_unique<FFTVolume>(dims, h, fftEstimate, std::array<std::int32_t, 3>{0, 0, 0},
                                         static_cast<unsigned>(threads));
    writeIntermediateFlag = settings.writeIntermediate;
    intermediateInterval = settings.intermediateInterval;

    U.resize(N);
    V.resize(N);
    W.resize(N);
    P.resize(N);
    unknowns.resize(n);
    runPasses(settings, f, unknowns);

    // The passes deliver the unknowns; the final P, U, V and W are computed from them here, also
    // when a restart file already met the tolerance.
    computeField(unknowns, f[0], f[1], f[2], settings.forceFile);
    unknowns = Vector();
    normaliseVelocity();
    normalisePressure(settings.nu);

    // mirrorAxis counts from 1 and unmirror from 0, so 3 means z; a value outside 1 to 3 unmirrors
    // nothing here. The symmetric flags below are already 0-based.
    if (mirrorAxis >= 1 && mirrorAxis <= 3)
        unmirror(mirrorAxis - 1);
    for (int a = 0; a < 3; ++a) {
        if (symmetric[static_cast<std::size_t>(a)])
            unmirror(a);
    }
    memoryUsage = MemoryTracker::instance().peak();
    return 0;
}

// Builds the right-hand side and the start vector, then runs the linear solver until it stops for
// good, leaving the solution in unknowns. The four fields and unknowns must already be sized,
// since they are filled before use.
void stokesSchur::runPasses(const StokesRunSettings& settings, const std::array<double, 3>& f, Vector& unknowns)
{
    Linear_system system;
    U.fill(0.0);
    V.fill(0.0);
    W.fill(0.0);
    P.fill(0.0);
    system.b.resize(n);

    const std::string& restart = settings.loadRestartFile;
    bool storedUnknowns = false;
    Vector x0;
    Vector g;
    if (!restart.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(restart, ec))
            logError("%s file does not exist!\n", restart.c_str());
        // The comparison is case-sensitive. A .vap file holds fields, from which interfaceForces
        // works out x0; another file holds the unknowns themselves and is read further down, once
        // unknowns is no longer needed for the right-hand side.
        if (restart.size() >= 4 && restart.compare(restart.size() - 4, 4, ".vap") == 0) {
            readRestartVap(restart, 1, 1.0);
            x0.resize(n);
            interfaceForces(x0);
            g.resize(n);
        } else {
            storedUnknowns = true;
        }
    }
    // g is non-empty only after a .vap restart, so its count serves as the flag here and for the
    // correction of x0 below.
    setBodyForces(f[0], f[1], f[2], settings.forceFile, g.count() > 0 ? &g : nullptr);
    // Solving with zero unknowns gives the response to the body force alone. Its negative is the
    // right-hand side, because the wanted unknowns have to cancel it.
    unknowns.fill(0.0);
    solveStokes(&unknowns, true, true);
    if (g.count() > 0)
        x0.subtract(g);
    k0 = permeability();
    system.b.assign(unknowns);
    system.b.negate();

    if (storedUnknowns) {
        double precision = 0.0;
        // The reader is picked by isTufFile, not by the extension. Either one overwrites unknowns,
        // which is why b was filled first.
        const int met = TufFile::isTufFile(restart)
                            ? readRestartEJR(restart, settings.tolerance, toleranceType, unknowns, precision)
                            : readRestartBinary(restart, settings.tolerance, toleranceType, unknowns, precision);
        // The stored solution already meets the tolerance: unknowns holds it, no solver pass runs
        // and no restart file is rewritten.
        if (met == 1) {
            stopFlag = 0;
            iterations = 0;
            return;
        }
        x0.assign(unknowns);
    }

    system.tolerance = settings.tolerance;
    system.maxIterations = settings.maxIterations;
    system.maxTime = settings.maxRunTime;
    system.useTolerance = settings.useTolerance;
    system.useIterations = settings.useMaxIterations;
    system.useTime = settings.useMaxTime;
    system.checkInterval = settings.checkInterval;
    system.window = settings.checkPoints;
    system.useReference = useReference;
    system.referenceValue = referencePermeability;
    system.restartSaves = settings.doNotSaveRestart ? 0 : 1;
    system.restartInterval = settings.restartSaveInterval;
    system.pauseEnabled = writeIntermediateFlag;
    system.pauseInterval = intermediateInterval;
    system.op = this;
    system.monitorType = toleranceType;
    system.startIteration = 0;
    system.reportedChange = 1.0;
    system.status = 1;
    system.ready = true;
    system.x0.assign(x0);
    iterations = 0;
    runtime = 0.0;

    bool first = true;
    // Status 10 marks a pause for an intermediate file, after which the next pass carries on. The
    // first flag is needed because status starts at 1.
    while ((first || system.status == 10) && system.iterations < settings.maxIterations) {
        first = false;
        if (isEJ())
            system.bicgstab_solver();
        else
            system.minres_solver();
        unknowns.assign(system.x);
        stopFlag = system.status;
        iterations = system.iterations;
        runtime += system.elapsed;
        convergence = system.history;
        logMessage("Lin. sys. solve iterations         : %d\n", iterations);
        logMessage("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
        logMessage("Lin. sys. relative residual        : %7.5e\n", system.relativeResidual);
        logMessage("Lin. sys. runtime                  : %7.5e\n", runtime);
        // BiCGSTAB keeps its last permeability change apart from the
        // reported one (left at 1.0): storing that would make a converged
        // run's restart file unable to end a rerun without solving.
        const double secondError = isEJ() ? system.relativeChange : system.reportedChange;
        // Reached after each pass, paused or finished, so a later run can start from the last
        // pause. Status 16 saves even if doNotSaveRestart is set, but nothing is saved without a
        // solution file name.
        if ((stopFlag == 16 || !settings.doNotSaveRestart) && !solutionFile.empty())
            saveRestart(unknowns, system.relativeResidual, secondError);
        if (writeIntermediateFlag) {
            // The last pass writes no intermediate file, since solve computes the final fields
            // itself.
            if (stopFlag != 10)
                break;
            writeIntermediate(unknowns, f, settings.forceFile, settings.nu);
        }
        if (stopFlag != 10)
            break;
        // The next pass starts from the current solution, keeps counting iterations and gets only
        // the time that is left: a limit of 3600 after passes of 1000 and 500 leaves 2100.
        system.x0.assign(system.x);
        system.startIteration = system.iterations;
        system.maxTime -= system.elapsed;
    }
}

void stokesSchur::saveRestart(const Vector& x, double relativeResidual, double change)
{
    const std::string name = restartFileName();
    TufFile file(name);
    file.setVersion("EJR1");
    file.put("DateOfCreation",
             QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yy  hh:mm:ss")).toStdString());
    file.put("NameOfCreator", "DORizize");
    file.put("Equation", "STOKES");
    file.put("RUZeroriType", solverTypeNames[solverType >= 0 && solverType < 5 ? solverType : 1]);
    file.put("Nx", static_cast<std::uint64_t>(dims[0]));
    file.put("Ny", static_cast<std::uint64_t>(dims[1]));
    file.put("Nz", static_cast<std::uint64_t>(dims[2]));
    file.put("TstFileName", structureFile);
    file.put("FlowDirection", directionNames[flowAxis]);
    file.put("ScalarForce", g10(bodyForce[static_cast<std::size_t>(flowAxis)]));
    file.put("ToleranceType", static_cast<std::int32_t>(toleranceType));
    file.put("ToleranceReached", g10(toleranceType == 0 ? relativeResidual : change));
    file.put("NumberOfArrays", static_cast<std::int32_t>(1));
    file.put("NamesOfArrays", "ExplicitJump");
    file.put("Array1:NumberOfColumns", static_cast<std::int32_t>(1));
    file.put("Array1:NumberOfRows", static_cast<std::uint64_t>(n));
    std::FILE* stream = file.openTyped(TufFile::writeMode, "EJR1");
    if (stream == nullptr) {
        // A logger that does not stop on errors returns here.
        logError("Error occurred opening %s\n", name.c_str());
        return;
    }
    if (x.count() > 0 && std::fwrite(x.data(), sizeof(double), x.count(), stream) != x.count())
        logError("Error occurred writing %s\n", name.c_str());
    if (!file.close())
        logError("Error occurred writing %s\n", name.c_str());
}

// Overwrites the shared U, V, W and P with the state at the pause; the unknowns are const here, so
// the iteration can go on from them.
void stokesSchur::writeIntermediate(const Vector& unknowns, const std::array<double, 3>& f, std::FILE* forceFile,
                                    double nu)
{
    computeField(unknowns, f[0], f[1], f[2], forceFile);
    normaliseVelocity();
    normalisePressure(nu);
    // Guards the subtraction below: for a shorter name, size() - 4 would wrap round to a huge
    // length.
    if (solutionFile.size() < 4)
        return;
    char suffix[32];
    // The five digits are a minimum width: out.vap becomes out_Iter00200.vap at 200 iterations and
    // out_Iter123456.vap at 123456.
    std::snprintf(suffix, sizeof suffix, "_Iter%05d.vap", iterations);
    const std::string name = solutionFile.substr(0, solutionFile.size() - 4) + suffix;
    FlowOutput::Inputs in;
    in.creatorName = equationLabel;
    in.p = &P;
    in.u = &U;
    in.v = &V;
    in.w = &W;
    in.stoppingFlag = stopFlag;
    in.iterations = iterations;
    in.runtime = runtime;
    in.memoryUsage = MemoryTracker::instance().peak();
    in.structure = structure;
    in.force = bodyForce;
    in.voxelLength = voxelLength;
    in.viscosity = viscosity;
    in.density = density;
    in.pressureDifference = pressureDifference;
    in.boxel = h;
    in.forceFile.assign(1, ' '); // one blank: these files are marked force-driven
    in.mirrorAxis = mirrorAxis;
    in.symmetric = symmetric;
    in.noSlip = noSlip;
    in.inletOutlet = addInletOut;
    in.inletLength = static_cast<std::uint32_t>(inletLength);
    in.outletLength = static_cast<std::uint32_t>(outletLength);
    FlowOutput output(in);
    output.writeFlowField(name, outputPrecisionFloat != 0, velocityInterpolation, false, meanVelocityValue,
                          meanVelocityGiven, false, freeBytesOf(run));
}

} // namespace tessaro::pdesolver
