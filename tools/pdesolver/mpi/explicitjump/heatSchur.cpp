/*
 * Solves a heat conduction problem through one unknown per pair of neighbouring voxels whose
 * coefficients differ, spread over MPI processes. The constructor scans the structure twice, first
 * to count these jumps and then to fill their records, coefficients, right side and two scatter
 * maps. SolvJumps hands the object to a BiCGStab solver, which needs the product in apply():
 * scatter the jumps into the slab volume, solve Poisson, gather the difference across each pair.
 * writeResults turns the solution into coefficients, field, fluxes and layer means. These steps
 * share m_volume and the work vectors and overwrite them, so their order matters, and processes
 * must enter the collective calls alike.
 */
#include "tools/pdesolver/mpi/explicitjump/heatSchur.h"

#include "core/TSTufLib/TufFile.h"
#include "tools/pdesolver/explicitjump/HeatSchurFiles.h"
#include "tools/pdesolver/explicitjump/HeatSchurKernels.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/RunEnded.h"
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
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaro::pdesolver::mpi {

namespace {

// The slab of the whole structure voxels (x fastest) that this process owns,
// with the structure's ghost planes.
std::shared_ptr<const OverlapVolumeB> heatSlabOf(const HeatSchurSetup& setup)
{
    // One process holds all the x planes and needs no ghosts. Several get 2 + 1 of them, the three
    // extra planes that estimate() adds to a slab.
    const bool several = worldSize() > 1;
    auto slab = std::make_shared<OverlapVolumeB>(setup.dims[0], setup.dims[1], setup.dims[2], several ? 2 : 0,
                                                 several ? 1 : 0);
    if (setup.voxels == nullptr)
        return slab;
    // The source array has x running fastest: with nx = 4 and ny = 3, voxel (1, 2, 1) is entry 1 +
    // 4 * (2 + 3 * 1) = 21. The own planes are stored behind the lower overlap, hence the shift of
    // the target plane.
    const std::uint64_t nx = setup.dims[0], ny = setup.dims[1];
    for (std::uint64_t i = 0; i < slab->ownPlanes(); ++i)
        for (std::uint64_t y = 0; y < slab->ny(); ++y)
            for (std::uint64_t z = 0; z < slab->nz(); ++z)
                *slab->at(slab->lowerOverlap() + i, y, z) = setup.voxels[slab->firstPlane() + i + nx * (y + ny * z)];
    // Ghost planes are copies of the neighbours' own planes, so the exchange has to follow the
    // filling on all processes.
    slab->exchangeOverlap();
    return slab;
}

heatSchur::StructureSlices heatSlicesOf(const HeatSchurSetup& setup)
{
    // The function returned outlives this call, so it captures the pointer and the extents by
    // value instead of a reference to setup. The voxel array itself is not copied and must exist
    // as long as slices are asked for.
    const std::uint8_t* voxels = setup.voxels;
    const std::uint64_t nx = setup.dims[0], ny = setup.dims[1], nz = setup.dims[2];
    return [voxels, nx, ny, nz](std::uint64_t x) {
        auto slice = std::make_unique<Slice>(ny, nz);
        for (std::uint64_t z = 0; z < nz; ++z)
            for (std::uint64_t y = 0; y < ny; ++y)
                slice->at(y, z) = voxels[x + nx * (y + ny * z)];
        return slice;
    };
}

} // namespace

// For a caller with the whole structure in memory: both the slice source and the slab are made
// from the one voxel array, and the other constructor does the rest.
heatSchur::heatSchur(const HeatSchurSetup& setup)
    : heatSchur(setup, heatSlicesOf(setup), heatSlabOf(setup))
{
}

// The order is fixed: check the input, scale the voxels, count the jumps, estimate, allocate,
// fill. The fill needs the vectors and maps sized by the count and the row starts it left. With
// estimateOnly the volume, maps and vectors stay unallocated; SolvJumps then returns at once and
// writeResults finds no solution.
heatSchur::heatSchur(const HeatSchurSetup& setup, StructureSlices slices,
                     std::shared_ptr<const OverlapVolumeB> structure)
    : m_setup(setup)
    , m_slices(std::move(slices))
    , m_structure(std::move(structure))
    , m_rank(worldRank())
    , m_size(worldSize())
    , m_nx(setup.dims[0])
    , m_ny(setup.dims[1])
    , m_nz(setup.dims[2])
{
    // The setup and the extents are the same on every process, so these
    // faults are found alike.
    if (m_nx * m_ny * m_nz == 0 || !m_slices || !m_structure)
        failOnEveryRank(m_rank, "Error in solver: the structure is empty!\n");
    if (setup.gradientDirection < 0 || setup.gradientDirection > 2)
        failOnEveryRank(m_rank, "Error in solver: invalid gradient direction %d!\n", setup.gradientDirection);
    if (setup.dirichletAxis != 0)
        failOnEveryRank(m_rank, "Error in solver: DirichletBoundary is not available in the MPI build\n");
    m_setup.voxels = nullptr; // never held whole

    // Lengths are scaled so that the box measures 1 along the gradient axis and keeps its
    // proportions. With 100 voxels along x, gradient in x and voxel lengths 1, 1 and 2, the scaled
    // lengths are 0.01, 0.01 and 0.02.
    const int g = setup.gradientDirection;
    const std::uint64_t extents[3] = {m_nx, m_ny, m_nz};
    const double s = 1.0 / static_cast<double>(extents[g]);
    for (int d = 0; d < 3; ++d)
        m_scaled[d] = s * setup.voxelLength[d] / setup.voxelLength[g];

    // The mirrored box spans twice the imposed difference.
    m_upper = setup.mirrorAxis != 0 ? (setup.U1 - setup.U0) + setup.U1 : setup.U1;
    // The gradient axis counts as symmetric only through mirrorAxis, the other two only through
    // their symmetric flag. The labels go into the header of the field file.
    for (int d = 0; d < 3; ++d) {
        const bool symmetric = d == g ? setup.mirrorAxis != 0 : setup.symmetric[static_cast<std::size_t>(d)];
        m_boundaryLabels[static_cast<std::size_t>(d)] = symmetric ? "Symmetric" : "Periodic";
    }

    // The counting pass also sets m_rowStart, m_axisJumps and m_betaVolume. The estimate needs the
    // count, so it comes next.
    m_jumpCount = findJumps(false);
    estimate();
    if (setup.estimateOnly)
        return;

    // Allocated only now, so that an estimate-only run or one refused for lack of disk space ends
    // before the large arrays exist.
    m_volume = std::make_unique<FFTVolume>(m_nx, m_ny, m_nz, m_scaled[0], m_scaled[1], m_scaled[2],
                                           setup.fftEstimate, 0, 0, 0, 0);
    m_records = std::make_unique<DArray<std::uint32_t>>(m_jumpCount);
    m_coefficient = std::make_unique<DVector>(m_jumpCount);
    m_rhs = std::make_unique<DVector>(m_jumpCount);
    m_work = std::make_unique<DVector>(m_jumpCount);
    m_valuesA = std::make_unique<DVector>(m_jumpCount);
    m_valuesB = std::make_unique<DVector>(m_jumpCount);
    // Without jumps there are no maps, so code that uses them must first test m_jumpCount.
    if (m_jumpCount > 0) {
        m_mapA = std::make_unique<ScatterGatherMap>(*m_volume, m_jumpCount, 0, m_jumpCount);
        m_mapB = std::make_unique<ScatterGatherMap>(*m_volume, m_jumpCount, 0, m_jumpCount);
    }
    // Where this index is kept it spans the jumps of all processes, because findJumps fills it by
    // global index and rank 0 later writes it whole.
    if (keepsVoxelIndex())
        m_voxelIndex.assign(m_jumpCount, 0);
    findJumps(true);
    // The row starts serve only the fill. clear() alone would keep the capacity, so the memory is
    // given back by a request of its own.
    m_rowStart.clear();
    m_rowStart.shrink_to_fit();
}

heatSchur::~heatSchur() = default;

// Both passes walk the voxels in the same order and apply the same tests, which is what makes the
// row starts of the first valid for the second. Each process sees all jumps: it enters all of them
// in the maps, but stores coefficient, right side and record only for its own block [first, end).
// The counting pass returns the total, the fill the known m_jumpCount.
std::uint64_t heatSchur::findJumps(bool store)
{
    const TimerScope timer(store ? "heatSchur::findJumps() : full" : "heatSchur::findJumps() : count only");
    const std::uint64_t rows = m_ny * m_nz;
    const std::uint64_t first = store ? m_records->firstIndex() : 0;
    const std::uint64_t end = store ? first + m_records->localCount() : 0;
    // The serial order of the jumps: axis groups, then z, y and x. A jump's
    // index is its row's start (row k ny + j of its group) plus the jumps
    // of the row met before it; the slices come in x order, so a running
    // count per row gives that.
    std::vector<std::uint64_t> counts(store ? 0 : 3 * rows, 0);
    // A working copy: each entry advances from its row's start to the next free global index of
    // that row.
    std::vector<std::uint64_t> next = store ? m_rowStart : std::vector<std::uint64_t>();
    std::array<bool, 256> present{};
    double volume = 0.0;
    // Becomes -1 without a mirror axis, which switches off the test for the upper half below.
    const int m = m_setup.mirrorAxis - 1;
    const std::uint64_t extents[3] = {m_nx, m_ny, m_nz};

    // Every process streams every slice, in the same order: the reader is
    // collective. Slice 0 is kept for the x pairs of the last plane.
    const std::unique_ptr<Slice> slice0 = m_slices(0);
    std::unique_ptr<Slice> current;
    for (std::uint64_t i = 0; i < m_nx; ++i) {
        const Slice& here = i == 0 ? *slice0 : *current;
        // At most three slices are held at a time: slice 0, the current one and the next. The last
        // plane is paired with slice 0, which closes the period in x. With m_nx = 1 a voxel meets
        // itself there and gives no jump.
        std::unique_ptr<Slice> following = i + 1 < m_nx ? m_slices(i + 1) : nullptr;
        const Slice& there = following ? *following : *slice0;
        for (std::uint64_t k = 0; k < m_nz; ++k)
            for (std::uint64_t j = 0; j < m_ny; ++j) {
                const std::uint8_t a = here.at(j, k);
                // Noted before the range test, so that a material without a coefficient is still
                // reported after the scan. Stopping here would end the stream of slices halfway.
                present[a] = true;
                if (a >= m_setup.beta.size())
                    continue; // refused after the scan
                const double betaA = betaOf(a);
                volume += betaA;
                const std::uint64_t row = k * m_ny + j;
                // The neighbours in y and z wrap around as well: with m_ny = 4, j = 3 is paired
                // with j = 0.
                const std::uint64_t nj = j + 1 == m_ny ? 0 : j + 1;
                const std::uint64_t nk = k + 1 == m_nz ? 0 : k + 1;
                const std::uint8_t neighbours[3] = {there.at(j, k), here.at(nj, k), here.at(j, nk)};
                for (int d = 0; d < 3; ++d) {
                    const std::uint8_t b = neighbours[d];
                    // Skipping is enough here: the neighbour is noted in present when the scan
                    // visits it as a voxel of its own.
                    if (b >= m_setup.beta.size())
                        continue;
                    const double betaB = betaOf(b);
                    // A NaN coefficient compares unequal to itself: a jump.
                    if (betaA == betaB)
                        continue;
                    // Rows are numbered within their axis group. With m_ny = 4 and m_nz = 3 a
                    // group has 12 rows, so axis 1 at j = 2, k = 1 uses slot 12 + 6 = 18.
                    const std::uint64_t slot = static_cast<std::uint64_t>(d) * rows + row;
                    if (!store) {
                        ++counts[slot];
                        continue;
                    }
                    // If the row starts at index 40, its third jump gets 42, whichever process
                    // asks.
                    const std::uint64_t gIndex = next[slot]++;
                    const std::uint64_t ni = d == 0 ? (i + 1 == m_nx ? 0 : i + 1) : i;
                    // Map A holds the voxel the scan stands on, map B its neighbour in the
                    // positive direction, both under the same global index. The gathers later rely
                    // on this to pair the two values of a jump.
                    m_mapA->addEntryAt(gIndex, i, j, k);
                    m_mapB->addEntryAt(gIndex, ni, d == 1 ? nj : j, d == 2 ? nk : k);
                    // The position of the first voxel with x fastest: in a box of 10 voxels each
                    // way, (3, 2, 1) is 3 + 10 * (2 + 10 * 1) = 123.
                    if (keepsVoxelIndex())
                        m_voxelIndex[gIndex] = static_cast<std::int32_t>(i + m_nx * (j + m_ny * k));
                    if (gIndex >= first && gIndex < end) {
                        const std::uint64_t o = gIndex - first;
                        // Twice the difference over the sum: from 1 to 3 gives t = 1, from 3 to 1
                        // gives -1. Between 0 and a positive value it is 2 or -2, and two zeros do
                        // not get here because equal values were skipped, so that case brings no 0
                        // / 0. With a scaled length of 0.01, t = 1 gives the coefficient 100.
                        const double t = 2.0 * (betaB - betaA) / (betaA + betaB);
                        m_coefficient->data()[o] = t / m_scaled[d];
                        // The imposed gradient acts along one axis only, so jumps across the other
                        // two have a zero right side.
                        m_rhs->data()[o] = d == m_setup.gradientDirection ? -t : 0.0;
                        const std::uint64_t c[3] = {i, j, k};
                        // With 100 planes along the mirror axis, plane 49 is in the lower half and
                        // plane 50 in the upper.
                        const bool upper = m >= 0 && c[m] >= extents[m] / 2;
                        // Bits 0 to 3 hold the neighbour's material, 4 to 7 the voxel's own, 8 to
                        // 15 the axis and bit 16 the upper half. Materials 2 and 5 across axis 1
                        // in the upper half give 0x10125. effectiveCoefficients and fluxImage
                        // unpack the same layout.
                        m_records->data()[o] = static_cast<std::uint32_t>(((a & 15u) << 4) | (b & 15u))
                                               | (static_cast<std::uint32_t>(d) << 8)
                                               | (static_cast<std::uint32_t>(upper ? 1 : 0) << 16);
                    }
                }
            }
        current = std::move(following);
    }
    for (std::size_t v = 0; v < present.size(); ++v) {
        if (present[v] && v >= m_setup.beta.size())
            failOnEveryRank(m_rank, "solverInput error: no Beta value for material %d of the structure\n",
                            static_cast<int>(v));
    }
    // The integral of the coefficient over the scaled box, needed as the imposed part of the
    // effective coefficient.
    m_betaVolume = m_scaled[0] * m_scaled[1] * m_scaled[2] * volume;
    if (store)
        return m_jumpCount;
    // Row starts: the groups one after the other, the rows of a group in
    // z, y order.
    m_rowStart.assign(3 * rows, 0);
    std::uint64_t total = 0;
    // A running sum over all slots: counts of 2, 0 and 3 give the starts 0, 2 and 2 and the total
    // 5. An empty row shares its start with the row after it and uses no index.
    for (int d = 0; d < 3; ++d) {
        const std::uint64_t before = total;
        for (std::uint64_t r = 0; r < rows; ++r) {
            const std::uint64_t slot = static_cast<std::uint64_t>(d) * rows + r;
            m_rowStart[slot] = total;
            total += counts[slot];
        }
        m_axisJumps[d] = total - before;
    }
    return total;
}

// The groups lie one after the other, so an end is the sum of the sizes so far: with 10, 20 and 5
// jumps the ends are 10, 30 and 35.
std::uint64_t heatSchur::groupEnd(int axis) const
{
    return axis == 0 ? m_axisJumps[0] : axis == 1 ? m_axisJumps[0] + m_axisJumps[1] : m_jumpCount;
}

// Ends are exclusive: with group ends 10 and 30, index 9 belongs to axis 0 and index 10 to axis 1.
// An empty group ends where it begins and gets no index.
int heatSchur::axisOf(std::uint64_t g) const
{
    return g < groupEnd(0) ? 0 : g < groupEnd(1) ? 1 : 2;
}

// Leaves in m_volume the Poisson solution for the jumps x times weight, and overwrites m_work.
// Half of each weighted jump, divided by the scaled length of its axis, goes into both of its
// voxels. Call it only with jumps present, since it uses the maps; it is collective.
void heatSchur::fieldOf(const DVector& x, double weight)
{
    const std::uint64_t first = x.firstIndex();
    for (std::uint64_t i = 0; i < x.localCount(); ++i)
        m_work->data()[i] = weight / (2.0 * m_scaled[axisOf(first + i)]) * x.data()[i];
    // Each jump puts its value into two cells (maps A and B), so the global
    // mean follows from the jump values; the volume starts at minus it
    // instead of two passes over the grid after the scatter.
    const double local = 2.0 * kernels::sumValues(m_work->data(), static_cast<std::int64_t>(m_work->localCount()));
    double total = 0.0;
    MPI_Allreduce(&local, &total, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    // A periodic Poisson problem needs a source of zero mean. If the scattered values add up to 6
    // in a box of 1000 voxels, the volume starts at -0.006 everywhere and the sum after both
    // scatters is 0.
    m_volume->clear(-total / (static_cast<double>(m_nx) * static_cast<double>(m_ny) * static_cast<double>(m_nz)));
    m_mapA->scatter(*m_work, 1.0);
    m_mapB->scatter(*m_work, 1.0);
    m_volume->applyPoisson();
}

// The product of the system's matrix with x: y = x - c * (uB - uA), where u is the field of the
// jumps with weight -1. All these vectors are built with the same length m_jumpCount, so one local
// index means the same jump in each. The count is the same on all processes, so they also skip the
// collective calls together.
void heatSchur::apply(const DVector& x, DVector& y)
{
    if (m_jumpCount == 0)
        return;
    fieldOf(x, -1.0);
    // Both gathers have to come before anything else writes to the volume, which holds the field
    // of x only until the next use.
    m_mapB->gather(*m_valuesB);
    m_mapA->gather(*m_valuesA);
    for (std::uint64_t i = 0; i < x.localCount(); ++i)
        y.data()[i] = x.data()[i] - m_coefficient->data()[i] * (m_valuesB->data()[i] - m_valuesA->data()[i]);
}

// Expects fieldOf(x, 1.0) to have run last, because it reads the neighbour values of that field
// through map B. Without jumps the result is the mean coefficient along the gradient axis and 0
// along the others.
std::array<double, 3> heatSchur::effectiveCoefficients(const DVector& x)
{
    const int m = m_setup.mirrorAxis - 1;
    // On a mirrored box the faces of the lower half stand for both halves
    // across the mirror axis.
    auto halfOnly = [m](int k) { return m >= 0 && m != k; };
    double local[3] = {0.0, 0.0, 0.0};
    if (m_jumpCount > 0) {
        m_mapB->gather(*m_valuesB);
        const double cellVolume = m_scaled[0] * m_scaled[1] * m_scaled[2];
        for (std::uint64_t i = 0; i < x.localCount(); ++i) {
            const std::uint32_t record = m_records->data()[i];
            // Faces across the mirror axis are all summed as they are. For the other axes the
            // faces of the upper half are left out here and the sum is doubled below.
            const int k = static_cast<int>((record >> 8) & 0xffu);
            if (halfOnly(k) && ((record >> 16) & 1u) != 0)
                continue;
            const double bFrom = betaOf(static_cast<std::uint8_t>((record >> 4) & 15u));
            const double bTo = betaOf(static_cast<std::uint8_t>(record & 15u));
            const double v = -x.data()[i];
            // With coefficients 1 and 3, a gathered value of 0.01, a scaled length of 0.01 and x =
            // 0.2, this adds (-2 * 1 + 1 * -0.1) = -2.1 cell volumes.
            local[k] += ((bFrom - bTo) * m_valuesB->data()[i] / m_scaled[k] + bFrom * v / 2.0) * cellVolume;
        }
    }
    double faces[3] = {0.0, 0.0, 0.0};
    MPI_Allreduce(local, faces, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double volume = static_cast<double>(m_nx) * static_cast<double>(m_ny) * static_cast<double>(m_nz)
                          * m_scaled[0] * m_scaled[1] * m_scaled[2];
    std::array<double, 3> coefficients{};
    for (int k = 0; k < 3; ++k) {
        // The imposed part covers the whole grid and is not doubled.
        const double imposed = k == m_setup.gradientDirection ? m_betaVolume : 0.0;
        coefficients[static_cast<std::size_t>(k)] = (imposed + (halfOnly(k) ? 2.0 : 1.0) * faces[k]) / volume;
    }
    return coefficients;
}

// Replaces whatever m_volume held with the field of these jumps, so a field still needed must be
// copied out first.
double heatSchur::effectiveValue(const DVector& x)
{
    // The field of the jumps v = -x.
    if (m_jumpCount > 0)
        fieldOf(x, 1.0);
    return effectiveCoefficients(x)[static_cast<std::size_t>(m_setup.gradientDirection)];
}

// Runs after the counting pass, whose jump total it uses, and before the allocations. With a
// negative memory limit it does nothing unless only the estimate is wanted, and then the disk
// check below does not take place either.
void heatSchur::estimate()
{
    if (m_setup.memoryLimitMB < 0 && !m_setup.estimateOnly)
        return;
    const double P = static_cast<double>(m_size);
    // Sizes a slab as if one process took the whole remainder: 10 planes on 4 processes give 2 + 2
    // = 4.
    const std::uint64_t q = m_nx / static_cast<std::uint64_t>(m_size) + m_nx % static_cast<std::uint64_t>(m_size);
    const double C = static_cast<double>(m_size == 1 ? q : q + 3);
    // The even part of m_ny plus 2, raised to a multiple of the process count: 101 gives 102, and
    // 104 on 4 processes. The z extent is padded by 2 in the same way, but not raised.
    std::uint64_t A = (m_ny & ~std::uint64_t{1}) + 2;
    while (A % static_cast<std::uint64_t>(m_size) != 0)
        ++A;
    const double L = static_cast<double>((m_nz & ~std::uint64_t{1}) + 2);
    const double J = static_cast<double>(m_jumpCount);
    // The first term takes one byte per structure voxel, ghosts included, the second eight bytes
    // per padded cell of the FFT volume. All inputs agree between the processes, so the reduction
    // gives m_size times this share.
    const double share = C * static_cast<double>(m_ny * m_nz)
                         + (static_cast<double>(q + 1) * static_cast<double>(A) + static_cast<double>(m_nx)) * L * 8.0
                         + J / P * 12.5 * 8.0 + std::ceil(J / P) * 4.0 * 8.0;
    MPI_Allreduce(&share, &memoryEstimate, 1, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double n = static_cast<double>(m_nx * m_ny * m_nz);
    // Bytes per written value. As float, a box of 1000000 voxels takes 4 MB for the field and 12
    // MB more for the three flux components.
    const double s = m_setup.outputFloat != 0 ? 4.0 : 8.0;
    // The serial solver's size of the field file.
    const double disk = s * n + 1024.0 + 8.0 * J + (m_setup.writeFlux ? 3.0 * s * n : 0.0)
                        + (m_setup.writeJumps ? 4.0 * J : 0.0);
    m_diskEstimate = disk;
    printEstimate("memory", memoryEstimate);
    printEstimate("disk  ", disk);
    if (m_setup.estimateOnly) {
        logDebug("###EstimatedMemoryRequirement### %1.1f KB\n", memoryEstimate / 1024.0);
        logDebug("###EstimatedDiskSpace### %1.1f KB\n", disk / 1024.0);
        // A negative limit means none, so nothing can lie above it. The
        // estimate is all-reduced, so every process ends here alike.
        if (m_setup.memoryLimitMB > 0 && memoryEstimate / 1048576.0 > static_cast<double>(m_setup.memoryLimitMB)) {
            logDebug("    which is smaller than value set for EstimateMemory: %ld MB\n",
                     static_cast<long>(m_setup.memoryLimitMB));
            throw RunEnded(0);
        }
        return;
    }
    // A negative answer means that the free space is unknown; the run then goes on without this
    // check.
    const double free = freeBytesOnRoot();
    // A full disk (0 bytes free) cannot take the file either.
    if (free >= 0.0 && disk > free)
        failOnEveryRank(m_rank, "Not enough disk space for storing .vap (need %1.1f B, available %1.1f B)!", disk,
                        free);
}

// Returns -1 when the free space cannot be found out, which callers must keep apart from 0, a full
// disk. The value is broadcast so that all processes take the same branch afterwards.
double heatSchur::freeBytesOnRoot() const
{
    // The free-disk decision is rank 0's.
    double free = -1.0;
    if (m_rank == 0) {
        if (m_setup.freeDiskBytes) {
            // A callback that gives no answer leaves -1; the file system is not asked in its
            // place.
            if (const std::optional<std::uint64_t> bytes = m_setup.freeDiskBytes())
                free = static_cast<double>(*bytes);
        } else if (totalDiskSpaceKB(".") != 0) {
            // 0 comes for a file system that cannot be asked as for a full one.
            free = static_cast<double>(freeDiskSpaceKB(".")) * 1024.0;
        }
    }
    MPI_Bcast(&free, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    return free;
}

void heatSchur::gatherToRoot(const DVector& x, double* target) const
{
    gatherJumpsToRoot(x, target);
}

void heatSchur::scatterFromRoot(const double* source, DVector& x) const
{
    scatterJumpsFromRoot(source, x);
}

// The jumps are gathered before the checked section because the gather needs all processes. Only
// rank 0 allocates the whole vector; the others pass an empty one.
void heatSchur::saveRestart(const DVector& x, double relativeResidualIn, double change)
{
    const TimerScope timer("heatSchur::saveRestart");
    std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
    gatherToRoot(x, whole.data());
    onRootChecked([&] {
        HeatRestartHeader header;
        header.equation = m_setup.equation;
        header.nx = m_nx;
        header.ny = m_ny;
        header.nz = m_nz;
        header.geometryFile = m_setup.geometryFile;
        header.gradientDirection = m_setup.gradientDirection;
        header.toleranceType = m_toleranceType;
        // The reached value has to match the kind of tolerance: type 0 stores the relative
        // residual, any other type the relative change.
        header.toleranceReached = m_toleranceType == 0 ? relativeResidualIn : change;
        header.jumpCount = m_jumpCount;
        writeHeatRestart(heatRestartFileName(m_setup.saveRestartFile, m_setup.solutionFile), header, whole.data());
    });
}

bool heatSchur::readRestartEJR1(const std::string& path, double tolerance, int toleranceType, DVector& solution)
{
    return readRestartWith(readHeatRestartTuf, path, tolerance, toleranceType, solution);
}

bool heatSchur::readRestartBinary(const std::string& path, double tolerance, int toleranceType, DVector& solution)
{
    return readRestartWith(readHeatRestartBinary, path, tolerance, toleranceType, solution);
}

// Rank 0 reads the file and the jumps are then scattered into solution, also when the tolerance is
// not met, so that they can serve as the starting values of the solve.
bool heatSchur::readRestartWith(int (*reader)(const std::string&, const HeatRestartTarget&, double*),
                                const std::string& path, double tolerance, int toleranceType, DVector& solution)
{
    int met = 0;
    std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
    onRootChecked([&] {
        HeatRestartTarget target;
        target.nx = m_nx;
        target.ny = m_ny;
        target.nz = m_nz;
        target.gradientDirection = m_setup.gradientDirection;
        target.jumpCount = m_jumpCount;
        target.tolerance = tolerance;
        target.toleranceType = toleranceType;
        // The whole file is examined first; the last fault found ends every
        // process.
        std::string fault;
        target.lastFault = &fault;
        met = reader(path, target, whole.data());
        if (!fault.empty())
            throw std::runtime_error(fault);
    });
    // The caller returns or starts the solver depending on this value. If it differed between
    // processes, some would wait in collective calls that the others do not enter.
    MPI_Bcast(&met, 1, MPI_INT, 0, MPI_COMM_WORLD);
    scatterFromRoot(whole.data(), solution);
    return met == 1;
}

// The return value is 0 on each path; the outcome is in stopFlag, relativeResidual, iterations,
// runtime and convergence. A restart that meets the tolerance ends the call early, with iterations
// and runtime at 0.
int heatSchur::SolvJumps(int maxIterations, double maxTime, int toleranceType, bool useTolerance,
                         bool useMaxIterations, bool useMaxTime, int checkInterval, int numberOfCheckPoints,
                         bool doNotSaveRestart, double restartSaveInterval)
{
    if (m_setup.estimateOnly)
        return 0;
    const TimerScope timer("heatSchur::SolvJumps()");
    m_toleranceType = toleranceType;
    // Created before any early return below, because writeResults takes its presence as the sign
    // that there is something to write.
    m_solution = std::make_unique<DVector>(m_jumpCount);
    iterations = 0;
    runtime = 0.0;
    // Jumps that already meet the tolerance are the solution as they stand.
    const std::string& restart = m_setup.loadRestartFile;
    if (!restart.empty()) {
        // Rank 0 alone determines the file kind and shares it, so that all processes enter the
        // same reader.
        const bool met = fileIsContainerOnRoot(restart)
                             ? readRestartEJR1(restart, m_setup.tolerance, toleranceType, *m_solution)
                             : readRestartBinary(restart, m_setup.tolerance, toleranceType, *m_solution);
        if (met)
            return 0;
    }

    Linear_system system;
    // The system only borrows the solution and iterates in place, so m_solution must outlive it.
    // The right side is a copy, which leaves m_rhs as it was built.
    system.x = m_solution.get();
    system.b = std::make_unique<DVector>(m_jumpCount);
    system.b->copyFrom(*m_rhs);
    system.tolerance = m_setup.tolerance;
    system.maxIterations = maxIterations;
    system.maxRuntime = maxTime;
    system.quantity = toleranceType;
    system.stopOnConvergence = useTolerance;
    system.maxIterationsActive = useMaxIterations;
    system.maxRuntimeActive = useMaxTime;
    system.checkInterval = checkInterval;
    system.requiredPasses = numberOfCheckPoints;
    system.restartCounter = doNotSaveRestart ? 0 : 1;
    system.restartInterval = restartSaveInterval;
    system.startIteration = 0;
    system.lastChange = 1.0;
    system.stoppingFlag = 1;
    system.shownChange = m_setup.tolerance;
    // The solver gets its matrix products from this object's apply(), so m_volume and the work
    // vectors change during the solve.
    system.op = this;
    system.operatorSet = true;

    system.bicgstab_solver();

    // The system is local to this call, so what the report and the result files need is copied
    // into members.
    stopFlag = system.stoppingFlag;
    relativeResidual = system.relativeResidual;
    iterations = system.iterationsDone;
    runtime += system.elapsedTime;
    relativeChange = system.lastChange;
    convergence = system.history;

    logDebug("Lin. sys. solve iterations         : %d\n", iterations);
    logDebug("Lin. sys. stopping criteria flag   : %d\n", stopFlag);
    logDebug("Lin. sys. relative residual        : %7.5e\n", relativeResidual);
    logDebug("Lin. sys. runtime                  : %7.5e\n", runtime);

    // Flag 16 saves a restart even when doNotSaveRestart is set. Without a solution file name none
    // is written in either case.
    if ((stopFlag == 16 || !doNotSaveRestart) && !m_setup.solutionFile.empty())
        saveRestart(*m_solution, relativeResidual, relativeChange);
    return 0;
}

std::array<std::uint64_t, 3> heatSchur::outputExtents() const
{
    // A mirrored or symmetric axis is written as its original half; each
    // doubling is undone on its own, so an axis both mirrored and symmetric
    // is halved twice.
    std::array<std::uint64_t, 3> out = {m_nx, m_ny, m_nz};
    for (int d = 0; d < 3; ++d) {
        const auto a = static_cast<std::size_t>(d);
        // mirrorAxis counts from 1 and d from 0. An axis of 200 voxels that is mirrored and
        // symmetric is written with 200 / 2 / 2 = 50.
        if (m_setup.mirrorAxis == d + 1)
            out[a] /= 2;
        if (m_setup.symmetric[a])
            out[a] /= 2;
    }
    return out;
}

// Changes m_volume in place from the jump field u to the written field, over the whole grid, and
// returns its mean per layer along the gradient axis. Run it once per fieldOf, since a second call
// would add the ramp again. The means cover only the written box and are the same on all
// processes.
std::vector<double> heatSchur::toWrittenField(const std::array<std::uint64_t, 3>& out)
{
    const int g = m_setup.gradientDirection;
    const auto ga = static_cast<std::size_t>(g);
    const std::uint64_t first = m_volume->slabOffset();
    const std::uint64_t own = m_volume->localCount();
    auto inBox = [&out](std::uint64_t x, std::uint64_t y, std::uint64_t z) {
        return x < out[0] && y < out[1] && z < out[2];
    };

    // Mean of u over the inlet plane of the written grid.
    const double U0 = m_setup.U0;
    // The inlet is the first plane when the upper value lies above U0, otherwise the last plane of
    // the written box, not of the full grid.
    const std::uint64_t plane = m_upper > U0 ? 0 : out[ga] - 1;
    double local[2] = {0.0, 0.0}; // sum, count
    for (std::uint64_t i = 0; i < own; ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                const std::uint64_t c[3] = {first + i, y, z};
                // With the gradient in x the plane lies in a single slab; the other processes add
                // 0 to both sum and count.
                if (c[g] == plane && inBox(c[0], y, z)) {
                    local[0] += m_volume->at(i, y, z);
                    local[1] += 1.0;
                }
            }
    double total[2] = {0.0, 0.0};
    MPI_Allreduce(local, total, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    const double planeMean = total[1] > 0.0 ? total[0] / total[1] : 0.0;
    m_volume->addConstant(-planeMean);

    const double difference = m_upper - U0;
    // The change per voxel along the gradient: a difference of 10 over 100 planes gives 0.1.
    const double rampStep = difference * m_scaled[g];
    std::vector<double> sums(out[ga], 0.0);
    for (std::uint64_t i = 0; i < own; ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                const std::uint64_t c[3] = {first + i, y, z};
                double& u = m_volume->at(i, y, z);
                // The mean is passed as 0.0 because it has already been subtracted from the
                // volume.
                u = heatFieldValue(u, 0.0, difference, c[g], rampStep, U0);
                if (inBox(c[0], y, z))
                    sums[c[g]] += u;
            }
    std::vector<double> layers(sums.size(), 0.0);
    if (!sums.empty())
        MPI_Allreduce(sums.data(), layers.data(), static_cast<int>(sums.size()), MPI_DOUBLE, MPI_SUM,
                      MPI_COMM_WORLD);
    // Voxels in one layer: a written box of 50 x 40 x 30 with the gradient in x has 60000 / 50 =
    // 1200.
    const double perLayer = out[ga] > 0 ? static_cast<double>(out[0] * out[1] * out[2] / out[ga]) : 1.0;
    for (double& l : layers)
        l /= perLayer;
    return layers;
}

// Fills m_volume with component k of the flux from the u kept in field, and overwrites m_work. v
// are the jumps with the sign turned, v = -x, as in the written file.
void heatSchur::fluxImage(int k, OverlapVolumeD& field, const DVector& v)
{
    const int g = m_setup.gradientDirection;
    // The volume still holds the field or component written last, so u is taken from its copy for
    // each k.
    m_volume->copyFromOverlap(field);
    if (k == 0)
        m_volume->centralDifferenceX(field, m_scaled[0]);
    else if (k == 1)
        m_volume->centralDifferenceY(field, m_scaled[1]);
    else
        m_volume->centralDifferenceZ(field, m_scaled[2]);
    const std::uint64_t first = m_volume->slabOffset();
    const double imposed = k == g ? 1.0 : 0.0;
    for (std::uint64_t i = 0; i < m_volume->localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                double& q = m_volume->at(i, y, z);
                // The imposed gradient is 1 in scaled units: a quotient of -0.2 along the gradient
                // axis and a coefficient of 3 give 3 * 0.8 = 2.4.
                q = betaOf(materialAt(first + i, y, z)) * (q + imposed);
            }
    if (m_jumpCount > 0) {
        // Each jump of axis k corrects the difference quotient at both of its
        // voxels by a quarter of the jump, with the voxel's own coefficient.
        auto corrections = [&](bool firstVoxel) {
            for (std::uint64_t i = 0; i < v.localCount(); ++i) {
                const std::uint32_t record = m_records->data()[i];
                // The scatter covers jumps of all axes, so those of another axis must be set to 0
                // or old values in m_work would leak into this component.
                double c = 0.0;
                if (static_cast<int>((record >> 8) & 0xffu) == k) {
                    const auto colour = static_cast<std::uint8_t>(firstVoxel ? (record >> 4) & 15u : record & 15u);
                    c = betaOf(colour) * v.data()[i] * 0.25;
                }
                m_work->data()[i] = firstVoxel ? c : -c;
            }
        };
        // Both rounds share m_work, so the first has to be scattered before the second is
        // computed. For v = 0.4 between coefficients 1 and 3, the first voxel gets +0.1 and the
        // second -0.3.
        corrections(true);
        m_mapA->scatter(*m_work, 1.0);
        corrections(false);
        m_mapB->scatter(*m_work, 1.0);
    }
    // Last step, so that the corrections are scaled too. m_scaled[g] / voxelLength[g] is one over
    // the physical box length: U0 = 0, an upper value of 10 and 100 voxels of length 0.01 give the
    // factor -10.
    m_volume->scale((m_setup.U0 - m_upper) * m_scaled[g] / m_setup.voxelLength[static_cast<std::size_t>(g)]);
}

// Writes the header, the field, then if asked the three flux components and the jumps, in this
// order. m_volume must hold u of m_solution on entry and holds something else afterwards. Returns
// the layer means of the field.
std::vector<double> heatSchur::writeFieldFile(const std::string& name, const std::array<double, 3>& coefficients,
                                              const std::array<std::uint64_t, 3>& full)
{
    const TimerScope timer("heatSchur::writeFieldFile()");
    const std::array<std::uint64_t, 3> out = outputExtents();
    // The kept jump solution, v = -x.
    DVector v(m_jumpCount);
    for (std::uint64_t i = 0; i < v.localCount(); ++i)
        v.data()[i] = -m_solution->data()[i];
    const bool asFloat = m_setup.outputFloat != 0;
    HeatFieldHeader header;
    header.equation = m_setup.equation;
    header.out = out;
    header.gradientDirection = m_setup.gradientDirection;
    header.boundaryLabels = m_boundaryLabels;
    header.voxelLength = m_setup.voxelLength;
    header.scaledVoxel = {m_scaled[0], m_scaled[1], m_scaled[2]};
    header.asFloat = asFloat;
    header.writeFlux = m_setup.writeFlux;
    header.writeJumps = m_setup.writeJumps;
    header.faceCount = m_jumpCount;
    header.facesX = m_axisJumps[0];
    header.facesY = m_axisJumps[1];
    header.facesZ = m_axisJumps[2];
    header.coefficients = coefficients;
    header.stopFlag = stopFlag;
    header.relativeResidual = relativeResidual;
    header.iterations = iterations;

    // Rank 0's container; a failed write anywhere discards it while the
    // collective error unwinds, so an old file of the name stays.
    std::unique_ptr<TufFile> file;
    std::FILE* stream = nullptr;
    if (m_rank == 0) {
        file = std::make_unique<TufFile>(name);
        putHeatFieldHeader(*file, header);
        stream = file->openTyped(TufFile::writeMode, "HHT1");
    }
    // Only rank 0 opens the file; the others report 0 here, and a failed open ends all processes
    // together.
    mpiCheckError(m_rank, m_rank == 0 && stream == nullptr ? 1 : 0, "Error occurred writing %s\n", name.c_str());
    auto writeBox = [&] {
        if (!m_volume->write(stream, asFloat, 0, out[0], 0, out[1], 0, out[2]))
            failOnEveryRank(m_rank, "Error occurred writing %s\n", name.c_str());
    };
    std::unique_ptr<OverlapVolumeD> field;
    if (m_setup.writeFlux) {
        // u is kept for the three difference quotients.
        const std::uint64_t width = m_size > 1 ? 1 : 0;
        // On several processes one ghost plane per side supplies the x neighbours for the central
        // difference.
        field = std::make_unique<OverlapVolumeD>(full[0], full[1], full[2], width, width);
    }
    // The volume holds u here; the written field replaces it.
    if (field)
        m_volume->copyToOverlap(*field);
    const std::vector<double> layers = toWrittenField(out);
    writeBox();
    if (field) {
        for (int k = 0; k < 3; ++k) {
            fluxImage(k, *field, v);
            writeBox();
        }
        // Freed before the whole jump vector is gathered on rank 0.
        field.reset();
    }
    if (m_setup.writeJumps) {
        std::vector<double> whole(m_rank == 0 ? m_jumpCount : 0);
        gatherToRoot(v, whole.data());
        int failed = 0;
        if (m_rank == 0) {
            // One pair per jump in global order: the 32-bit voxel index, then the value. The loop
            // stops at the first failed write, and the check after it passes the failure on to the
            // other processes.
            for (std::uint64_t j = 0; j < m_jumpCount && failed == 0; ++j) {
                const std::int32_t index = m_voxelIndex[j];
                if (std::fwrite(&index, sizeof index, 1, stream) != 1 || !writeHeatValue(stream, whole[j], asFloat))
                    failed = 1;
            }
        }
        mpiCheckError(m_rank, failed, "Error occurred writing %s\n", name.c_str());
    }
    // Buffered data can still fail to reach the disk on closing, so the field counts as saved only
    // after this check.
    int failed = 0;
    if (m_rank == 0 && !file->close())
        failed = 1;
    mpiCheckError(m_rank, failed, "Error occurred writing %s\n", name.c_str());
    m_volumeFieldNotSaved = 0;
    return layers;
}

// Does nothing before a solve. The field is built anew because the solver leaves only its last
// intermediate in m_volume.
void heatSchur::writeResults(const std::string& fieldFile, const std::string& resultsFile)
{
    if (!m_solution)
        return;
    const TimerScope timer("heatSchur::writeResults()");
    const int g = m_setup.gradientDirection;
    // The field of the kept jumps v = -x, as the serial solver writes it.
    if (m_jumpCount > 0)
        fieldOf(*m_solution, 1.0);
    else
        m_volume->clear();
    // Has to come before the field is written, since toWrittenField and fluxImage replace the u
    // that it reads.
    const std::array<double, 3> coefficients = effectiveCoefficients(*m_solution);
    logDebug("Effective coefficient (%d,%d)   : %1.8e\n", g, g, coefficients[static_cast<std::size_t>(g)]);
    const std::array<std::uint64_t, 3> full = {m_nx, m_ny, m_nz};

    // Stays 1 when no field file is asked for, becomes 0 once the file is closed and 2 when there
    // is no room.
    m_volumeFieldNotSaved = 1;
    const double free = freeBytesOnRoot();
    // Without room the field file is skipped and the run goes on; the
    // results say so with VolumeFieldNotSaved 2. An old file of that name is
    // left as it is.
    const bool room = !(free >= 0.0 && m_diskEstimate > free);
    if (!room) {
        m_volumeFieldNotSaved = 2;
        logDebug("Not enough disk space for storing .hht!\n");
    }
    // The layer means come with the conversion to the written field. If no file is written, the
    // conversion runs only for the results file; doing both would convert the volume twice.
    std::vector<double> layers;
    if (!fieldFile.empty() && room)
        layers = writeFieldFile(fieldFile, coefficients, full);
    else if (!resultsFile.empty())
        layers = toWrittenField(outputExtents());

    if (resultsFile.empty())
        return;
    onRootChecked([&] {
        HeatResultKeys results;
        results.equation = m_setup.equation;
        results.gradientDirection = g;
        results.coefficients = coefficients;
        results.stopFlag = stopFlag;
        results.iterations = iterations;
        results.runtime = runtime;
        results.volumeFieldNotSaved = m_volumeFieldNotSaved;
        results.poreBeta = m_setup.beta.empty() ? 0.0 : m_setup.beta[0];
        results.convergence = &convergence;
        results.layers = layers;
        writeHeatResults(resultsFile, results);
    });
}

} // namespace tessaro::pdesolver::mpi
