#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaro::fft {

using Vector3 = std::array<double, 3>;

// An inclusion as the analytic estimates see it: an ellipsoid with a
// material, three full axis lengths (the first along the inclusion's first
// axis) and its orientation as static X-Z-X Euler angles, which the
// stiffness rotation of the estimates takes negated.
struct TadInclusion
{
    std::int32_t materialId = 0;
    std::vector<double> diameters;
    std::vector<double> eulerAngles;

    void setDiameters(const std::vector<double>& d) { diameters = d; }
    void setEulerAngles(const std::vector<double>& angles) { eulerAngles = angles; }
    // The angles of the frame whose rows are a1, a2 and a1 x a2; the axes
    // are used as they are (neither normalised nor made orthogonal).
    void setOrientationFromAxes(const Vector3& a1, const Vector3& a2);

    void initSphere(std::int32_t id, double diameter);
    // The spheroid of the fibre's volume (rounded ends add half spheres)
    // and of its length-to-diameter ratio, along the direction.
    void initShortFiber(std::int32_t id, double diameter, const Vector3& direction, const std::string& endType1,
                        const std::string& endType2);
    // A spheroid 100000 diameters long along the direction.
    void initInfiniteFiber(std::int32_t id, double diameter, const Vector3& direction);
    void initGeneric(std::int32_t id, const std::vector<double>& d, const std::vector<double>& angles);
    // The spheroid 1.5 lengths of the direction long with the cylinder's
    // volume and section diameters.
    void initEllipticCylinder(std::int32_t id, double c1, double c2, const Vector3& direction,
                              const Vector3& secondAxis);
};

// The first axis computed back from the Euler angles.
Vector3 mainAxis(const TadInclusion& inclusion);

}  // namespace tessaro::fft
