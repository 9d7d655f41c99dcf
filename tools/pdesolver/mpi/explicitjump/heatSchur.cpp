#include "tools/pdesolver/mpi/explicitjump/heatSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"
#include "tools/pdesolver/mpi/solvers/ScatterGatherMap.h"
#include "tools/pdesolver/mpi/explicitjump/JumpTransfer.h"

#include <mpi.h>

#include <array>
#include <climits>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

heatSchur::heatSchur(const HeatSchurSetup& setup)
    : m_setup(setup)
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_nx(setup.dims[0])
    , m_ny(setup.dims[1])
    , m_nz(setup.dims[2])
{
    const std::uint64_t cells = m_nx * m_ny * m_nz;
    // Every process holds the structure, so these faults are found alike.
    if (cells == 0 || setup.voxels == nullptr)
        failOnEveryRank(m_rank, "Error in solver: the structure is empty!\n");
    if (setup.gradientDirection < 0 || setup.gradientDirection > 2)
        failOnEveryRank(m_rank, "Error in solver: invalid gradient direction %d!\n", setup.gradientDirection);
    if (setup.dirichletAxis != 0)
        failOnEveryRank(m_rank, "Error in solver: DirichletBoundary is not available in the MPI build\n");
    std::array<bool, 256> present{};
    for (std::uint64_t l = 0; l < cells; ++l)
        present[setup.voxels[l]] = true;
    for (std::size_t m = 0; m < present.size(); ++m) {
        if (present[m] && m >= setup.beta.size())
            failOnEveryRank(m_rank, "solverInput error: no Beta value for material %d of the structure\n",
                            static_cast<int>(m));
    }

    const int g = setup.gradientDirection;
    const std::uint64_t extents[3] = {m_nx, m_ny, m_nz};
    const double s = 1.0 / static_cast<double>(extents[g]);
    for (int d = 0; d < 3; ++d)
        m_scaled[d] = s * setup.voxelLength[d] / setup.voxelLength[g];

    m_jumpCount = scanJumps(false);
    estimate();
    if (setup.estimateOnly)
        return;

    m_volume = std::make_unique<FFTVolume>(m_nx, m_ny, m_nz, m_scaled[0], m_scaled[1], m_scaled[2],
                                           setup.fftEstimate, 0, 0, 0, 0);
    m_records = std::make_unique<DArray<std::uint32_t>>(m_jumpCount);
    m_coefficient = std::make_unique<DVector>(m_jumpCount);
    m_rhs = std::make_unique<DVector>(m_jumpCount);
    m_work = std::make_unique<DVector>(m_jumpCount);
    m_valuesA = std::make_unique<DVector>(m_jumpCount);
    m_valuesB = std::make_unique<DVector>(m_jumpCount);
    if (m_jumpCount > 0) {
        m_mapA = std::make_unique<ScatterGatherMap>(*m_volume, m_jumpCount, 0, m_jumpCount);
        m_mapB = std::make_unique<ScatterGatherMap>(*m_volume, m_jumpCount, 0, m_jumpCount);
    }
    scanJumps(true);
}

heatSchur::~heatSchur() = default;

std::uint64_t heatSchur::scanJumps(bool store)
{
    const TimerScope timer(store ? "heatSchur::findJumps() : full" : "heatSchur::findJumps() : count only");
    const std::uint8_t* voxels = m_setup.voxels;
    const std::uint64_t extents[3] = {m_nx, m_ny, m_nz};
    const std::uint64_t first = store ? m_records->firstIndex() : 0;
    const std::uint64_t end = store ? first + m_records->localCount() : 0;
    std::uint64_t g = 0;
    double volume = 0.0;
    for (int d = 0; d < 3; ++d) {
        const std::uint64_t n = extents[d];
        const std::uint64_t stride = d == 0 ? 1 : d == 1 ? m_nx : m_nx * m_ny;
        const std::uint64_t before = g;
        // The serial solver's face order: axis groups, z outermost.
        for (std::uint64_t k = 0; k < m_nz; ++k)
            for (std::uint64_t j = 0; j < m_ny; ++j)
                for (std::uint64_t i = 0; i < m_nx; ++i) {
                    const std::uint64_t l = i + m_nx * (j + m_ny * k);
                    const std::uint64_t position = d == 0 ? i : d == 1 ? j : k;
                    const bool last = position + 1 == n;
                    const std::uint64_t next = last ? l - position * stride : l + stride;
                    const std::uint8_t a = voxels[l];
                    const std::uint8_t b = voxels[next];
                    const double betaA = betaOf(a);
                    const double betaB = betaOf(b);
                    if (d == 0)
                        volume += betaA;
                    // A NaN coefficient compares unequal to itself: a jump.
                    if (betaA == betaB)
                        continue;
                    if (store) {
                        const std::uint64_t ni = d == 0 && last ? 0 : d == 0 ? i + 1 : i;
                        const std::uint64_t nj = d == 1 ? (last ? 0 : j + 1) : j;
                        const std::uint64_t nk = d == 2 ? (last ? 0 : k + 1) : k;
                        m_mapA->addEntry(i, j, k);
                        m_mapB->addEntry(ni, nj, nk);
                        if (g >= first && g < end) {
                            const std::uint64_t o = g - first;
                            const double t = 2.0 * (betaB - betaA) / (betaA + betaB);
                            m_coefficient->data()[o] = t / m_scaled[d];
                            m_rhs->data()[o] = d == m_setup.gradientDirection ? -t : 0.0;
                            const int m = m_setup.mirrorAxis - 1;
                            const std::uint64_t c[3] = {i, j, k};
                            const bool upper = m >= 0 && c[m] >= extents[m] / 2;
                            m_records->data()[o] = static_cast<std::uint32_t>(((a & 15u) << 4) | (b & 15u))
                                                   | (static_cast<std::uint32_t>(d) << 8)
                                                   | (static_cast<std::uint32_t>(upper ? 1 : 0) << 16);
                        }
                    }
                    ++g;
                }
        if (!store)
            m_axisJumps[d] = g - before;
    }
    m_betaVolume = m_scaled[0] * m_scaled[1] * m_scaled[2] * volume;
    return g;
}

std::uint64_t heatSchur::groupEnd(int axis) const
{
    return axis == 0 ? m_axisJumps[0] : axis == 1 ? m_axisJumps[0] + m_axisJumps[1] : m_jumpCount;
}

int heatSchur::axisOf(std::uint64_t g) const
{
    return g < groupEnd(0) ? 0 : g < groupEnd(1) ? 1 : 2;
}

void heatSchur::fieldOf(const DVector& x, double weight)
{
    const std::uint64_t first = x.firstIndex();
    for (std::uint64_t i = 0; i < x.localCount(); ++i)
        m_work->data()[i] = weight / (2.0 * m_scaled[axisOf(first + i)]) * x.data()[i];
    m_volume->clear();
    m_mapA->scatter(*m_work, 1.0);
    m_mapB->scatter(*m_work, 1.0);
    m_volume->subtractMean();
    m_volume->applyPoisson();
}

void heatSchur::apply(const DVector& x, DVector& y)
{
    if (m_jumpCount == 0)
        return;
    fieldOf(x, -1.0);
    m_mapB->gather(*m_valuesB);
    m_mapA->gather(*m_valuesA);
    for (std::uint64_t i = 0; i < x.localCount(); ++i)
        y.data()[i] = x.data()[i] - m_coefficient->data()[i] * (m_valuesB->data()[i] - m_valuesA->data()[i]);
}

double heatSchur::effectiveValue(const DVector& x)
{
    const int d = m_setup.gradientDirection;
    // On a mirrored box the faces of the lower half stand for both halves
    // across the mirror axis.
    const bool halfOnly = m_setup.mirrorAxis != 0 && m_setup.mirrorAxis - 1 != d;
    double local = 0.0;
    if (m_jumpCount > 0) {
        // The field of the jumps v = -x.
        fieldOf(x, 1.0);
        m_mapB->gather(*m_valuesB);
        const double cellVolume = m_scaled[0] * m_scaled[1] * m_scaled[2];
        for (std::uint64_t i = 0; i < x.localCount(); ++i) {
            const std::uint32_t record = m_records->data()[i];
            if (static_cast<int>((record >> 8) & 0xffu) != d || (halfOnly && ((record >> 16) & 1u) != 0))
                continue;
            const double bFrom = betaOf(static_cast<std::uint8_t>((record >> 4) & 15u));
            const double bTo = betaOf(static_cast<std::uint8_t>(record & 15u));
            const double v = -x.data()[i];
            local += ((bFrom - bTo) * m_valuesB->data()[i] / m_scaled[d] + bFrom * v / 2.0) * cellVolume;
        }
    }
    double faces = 0.0;
    MPI_Allreduce(&local, &faces, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    if (halfOnly)
        faces *= 2.0;
    const double volume = static_cast<double>(m_nx) * static_cast<double>(m_ny) * static_cast<double>(m_nz)
                          * m_scaled[0] * m_scaled[1] * m_scaled[2];
    return (m_betaVolume + faces) / volume;
}

void heatSchur::estimate()
{
    if (m_setup.memoryLimitMB < 0 && !m_setup.estimateOnly)
        return;
    const double P = static_cast<double>(m_size);
    const std::uint64_t q = m_nx / static_cast<std::uint64_t>(m_size) + m_nx % static_cast<std::uint64_t>(m_size);
    const double C = static_cast<double>(m_size == 1 ? q : q + 3);
    std::uint64_t A = (m_ny & ~std::uint64_t{1}) + 2;
    while (A % static_cast<std::uint64_t>(m_size) != 0)
        ++A;
    const double L = static_cast<double>((m_nz & ~std::uint64_t{1}) + 2);
    const double J = static_cast<double>(m_jumpCount);
    const double share = C * static_cast<double>(m_ny * m_nz)
                         + (static_cast<double>(q + 1) * static_cast<double>(A) + static_cast<double>(m_nx)) * L * 8.0
                         + J / P * 12.5 * 8.0 + std::ceil(J / P) * 4.0 * 8.0;
    MPI_Allreduce(&share, &memoryEstimate, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double n = static_cast<double>(m_nx * m_ny * m_nz);
    const double s = m_setup.outputFloat != 0 ? 4.0 : 8.0;
    // The serial solver's size of the field file.
    const double disk = s * n + 1024.0 + 8.0 * J + (m_setup.writeFlux ? 3.0 * s * n : 0.0)
                        + (m_setup.writeJumps ? 4.0 * J : 0.0);
    m_diskEstimate = disk;
    printEstimatedSize("memory", memoryEstimate);
    printEstimatedSize("disk  ", disk);
    if (m_setup.estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB \n", memoryEstimate / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", disk / 1024.0);
        if (m_setup.memoryLimitMB > 0 && memoryEstimate / 1048576.0 > static_cast<double>(m_setup.memoryLimitMB))
            logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n",
                     static_cast<long>(m_setup.memoryLimitMB));
        return;
    }
    // The free-disk decision is rank 0's.
    double free = -1.0;
    if (m_rank == 0 && totalDiskSpaceKB(".") != 0)
        free = static_cast<double>(freeDiskSpaceKB(".")) * 1024.0;
    MPI_Bcast(&free, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    if (free >= 0.0 && disk > free)
        failOnEveryRank(m_rank, "Error in solver: the free disk space is too small for the solution file: "
                                "%.0f bytes are needed, %.0f bytes are available\n",
                        disk, free);
}

pdesolver::heatSchur& heatSchur::writer()
{
    if (!m_writer) {
        HeatSchurSetup setup = m_setup;
        setup.memoryLimitMB = -1; // estimated above, for the whole run
        setup.estimateOnly = false;
        setup.threads = 1;
        setup.fftEstimate = true;
        m_writer = std::make_unique<pdesolver::heatSchur>(setup);
        m_writer->toleranceType = m_toleranceType;
    }
    return *m_writer;
}

void heatSchur::gatherToRoot(const DVector& x, double* target) const
{
    gatherJumpsToRoot(x, target);
}

void heatSchur::scatterFromRoot(const double* source, DVector& x) const
{
    scatterJumpsFromRoot(source, x);
}

void heatSchur::saveRestart(const DVector& x, double relativeResidualIn, double change)
{
    std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
    gatherToRoot(x, whole.data());
    onRootChecked([&] {
        Vector v(m_jumpCount);
        std::copy(whole.begin(), whole.end(), v.data());
        writer().saveRestart(v, relativeResidualIn, change);
    });
}

int heatSchur::readRestartOnRoot(int toleranceType)
{
    int met = 0;
    std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
    onRootChecked([&] {
        pdesolver::heatSchur& w = writer();
        const std::string& name = m_setup.loadRestartFile;
        met = TufFile::isTufFile(name) ? w.readRestartTuf(name, toleranceType)
                                       : w.readRestartBinary(name, toleranceType);
        std::copy(w.jumps.data(), w.jumps.data() + m_jumpCount, whole.data());
    });
    MPI_Bcast(&met, 1, MPI_INT, 0, MPI_COMM_WORLD);
    scatterFromRoot(whole.data(), *m_solution);
    return met;
}

int heatSchur::SolvJumps(int maxIterations, double maxTime, int toleranceType, bool useTolerance,
                         bool useMaxIterations, bool useMaxTime, int checkInterval, int numberOfCheckPoints,
                         bool doNotSaveRestart, double restartSaveInterval)
{
    if (m_setup.estimateOnly)
        return 0;
    const TimerScope timer("heatSchur::SolvJumps()");
    m_toleranceType = toleranceType;
    if (m_writer)
        m_writer->toleranceType = toleranceType;
    m_solution = std::make_unique<DVector>(m_jumpCount);
    iterations = 0;
    runtime = 0.0;
    if (!m_setup.loadRestartFile.empty() && readRestartOnRoot(toleranceType) == 1)
        return 1;

    Linear_system system;
    system.x = m_solution.get();
    system.b = std::make_unique<DVector>(m_jumpCount);
    system.b->copyFrom(*m_rhs);
    system.tolerance = m_setup.tolerance;
    system.maxIterations = maxIterations;
    system.maxTime = maxTime;
    system.monitorType = toleranceType;
    system.useTolerance = useTolerance;
    system.useIterations = useMaxIterations;
    system.useTime = useMaxTime;
    system.checkInterval = checkInterval;
    system.window = numberOfCheckPoints;
    system.restartSaves = doNotSaveRestart ? 0 : 1;
    system.restartInterval = restartSaveInterval;
    system.startIteration = 0;
    system.relativeChange = 1.0;
    system.status = 1;
    system.reportedChange = m_setup.tolerance;
    system.op = this;
    system.ready = true;

    system.bicgstab_solver();

    stopFlag = system.status;
    relativeResidual = system.relativeResidual;
    iterations = system.iterations;
    runtime += system.elapsed;
    relativeChange = system.relativeChange;
    convergence = system.history;

    logDebug("Lin. sys. solve iterations         : %d\n", iterations);
    logDebug("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
    logDebug("Lin. sys. relative residual        : %7.5e\n", relativeResidual);
    logDebug("Lin. sys. runtime                  : %7.5e\n", runtime);

    if ((stopFlag == 16 || !doNotSaveRestart) && !m_setup.solutionFile.empty())
        saveRestart(*m_solution, relativeResidual, relativeChange);
    return 0;
}

void heatSchur::writeResults()
{
    if (!m_solution)
        return;
    std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
    gatherToRoot(*m_solution, whole.data());
    onRootChecked([&] {
        pdesolver::heatSchur& w = writer();
        w.jumps.resize(m_jumpCount);
        std::copy(whole.begin(), whole.end(), w.jumps.data());
        w.computeField();
        w.outputMirror = m_setup.mirrorAxis;
        w.stopFlag = stopFlag;
        w.iterations = iterations;
        w.relativeResidual = relativeResidual;
        w.runtime = runtime;
        w.relativeChange = relativeChange;
        w.convergence = convergence;
        w.diskEstimate = m_diskEstimate;
        w.writeResults();
    });
}

} // namespace tessaro::pdesolver::mpi
