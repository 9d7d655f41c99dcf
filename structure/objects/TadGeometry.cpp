/*
 * Provides small vector helpers that build perpendicular axes and convert between such axes and
 * Euler angles. axesToEulerAngles and eulerAnglesToAxes use the same formulas in opposite
 * directions, so a change to one needs the matching change in the other. The functions keep no
 * state.
 */
#include "structure/objects/TadGeometry.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

double safeAcos(double x)
{
    if (x >= 1.0)
        return 0.0;
    if (x <= -1.0)
        return std::numbers::pi;
    return std::acos(x);
}

Vec3<double> perpendicularUnitVector(Vec3<double> d)
{
    normalize(d);
    // The vector (0,0,5) is (0,0,1) by now, and its cross product with the z axis would be zero;
    // with the x axis the result is (0,1,0).
    const V3 a = std::abs(d.z) < 1.0 ? V3(0.0, 0.0, 1.0) : V3(1.0, 0.0, 0.0);
    return normalized(cross(d, a));
}

bool makeAxes(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w)
{
    if (isZero(u) || isZero(v))
        return false;
    w = cross(u, v);
    if (isZero(w))
        return false;
    // With u = (2,0,0) and v = (1,1,0), w is (0,0,2) and v becomes (0,4,0), which normalises to
    // (0,1,0).
    v = cross(w, u);
    normalize(u);
    normalize(v);
    normalize(w);
    return true;
}

bool makeRightHandedAxes(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w)
{
    normalize(u);
    normalize(v);
    normalize(w);
    if (std::abs(dot(u, v)) > 0.0001) {
        logDebug("u and v are not perpendicular.\n");
        return false;
    }
    // A zero vector passes the check above with a dot product of 0 but makes l zero here, so it
    // ends in false.
    const double l = dot(normalized(cross(u, v)), w);
    if (l > 0.9999)
        return true;
    if (l < -0.9999) {
        w = -w;
        return true;
    }
    logDebug("u, v and w are not pairwise perpendicular (%lf).\n", l);
    return false;
}

bool axesToEulerAngles(Vec3<double>& u, Vec3<double>& v, Vec3<double>& w, double& phi, double& theta,
                       double& psi)
{
    normalize(u);
    normalize(v);
    normalize(w);
    if (std::abs(dot(u, v)) > 0.0001) {
        logDebug("u and v are not perpendicular.\n");
        return false;
    }
    const double l = dot(normalized(cross(u, v)), w);
    if (l < 0.9999) {
        logDebug("u, v and w are not an right-hand system (l = %le).\n", l);
        return false;
    }
    theta = safeAcos(w.z);
    // safeAcos returns exactly 0 or pi when w.z reaches 1 or -1, which makes the exact comparison
    // work. At those poles the components given to atan2 vanish and hold no angle.
    if (theta != 0.0 && theta != std::numbers::pi) {
        phi = std::atan2(w.x, -w.y);
        psi = std::atan2(u.z, v.z);
    } else {
        // The z axes coincide: only phi + psi is defined, all of it goes to phi.
        psi = 0.0;
        // The arc cosine covers only 0 to pi, so the sign of u.y picks the half: u = (0,-1,0)
        // gives -pi/2.
        phi = safeAcos(u.x);
        if (u.y < 0.0)
            phi = -phi;
    }
    return true;
}

void eulerAnglesToAxes(double phi, double theta, double psi, Vec3<double>& u, Vec3<double>& v, Vec3<double>& w)
{
    const double cf = std::cos(phi);
    const double sf = std::sin(phi);
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double cp = std::cos(psi);
    const double sp = std::sin(psi);
    u = {cf * cp - sf * ct * sp, cf * ct * sp + sf * cp, st * sp};
    v = {-cf * sp - sf * ct * cp, cf * ct * cp - sf * sp, st * cp};
    w = {sf * st, -cf * st, ct};
}

}  // namespace tessaro
