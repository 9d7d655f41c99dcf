#include "tools/pdesolver/solvers/FFTVolume.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/SystemInfo.h"
#include "tools/pdesolver/MemoryTracker.h"
#include "tools/pdesolver/TimerScope.h"
#include "tools/pdesolver/Vector.h"
#include "tools/pdesolver/solvers/FftwThreads.h"
#include "tools/pdesolver/solvers/SpectralKernels.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include <omp.h>

namespace tessaro::pdesolver {

namespace {

double theta(double k, double n)
{
    return 2.0 * std::numbers::pi * k / n;
}

std::uint64_t evenPlusTwo(std::uint64_t n)
{
    return (n & ~std::uint64_t(1)) + 2;
}

// Byte count of `count` doubles, saturated so that an absurd size still gives
// a failing request rather than a wrapped small one.
std::uint64_t doubleBytes(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    std::uint64_t n = 0;
    if (__builtin_mul_overflow(a, b, &n) || __builtin_mul_overflow(n, c, &n)
        || __builtin_mul_overflow(n, std::uint64_t(sizeof(double)), &n))
        return UINT64_MAX;
    return n;
}

double* allocateDoubles(std::uint64_t bytes)
{
    if (bytes == UINT64_MAX || bytes > SIZE_MAX)
        return nullptr;
    return static_cast<double*>(fftw_malloc(static_cast<std::size_t>(bytes)));
}

constexpr std::uint64_t hugePage = std::uint64_t(1) << 21;

// The volume on huge pages where the system grants them: the row pass reads
// every plane's part of a row and the operators' face loops reach a plane
// away, each a new small page, and the translation misses then cost more
// than the copies. Released with std::free.
double* allocateVolume(std::uint64_t bytes)
{
    if (bytes == UINT64_MAX || bytes > SIZE_MAX - hugePage)
        return nullptr;
    const std::uint64_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* p = std::aligned_alloc(static_cast<std::size_t>(hugePage), static_cast<std::size_t>(rounded));
    if (p != nullptr)
        adviseHugePages(p, static_cast<std::size_t>(rounded));
    return static_cast<double*>(p);
}

fftw_complex* complexView(double* p)
{
    return reinterpret_cast<fftw_complex*>(p);
}

void requirePlan(fftw_plan plan)
{
    if (plan == nullptr)
        logError("FFTVolume: the FFT library could not create a transform plan!\n");
}

// The algorithm of a plan of howMany transforms, as the library prints it,
// without the count: the loop over the transforms taken off, or the count
// of a codelet that does them all in one. Empty when the count is not where
// either form puts it, so that no two such plans ever compare equal.
std::string algorithmOf(fftw_plan plan, int howMany)
{
    if (plan == nullptr)
        return {};
    char* printed = fftw_sprint_plan(plan);
    if (printed == nullptr)
        return {};
    std::string text;
    for (const char* p = printed; *p != '\0'; ++p) {
        const bool space = *p == ' ' || *p == '\n' || *p == '\t';
        if (!space)
            text += *p;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    }
    std::free(printed);
    const std::string count = "-x" + std::to_string(howMany);
    const std::string loop = "(dft-vrank>=1" + count + "/";
    const std::size_t headEnd = text.find(' ');
    if (text.rfind(loop, 0) == 0 && headEnd != std::string::npos && text.back() == ')')
        return text.substr(headEnd + 1, text.size() - headEnd - 2);
    const std::string head = text.substr(0, headEnd);
    if (head.size() > count.size() && head.compare(head.size() - count.size(), count.size(), count) == 0)
        return head.substr(0, head.size() - count.size()) + "-x*"
               + (headEnd == std::string::npos ? std::string() : text.substr(headEnd));
    return {};
}

} // namespace

FFTVolume::FFTVolume(const std::array<std::uint64_t, 3>& dims,
                     const std::array<double, 3>& spacing, bool estimate,
                     const std::array<std::int32_t, 3>& kinds, unsigned threadCount)
    : nx(dims[0]), ny(dims[1]), nz(dims[2]), hx(spacing[0]), hy(spacing[1]), hz(spacing[2]),
      kindX(kinds[0]), kindY(kinds[1]), kindZ(kinds[2]),
      planFlags(estimate ? FFTW_ESTIMATE : FFTW_MEASURE), threads(threadCount)
{
    if (nx == 0 || ny == 0 || nz == 0)
        logError("FFTVolume: empty grid %lu x %lu x %lu!\n", static_cast<unsigned long>(nx),
                 static_cast<unsigned long>(ny), static_cast<unsigned long>(nz));
    // One sine axis at most: the layouts of the half spectrum below assume
    // that every other axis is periodic.
    const auto valid = [](std::int32_t kind) { return kind >= 0 && kind <= 2; };
    if (!valid(kindX) || !valid(kindY) || !valid(kindZ)
        || (kindX != 0) + (kindY != 0) + (kindZ != 0) > 1)
        logError("FFTVolume: unsupported axis kinds %d %d %d!\n", kindX, kindY, kindZ);

    auto extension = [](std::uint64_t n, std::int32_t kind) {
        return kind == 1 ? 2 * n + 2 : kind == 2 ? 2 * n : n;
    };
    Nx = extension(nx, kindX);
    Ny = extension(ny, kindY);
    Nz = extension(nz, kindZ);
    slabSize = nx * ny;
    cellCount = slabSize * nz;
    px = evenPlusTwo(nx);
    py = evenPlusTwo(ny);
    pz = nz;
    offX = kindX != 0 ? 1 : 0;
    offY = kindY != 0 ? 1 : 0;
    offZ = kindZ != 0 ? 1 : 0;
    nonPeriodicAxes = offX + offY + offZ;
    periodicAxes = 3 - nonPeriodicAxes;

    const std::uint64_t dataBytes = doubleBytes(px, py, pz);
    data = allocateVolume(dataBytes);
    if (data == nullptr)
        logError("FFTVolume fail to allocate memory %lu!\n", static_cast<unsigned long>(dataBytes));
    // One gathered row per thread of the team: the z transforms of the rows
    // run side by side.
    if (threads == 0)
        threads = 1;
    const std::uint64_t lineBytes = doubleBytes(px, pz, 1);
    m_lines.assign(threads, nullptr);
    for (double*& own : m_lines) {
        own = allocateDoubles(lineBytes);
        if (own == nullptr)
            logError("FFTVolume fail to allocate memory %lu!\n", static_cast<unsigned long>(lineBytes));
    }
    line = m_lines[0];
    m_pairCounts = std::make_unique<std::atomic<std::int32_t>[]>(pz);
    MemoryTracker::instance().add(this, "FFTVolume", (pz * py + threads * pz) * px * 8);

    if (threads > 1) {
        if (!FftwThreads::acquire())
            logError("Error in poisson_init when calling fftw_init_threads\n");
        m_threadsAcquired = true;
        logDebug("calling fftw_init_threads\n");
    }
    createPlans();
    // Measured planning writes into the arrays; start from defined values.
    kernels::clearValues(data, static_cast<std::int64_t>(px * py * pz));
    for (double* own : m_lines)
        kernels::clearValues(own, static_cast<std::int64_t>(px * pz));
    computeEigenvalues(1.0);
}

FFTVolume::~FFTVolume()
{
    for (fftw_plan* plan : {&m_planYForward, &m_planYBackward, &m_planXForward, &m_planXBackward,
                            &m_planZForward, &m_planZBackward, &m_planXSineForward,
                            &m_planXSineBackward, &m_planZHalf[0][0], &m_planZHalf[0][1],
                            &m_planZHalf[1][0], &m_planZHalf[1][1]}) {
        if (*plan != nullptr)
            fftw_destroy_plan(*plan);
        *plan = nullptr;
    }
    for (double* own : m_lines)
        fftw_free(own);
    std::free(data);
    if (m_threadsAcquired)
        FftwThreads::release();
    MemoryTracker::instance().remove(this);
}

void FFTVolume::createPlans()
{
    // Plans take int extents and strides; per plane and per row they stay far
    // below that range for any grid that fits in memory, but check it.
    if (px * py > static_cast<std::uint64_t>(INT_MAX) || px * pz > static_cast<std::uint64_t>(INT_MAX))
        logError("FFTVolume: grid %lu x %lu x %lu is too large for the FFT plans!\n",
                 static_cast<unsigned long>(nx), static_cast<unsigned long>(ny),
                 static_cast<unsigned long>(nz));
    // Each plan transforms one plane or one gathered row and runs on one
    // thread; the team runs many of them at once (executing a plan on new
    // arrays is safe from several threads). Planning itself stays here, on
    // the owner's thread.
    FftwThreads::planWith(1);
    if (sineX()) {
        makeSinePlans();
        makeRealPlansY();
    } else {
        makeRealPlansX();
        if (sineY())
            makeSinePlansY();
    }
    makeComplexPlans();
    makeHalfRowPlans();
}

void FFTVolume::makeHalfRowPlans()
{
    const std::uint64_t columns = px / 2;
    if (sineX() || sineZ() || columns < 2)
        return;
    // An odd first half: a column stride of an even count of values (a
    // power of two at the usual sizes) maps a column's values onto a few
    // first-level cache sets.
    m_halfColumns[0] = columns / 2 - (columns / 2 % 2 == 0 ? 1 : 0);
    m_halfColumns[1] = columns - m_halfColumns[0];
    const int n = static_cast<int>(nz);
    bool same = true;
    for (int half = 0; half < 2; ++half) {
        const int width = static_cast<int>(m_halfColumns[half]);
        for (int backward = 0; backward < 2; ++backward) {
            fftw_plan& plan = m_planZHalf[half][backward];
            plan = fftw_plan_many_dft(1, &n, width, complexView(line), nullptr, width, 1, complexView(line), nullptr,
                                      width, 1, backward != 0 ? FFTW_BACKWARD : FFTW_FORWARD, planFlags);
            const std::string whole =
                algorithmOf(backward != 0 ? m_planZBackward : m_planZForward, static_cast<int>(columns));
            same = same && !whole.empty() && whole == algorithmOf(plan, width);
        }
    }
    m_halfRows = same;
}

void FFTVolume::solveHalfRow(double* half, std::uint64_t index, int part, bool forward, bool backward) const
{
    const auto width = static_cast<std::int64_t>(2 * m_halfColumns[part]);
    if (forward)
        fftw_execute_dft(m_planZHalf[part][0], complexView(half), complexView(half));
    // As solveLinePeriodic on these columns.
    kernels::divideRow(half, width, static_cast<std::int64_t>(pz), m_eigenZ.data(), m_eigenY[index],
                       m_eigenX.data() + (part == 0 ? 0 : m_halfColumns[0]));
    if (part == 0 && index == 0 && nonPeriodicAxes == 0) {
        half[0] /= norm;
        half[1] /= norm;
    }
    if (backward)
        fftw_execute_dft(m_planZHalf[part][1], complexView(half), complexView(half));
}

void FFTVolume::makeSinePlansY()
{
    // After the x real-to-complex step each double of a row is one real
    // sequence along y (real and imaginary parts alike).
    const int n = static_cast<int>(ny);
    const int columns = static_cast<int>(px);
    const int stride = static_cast<int>(px);
    const fftw_r2r_kind forward = kindY == 1 ? FFTW_RODFT00 : FFTW_RODFT10;
    const fftw_r2r_kind backward = kindY == 1 ? FFTW_RODFT00 : FFTW_RODFT01;
    m_planYForward = fftw_plan_many_r2r(1, &n, columns, data, nullptr, stride, 1, data, nullptr,
                                        stride, 1, &forward, planFlags);
    requirePlan(m_planYForward);
    m_planYBackward = fftw_plan_many_r2r(1, &n, columns, data, nullptr, stride, 1, data, nullptr,
                                         stride, 1, &backward, planFlags);
    requirePlan(m_planYBackward);
}

void FFTVolume::makeRealPlansX()
{
    const int n = static_cast<int>(nx);
    const int rows = static_cast<int>(ny);
    const int realDist = static_cast<int>(px);
    const int complexDist = static_cast<int>(px / 2);
    m_planXForward = fftw_plan_many_dft_r2c(1, &n, rows, data, nullptr, 1, realDist,
                                            complexView(data), nullptr, 1, complexDist, planFlags);
    requirePlan(m_planXForward);
    m_planXBackward = fftw_plan_many_dft_c2r(1, &n, rows, complexView(data), nullptr, 1,
                                             complexDist, data, nullptr, 1, realDist, planFlags);
    requirePlan(m_planXBackward);
}

void FFTVolume::makeSinePlans()
{
    const int n = static_cast<int>(nx);
    const int rows = static_cast<int>(ny);
    const int dist = static_cast<int>(px);
    const fftw_r2r_kind forward = kindX == 1 ? FFTW_RODFT00 : FFTW_RODFT10;
    const fftw_r2r_kind backward = kindX == 1 ? FFTW_RODFT00 : FFTW_RODFT01;
    m_planXSineForward = fftw_plan_many_r2r(1, &n, rows, data, nullptr, 1, dist, data, nullptr, 1,
                                            dist, &forward, planFlags);
    requirePlan(m_planXSineForward);
    m_planXSineBackward = fftw_plan_many_r2r(1, &n, rows, data, nullptr, 1, dist, data, nullptr,
                                             1, dist, &backward, planFlags);
    requirePlan(m_planXSineBackward);
}

void FFTVolume::makeRealPlansY()
{
    // Frequency m of column e lands at double 2*m*px + 2*e: rows 2m and 2m+1.
    // A one-row grid has only frequency 0, done without plans.
    if (ny == 1)
        return;
    const int n = static_cast<int>(ny);
    const int columns = static_cast<int>(nx);
    const int stride = static_cast<int>(px);
    m_planYForward = fftw_plan_many_dft_r2c(1, &n, columns, data, nullptr, stride, 1,
                                            complexView(data), nullptr, stride, 1, planFlags);
    requirePlan(m_planYForward);
    m_planYBackward = fftw_plan_many_dft_c2r(1, &n, columns, complexView(data), nullptr, stride,
                                             1, data, nullptr, stride, 1, planFlags);
    requirePlan(m_planYBackward);
}

void FFTVolume::makeComplexPlans()
{
    const int columns = static_cast<int>(px / 2);
    if (!sineX() && !sineY()) {
        const int n = static_cast<int>(ny);
        m_planYForward = fftw_plan_many_dft(1, &n, columns, complexView(data), nullptr, columns, 1,
                                            complexView(data), nullptr, columns, 1, FFTW_FORWARD,
                                            planFlags);
        requirePlan(m_planYForward);
        m_planYBackward = fftw_plan_many_dft(1, &n, columns, complexView(data), nullptr, columns, 1,
                                             complexView(data), nullptr, columns, 1, FFTW_BACKWARD,
                                             planFlags);
        requirePlan(m_planYBackward);
    }
    const int n = static_cast<int>(nz);
    if (sineZ()) {
        // Every double of a gathered row is one real sequence along z.
        const int reals = static_cast<int>(px);
        const fftw_r2r_kind forward = kindZ == 1 ? FFTW_RODFT00 : FFTW_RODFT10;
        const fftw_r2r_kind backward = kindZ == 1 ? FFTW_RODFT00 : FFTW_RODFT01;
        m_planZForward = fftw_plan_many_r2r(1, &n, reals, line, nullptr, reals, 1, line, nullptr,
                                            reals, 1, &forward, planFlags);
        requirePlan(m_planZForward);
        m_planZBackward = fftw_plan_many_r2r(1, &n, reals, line, nullptr, reals, 1, line, nullptr,
                                             reals, 1, &backward, planFlags);
        requirePlan(m_planZBackward);
        return;
    }
    m_planZForward = fftw_plan_many_dft(1, &n, columns, complexView(line), nullptr, columns, 1,
                                        complexView(line), nullptr, columns, 1, FFTW_FORWARD,
                                        planFlags);
    requirePlan(m_planZForward);
    m_planZBackward = fftw_plan_many_dft(1, &n, columns, complexView(line), nullptr, columns, 1,
                                         complexView(line), nullptr, columns, 1, FFTW_BACKWARD,
                                         planFlags);
    requirePlan(m_planZBackward);
}

void FFTVolume::computeEigenvalues(double scale)
{
    norm = static_cast<double>(Nx) * scale * static_cast<double>(Ny) * static_cast<double>(Nz);
    const double cx = 2.0 / (hx * hx);
    const double cy = 2.0 / (hy * hy);
    const double cz = 2.0 / (hz * hz);
    const double dNx = static_cast<double>(Nx);
    const double dNy = static_cast<double>(Ny);
    const double dNz = static_cast<double>(Nz);

    m_eigenZ.assign(nz, 0.0);
    for (std::uint64_t k = 0; k < nz; ++k)
        m_eigenZ[k] = cz * norm * (std::cos(theta(static_cast<double>(k + offZ), dNz)) - 1.0);

    m_eigenY.assign(py, 0.0);
    if (sineX()) {
        // Both rows of a pair hold the same y frequency.
        for (std::uint64_t r = 0; r < py; ++r)
            m_eigenY[r] = cy * norm * (std::cos(theta(static_cast<double>((r + offY) / 2), dNy)) - 1.0);
        m_eigenX.assign(px, 0.0);
        for (std::uint64_t k = 0; k < px; ++k)
            m_eigenX[k] = cx * norm * (std::cos(theta(static_cast<double>(k + offX), dNx)) - 1.0);
    } else {
        for (std::uint64_t r = 0; r < py; ++r)
            m_eigenY[r] = cy * norm * (std::cos(theta(static_cast<double>(r + offY), dNy)) - 1.0);
        m_eigenX.assign(px / 2, 0.0);
        for (std::uint64_t k = 0; k < px / 2; ++k)
            m_eigenX[k] = cx * norm * (std::cos(theta(static_cast<double>(k), dNx)) - 1.0);
    }
}

void FFTVolume::clear()
{
    kernels::clearValues(data, static_cast<std::int64_t>(px * py * pz));
}

void FFTVolume::clearPadding()
{
    kernels::clearPadding(data, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py),
                          static_cast<std::int64_t>(nx), static_cast<std::int64_t>(ny),
                          static_cast<std::int64_t>(pz));
}

void FFTVolume::addDivergence(const Vector& u, const Vector& v, const Vector& w, double hxIn,
                              double hyIn, double hzIn)
{
    assert(u.count() >= cellCount && v.count() >= cellCount && w.count() >= cellCount);
    kernels::addDivergence(data, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py),
                           u.data(), v.data(), w.data(), static_cast<std::int64_t>(nx),
                           static_cast<std::int64_t>(ny), static_cast<std::int64_t>(nz), hxIn,
                           hyIn, hzIn);
}

void FFTVolume::checkNaN()
{
    const std::int64_t bad = kernels::screenNonFinite(
        data, static_cast<std::int64_t>(px), static_cast<std::int64_t>(py),
        static_cast<std::int64_t>(nx), static_cast<std::int64_t>(ny), static_cast<std::int64_t>(nz));
    if (bad > 0)
        reportNaN();
}

void FFTVolume::reportNaN()
{
    logError("FFTVolume::checkNaN(): NaN found. Solver divergence detected. Try lowering "
             "relaxations or increase inflow/outflow region!\n");
}

void FFTVolume::applyPoisson(bool forward, bool backward)
{
    TimerScope timer("FFTVolume::applyPoisson()");
    transformAndDivide(forward, backward, true, nullptr);
}

void FFTVolume::solveInPlace()
{
    transformAndDivide(true, true, false, nullptr);
}

void FFTVolume::solveInPlace(const PlaneWork& work)
{
    transformAndDivide(true, true, false, &work);
}

void FFTVolume::transformAndDivide(bool forward, bool backward, bool screen, const PlaneWork* work)
{
    const std::uint64_t planeStride = px * py;
    const auto ipx = static_cast<std::int64_t>(px);
    const auto ipy = static_cast<std::int64_t>(py);
    const auto ipz = static_cast<std::int64_t>(pz);
    const auto inx = static_cast<std::int64_t>(nx);
    const auto iny = static_cast<std::int64_t>(ny);
    const auto planes = static_cast<std::int64_t>(pz);
    const int team = static_cast<int>(threads);

    // The four screenings of the volume ride on passes that hold a plane or
    // a row in cache anyway: the input per plane before its transforms, the
    // x-y spectrum as the row pass gathers it (every value the z transforms
    // read, and each gathered row is written back whole), the divided
    // spectrum as the row pass scatters it, the solution per plane. Each
    // plane and row is transformed by the same single-threaded plan whatever
    // the team size, so the result does not depend on the thread count.
    // Planes and rows go out on demand: on a shared machine a thread that
    // loses its core would otherwise hold up the team at every pass's end.
    std::int64_t badInput = 0;
#pragma omp parallel for schedule(dynamic) num_threads(team) if (team > 1) \
    reduction(+ : badInput)
    for (std::int64_t p = 0; p < planes; ++p) {
        double* slab = data + static_cast<std::uint64_t>(p) * planeStride;
        if (work != nullptr && work->fill)
            work->fill(p);
        if (screen)
            badInput += kernels::screenSerial(slab, ipx, ipy, inx, iny, 1);
        if (forward && sineX()) {
            fftw_execute_r2r(m_planXSineForward, slab, slab);
            if (ny == 1)
                kernels::spreadToPairs(slab, inx);
            else
                fftw_execute_dft_r2c(m_planYForward, slab, complexView(slab));
        } else if (forward) {
            fftw_execute_dft_r2c(m_planXForward, slab, complexView(slab));
            if (sineY())
                fftw_execute_r2r(m_planYForward, slab, slab);
            else
                fftw_execute_dft(m_planYForward, complexView(slab), complexView(slab));
        }
    }
    if (badInput > 0)
        reportNaN();

    // With a periodic x the rows y >= ny hold only padding; with a sine x the
    // y half spectrum fills all py rows. The screens cover rows y < ny, as
    // the plane screens do.
    const auto rows = static_cast<std::int64_t>(sineX() ? py : ny);
    // A volume well beyond the last-level cache is written back from the
    // row pass without first fetching its lines: none of them would still
    // be cached when the backward plane pass reads them.
    constexpr std::uint64_t streamingBytes = std::uint64_t(64) << 20;
    const bool streamRows = px * py * pz * sizeof(double) > streamingBytes;
    std::int64_t badForward = 0, badDivided = 0;
    if (!screen && splitRows && m_halfRows) {
        const std::int64_t firstOf[2] = {0, static_cast<std::int64_t>(2 * m_halfColumns[0])};
        const std::int64_t widthOf[2] = {static_cast<std::int64_t>(2 * m_halfColumns[0]),
                                         static_cast<std::int64_t>(2 * m_halfColumns[1])};
#pragma omp parallel for schedule(dynamic) num_threads(team) if (team > 1)
        for (std::int64_t task = 0; task < 2 * rows; ++task) {
            double* own = m_lines[static_cast<std::size_t>(team > 1 ? omp_get_thread_num() : 0)];
            const std::int64_t r = task / 2;
            const int part = static_cast<int>(task % 2);
            kernels::gatherRowPart(data, own, ipx, ipy, ipz, r, firstOf[part], widthOf[part]);
            solveHalfRow(own, static_cast<std::uint64_t>(r), part, forward, backward);
            kernels::scatterRowPart(data, own, ipx, ipy, ipz, r, firstOf[part], widthOf[part], streamRows);
        }
    } else
#pragma omp parallel for schedule(dynamic) num_threads(team) if (team > 1) \
    reduction(+ : badForward, badDivided)
    for (std::int64_t r = 0; r < rows; ++r) {
        double* own = m_lines[static_cast<std::size_t>(team > 1 ? omp_get_thread_num() : 0)];
        const bool screenRow = screen && r < iny;
        if (screenRow)
            badForward += kernels::gatherRowScreened(data, own, ipx, ipy, ipz, r, inx);
        else
            kernels::gatherRow(data, own, ipx, ipy, ipz, r);
        if (forward && sineZ())
            fftw_execute_r2r(m_planZForward, own, own);
        else if (forward)
            fftw_execute_dft(m_planZForward, complexView(own), complexView(own));
        if (sineX())
            solveLineSine(own, static_cast<std::uint64_t>(r));
        else
            solveLinePeriodic(own, static_cast<std::uint64_t>(r));
        if (backward && sineZ())
            fftw_execute_r2r(m_planZBackward, own, own);
        else if (backward)
            fftw_execute_dft(m_planZBackward, complexView(own), complexView(own));
        // The gathered row is plane-major with row length px: plane p's part
        // is the row's values in plane p.
        if (screenRow)
            badDivided += kernels::scatterRowScreened(data, own, ipx, ipy, ipz, r, inx, streamRows);
        else
            kernels::scatterRow(data, own, ipx, ipy, ipz, r, streamRows);
    }
    if (badForward > 0)
        reportNaN();
    if (badDivided > 0)
        reportNaN();

    auto backwardPlane = [&](std::int64_t p) -> std::int64_t {
        double* slab = data + static_cast<std::uint64_t>(p) * planeStride;
        if (backward) {
            // The row pass streamed this plane out; read it back in order
            // before the y transforms walk it column by column.
            if (streamRows)
                kernels::touchLines(slab, static_cast<std::int64_t>(planeStride));
            if (sineX()) {
                if (ny == 1)
                    kernels::gatherFromPairs(slab, inx);
                else
                    fftw_execute_dft_c2r(m_planYBackward, complexView(slab), slab);
                fftw_execute_r2r(m_planXSineBackward, slab, slab);
            } else {
                if (sineY())
                    fftw_execute_r2r(m_planYBackward, slab, slab);
                else
                    fftw_execute_dft(m_planYBackward, complexView(slab), complexView(slab));
                fftw_execute_dft_c2r(m_planXBackward, complexView(slab), slab);
            }
        }
        return screen ? kernels::screenSerial(slab, ipx, ipy, inx, iny, 1) : 0;
    };
    std::int64_t badSolution = 0;
    if (work == nullptr) {
#pragma omp parallel for schedule(dynamic) num_threads(team) if (team > 1) \
    reduction(+ : badSolution)
        for (std::int64_t p = 0; p < planes; ++p)
            badSolution += backwardPlane(p);
    } else {
        // Pair p is read by whichever thread finishes the second of its two
        // planes, while that plane is still in its cache: each finished
        // plane counts itself in its own pair and in the pair below, and
        // the count that reaches two takes the pair.
        std::atomic<std::int32_t>* counts = m_pairCounts.get();
        for (std::int64_t p = 0; p < planes; ++p)
            counts[p].store(0, std::memory_order_relaxed);
        auto finished = [&](std::int64_t pair) {
            if (counts[pair].fetch_add(1, std::memory_order_acq_rel) == 1 && work->pairSolved)
                work->pairSolved(pair);
        };
#pragma omp parallel for schedule(dynamic) num_threads(team) if (team > 1) \
    reduction(+ : badSolution)
        for (std::int64_t p = 0; p < planes; ++p) {
            badSolution += backwardPlane(p);
            if (work->solved)
                work->solved(p);
            finished(p == 0 ? planes - 1 : p - 1);
            finished(p);
        }
    }
    if (badSolution > 0)
        reportNaN();
}

void FFTVolume::solveLinePeriodic(double* row, std::uint64_t index) const
{
    kernels::divideRow(row, static_cast<std::int64_t>(px), static_cast<std::int64_t>(pz),
                       m_eigenZ.data(), m_eigenY[index], m_eigenX.data());
    // The zero frequency was left undivided; only the transform scale goes.
    // A sine axis has no zero frequency.
    if (index == 0 && nonPeriodicAxes == 0) {
        row[0] /= norm;
        row[1] /= norm;
    }
}

void FFTVolume::solveLineSine(double* row, std::uint64_t index) const
{
    // Odd rows hold the upper half of the x frequencies of their pair.
    const std::uint64_t start = (index % 2 == 1) ? px / 2 : 0;
    // The eigenvalue list is sized to the rows: running past it is a broken
    // invariant, not an input fault, so it is asserted rather than reported.
    assert(start + px / 2 <= m_eigenX.size());
    kernels::divideRow(row, static_cast<std::int64_t>(px), static_cast<std::int64_t>(pz),
                       m_eigenZ.data(), m_eigenY[index], m_eigenX.data() + start);
}

} // namespace tessaro::pdesolver
