#include "tools/pdesolver/solvers/SpectralKernels.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tessaro::pdesolver::kernels {

namespace {
// Below this many elements a parallel region costs more than the loop.
constexpr std::int64_t parallelThreshold = 4096;

// Whether any of the n values is NaN, infinite or subnormal. Read-only and
// several values a step, so that a clean row, the common case, costs one
// read: the compiler leaves the scalar screen unvectorised, and the screens
// of a Poisson solve were a quarter of its time on one thread. They stay
// bound on these compares even with the row in cache, so where the
// processor has them the 256-bit forms do four values a step
// (stokesschur_benchmark prints the solve with and without the screens).
bool anyUnusualTail(const double* row, std::int64_t x, std::int64_t n, bool unusual)
{
    for (; x < n; ++x) {
        const double a = std::fabs(row[x]);
        unusual = unusual || !(a <= DBL_MAX) || (a < DBL_MIN && a != 0.0);
    }
    return unusual;
}

#if defined(__SSE2__)
bool anyUnusualSse2(const double* row, std::int64_t n)
{
    std::int64_t x = 0;
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m128d largest = _mm_set1_pd(DBL_MAX);
    const __m128d smallest = _mm_set1_pd(DBL_MIN);
    const __m128d zero = _mm_setzero_pd();
    __m128d any = zero;
    for (; x + 2 <= n; x += 2) {
        const __m128d a = _mm_and_pd(_mm_loadu_pd(row + x), magnitude);
        const __m128d huge = _mm_cmpnle_pd(a, largest); // also true when unordered
        const __m128d tiny = _mm_and_pd(_mm_cmplt_pd(a, smallest), _mm_cmpneq_pd(a, zero));
        any = _mm_or_pd(any, _mm_or_pd(huge, tiny));
    }
    return anyUnusualTail(row, x, n, _mm_movemask_pd(any) != 0);
}

__attribute__((target("avx"))) bool anyUnusualAvx(const double* row, std::int64_t n)
{
    std::int64_t x = 0;
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d largest = _mm256_set1_pd(DBL_MAX);
    const __m256d smallest = _mm256_set1_pd(DBL_MIN);
    const __m256d zero = _mm256_setzero_pd();
    __m256d any = zero;
    for (; x + 4 <= n; x += 4) {
        const __m256d a = _mm256_and_pd(_mm256_loadu_pd(row + x), magnitude);
        const __m256d huge = _mm256_cmp_pd(a, largest, _CMP_NLE_UQ); // also true when unordered
        const __m256d tiny = _mm256_and_pd(_mm256_cmp_pd(a, smallest, _CMP_LT_OQ), _mm256_cmp_pd(a, zero, _CMP_NEQ_UQ));
        any = _mm256_or_pd(any, _mm256_or_pd(huge, tiny));
    }
    return anyUnusualTail(row, x, n, _mm256_movemask_pd(any) != 0);
}

const bool haveAvx = [] {
    __builtin_cpu_init(); // this may run before the library's own start-up code
    return __builtin_cpu_supports("avx") != 0;
}();
#endif

bool anyUnusual(const double* row, std::int64_t n)
{
#if defined(__SSE2__)
    return haveAvx ? anyUnusualAvx(row, n) : anyUnusualSse2(row, n);
#else
    return anyUnusualTail(row, 0, n, false);
#endif
}

std::int64_t screenRow(double* row, std::int64_t n)
{
    if (!anyUnusual(row, n))
        return 0;
    // |v| > DBL_MAX or unordered is NaN or infinity; 0 < |v| < DBL_MIN is
    // subnormal (signed zeros stay). A subnormal is a finite value that has
    // all but vanished, not a diverging one: it becomes 0 instead of ending
    // a converging run as diverged.
    std::int64_t bad = 0;
    for (std::int64_t x = 0; x < n; ++x) {
        const double v = row[x];
        const double a = std::fabs(v);
        bad += !(a <= DBL_MAX);
        row[x] = (a < DBL_MIN && a != 0.0) ? 0.0 : v;
    }
    return bad;
}
} // namespace

void clearValues(double* data, std::int64_t count)
{
#pragma omp parallel for schedule(static) if (count > parallelThreshold)
    for (std::int64_t i = 0; i < count; ++i)
        data[i] = 0.0;
}

void clearPadding(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                  std::int64_t ny, std::int64_t nz)
{
#pragma omp parallel for schedule(dynamic) if (px * py * nz > parallelThreshold)
    for (std::int64_t z = 0; z < nz; ++z) {
        double* plane = data + gridIndex(0, 0, z, px, py);
        for (std::int64_t y = 0; y < ny; ++y)
            for (std::int64_t x = nx; x < px; ++x)
                plane[x + px * y] = 0.0;
        for (std::int64_t i = px * ny; i < px * py; ++i)
            plane[i] = 0.0;
    }
}

void addDivergence(double* data, std::int64_t px, std::int64_t py, const double* u,
                   const double* v, const double* w, std::int64_t nx, std::int64_t ny,
                   std::int64_t nz, double hx, double hy, double hz)
{
#pragma omp parallel for collapse(2) schedule(static) if (nx * ny * nz > parallelThreshold)
    for (std::int64_t z = 0; z < nz; ++z) {
        for (std::int64_t y = 0; y < ny; ++y) {
            // Neighbour offsets across the periodic wrap, taken once per row.
            const std::int64_t yNext = (y + 1 < ny) ? nx : -nx * (ny - 1);
            const std::int64_t zNext = (z + 1 < nz) ? nx * ny : -nx * ny * (nz - 1);
            const std::int64_t rowStart = gridIndex(0, y, z, nx, ny);
            double* out = data + gridIndex(0, y, z, px, py);
            for (std::int64_t x = 0; x < nx; ++x) {
                const std::int64_t l = rowStart + x;
                const std::int64_t east = (x + 1 < nx) ? l + 1 : rowStart;
                const std::int64_t north = l + yNext;
                const std::int64_t top = l + zNext;
                out[x] += (u[east] - u[l]) / hx + (v[north] - v[l]) / hy + (w[top] - w[l]) / hz;
            }
        }
    }
}

std::int64_t screenNonFinite(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                             std::int64_t ny, std::int64_t nz)
{
    std::int64_t bad = 0;
#pragma omp parallel for collapse(2) schedule(static) reduction(+ : bad) if (nx * ny * nz > parallelThreshold)
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            bad += screenRow(data + gridIndex(0, y, z, px, py), nx);
    return bad;
}

std::int64_t screenSerial(double* data, std::int64_t px, std::int64_t py, std::int64_t nx,
                          std::int64_t ny, std::int64_t nz)
{
    std::int64_t bad = 0;
    for (std::int64_t z = 0; z < nz; ++z)
        for (std::int64_t y = 0; y < ny; ++y)
            bad += screenRow(data + gridIndex(0, y, z, px, py), nx);
    return bad;
}

namespace {

// Planes ahead whose segment of a row the row copies ask for while they copy
// the current one: each segment lies a plane away from the last, where the
// hardware's stream detection does not follow, so without the hint every
// segment starts with a full memory latency.
constexpr std::int64_t rowPrefetchPlanes = 3;

void prefetchRowSegment(const double* p, std::int64_t px, bool forWrite)
{
    for (std::int64_t i = 0; i < px; i += 8) {
        if (forWrite)
            __builtin_prefetch(p + i, 1, 3);
        else
            __builtin_prefetch(p + i, 0, 3);
    }
    if (forWrite)
        __builtin_prefetch(p + px - 1, 1, 3);
    else
        __builtin_prefetch(p + px - 1, 0, 3);
}

} // namespace

namespace {

// Copies n doubles, the cache lines wholly inside dst with streaming stores
// and the partial ones at either end (shared with the neighbouring rows)
// with plain stores.
void streamSegment(double* dst, const double* src, std::int64_t n)
{
    std::int64_t i = 0;
#if defined(__SSE2__)
    for (; i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 63) != 0; ++i)
        dst[i] = src[i];
    for (; i + 8 <= n; i += 8) {
        _mm_stream_pd(dst + i, _mm_loadu_pd(src + i));
        _mm_stream_pd(dst + i + 2, _mm_loadu_pd(src + i + 2));
        _mm_stream_pd(dst + i + 4, _mm_loadu_pd(src + i + 4));
        _mm_stream_pd(dst + i + 6, _mm_loadu_pd(src + i + 6));
    }
#endif
    for (; i < n; ++i)
        dst[i] = src[i];
}

void fenceStreams()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace

// The row copies go through memcpy: a plain element loop here is left one
// double at a time (the compiler cannot rule out overlap without a runtime
// check it does not emit at this optimisation level), which held a row pass
// at half the bandwidth of the same copies with the library's wide moves.
void gatherRowPart(const double* data, double* line, std::int64_t px, std::int64_t py, std::int64_t pz,
                   std::int64_t row, std::int64_t first, std::int64_t width)
{
    for (std::int64_t p = 0; p < pz; ++p) {
        if (p + rowPrefetchPlanes < pz)
            prefetchRowSegment(data + gridIndex(first, row, p + rowPrefetchPlanes, px, py), width, false);
        std::memcpy(line + p * width, data + gridIndex(first, row, p, px, py),
                    static_cast<std::size_t>(width) * sizeof(double));
    }
}

void scatterRowPart(double* data, const double* line, std::int64_t px, std::int64_t py, std::int64_t pz,
                    std::int64_t row, std::int64_t first, std::int64_t width, bool stream)
{
    if (stream) {
        for (std::int64_t p = 0; p < pz; ++p)
            streamSegment(data + gridIndex(first, row, p, px, py), line + p * width, width);
        fenceStreams();
        return;
    }
    for (std::int64_t p = 0; p < pz; ++p) {
        if (p + rowPrefetchPlanes < pz)
            prefetchRowSegment(data + gridIndex(first, row, p + rowPrefetchPlanes, px, py), width, true);
        std::memcpy(data + gridIndex(first, row, p, px, py), line + p * width,
                    static_cast<std::size_t>(width) * sizeof(double));
    }
}

void gatherRow(const double* data, double* line, std::int64_t px, std::int64_t py,
               std::int64_t pz, std::int64_t row)
{
    gatherRowPart(data, line, px, py, pz, row, 0, px);
}

void scatterRow(double* data, const double* line, std::int64_t px, std::int64_t py,
                std::int64_t pz, std::int64_t row, bool stream)
{
    scatterRowPart(data, line, px, py, pz, row, 0, px, stream);
}

std::int64_t gatherRowScreened(const double* data, double* line, std::int64_t px, std::int64_t py,
                               std::int64_t pz, std::int64_t row, std::int64_t nx)
{
    std::int64_t bad = 0;
    for (std::int64_t p = 0; p < pz; ++p) {
        if (p + rowPrefetchPlanes < pz)
            prefetchRowSegment(data + gridIndex(0, row, p + rowPrefetchPlanes, px, py), px, false);
        const double* src = data + gridIndex(0, row, p, px, py);
        double* dst = line + p * px;
        std::memcpy(dst, src, static_cast<std::size_t>(px) * sizeof(double));
        bad += screenRow(dst, nx);
    }
    return bad;
}

std::int64_t scatterRowScreened(double* data, double* line, std::int64_t px, std::int64_t py,
                                std::int64_t pz, std::int64_t row, std::int64_t nx, bool stream)
{
    std::int64_t bad = 0;
    for (std::int64_t p = 0; p < pz; ++p) {
        if (!stream && p + rowPrefetchPlanes < pz)
            prefetchRowSegment(data + gridIndex(0, row, p + rowPrefetchPlanes, px, py), px, true);
        double* src = line + p * px;
        bad += screenRow(src, nx);
        double* dst = data + gridIndex(0, row, p, px, py);
        if (stream) {
            streamSegment(dst, src, px);
        } else {
            std::memcpy(dst, src, static_cast<std::size_t>(px) * sizeof(double));
        }
    }
    if (stream)
        fenceStreams();
    return bad;
}

void touchLines(const double* data, std::int64_t count)
{
    // Integer reads: an add of the values would stall on every subnormal
    // among them. Four chains, so that the loads do not wait on one; the
    // empty asm keeps the reads without storing their result.
    auto bits = [data](std::int64_t i) {
        std::uint64_t b;
        std::memcpy(&b, data + i, sizeof b);
        return b;
    };
    std::uint64_t seen[4] = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        seen[0] ^= bits(i);
        seen[1] ^= bits(i + 8);
        seen[2] ^= bits(i + 16);
        seen[3] ^= bits(i + 24);
    }
    for (; i < count; i += 8)
        seen[0] ^= bits(i);
    if (count > 0)
        seen[1] ^= bits(count - 1);
    const std::uint64_t all = (seen[0] ^ seen[1]) ^ (seen[2] ^ seen[3]);
    asm volatile("" : : "r"(all));
}

void spreadToPairs(double* slab, std::int64_t n)
{
    // From the top down, so that no value is overwritten before it moves.
    for (std::int64_t e = n - 1; e >= 0; --e) {
        slab[2 * e] = slab[e];
        slab[2 * e + 1] = 0.0;
    }
}

void gatherFromPairs(double* slab, std::int64_t n)
{
    for (std::int64_t e = 0; e < n; ++e)
        slab[e] = slab[2 * e];
}

void divideRow(double* line, std::int64_t px, std::int64_t pz, const double* eigenZ,
               double eigenY, const double* eigenX)
{
    for (std::int64_t p = 0; p < pz; ++p) {
        double* pairs = line + p * px;
        std::int64_t j = 0;
#if defined(__SSE2__)
        // Two reciprocals per division instruction: the compiler leaves the
        // loop scalar, and its divisions were most of a row's time. The same
        // sum, reciprocal and products as the scalar tail, so the same bits.
        const __m128d zy = _mm_set1_pd(eigenZ[p] + eigenY);
        const __m128d one = _mm_set1_pd(1.0);
        for (; j + 4 <= px; j += 4) {
            const __m128d a = _mm_add_pd(zy, _mm_loadu_pd(eigenX + j / 2));
            const __m128d zero = _mm_cmpeq_pd(a, _mm_setzero_pd());
            const __m128d f = _mm_or_pd(_mm_and_pd(zero, one), _mm_andnot_pd(zero, _mm_div_pd(one, a)));
            _mm_storeu_pd(pairs + j, _mm_mul_pd(_mm_loadu_pd(pairs + j), _mm_unpacklo_pd(f, f)));
            _mm_storeu_pd(pairs + j + 2, _mm_mul_pd(_mm_loadu_pd(pairs + j + 2), _mm_unpackhi_pd(f, f)));
        }
#endif
        for (; j < px; j += 2) {
            const double a = eigenZ[p] + eigenY + eigenX[j / 2];
            const double factor = (a == 0.0) ? 1.0 : 1.0 / a;
            pairs[j] *= factor;
            pairs[j + 1] *= factor;
        }
    }
}

void divideSlots(double* buffer, std::int64_t nx, std::int64_t ny, const double* eigenX,
                 std::int64_t countX, const double* eigenY, std::int64_t countY,
                 const double* eigenZ, std::int64_t countZ)
{
    for (std::int64_t kz = 0; kz < countZ; ++kz) {
        for (std::int64_t ky = 0; ky < countY; ++ky) {
            double* row = buffer + 2 * gridIndex(0, ky, kz, nx, ny);
            for (std::int64_t kx = 0; kx < countX; ++kx) {
                double d = eigenX[kx] + eigenY[ky] + eigenZ[kz];
                if (d == 0.0)
                    d = 1.0;
                row[2 * kx] /= d;
                row[2 * kx + 1] /= d;
            }
        }
    }
}

} // namespace tessaro::pdesolver::kernels
