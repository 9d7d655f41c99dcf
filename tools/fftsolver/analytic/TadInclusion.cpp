/*
 * Reduces spheres, fibres, cylinders and free-form input to one shape: an ellipsoid with full
 * diameters and Euler angles. The fibre and cylinder initialisers work out diameters and hand a
 * direction and a second axis to setOrientationFromAxes, which stores negated angles. mainAxis
 * turns the first two angles back into a unit vector, so a sign changed in one of the two must
 * change in the other.
 */
#include "tools/fftsolver/analytic/TadInclusion.h"

#include <cmath>

namespace tessaro::fft {

namespace {

constexpr double kPiQuarter = 0.7853981633974483;
constexpr double kTwoPiThirds = 2.0943951023931953;
constexpr double kSixOverPi = 1.909859317102744;
// Sixteen single-precision machine epsilons: below it the first axis
// counts as lying along x.
constexpr double kAlongX = 1.9073486328125e-6;

Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Perpendicular to d, but the zero vector for d along z. The third angle then means nothing, which
// is harmless for the two fibre shapes, as their second and third diameters are equal.
Vector3 secondAxisOf(const Vector3& d)
{
    return {-d[1], d[0], 0.0};
}

}  // namespace

void TadInclusion::setOrientationFromAxes(const Vector3& a1, const Vector3& a2)
{
    const Vector3 a3 = cross(a1, a2);
    // The length of a1 across x. Near 0 the first and third angles both turn about x, so the other
    // branch puts the whole turn into the first. For a1 = (0, 0, 2), s is 2, the first two angles
    // are -pi/2 and mainAxis gives (0, 0, 1).
    const double s = std::sqrt(a1[1] * a1[1] + a1[2] * a1[2]);
    if (s > kAlongX)
        eulerAngles = {-std::atan2(a1[2], a1[1]), -std::atan2(s, a1[0]), -std::atan2(a3[0], -a2[0])};
    else
        eulerAngles = {-std::atan2(-a3[1], a3[2]), -std::atan2(s, a1[0]), 0.0};
}

void TadInclusion::initSphere(std::int32_t id, double diameter)
{
    materialId = id;
    diameters = {diameter, diameter, diameter};
    eulerAngles = {0.0, 0.0, 0.0};
}

void TadInclusion::initShortFiber(std::int32_t id, double diameter, const Vector3& direction,
                                  const std::string& endType1, const std::string& endType2)
{
    materialId = id;
    double length = std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    double volume = kPiQuarter * diameter * diameter * length;
    for (const std::string* end : {&endType1, &endType2}) {
        if (end->find("Rounded") != std::string::npos) {
            length += diameter / 2.0;
            const double r = diameter / 2.0;
            volume += kTwoPiThirds * r * r * r;
        }
    }
    // Solves pi/6 d1 d2^2 = volume with d1/d2 = ratio. Diameter 1, direction length 4 and two
    // rounded ends give ratio 5, d1 = cbrt(175) = 5.59 and d2 = 1.12.
    const double ratio = length / diameter;
    const double d1 = std::pow(ratio * ratio * kSixOverPi * volume, 0.3333333333333333);
    const double d2 = d1 * diameter / length;
    diameters = {d1, d2, d2};
    setOrientationFromAxes(direction, secondAxisOf(direction));
}

void TadInclusion::initInfiniteFiber(std::int32_t id, double diameter, const Vector3& direction)
{
    materialId = id;
    diameters = {100000.0 * diameter, diameter, diameter};
    setOrientationFromAxes(direction, secondAxisOf(direction));
}

void TadInclusion::initGeneric(std::int32_t id, const std::vector<double>& d, const std::vector<double>& angles)
{
    materialId = id;
    diameters = d;
    eulerAngles = angles;
}

void TadInclusion::initEllipticCylinder(std::int32_t id, double c1, double c2, const Vector3& direction,
                                        const Vector3& secondAxis)
{
    materialId = id;
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // The factor 1.5 turns the ellipsoid's pi/6 into the cylinder's pi/4.
    diameters = {1.5 * length, c1, c2};
    setOrientationFromAxes(direction, secondAxis);
}

Vector3 mainAxis(const TadInclusion& inclusion)
{
    const double p1 = inclusion.eulerAngles.size() > 0 ? inclusion.eulerAngles[0] : 0.0;
    const double p2 = inclusion.eulerAngles.size() > 1 ? inclusion.eulerAngles[1] : 0.0;
    return {std::cos(p2), -std::sin(p2) * std::cos(p1), std::sin(p2) * std::sin(p1)};
}

}  // namespace tessaro::fft
