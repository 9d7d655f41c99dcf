#pragma once

#include <QString>

#include <array>

namespace tessaro {

// Rotates the current image by the z-x-z Euler angles (radians): output
// voxel p samples the previous image trilinearly at A (p - c') + c, c and c'
// the centres of the old and new box; samples outside the old image count 0.
// With autoResize the new extents hold the rotated box. Store convention;
// parallel over output slices; false with "rotation was cancelled".
bool rotateImage(double psi, double theta, double phi, bool autoResize, QString& error);

// The previous image blended trilinearly at s (voxel indices), rounded half
// away from zero; 0 for a negative coordinate, corners outside count 0.
int sampleTriLinear(double sx, double sy, double sz);

struct OrientationEstimate
{
    // Degrees; 0 when not determined.
    double phi = 0.0, theta = 0.0, psi = 0.0;
    // Second-moment eigenvalues in the order of the axes they went to.
    std::array<double, 3> stretch{0.0, 0.0, 0.0};
};

// The Euler angles that bring the principal axes of the voxels above
// threshold onto x, y and z; in plane mode the material is a sheet whose
// in-plane axes are fixed by e_x or e_y. No voxel above the threshold gives
// angles 0 and a log line. False only after a cancel. Parallel over slices;
// partial sums combined in slice order.
bool estimateOrientation(unsigned int threshold, bool planeMode, OrientationEstimate& result);

// Mean, covariance and eigen decomposition of the voxels at or above the
// threshold, logged; the image is not changed.
void pcaOrientation(int threshold);

}  // namespace tessaro
