/*
 * Works out, for one row of voxels with six strain values each, the product of the stiffness
 * chosen by the voxel's colour and the strain, less the product of a reference medium given by
 * lambda0 and mu0. The row entry point asks for AVX2 and passes the whole row to either the
 * intrinsics loop or the scalar loop. Both read the same table, whose entries come from the
 * conversion function and must cover each colour in the row.
 */
#include "tools/fftsolver/kernels/PolarizationLanes.h"

#include <immintrin.h>

namespace tessaro::fft {

namespace {

// "avx2" without "fma": no product is contracted.
__attribute__((target("avx2"))) void rowLanes(const double* e, const unsigned char* colours,
                                              const IsotropicLanes* table, double lambda0, double mu0,
                                              std::uint64_t columns, double* out)
{
    const __m256d twoMu0 = _mm256_set1_pd(2.0 * mu0), mu = _mm256_set1_pd(mu0), zero = _mm256_setzero_pd();
    for (std::uint64_t k = 0; k < columns; ++k, e += 6, out += 6) {
        // Table entries are read with aligned loads, so they must lie on 32-byte boundaries; e and
        // out may have any alignment.
        const IsotropicLanes& c = table[colours[k]];
        // Whole loads and stores within the voxel: the fourth lane of the
        // normal part is stored over by the shears.
        const __m256d normal = _mm256_loadu_pd(e);
        // Loading from e + 2 stays inside the voxel, where e + 3 would read one value too many.
        // The permutation turns (e2, e3, e4, e5) into (e3, e4, e5, e2), so the shears fill the
        // lower three lanes.
        const __m256d shears = _mm256_permute4x64_pd(_mm256_loadu_pd(e + 2), 0x39);
        const double trace = e[0] + e[1] + e[2];
        // The sum starts from zero as the scalar loop does, which also turns a product of -0.0
        // into +0.0.
        __m256d r = _mm256_add_pd(zero, _mm256_mul_pd(_mm256_load_pd(c.column[0]), _mm256_set1_pd(e[0])));
        r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_load_pd(c.column[1]), _mm256_set1_pd(e[1])));
        r = _mm256_add_pd(r, _mm256_mul_pd(_mm256_load_pd(c.column[2]), _mm256_set1_pd(e[2])));
        const __m256d reference = _mm256_add_pd(_mm256_set1_pd(lambda0 * trace), _mm256_mul_pd(twoMu0, normal));
        _mm256_storeu_pd(out, _mm256_sub_pd(r, reference));
        // Two products and a difference, not (shear - mu) times the strain, which would round
        // differently from the scalar form.
        const __m256d s = _mm256_sub_pd(_mm256_mul_pd(_mm256_load_pd(c.shear), shears), _mm256_mul_pd(mu, shears));
        // Two values and then one are stored, so nothing is written past out[5].
        _mm_storeu_pd(out + 3, _mm256_castpd256_pd128(s));
        _mm_store_sd(out + 5, _mm256_extractf128_pd(s, 1));
    }
}

}  // namespace

IsotropicLanes isotropicLanesOf(const double normal[9], const double shear[3])
{
    // Zeroes the padding lanes too, which the loops below leave untouched.
    IsotropicLanes lanes{};
    for (int m = 0; m < 3; ++m) {
        // Transposes rows into columns: normal[5], row 1 and column 2, goes to column[2][1].
        for (int n = 0; n < 3; ++n)
            lanes.column[n][m] = normal[3 * m + n];
        lanes.shear[m] = shear[m];
    }
    return lanes;
}

bool polarizationLanesAvailable()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

// Each normal row reads all three normal strains after earlier rows were written, so out must not
// overlap e.
void isotropicPolarizationRowPlain(const double* e, const unsigned char* colours, const IsotropicLanes* table,
                                   double lambda0, double mu0, std::uint64_t columns, double* out)
{
    const double twoMu0 = 2.0 * mu0;
    for (std::uint64_t k = 0; k < columns; ++k, e += 6, out += 6) {
        const IsotropicLanes& c = table[colours[k]];
        const double trace = e[0] + e[1] + e[2];
        for (int m = 0; m < 3; ++m) {
            double sum = 0.0;
            for (int n = 0; n < 3; ++n)
                sum += c.column[n][m] * e[n];
            out[m] = sum - (lambda0 * trace + twoMu0 * e[m]);
        }
        for (int m = 0; m < 3; ++m)
            out[3 + m] = c.shear[m] * e[3 + m] - mu0 * e[3 + m];
    }
}

void isotropicPolarizationRowLanes(const double* e, const unsigned char* colours, const IsotropicLanes* table,
                                   double lambda0, double mu0, std::uint64_t columns, double* out)
{
    if (polarizationLanesAvailable())
        rowLanes(e, colours, table, lambda0, mu0, columns, out);
    else
        isotropicPolarizationRowPlain(e, colours, table, lambda0, mu0, columns, out);
}

}  // namespace tessaro::fft
