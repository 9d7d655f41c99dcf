#pragma once

// The layered solution of two Mooney-Rivlin layers normal to x, solved from
// the law's formula alone, as the reference of the solver's laminate tests.

#include <array>
#include <cmath>

namespace tessaro::fft::test {

using Matrix3 = std::array<double, 9>;  // row by row

inline Matrix3 product(const Matrix3& a, const Matrix3& b)
{
    Matrix3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return out;
}

inline double determinant(const Matrix3& a)
{
    return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
           a[2] * (a[3] * a[7] - a[4] * a[6]);
}

inline Matrix3 inverse(const Matrix3& a)
{
    const double d = determinant(a);
    return {(a[4] * a[8] - a[5] * a[7]) / d, (a[2] * a[7] - a[1] * a[8]) / d, (a[1] * a[5] - a[2] * a[4]) / d,
            (a[5] * a[6] - a[3] * a[8]) / d, (a[0] * a[8] - a[2] * a[6]) / d, (a[2] * a[3] - a[0] * a[5]) / d,
            (a[3] * a[7] - a[4] * a[6]) / d, (a[1] * a[6] - a[0] * a[7]) / d, (a[0] * a[4] - a[1] * a[3]) / d};
}

// The Mooney-Rivlin law written out afresh:
// S = mu (I - C^-1) + K J (J - 1) C^-1, P = F S, with mu = E / (2 (1 + nu)),
// K = E / (3 (1 - 2 nu)), C = F^T F, J = det F.
inline Matrix3 mooneyRivlinFirstPK(const Matrix3& F, double E, double nu)
{
    const double mu = E / (2 * (1 + nu)), K = E / (3 * (1 - 2 * nu));
    Matrix3 Ft{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Ft[3 * i + j] = F[3 * j + i];
    const Matrix3 Ci = inverse(product(Ft, F));
    const double J = determinant(F);
    Matrix3 S{};
    for (int m = 0; m < 9; ++m)
        S[m] = mu * ((m % 4 == 0) - Ci[m]) + K * J * (J - 1) * Ci[m];
    return product(F, S);
}

// The two layers: the first (Young's modulus firstE) takes the share c1 of
// the x extent, the second (secondE) the rest; one Poisson's ratio.
struct MooneyRivlinLayers
{
    double firstE, secondE, nu, c1;
};

struct Laminate
{
    Matrix3 F1, F2, P1, P2;

    // The volume average of the first Piola-Kirchhoff stress.
    Matrix3 meanStress(double c1) const
    {
        Matrix3 mean{};
        for (int m = 0; m < 9; ++m)
            mean[m] = c1 * P1[m] + (1 - c1) * P2[m];
        return mean;
    }
};

// F1 = Fbar + c2 a (x) e_x, F2 = Fbar - c1 a (x) e_x keep the mean Fbar;
// Newton on the jump a (central-difference Jacobian) makes the tractions
// P e_x of the two layers equal.
inline Laminate solveLaminate(const Matrix3& Fbar, const MooneyRivlinLayers& layers)
{
    const double c1 = layers.c1, c2 = 1 - c1;
    auto split = [&](const std::array<double, 3>& a, Laminate& l) {
        l.F1 = l.F2 = Fbar;
        for (int i = 0; i < 3; ++i) {
            l.F1[3 * i] += c2 * a[i];
            l.F2[3 * i] -= c1 * a[i];
        }
        l.P1 = mooneyRivlinFirstPK(l.F1, layers.firstE, layers.nu);
        l.P2 = mooneyRivlinFirstPK(l.F2, layers.secondE, layers.nu);
        return std::array<double, 3>{l.P1[0] - l.P2[0], l.P1[3] - l.P2[3], l.P1[6] - l.P2[6]};
    };
    std::array<double, 3> a{0, 0, 0};
    Laminate l;
    for (int pass = 0; pass < 50; ++pass) {
        const std::array<double, 3> r = split(a, l);
        if (std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) < 1e-15)
            break;
        Matrix3 jacobian{};
        for (int k = 0; k < 3; ++k) {
            std::array<double, 3> up = a, down = a;
            up[k] += 1e-6;
            down[k] -= 1e-6;
            Laminate scratch;
            const std::array<double, 3> ru = split(up, scratch), rd = split(down, scratch);
            for (int i = 0; i < 3; ++i)
                jacobian[3 * i + k] = (ru[i] - rd[i]) / 2e-6;
        }
        const Matrix3 ji = inverse(jacobian);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                a[i] -= ji[3 * i + k] * r[k];
    }
    split(a, l);
    return l;
}

}  // namespace tessaro::fft::test
