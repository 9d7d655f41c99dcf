#include "generators/objectgenerators/EllipsoidGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/CompactSizes.h"
#include "structure/objects/Domain.h"
#include "structure/objects/EllipsoidTAD.h"

#include <algorithm>

namespace tessaro {

namespace {
const CompactSizeKeys kKeys{QStringLiteral("DiameterCoupling"),
                            QStringLiteral("CoupledDiameterDistribution"),
                            {QStringLiteral("Diameter1Distribution"), QStringLiteral("Diameter2Distribution"),
                             QStringLiteral("Diameter3Distribution")},
                            {QStringLiteral("Diameter1"), QStringLiteral("Diameter2"), QStringLiteral("Diameter3")}};
}  // namespace

EllipsoidGenerator::EllipsoidGenerator(int variant) : m_variant(variant)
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
    compact::readSizes(map, release, kKeys, coupled, sizes, coupledSizes);
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.read(map, release); });
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.read(map, release); });
    return true;
}

bool EllipsoidGenerator::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Type"), name());
    compact::writeSizes(map, kKeys, coupled, sizes, coupledSizes);
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.write(map); });
    return true;
}

bool EllipsoidGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool EllipsoidGenerator::prepareDomain(const Domain& domain)
{
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    return compact::checkSizes(kKeys, coupled, sizes, coupledSizes, errorText);
}

std::array<double, 3> EllipsoidGenerator::minimalSizes() const
{
    return compact::minimalSizes(coupled, sizes, coupledSizes);
}

std::array<double, 3> EllipsoidGenerator::maximalSizes() const
{
    return compact::maximalSizes(coupled, sizes, coupledSizes);
}

bool EllipsoidGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const std::array<double, 3> s = minimalSizes();
    if (*std::min_element(s.begin(), s.end()) < generator::minimalSize(domain)) {
        message = QStringLiteral("The diameter of an ellipsoid must be at least sqrt(3)*voxel-length.");
        return false;
    }
    return true;
}

bool EllipsoidGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    const std::array<double, 3> s = maximalSizes();
    return generator::checkMaximalDimensions(
        domain, planar, axis, *std::max_element(s.begin(), s.end()), *std::min_element(s.begin(), s.end()),
        QStringLiteral("An ellipsoid of maximal size might overlap with itself in a periodic domain.\n"),
        QStringLiteral("An ellipsoid of maximal size might fill the complete domain.\n"), message);
}

bool EllipsoidGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
