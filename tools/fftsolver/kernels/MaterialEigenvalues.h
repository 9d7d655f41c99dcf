#pragma once

// The real parts of a square matrix's eigenvalues through Eigen's general
// solver; instantiated once per size, each in a unit of its own.

#include <Eigen/Eigenvalues>

namespace tessaro::fft::kernels::detail {

template <int N>
bool realEigenvalueParts(const Eigen::Matrix<double, N, N>& m, Eigen::Matrix<double, N, 1>& out)
{
    Eigen::EigenSolver<Eigen::Matrix<double, N, N>> solver(m, false);
    if (solver.info() != Eigen::Success)
        return false;
    out = solver.eigenvalues().real();
    return true;
}

}  // namespace tessaro::fft::kernels::detail
