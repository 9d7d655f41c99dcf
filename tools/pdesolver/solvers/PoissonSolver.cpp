#include "tools/pdesolver/solvers/PoissonSolver.h"

#include "core/TSUtilityLib/Logger.h"
#include "tools/pdesolver/solvers/FftwThreads.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"

#include <cmath>
#include <cstddef>

namespace tessaro::pdesolver {

namespace {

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
        const std::int32_t code = boundary[axis];
        if (code != 0 && code != 1 && code != 3)
            logError("poisson_init: unknown boundary code %d on axis %d!\n", code, axis);
        if (border[2 * axis] < 0 || border[2 * axis + 1] < 0)
            logError("poisson_init: negative border on axis %d!\n", axis);
    }
    solver.nx = dims[0] + border[0] + border[1];
    solver.ny = dims[1] + border[2] + border[3];
    solver.nz = dims[2] + border[4] + border[5];
    if (solver.nx == 0 || solver.ny == 0 || solver.nz == 0)
        logError("poisson_init: empty grid %lu x %lu x %lu!\n",
                 static_cast<unsigned long>(solver.nx), static_cast<unsigned long>(solver.ny),
                 static_cast<unsigned long>(solver.nz));

    const std::array<std::uint64_t, 3> n = {solver.nx, solver.ny, solver.nz};
    const std::array<std::ptrdiff_t, 3> cellStride = {
        1, static_cast<std::ptrdiff_t>(solver.nx),
        static_cast<std::ptrdiff_t>(solver.nx * solver.ny)};
    std::array<std::uint64_t, 3> length{};
    std::array<std::int32_t, 3> shift{};

    // Guru dimensions: reals at a stride of two doubles per cell, complex
    // numbers at one per cell, so a slot overlays its cell exactly.
    fftw_iodim64 sineDims[3], fftDimsForward[3], fftDimsBackward[3];
    fftw_iodim64 sineLoops[3], fftLoopsForward[3], fftLoopsBackward[3];
    fftw_r2r_kind kindForward[3], kindBackward[3];
    int sineRank = 0, fftRank = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const auto nAxis = static_cast<std::ptrdiff_t>(n[axis]);
        const std::ptrdiff_t real = 2 * cellStride[axis];
        const std::ptrdiff_t cplx = cellStride[axis];
        if (boundary[axis] == 0) {
            length[axis] = n[axis];
            shift[axis] = 0;
            sineLoops[fftRank] = {nAxis, real, real};
            fftDimsForward[fftRank] = {nAxis, real, cplx};
            fftDimsBackward[fftRank] = {nAxis, cplx, real};
            ++fftRank;
        } else {
            const bool first = boundary[axis] == 1;
            length[axis] = first ? 2 * n[axis] + 2 : 2 * n[axis];
            shift[axis] = 1;
            kindForward[sineRank] = first ? FFTW_RODFT00 : FFTW_RODFT10;
            kindBackward[sineRank] = first ? FFTW_RODFT00 : FFTW_RODFT01;
            sineDims[sineRank] = {nAxis, real, real};
            fftLoopsForward[sineRank] = {nAxis, real, cplx};
            fftLoopsBackward[sineRank] = {nAxis, cplx, real};
            ++sineRank;
        }
    }
    solver.sineRank = sineRank;
    solver.fftRank = fftRank;
    solver.Lx = length[0];
    solver.Ly = length[1];
    solver.Lz = length[2];
    solver.xShift = shift[0];
    solver.yShift = shift[1];
    solver.zShift = shift[2];

    if (!FftwThreads::acquire())
        logError("Error in poisson_init when calling fftw_init_threads\n");
    solver.m_threadsAcquired = true;
    FftwThreads::planWith(threads);

    if (sineRank > 0) {
        solver.m_sineForward = fftw_plan_guru64_r2r(sineRank, sineDims, fftRank, sineLoops, buffer,
                                                    buffer, kindForward, planFlags);
        solver.m_sineBackward = fftw_plan_guru64_r2r(sineRank, sineDims, fftRank, sineLoops,
                                                     buffer, buffer, kindBackward, planFlags);
        if (solver.m_sineForward == nullptr || solver.m_sineBackward == nullptr)
            logError("Error in poisson_init when creating the sine transform plans\n");
    }
    if (fftRank > 0) {
        solver.m_fftForward = fftw_plan_guru64_dft_r2c(fftRank, fftDimsForward, sineRank,
                                                       fftLoopsForward, buffer,
                                                       complexView(buffer), planFlags);
        solver.m_fftBackward = fftw_plan_guru64_dft_c2r(fftRank, fftDimsBackward, sineRank,
                                                        fftLoopsBackward, complexView(buffer),
                                                        buffer, planFlags);
        if (solver.m_fftForward == nullptr || solver.m_fftBackward == nullptr)
            logError("Error in poisson_init when creating the FFT plans\n");
    }

    // The real-to-complex layout halves the last periodic axis (order x, y, z).
    std::array<std::uint64_t, 3> count = n;
    for (int axis = 2; axis >= 0; --axis) {
        if (boundary[axis] == 0) {
            count[axis] = n[axis] / 2 + 1;
            break;
        }
    }
    solver.countX = static_cast<std::int32_t>(count[0]);
    solver.countY = static_cast<std::int32_t>(count[1]);
    solver.countZ = static_cast<std::int32_t>(count[2]);

    solver.norm = static_cast<double>(length[0]) * scale * static_cast<double>(length[1])
                  * static_cast<double>(length[2]);
    Vector* lists[3] = {&solver.m_eigenX, &solver.m_eigenY, &solver.m_eigenZ};
    for (int axis = 0; axis < 3; ++axis) {
        Vector& list = *lists[axis];
        list.resize(count[axis]);
        const double h = spacing[axis];
        const double dLength = static_cast<double>(length[axis]);
        for (std::uint64_t p = 0; p < count[axis]; ++p) {
            const double m = static_cast<double>(p + shift[axis]);
            *list.at(p) = (std::cos(6.283185307179586 * m / dLength) - 1.0) * (2.0 / (h * h))
                          * solver.norm;
        }
    }
    return 0;
}

void PoissonSolver::solve(double* buffer)
{
    if (sineRank > 0)
        fftw_execute_r2r(m_sineForward, buffer, buffer);
    if (fftRank > 0)
        fftw_execute_dft_r2c(m_fftForward, buffer, complexView(buffer));

    kernels::divideSlots(buffer, static_cast<std::int64_t>(nx), static_cast<std::int64_t>(ny),
                         m_eigenX.data(), countX, m_eigenY.data(), countY, m_eigenZ.data(), countZ);
    // The zero mode exists only with every axis periodic; it keeps the mean
    // and loses just the transform scale.
    bool zeroMode = true;
    const Vector* lists[3] = {&m_eigenX, &m_eigenY, &m_eigenZ};
    const std::int32_t shifts[3] = {xShift, yShift, zShift};
    for (int axis = 0; axis < 3; ++axis) {
        if (shifts[axis] != 0) {
            zeroMode = lists[axis]->data()[0] == 0.0;
            break;
        }
    }
    if (zeroMode) {
        buffer[0] /= norm;
        buffer[1] /= norm;
    }

    if (fftRank > 0)
        fftw_execute_dft_c2r(m_fftBackward, complexView(buffer), buffer);
    if (sineRank > 0)
        fftw_execute_r2r(m_sineBackward, buffer, buffer);
}

void PoissonSolver::release()
{
    m_eigenX.resize(0);
    m_eigenY.resize(0);
    m_eigenZ.resize(0);
    for (fftw_plan* plan : {&m_sineForward, &m_sineBackward, &m_fftForward, &m_fftBackward}) {
        if (*plan != nullptr)
            fftw_destroy_plan(*plan);
        *plan = nullptr;
    }
    if (m_threadsAcquired)
        FftwThreads::release();
    m_threadsAcquired = false;
}

} // namespace tessaro::pdesolver
