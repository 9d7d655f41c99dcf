#pragma once

#include <QString>

#include <array>
#include <vector>

namespace tessaro {

// Direction tensors as six entries xx, yy, zz, xy, xz, yz, and their link to
// the two anisotropy parameters and z-x-z Euler angles (degrees) of the
// anisotropic direction distribution: a uniform direction on the sphere
// scaled to (a1 sin t sin p, a1 a2 sin t cos p, cos t), normalised, turned by
// the angles.

// Pads to six entries; false (entries undivided) when xx + yy + zz is 0.
bool normalizeByTrace(std::vector<double>& tensor);
// False with the first reason when a diagonal entry is negative or an
// off-diagonal one exceeds the geometric mean of its diagonal entries.
bool checkDirectionTensor(const std::vector<double>& tensor, QString& reason);
// T becomes A T A^T with the axes of the Euler angles as the columns of A.
void rotateDirectionTensor(std::vector<double>& tensor, double phi, double theta, double psi);
// The normalised tensor of the distribution with the given parameters.
std::vector<double> directionTensorFromAnisotropy(double anisotropy1, double anisotropy2, double phi, double theta,
                                         double psi);
// The parameters and angles whose tensor reproduces the given normalised one
// within the tolerance (squared-error refinement target) and the allowed
// error (failure bound). The refinement draws from the global generator.
// On a failed fit the closest parameters found are kept.
bool anisotropyFromDirectionTensor(double& anisotropy1, double& anisotropy2, double& phi, double& theta, double& psi,
                                   const std::vector<double>& tensor, double tolerance, double allowedError);

// A symmetric direction tensor as a full 3 x 3 matrix, rows first.
using DirectionMatrix = std::array<std::array<double, 3>, 3>;

// The full tensor row by row: xx, xy, xz, xy, yy, yz, xz, yz, zz, the form of
// the "OrientationTensor" result entries.
std::vector<double> orientationTensorEntries(const std::vector<double>& tensor);
DirectionMatrix directionTensorToMatrix(const std::vector<double>& tensor);
// xx, yy, zz, xy, xz, yz of the matrix; the lower triangle is not read.
std::vector<double> matrixToDirectionTensor(const DirectionMatrix& m);
// M becomes R M R^T, R holding the axes of the Euler angles (degrees) as columns.
void rotateDirectionMatrix(double phi, double theta, double psi, DirectionMatrix& m);

// Eigenvalues matched to the axes x, y, z (the closest diagonal entry) with
// their unit eigenvectors, e1 and e2 turned towards +x and +y.
void eigenDecomposeDirectionTensor(const std::vector<double>& tensor, std::array<double, 3>& lambda,
                                   std::array<std::array<double, 3>, 3>& vectors);

}  // namespace tessaro
