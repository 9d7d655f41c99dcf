#pragma once

#include <Eigen/Core>

namespace tessaro::fft {

// A 6x6 matrix in Voigt order 11, 22, 33, 23, 13, 12; entry (r, c) acts on
// component c of the input vector.
using Voigt6x6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

// The Voigt forms of the change of basis by a rotation of the coordinate axes
// through the angle (radians) about X or Z: sigma' = R sigma for stresses
// (tensor shear components), and the *Strain forms for strains with
// engineering shear (gamma = 2 epsilon). A stiffness turns as R C R^T. Each
// filler overwrites all 36 entries.
struct VoigtRotation
{
    static void aboutX(Voigt6x6& matrix, double angle);
    static void aboutXStrain(Voigt6x6& matrix, double angle);
    static void aboutZ(Voigt6x6& matrix, double angle);
    static void aboutZStrain(Voigt6x6& matrix, double angle);
};

}  // namespace tessaro::fft
