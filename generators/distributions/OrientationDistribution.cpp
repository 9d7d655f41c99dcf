/*
 * Draws three mutually perpendicular unit vectors d, e and f for an object's orientation, and
 * reads, writes and checks the parameters that govern the draw. The anisotropic types are given
 * either by two stretch parameters with angles or by a tensor. A tensor is only stored at first,
 * with anisotropyPending set, and the first draw fits the parameters to it. Otherwise a draw
 * chooses d by type, places e and f around it and, for the anisotropic types, turns all three by
 * the stored angles.
 */
#include "generators/distributions/OrientationDistribution.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/AngleUnits.h"
#include "generators/distributions/DirectionTensor.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

const QString kOrientationType = QStringLiteral("Type");
const QString kA1 = QStringLiteral("Anisotropy1");
const QString kA2 = QStringLiteral("Anisotropy2");
const QString kTensor = QStringLiteral("DirectionTensor");
const QString kPhi = QStringLiteral("Phi");
const QString kTheta = QStringLiteral("Theta");
const QString kPsi = QStringLiteral("Psi");

// The fields of one anisotropic kind: direction (type 1) or orientation
// (type 2).
struct AnisotropyFields {
    // References, so a copy of the struct still writes into the distribution's own members. The
    // tensor fit depends on this.
    int& mode;
    double& a1;
    double& a2;
    std::vector<double>& tensor;
    double& phi;
    double& theta;
    double& psi;
};

// The layout of the keys depends on the release. In tensor mode only the tensor is stored and
// pending is raised; the parameters become valid with the fit. The flag is never lowered here,
// which read() does beforehand.
void readAnisotropy(SettingsMap& map, int release, const QString& modeKey, AnisotropyFields f, bool& pending)
{
    if (release == 0) {
        // Release 0 has no mode and no angles, so the parameters apply unrotated.
        f.mode = 0;
        f.a1 = map.getDouble(kA1);
        f.a2 = map.getDouble(kA2);
        f.phi = f.theta = f.psi = 0.0;
        return;
    }
    f.mode = map.getInt(modeKey);
    if (release == 1) {
        f.phi = map.getDouble(keys::RotationAngle);
        f.theta = f.psi = 0.0;
        if (f.mode == 1) {
            pending = true;
            // Release 1 gives three diagonal entries and one angle in place of a full tensor.
            // Turning the diagonal by that angle yields the six entries used from release 2 on;
            // the later fit overwrites phi together with theta and psi.
            f.tensor.assign(6, 0.0);
            f.tensor[0] = map.getDouble(keys::DirectionTensor11);
            f.tensor[1] = map.getDouble(keys::DirectionTensor22);
            f.tensor[2] = map.getDouble(keys::DirectionTensor33);
            normalizeByTrace(f.tensor);
            rotateDirectionTensor(f.tensor, f.phi, 0.0, 0.0);
        } else {
            f.a1 = map.getDouble(kA1);
            f.a2 = map.getDouble(kA2);
        }
        return;
    }
    if (f.mode == 1) {
        pending = true;
        f.tensor = map.getDoubleVector(kTensor);
        normalizeByTrace(f.tensor);
    } else {
        f.a1 = map.getDouble(kA1);
        f.a2 = map.getDouble(kA2);
        f.phi = map.getDouble(kPhi);
        f.theta = map.getDouble(kTheta);
        f.psi = map.getDouble(kPsi);
    }
}

// Writes the layout that readAnisotropy() expects from release 2 on. In tensor mode the fitted
// parameters are left out, so they are fitted anew after reading.
void writeAnisotropy(SettingsMap& map, const QString& modeKey, int mode, double a1, double a2,
                     const std::vector<double>& tensor, double phi, double theta, double psi)
{
    map.put(modeKey, mode, QString());
    if (mode == 1) {
        map.put(kTensor, tensor, QString());
        return;
    }
    map.put(kA1, a1, QString());
    map.put(kA2, a2, QString());
    map.put(kPhi, phi, QString());
    map.put(kTheta, theta, QString());
    map.put(kPsi, psi, QString());
}

// In tensor mode this is more than a test: the fit stores its parameters and angles through f. The
// pending flag stays set, so the first draw repeats the fit with tighter tolerances.
bool checkAnisotropy(QString& message, int mode, const QString& modeMessage, AnisotropyFields f)
{
    if (mode != 0 && mode != 1) {
        message = modeMessage;
        return false;
    }
    if (mode == 1) {
        if (!checkDirectionTensor(f.tensor, message))
            return false;
        if (!anisotropyFromDirectionTensor(f.a1, f.a2, f.phi, f.theta, f.psi, f.tensor, 0.001, 0.001)) {
            message = QStringLiteral("No corresponding anisotropy parameters for the tensor found.\nThe given tensor "
                                     "is probably illegal!");
            return false;
        }
        return true;
    }
    if (f.a1 < 0.0) {
        message = QStringLiteral("The anisotropy1 of the orientation-distribution is not allowed to be negative.");
        return false;
    }
    if (f.a2 < 0.0) {
        message = QStringLiteral("The anisotropy2 of the orientation-distribution is not allowed to be negative.");
        return false;
    }
    return true;
}

// Turns p about d by beta to get e, and completes the right-handed triple with f. It needs d and p
// to be perpendicular unit vectors. At beta = 0 e is p, at a quarter turn it is cross(d, p).
void spin(const V3& d, const V3& p, double beta, V3& e, V3& f)
{
    e = p * std::cos(beta) + cross(d, p) * std::sin(beta);
    f = cross(d, e);
}

// All three vectors are turned by the same axes, so their mutual angles are kept.
void turn(double phi, double theta, double psi, V3& d, V3& e, V3& f)
{
    V3 a1;
    V3 a2;
    V3 a3;
    eulerAnglesToAxes(phi * detail::kDegree, theta * detail::kDegree, psi * detail::kDegree, a1, a2, a3);
    d = rotateBy(d, a1, a2, a3);
    e = rotateBy(e, a1, a2, a3);
    f = rotateBy(f, a1, a2, a3);
}

// The three draws of the anisotropic types and the stretched direction.
V3 drawStretched(double a1, double a2, double& beta)
{
    const double alpha = randomUniform(0.0, kTwoPi);
    // The cosine is drawn uniformly, not the angle, because equal steps in height cover equal
    // areas of the sphere. Uniform angles would crowd directions around the poles.
    const double theta = std::acos(randomUniform(-1.0, 1.0));
    // Drawn here even where the caller has no use for it, so this function consumes three random
    // numbers per call. Changing their number or order changes the results for a given seed.
    beta = randomUniform(0.0, kTwoPi);
    // With a1 = a2 = 1 the direction stays uniform. A large a1 pulls it towards the xy plane, and
    // a small a2 then towards the x axis.
    V3 d(std::sin(alpha) * std::sin(theta) * a1, std::cos(alpha) * std::sin(theta) * a2 * a1, std::cos(theta));
    normalize(d);
    return d;
}

}  // namespace

Vec3<double> orientation::perpendicular(const Vec3<double>& d)
{
    // This is the cross product of d with (-1, -1, 1), hence perpendicular to d. For d = (0, 0, 1)
    // it gives (1, -1, 0) before normalising. It vanishes for d along (1, 1, -1), where the
    // fallback below steps in.
    V3 p(d.y + d.z, -d.x - d.z, d.y - d.x);
    // Cancellation leaves no usable direction well before the exact zero.
    if (length(p) <= 1e-12 * length(d))
        return perpendicularUnitVector(d);
    normalize(p);
    return p;
}

// Both read() and write() use these names, so changing one makes settings already stored under it
// unreadable. An unknown type is written as its number, which matches no name and is read back as
// -1.
QString OrientationDistribution::typeName(int type)
{
    switch (type) {
    case Isotropic:
        return QStringLiteral("Isotropic");
    case AnisotropicDirection:
        return QStringLiteral("AnisotropicDirection");
    case AnisotropicOrientation:
        return QStringLiteral("AnisotropicOrientation");
    case GivenDirection:
        return QStringLiteral("GivenDirection");
    case InXYPlane:
        return QStringLiteral("InXYPlane");
    default:
        return QString::number(type);
    }
}

// Returns true even for an unknown type name, which leaves type at -1; checkType() reports it.
bool OrientationDistribution::read(SettingsMap& map, int release)
{
    anisotropyPending = false;
    // Below release 4 the type is stored as a number, from then on by name.
    if (release < 4) {
        type = map.getInt(kOrientationType);
    } else {
        const QString name = map.getString(kOrientationType);
        type = -1;
        for (int t = Isotropic; t <= InXYPlane; ++t)
            if (name == typeName(t))
                type = t;
    }
    if (type == AnisotropicDirection) {
        readAnisotropy(map, release, QStringLiteral("DirectionMode"),
                       {directionMode, anisotropy1, anisotropy2, directionTensorEntries, phi, theta, psi},
                       anisotropyPending);
    } else if (type == AnisotropicOrientation) {
        map.push(QStringLiteral("AngleDistribution"));
        angleDistribution.read(map);
        // The mode and the tensor or parameters lie beside the angle distribution, not inside it,
        // so the pop must come before they are read.
        map.pop(1);
        readAnisotropy(map, release, QStringLiteral("OrientationMode"),
                       {orientationMode, orientationAnisotropy1, orientationAnisotropy2, orientationTensorEntries,
                        orientationPhi, orientationTheta, orientationPsi},
                       anisotropyPending);
    } else if (type == GivenDirection) {
        // The draw uses this vector as d without further scaling, so it must have unit length. A
        // setting of (0, 0, 2) is therefore written back as (0, 0, 1).
        givenDirection = normalized(map.getVec3(keys::Direction));
    } else if (type == InXYPlane) {
        map.push(QStringLiteral("InPlaneAngle"));
        inPlaneAngle.read(map);
        map.pop(1);
    }
    return true;
}

bool OrientationDistribution::write(SettingsMap& map) const
{
    map.put(kOrientationType, typeName(type), QString());
    if (type == AnisotropicDirection) {
        writeAnisotropy(map, QStringLiteral("DirectionMode"), directionMode, anisotropy1, anisotropy2,
                        directionTensorEntries, phi, theta, psi);
    } else if (type == AnisotropicOrientation) {
        map.push(QStringLiteral("AngleDistribution"));
        angleDistribution.write(map);
        map.pop(1);
        writeAnisotropy(map, QStringLiteral("OrientationMode"), orientationMode, orientationAnisotropy1,
                        orientationAnisotropy2, orientationTensorEntries, orientationPhi, orientationTheta,
                        orientationPsi);
    } else if (type == GivenDirection) {
        map.put(keys::Direction, givenDirection, QString());
    } else if (type == InXYPlane) {
        map.push(QStringLiteral("InPlaneAngle"));
        inPlaneAngle.write(map);
        map.pop(1);
    }
    return true;
}

bool OrientationDistribution::checkType(QString& message) const
{
    if (type >= Isotropic && type <= InXYPlane)
        return true;
    message = QStringLiteral("The 'Type' of the orientation-distribution must be 'Isotropic', "
                             "'AnisotropicDirection', 'AnisotropicOrientation', 'GivenDirection' or 'InXYPlane'.");
    return false;
}

// Not const, because checking a tensor stores the fitted parameters. Other types pass without a
// test, unknown ones included, so checkType() has to be called as well.
bool OrientationDistribution::check(QString& message)
{
    if (type == AnisotropicDirection)
        return checkAnisotropy(message, directionMode,
                               QStringLiteral("The direction-mode of the orientation-distribution must be 0 or 1."),
                               {directionMode, anisotropy1, anisotropy2, directionTensorEntries, phi, theta, psi});
    if (type == AnisotropicOrientation)
        return checkAnisotropy(message, orientationMode,
                               QStringLiteral("The orientation-mode of the orientation-distribution must be 0 or 1."),
                               {orientationMode, orientationAnisotropy1, orientationAnisotropy2,
                                orientationTensorEntries, orientationPhi, orientationTheta, orientationPsi});
    return true;
}

void OrientationDistribution::draw(Vec3<double>& d, Vec3<double>& e, Vec3<double>& f)
{
    switch (type) {
    case AnisotropicDirection: {
        // The fit runs once per tensor and its result serves later draws. It may itself take
        // random numbers, so the first draw can advance the generator further than the following
        // ones.
        if (anisotropyPending) {
            anisotropyFromDirectionTensor(anisotropy1, anisotropy2, phi, theta, psi, directionTensorEntries, 0.00001,
                                          0.0001);
            anisotropyPending = false;
        }
        double beta = 0.0;
        d = drawStretched(anisotropy1, anisotropy2, beta);
        spin(d, orientation::perpendicular(d), beta, e, f);
        turn(phi, theta, psi, d, e, f);
        return;
    }
    case AnisotropicOrientation: {
        if (anisotropyPending) {
            anisotropyFromDirectionTensor(orientationAnisotropy1, orientationAnisotropy2, orientationPhi,
                                          orientationTheta, orientationPsi, orientationTensorEntries, 0.00001, 0.0001);
            anisotropyPending = false;
        }
        double beta = 0.0;
        d = drawStretched(orientationAnisotropy1, orientationAnisotropy2, beta);
        // The reference vector below is horizontal and has no direction when d points along z. The
        // in-plane angle is then undefined, and the random beta is used instead.
        if (d.x == 0.0 && d.y == 0.0) {
            spin(d, orientation::perpendicular(d), beta, e, f);
        } else {
            // p is horizontal and q has a downward or zero z component; both are perpendicular to
            // d.
            const V3 p = normalized(V3(d.y, -d.x, 0.0));
            const V3 q = cross(d, p);
            const double gamma = angleDistribution.draw();
            // At gamma = 0 the angle is 90 degrees and e is the horizontal p; at gamma = 90 it is
            // -q. For d = (1, 0, 0) these are (0, -1, 0) and (0, 0, 1).
            const double angle = (gamma + 90.0) * detail::kDegree;
            e = p * std::sin(angle) + q * std::cos(angle);
            f = cross(d, e);
        }
        // The turn comes last, since gamma is measured against the horizontal of the unrotated
        // frame.
        turn(orientationPhi, orientationTheta, orientationPsi, d, e, f);
        return;
    }
    case GivenDirection: {
        d = givenDirection;
        const double beta = randomUniform(0.0, kTwoPi);
        spin(d, orientation::perpendicular(d), beta, e, f);
        return;
    }
    case InXYPlane: {
        // The distribution gives degrees, measured from x towards y: 90 makes d equal to (0, 1,
        // 0).
        const double gamma = inPlaneAngle.draw() * detail::kDegree;
        d = V3(std::cos(gamma), std::sin(gamma), 0.0);
        const double beta = randomUniform(0.0, kTwoPi);
        spin(d, orientation::perpendicular(d), beta, e, f);
        return;
    }
    // Also serves unknown types. Three Euler angles give a uniformly random rotation, provided the
    // cosine of the middle one is drawn uniformly. With all angles zero, d, e and f are the x, y
    // and z axes.
    default: {
        const double ph = randomUniform(0.0, kTwoPi);
        const double th = std::acos(randomUniform(-1.0, 1.0));
        const double ps = randomUniform(0.0, kTwoPi);
        const double cf = std::cos(ph);
        const double sf = std::sin(ph);
        const double ct = std::cos(th);
        const double st = std::sin(th);
        const double cp = std::cos(ps);
        const double sp = std::sin(ps);
        d = V3(cp * cf - ct * sf * sp, -sp * cf - ct * sf * cp, st * sf);
        e = V3(ct * cf * sp + cp * sf, ct * cf * cp - sp * sf, -st * cf);
        f = V3(sp * st, cp * st, ct);
        return;
    }
    }
}

// A given tensor is returned as stored. Otherwise it is computed from the parameters on the first
// call and kept, so parameters changed directly afterwards do not show here. The setters avoid
// this by starting with reset().
const std::vector<double>& OrientationDistribution::directionTensor()
{
    if (directionTensorEntries.size() < 6)
        directionTensorEntries = directionTensorFromAnisotropy(anisotropy1, anisotropy2, phi, theta, psi);
    return directionTensorEntries;
}

const std::vector<double>& OrientationDistribution::orientationTensor()
{
    if (orientationTensorEntries.size() < 6)
        orientationTensorEntries = directionTensorFromAnisotropy(orientationAnisotropy1, orientationAnisotropy2,
                                                                 orientationPhi, orientationTheta, orientationPsi);
    return orientationTensorEntries;
}

void OrientationDistribution::setAnisotropicDirection(double a1, double a2, const Vec3<double>& angles)
{
    reset();
    type = AnisotropicDirection;
    directionMode = 0;
    anisotropy1 = a1;
    anisotropy2 = a2;
    phi = angles.x;
    theta = angles.y;
    psi = angles.z;
}

// The argument must not refer to this object's own entries, such as the result of
// directionTensor(), because reset() runs before the copy.
void OrientationDistribution::setDirectionTensor(const std::vector<double>& tensor)
{
    reset();
    type = AnisotropicDirection;
    directionMode = 1;
    directionTensorEntries = tensor;
    // Makes the trace 1, which the pending fit relies on.
    normalizeByTrace(directionTensorEntries);
    anisotropyPending = true;
}

// As reset() comes first, angle must not be this object's own angleDistribution.
void OrientationDistribution::setAnisotropicOrientation(double a1, double a2, const ValueDistribution& angle,
                                                        const Vec3<double>& angles)
{
    reset();
    type = AnisotropicOrientation;
    orientationMode = 0;
    orientationAnisotropy1 = a1;
    orientationAnisotropy2 = a2;
    angleDistribution = angle;
    orientationPhi = angles.x;
    orientationTheta = angles.y;
    orientationPsi = angles.z;
}

void OrientationDistribution::setOrientationTensor(const std::vector<double>& tensor, const ValueDistribution& angle)
{
    reset();
    type = AnisotropicOrientation;
    orientationMode = 1;
    orientationTensorEntries = tensor;
    normalizeByTrace(orientationTensorEntries);
    angleDistribution = angle;
    // The parameters are not usable yet; draw() fits them to the tensor before its first use of
    // them.
    anisotropyPending = true;
}

void OrientationDistribution::setGivenDirection(const Vec3<double>& direction)
{
    reset();
    type = GivenDirection;
    givenDirection = normalized(direction);
}

void OrientationDistribution::setInXYPlane(const ValueDistribution& angle)
{
    reset();
    type = InXYPlane;
    inPlaneAngle = angle;
}

// Puts all fields back to their initial values, so no tensor, angle or pending fit of an earlier
// type survives into the next one. The setters must therefore call it before they assign.
void OrientationDistribution::reset()
{
    *this = OrientationDistribution();
}

}  // namespace tessaro
