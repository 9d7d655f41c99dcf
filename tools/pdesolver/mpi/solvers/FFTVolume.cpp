/*
 * Solves a Poisson equation on a box whose planes along x are split into slabs, one per process,
 * with FFTs that run in place in one padded array. The right-hand side comes in by
 * copyFromOverlap, or is accumulated by the divergence methods on top of what clear left.
 * applyPoisson then transforms each plane along z and y, exchanges row blocks between the
 * processes, finishes along x in a shared pencil buffer, divides by the eigenvalues and goes back
 * the same way. The solution replaces the right-hand side, and copyToOverlap hands it out. Every
 * process must make the applyPoisson calls together, even one that owns no planes.
 */
#include "tools/pdesolver/mpi/solvers/FFTVolume.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/mpi/core/CollectiveChecks.h"
#include "tools/pdesolver/mpi/core/SlabPartition.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"

#include <mpi.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessaro::pdesolver::mpi {

namespace {

constexpr double twoPi = 6.283185307179586;

// Pair j of the view is the doubles 2j and 2j + 1, so a padded row of nzp doubles, nzp being even,
// is exactly nzp / 2 complex values.
fftw_complex* complexView(double* p)
{
    return reinterpret_cast<fftw_complex*>(p);
}

// Memory from fftw_malloc is aligned for the library's vector code and has to be released with
// fftw_free, as the destructor does.
double* allocateDoubles(std::uint64_t count)
{
    const std::uint64_t bytes = count * sizeof(double);
    auto* p = static_cast<double*>(fftw_malloc(bytes));
    if (p == nullptr)
        logError("FFTVolume fail to allocate memory %lu!\n", static_cast<unsigned long>(bytes));
    return p;
}

// The FFT planner reports failure only by a null plan, so each plan is checked right after it is
// made, before anything can execute it.
void requirePlan(fftw_plan plan, const char* transform, std::uint64_t nx, std::uint64_t ny, std::uint64_t nz)
{
    if (plan == nullptr)
        logError("FFTVolume: the FFT library could not create the %s plan for %lu x %lu x %lu!\n", transform,
                 static_cast<unsigned long>(nx), static_cast<unsigned long>(ny), static_cast<unsigned long>(nz));
}

// Tolerates plans that makePlans leaves out: the sine pair for periodic z, and the y pair for sine
// z with a single row. Those members must be null for this to work.
void destroyPlan(fftw_plan& plan)
{
    if (plan != nullptr)
        fftw_destroy_plan(plan);
    plan = nullptr;
}

} // namespace

// A real transform along y yields ny / 2 + 1 complex coefficients, each taking two rows of
// doubles, hence the start value. It is then raised until the rows divide evenly among the
// processes, so that all exchange blocks are equal. With ny = 5 and 4 processes: 6, then 8, giving
// 2 rows per block.
std::uint64_t FFTVolume::paddedRows(std::uint64_t ny, int processCount)
{
    std::uint64_t rows = 2 * (ny / 2) + 2;
    const auto p = static_cast<std::uint64_t>(processCount);
    while (rows % p != 0)
        ++rows;
    return rows;
}

// Room for the nz / 2 + 1 complex values of an in-place real transform along z: 6 doubles for nz =
// 4 and also for nz = 5. The result is always even, which the complex view of a row needs.
std::uint64_t FFTVolume::paddedColumns(std::uint64_t nz)
{
    return 2 * (nz / 2) + 2;
}

FFTVolume::FFTVolume(std::uint64_t nx, std::uint64_t ny, std::uint64_t nz, double hx, double hy, double hz,
                     bool estimate, int typeX, int typeY, int typeZ, int mirrorAxis)
    : m_nx(nx)
    , m_ny(ny)
    , m_nz(nz)
    , m_hx(hx)
    , m_hy(hy)
    , m_hz(hz)
    , m_mirrorAxis(mirrorAxis)
{
    // The transforms along x and y are periodic; only z has the sine forms.
    const int types[3] = {typeX, typeY, typeZ};
    for (int a = 0; a < 3; ++a) {
        const bool available = types[a] == 0 || (a == 2 && (types[a] == 1 || types[a] == 2));
        if (!available)
            logError("FFTVolume: boundary type %d of axis %c is not available in the MPI build!\n", types[a],
                     "xyz"[a]);
    }
    m_typeX = typeX;
    m_typeY = typeY;
    m_typeZ = typeZ;
    // Effective lengths and frequency offsets of the three axes.
    const std::uint64_t sizes[3] = {nx, ny, nz};
    std::uint64_t* lengths[3] = {&m_lx, &m_ly, &m_lz};
    int* offsets[3] = {&m_sx, &m_sy, &m_sz};
    // The effective length is the period of the odd extension behind each sine form, and also the
    // factor a forward and backward pair multiplies by. For nz = 5 it is 12 for type 1, 10 for
    // type 2 and 5 for periodic. The offset of 1 skips frequency 0, which a sine series does not
    // have.
    for (int a = 0; a < 3; ++a) {
        const std::uint64_t n = sizes[a];
        *lengths[a] = types[a] == 1 ? 2 * n + 2 : (types[a] == 2 ? 2 * n : n);
        *offsets[a] = types[a] == 1 || types[a] == 2 ? 1 : 0;
    }
    m_planFlags = estimate ? FFTW_ESTIMATE : FFTW_MEASURE;
    m_rank = worldRank();
    m_size = worldSize();
    m_offsets = partitionBounds(nx, m_size);
    m_counts.resize(static_cast<std::size_t>(m_size));
    for (std::size_t r = 0; r < m_counts.size(); ++r)
        m_counts[r] = m_offsets[r + 1] - m_offsets[r];
    // The first process's count is taken as the largest. Buffers and collective loops are sized by
    // it, so partitionBounds must not give a later process more planes.
    m_maxCount = m_counts.empty() ? 0 : m_counts.front();
    m_nyp = paddedRows(ny, m_size);
    m_nzp = paddedColumns(nz);

    // MPI takes its counts as int, so the size of one exchange block is checked here, before
    // transposePlane narrows it.
    const std::uint64_t blockDoubles = m_nyp / static_cast<std::uint64_t>(m_size) * m_nzp;
    if (blockDoubles > static_cast<std::uint64_t>(INT_MAX))
        logError("FFTVolume: a plane block of %lu values is too large for one MPI message!\n",
                 static_cast<unsigned long>(blockDoubles));

    const std::uint64_t planeDoubles = m_nyp * m_nzp;
    // One plane slot at least, so that a process without planes still has
    // room for the exchanges.
    const std::uint64_t dataDoubles = std::max<std::uint64_t>(m_maxCount, 1) * planeDoubles;
    m_data = allocateDoubles(dataDoubles);
    // Receives one exchanged plane, because MPI_Alltoall must not be given overlapping send and
    // receive buffers.
    m_planeBuffer = allocateDoubles(planeDoubles);
    // One row of every plane of the whole grid: nx rows of nzp doubles, reused for each pencil in
    // turn.
    m_pencil = allocateDoubles(m_nx * m_nzp);
    MemoryTracker::instance().add(this, "FFTVolume", (dataDoubles + planeDoubles + m_nx * m_nzp) * sizeof(double));

    // Planning with FFTW_MEASURE overwrites the arrays it is given, so the buffers are cleared
    // only after all plans exist. Data written before this call would be lost.
    makePlans();
    initEigenvalues();
    clear();
    std::fill(m_pencil, m_pencil + m_nx * m_nzp, 0.0);
}

FFTVolume::~FFTVolume()
{
    destroyPlan(m_planZForward);
    destroyPlan(m_planZBackward);
    destroyPlan(m_planYForward);
    destroyPlan(m_planYBackward);
    destroyPlan(m_planXForward);
    destroyPlan(m_planXBackward);
    destroyPlan(m_planZSineForward);
    destroyPlan(m_planZSineBackward);
    fftw_free(m_data);
    fftw_free(m_planeBuffer);
    fftw_free(m_pencil);
    MemoryTracker::instance().remove(this);
}

// All transforms are in place. The z and y plans are made on the first plane of m_data and
// describe one whole plane, so a change of padding or stride has to be made here and in the
// eigenvalue tables alike.
void FFTVolume::makePlans()
{
    // The plane plans run on every own plane through the new-array interface;
    // a plane starts 16-byte aligned only, so they are made unaligned.
    const unsigned planeFlags = m_planFlags | FFTW_UNALIGNED;
    const int n[3] = {static_cast<int>(m_nx), static_cast<int>(m_ny), static_cast<int>(m_nz)};
    const int rows = static_cast<int>(m_ny);
    const int rowLength = static_cast<int>(m_nzp);
    const int pairs = static_cast<int>(m_nzp / 2);

    // One batch of ny rows: real rows start nzp doubles apart, complex rows nzp / 2 pairs apart,
    // which is the same distance in memory.
    m_planZForward = fftw_plan_many_dft_r2c(1, &n[2], rows, m_data, nullptr, 1, rowLength, complexView(m_data),
                                            nullptr, 1, pairs, planeFlags);
    requirePlan(m_planZForward, "forward z", m_nx, m_ny, m_nz);
    m_planZBackward = fftw_plan_many_dft_c2r(1, &n[2], rows, complexView(m_data), nullptr, 1, pairs, m_data,
                                             nullptr, 1, rowLength, planeFlags);
    requirePlan(m_planZBackward, "backward z", m_nx, m_ny, m_nz);
    if (sineZ()) {
        // RODFT00 is its own inverse, while RODFT10 is undone by RODFT01. Both round trips scale
        // by the effective length m_lz, which the eigenvalues divide out again.
        const fftw_r2r_kind forwardKind = m_typeZ == 1 ? FFTW_RODFT00 : FFTW_RODFT10;
        const fftw_r2r_kind backwardKind = m_typeZ == 1 ? FFTW_RODFT00 : FFTW_RODFT01;
        m_planZSineForward = fftw_plan_many_r2r(1, &n[2], rows, m_data, nullptr, 1, rowLength, m_data, nullptr, 1,
                                                rowLength, &forwardKind, planeFlags);
        requirePlan(m_planZSineForward, "forward sine z", m_nx, m_ny, m_nz);
        m_planZSineBackward = fftw_plan_many_r2r(1, &n[2], rows, m_data, nullptr, 1, rowLength, m_data, nullptr, 1,
                                                 rowLength, &backwardKind, planeFlags);
        requirePlan(m_planZSineBackward, "backward sine z", m_nx, m_ny, m_nz);
        // Each z column of sine coefficients is one real transform along y:
        // coefficient m of column k lands at the doubles 2 (m nzp + k). Of
        // length 1 it only moves each value into its pair, which the FFT
        // library cannot plan in place; the shared kernels do that.
        if (m_ny > 1) {
            const int columns = static_cast<int>(m_nz);
            // The complex stride of nzp pairs spans two rows of doubles. For ny = 4 the
            // coefficients 0 to 2 fill rows 0 to 5, the six rows that paddedRows guarantees.
            m_planYForward = fftw_plan_many_dft_r2c(1, &n[1], columns, m_data, nullptr, rowLength, 1,
                                                    complexView(m_data), nullptr, rowLength, 1, planeFlags);
            requirePlan(m_planYForward, "forward y", m_nx, m_ny, m_nz);
            m_planYBackward = fftw_plan_many_dft_c2r(1, &n[1], columns, complexView(m_data), nullptr, rowLength, 1,
                                                     m_data, nullptr, rowLength, 1, planeFlags);
            requirePlan(m_planYBackward, "backward y", m_nx, m_ny, m_nz);
        }
    } else {
        // With periodic z the rows are already complex, so this is a complex transform down each
        // of the nzp / 2 pair columns. It touches the first ny rows only; the rest are padding.
        m_planYForward = fftw_plan_many_dft(1, &n[1], pairs, complexView(m_data), nullptr, pairs, 1,
                                            complexView(m_data), nullptr, pairs, 1, FFTW_FORWARD, planeFlags);
        requirePlan(m_planYForward, "forward y", m_nx, m_ny, m_nz);
        m_planYBackward = fftw_plan_many_dft(1, &n[1], pairs, complexView(m_data), nullptr, pairs, 1,
                                             complexView(m_data), nullptr, pairs, 1, FFTW_BACKWARD, planeFlags);
        requirePlan(m_planYBackward, "backward y", m_nx, m_ny, m_nz);
    }
    // Made on the pencil they run on.
    m_planXForward = fftw_plan_many_dft(1, &n[0], pairs, complexView(m_pencil), nullptr, pairs, 1,
                                        complexView(m_pencil), nullptr, pairs, 1, FFTW_FORWARD, m_planFlags);
    requirePlan(m_planXForward, "forward x", m_nx, m_ny, m_nz);
    m_planXBackward = fftw_plan_many_dft(1, &n[0], pairs, complexView(m_pencil), nullptr, pairs, 1,
                                         complexView(m_pencil), nullptr, pairs, 1, FFTW_BACKWARD, m_planFlags);
    requirePlan(m_planXBackward, "backward x", m_nx, m_ny, m_nz);
}

// Fills one table per axis. The sum of one entry from each is the divisor of a mode, so a single
// division both inverts the operator and removes the scaling of the transforms.
void FFTVolume::initEigenvalues()
{
    // With nx = ny = 4 and nz = 5 of type 1 this is 4 * 4 * 12 = 192.
    m_normalisation = static_cast<double>(m_lx) * static_cast<double>(m_ly) * static_cast<double>(m_lz);
    // lambda(f) = (2/h^2) N (cos(2 pi f / l) - 1), the eigenvalue of the
    // periodic second difference times the N of the unnormalised transforms.
    auto lambda = [this](std::uint64_t f, std::uint64_t l, double h) {
        // Zero for f = 0 and negative for the other frequencies below l. In the periodic case the
        // sum of the three tables therefore vanishes for the constant mode, which scalePencil
        // treats apart.
        return 2.0 / (h * h) * m_normalisation * (std::cos(twoPi / static_cast<double>(l) * static_cast<double>(f)) - 1.0);
    };
    const auto sx = static_cast<std::uint64_t>(m_sx), sy = static_cast<std::uint64_t>(m_sy),
               sz = static_cast<std::uint64_t>(m_sz);
    m_eigX.resize(m_nx);
    for (std::uint64_t e = 0; e < m_nx; ++e)
        m_eigX[e] = lambda(e + sx, m_lx, m_hx);
    m_eigY.resize(m_nyp);
    // Sine z: row e of a plane holds y-frequency e / 2 (Data layout of the
    // in-place real transform along y); periodic z: row e is frequency e.
    for (std::uint64_t e = 0; e < m_nyp; ++e)
        m_eigY[e] = sineZ() ? lambda((e + sy) / 2, m_ly, m_hy) : lambda(e, m_ly, m_hy);
    // Sine z has one real coefficient per column, so a table entry per double column; periodic z
    // has one complex frequency per pair, so half as many.
    m_eigZ.resize(sineZ() ? m_nzp : m_nzp / 2);
    for (std::uint64_t e = 0; e < m_eigZ.size(); ++e)
        m_eigZ[e] = sineZ() ? lambda(e + sz, m_lz, m_hz) : lambda(e, m_lz, m_hz);
}

// Covers padding and unused plane slots too, since whole slots are sent in the exchange.
void FFTVolume::clear(double value)
{
    std::fill(m_data, m_data + std::max<std::uint64_t>(m_maxCount, 1) * m_nyp * m_nzp, value);
}

// Swaps row block s of this process with the block of the same slot that process s holds for this
// rank. Doing it twice restores the plane, so applyPoisson uses it in both directions. It is
// collective: all processes must call it for the same slots in the same order.
void FFTVolume::transposePlane(std::uint64_t i)
{
    // On one process the exchange is the identity; its two plane copies were
    // a tenth of a HEAT iteration.
    if (m_size == 1)
        return;
    const int block = static_cast<int>(m_nyp / static_cast<std::uint64_t>(m_size) * m_nzp);
    double* p = plane(i);
    MPI_Alltoall(p, block, MPI_DOUBLE, m_planeBuffer, block, MPI_DOUBLE, MPI_COMM_WORLD);
    std::copy(m_planeBuffer, m_planeBuffer + m_nyp * m_nzp, p);
}

// Takes the right-hand side in m_data and leaves the result there. The flags switch only the
// transforms; the exchanges and the division by the eigenvalues run in any case, so a forward-only
// call already returns scaled coefficients.
bool FFTVolume::applyPoisson(bool forward, bool backward)
{
    TimerScope timer("FFTVolume::applyPoisson()", std::string("SolveFFT"));
    const std::uint64_t own = localCount();
    // Runs to the largest plane count rather than the own one, because every process must join
    // every exchange. A process with fewer planes skips the transforms of the surplus slots but
    // still receives other processes' rows in them.
    for (std::uint64_t i = 0; i < m_maxCount; ++i) {
        if (forward && i < own) {
            if (sineZ()) {
                fftw_execute_r2r(m_planZSineForward, plane(i), plane(i));
                if (m_planYForward)
                    fftw_execute_dft_r2c(m_planYForward, plane(i), complexView(plane(i)));
                else
                    kernels::spreadToPairs(plane(i), static_cast<std::int64_t>(m_nz));
            } else {
                fftw_execute_dft_r2c(m_planZForward, plane(i), complexView(plane(i)));
                fftw_execute_dft(m_planYForward, complexView(plane(i)), complexView(plane(i)));
            }
        }
        transposePlane(i);
    }

    // Each process now holds rows R·b ... R·b + b - 1 of every plane of the
    // grid: block s of plane slot k is row block R of process s's plane k.
    const std::uint64_t b = m_nyp / static_cast<std::uint64_t>(m_size);
    const auto rank = static_cast<std::uint64_t>(m_rank);
    for (std::uint64_t i = 0; i < b; ++i) {
        // Row index within the full padded plane, which selects the y eigenvalue. With 2 rows per
        // block, rank 3 and i = 1 work on row 7.
        const std::uint64_t c = rank * b + i;
        // Pairs each stored row with its place along x: slot k of process s is global plane
        // m_offsets[s] + k. Surplus slots of shorter slabs are left out. Gathering and writing
        // back share this mapping, so they cannot drift apart.
        auto forPencilRows = [&](auto&& move) {
            for (std::size_t s = 0; s < m_counts.size(); ++s)
                for (std::uint64_t k = 0; k < m_counts[s]; ++k)
                    move(plane(k) + (s * b + i) * m_nzp, m_pencil + (m_offsets[s] + k) * m_nzp);
        };
        forPencilRows([this](const double* row, double* pencilRow) { std::copy(row, row + m_nzp, pencilRow); });
        if (forward)
            fftw_execute_dft(m_planXForward, complexView(m_pencil), complexView(m_pencil));
        if (sineZ())
            scalePencilSine(c);
        else
            scalePencil(c);
        if (backward)
            fftw_execute_dft(m_planXBackward, complexView(m_pencil), complexView(m_pencil));
        // Must happen before the next i, which overwrites the pencil.
        forPencilRows([this](double* row, const double* pencilRow) { std::copy(pencilRow, pencilRow + m_nzp, row); });
    }

    for (std::uint64_t i = 0; i < m_maxCount; ++i) {
        transposePlane(i);
        if (backward && i < own) {
            if (sineZ()) {
                // The inverse undoes the forward steps in reverse order, y before z, as the y
                // coefficients are built from the z ones.
                if (m_planYBackward)
                    fftw_execute_dft_c2r(m_planYBackward, complexView(plane(i)), plane(i));
                else
                    kernels::gatherFromPairs(plane(i), static_cast<std::int64_t>(m_nz));
                fftw_execute_r2r(m_planZSineBackward, plane(i), plane(i));
            } else {
                fftw_execute_dft(m_planYBackward, complexView(plane(i)), complexView(plane(i)));
                fftw_execute_dft_c2r(m_planZBackward, complexView(plane(i)), plane(i));
            }
        }
    }
    return true;
}

// Divides row c of all planes by the periodic eigenvalues, in the layout of nzp / 2 complex
// z-frequencies per row.
void FFTVolume::scalePencil(std::uint64_t c)
{
    kernels::divideRow(m_pencil, static_cast<std::int64_t>(m_nzp), static_cast<std::int64_t>(m_nx), m_eigX.data(),
                       m_eigY[c], m_eigZ.data());
    // Row 0 exists on rank 0 only; the first pair of its pencil is frequency 0 along all three
    // axes, where the eigenvalue sum is zero and cannot serve as divisor.
    if (c == 0) {
        // The zero mode is kept, normalised: u keeps the mean of f.
        m_pencil[0] /= m_normalisation;
        m_pencil[1] /= m_normalisation;
    }
}

// With nzp = 6, row 3 belongs to y-frequency 1 and holds the pairs of sine columns 3 to 5, so the
// z table is read from entry 3.
void FFTVolume::scalePencilSine(std::uint64_t c)
{
    // Row c holds column pairs (c mod 2) nzp/2 ... of y-frequency c / 2; no
    // zero mode, the sine frequencies start at 1.
    kernels::divideRow(m_pencil, static_cast<std::int64_t>(m_nzp), static_cast<std::int64_t>(m_nx), m_eigX.data(),
                       m_eigY[c], m_eigZ.data() + (c % 2) * (m_nzp / 2));
}

// Adds to the stored values, so the caller clears or presets them first. Each component sits on
// the low face of its cell, and the difference is high face minus low face. With several processes
// the first upper overlap plane of u must be up to date, as it supplies the high face of the last
// own plane.
void FFTVolume::addDivergence(const OverlapVolumeD& u, const OverlapVolumeD& v, const OverlapVolumeD& w, double hx,
                              double hy, double hz)
{
    const std::uint64_t own = localCount();
    for (std::uint64_t i = 0; i < own; ++i) {
        const std::uint64_t lu = u.lowerOverlap() + i;
        // Without an upper overlap (one process) the last plane's high face
        // is plane 0.
        const std::uint64_t lu1 = (u.upperOverlap() == 0 && i + 1 == own) ? u.lowerOverlap() : lu + 1;
        const std::uint64_t lv = v.lowerOverlap() + i;
        const std::uint64_t lw = w.lowerOverlap() + i;
        for (std::uint64_t y = 0; y < m_ny; ++y) {
            // A slab holds the full extent along y and z, so the periodic neighbour is found by
            // wrapping the index, without any overlap.
            const std::uint64_t y1 = y + 1 == m_ny ? 0 : y + 1;
            for (std::uint64_t z = 0; z < m_nz; ++z) {
                const std::uint64_t z1 = z + 1 == m_nz ? 0 : z + 1;
                const double dx = (*u.at(lu1, y, z) - *u.at(lu, y, z)) / hx;
                const double dy = (*v.at(lv, y1, z) - *v.at(lv, y, z)) / hy;
                const double dz = (*w.at(lw, y, z1) - *w.at(lw, y, z)) / hz;
                at(i, y, z) += dx + dy + dz;
            }
        }
    }
}

// Corrects the periodic result at the high sides that are given or closed. There the wrapped face
// was used as high face; subtracting (wrapped - face) / h puts the wanted value in its place. With
// wrapped 3, face 1 and h = 0.5, 6 - 4 = 2 remains, which is 1 / 0.5. The low faces stay as the
// fields hold them.
void FFTVolume::addDivergenceBounded(const OverlapVolumeD& u, const OverlapVolumeD& v, const OverlapVolumeD& w,
                                     double hx, double hy, double hz, const std::array<bool, 3>& given,
                                     const std::array<bool, 3>& closed, const Vector& faceValues)
{
    addDivergence(u, v, w, hx, hy, hz);
    const std::uint64_t own = localCount();
    const std::uint64_t lower = u.lowerOverlap();
    // A given face takes precedence over a closed one, whose flux is zero.
    auto face = [&](int axis, std::uint64_t index) { return given[axis] ? *faceValues.at(index) : 0.0; };

    // Only the process with the last plane has this side. An empty slab at the end can also
    // satisfy the offset test, and without own > 0 the unsigned own - 1 would wrap around.
    if ((given[0] || closed[0]) && own > 0 && slabOffset() + own == m_nx) {
        // Has to pick the same plane that addDivergence read as high face, or the wrapped value
        // would not cancel.
        const std::uint64_t top = u.upperOverlap() == 0 ? lower : lower + own;
        for (std::uint64_t y = 0; y < m_ny; ++y)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                at(own - 1, y, z) -= (*u.at(top, y, z) - face(0, z + m_nz * y)) / hx;
    }
    // Every process holds a part of this side. The face values are indexed by the local plane
    // including the lower overlap of u, with z running fastest.
    if (given[1] || closed[1]) {
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t z = 0; z < m_nz; ++z)
                at(i, m_ny - 1, z) -= (*v.at(v.lowerOverlap() + i, 0, z) - face(1, z + m_nz * (lower + i))) / hy;
    }
    if (given[2] || closed[2]) {
        for (std::uint64_t i = 0; i < own; ++i)
            for (std::uint64_t y = 0; y < m_ny; ++y)
                at(i, y, m_nz - 1) -= (*w.at(w.lowerOverlap() + i, y, 0) - face(2, y + m_ny * (lower + i))) / hz;
    }
}

void FFTVolume::checkSize(const OverlapVolumeD& field) const
{
    // Global extents on both sides: every process fails here alike, so each
    // ends the run itself rather than one aborting the job before rank 0 has
    // reported.
    if (field.nx() != m_nx || field.ny() != m_ny || field.nz() != m_nz)
        failOnEveryRank(m_rank, "The size of FFT volume is not equal to Overlap volume!\n");
}

// Only the first nz doubles of a row are copied, as the rest is padding.
void FFTVolume::copyToOverlap(OverlapVolumeD& target) const
{
    checkSize(target);
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y)
            std::copy(&at(i, y, 0), &at(i, y, 0) + m_nz, target.at(target.lowerOverlap() + i, y, 0));
    target.exchangeOverlap(true, true);
}

// Reads own planes only, so the overlap of the source need not be current. Row padding keeps its
// old content, which the forward transforms do not read as input.
void FFTVolume::copyFromOverlap(const OverlapVolumeD& source)
{
    checkSize(source);
    for (std::uint64_t i = 0; i < localCount(); ++i)
        for (std::uint64_t y = 0; y < m_ny; ++y) {
            const double* row = source.at(source.lowerOverlap() + i, y, 0);
            std::copy(row, row + m_nz, &at(i, y, 0));
        }
}

} // namespace tessaro::pdesolver::mpi
