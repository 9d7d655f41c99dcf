/*
 * Supplies the answers of a profile without orientation, outline or beam section, so that a
 * concrete profile overrides just what it supports. A factory maps a type name to a
 * default-constructed profile, and two vector helpers find perpendicular directions and
 * full-circle angles about an axis.
 */
#include "structure/fibres/FiberProfile.h"

#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

FiberProfile::~FiberProfile() = default;

bool FiberProfile::hasOrientation() const
{
    // Callers have to test this before using a perpendicular; when it is false they take a
    // perpendicular of the fibre axis instead.
    return false;
}

Vec3<double> FiberProfile::perpendicular1() const
{
    return {};
}

Vec3<double> FiberProfile::perpendicular2() const
{
    return {};
}

// The direction is dropped, so the setters can be called on a profile without orientation and
// change nothing.
void FiberProfile::setPerpendicular1(const Vec3<double>&) {}

void FiberProfile::setPerpendicular2(const Vec3<double>&) {}

void FiberProfile::setAxis(const Vec3<double>&) {}

bool FiberProfile::canTriangulate() const
{
    return false;
}

void FiberProfile::boundaryPoints(int, const Vec3<double>&, const Vec3<double>&, const Vec3<double>&,
                                  const Vec3<double>&, int, std::vector<Vec3<double>>&,
                                  std::vector<Vec3<double>>&) const
{
}

bool FiberProfile::canWriteBeam() const
{
    return false;
}

QString FiberProfile::beamSectionType() const
{
    return {};
}

QString FiberProfile::beamSectionData() const
{
    return {};
}

std::unique_ptr<FiberProfile> createFiberProfile(const QString& name)
{
    if (name == QLatin1String("Circular"))
        return std::make_unique<CircularFiberProfile>();
    if (name == QLatin1String("Elliptical"))
        return std::make_unique<EllipticalFiberProfile>();
    if (name == QLatin1String("Rectangular"))
        return std::make_unique<RectangularFiberProfile>();
    if (name == QLatin1String("Angular"))
        return std::make_unique<AngularFiberProfile>();
    if (name == QLatin1String("Hollow"))
        return std::make_unique<HollowFiberProfile>();
    if (name == QLatin1String("Cellulose"))
        return std::make_unique<CelluloseFiberProfile>();
    if (name == QLatin1String("Rosetta"))
        return std::make_unique<RosettaFiberProfile>();
    if (name == QLatin1String("Arbitrary"))
        return std::make_unique<ArbitraryFiberProfile>();
    return nullptr;
}

Vec3<double> perpendicularPart(const Vec3<double>& u, const Vec3<double>& v)
{
    const V3 w = cross(u, v);
    if (isZero(w))
        return perpendicularUnitVector(u);
    // (u × v) × u is v less its part along u, times |u|²; normalizing removes that factor. With u
    // = (0,0,1) and v = (1,0,1), w is (0,1,0) and r is (1,0,0).
    V3 r = cross(w, u);
    normalize(r);
    return r;
}

double angleAroundAxis(double x, const Vec3<double>& p, const Vec3<double>& q, const Vec3<double>& a)
{
    if (x == 0.0)
        return 0.0;
    // Rounding can carry the quotient slightly past 1 in magnitude, outside the domain of the arc
    // cosine.
    const double c = std::clamp(dot(p, q) / x, -1.0, 1.0);
    const double alpha = safeAcos(c);
    // The sign tells which half turn p lies in: a = z, q = x and p = -y give a dot product of -1,
    // so pi/2 becomes 3·pi/2.
    return dot(p, cross(a, q)) < 0 ? 2 * std::numbers::pi - alpha : alpha;
}

}  // namespace tessaro
