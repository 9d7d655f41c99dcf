/*
 * Draws random spherical shells from a diameter, a wall thickness and a centre distribution. The
 * size is drawn before the centre, because the centre distribution is given the outer radius along
 * with the domain. An existing shell can be moved by drawing only a new centre for its stored
 * radius. The variant decides whether the centre settings take part in writing and checking, and
 * checks report through errorText or the message argument.
 */
#include "generators/objectgenerators/HollowSphereGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/Domain.h"
#include "structure/objects/HollowSphereTAD.h"

#include <algorithm>

namespace tessaro {

HollowSphereGenerator::HollowSphereGenerator(int variant) : m_variant(variant)
{
    m_diameter.setConstant(2e-5);
    m_wall.setConstant(5e-6);
}

HollowSphereGenerator::~HollowSphereGenerator() = default;

QString HollowSphereGenerator::name() const
{
    return QStringLiteral("HollowSphereGenerator");
}

// A diameter of 2e-5 with a wall of 5e-6 gives R = 1e-5 and ri = 5e-6. A wall of 1.2e-5 would make
// ri negative, so it is clamped to 0 and the sphere is solid; a negative diameter ends as radius
// 0.
std::unique_ptr<BaseTAD> HollowSphereGenerator::createObject(const Domain& domain)
{
    const double outer = m_diameter.draw() / 2.0;
    const double w = m_wall.draw();
    const double R = std::max(outer, 0.0);
    const double ri = std::max(outer - w, 0.0);
    m_center.setDomain(&domain, R);
    const Vec3<double> c = m_center.draw();
    return std::make_unique<HollowSphereTAD>(c, R, ri);
}

// Keeps both radii and redraws the centre; an object of another type is left untouched and yields
// false.
bool HollowSphereGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* sphere = dynamic_cast<HollowSphereTAD*>(&object);
    if (!sphere)
        return false;
    m_center.setDomain(&domain, sphere->radius());
    sphere->setCenter(m_center.draw());
    return true;
}

bool HollowSphereGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, keys::DiameterDistribution, [&] { m_diameter.read(map); });
    generator::inBlock(map, QStringLiteral("WallThicknessDistribution"), [&] { m_wall.read(map); });
    // Maps older than Release2015 have their centre block read for every variant, later ones only
    // for variant 0, which matches what writeToMap stores.
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { m_center.read(map, release); });
    return true;
}

bool HollowSphereGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    generator::inBlock(map, keys::DiameterDistribution, [&] { m_diameter.write(map); });
    generator::inBlock(map, QStringLiteral("WallThicknessDistribution"), [&] { m_wall.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { m_center.write(map); });
    return true;
}

bool HollowSphereGenerator::checkDistributions()
{
    return true;
}

// Stops at the first failing check, so errorText belongs to that one.
bool HollowSphereGenerator::prepareDomain(const Domain& domain)
{
    if (m_variant == 0 && !m_center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    return m_diameter.check(QStringLiteral("Diameter"), errorText)
           && m_wall.check(QStringLiteral("WallThickness"), errorText);
}

bool HollowSphereGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    if (m_diameter.minValue() < generator::minimalSize(domain)) {
        message = QStringLiteral("The diameter of a sphere must be at least sqrt(3)*voxel-length.");
        return false;
    }
    // Equality passes: a smallest wall of 5e-6 is accepted at voxel length 5e-6 but refused at
    // 6e-6.
    if (domain.voxelLength() > m_wall.minValue()) {
        message = QStringLiteral("The wall thickness must be at least one voxel-length.");
        return false;
    }
    return true;
}

bool HollowSphereGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    // A sphere extends equally in all directions, so the largest diameter serves as both
    // dimensions; the wall lies inside it and plays no part.
    const double d = m_diameter.maxValue();
    return generator::checkMaximalDimensions(
        domain, planar, axis, d, d,
        QStringLiteral("A hollow sphere of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("A hollow sphere of maximal size might fill the complete domain."), message);
}

bool HollowSphereGenerator::hasInnerMaterial() const
{
    return true;
}

}  // namespace tessaro
