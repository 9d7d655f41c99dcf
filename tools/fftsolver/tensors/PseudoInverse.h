#pragma once

#include <Eigen/SVD>

#include <cmath>

namespace tessaro::fft {

// V S+ U^T of A = U S V^T (Jacobi SVD, full U and V). The largest singular
// value is inverted unless it is 0; a further one only when it exceeds 1e-4
// times the largest, so a nearly singular matrix inverts its well-conditioned
// part and drops the rest.
template <class Matrix>
Matrix pseudoInverseOf(const Matrix& a)
{
    Eigen::JacobiSVD<Matrix> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    auto sigma = svd.singularValues();
    const double tolerance = 1e-4 * std::abs(sigma[0]);
    for (Eigen::Index i = 0; i < sigma.size(); ++i) {
        const bool invert = i == 0 ? sigma[i] != 0.0 : std::abs(sigma[i]) > tolerance;
        sigma[i] = invert ? 1.0 / sigma[i] : 0.0;
    }
    return svd.matrixV() * sigma.asDiagonal() * svd.matrixU().transpose();
}

}  // namespace tessaro::fft
