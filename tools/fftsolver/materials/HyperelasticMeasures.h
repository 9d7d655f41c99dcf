#pragma once

#include "tools/fftsolver/tensors/Matrix9x9.h"
#include "tools/fftsolver/tensors/Tensor3x3.h"

#include <cmath>

namespace tessaro::fft {

// The invariants the isotropic hyperelastic laws share, of a Green-Lagrange
// strain E: C = I + 2E, its inverse by cofactors (no pivoting), det C by the
// first row, J = sqrt(det C) and I1bar = J^(-2/3) tr C. A det C <= 0 gives
// non-finite values; nothing is checked.
struct RightCauchyGreenMeasures
{
    explicit RightCauchyGreenMeasures(const Tensor3x3& e)
    {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                C[i][j] = 2.0 * e(i, j) + (i == j ? 1.0 : 0.0);
        double adj[3][3];
        adj[0][0] = C[1][1] * C[2][2] - C[1][2] * C[2][1];
        adj[0][1] = C[0][2] * C[2][1] - C[0][1] * C[2][2];
        adj[0][2] = C[0][1] * C[1][2] - C[0][2] * C[1][1];
        adj[1][0] = C[1][2] * C[2][0] - C[1][0] * C[2][2];
        adj[1][1] = C[0][0] * C[2][2] - C[0][2] * C[2][0];
        adj[1][2] = C[0][2] * C[1][0] - C[0][0] * C[1][2];
        adj[2][0] = C[1][0] * C[2][1] - C[1][1] * C[2][0];
        adj[2][1] = C[0][1] * C[2][0] - C[0][0] * C[2][1];
        adj[2][2] = C[0][0] * C[1][1] - C[0][1] * C[1][0];
        det = C[0][0] * adj[0][0] + C[0][1] * adj[1][0] + C[0][2] * adj[2][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Ci[i][j] = adj[i][j] / det;
        J = std::sqrt(det);
        Jm23 = std::pow(J, -2.0 / 3.0);
        I1bar = Jm23 * (C[0][0] + C[1][1] + C[2][2]);
    }

    // Ci_ik Ci_jl + Ci_il Ci_jk.
    double X(int i, int j, int k, int l) const { return Ci[i][k] * Ci[j][l] + Ci[i][l] * Ci[j][k]; }

    double C[3][3];
    double Ci[3][3];
    double det = 0.0;
    double J = 0.0;
    double Jm23 = 0.0;
    double I1bar = 0.0;
};

// The isochoric neo-Hooke stress mu (J^(-2/3) I - I1bar/3 C^-1) added to out,
// and its exact derivative dS/dE added to the tangent:
// -(2/3) mu [J^(-2/3) (d_ij Ci_kl + Ci_ij d_kl) - I1bar (Ci_ij Ci_kl / 3 + X_ijkl / 2)].
inline void addIsochoricStress(const RightCauchyGreenMeasures& m, double mu, Tensor3x3& out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) += mu * (m.Jm23 * (i == j ? 1.0 : 0.0) - m.I1bar / 3.0 * m.Ci[i][j]);
}

inline void addIsochoricTangent(const RightCauchyGreenMeasures& m, double mu, Matrix9x9& t)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    const double dij = i == j ? 1.0 : 0.0, dkl = k == l ? 1.0 : 0.0;
                    t(3 * i + j, 3 * k + l) +=
                        -2.0 / 3.0 * mu *
                        (m.Jm23 * (dij * m.Ci[k][l] + m.Ci[i][j] * dkl) -
                         m.I1bar * (m.Ci[i][j] * m.Ci[k][l] / 3.0 + m.X(i, j, k, l) / 2.0));
                }
}

// The volumetric stress a J (J - 1) C^-1 and its derivative
// a J (2J - 1) Ci_ij Ci_kl - a J (J - 1) X_ijkl.
inline void addVolumetricStress(const RightCauchyGreenMeasures& m, double a, Tensor3x3& out)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out(i, j) += a * m.J * (m.J - 1.0) * m.Ci[i][j];
}

inline void addVolumetricTangent(const RightCauchyGreenMeasures& m, double a, Matrix9x9& t)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    t(3 * i + j, 3 * k + l) += a * m.J * (2.0 * m.J - 1.0) * m.Ci[i][j] * m.Ci[k][l] -
                                               a * m.J * (m.J - 1.0) * m.X(i, j, k, l);
}

}  // namespace tessaro::fft
