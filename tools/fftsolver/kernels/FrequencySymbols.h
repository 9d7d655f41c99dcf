#pragma once

#include <cstdint>
#include <numbers>

namespace tessaro::fft {

// The modified wave number of one axis: real and imaginary factor.
struct AxisFactors
{
    double real = 0.0;
    double imaginary = 0.0;
};

// The per-frequency symbols of the discretisations. The solution fields
// carry them as members (their common base derives from this); they live
// here because the Fourier kernels of this layer call them per coefficient.
struct FrequencySymbols
{
    // (k + n/2) mod n + n (k/n) - n/2 with truncating division, for any k
    // (the negative indices of the alias shifts included).
    static std::int64_t signedFrequency(std::int64_t k, std::int64_t n)
    {
        return (k + n / 2) % n + n * (k / n) - n / 2;
    }
    // signedFrequency(k, n) 2 pi / n, without the voxel length.
    static double waveNumber(std::int64_t k, std::int64_t n)
    {
        return static_cast<double>(signedFrequency(k, n)) * (2.0 * std::numbers::pi) / static_cast<double>(n);
    }
    // The factors of axis `axis` (0, 1, 2) for x = ξ·h, by Green-operator
    // type: 0, 8: 0 and 0; 1, 4: (cos x − 1)/h and sin x/h; 2: 0 and
    // sin x/h; 3: (1 − cos x)/h and sin x/h; 5, 7: cos(x/2) and sin(x/2)/h;
    // 6: 0 and 0. Any other type fails the kernel with "Unknown finite
    // difference <type>". Unless the precomputation switch is set or the
    // type is 5, 6 or 7, the product blocks of every point's 27 doubles (RR,
    // RI, II, row-major 3×3) get the entries that involve this axis and the
    // axes before it; the blocks are complete after axis 2. Types 0 and 8
    // leave them as they are (their products are zero; the kernels' scratch
    // starts zeroed). factors[axis] is written; blocks may be null when
    // skipped.
    static void discreteWaveNumber(AxisFactors factors[3], double xi, double h, double* blocks,
                                   std::uint64_t pointCount, int greenOperatorType, bool precalculated, int axis);
};

} // namespace tessaro::fft
