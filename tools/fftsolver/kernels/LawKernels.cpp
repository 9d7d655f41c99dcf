/*
 * Inverts a 3 × 3 matrix in closed form for the heat-law sums, which call it at each integration
 * point.
 */
#include "tools/fftsolver/kernels/LawKernels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tessaro::fft::kernels {

Matrix3 adjugateInverse(const Matrix3& m)
{
    // These three cofactors serve both the determinant and the first row of the inverse.
    const double c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
    const double c10 = m(2, 1) * m(0, 2) - m(0, 1) * m(2, 2);
    const double c20 = m(0, 1) * m(1, 2) - m(1, 1) * m(0, 2);
    // For diag(2, 4, 5), c00 = 20 and d = 1/40, so r(0, 0) = 0.5.
    const double d = 1.0 / (m(0, 0) * c00 + m(1, 0) * c10 + m(2, 0) * c20);
    Matrix3 r;
    r(0, 0) = c00 * d;
    r(0, 1) = c10 * d;
    r(0, 2) = c20 * d;
    r(1, 0) = (m(2, 0) * m(1, 2) - m(1, 0) * m(2, 2)) * d;
    r(1, 1) = (m(0, 0) * m(2, 2) - m(2, 0) * m(0, 2)) * d;
    r(1, 2) = (m(1, 0) * m(0, 2) - m(0, 0) * m(1, 2)) * d;
    r(2, 0) = (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1)) * d;
    r(2, 1) = (m(2, 0) * m(0, 1) - m(0, 0) * m(2, 1)) * d;
    r(2, 2) = (m(0, 0) * m(1, 1) - m(1, 0) * m(0, 1)) * d;
    return r;
}

}  // namespace tessaro::fft::kernels
