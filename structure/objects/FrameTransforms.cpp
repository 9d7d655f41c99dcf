/*
 * Reads, turns and converts the axis frame of an object, working on the caller's arrays and
 * keeping no state.
 */
#include "structure/objects/FrameTransforms.h"

#include "structure/objects/ObjectKeys.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

namespace tessaro {

using namespace vecops;

bool readFrameAxes(SettingsMap& map, std::array<Vec3<double>, 3>& axes, QString& errorText)
{
    // Working on locals is what leaves the caller's axes untouched when a key is missing or the
    // two vectors span no frame.
    V3 a1;
    V3 a2;
    if (!objectkeys::readPoint(map, QStringLiteral("Axis1"), a1, errorText))
        return false;
    if (!objectkeys::readPoint(map, QStringLiteral("Axis2"), a2, errorText))
        return false;
    V3 a3;
    if (!makeAxes(a1, a2, a3)) {
        errorText += QStringLiteral(" Can not create orthonormal axis");
        return false;
    }
    axes = {a1, a2, a3};
    return true;
}

void rotateFrame(std::array<Vec3<double>, 3>& axes, Vec3<double>& position, const Vec3<double>& a1,
                 const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace, const Vec3<double>& centre)
{
    axes[0] = rotateBy(axes[0], a1, a2, a3);
    axes[1] = rotateBy(axes[1], a1, a2, a3);
    makeAxes(axes[0], axes[1], axes[2]);
    // With centre (1,0,0) and a quarter turn about z, the position (3,0,0) has the arm (2,0,0),
    // which turns to (0,2,0), so it ends at (1,2,0).
    if (!inPlace)
        position = centre + rotateBy(position - centre, a1, a2, a3);
}

void frameEulerAngles(const std::array<Vec3<double>, 3>& axes, double& phi, double& theta, double& psi)
{
    // axesToEulerAngles normalises its arguments; the frame stays as it is.
    std::array<Vec3<double>, 3> copy = axes;
    // Set beforehand so that an angle the conversion leaves open reads as 0.
    phi = theta = psi = 0.0;
    axesToEulerAngles(copy[0], copy[1], copy[2], phi, theta, psi);
}

}  // namespace tessaro
