/*
 * Builds an axis frame at one position along a straight fibre, with the fibre axis as its first
 * direction, and returns it as Euler angles.
 */
#include "structure/fibres/FiberOrientation.h"

#include "structure/fibres/FiberProfile.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

void fiberOrientation(const Vec3<double>& axis, const FiberProfile& profile, double t, double& phi,
                      double& theta, double& psi)
{
    V3 e1 = axis;
    V3 e2;
    if (profile.hasOrientation()) {
        const V3 u1 = profile.perpendicular1();
        const V3 u2 = profile.perpendicular2();
        const double theta0 = safeAcos(std::clamp(dot(u1, u2), -1.0, 1.0));
        // The arc cosine covers only 0 to pi, so a u2 on the negative side takes the long way
        // round: axis z, u1 = x and u2 = -y give 3·pi/2, and t = 0.5 then turns u1 by 135 degrees.
        const double turn = dot(u2, cross(axis, u1)) < 0 ? 2 * std::numbers::pi - theta0 : theta0;
        // Rodrigues' rotation of u1 about the unit axis by t·turn.
        const double angle = t * turn;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        e2 = u1 * c + cross(axis, u1) * s + axis * (dot(axis, u1) * (1 - c));
    } else {
        e2 = perpendicularUnitVector(axis);
    }
    V3 e3 = cross(e1, e2);
    normalize(e3);
    axesToEulerAngles(e1, e2, e3, phi, theta, psi);
}

}  // namespace tessaro
