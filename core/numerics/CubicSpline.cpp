#include "core/numerics/CubicSpline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessaro {

namespace {

constexpr double kTolerance = 0.0001;

// Beyond this many periods the argument is brought near by fmod: repeated
// subtraction would take long, or never end once t - period rounds back to t.
constexpr double kMaxWrapPeriods = 1000.0;

}  // namespace

CubicSpline::CubicSpline(const std::vector<double>& knots, const std::vector<double>& values,
                         bool periodic)
{
    setData(knots, values, periodic);
}

void CubicSpline::setData(const std::vector<double>& knots, const std::vector<double>& values,
                          bool periodic)
{
    m_periodic = periodic;
    m_endSlope = 0.0;
    // A point needs both coordinates: surplus knots or values are dropped.
    const std::size_t n = std::min(knots.size(), values.size());
    m_knots.assign(knots.begin(), knots.begin() + n);
    m_values.assign(values.begin(), values.begin() + n);
    // The coefficients keep their old contents until they are recomputed.
    m_spacing.resize(n);
    m_cubic.resize(n);
    m_quadratic.resize(n);
    m_linear.resize(n);
    m_constant.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        m_spacing[i] = i == 0 ? 0.0 : m_knots[i] - m_knots[i - 1];
    m_period = n == 0 ? 0.0 : m_knots.back() - m_knots.front();
    m_constant = m_values;
}

void CubicSpline::computeCoefficients()
{
    const int n = static_cast<int>(m_knots.size());
    if (n < 2) {
        // A single point is a constant.
        std::fill(m_cubic.begin(), m_cubic.end(), 0.0);
        std::fill(m_quadratic.begin(), m_quadratic.end(), 0.0);
        std::fill(m_linear.begin(), m_linear.end(), 0.0);
        return;
    }
    if (m_periodic)
        solvePeriodic();
    else
        solveEndSlope();

    for (double& b : m_quadratic)
        b *= 0.5;

    const std::vector<double>& x = m_knots;
    const std::vector<double>& y = m_values;
    const std::vector<double>& b = m_quadratic;
    for (int i = 0; i + 1 < n; ++i) {
        const double d = x[i + 1] - x[i];
        m_linear[i] = ((y[i + 1] - y[i]) / d - ((b[i + 1] - b[i]) * d) / 3.0) - d * b[i];
        m_cubic[i] = (b[i + 1] - b[i]) / (3.0 * d);
    }
}

// Unknowns M_1 ... M_{n-1}, the second derivatives; M_0 = M_{n-1} closes the
// system across the period. Each row is the slope continuity at one knot,
// divided by the sum of its two spacings.
void CubicSpline::solvePeriodic()
{
    const int n = static_cast<int>(m_knots.size());
    const std::vector<double>& h = m_spacing;
    const std::vector<double>& y = m_values;
    const int size = n - 1;

    std::vector<double> r(size);
    for (int j = 1; j < n - 1; ++j)
        r[j - 1] = ((y[j + 1] - y[j]) / h[j + 1] - (y[j] - y[j - 1]) / h[j]) * (6.0 / (h[j + 1] + h[j]));
    r[n - 2] = ((y[1] - y[0]) / h[1] - (y[n - 1] - y[n - 2]) / h[n - 1]) * (6.0 / (h[n - 1] + h[1]));

    std::vector<std::vector<double>> m(size, std::vector<double>(size, 0.0));
    for (int j = 1; j <= n - 1; ++j) {
        std::vector<double>& row = m[j - 1];
        row[j - 1] = 2.0;
        if (j + 1 <= n - 1)
            row[j] = h[j + 1] / (h[j + 1] + h[j]);
        if (j - 1 >= 1)
            row[j - 2] = j == n - 1 ? h[n - 1] / (h[n - 1] + h[1]) : h[j] / (h[j] + h[j + 1]);
    }
    // The neighbour across the period, M_0 in row 1 and M_1 in row n-1. With
    // three knots that neighbour is also the direct one, so both terms add up.
    if (size >= 2) {
        m[0][size - 1] += h[1] / (h[1] + h[2]);
        m[size - 1][0] += h[1] / (h[1] + h[n - 1]);
    }

    const std::vector<double> second = solveGaussSeidel(std::move(m), std::move(r), kTolerance);
    m_quadratic[0] = second[size - 1];
    for (int j = 1; j < n; ++j)
        m_quadratic[j] = second[j - 1];
}

// Unknowns M_0 ... M_{n-1}; the first and last rows prescribe the end slope.
void CubicSpline::solveEndSlope()
{
    const int n = static_cast<int>(m_knots.size());
    const std::vector<double>& h = m_spacing;
    const std::vector<double>& y = m_values;
    const double s = m_endSlope;

    std::vector<double> r(n);
    r[0] = ((y[1] - y[0]) / h[1] - s) * (6.0 / h[1]);
    r[n - 1] = (s - (y[n - 1] - y[n - 2]) / h[n - 1]) * (6.0 / h[n - 1]);
    for (int i = 1; i < n - 1; ++i)
        r[i] = ((y[i + 1] - y[i]) / h[i + 1] - (y[i] - y[i - 1]) / h[i]) * (6.0 / (h[i] + h[i + 1]));

    std::vector<std::vector<double>> m(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        m[i][i] = 2.0;
        if (i + 1 < n)
            m[i][i + 1] = i == 0 ? 1.0 : h[i + 1] / (h[i + 1] + h[i]);
        if (i - 1 >= 0)
            m[i][i - 1] = i == n - 1 ? 1.0 : h[i] / (h[i] + h[i + 1]);
    }

    m_quadratic = solveGaussSeidel(std::move(m), std::move(r), kTolerance);
}

double CubicSpline::value(double t) const
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const int n = static_cast<int>(m_knots.size());
    if (n == 0)
        return kNaN;
    if (n == 1)
        return m_constant[0];

    const double first = m_knots.front();
    const double last = m_knots.back();
    if (m_periodic) {
        // Without a positive period, or for an infinite t, no wrap can end.
        if (!(m_period > 0.0) || !std::isfinite(t))
            return kNaN;
        if (std::fabs(t - first) > kMaxWrapPeriods * m_period)
            t = first + std::fmod(t - first, m_period);
        // After the fmod above only a few steps remain; the bound only guards
        // against periods too small to move t at all.
        int steps = 0;
        while (t >= last) {
            t -= m_period;
            if (++steps > 2 * kMaxWrapPeriods + 2)
                return kNaN;
        }
        while (t < first) {
            t += m_period;
            if (++steps > 2 * kMaxWrapPeriods + 2)
                return kNaN;
        }
    } else {
        if (t < first)
            t = first;
        if (t > last)
            t = last;
    }

    int i = 0;
    while (i < n - 2 && !(t <= m_knots[i + 1]))
        ++i;

    const double d = t - m_knots[i];
    return ((m_cubic[i] * d) * d) * d + (m_quadratic[i] * d) * d + m_linear[i] * d + m_constant[i];
}

std::vector<double> solveGaussSeidel(std::vector<std::vector<double>> m, std::vector<double> r,
                                     double tolerance)
{
    const std::size_t n = r.size();
    std::vector<double> x(n, 0.0);
    std::vector<double> xOld(n, 0.0);
    if (!(2.0 * tolerance > tolerance))
        return x;

    double change = 0.0;
    do {
        xOld = x;
        change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::vector<double>& row = m[i];
            double xi = 0.0;
            for (std::size_t j = 0; j < i; ++j)
                xi -= row[j] * x[j];
            for (std::size_t j = i + 1; j < n; ++j)
                xi -= row[j] * xOld[j];
            xi += r[i];
            xi /= row[i];
            x[i] = xi;
            // A NaN difference never raises the change, so non-finite input ends the loop.
            const double diff = std::fabs(xi - xOld[i]);
            if (diff > change)
                change = diff;
        }
    } while (change > tolerance);
    return x;
}

}  // namespace tessaro
