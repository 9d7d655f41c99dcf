#pragma once

#include "core/settings/Vec3.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaro {

class SettingsMap;

// The cross-section of a fibre. The fibre finds the foot of a point on its
// axis and its relative position t along the fibre; the profile decides
// whether the offset from the axis lies inside. A general (tapered) profile
// keeps sizes for the fibre start and end and interpolates them over t;
// oriented profiles also turn from the start to the end perpendicular.
//
// contains and the size queries only read and run on several voxelization
// threads at once; everything else needs exclusive access.
class FiberProfile
{
public:
    virtual ~FiberProfile();

    virtual QString typeName() const = 0;
    // Largest distance of the outline from the axis over the whole fibre.
    virtual double maxRadius() const = 0;
    // The radius of rounded fibre ends.
    virtual double meanRadius() const = 0;
    virtual bool readFromMap(SettingsMap& map, QString& errorText) = 0;
    virtual bool writeToMap(SettingsMap& map) const = 0;
    // p: offset from the axis foot (perpendicular to the axis); t: relative
    // position of the foot in [0, 1]; s: factor on the squared outline radius
    // (below 1 inside a rounded end); g and a: axial coordinate and axis,
    // unused by the profiles of the system.
    virtual bool contains(const Vec3<double>& p, double t, double s, double g, const Vec3<double>& a) const = 0;
    // The images of the x, y and z unit vectors; the owner calls setAxis after.
    virtual void rotate(const Vec3<double>& e1, const Vec3<double>& e2, const Vec3<double>& e3) = 0;
    virtual void scale(double f) = 0;
    virtual void grow(double d) = 0;
    // Same class and parameters; the axis is zero until the fibre sets it.
    virtual std::unique_ptr<FiberProfile> clone() const = 0;
    virtual bool hasOrientation() const;
    virtual Vec3<double> perpendicular1() const;
    virtual Vec3<double> perpendicular2() const;
    virtual void setPerpendicular1(const Vec3<double>& v);
    virtual void setPerpendicular2(const Vec3<double>& v);
    virtual void setAxis(const Vec3<double>& v);
    virtual int isTapered() const = 0;
    virtual void setTapered(int general) = 0;
    virtual bool canTriangulate() const;
    // Outline ring of one fibre end (0 start, 1 end) with centre c, reference
    // direction u, fibre axis a and end-plane normal n, carried onto that plane.
    virtual void boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u, const Vec3<double>& a,
                                const Vec3<double>& n, int count, std::vector<Vec3<double>>& outer,
                                std::vector<Vec3<double>>& inner) const;
    virtual bool canWriteBeam() const;
    virtual QString beamSectionType() const;
    virtual QString beamSectionData() const;
    // Joining neighbouring segments of a polyline fibre.
    virtual bool isContinuousWith(const FiberProfile& next) const = 0;
    virtual std::unique_ptr<FiberProfile> blendWithNext(const FiberProfile& next) = 0;
    virtual bool extendTo(const FiberProfile& next) = 0;
    virtual std::unique_ptr<FiberProfile> split(double x) = 0;

protected:
    FiberProfile() = default;
    FiberProfile(const FiberProfile&) = default;
    FiberProfile& operator=(const FiberProfile&) = default;
};

// A new profile of the named class ("Circular", "Hollow", "Elliptical",
// "Rectangular", ...), compared exactly; null for any other name.
std::unique_ptr<FiberProfile> createFiberProfile(const QString& typeName);

// The unit part of v perpendicular to u; perpendicularUnitVector(u) when v is
// parallel to u or a zero vector is involved.
Vec3<double> perpendicularPart(const Vec3<double>& u, const Vec3<double>& v);

// Counter-clockwise angle about a from q to p in [0, 2pi); x is |p|·|q|, and
// x = 0 gives 0.
double angleAroundAxis(double x, const Vec3<double>& p, const Vec3<double>& q, const Vec3<double>& a);

}  // namespace tessaro
