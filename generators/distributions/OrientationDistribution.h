#pragma once

#include "core/settings/Vec3.h"
#include "generators/distributions/ValueDistribution.h"

#include <QString>

#include <vector>

namespace tessaro {

class SettingsMap;

// How an object is turned: a frame of three unit vectors, the main direction
// and two directions across it. Isotropic, anisotropic by two parameters and
// Euler angles (or a direction tensor), anisotropic with a drawn profile
// angle, a given direction, or a direction in the XY-plane. Angles in
// degrees.
class OrientationDistribution
{
public:
    enum Type {
        Isotropic = 0,
        AnisotropicDirection = 1,
        AnisotropicOrientation = 2,
        GivenDirection = 3,
        InXYPlane = 4
    };

    static QString typeName(int type);

    bool read(SettingsMap& map, int release);
    bool write(SettingsMap& map) const;
    bool checkType(QString& message) const;
    // May replace the anisotropy parameters and angles by those of the tensor.
    bool check(QString& message);
    void draw(Vec3<double>& main, Vec3<double>& second, Vec3<double>& third);

    const std::vector<double>& directionTensor();
    const std::vector<double>& orientationTensor();

    void setAnisotropicDirection(double anisotropy1, double anisotropy2, const Vec3<double>& angles);
    void setDirectionTensor(const std::vector<double>& tensor);
    void setAnisotropicOrientation(double anisotropy1, double anisotropy2, const ValueDistribution& angle,
                                   const Vec3<double>& angles);
    void setOrientationTensor(const std::vector<double>& tensor, const ValueDistribution& angle);
    void setGivenDirection(const Vec3<double>& direction);
    void setInXYPlane(const ValueDistribution& angle);
    void reset();

    int type = Isotropic;
    int directionMode = 0;
    double anisotropy1 = 1.0;
    double anisotropy2 = 1.0;
    std::vector<double> directionTensorEntries;
    double phi = 0.0;
    double theta = 0.0;
    double psi = 0.0;
    int orientationMode = 0;
    double orientationAnisotropy1 = 1.0;
    double orientationAnisotropy2 = 1.0;
    std::vector<double> orientationTensorEntries;
    ValueDistribution angleDistribution;
    double orientationPhi = 0.0;
    double orientationTheta = 0.0;
    double orientationPsi = 0.0;
    Vec3<double> givenDirection{0.0, 0.0, 1.0};
    ValueDistribution inPlaneAngle;
    bool anisotropyPending = false;
};

namespace orientation {

// (d_y + d_z, -d_x - d_z, d_y - d_x) normalised; where that vanishes
// (d along (1, 1, -1)) another unit vector perpendicular to d.
Vec3<double> perpendicular(const Vec3<double>& d);

}  // namespace orientation

}  // namespace tessaro
