#pragma once

#include <cstdint>

// Fused vector updates of the Krylov solvers over plain arrays of length n:
// no allocation, no logging, no exceptions. Every element is computed alone,
// so the results do not depend on the thread count. The sums are Vector's.
namespace tessaro::pdesolver::kernels {

// out = a + alpha * b
void addScaled(double* out, const double* a, double alpha, const double* b, std::int64_t n);
// p = r + beta * (p - omega * v)
void updateDirection(double* p, const double* r, double beta, double omega, const double* v,
                     std::int64_t n);
// out = (v - e * w1 - d * w2) / g
void minresDirection(double* out, const double* v, double e, const double* w1, double d,
                     const double* w2, double g, std::int64_t n);
// out = a / divisor
void divided(double* out, const double* a, double divisor, std::int64_t n);

// max over k of |num[k] / den[k]|: den 0 with num not 0 gives infinity,
// both 0 is skipped; 0 when every k is skipped.
double maxRatio(const double* num, const double* den, std::int64_t n);

} // namespace tessaro::pdesolver::kernels
