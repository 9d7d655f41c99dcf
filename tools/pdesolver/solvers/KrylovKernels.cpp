#include "tools/pdesolver/solvers/KrylovKernels.h"

#include <cmath>
#include <limits>

namespace tessaro::pdesolver::kernels {

namespace {
// Below this many elements a parallel region costs more than the loop.
constexpr std::int64_t parallelThreshold = 4096;
// Blocks go out on demand: on a shared machine a thread that loses its core
// would otherwise hold up the team. Each element has one writer either way.
constexpr std::int64_t block = 8192;
} // namespace

void addScaled(double* out, const double* a, double alpha, const double* b, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = a[i] + alpha * b[i];
}

void updateDirection(double* p, const double* r, double beta, double omega, const double* v,
                     std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        p[i] = r[i] + beta * (p[i] - omega * v[i]);
}

void minresDirection(double* out, const double* v, double e, const double* w1, double d,
                     const double* w2, double g, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = (v[i] - e * w1[i] - d * w2[i]) / g;
}

void divided(double* out, const double* a, double divisor, std::int64_t n)
{
#pragma omp parallel for schedule(dynamic, block) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = a[i] / divisor;
}

double maxRatio(const double* num, const double* den, std::int64_t n)
{
    // A maximum does not depend on the order of its terms.
    double largest = 0.0;
#pragma omp parallel for schedule(dynamic, block) reduction(max : largest) if (n > parallelThreshold)
    for (std::int64_t i = 0; i < n; ++i) {
        double ratio;
        if (den[i] != 0.0)
            ratio = std::fabs(num[i] / den[i]);
        else if (num[i] != 0.0)
            ratio = std::numeric_limits<double>::infinity();
        else
            continue;
        if (ratio > largest)
            largest = ratio;
    }
    return largest;
}

} // namespace tessaro::pdesolver::kernels
