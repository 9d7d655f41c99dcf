#pragma once

#include <Eigen/Core>

namespace tessaro::fft {

// Six components of a symmetric tensor: 11, 22, 33, 23, 13, 12 (tensor shear).
using VoigtVector = Eigen::Matrix<double, 6, 1>;

// The von Mises equivalent of a symmetric tensor and its square, summed in
// extended precision.
double vonMisesEquivalentSquared(const VoigtVector& tensor);
double vonMisesEquivalent(const VoigtVector& tensor);
double euclideanNorm(const Eigen::Vector3d& vector);
double componentMean(const Eigen::Vector3d& vector);

}  // namespace tessaro::fft
