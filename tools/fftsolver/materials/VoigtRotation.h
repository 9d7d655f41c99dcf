#pragma once

#include <Eigen/Core>

namespace tessaro::fft {

// A 6x6 matrix in Voigt order 11, 22, 33, 23, 13, 12; entry (r, c) acts on
// component c of the input vector.
using Voigt6x6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

// The Voigt forms of a turn about X or Z by the angle t (radians). Read
// transposed (output c = sum over r of entry (r, c) times input r), a filled
// matrix maps X -> R X R^T for R_x(t) = ((1, 0, 0), (0, c, -s), (0, s, c)) or
// R_z(t) = ((c, -s, 0), (s, c, 0), (0, 0, 1)): aboutX and aboutZ on vectors
// with engineering shear (strains, gamma = 2 epsilon), the *Strain forms on
// vectors with tensor shear (stresses). Read directly, each is the turn by -t
// of the other convention: aboutX(t) sigma is R^T sigma R, aboutXStrain(t)
// gamma is R^T epsilon R. A stiffness turns as aboutX(-t) C aboutXStrain(t).
// Each filler overwrites all 36 entries.
struct VoigtRotation
{
    static void aboutX(Voigt6x6& matrix, double angle);
    static void aboutXStrain(Voigt6x6& matrix, double angle);
    static void aboutZ(Voigt6x6& matrix, double angle);
    static void aboutZStrain(Voigt6x6& matrix, double angle);
};

}  // namespace tessaro::fft
