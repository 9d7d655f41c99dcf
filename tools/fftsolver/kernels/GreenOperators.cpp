#include "tools/fftsolver/kernels/GreenOperators.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessaro::fft {

void axisFactors(AxisFactors factors[3], double xi, double h, double* blocks, std::uint64_t pointCount,
                 int greenOperatorType, bool precalculated, int axis)
{
    const double x = xi * h;
    AxisFactors& f = factors[axis];
    switch (greenOperatorType) {
    case 0:
    case 8:
    case 6:
        f = {0.0, 0.0};
        break;
    case 1:
    case 4:
        f = {(std::cos(x) - 1.0) / h, std::sin(x) / h};
        break;
    case 2:
        f = {0.0, std::sin(x) / h};
        break;
    case 3:
        f = {(1.0 - std::cos(x)) / h, std::sin(x) / h};
        break;
    case 5:
    case 7:
        f = {std::cos(x / 2.0), std::sin(x / 2.0) / h};
        break;
    default:
        failKernel("Unknown finite difference " + std::to_string(greenOperatorType));
    }
    if (precalculated || greenOperatorType == 5 || greenOperatorType == 6 || greenOperatorType == 7 || !blocks)
        return;
    const int d = axis;
    for (std::uint64_t p = 0; p < pointCount; ++p) {
        double* rr = blocks + 27 * p;
        double* ri = rr + 9;
        double* ii = rr + 18;
        for (int j = 0; j <= d; ++j) {
            rr[3 * d + j] = rr[3 * j + d] = factors[d].real * factors[j].real;
            ii[3 * d + j] = ii[3 * j + d] = factors[d].imaginary * factors[j].imaginary;
            ri[3 * j + d] = factors[j].real * factors[d].imaginary;
            ri[3 * d + j] = factors[d].real * factors[j].imaginary;
        }
    }
}

void specializedGreenOperator(const GreenConstants& reference, const double xi[3], std::complex<double> v[6])
{
    using C = std::complex<double>;
    // The polarization as a symmetric tensor (stress-like: tensor shears).
    const C t[3][3] = {{v[0], v[5], v[4]}, {v[5], v[1], v[3]}, {v[4], v[3], v[2]}};
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    C txi[3];
    for (int i = 0; i < 3; ++i)
        txi[i] = t[i][0] * xi[0] + t[i][1] * xi[1] + t[i][2] * xi[2];
    const C xitxi = xi[0] * txi[0] + xi[1] * txi[1] + xi[2] * txi[2];
    // For symmetric τ the four δ-terms pair up: 2c1/|ξ|² (ξj (τξ)i + ξi (τξ)j).
    const double a = 2.0 * reference.quarterInverseMu() / xi2;
    const double b = reference.basicCoupling() / (xi2 * xi2);
    auto e = [&](int i, int j) { return a * (xi[j] * txi[i] + xi[i] * txi[j]) - b * xi[i] * xi[j] * xitxi; };
    v[0] = -e(0, 0);
    v[1] = -e(1, 1);
    v[2] = -e(2, 2);
    v[3] = -2.0 * e(1, 2);
    v[4] = -2.0 * e(0, 2);
    v[5] = -2.0 * e(0, 1);
}

void applyReferenceStiffness(const GreenConstants& reference, const std::complex<double> in[6],
                             std::complex<double> out[6])
{
    const double lambda = reference.lambda0(), mu = reference.mu0();
    const std::complex<double> trace = in[0] + in[1] + in[2];
    for (int m = 0; m < 3; ++m)
        out[m] = lambda * trace + 2.0 * mu * in[m];
    for (int m = 3; m < 6; ++m)
        out[m] = mu * in[m];
}

void specializedStressGreenOperator(const GreenConstants& reference, const double xi[3], std::complex<double> v[6])
{
    std::complex<double> stress[6], strain[6];
    applyReferenceStiffness(reference, v, stress);
    // specializedGreenOperator gives −Γ0: Δ0 v = C0 v + C0 (−Γ0 (C0 v)).
    std::copy(stress, stress + 6, strain);
    specializedGreenOperator(reference, xi, strain);
    std::complex<double> correction[6];
    applyReferenceStiffness(reference, strain, correction);
    for (int m = 0; m < 6; ++m)
        v[m] = stress[m] + correction[m];
}

void specializedForceStrain(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6])
{
    using C = std::complex<double>;
    const C f[3] = {{fRe[0], fIm[0]}, {fRe[1], fIm[1]}, {fRe[2], fIm[2]}};
    const double xi2 = xi[0] * xi[0] + xi[1] * xi[1] + xi[2] * xi[2];
    const C xif = xi[0] * f[0] + xi[1] * f[1] + xi[2] * f[2];
    C u[3];
    for (int d = 0; d < 3; ++d)
        u[d] = (4.0 * reference.quarterInverseMu() * f[d] - reference.basicCoupling() * xi[d] * xif / xi2) / xi2;
    const C I(0.0, 1.0);
    v[0] = I * xi[0] * u[0];
    v[1] = I * xi[1] * u[1];
    v[2] = I * xi[2] * u[2];
    v[3] = I * (xi[1] * u[2] + xi[2] * u[1]);
    v[4] = I * (xi[0] * u[2] + xi[2] * u[0]);
    v[5] = I * (xi[0] * u[1] + xi[1] * u[0]);
}

void specializedForceStress(const GreenConstants& reference, const double xi[3], const double fRe[3],
                            const double fIm[3], std::complex<double> v[6])
{
    std::complex<double> strain[6];
    specializedForceStrain(reference, xi, fRe, fIm, strain);
    applyReferenceStiffness(reference, strain, v);
}

}  // namespace tessaro::fft
