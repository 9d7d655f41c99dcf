#pragma once

#include <array>
#include <complex>
#include <cstddef>

namespace tessaro::fft {

// The values of the small-strain fields' operators at one frequency
// (ElasticityImage::symmetricGradientAtFrequency and the rest): complex
// 3-vectors, complex Voigt values (xx, yy, zz, yz, xz, xy) and the component
// products of a wave vector.
namespace frequency {

using Complex = std::complex<double>;
using Vector3 = std::array<Complex, 3>;
using Voigt = std::array<Complex, 6>;
// Row-major 3 x 3.
using Real3x3 = std::array<double, 9>;

// The component products of one wave vector k = kRe + i kIm:
// A_ij = kRe_i kRe_j, B_ij = kRe_i kIm_j, C_ij = kIm_i kIm_j.
struct WaveProducts
{
    Real3x3 A{}, B{}, C{};
};
WaveProducts productsOf(const Vector3& k);

// One part (real or imaginary) of a complex 3-vector: up to three entries
// and their count.
struct SmallVector3
{
    std::array<double, 3> values{};
    std::size_t count = 0;
};

}  // namespace frequency
}  // namespace tessaro::fft
