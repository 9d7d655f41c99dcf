#pragma once

#include <array>

namespace tessaro {

// Solves A x = r for a 2 x 2 matrix given row by row, by the explicit
// inverse. The determinant is not tested: a singular A gives inf or NaN.
inline std::array<double, 2> solveLinear2x2(const std::array<double, 4>& a, const std::array<double, 2>& r)
{
    const double d = a[0] * a[3] - a[1] * a[2];
    return {(a[3] * r[0] - a[1] * r[1]) / d, (a[0] * r[1] - a[2] * r[0]) / d};
}

}  // namespace tessaro
