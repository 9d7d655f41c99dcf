/*
 * Builds the point sets at which a voxel is sampled. The one-dimensional Gauss-Legendre rule is
 * found by Newton iteration in long double and rounded to double only when stored; the cubic rule
 * is its threefold product. Explicit point lists are checked for equal length and then copied
 * unchanged.
 */
#include "tools/fftsolver/materials/QuadratureRule.h"

#include "tools/fftsolver/input/FatalInputError.h"

#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace tessaro::fft {

namespace {

// P_n(xi) and its derivative by the three-term recurrence, n >= 1.
void legendre(std::uint64_t n, long double xi, long double& value, long double& derivative)
{
    long double p0 = 1.0L;
    long double p1 = xi;
    for (std::uint64_t k = 2; k <= n; ++k) {
        // For n = 2 and xi = 0.5 this gives (3 * 0.5 * 0.5 - 1) / 2 = -0.125.
        const long double p2 = ((2.0L * k - 1.0L) * xi * p1 - (k - 1.0L) * p0) / k;
        p0 = p1;
        p1 = p2;
    }
    value = p1;
    // Here p0 holds P_(n-1). The formula divides by zero at xi = 1 or -1, but the roots sought lie
    // strictly inside.
    derivative = static_cast<long double>(n) * (p0 - xi * p1) / (1.0L - xi * xi);
}

}  // namespace

void gaussLegendreUnitInterval(std::uint64_t n, std::vector<double>& nodes,
                               std::vector<double>& weights)
{
    // These defaults are already the full answer for n = 0 (empty) and n = 1 (midpoint, weight 1),
    // and they supply the centre node of every odd rule.
    nodes.assign(n, 0.5);
    weights.assign(n, 1.0);
    if (n < 2)
        return;
    const long double pi = 3.141592653589793238462643383279502884L;
    // Newton on P_n for the roots in [0, 1); the negative ones mirror them,
    // so the rule is exactly symmetric about 1/2.
    for (std::uint64_t i = 0; i < n / 2; ++i) {
        // Starting guess close to the i-th largest root: for n = 2 it is cos(0.3 pi) = 0.588, near
        // the root 0.577.
        long double xi = std::cos(pi * (static_cast<long double>(i) + 0.75L)
                                  / (static_cast<long double>(n) + 0.5L));
        long double value = 0.0L;
        long double derivative = 1.0L;
        for (int iteration = 0; iteration < 100; ++iteration) {
            legendre(n, xi, value, derivative);
            const long double step = value / derivative;
            xi -= step;
            if (std::fabs(step) <= 4 * std::numeric_limits<long double>::epsilon())
                break;
        }
        // The loop's last derivative belongs to the point before the final step, while the weight
        // needs it at the root.
        legendre(n, xi, value, derivative);
        // The weight on [-1, 1] is 2 / ((1 - xi^2) P_n'(xi)^2); on [0, 1] half of it.
        const long double w = 1.0L / ((1.0L - xi * xi) * derivative * derivative);
        // xi falls as i grows, so 1 - xi fills the lower half in ascending order: n = 2 gives
        // 0.2113 and 0.7887, each with weight 0.5.
        nodes[i] = static_cast<double>((1.0L - xi) / 2.0L);
        nodes[n - 1 - i] = static_cast<double>((1.0L + xi) / 2.0L);
        weights[i] = static_cast<double>(w);
        weights[n - 1 - i] = static_cast<double>(w);
    }
    if (n % 2 == 1) {
        long double value = 0.0L;
        long double derivative = 1.0L;
        legendre(n, 0.0L, value, derivative);
        // The centre root is exactly 0, so no iteration is needed. For n = 3 the derivative is
        // -1.5 and the weight 1 / 2.25 = 4/9.
        weights[n / 2] = static_cast<double>(1.0L / (derivative * derivative));
    }
}

QuadratureRule::QuadratureRule()
    : x{0.5}
    , y{0.5}
    , z{0.5}
    , weights{1.0}
    , pointCount(1)
{
}

QuadratureRule::QuadratureRule(std::uint64_t n)
{
    // Dividing twice tests n^3 without computing it, since the product could wrap: n = 2^22 would
    // give 2^66, which is 0 in 64 bits. The zero test keeps the division defined.
    if (n != 0 && n > std::numeric_limits<std::uint64_t>::max() / n / n)
        throw std::bad_array_new_length();
    std::vector<double> t;
    std::vector<double> v;
    gaussLegendreUnitInterval(n, t, v);
    pointCount = n * n * n;
    x.resize(pointCount);
    y.resize(pointCount);
    z.resize(pointCount);
    weights.resize(pointCount);
    // p runs along x fastest, then y, then z; with n = 2, point 5 is i = 1, j = 0, k = 1.
    std::uint64_t p = 0;
    for (std::uint64_t k = 0; k < n; ++k)
        for (std::uint64_t j = 0; j < n; ++j)
            for (std::uint64_t i = 0; i < n; ++i, ++p) {
                x[p] = t[i];
                y[p] = t[j];
                z[p] = t[k];
                weights[p] = v[i] * v[j] * v[k];
            }
}

QuadratureRule::QuadratureRule(const std::vector<double>& xs, const std::vector<double>& ys,
                               const std::vector<double>& zs, const std::vector<double>& ws)
{
    // A rule with a coordinate or weight missing for some point cannot be
    // evaluated, so it stops the run instead of reading past a list.
    if (ys.size() != xs.size() || zs.size() != xs.size() || ws.size() != xs.size())
        fatalInputError("For the quadrature points, the same number of values has to be provided "
                        "for each coordinate and the weights (found "
                        + std::to_string(xs.size()) + " x, " + std::to_string(ys.size()) + " y, "
                        + std::to_string(zs.size()) + " z and " + std::to_string(ws.size())
                        + " weights).");
    // Weights are stored as given, without scaling their sum to 1.
    x = xs;
    y = ys;
    z = zs;
    weights = ws;
    pointCount = xs.size();
}

// Exchanges the list buffers without copying points; pointCount has to move with them to keep
// matching their length.
void QuadratureRule::swap(QuadratureRule& other) noexcept
{
    x.swap(other.x);
    y.swap(other.y);
    z.swap(other.z);
    weights.swap(other.weights);
    std::swap(pointCount, other.pointCount);
}

}  // namespace tessaro::fft
