/*
 * Applies the scaled strain operator to the coefficients of two frequencies, in one AVX2 pass
 * where the processor allows it and otherwise by two calls of the scalar routine. Both routes
 * overwrite the caller's six complex values per frequency. The vector route keeps the scalar order
 * of operations, so regrouping a sum or product there can change the last bits and make results
 * depend on the processor.
 */
#include "tools/fftsolver/kernels/BasicOperatorLanes.h"

#include "tools/fftsolver/kernels/GreenOperators.h"

#include <immintrin.h>

#include <complex>

namespace tessaro::fft {

namespace {

// Lambdas do not take their function's target: helpers of their own.
#define TESSARO_AVX2 __attribute__((target("avx2"), always_inline)) inline
TESSARO_AVX2 __m256d spread(__m128d v)
{
    // The selector 0x50 picks lanes 0, 0, 1, 1, so (a, b) becomes (a, a, b, b). The upper half
    // left undefined by the cast is not read.
    return _mm256_permute4x64_pd(_mm256_castpd128_pd256(v), 0x50);
}
TESSARO_AVX2 __m256d mul(__m256d p, __m256d q) { return _mm256_mul_pd(p, q); }
TESSARO_AVX2 __m256d add(__m256d p, __m256d q) { return _mm256_add_pd(p, q); }
TESSARO_AVX2 __m256d sub(__m256d p, __m256d q) { return _mm256_sub_pd(p, q); }
#undef TESSARO_AVX2

// Lanes: real and imaginary parts of the first frequency, then of the
// second. "avx2" without "fma": no product is contracted.
__attribute__((target("avx2"))) void pairLanes(const GreenConstants& reference, const double x[2], double y,
                                               double z, double scale, double* first, double* second)
{
    // All twelve inputs are loaded before any output is stored, which makes the in-place update
    // possible.
    __m256d t[6];
    for (int m = 0; m < 6; ++m)
        t[m] = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(first + 2 * m)),
                                    _mm_loadu_pd(second + 2 * m), 1);
    // The per-frequency scalars of the scalar form, two at a time.
    const __m128d xs = _mm_loadu_pd(x);
    const __m128d yy = _mm_set1_pd(y * y), zz = _mm_set1_pd(z * z);
    const __m128d xi2 = _mm_add_pd(_mm_add_pd(_mm_mul_pd(xs, xs), yy), zz);
    // A zero wave vector would divide by zero here, hence the precondition on the caller.
    const __m128d inverse = _mm_div_pd(_mm_set1_pd(1.0), xi2);
    const __m128d a2 = _mm_mul_pd(_mm_set1_pd(2.0 * reference.quarterInverseMu()), inverse);
    const __m128d b2 = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(reference.basicCoupling()), inverse), inverse);
    // Each frequency's scalar on both of its lanes.
    const __m256d X = spread(xs), Y = _mm256_set1_pd(y), Z = _mm256_set1_pd(z);
    const __m256d A = spread(a2), B = spread(b2);
    // The symmetric tensor times the wave vector; components run xx, yy, zz, yz, xz, xy, so row x
    // takes t[0], t[5], t[4].
    const __m256d tx = add(add(mul(t[0], X), mul(t[5], Y)), mul(t[4], Z));
    const __m256d ty = add(add(mul(t[5], X), mul(t[1], Y)), mul(t[3], Z));
    const __m256d tz = add(add(mul(t[4], X), mul(t[3], Y)), mul(t[2], Z));
    const __m256d s = add(add(mul(X, tx), mul(Y, ty)), mul(Z, tz));
    const __m256d bx = mul(B, X), by = mul(B, Y);
    // Flipping the sign bit through -0.0 negates exactly, zeros included.
    const __m256d negative = _mm256_set1_pd(-0.0), minusTwo = _mm256_set1_pd(-2.0);
    const __m256d scaled = _mm256_set1_pd(scale);
    __m256d o[6];
    // With wave vector (1, 0, 0) and t[0] = 1 alone, tx = s = 1 and o[0] = -(2A - B). X·tx is
    // added to itself because both indices of a diagonal component coincide.
    o[0] = _mm256_xor_pd(sub(mul(A, add(mul(X, tx), mul(X, tx))), mul(mul(bx, X), s)), negative);
    o[1] = _mm256_xor_pd(sub(mul(A, add(mul(Y, ty), mul(Y, ty))), mul(mul(by, Y), s)), negative);
    o[2] = _mm256_xor_pd(sub(mul(A, add(mul(Z, tz), mul(Z, tz))), mul(mul(mul(B, Z), Z), s)), negative);
    // Shear components carry an extra factor of two. With the same wave vector and t[5] = 1 alone,
    // ty = 1 and o[5] = -2A.
    o[3] = mul(minusTwo, sub(mul(A, add(mul(Z, ty), mul(Y, tz))), mul(mul(by, Z), s)));
    o[4] = mul(minusTwo, sub(mul(A, add(mul(Z, tx), mul(X, tz))), mul(mul(bx, Z), s)));
    o[5] = mul(minusTwo, sub(mul(A, add(mul(Y, tx), mul(X, ty))), mul(mul(bx, Y), s)));
    for (int m = 0; m < 6; ++m) {
        const __m256d v = mul(o[m], scaled);
        _mm_storeu_pd(first + 2 * m, _mm256_castpd256_pd128(v));
        _mm_storeu_pd(second + 2 * m, _mm256_extractf128_pd(v, 1));
    }
}

}  // namespace

bool basicStrainLanesAvailable()
{
    // The processor is asked once; later calls reuse the stored answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void basicStrainOperatorScaled(const GreenConstants& reference, const double xi[3], double scale, double* values)
{
    auto* v = reinterpret_cast<std::complex<double>*>(values);
    specializedGreenOperator(reference, xi, v);
    for (int m = 0; m < 6; ++m)
        v[m] *= scale;
}

void basicStrainOperatorPair(const GreenConstants& reference, const double x[2], double y, double z, double scale,
                             double* first, double* second)
{
    // This test must come before pairLanes, whose instructions fault on a processor without AVX2.
    if (basicStrainLanesAvailable()) {
        pairLanes(reference, x, y, z, scale, first, second);
        return;
    }
    const double a[3] = {x[0], y, z}, b[3] = {x[1], y, z};
    basicStrainOperatorScaled(reference, a, scale, first);
    basicStrainOperatorScaled(reference, b, scale, second);
}

}  // namespace tessaro::fft
