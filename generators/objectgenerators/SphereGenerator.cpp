/*
 * Draws spheres from a diameter and a centre distribution and moves, stores and checks them.
 * createObject draws the diameter first because the centre draw is given the radius as its margin.
 * placeObject takes the radius from the sphere itself, so unlike the pyramid and short fibre
 * generators it depends on no earlier createObject call.
 */
#include "generators/objectgenerators/SphereGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/Domain.h"
#include "structure/objects/SphereTAD.h"

#include <algorithm>

namespace tessaro {

SphereGenerator::SphereGenerator(int variant) : m_variant(variant)
{
    m_diameter.setConstant(1e-5);
}

SphereGenerator::~SphereGenerator() = default;

QString SphereGenerator::name() const
{
    return QStringLiteral("SphereGenerator");
}

std::unique_ptr<BaseTAD> SphereGenerator::createObject(const Domain& domain)
{
    // A gaussian may draw a negative diameter; the sphere then has radius 0.
    const double r = std::max(m_diameter.draw() / 2.0, 0.0);
    // The default diameter 1e-5 gives a margin of 5e-6; a draw of -2e-6 gives 0.
    m_center.setDomain(&domain, r);
    const Vec3<double> c = m_center.draw();
    return std::make_unique<SphereTAD>(c, r);
}

bool SphereGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* sphere = dynamic_cast<SphereTAD*>(&object);
    if (!sphere)
        return false;
    m_center.setDomain(&domain, sphere->radius());
    sphere->setCenter(m_center.draw());
    return true;
}

bool SphereGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, keys::DiameterDistribution, [&] { m_diameter.read(map); });
    // Variants other than 0 have no centre block from Release2015 on, and writeToMap leaves it out
    // for them too.
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { m_center.read(map, release); });
    return true;
}

bool SphereGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    generator::inBlock(map, keys::DiameterDistribution, [&] { m_diameter.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { m_center.write(map); });
    return true;
}

bool SphereGenerator::checkDistributions()
{
    // A sphere has no orientation distribution whose type could be wrong, so errorText stays
    // untouched.
    return true;
}

bool SphereGenerator::prepareDomain(const Domain& domain)
{
    // The centre is checked only for the variant that stores it; the diameter is checked for all.
    if (m_variant == 0 && !m_center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    return m_diameter.check(QStringLiteral("Diameter"), errorText);
}

bool SphereGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    // A voxel length of 1e-6 needs a diameter of at least about 1.73e-6; a value equal to the
    // limit passes.
    if (m_diameter.minValue() < generator::minimalSize(domain)) {
        message = QStringLiteral("The minimal diameter of a sphere must be at least sqrt(3)*voxel-length.");
        return false;
    }
    return true;
}

bool SphereGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    const double d = m_diameter.maxValue();
    // A sphere is equally wide in all directions, so the diameter serves as both the largest and
    // the smallest dimension.
    return generator::checkMaximalDimensions(
        domain, planar, axis, d, d,
        QStringLiteral("A sphere of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("A sphere of maximal size might fill the complete domain."), message);
}

bool SphereGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
