#pragma once

#include "core/settings/Vec3.h"

namespace tessaro {

class FiberProfile;

// Euler angles of a straight fibre's local axes at relative position t: the
// axis, the profile's perpendicular turned from its start to its end value
// by t (or a perpendicular of the axis for profiles without orientation), and
// their cross product.
void fiberOrientation(const Vec3<double>& axis, const FiberProfile& profile, double t, double& phi,
                      double& theta, double& psi);

}  // namespace tessaro
