/*
 * Draws ellipsoids with three diameters, a centre and a random frame. Settings hold full
 * diameters, while the object is built from half of each. Reading, writing and the size checks go
 * through the shared compact shape code, to which this class supplies its key names and messages.
 * createObject and placeObject both set the centre distribution's domain and margin before they
 * draw from it.
 */
#include "generators/objectgenerators/EllipsoidGenerator.h"

#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"

#include <algorithm>

namespace tessaro {

namespace {
const CompactSizeKeys kEllipsoidKeys{QStringLiteral("DiameterCoupling"),
                            QStringLiteral("CoupledDiameterDistribution"),
                            {QStringLiteral("Diameter1Distribution"), QStringLiteral("Diameter2Distribution"),
                             QStringLiteral("Diameter3Distribution")},
                            {QStringLiteral("Diameter1"), QStringLiteral("Diameter2"), QStringLiteral("Diameter3")}};
}  // namespace

// The starting shape is flattened, with two equal diameters and a third half as long.
EllipsoidGenerator::EllipsoidGenerator(int variant) : CompactShapeGenerator(variant, kEllipsoidKeys)
{
    sizes[0].setConstant(2e-5);
    sizes[1].setConstant(2e-5);
    sizes[2].setConstant(1e-5);
}

EllipsoidGenerator::~EllipsoidGenerator() = default;

QString EllipsoidGenerator::name() const
{
    return QStringLiteral("EllipsoidGenerator");
}

// Sizes come first, since the largest half diameter is the margin for the centre: 2e-5, 2e-5 and
// 1e-5 give 1e-5. A sphere of that radius holds the ellipsoid in any orientation, so the frame can
// be drawn last.
std::unique_ptr<BaseTAD> EllipsoidGenerator::createObject(const Domain& domain)
{
    const std::array<double, 3> s = compact::drawSizes(coupled, sizes, coupledSizes);
    const double m = std::max({s[0], s[1], s[2]}) / 2.0;
    center.setDomain(&domain, m);
    const Vec3<double> c = center.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    return std::make_unique<EllipsoidTAD>(c, a1, a2, s[0] / 2.0, s[1] / 2.0, s[2] / 2.0);
}

// The margin comes from the object itself, so any ellipsoid can be placed, not just the latest
// one. Its axes and sizes stay as they are.
bool EllipsoidGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* e = dynamic_cast<EllipsoidTAD*>(&object);
    if (!e)
        return false;
    center.setDomain(&domain, e->radius());
    e->setCenter(center.draw());
    return true;
}

bool EllipsoidGenerator::readFromMap(SettingsMap& map, int release)
{
    readShape(map, release);
    return true;
}

bool EllipsoidGenerator::writeToMap(SettingsMap& map)
{
    writeShape(map);
    return true;
}

bool EllipsoidGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalShape(
        domain, QStringLiteral("The diameter of an ellipsoid must be at least sqrt(3)*voxel-length."), message);
}

bool EllipsoidGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalShape(
        domain, planar, axis,
        QStringLiteral("An ellipsoid of maximal size might overlap with itself in a periodic domain.\n"),
        QStringLiteral("An ellipsoid of maximal size might fill the complete domain.\n"), message);
}

}  // namespace tessaro
