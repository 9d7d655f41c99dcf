#include "tools/fftsolver/materials/EshelbyTensor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro::fft {

namespace {

constexpr double pi = std::numbers::pi;

// The integrand of I_i (j < 0) or I_ij without the factor 2 pi a1 a2 a3.
struct Integrand
{
    double a[3];
    int i, j;
    double operator()(double s) const
    {
        const double d = std::sqrt((a[0] * a[0] + s) * (a[1] * a[1] + s) * (a[2] * a[2] + s));
        double f = 1.0 / ((a[i] * a[i] + s) * d);
        if (j >= 0)
            f /= a[j] * a[j] + s;
        return f;
    }
};

// Composite Simpson on [0, U], U grown tenfold from the smallest semi-axis
// until the integrand has fallen below the tolerance relative to f(0).
double integral(const Integrand& f, double tolerance, long intervals)
{
    double upper = std::min({f.a[0], f.a[1], f.a[2]});
    const double f0 = f(0.0);
    while (f(upper) / f0 > tolerance)
        upper *= 10.0;
    const double h = upper / static_cast<double>(intervals);
    double odd = 0.0, even = 0.0;
    for (long k = 1; k < intervals; ++k) {
        const double v = f(h * static_cast<double>(k));
        if (k % 2)
            odd += v;
        else
            even += v;
    }
    const double sum = f0 + f(upper) + 4.0 * odd + 2.0 * even;
    return sum * h / 3.0 * 2.0 * pi * f.a[0] * f.a[1] * f.a[2];
}

}  // namespace

std::array<double, 36> eshelbyTensor(double nu, double a1, double a2, double a3)
{
    // I[i] and J[i][j] (symmetric) of Eshelby's solution.
    double I[3];
    double J[3][3];
    auto setJ = [&](int i, int j, double v) { J[i][j] = J[j][i] = v; };
    if (a1 == a2 && a2 == a3) {
        I[0] = I[1] = I[2] = 4.0 * pi / 3.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                J[i][j] = 4.0 * pi / 5.0 / (a1 * a1);
    } else if (a2 == a3 && a2 < a1) {
        const double a = a1, c = a2, d = a * a - c * c;
        I[1] = I[2] = 2.0 * pi * a * c * c / std::pow(d, 1.5) * ((a / c) * std::sqrt(a * a / (c * c) - 1.0) -
                                                                  std::acosh(a / c));
        I[0] = 4.0 * pi - 2.0 * I[1];
        const double i12 = (I[1] - I[0]) / d;
        setJ(0, 1, i12);
        setJ(0, 2, i12);
        setJ(0, 0, (4.0 * pi / (a * a) - 2.0 * i12) / 3.0);
        const double i22 = pi / (c * c) - (I[1] - I[0]) / (4.0 * d);
        setJ(1, 1, i22);
        setJ(1, 2, i22);
        setJ(2, 2, i22);
    } else {
        const double axes[3] = {a1, a2, a3};
        for (int i = 0; i < 3; ++i)
            I[i] = integral(Integrand{{axes[0], axes[1], axes[2]}, i, -1}, 1e-10, 10000000);
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                setJ(i, j, integral(Integrand{{axes[0], axes[1], axes[2]}, i, j}, 1e-8, 1000000));
    }

    const double s = 1.0 / (8.0 * pi * (1.0 - nu));
    const double q = (1.0 - 2.0 * nu) * s;
    const double sq[3] = {a1 * a1, a2 * a2, a3 * a3};
    std::array<double, 36> m{};
    auto at = [&m](int r, int c) -> double& { return m[static_cast<std::size_t>(6 * r + c)]; };
    for (int i = 0; i < 3; ++i) {
        at(i, i) = q * I[i] + 3.0 * s * sq[i] * J[i][i];
        for (int j = 0; j < 3; ++j)
            if (j != i)
                at(i, j) = s * sq[j] * J[i][j] - q * I[i];
    }
    // Shear rows 23, 13, 12 pair the axes (1, 2), (0, 2), (0, 1).
    const int pairs[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const int i = pairs[k][0], j = pairs[k][1];
        at(3 + k, 3 + k) = s * (sq[i] + sq[j]) * J[i][j] + q * (I[i] + I[j]);
    }
    return m;
}

VoigtMatrix eshelbyVoigtMatrix(double nu, double a1, double a2, double a3)
{
    const std::array<double, 36> m = eshelbyTensor(nu, a1, a2, a3);
    VoigtMatrix v;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            v(r, c) = m[static_cast<std::size_t>(6 * r + c)];
    return v;
}

}  // namespace tessaro::fft
