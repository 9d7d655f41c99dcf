#pragma once

#include "core/settings/SettingsMap.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace tessaro {

namespace pwise {

// Reports a failed evaluation on the standard error stream; the function
// itself then yields a zero or empty result.
void reportFailure(const char* message);

// Value types are one double or a fixed group of doubles; groups are
// interpolated component by component.
inline double interpolate(double a, double b, double w)
{
    return a + w * (b - a);
}

template <std::size_t N>
std::array<double, N> interpolate(const std::array<double, N>& a, const std::array<double, N>& b, double w)
{
    std::array<double, N> r{};
    for (std::size_t c = 0; c < N; ++c)
        r[c] = interpolate(a[c], b[c], w);
    return r;
}

// a + i * ((b - a) / n), the i-th of n equal steps from a towards b.
inline double subdivide(double a, double b, int i, int n)
{
    return a + i * ((b - a) / n);
}

template <std::size_t N>
std::array<double, N> subdivide(const std::array<double, N>& a, const std::array<double, N>& b, int i, int n)
{
    std::array<double, N> r{};
    for (std::size_t c = 0; c < N; ++c)
        r[c] = subdivide(a[c], b[c], i, n);
    return r;
}

}  // namespace pwise

// A piecewise-linear function given by an ordered list of points (x, value).
// The function is defined on [x of the first point, x of the last point]; the
// x values are taken in the order given, callers that need them ascending
// check that themselves.
template <typename Y>
class PWiseLinearFunc {
public:
    using Value = Y;
    using Point = std::pair<double, Y>;
    using Table = std::vector<Point>;

    PWiseLinearFunc() = default;
    explicit PWiseLinearFunc(Table table) : m_table(std::move(table)) {}

    void clear() { m_table.clear(); }
    void append(double x, const Y& value) { m_table.emplace_back(x, value); }
    void append(const Point& point) { m_table.push_back(point); }
    void setTable(Table table) { m_table = std::move(table); }

    std::size_t size() const { return m_table.size(); }
    bool isEmpty() const { return m_table.empty(); }

    // For an empty list a point whose x is NaN and whose value is zero.
    Point firstPoint() const { return m_table.empty() ? nanPoint() : m_table.front(); }
    Point lastPoint() const { return m_table.empty() ? nanPoint() : m_table.back(); }

    const Table& table() const { return m_table; }
    Table getTable() const { return m_table; }

    // The function value at x; zero (every component) with a message on the
    // standard error stream when the table has fewer than two points or x lies
    // outside the table or is not a number.
    Y get(double x) const
    {
        if (m_table.size() < 2) {
            pwise::reportFailure("PWiseLinearFunc::get(): need atleast 2 xy-pairs in table!\n");
            return Y{};
        }
        if (std::isnan(x) || x < m_table.front().first || x > m_table.back().first) {
            pwise::reportFailure("PWiseLinearFunc::get(): x-value out of range!\n");
            return Y{};
        }
        // The first segment that reaches x wins. Since x is not above the last
        // x, the search always ends at a point.
        std::size_t k = 1;
        while (k + 1 < m_table.size() && x > m_table[k].first)
            ++k;
        const Point& a = m_table[k - 1];
        const Point& b = m_table[k];
        // Only a leading pair of equal x values can give an empty segment that
        // holds x; its start value is the value there (no 0/0).
        if (b.first == a.first)
            return a.second;
        return pwise::interpolate(a.second, b.second, (x - a.first) / (b.first - a.first));
    }

    // A new function with n sub-intervals per segment; it has the same value
    // at every x. A count below 1 gives a copy.
    PWiseLinearFunc refine(int n) const
    {
        if (m_table.empty() || n < 1)
            return *this;
        PWiseLinearFunc result;
        result.m_table.reserve((m_table.size() - 1) * std::size_t(n) + 1);
        for (std::size_t k = 0; k + 1 < m_table.size(); ++k) {
            const Point& a = m_table[k];
            const Point& b = m_table[k + 1];
            for (int i = 0; i < n; ++i)
                result.append(pwise::subdivide(a.first, b.first, i, n), pwise::subdivide(a.second, b.second, i, n));
        }
        result.append(m_table.back());
        return result;
    }

    // The running integral by the trapezoidal rule, exact for this function:
    // S_0 = 0, S_(k+1) = S_k + (x_(k+1) - x_k) * 0.5 * (y_(k+1) + y_k).
    PWiseLinearFunc integrate() const
        requires std::same_as<Y, double>
    {
        PWiseLinearFunc result;
        if (m_table.size() < 2) {
            pwise::reportFailure("PWiseLinearFunc::integrate(): need atleast 2 xy-pairs in table!\n");
            return result;
        }
        result.m_table.reserve(m_table.size());
        double sum = 0.0;
        result.append(m_table.front().first, sum);
        for (std::size_t k = 0; k + 1 < m_table.size(); ++k) {
            const Point& a = m_table[k];
            const Point& b = m_table[k + 1];
            sum = sum + (b.first - a.first) * 0.5 * (b.second + a.second);
            result.append(b.first, sum);
        }
        return result;
    }

    // x and y exchanged; the values must not decrease (flat stretches pass).
    PWiseLinearFunc inverse() const
        requires std::same_as<Y, double>
    {
        PWiseLinearFunc result;
        result.m_table.reserve(m_table.size());
        for (std::size_t k = 0; k < m_table.size(); ++k) {
            if (k > 0 && m_table[k].second < m_table[k - 1].second) {
                pwise::reportFailure("PWiseLinearFunc::inverse(): not monotonical growing function!\n");
                return PWiseLinearFunc();
            }
            result.append(m_table[k].second, m_table[k].first);
        }
        return result;
    }

    // Reads "XValues" and "YValues" at the map's current prefix. Unmatched
    // entries of the longer list are dropped.
    void read(SettingsMap& map)
        requires std::same_as<Y, double>
    {
        m_table.clear();
        const std::vector<double> xs = map.getDoubleVector(QStringLiteral("XValues"));
        const std::vector<double> ys = map.getDoubleVector(QStringLiteral("YValues"));
        const std::size_t n = std::min(xs.size(), ys.size());
        m_table.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            append(xs[i], ys[i]);
    }

    void write(SettingsMap& map) const
        requires std::same_as<Y, double>
    {
        std::vector<double> xs;
        std::vector<double> ys;
        xs.reserve(m_table.size());
        ys.reserve(m_table.size());
        for (const Point& p : m_table) {
            xs.push_back(p.first);
            ys.push_back(p.second);
        }
        map.put(QStringLiteral("XValues"), xs, QString());
        map.put(QStringLiteral("YValues"), ys, QString());
    }

private:
    static Point nanPoint() { return Point(std::numeric_limits<double>::quiet_NaN(), Y{}); }

    Table m_table;
};

extern template class PWiseLinearFunc<double>;
// Not for clang before 15, which cannot instantiate these two explicitly
// (see the .cpp): there every use instantiates what it needs.
#if !defined(__clang__) || __clang_major__ >= 15
extern template class PWiseLinearFunc<std::array<double, 2>>;
extern template class PWiseLinearFunc<std::array<double, 3>>;
#endif

}  // namespace tessaro
