#pragma once

#include <vector>

namespace tessaro {

// Interpolating cubic spline y(t) through tabulated points, periodic or with a
// prescribed slope at both ends. On interval i (x_i to x_{i+1}), with
// d = t - x_i, the spline is a_i d^3 + b_i d^2 + c_i d + y_i.
class CubicSpline
{
public:
    CubicSpline() = default;
    CubicSpline(const std::vector<double>& knots, const std::vector<double>& values, bool periodic);

    // Knots must increase strictly; a periodic spline's last value is its
    // value at knots.front() + period. Knots or values beyond the shorter list
    // are dropped. Call computeCoefficients afterwards.
    void setData(const std::vector<double>& knots, const std::vector<double>& values, bool periodic);
    void computeCoefficients();

    // Periodic: t is moved into [x_0, x_{n-1}) by whole periods; otherwise t is
    // clamped to [x_0, x_{n-1}]. NaN without knots or without a usable period.
    double value(double t) const;

private:
    void solvePeriodic();
    void solveEndSlope();

    std::vector<double> m_knots;
    std::vector<double> m_values;
    std::vector<double> m_spacing;    // h_0 = 0, h_i = x_i - x_{i-1}
    std::vector<double> m_cubic;      // a_i
    std::vector<double> m_quadratic;  // b_i, half the second derivative at knot i
    std::vector<double> m_linear;     // c_i
    std::vector<double> m_constant;   // y_i
    double m_period = 0.0;            // x_{n-1} - x_0
    bool m_periodic = false;
    double m_endSlope = 0.0;
};

// Gauss-Seidel sweeps for M x = r from x = 0 until no entry changes by more
// than tolerance. There is no sweep limit: the spline systems are strictly
// diagonally dominant. A tolerance that is not positive returns zeros.
std::vector<double> solveGaussSeidel(std::vector<std::vector<double>> m, std::vector<double> r,
                                     double tolerance);

}  // namespace tessaro
