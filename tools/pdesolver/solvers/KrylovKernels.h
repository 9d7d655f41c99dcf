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

// out = in, split over the threads.
void copyValues(double* out, const double* in, std::int64_t n);

// Updates with the sums that follow them taken in the same pass. Every sum
// is Vector's: blocks of sumBlock elements each added in index order, the
// block sums in block order, so each equals dot() or norm()^2 of the
// vectors the update wrote, bit for bit, on any number of threads. A ratio
// (maxRatio of the named arrays, read before anything is written) is formed
// only when asked, else left 0.
constexpr std::int64_t sumBlock = 4096;

// out = a + alpha * b; returns sum of out^2.
double addScaledSquares(double* out, const double* a, double alpha, const double* b, std::int64_t n);

struct HalfStepSums
{
    double sSquares = 0.0; // sum of s^2
    double ratio = 0.0;    // maxRatio(p, x)
};
// h = x + alpha * p and s = r - alpha * v.
HalfStepSums bicgstabHalfStep(double* h, const double* x, const double* p, double* s, const double* r,
                              const double* v, double alpha, bool ratio, std::int64_t n);

struct PairSums
{
    double tt = 0.0; // sum of t^2
    double ts = 0.0; // sum of t * s
};
PairSums squaresAndDot(const double* t, const double* s, std::int64_t n);

struct FullStepSums
{
    double rSquares = 0.0; // sum of r^2
    double rHatR = 0.0;    // sum of rHat * r
    double ratio = 0.0;    // maxRatio(s, h)
};
// x = h + omega * s and r = s - omega * t.
FullStepSums bicgstabFullStep(double* x, const double* h, const double* s, double* r, const double* t,
                              const double* rHat, double omega, bool ratio, std::int64_t n);

} // namespace tessaro::pdesolver::kernels
