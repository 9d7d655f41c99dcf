/*
 * Creates flat plates whose outline is given by rays of random length, spread at equal angles
 * around a centre. createObject draws a plate's shape, place and orientation, while placeObject
 * later redraws the place alone. Both set the domain and a margin on the shared centre
 * distribution just before drawing from it. prepareDomain should accept the settings first,
 * because createObject does not test the number of rays itself.
 */
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/Domain.h"
#include "structure/objects/PlanarPolyhedronTAD.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

// The variant decides whether the centre is a user setting: only variant 0 writes and checks it.
PlanarPolyhedronGenerator::PlanarPolyhedronGenerator(int variant) : m_variant(variant)
{
    numberOfEdges.setConstant(5);
    thickness.setConstant(5e-6);
    rayLength.setConstant(5e-6);
}

PlanarPolyhedronGenerator::~PlanarPolyhedronGenerator() = default;

QString PlanarPolyhedronGenerator::name() const
{
    return QStringLiteral("PlanarPolyhedronGenerator");
}

// The draws run in a fixed order: thickness, ray count, the rays, centre, orientation. Reordering
// them would change the plates a given random seed produces.
std::unique_ptr<BaseTAD> PlanarPolyhedronGenerator::createObject(const Domain& domain)
{
    const double t = thickness.draw();
    const int n = numberOfEdges.draw();
    std::vector<double> rays;
    std::vector<double> angles;
    double rmax = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double r = rayLength.draw();
        rays.push_back(r);
        rmax = i == 1 ? r : std::max(rmax, r);
        // One angle fewer than rays, as the last gap follows from the others: 5 rays get four
        // angles of 72 degrees, which add up to 288 and leave 72 to close the circle.
        if (i < n)
            angles.push_back(360.0 / n);
    }
    const double m = std::sqrt(t * t + rmax * rmax) / 2.0;
    center.setDomain(&domain, m);
    const Vec3<double> c = center.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    return std::make_unique<PlanarPolyhedronTAD>(c, a1, a2, t, rays, angles);
}

bool PlanarPolyhedronGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* plate = dynamic_cast<PlanarPolyhedronTAD*>(&object);
    if (!plate)
        return false;
    // The margin is taken from the plate itself, so plates can be placed in any order, independent
    // of which was created last.
    center.setDomain(&domain, plate->radius());
    plate->setCenter(center.draw());
    return true;
}

bool PlanarPolyhedronGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, QStringLiteral("ThicknessDistribution"), [&] { thickness.read(map); });
    generator::inBlock(map, QStringLiteral("RayLengthDistribution"), [&] { rayLength.read(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    generator::inBlock(map, QStringLiteral("NumberEdgesDistribution"), [&] { numberOfEdges.read(map); });
    // Settings from before release 2015 carry the centre block for every variant, so it must be
    // read there even though writeToMap stores it for variant 0 alone.
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    return true;
}

bool PlanarPolyhedronGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    generator::inBlock(map, QStringLiteral("ThicknessDistribution"), [&] { thickness.write(map); });
    generator::inBlock(map, QStringLiteral("RayLengthDistribution"), [&] { rayLength.write(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    generator::inBlock(map, QStringLiteral("NumberEdgesDistribution"), [&] { numberOfEdges.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    return true;
}

bool PlanarPolyhedronGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool PlanarPolyhedronGenerator::prepareDomain(const Domain& domain)
{
    // Fewer than three rays enclose no area. The smallest possible count is tested, so a
    // distribution from 2 to 6 is refused although most of its draws would do.
    if (numberOfEdges.minValue() <= 2) {
        errorText = QStringLiteral("The number of rays of a planar polyhedron must be at least 3.");
        return false;
    }
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    // The checks stop at the first that fails, so errorText is not passed on to the later ones.
    return numberOfEdges.check(QStringLiteral("NumberEdges"), errorText)
           && thickness.check(QStringLiteral("Thickness"), errorText)
           && rayLength.check(QStringLiteral("RayLength"), errorText);
}

bool PlanarPolyhedronGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const double s = generator::minimalSize(domain);
    if (thickness.minValue() < s) {
        message = QStringLiteral("The thickness of a planar polyhedron must be atleast sqrt(3)*voxel-length.");
        return false;
    }
    if (s > 2.0 * rayLength.minValue()) {
        message = QStringLiteral("The ray-length of a planar polyhedron must be at least sqrt(3.0)*voxel-length.");
        return false;
    }
    return true;
}

bool PlanarPolyhedronGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    // Two points of the outline are at most two longest rays apart, which makes this an upper
    // bound for the width. Rays and thickness of 5e-6 give 1e-5 as the largest and 5e-6 as the
    // smallest extent.
    const double a = 2.0 * rayLength.maxValue();
    const double b = thickness.maxValue();
    return generator::checkMaximalDimensions(
        domain, planar, axis, std::max(a, b), std::min(a, b),
        QStringLiteral("A planar polyhedron of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("A planar polyhedron of maximal size might fill the complete domain."), message);
}

bool PlanarPolyhedronGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
