/*
 * Updates solver vectors in place and adds weighted sums of squares to a running total, four
 * doubles or four voxels at a time where AVX2 is present. Each helper handles whole groups of four
 * and returns the index it reached. The scalar loop of the public function goes on from there, or
 * from 0 without AVX2, so it is both tail and fallback. Both sides follow the same order of
 * operations, because another grouping would round differently.
 */
#include "tools/fftsolver/kernels/ProductLanes.h"

#include <immintrin.h>

namespace tessaro::fft {

namespace {

// Inlined into callers built for the same target, so the 256-bit values never cross a real call;
// undefined again after the two helpers that use it.
#define TESSARO_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Components m and m + 1 of four voxels six values apart, one register each.
TESSARO_AVX2 void componentPair(const double* p, int m, __m256d& first, __m256d& second)
{
    // Register a takes voxels 0 and 2, b takes voxels 1 and 3, because unpacking works within each
    // 128-bit half. For m = 0 the low unpack then gives p[0], p[6], p[12], p[18], which is voxel
    // order.
    const __m256d a = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + m)), _mm_loadu_pd(p + 12 + m), 1);
    const __m256d b = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + 6 + m)), _mm_loadu_pd(p + 18 + m), 1);
    first = _mm256_unpacklo_pd(a, b);
    second = _mm256_unpackhi_pd(a, b);
}

// s += the four lanes in voxel order.
TESSARO_AVX2 double addLanes(double s, __m256d v)
{
    const __m128d low = _mm256_castpd256_pd128(v), high = _mm256_extractf128_pd(v, 1);
    // Four separate additions instead of a horizontal one, since the scalar tail also adds one
    // voxel at a time to s.
    s += _mm_cvtsd_f64(low);
    s += _mm_cvtsd_f64(_mm_unpackhi_pd(low, low));
    s += _mm_cvtsd_f64(high);
    s += _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    return s;
}

#undef TESSARO_AVX2

// "avx2" without "fma": no product is contracted.
__attribute__((target("avx2"))) std::uint64_t residualLanes(double* r, const double* w, double alpha,
                                                            std::uint64_t n)
{
    const __m256d a = _mm256_set1_pd(alpha);
    std::uint64_t e = 0;
    // With n = 10 this covers elements 0 to 7 and returns 8, leaving two for the caller's loop.
    for (; e + 4 <= n; e += 4)
        _mm256_storeu_pd(r + e, _mm256_add_pd(_mm256_mul_pd(a, _mm256_loadu_pd(w + e)), _mm256_loadu_pd(r + e)));
    return e;
}

__attribute__((target("avx2"))) std::uint64_t iterateLanes(double* x, double* p, const double* r, double alpha,
                                                           double beta, std::uint64_t n)
{
    const __m256d a = _mm256_set1_pd(alpha), b = _mm256_set1_pd(beta), minusOne = _mm256_set1_pd(-1.0);
    std::uint64_t e = 0;
    for (; e + 4 <= n; e += 4) {
        // The old direction is loaded once before p is overwritten, as both the x step and the p
        // step need it.
        const __m256d pe = _mm256_loadu_pd(p + e);
        _mm256_storeu_pd(x + e, _mm256_add_pd(_mm256_mul_pd(a, pe), _mm256_loadu_pd(x + e)));
        _mm256_storeu_pd(p + e, _mm256_add_pd(_mm256_mul_pd(b, pe), _mm256_mul_pd(minusOne, _mm256_loadu_pd(r + e))));
    }
    return e;
}

__attribute__((target("avx2"))) std::uint64_t directionLanes(double* p, const double* r, double beta,
                                                             std::uint64_t n)
{
    const __m256d b = _mm256_set1_pd(beta), minusOne = _mm256_set1_pd(-1.0);
    std::uint64_t e = 0;
    for (; e + 4 <= n; e += 4)
        _mm256_storeu_pd(p + e, _mm256_add_pd(_mm256_mul_pd(b, _mm256_loadu_pd(p + e)),
                                              _mm256_mul_pd(minusOne, _mm256_loadu_pd(r + e))));
    return e;
}

// Sums the six squares of each voxel from zero in component order, one voxel a lane, then applies
// the weight. The total s is passed by reference so that the caller's tail continues the same
// chain of additions.
__attribute__((target("avx2"))) std::uint64_t normLanes(const double* x, std::uint64_t voxels, double weight,
                                                        double& s)
{
    const __m256d w = _mm256_set1_pd(weight);
    std::uint64_t k = 0;
    for (; k + 4 <= voxels; k += 4, x += 24) {
        __m256d xs[6];
        for (int m = 0; m < 6; m += 2)
            componentPair(x, m, xs[m], xs[m + 1]);
        __m256d t = _mm256_setzero_pd();
        for (int m = 0; m < 6; ++m)
            t = _mm256_add_pd(t, _mm256_mul_pd(xs[m], xs[m]));
        s = addLanes(s, _mm256_mul_pd(w, t));
    }
    return k;
}

// Keeps four running sums, lane j taking the voxels whose index is j modulo 4, so no addition
// waits on the voxel before it. The sums are loaded at the start and stored at the end, letting
// the scalar tail add to the same four.
__attribute__((target("avx2"))) std::uint64_t squaresLanes(const double* x, std::uint64_t voxels, double weight,
                                                           double* sums)
{
    const __m256d w = _mm256_set1_pd(weight);
    __m256d lanes = _mm256_loadu_pd(sums);
    std::uint64_t k = 0;
    for (; k + 4 <= voxels; k += 4, x += 24) {
        __m256d xs[6];
        for (int m = 0; m < 6; m += 2)
            componentPair(x, m, xs[m], xs[m + 1]);
        const __m256d p01 = _mm256_add_pd(_mm256_mul_pd(xs[0], xs[0]), _mm256_mul_pd(xs[1], xs[1]));
        const __m256d p23 = _mm256_add_pd(_mm256_mul_pd(xs[2], xs[2]), _mm256_mul_pd(xs[3], xs[3]));
        const __m256d p45 = _mm256_add_pd(_mm256_mul_pd(xs[4], xs[4]), _mm256_mul_pd(xs[5], xs[5]));
        // The squares are added in pairs, (01 + 23) + 45, the grouping the scalar tail repeats.
        lanes = _mm256_add_pd(lanes, _mm256_mul_pd(w, _mm256_add_pd(_mm256_add_pd(p01, p23), p45)));
    }
    _mm256_storeu_pd(sums, lanes);
    return k;
}

}  // namespace

bool productLanesAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void residualUpdateLanes(double* r, const double* w, double alpha, std::uint64_t n)
{
    std::uint64_t e = productLanesAvailable() ? residualLanes(r, w, alpha, n) : 0;
    for (; e < n; ++e)
        r[e] = alpha * w[e] + r[e];
}

void iterateUpdateLanes(double* x, double* p, const double* r, double alpha, double beta, std::uint64_t n)
{
    std::uint64_t e = productLanesAvailable() ? iterateLanes(x, p, r, alpha, beta, n) : 0;
    for (; e < n; ++e) {
        // x must be updated first, because the next line replaces the p[e] it uses.
        x[e] = alpha * p[e] + x[e];
        p[e] = beta * p[e] + -1.0 * r[e];
    }
}

// The residual's form: x = alpha p + x.
void solutionUpdateLanes(double* x, const double* p, double alpha, std::uint64_t n)
{
    residualUpdateLanes(x, p, alpha, n);
}

void directionUpdateLanes(double* p, const double* r, double beta, std::uint64_t n)
{
    std::uint64_t e = productLanesAvailable() ? directionLanes(p, r, beta, n) : 0;
    for (; e < n; ++e)
        p[e] = beta * p[e] + -1.0 * r[e];
}

void addRowNormLanes(const double* x, std::uint64_t voxels, double weight, double& s)
{
    const std::uint64_t done = productLanesAvailable() ? normLanes(x, voxels, weight, s) : 0;
    // Skips the finished voxels, six values each; the helper moved only its own copy of the
    // pointer.
    x += 6 * done;
    for (std::uint64_t k = done; k < voxels; ++k, x += 6) {
        double t = 0.0;
        for (int m = 0; m < 6; ++m)
            t += x[m] * x[m];
        s += weight * t;
    }
}

void addRowSquaresLanes(const double* x, std::uint64_t voxels, double weight, double& s)
{
    double lanes[4] = {0.0, 0.0, 0.0, 0.0};
    const std::uint64_t done = productLanesAvailable() ? squaresLanes(x, voxels, weight, lanes) : 0;
    x += 6 * done;
    for (std::uint64_t n = done; n < voxels; ++n, x += 6) {
        const double point = (x[0] * x[0] + x[1] * x[1]) + (x[2] * x[2] + x[3] * x[3]) + (x[4] * x[4] + x[5] * x[5]);
        // Continues the lane pattern of the helper: with 6 voxels it does 0 to 3, and voxels 4 and
        // 5 go to lanes 0 and 1. Without AVX2 the same voxels reach the same lanes from n = 0.
        lanes[n % 4] += weight * point;
    }
    // The row enters s as one addition, so cutting a row into two calls can change the last bits,
    // and so can swapping this function with the voxel-by-voxel norm above.
    s += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

}  // namespace tessaro::fft
