#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <array>

namespace tessaro {

class SettingsMap;

// Frame handling the compact objects with their own axes share: reading the
// two given axes, turning them with the centre, and the angles they stand for.

// Required "Axis1" and "Axis2", completed to a right-handed orthonormal frame;
// axes stay unchanged on failure.
bool readFrameAxes(SettingsMap& map, std::array<Vec3<double>, 3>& axes, QString& errorText);

// Turns the first two axes by the columns a1, a2, a3 and rebuilds the third;
// unless inPlace, the position turns about centre as well.
void rotateFrame(std::array<Vec3<double>, 3>& axes, Vec3<double>& position, const Vec3<double>& a1,
                 const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace, const Vec3<double>& centre);

// z-x-z Euler angles of the frame; 0 for those a degenerate frame leaves open.
void frameEulerAngles(const std::array<Vec3<double>, 3>& axes, double& phi, double& theta, double& psi);

}  // namespace tessaro
