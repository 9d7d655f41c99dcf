#pragma once

// Voigt vectors (order 11, 22, 33, 23, 13, 12) as tensors and stiffnesses
// turned into a load frame, for tests that check results against closed
// forms in a rotated coordinate system.
#include <Eigen/Dense>

namespace tessaro::fft::test {

// shear 0.5 reads engineering shears (strains), 1 tensor shears (stresses).
inline Eigen::Matrix3d voigtToTensor(const Eigen::Matrix<double, 6, 1>& v, double shear)
{
    Eigen::Matrix3d t;
    t << v[0], shear * v[5], shear * v[4], shear * v[5], v[1], shear * v[3], shear * v[4], shear * v[3], v[2];
    return t;
}

// shear 2 writes engineering shears, 1 tensor shears.
inline Eigen::Matrix<double, 6, 1> tensorToVoigt(const Eigen::Matrix3d& t, double shear)
{
    Eigen::Matrix<double, 6, 1> v;
    v << t(0, 0), t(1, 1), t(2, 2), shear * t(1, 2), shear * t(0, 2), shear * t(0, 1);
    return v;
}

// The stiffness c in a load frame with rows m (the frame's axes in grid
// coordinates): column k is the stress, in the frame, of the frame's unit
// strain k.
inline Eigen::Matrix<double, 6, 6> turnedStiffness(const Eigen::Matrix<double, 6, 6>& c, const Eigen::Matrix3d& m)
{
    Eigen::Matrix<double, 6, 6> out;
    for (int k = 0; k < 6; ++k) {
        const Eigen::Matrix<double, 6, 1> strain =
            tensorToVoigt(m.transpose() * voigtToTensor(Eigen::Matrix<double, 6, 1>::Unit(k), 0.5) * m, 2.0);
        out.col(k) = tensorToVoigt(m * voigtToTensor(c * strain, 1.0) * m.transpose(), 1.0);
    }
    return out;
}

}  // namespace tessaro::fft::test
