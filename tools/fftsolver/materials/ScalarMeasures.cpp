/*
 * Reduces symmetric tensors and 3-vectors to single numbers by stateless formulas.
 */
#include "tools/fftsolver/materials/ScalarMeasures.h"

#include <cmath>

namespace tessaro::fft {

double vonMisesEquivalentSquared(const VoigtVector& tensor)
{
    const long double a = tensor[0];
    const long double b = tensor[1];
    const long double c = tensor[2];
    const long double d = tensor[3];
    const long double e = tensor[4];
    const long double f = tensor[5];
    // Uniaxial (s, 0, 0, 0, 0, 0) gives s * s, and equal normal components without shear cancel to
    // 0.
    const long double value = a * a + b * b + c * c - (a * b + b * c + a * c)
                              + 3.0L * (d * d + e * e + f * f);
    // Rounding can leave a tiny negative sum near that cancellation; the absolute value keeps the
    // later square root from giving NaN.
    return static_cast<double>(std::fabs(value));
}

double vonMisesEquivalent(const VoigtVector& tensor)
{
    return std::sqrt(vonMisesEquivalentSquared(tensor));
}

double euclideanNorm(const Eigen::Vector3d& vector)
{
    return std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
}

double componentMean(const Eigen::Vector3d& vector)
{
    return (vector[0] + vector[1] + vector[2]) / 3.0;
}

}  // namespace tessaro::fft
