// The run of the distributed explicit-jump Stokes solver: force field,
// Krylov stage, final fields, restart files and estimates.
#include "tools/pdesolver/mpi/explicitjump/stokesSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "core/errors/FatalError.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/explicitjump/JumpTransfer.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tessaro::pdesolver::mpi {

namespace {

// The tracker's current total of every process.
std::uint64_t summedTrackedBytes()
{
    // Declared as unsigned long long to match the MPI type of the reduction, which all processes
    // have to enter.
    unsigned long long local = MemoryTracker::instance().current(), total = 0;
    MPI_Allreduce(&local, &total, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    return total;
}

} // namespace

// Builds the body-force field in the velocity slabs, component by component: force over nu
// everywhere, zero on the listed faces, then the balancing share on the interface faces. With a
// total S of 20 and 50 interface faces in the box, each of them gets -0.4.
void stokesSchur::setRightHandSide()
{
    for (int c = 0; c < 3; ++c) {
        const Component& k = m_comp[static_cast<std::size_t>(c)];
        OverlapVolumeD& f = field(c);
        // The serial order: the force is divided by nu before the shares.
        std::fill(f.data(), f.data() + f.localCount(), m_force[static_cast<std::size_t>(c)] / m_nu);
        for (const std::int64_t i : k.zeroFaces)
            f.data()[i] = 0.0;
        // The pore's body force is carried by equal and opposite forces on
        // the interface faces, so the periodic problem has a zero total.
        const double S = [&] {
            double local = f.localSum(), global = 0.0;
            MPI_Allreduce(&local, &global, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
            return global;
        }();
        // interfaceCount covers the whole box while interfaceFaces lists the own slab, so the
        // share is the same on every process even where the list is empty. The share is assigned,
        // not added: the total cancels only if these faces held zero when S was summed.
        if (k.interfaceCount > 0) {
            const double share = -S / static_cast<double>(k.interfaceCount);
            for (const std::int64_t i : k.interfaceFaces)
                f.data()[i] = share;
        }
        // The face lists name own planes only, so the neighbours' copies are stale until this
        // exchange.
        f.exchangeOverlap();
    }
}

// Turns a jump vector into velocity and pressure fields. The force field is built anew each time
// because the previous solve left velocities in the same slabs.
void stokesSchur::computeVelocity(const DVector& x)
{
    zeroAll();
    setRightHandSide();
    for (int c = 0; c < 3; ++c) {
        // The body force has to be in the FFT volume first, since placeJumps adds to what is there
        // and then stores the sum back into the slab.
        m_volume->copyFromOverlap(field(c));
        placeJumps(c, x);
    }
    // The velocities are stored and no wall evaluation is asked for, so no output vector is
    // needed.
    solveStokes(nullptr, true, false);
}

// Shifts the pressure to mean zero over the fluid voxels of the whole box and multiplies it by nu,
// with solid voxels at 0. A second call on the same field would multiply by nu again, so p must
// come fresh from a solve or a load.
void stokesSchur::scalePressure(double nu)
{
    OverlapVolumeD& f = *p;
    const std::uint64_t plane = f.planeSize();
    // With the overlap planes and the solid voxels at zero, the sum below holds nothing but the
    // own fluid values.
    std::fill(f.data(), f.data() + f.lowerOverlap() * plane, 0.0);
    std::fill(f.data() + (f.lowerOverlap() + f.ownPlanes()) * plane, f.data() + f.localCount(), 0.0);
    for (const std::int64_t i : m_solidVoxels)
        f.data()[i] = 0.0;
    unsigned long long localFluid = f.ownPlanes() * plane - m_solidVoxels.size(), fluid = 0;
    MPI_Allreduce(&localFluid, &fluid, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    double local = f.localSum(), sum = 0.0;
    MPI_Allreduce(&local, &sum, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    // A fluid sum of 12 over 4 voxels gives the mean 3, and with nu = 0.5 a value of 5 becomes 1.
    // Without any fluid the mean is set to 0 to avoid dividing by zero.
    const double mean = fluid > 0 ? sum / static_cast<double>(fluid) : 0.0;
    for (std::uint64_t i = 0; i < f.localCount(); ++i)
        f.data()[i] = (f.data()[i] - mean) * nu;
    // The shift turned the zeros in the solid into -mean * nu, so they are cleared a second time.
    for (const std::int64_t i : m_solidVoxels)
        f.data()[i] = 0.0;
    f.exchangeOverlap();
}

// Runs the stages in a fixed order: allocate, count the pore, find the faces, report estimates,
// solve for the jumps, rebuild the fields from them, correct and scale. An estimate run, an
// all-pore box and an all-solid box each leave early with 0; a memory estimate above the limit
// leaves through RunEnded instead.
int stokesSchur::solve(const StokesRunSettings& settings)
{
    const TimerScope timer("stokesSchur::solve");
    m_estimateOnly = settings.estimateOnly;
    m_force = settings.force;
    m_nu = settings.nu;
    const std::uint64_t nx = static_cast<std::uint64_t>(m_nx), ny = static_cast<std::uint64_t>(m_ny),
                        nz = static_cast<std::uint64_t>(m_nz);
    // An estimate run allocates neither the FFT volume nor the fields, so u, v, w and p must not
    // be touched in that mode.
    if (!m_estimateOnly) {
        m_volume = std::make_unique<FFTVolume>(nx, ny, nz, m_setup.h[0], m_setup.h[1], m_setup.h[2],
                                               m_setup.fftEstimate, 0, 0, 0, 0);
        for (auto* f : {&u, &v, &w, &p})
            *f = std::make_unique<OverlapVolumeD>(nx, ny, nz, m_lower, m_lower);
    }
    // The pore count is reduced over the slabs, so these branches agree.
    const std::uint64_t cells = nx * ny * nz;
    unsigned long long pore = 0;
    {
        const OverlapVolumeB& s = *m_structure;
        // Own planes only: a plane that is also a neighbour's overlap would otherwise be counted
        // twice in the reduced sum.
        for (std::uint64_t l = s.lowerOverlap(); l < s.lowerOverlap() + s.ownPlanes(); ++l)
            for (std::uint64_t y = 0; y < ny; ++y)
                for (std::uint64_t z = 0; z < nz; ++z)
                    pore += *s.at(l, y, z) == 0 ? 1 : 0;
        MPI_Allreduce(MPI_IN_PLACE, &pore, 1, MPI_UNSIGNED_LONG_LONG, MPI_SUM, MPI_COMM_WORLD);
    }
    // No solid voxel anywhere is the structure's all-pore case.
    if (pore == cells) {
        if (!m_estimateOnly) {
            for (int c = 0; c < 3; ++c) {
                OverlapVolumeD& f = field(c);
                std::fill(f.data(), f.data() + f.localCount(), m_force[static_cast<std::size_t>(c)]);
            }
        }
        return 0;
    }

    // Must come before the estimates, which use the unknown count and the list lengths found here;
    // in estimate mode it only counts.
    findJumps(m_estimateOnly);
    reportEstimates(settings.memoryLimitMB);
    if (m_estimateOnly)
        return 0;

    m_solutionFile = settings.solutionFile;
    m_saveRestartFile = settings.saveRestartFile;
    m_structureFile = settings.structureFile;
    m_toleranceType = settings.toleranceType;
    m_useReference = settings.useReference;
    // Type 1 stops on the residual, so a reference permeability has nothing to be compared with
    // and is switched off for the linear system.
    if (m_toleranceType == 1 && m_useReference) {
        logDebug("StoppingToleranceType is Residual, so ReferencePermeability is not used!\n");
        m_useReference = false;
    }
    if (pore == 0) {
        // Nothing can flow: zero fields, permeability 0, as serially.
        memoryTotal = summedTrackedBytes();
        return 0;
    }

    // The force itself is tested: the driver scales it to 0.01 along the
    // flow, while force over nu falls below any threshold in a slow flow.
    m_flowAxis = 0;
    // The last axis above the threshold wins, so (0, 0.01, 0) gives 1; with no component above it
    // the axis stays 0. The restart check and the shrunk load both rely on this value.
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(m_force[static_cast<std::size_t>(a)]) > 1e-13)
            m_flowAxis = a;
    }

    m_fromShrunk = !loadFromShrunkFile.empty();
    {
        // The block ends the life of the jump vector before the memory total is taken.
        DVector x(m_N);
        solveJumps(settings, x);
        // A loaded field is already the flow; computing it from the jumps would overwrite it with
        // the flow of a vector that was never solved for.
        if (!m_fromShrunk)
            computeVelocity(x);
    }
    // The work vector goes with the jumps: the memory total is what the
    // fields, the FFT volume and the maps still hold.
    m_work.reset();
    correctVelocity();
    scalePressure(m_nu);

    memoryTotal = summedTrackedBytes();
    // From here on only the results are needed. The face lists are emptied and the maps dropped,
    // so the operator can't be applied again unless findJumps rebuilds them.
    m_solidVoxels = {};
    for (Component& k : m_comp) {
        k.zeroFaces = k.interfaceFaces = k.pairFace = k.pairWall = k.pairOpposite = {};
        k.pairAxis = k.pairNarrow = {};
        k.boundaryMap.reset();
        k.wallMap.reset();
    }
    return 0;
}

// Finds the jumps and leaves them in x, from a restart file that already meets the criterion or
// from the Krylov solver. In the shrunk case it fills the fields directly and leaves x alone.
// solve() must have set the flow axis, the tolerance type and the file names beforehand.
void stokesSchur::solveJumps(const StokesRunSettings& settings, DVector& x)
{
    zeroAll();
    if (m_fromShrunk) {
        loadFromShrunk(loadFromShrunkFile);
        stopFlag = 0;
        iterations = 0;
        return;
    }
    // The flow of the body force alone, evaluated on the faces, is what the jumps have to cancel.
    // As the problem is linear, the system to solve is A x = -(that evaluation), hence the sign
    // change below.
    setRightHandSide();
    x.fill(0.0);
    solveStokes(&x, true, true);
    // Has to be read now, while the slabs still hold the flow of the body force; the solver's
    // operator calls reuse them.
    m_k0 = permeability();
    x.scale(-1.0);

    DVector solution(m_N);
    Linear_system system;
    system.b = std::make_unique<DVector>(m_N);
    // A copy, because x is used again for the restart values and for the solution of each pass.
    system.b->copyFrom(x);
    if (!settings.loadRestartFile.empty()) {
        const std::string& name = settings.loadRestartFile;
        // Rank 0 looks at the file and chooses between the EJR1 container and the bare binary
        // form; both readers leave the stored jumps in x on every process.
        const int met = fileIsContainerOnRoot(name) ? readRestartEJR1(name, settings.tolerance, m_toleranceType, x)
                                                    : readRestartBinary(name, settings.tolerance, m_toleranceType, x);
        // The stored jumps are good enough as they stand: x goes back unchanged and solve() builds
        // the fields from it without an iteration.
        if (met == 1) {
            stopFlag = 0;
            iterations = 0;
            return;
        }
        // Otherwise the stored jumps are the starting guess.
        solution.copyFrom(x);
    }

    // The system holds plain pointers to the local solution and to this object, so it must not
    // outlive this call.
    system.x = &solution;
    system.tolerance = settings.tolerance;
    system.maxIterations = settings.maxIterations;
    system.maxRuntime = settings.maxRunTime;
    system.stopOnConvergence = settings.useTolerance;
    system.maxIterationsActive = settings.useMaxIterations;
    system.maxRuntimeActive = settings.useMaxTime;
    system.checkInterval = settings.checkInterval;
    system.requiredPasses = settings.checkPoints;
    system.fixedReference = m_useReference;
    system.fixedReferenceValue = settings.referencePermeability;
    system.restartCounter = settings.doNotSaveRestart ? 0 : 1;
    system.restartInterval = settings.restartSaveInterval;
    system.op = this;
    system.quantity = m_toleranceType;
    system.startIteration = 0;
    system.shownChange = 1.0;
    system.stoppingFlag = 1;
    system.operatorSet = true;
    iterations = 0;
    runtime = 0.0;

    // With intermediate output on, the solver is to return after each interval of iterations, so
    // that the fields can be written between calls.
    system.perCallLimit = settings.writeIntermediate;
    system.iterationsPerCall = settings.intermediateInterval;

    bool first = true;
    // Flag 10 is the one state in which the solver is called again; the separate first lets the
    // loop start although the flag is preset to 1.
    while ((first || system.stoppingFlag == 10) && system.iterationsDone < settings.maxIterations) {
        first = false;
        // The solver types 1 to 4 use BiCGSTAB, the others MINRES.
        if (isEJ())
            system.bicgstab_solver();
        else
            system.minres_solver();
        // Brought up to date in each pass because the restart file, the intermediate fields and
        // the caller all read x, not the solver's own vector.
        x.copyFrom(solution);
        stopFlag = system.stoppingFlag;
        iterations = system.iterationsDone;
        // elapsedTime covers one call and is summed here, while iterationsDone is carried over
        // through startIteration and is taken as it is.
        runtime += system.elapsedTime;
        convergence = system.history;
        // The second error measure: the last relative change of the
        // permeability, which BiCGSTAB and MINRES keep apart.
        const double secondError = isEJ() ? system.lastChange : system.shownChange;
        logMessage("Lin. sys. solve iterations         : %d\n", iterations);
        logMessage("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
        logMessage("Lin. sys. relative residual        : %7.5e\n", system.relativeResidual);
        logMessage("Lin. sys. runtime                  : %7.5e\n", runtime);
        // Flag 16 forces a restart file even when saving is switched off, but without a solution
        // file name none is written.
        if ((stopFlag == 16 || !settings.doNotSaveRestart) && !m_solutionFile.empty())
            saveRestart(x, system.relativeResidual, secondError);
        if (settings.writeIntermediate) {
            if (stopFlag != 10)
                break;
            // Reached only when the solver will go on; the last state is left to solve(), which
            // computes the final fields. This overwrites u, v, w and p but not the solution vector
            // from which the next call continues.
            writeIntermediate(x);
        }
        if (stopFlag != 10)
            break;
        // The next call continues from the solution with the remaining time.
        system.startIteration = system.iterationsDone;
        // With a limit of 3600 and a first call that took 1000, the next one has 2600 left.
        system.maxRuntime -= system.elapsedTime;
    }
}

// Makes the same three steps on the present jumps that solve() makes at its end, then hands the
// fields to the writer. Every process must call it, since the solves and the memory sum are
// collective.
void stokesSchur::writeIntermediate(const DVector& x)
{
    computeVelocity(x);
    correctVelocity();
    scalePressure(m_nu);
    // A name too short for an extension names no intermediate file.
    if (m_solutionFile.size() < 4 || !intermediateWriter)
        return;
    char suffix[32];
    // A solution file "flow.vap" at iteration 200 gives "flow_Iter00200.vap"; the count simply
    // grows longer above five digits.
    std::snprintf(suffix, sizeof suffix, "_Iter%05d.vap", iterations);
    memoryTotal = summedTrackedBytes();
    intermediateWriter(m_solutionFile.substr(0, m_solutionFile.size() - 4) + suffix);
}

// The serial solver object that reads and writes the restart formats, so that both builds share
// one file layout. It is built at the first use, and its callers here use it only inside
// onRootChecked. No faces are searched for it: the unknown count is handed over.
pdesolver::stokesSchur& stokesSchur::twin()
{
    if (!m_twin)
        m_twin = std::make_unique<pdesolver::stokesSchur>(
            m_setup, std::array<std::uint64_t, 3>{static_cast<std::uint64_t>(m_nx), static_cast<std::uint64_t>(m_ny),
                                                  static_cast<std::uint64_t>(m_nz)});
    // Refreshed on each call, because the object is kept while the values belong to the current
    // run.
    pdesolver::stokesSchur& t = *m_twin;
    t.n = m_N;
    t.flowAxis = m_flowAxis;
    t.bodyForce = m_force;
    t.structureFile = m_structureFile;
    t.solutionFile = m_solutionFile;
    t.restartOutputFile = m_saveRestartFile;
    t.toleranceType = m_toleranceType;
    return t;
}

void stokesSchur::saveRestart(const DVector& x, double relativeResidual, double change)
{
    const TimerScope timer("stokesSchur::saveRestart");
    // Rank 0 needs room for the whole vector, and for a second copy in the serial type below; the
    // other processes pass an empty buffer.
    std::vector<double> whole(m_rank == 0 ? m_N : 0);
    gatherJumpsToRoot(x, whole.data());
    onRootChecked([&] {
        Vector values(m_N);
        std::copy(whole.begin(), whole.end(), values.data());
        twin().saveRestart(values, relativeResidual, change);
    });
}

namespace {

// The index is the stored tolerance type, so the order of the names must not change.
const char* const toleranceNames[8] = {"ExplicitJump", "Residual", "Permeability", "ThermalConductivity",
                                       "ElectricConductivity", "Diffusivity", "Diffusivity2", "Physics"};

// The axis of a FlowDirection text, -1 for any other.
int restartDirectionAxis(const std::string& value)
{
    const char* forms[3][4] = {{"0", "x", "x+", "LeftToRightX"},
                               {"1", "y", "y+", "FrontToBackY"},
                               {"2", "z", "z+", "BottomToTopZ"}};
    // The comparison is exact, case included: "y+" gives 1, "Y" gives -1. As the flow axis is 0, 1
    // or 2, an unknown text is reported as an incompatible direction.
    for (int axis = 0; axis < 3; ++axis)
        for (const char* form : forms[axis])
            if (value == form)
                return axis;
    return -1;
}

// A text beyond 1023 characters is cut off, not overrun.
template <typename... Args>
std::string formatted(const char* pattern, Args... args)
{
    char text[1024];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

} // namespace

// Rank 0 reads the whole container and keeps the last fault it finds, so a
// file of another structure names its array length when that differs too.
int stokesSchur::readRestartEJR1(const std::string& name, double tolerance, int toleranceType, DVector& x)
{
    int met = 0;
    int failed = 0;
    std::string message;
    std::vector<double> whole(m_rank == 0 ? m_N : 0);
    if (m_rank == 0) {
        TufFile file(name);
        std::FILE* stream = file.openTyped(TufFile::readMode, "EJR1");
        if (stream == nullptr) {
            failed = 1;
            message = "Error opening " + name;
        } else {
            logDebug("################ The Information of Restart File ################\n");
            // A missing extent reads as -1, which matches no real box and so ends in the size
            // fault.
            const std::int64_t fx = file.getInt64("Nx", -1), fy = file.getInt64("Ny", -1),
                               fz = file.getInt64("Nz", -1);
            logDebug("%-30s: %s\n", "Equations", file.get("Equation", ""));
            logDebug("%-30s: %s\n", "RUZeroriType", file.get("RUZeroriType", ""));
            logDebug("%-30s: %s\n", "GeometryDescriptionFile", file.get("TstFileName", ""));
            logDebug("%-30s: %d\n", "Voxels in x-direction", static_cast<int>(fx));
            logDebug("%-30s: %d\n", "Voxels in y-direction", static_cast<int>(fy));
            logDebug("%-30s: %d\n", "Voxels in z-direction", static_cast<int>(fz));
            if (fx != m_nx || fy != m_ny || fz != m_nz) {
                failed = 1;
                message = formatted("the size of structure in %s is not compatible.", name.c_str());
            }
            logDebug("%-30s: %7.5e\n", "Force", file.getDouble("ScalarForce", 0.0));
            if (!file.contains("FlowDirection")) {
                failed = 2;
                message = formatted("No FlowDirection found in %s.", name.c_str());
            } else {
                const std::string direction = file.get("FlowDirection", "");
                logDebug("%-30s: %s\n", "FlowDirection", direction.c_str());
                if (restartDirectionAxis(direction) != m_flowAxis) {
                    failed = 3;
                    message = formatted("the flow direction of structure in %s is not compatible.", name.c_str());
                }
            }
            // The defaults of a missing entry can't pass the test further down: -1 is no tolerance
            // type, and 1e300 lies above any usual tolerance.
            const int storedType = static_cast<int>(file.getLong("ToleranceType", -1));
            const double precision = file.getDouble("ToleranceReached", 1e300);
            logDebug("%-30s: %7.5e\n", "PrecisionObtained", precision);
            logDebug("%-30s: %s\n", "StoppingToleranceType",
                     storedType >= 0 && storedType < 8 ? toleranceNames[storedType] : "unknown");
            const std::uint64_t n = static_cast<std::uint64_t>(m_N);
            // The length is compared first, so the read happens only when it fits the buffer of
            // m_N values exactly. A short read counts as the same fault as a wrong length.
            if (file.getInt64("Array1:NumberOfRows", -1) != static_cast<std::int64_t>(n)
                || (n > 0 && std::fread(whole.data(), sizeof(double), n, stream) != n)) {
                failed = 1;
                message = formatted("The size of restartfile %s is not compatible with the geometry or the Solver!!\n",
                                    name.c_str());
            }
            file.close();
            logDebug("############## The End of Restart File Information ##############\n");
            // The reached precision counts only if it was measured by the same criterion. With
            // equal types, a stored 5e-5 meets a tolerance of 1e-4.
            if (storedType == toleranceType && tolerance >= precision) {
                logDebug("The stopping criteria has been reached by the restart File data!\n");
                met = 1;
            }
        }
    }
    // Comes before the values are handed out, so a vector from a file with a fault is not used.
    mpiCheckError(m_rank, failed, "%s", message.c_str());
    MPI_Bcast(&met, 1, MPI_INT, 0, MPI_COMM_WORLD);
    // Needed even when the criterion is met, because the final fields are computed from x.
    scatterJumpsFromRoot(whole.data(), x);
    return met;
}

// Rank 0 lets the serial reader do the parsing and the test of the criterion; the verdict and the
// blocks of values then go to all processes.
int stokesSchur::readRestartBinary(const std::string& name, double tolerance, int toleranceType, DVector& x)
{
    int met = 0;
    std::vector<double> whole(m_rank == 0 ? m_N : 0);
    onRootChecked([&] {
        // The MPI build words the binary reader's open failure on its own.
        std::FILE* probe = std::fopen(name.c_str(), "rb");
        if (probe == nullptr)
            throw FatalError("couldn't open restart file: " + name
                             + "\nPlease check if the file exists and the restart file is with the same flow "
                               "direction.");
        std::fclose(probe);
        Vector values;
        double precision = 0.0;
        met = twin().readRestartBinary(name, tolerance, toleranceType, values, precision);
        // Relies on the serial reader having filled m_N values, the count that twin() gave it.
        std::copy(values.data(), values.data() + m_N, whole.data());
    });
    MPI_Bcast(&met, 1, MPI_INT, 0, MPI_COMM_WORLD);
    scatterJumpsFromRoot(whole.data(), x);
    return met;
}

// Adds up what this process will hold and sums that over all processes, so each one returns the
// same number. findJumps must have run, as m_N and the own list lengths enter; the allocations
// themselves are not needed.
double stokesSchur::estimateMemory() const
{
    const double P = static_cast<double>(m_size);
    const std::uint64_t nx = static_cast<std::uint64_t>(m_nx), ny = static_cast<std::uint64_t>(m_ny),
                        nz = static_cast<std::uint64_t>(m_nz);
    // Thickest x slab, rounded up: 100 planes on 8 processes give 13.
    const std::uint64_t d = (nx + static_cast<std::uint64_t>(m_size) - 1) / static_cast<std::uint64_t>(m_size);
    // The y extent is brought to an even number, padded by 2 and raised to a multiple of the
    // process count: 100 on 8 processes goes to 102 and then to 104.
    std::uint64_t a = (ny & ~std::uint64_t{1}) + 2;
    while (a % static_cast<std::uint64_t>(m_size) != 0)
        ++a;
    // Room for the half spectrum of a real transform in z, nz / 2 + 1 complex values: both 100 and
    // 101 give 102 reals.
    const std::uint64_t e = (nz & ~std::uint64_t{1}) + 2;
    const double C = static_cast<double>((2 * m_lower + d) * ny * nz);
    const double N = static_cast<double>(m_N);
    const double o = std::ceil(N / P);
    double Z = 0.0, I = 0.0, Q = 0.0, Qmax = 0.0;
    // The lists of the three components add up, but the largest pair list is kept apart because
    // one term below takes it only once.
    for (const Component& k : m_comp) {
        Z += static_cast<double>(k.ownZero);
        I += static_cast<double>(k.ownInterface);
        Q += static_cast<double>(k.ownPairs);
        Qmax = std::max(Qmax, static_cast<double>(k.ownPairs));
    }
    double share = 8.0 * static_cast<double>(e) * (static_cast<double>(a) * static_cast<double>(d + 1) + static_cast<double>(nx))
                   + 33.0 * C + 96.0 * o + 8.0 * (static_cast<double>(m_ownSolid) + Z + I);
    // The two solver families hold different lists, maps and work vectors; the pair terms apply to
    // the explicit-jump types alone, and the second-order ones add a further term per pair.
    if (isEJ())
        share += 8.0 * (I + 2.0 * Q) + 8.0 * (I + 2.0 * Q + N) + 8.0 * Qmax + (quadratic() ? 12.0 * Q : 0.0);
    else
        share += 8.0 * o + 8.0 * (I + N);
    double total = 0.0;
    MPI_Allreduce(&share, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    return total;
}

// A negative limit skips the estimates outside estimate mode, 0 reports them without enforcing a
// limit, and a positive one is enforced below.
void stokesSchur::reportEstimates(std::int64_t memoryLimitMB)
{
    if (memoryLimitMB < 0 && !m_estimateOnly)
        return;
    memoryEstimateBytes = estimateMemory();
    // Four fields in the chosen precision, a fixed 1024 bytes and the jumps as doubles. A box of
    // 100 x 100 x 100 in single precision with 10000 jumps needs 16000000 + 1024 + 80000 =
    // 16081024 bytes.
    diskEstimateBytes = (m_setup.outputPrecisionFloat ? 4.0 : 8.0) * 4.0 * static_cast<double>(m_nx)
                            * static_cast<double>(m_ny) * static_cast<double>(m_nz)
                        + 1024.0 + 8.0 * static_cast<double>(m_N);
    printEstimate("memory", memoryEstimateBytes);
    printEstimate("disk  ", diskEstimateBytes);
    if (m_estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB\n", memoryEstimateBytes / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", diskEstimateBytes / 1024.0);
    } else {
        // The free-disk decision is rank 0's.
        double freeBytes = -1.0;
        if (m_rank == 0)
            freeBytes = static_cast<double>(freeDiskSpaceKB(".")) * 1024.0;
        MPI_Bcast(&freeBytes, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
        if (freeBytes > 0.0 && diskEstimateBytes > freeBytes)
            failOnEveryRank(m_rank, "Not enough disk space for storing .vap (need %1.1f B, available %1.1f B)!",
                            diskEstimateBytes, freeBytes);
    }
    // In both modes an estimate above the limit ends the run, as the serial
    // solver's does; the estimate is the sum over the processes, so every
    // process ends here alike.
    if (memoryLimitMB > 0 && memoryEstimateBytes / 1048576.0 > static_cast<double>(memoryLimitMB)) {
        logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n", static_cast<long>(memoryLimitMB));
        throw RunEnded(0);
    }
}

} // namespace tessaro::pdesolver::mpi
