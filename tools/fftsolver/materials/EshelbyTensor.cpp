/*
 * Computes Eshelby's tensor of an ellipsoid from its shape integrals, and finds the isotropic
 * stiffness nearest to a given one. eshelbyTensor checks the semi-axes, integralsOf picks a closed
 * form or the quadrature for I_i and I_ij, and the 6 x 6 matrix is assembled from these and
 * Poisson's ratio. The projection works on the 21-vector, where the nearest stiffness is an
 * orthogonal projection: toMandel21, a product with the projector, fromMandel21.
 * isotropicPoissonRatio runs that projection first and reads the ratio from the inverse.
 */
#include "tools/fftsolver/materials/EshelbyTensor.h"

#include "tools/fftsolver/materials/EllipsoidConstants.h"
#include "tools/fftsolver/tensors/VoigtMatrix.h"

#include <Eigen/LU>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace tessaro::fft {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kFourPi = 12.566370614359172;
constexpr double kFourPiFifths = 2.5132741228718345;
constexpr double kEightPi = 25.132741228718345;

struct Integrals
{
    double i[3];      // I1, I2, I3
    double ij[3][3];  // I_ij, symmetric
};

// Composite Simpson's rule over [0, U] of 1 / ((a_i^2 + s)(a_j^2 + s) Delta(s))
// (j < 0: without the second factor), U grown by decades until the
// integrand has fallen below the tolerance of its value at 0.
double integral(const double sq[3], int i, int j, double product)
{
    const auto f = [&](double s) {
        const double delta = std::sqrt((sq[0] + s) * (sq[1] + s) * (sq[2] + s));
        double d = (sq[i] + s) * delta;
        if (j >= 0)
            d *= sq[j] + s;
        return 1.0 / d;
    };
    // The I_i integrand decays only like s^-2.5, the I_ij one like s^-3.5, so j < 0 runs over a
    // longer range with ten times as many intervals. Both counts must stay even for Simpson's
    // rule.
    const double tolerance = j < 0 ? 1e-10 : 1e-8;
    const long intervals = j < 0 ? 10000000L : 1000000L;
    const double f0 = f(0.0);
    // The search starts at the smallest semi-axis. With semi-axes near 1 the I_ij integrand is
    // about (1 + s)^-3.5: at 100 it is still near 1e-7 of f0, at 1000 below 1e-8, so U = 1000 and
    // h = 0.001.
    double upper = std::min({std::sqrt(sq[0]), std::sqrt(sq[1]), std::sqrt(sq[2])});
    while (f(upper) / f0 > tolerance)
        upper *= 10.0;
    const double h = upper / static_cast<double>(intervals);
    double odd = 0.0, even = 0.0;
    for (long k = 1; k < intervals; k += 2)
        odd += f(static_cast<double>(k) * h);
    for (long k = 2; k < intervals; k += 2)
        even += f(static_cast<double>(k) * h);
    const double sum = f0 + f(upper) + 4.0 * odd + 2.0 * even;
    // h / 3 is Simpson's weight; 2 pi a1 a2 a3 is the factor in front of the integral.
    return sum * h / 3.0 * 2.0 * kPi * product;
}

Integrals integralsOf(double a1, double a2, double a3)
{
    Integrals in{};
    // The sphere must be taken first: the spheroid form below divides by d = a^2 - c^2, which is 0
    // for it.
    if (a1 == a2 && a2 == a3) {
        for (int k = 0; k < 3; ++k) {
            in.i[k] = detail::kFourPiThirds;
            for (int l = 0; l < 3; ++l)
                in.ij[k][l] = kFourPiFifths / (a1 * a1);
        }
        return in;
    }
    if (a2 == a3 && a1 > a2) {
        const double a = a1, c = a2;
        const double d = a * a - c * c;
        const double i2 = 2.0 * kPi * a * c * c / std::pow(d, 1.5)
                          * ((a / c) * std::sqrt(a * a / (c * c) - 1.0) - std::acosh(a / c));
        // The three I_i sum to 4 pi, so I1 follows from I2 without a second closed form.
        const double i1 = kFourPi - 2.0 * i2;
        const double i12 = (i2 - i1) / d;
        const double i11 = (kFourPi / (a * a) - 2.0 * i12) / 3.0;
        // Follows from 3 I22 + I23 + I12 = 4 pi / c^2 with I23 = I22.
        const double i22 = kPi / (c * c) - (i2 - i1) / (4.0 * d);
        in.i[0] = i1;
        in.i[1] = in.i[2] = i2;
        in.ij[0][0] = i11;
        in.ij[0][1] = in.ij[1][0] = in.ij[0][2] = in.ij[2][0] = i12;
        in.ij[1][1] = in.ij[1][2] = in.ij[2][1] = in.ij[2][2] = i22;
        return in;
    }
    const double sq[3] = {a1 * a1, a2 * a2, a3 * a3};
    const double product = a1 * a2 * a3;
    for (int k = 0; k < 3; ++k)
        in.i[k] = integral(sq, k, -1, product);
    for (int k = 0; k < 3; ++k)
        for (int l = k; l < 3; ++l)
            in.ij[k][l] = in.ij[l][k] = integral(sq, k, l, product);
    return in;
}

bool positiveFinite(double a)
{
    return std::isfinite(a) && a > 0.0;
}

}  // namespace

EstimateMatrix eshelbyTensor(double nu, double a1, double a2, double a3)
{
    if (!positiveFinite(a1) || !positiveFinite(a2) || !positiveFinite(a3))
        throw std::domain_error("Eshelby tensor of an ellipsoid with semi-axes " + std::to_string(a1) + ", " +
                                std::to_string(a2) + ", " + std::to_string(a3) +
                                ": the semi-axes must be positive and finite");
    const Integrals in = integralsOf(a1, a2, a3);
    // Holds the squares of the semi-axes, not the semi-axes themselves.
    const double a[3] = {a1 * a1, a2 * a2, a3 * a3};
    // nu must not be 1, where this factor has its pole.
    const double s = 1.0 / (kEightPi * (1.0 - nu));
    const double q = (1.0 - 2.0 * nu) * s;
    EstimateMatrix m = EstimateMatrix::Zero();
    for (int k = 0; k < 3; ++k) {
        // Sphere with nu = 0.3: s = 0.0568 and q = 0.0227 give 0.0952 + 0.4286 = 0.5238 on the
        // diagonal and 0.1429 - 0.0952 = 0.0476 beside it. For unequal semi-axes the block is not
        // symmetric, since a[l] belongs to the column.
        for (int l = 0; l < 3; ++l)
            m(k, l) = k == l ? q * in.i[k] + 3.0 * s * a[k] * in.ij[k][k] : s * a[l] * in.ij[k][l] - q * in.i[k];
    }
    // Shear k + 3 couples the two axes other than k.
    const int other[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        const int p = other[k][0], r = other[k][1];
        m(k + 3, k + 3) = s * (a[p] + a[r]) * in.ij[p][r] + q * (in.i[p] + in.i[r]);
    }
    return m;
}

VoigtMatrix eshelbyVoigtMatrix(double nu, double a1, double a2, double a3)
{
    return VoigtMatrix(VoigtMatrix::Entries(eshelbyTensor(nu, a1, a2, a3)));
}

// Reads only the upper triangle, so c has to be symmetric.
Mandel21 toMandel21(const EstimateMatrix& c)
{
    const double r2 = 1.4142135623730951, r22 = 2.8284271247461903;
    Mandel21 v;
    v << c(0, 0), c(1, 1), c(2, 2), r2 * c(1, 2), r2 * c(0, 2), r2 * c(0, 1), 2.0 * c(3, 3), 2.0 * c(4, 4),
        2.0 * c(5, 5), 2.0 * c(0, 3), 2.0 * c(1, 4), 2.0 * c(2, 5), 2.0 * c(2, 3), 2.0 * c(0, 4), 2.0 * c(1, 5),
        2.0 * c(1, 3), 2.0 * c(2, 4), 2.0 * c(0, 5), r22 * c(4, 5), r22 * c(3, 5), r22 * c(3, 4);
    return v;
}

EstimateMatrix fromMandel21(const Mandel21& v)
{
    const double r2 = 1.4142135623730951, r22 = 2.8284271247461903;
    struct Place
    {
        int row, column;
        double factor;
    };
    const Place places[21] = {
        {0, 0, 1.0}, {1, 1, 1.0}, {2, 2, 1.0}, {1, 2, r2},  {0, 2, r2},  {0, 1, r2},  {3, 3, 2.0},
        {4, 4, 2.0}, {5, 5, 2.0}, {0, 3, 2.0}, {1, 4, 2.0}, {2, 5, 2.0}, {2, 3, 2.0}, {0, 4, 2.0},
        {1, 5, 2.0}, {1, 3, 2.0}, {2, 4, 2.0}, {0, 5, 2.0}, {4, 5, r22}, {3, 5, r22}, {3, 4, r22},
    };
    // Needs no initial value: the 6 diagonal places and the 15 others with their mirrors fill all
    // 36 entries.
    EstimateMatrix c;
    for (int k = 0; k < 21; ++k) {
        const Place& p = places[k];
        c(p.row, p.column) = c(p.column, p.row) = v[k] / p.factor;
    }
    return c;
}

void isotropicProjector(Eigen::Matrix<double, 21, 21>& p)
{
    const double fifth = 0.2, r2over15 = 0.09428090415820635, twoOver15 = 0.13333333333333333,
                 fourOver15 = 0.26666666666666666;
    // For lambda = mu = 1 the first row gives 0.2 * 9 + 0.0943 * 3 * 1.4142 + 0.1333 * 6 = 3 =
    // lambda + 2 mu: an isotropic stiffness is left unchanged.
    const double block[3][3] = {{fifth, r2over15, twoOver15},
                                {r2over15, fourOver15, -r2over15},
                                {twoOver15, -r2over15, fifth}};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            p(r, c) = block[r / 3][c / 3];
}

void isotropicProjection(const EstimateMatrix& c, EstimateMatrix& out)
{
    Eigen::Matrix<double, 21, 21> p = Eigen::Matrix<double, 21, 21>::Zero();
    isotropicProjector(p);
    // w is complete before out is written, which is what lets out be c.
    const Mandel21 w = p * toMandel21(c);
    out = fromMandel21(w);
}

double isotropicPoissonRatio(EstimateMatrix& c)
{
    isotropicProjection(c, c);
    // The projected stiffness must be invertible. With lambda = mu = 1 the ratio comes out as
    // 0.25.
    const EstimateMatrix s = c.partialPivLu().inverse();
    return -s(0, 1) / s(0, 0);
}

}  // namespace tessaro::fft
