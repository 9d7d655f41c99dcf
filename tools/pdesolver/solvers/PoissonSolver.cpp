/*
 * Solves the discrete Poisson equation by moving the field into a basis where the Laplacian is
 * diagonal, dividing by its eigenvalues and moving back. poisson_init fixes the sizes, makes the
 * plans and the row buffers and tabulates the eigenvalues; solve then only executes plans on the
 * buffer, so it needs an earlier poisson_init and a buffer laid out and aligned as the planned
 * one. FFTW's transforms are unnormalised, and the eigenvalues carry the missing factor, so one
 * division does both jobs. release undoes poisson_init and also runs at its start, which lets one
 * solver be set up again for another grid.
 */
#include "tools/pdesolver/solvers/PoissonSolver.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/solvers/FftwThreads.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <omp.h>

namespace tessaro::pdesolver {

namespace {

// fftw_complex is two doubles, the same as one cell, so complex slot i and cell i share their
// memory.
fftw_complex* complexView(double* p)
{
    return reinterpret_cast<fftw_complex*>(p);
}

} // namespace

PoissonSolver::~PoissonSolver()
{
    release();
}

int poisson_init(PoissonSolver& solver, const std::array<std::uint64_t, 3>& dims,
                 const std::array<std::int32_t, 6>& border, const std::array<double, 3>& spacing,
                 const std::array<std::int32_t, 3>& boundary, double scale, int threads,
                 double* buffer, unsigned planFlags)
{
    solver.release();
    for (int axis = 0; axis < 3; ++axis) {
        // Further down a nonzero code means sine and only 1 picks DST-I, so without this test an
        // unknown code would be handled like 3.
        const std::int32_t code = boundary[axis];
        if (code != 0 && code != 1 && code != 3)
            logError("poisson_init: unknown boundary code %d on axis %d!\n", code, axis);
        // The sizes are unsigned: a negative border larger than the grid would wrap to a huge
        // count.
        if (border[2 * axis] < 0 || border[2 * axis + 1] < 0)
            logError("poisson_init: negative border on axis %d!\n", axis);
    }
    // Border cells are ordinary unknowns of the solve, and the boundary condition applies to the
    // enlarged box: 100 cells with borders 2 and 3 give nx = 105.
    solver.nx = dims[0] + border[0] + border[1];
    solver.ny = dims[1] + border[2] + border[3];
    solver.nz = dims[2] + border[4] + border[5];
    if (solver.nx == 0 || solver.ny == 0 || solver.nz == 0)
        logError("poisson_init: empty grid %lu x %lu x %lu!\n",
                 static_cast<unsigned long>(solver.nx), static_cast<unsigned long>(solver.ny),
                 static_cast<unsigned long>(solver.nz));

    const std::array<std::uint64_t, 3> n = {solver.nx, solver.ny, solver.nz};
    std::array<std::uint64_t, 3> length{};
    std::array<std::int32_t, 3> shift{};

    std::array<bool, 3> sine{};
    for (int axis = 0; axis < 3; ++axis) {
        sine[axis] = boundary[axis] != 0;
        const bool first = boundary[axis] == 1;
        // Logical length of the equivalent periodic transform: 100 cells give 100 when periodic,
        // 202 for code 1 and 200 for code 3. It is both the period used in the eigenvalues and the
        // factor by which a forward and backward pair scales the data.
        length[axis] = !sine[axis] ? n[axis] : first ? 2 * n[axis] + 2 : 2 * n[axis];
        // A sine axis has no constant mode, so its list index 0 stands for mode 1.
        shift[axis] = sine[axis] ? 1 : 0;
    }
    solver.sineRank = sine[0] + sine[1] + sine[2];
    solver.fftRank = 3 - solver.sineRank;
    solver.Lx = length[0];
    solver.Ly = length[1];
    solver.Lz = length[2];
    // solve later takes zShift == 0 as its test for a periodic z axis.
    solver.xShift = shift[0];
    solver.yShift = shift[1];
    solver.zShift = shift[2];
    solver.m_threads = threads > 0 ? threads : 1;

    // Each plan transforms one plane or one gathered row on one thread; the
    // team runs many at once (executing a plan on new arrays is safe from
    // several threads), so the result does not depend on the thread count.
    if (!FftwThreads::acquire())
        logError("Error in poisson_init when calling fftw_init_threads\n");
    // Recorded at once, so that release gives back exactly what was acquired here.
    solver.m_threadsAcquired = true;
    FftwThreads::planWith(1);
    const unsigned flags = planFlags;
    const auto nx = static_cast<std::ptrdiff_t>(solver.nx);
    const auto ny = static_cast<std::ptrdiff_t>(solver.ny);
    const auto nz = static_cast<std::ptrdiff_t>(solver.nz);
    const std::ptrdiff_t planeStride[2] = {1, nx}; // cells, along x and y

    // x-y plane plans. Reals at a stride of two doubles per cell, complex
    // numbers at one per cell, so a slot overlays its cell exactly.
    fftw_iodim64 sineDims[2], sineLoops[2], cDims[2], cLoops[2], cDimsBack[2], cLoopsBack[2];
    fftw_r2r_kind kindForward[2], kindBackward[2];
    int sineCount = 0, periodicCount = 0;
    // With z periodic the plane transforms come after the z real-to-complex
    // step and are complex; with z sine they hold the real-to-complex step.
    const bool zPeriodic = !sine[2];
    // Each of x and y becomes a transform dimension of one plan and a loop dimension of the other.
    // With x sine and y periodic, the sine plan transforms along x for every y, and the complex
    // plan transforms along y for every x. An entry reads length, input stride, output stride.
    for (int axis = 0; axis < 2; ++axis) {
        const std::ptrdiff_t length1 = axis == 0 ? nx : ny;
        const std::ptrdiff_t real = 2 * planeStride[axis];
        const std::ptrdiff_t cplx = planeStride[axis];
        if (sine[axis]) {
            const bool first = boundary[axis] == 1;
            // DST-I is its own inverse up to a factor, while DST-II and DST-III undo each other,
            // hence the swapped kind on the way back.
            kindForward[sineCount] = first ? FFTW_RODFT00 : FFTW_RODFT10;
            kindBackward[sineCount] = first ? FFTW_RODFT00 : FFTW_RODFT01;
            sineDims[sineCount] = {length1, real, real};
            if (zPeriodic) {
                cLoops[sineCount] = {length1, cplx, cplx};
                cLoopsBack[sineCount] = {length1, cplx, cplx};
            } else {
                cLoops[sineCount] = {length1, real, cplx};
                cLoopsBack[sineCount] = {length1, cplx, real};
            }
            ++sineCount;
        } else {
            sineLoops[periodicCount] = {length1, real, real};
            if (zPeriodic) {
                cDims[periodicCount] = {length1, cplx, cplx};
                cDimsBack[periodicCount] = {length1, cplx, cplx};
            } else {
                // Real input steps in doubles and complex output in pairs, so the way back needs
                // the two strides exchanged. FFTW halves the last dimension listed; filling x
                // before y makes y the halved one when both are periodic, as the mode counts below
                // assume.
                cDims[periodicCount] = {length1, real, cplx};
                cDimsBack[periodicCount] = {length1, cplx, real};
            }
            ++periodicCount;
        }
    }
    const std::uint64_t planeDoubles = 2 * solver.nx * solver.ny;
    // A plan may run on another array only if that has the alignment it was made for. Planes start
    // 16*nx*ny bytes apart, so neighbours can differ; variant 0 then serves the even planes and
    // variant 1 the odd ones. A single plane has no neighbour to compare with.
    solver.m_planeVariants =
        (solver.nz > 1 && fftw_alignment_of(buffer) != fftw_alignment_of(buffer + planeDoubles)) ? 2 : 1;
    for (int v = 0; v < solver.m_planeVariants; ++v) {
        double* plane = buffer + static_cast<std::uint64_t>(v) * planeDoubles;
        fftw_complex* cplane = complexView(plane);
        if (sineCount > 0) {
            solver.m_planeSineForward[v] = fftw_plan_guru64_r2r(
                sineCount, sineDims, periodicCount, sineLoops, plane, plane, kindForward, flags);
            solver.m_planeSineBackward[v] = fftw_plan_guru64_r2r(
                sineCount, sineDims, periodicCount, sineLoops, plane, plane, kindBackward, flags);
            if (solver.m_planeSineForward[v] == nullptr || solver.m_planeSineBackward[v] == nullptr)
                logError("Error in poisson_init when creating the sine transform plans\n");
        }
        if (periodicCount > 0) {
            if (zPeriodic) {
                solver.m_planeFftForward[v] = fftw_plan_guru64_dft(
                    periodicCount, cDims, sineCount, cLoops, cplane, cplane, FFTW_FORWARD, flags);
                solver.m_planeFftBackward[v] = fftw_plan_guru64_dft(
                    periodicCount, cDims, sineCount, cLoops, cplane, cplane, FFTW_BACKWARD, flags);
            } else {
                solver.m_planeFftForward[v] = fftw_plan_guru64_dft_r2c(
                    periodicCount, cDims, sineCount, cLoops, plane, cplane, flags);
                solver.m_planeFftBackward[v] = fftw_plan_guru64_dft_c2r(
                    periodicCount, cDimsBack, sineCount, cLoopsBack, cplane, plane, flags);
            }
            if (solver.m_planeFftForward[v] == nullptr || solver.m_planeFftBackward[v] == nullptr)
                logError("Error in poisson_init when creating the FFT plans\n");
        }
    }
    // The second entries become aliases of the first. release destroys only m_planeVariants
    // entries, so a shared plan is not destroyed twice.
    if (solver.m_planeVariants == 1) {
        solver.m_planeSineForward[1] = solver.m_planeSineForward[0];
        solver.m_planeSineBackward[1] = solver.m_planeSineBackward[0];
        solver.m_planeFftForward[1] = solver.m_planeFftForward[0];
        solver.m_planeFftBackward[1] = solver.m_planeFftBackward[0];
    }

    // Row buffers: cell (x, z) of a gathered row at 2*(x + nx*z).
    const std::uint64_t rowDoubles = 2 * solver.nx * solver.nz;
    solver.m_rows.assign(static_cast<std::size_t>(solver.m_threads), nullptr);
    // The row plans are made on the first buffer but run on all of them, which needs equal
    // alignment; fftw_malloc provides it.
    for (double*& row : solver.m_rows) {
        row = static_cast<double*>(fftw_malloc(rowDoubles * sizeof(double)));
        if (row == nullptr)
            logError("Could not allocate enough memory.\n");
        std::fill(row, row + rowDoubles, 0.0);
    }
    // Only the row buffers are booked; release removes the entry when m_rows is not empty, so the
    // two must stay in step.
    MemoryTracker::instance().add(&solver, "PoissonSolver",
                                  rowDoubles * sizeof(double) * solver.m_rows.size());
    double* row = solver.m_rows[0];
    fftw_complex* crow = complexView(row);
    if (zPeriodic) {
        // Along z the input steps one row of nx cells, which is 2*nx doubles, and the output nx
        // complex slots. Mode k of column x therefore lands in slot x + nx*k, exactly over the
        // cell of plane k.
        const fftw_iodim64 dimF = {nz, 2 * nx, nx}, loopF = {nx, 2, 1};
        const fftw_iodim64 dimB = {nz, nx, 2 * nx}, loopB = {nx, 1, 2};
        solver.m_rowForward = fftw_plan_guru64_dft_r2c(1, &dimF, 1, &loopF, row, crow, flags);
        solver.m_rowBackward = fftw_plan_guru64_dft_c2r(1, &dimB, 1, &loopB, crow, row, flags);
        if (solver.m_rowForward == nullptr || solver.m_rowBackward == nullptr)
            logError("Error in poisson_init when creating the FFT plans\n");
    } else {
        const bool first = boundary[2] == 1;
        const fftw_r2r_kind forward = first ? FFTW_RODFT00 : FFTW_RODFT10;
        const fftw_r2r_kind backward = first ? FFTW_RODFT00 : FFTW_RODFT01;
        const fftw_iodim64 dim = {nz, 2 * nx, 2 * nx};
        // Complex slots after a periodic x or y: both parts take the sine.
        const fftw_iodim64 loops[2] = {{nx, 2, 2}, {2, 1, 1}};
        // Without a periodic x or y the data are still real here, and only the first double of
        // each cell is transformed.
        const int loopRank = periodicCount > 0 ? 2 : 1;
        solver.m_rowForward = fftw_plan_guru64_r2r(1, &dim, loopRank, loops, row, row, &forward, flags);
        solver.m_rowBackward = fftw_plan_guru64_r2r(1, &dim, loopRank, loops, row, row, &backward, flags);
        if (solver.m_rowForward == nullptr || solver.m_rowBackward == nullptr)
            logError("Error in poisson_init when creating the sine transform plans\n");
    }

    // The real-to-complex layout halves the last periodic axis (order x, y, z).
    std::array<std::uint64_t, 3> count = n;
    for (int axis = 2; axis >= 0; --axis) {
        if (boundary[axis] == 0) {
            // Modes m and n - m of a real field are conjugates, so n/2 + 1 of them hold
            // everything: 64 points keep 33 and 5 keep 3. Only the first periodic axis met from z
            // downwards is shortened.
            count[axis] = n[axis] / 2 + 1;
            break;
        }
    }
    solver.countX = static_cast<std::int32_t>(count[0]);
    solver.countY = static_cast<std::int32_t>(count[1]);
    solver.countZ = static_cast<std::int32_t>(count[2]);

    // Product of the logical lengths, the factor a full round trip leaves behind, times the
    // caller's scale. Each length is converted before multiplying, so the product cannot wrap as
    // an integer.
    solver.norm = static_cast<double>(length[0]) * scale * static_cast<double>(length[1])
                  * static_cast<double>(length[2]);
    Vector* lists[3] = {&solver.m_eigenX, &solver.m_eigenY, &solver.m_eigenZ};
    for (int axis = 0; axis < 3; ++axis) {
        Vector& list = *lists[axis];
        list.resize(count[axis]);
        const double h = spacing[axis];
        const double dLength = static_cast<double>(length[axis]);
        for (std::uint64_t p = 0; p < count[axis]; ++p) {
            // Eigenvalue of the second difference for mode m, 2*(cos(2*pi*m/L) - 1)/h^2, times
            // norm. For h = 1, a periodic axis of 4 cells gives 0, -2, -4 for m = 0, 1, 2, and a
            // code 3 axis of 2 cells (L = 4) gives -2, -4. On a periodic axis kept at full length,
            // modes above n/2 need no negative index, because the cosine is the same for m and n -
            // m.
            const double m = static_cast<double>(p + shift[axis]);
            *list.at(p) = (std::cos(6.283185307179586 * m / dLength) - 1.0) * (2.0 / (h * h))
                          * solver.norm;
        }
    }
    // The zero mode exists only with every axis periodic; it keeps the mean
    // and loses just the transform scale.
    solver.m_zeroMode = true;
    // The first sine axis found decides: its lowest eigenvalue is negative, which clears the flag
    // unless the value has rounded to exactly zero.
    for (int axis = 0; axis < 3; ++axis) {
        if (shift[axis] != 0) {
            solver.m_zeroMode = lists[axis]->data()[0] == 0.0;
            break;
        }
    }
    return 0;
}

void PoissonSolver::solve(double* buffer)
{
    const auto inx = static_cast<std::int64_t>(nx);
    const auto iny = static_cast<std::int64_t>(ny);
    const auto inz = static_cast<std::int64_t>(nz);
    const std::uint64_t planeDoubles = 2 * nx * ny;
    const std::uint64_t rowDoubles = 2 * nx; // one row of one plane
    const int team = m_threads;
    // The real-to-complex step has to run while the data are still real, so the axis it uses sets
    // the order of the whole solve: along z if z is periodic, otherwise inside the x-y planes.
    const bool zPeriodic = zShift == 0;
    const double* eX = m_eigenX.data();
    const double* eY = m_eigenY.data();
    const double* eZ = m_eigenZ.data();
    auto planeOf = [&](std::int64_t p) { return buffer + static_cast<std::uint64_t>(p) * planeDoubles; };
    // Follows the alternation of alignments set up in poisson_init; with one variant the index is
    // 0 for each plane.
    auto variant = [&](std::int64_t p) { return static_cast<int>(p % m_planeVariants); };
    // Each thread gathers into its own buffer. m_rows holds one per member of the team, so the
    // thread number stays in range.
    auto ownRow = [&]() { return m_rows[static_cast<std::size_t>(team > 1 ? omp_get_thread_num() : 0)]; };
    // Copies planes [0, count) of row y between the buffer and a gathered row.
    auto gather = [&](double* row, std::int64_t y, std::int64_t count) {
        // Both doubles of each cell are copied. With nx = 4 and ny = 3, row y = 2 of plane 1
        // starts at double 24 + 16 = 40 of the buffer and goes to double 8 of the gathered row.
        for (std::int64_t p = 0; p < count; ++p)
            std::copy_n(planeOf(p) + static_cast<std::uint64_t>(y) * rowDoubles, rowDoubles,
                        row + static_cast<std::uint64_t>(p) * rowDoubles);
    };
    auto scatter = [&](const double* row, std::int64_t y, std::int64_t count) {
        for (std::int64_t p = 0; p < count; ++p)
            std::copy_n(row + static_cast<std::uint64_t>(p) * rowDoubles, rowDoubles,
                        planeOf(p) + static_cast<std::uint64_t>(y) * rowDoubles);
    };

    if (zPeriodic) {
        // Sines in the plane, real-to-complex along z, then per spectral
        // plane the x-y transform, the division and its inverse while the
        // plane is in cache; back along z, and the inverse sines.
        const std::int64_t spectralPlanes = countZ;
        // z is periodic here, so a positive sineRank means a sine on x or y. These run before the
        // z step, while a cell holds one real number; afterwards both parts would need the
        // transform.
        if (sineRank > 0) {
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
            for (std::int64_t p = 0; p < inz; ++p)
                fftw_execute_r2r(m_planeSineForward[variant(p)], planeOf(p), planeOf(p));
        }
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
        // An iteration touches only row y of the planes, so the threads do not overlap.
        for (std::int64_t y = 0; y < iny; ++y) {
            double* row = ownRow();
            gather(row, y, inz);
            fftw_execute_dft_r2c(m_rowForward, row, complexView(row));
            // Only the countZ spectral planes are written back. With nz = 64, planes 33 to 63 keep
            // stale data until the backward pass writes all 64 again.
            scatter(row, y, spectralPlanes);
        }
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
        for (std::int64_t p = 0; p < spectralPlanes; ++p) {
            double* plane = planeOf(p);
            // z already accounts for one periodic axis, so the plane has complex work only when
            // fftRank is above 1.
            if (fftRank > 1)
                fftw_execute_dft(m_planeFftForward[variant(p)], complexView(plane), complexView(plane));
            // A plane holds a single z mode, so eZ + p with a count of 1 supplies its one z
            // eigenvalue.
            kernels::divideSlots(plane, inx, iny, eX, countX, eY, countY, eZ + p, 1);
            // The three eigenvalues of this mode add up to zero. Taking off just norm is right
            // only as long as divideSlots leaves such a slot undivided.
            if (m_zeroMode && p == 0) {
                plane[0] /= norm;
                plane[1] /= norm;
            }
            if (fftRank > 1)
                fftw_execute_dft(m_planeFftBackward[variant(p)], complexView(plane), complexView(plane));
        }
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
        for (std::int64_t y = 0; y < iny; ++y) {
            double* row = ownRow();
            gather(row, y, spectralPlanes);
            // The real output goes to the first double of each cell; the second keeps leftovers of
            // the spectrum and is no part of the result.
            fftw_execute_dft_c2r(m_rowBackward, complexView(row), row);
            scatter(row, y, inz);
        }
        if (sineRank > 0) {
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
            for (std::int64_t p = 0; p < inz; ++p)
                fftw_execute_r2r(m_planeSineBackward[variant(p)], planeOf(p), planeOf(p));
        }
        return;
    }

    // z sine: the whole x-y transform per plane, then per gathered row the
    // z sine, the division and its inverse, then the inverse per plane.
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (std::int64_t p = 0; p < inz; ++p) {
        double* plane = planeOf(p);
        // sineRank also counts z in this branch, so a null plan is what shows that neither x nor y
        // has a sine.
        if (m_planeSineForward[0] != nullptr)
            fftw_execute_r2r(m_planeSineForward[variant(p)], plane, plane);
        if (fftRank > 0)
            fftw_execute_dft_r2c(m_planeFftForward[variant(p)], plane, complexView(plane));
    }
    // When y is the halved axis, rows from countY on hold no modes and are skipped; the inverse
    // plane transform fills them again.
    const std::int64_t spectralRows = countY;
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (std::int64_t y = 0; y < spectralRows; ++y) {
        double* row = ownRow();
        gather(row, y, inz);
        fftw_execute_r2r(m_rowForward, row, row);
        // The gathered row is passed as a grid one cell deep in y, with eY + y as its single y
        // eigenvalue. countX is shorter than nx when x is the halved axis.
        kernels::divideSlots(row, inx, 1, eX, countX, eY + y, 1, eZ, countZ);
        if (m_zeroMode && y == 0) {
            row[0] /= norm;
            row[1] /= norm;
        }
        fftw_execute_r2r(m_rowBackward, row, row);
        scatter(row, y, inz);
    }
#pragma omp parallel for schedule(static) num_threads(team) if (team > 1)
    for (std::int64_t p = 0; p < inz; ++p) {
        double* plane = planeOf(p);
        // Undoes the forward steps in reverse order: the complex transform first, so that the
        // sines again find real data.
        if (fftRank > 0)
            fftw_execute_dft_c2r(m_planeFftBackward[variant(p)], complexView(plane), plane);
        if (m_planeSineBackward[0] != nullptr)
            fftw_execute_r2r(m_planeSineBackward[variant(p)], plane, plane);
    }
}

void PoissonSolver::release()
{
    m_eigenX.resize(0);
    m_eigenY.resize(0);
    m_eigenZ.resize(0);
    // Has to run before m_planeVariants is reset below, since the count tells owned plans from
    // aliases.
    for (int v = 0; v < m_planeVariants; ++v) {
        for (fftw_plan* plan : {&m_planeSineForward[v], &m_planeSineBackward[v],
                                &m_planeFftForward[v], &m_planeFftBackward[v]}) {
            if (*plan != nullptr)
                fftw_destroy_plan(*plan);
        }
    }
    // Clears the aliases too, so a second call finds nothing to destroy and solve's null tests
    // hold after a new set-up.
    for (fftw_plan* plan : {&m_planeSineForward[0], &m_planeSineBackward[0], &m_planeFftForward[0],
                            &m_planeFftBackward[0], &m_planeSineForward[1], &m_planeSineBackward[1],
                            &m_planeFftForward[1], &m_planeFftBackward[1]})
        *plan = nullptr;
    for (fftw_plan* plan : {&m_rowForward, &m_rowBackward}) {
        if (*plan != nullptr)
            fftw_destroy_plan(*plan);
        *plan = nullptr;
    }
    m_planeVariants = 1;
    for (double* row : m_rows)
        fftw_free(row);
    if (!m_rows.empty())
        MemoryTracker::instance().remove(this);
    m_rows.clear();
    // Comes after the plans are gone, and the flag keeps a second call from giving the threads
    // back twice.
    if (m_threadsAcquired)
        FftwThreads::release();
    m_threadsAcquired = false;
}

} // namespace tessaro::pdesolver
