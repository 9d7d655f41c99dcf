#pragma once

namespace tessaro {

// Settings shared by the linear solvers; read, never written by them.
struct LinearSolverOptions
{
    LinearSolverOptions() = default;

    double absTol = 1e-12;       // BiCGstab: residual norm; CG: squared residual norm
    double relTol = 1e-12;       // BiCGstab: residual norm over the norm of b
    int maxSteps = 1000;
    int minSteps = 1;            // no stop for convergence before this step
    double singularTol = 1e-18;  // QR: smallest acceptable column magnitude
    bool verbose = false;        // QR, leastSquares, Gauss print their intermediates
};

}  // namespace tessaro
