#include "generators/objectgenerators/BoxGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/CompactSizes.h"
#include "structure/objects/Domain.h"
#include "structure/objects/BoxTAD.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {
const CompactSizeKeys kKeys{QStringLiteral("LengthCoupling"),
                            QStringLiteral("CoupledLengthDistribution"),
                            {QStringLiteral("Length1Distribution"), QStringLiteral("Length2Distribution"),
                             QStringLiteral("Length3Distribution")},
                            {QStringLiteral("Length1"), QStringLiteral("Length2"), QStringLiteral("Length3")}};
}  // namespace

BoxGenerator::BoxGenerator(int variant) : m_variant(variant)
{
    for (ValueDistribution& d : sizes)
        d.setConstant(5e-6);
}

BoxGenerator::~BoxGenerator() = default;

QString BoxGenerator::name() const
{
    return QStringLiteral("BoxGenerator");
}

std::unique_ptr<BaseTAD> BoxGenerator::createObject(const Domain& domain)
{
    const std::array<double, 3> s = compact::drawSizes(coupled, sizes, coupledSizes);
    // Half the space diagonal.
    const double m = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 2.0;
    center.setDomain(&domain, m);
    const Vec3<double> c = center.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    return std::make_unique<BoxTAD>(c, a1, a2, s[0], s[1], s[2], cornerRadius, cornerMode);
}

bool BoxGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* e = dynamic_cast<BoxTAD*>(&object);
    if (!e)
        return false;
    center.setDomain(&domain, e->radius());
    e->setCenter(center.draw());
    return true;
}

bool BoxGenerator::readFromMap(SettingsMap& map, int release)
{
    compact::readSizes(map, release, kKeys, coupled, sizes, coupledSizes);
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.read(map, release); });
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.read(map, release); });
    // Older sets have no corner keys; they read as sharp corners.
    const QString radiusKey = QStringLiteral("CornerRadius");
    const QString modeKey = QStringLiteral("CornerMode");
    cornerRadius = map.contains(radiusKey) ? map.getDouble(radiusKey) : 0.0;
    cornerMode = map.contains(modeKey) ? map.getInt(modeKey) : 0;
    return true;
}

bool BoxGenerator::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("Type"), name());
    compact::writeSizes(map, kKeys, coupled, sizes, coupledSizes);
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.write(map); });
    map.put(QStringLiteral("CornerRadius"), cornerRadius);
    map.put(QStringLiteral("CornerMode"), cornerMode);
    return true;
}

bool BoxGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool BoxGenerator::prepareDomain(const Domain& domain)
{
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    return compact::checkSizes(kKeys, coupled, sizes, coupledSizes, errorText);
}

std::array<double, 3> BoxGenerator::minimalSizes() const
{
    return compact::minimalSizes(coupled, sizes, coupledSizes);
}

std::array<double, 3> BoxGenerator::maximalSizes() const
{
    return compact::maximalSizes(coupled, sizes, coupledSizes);
}

bool BoxGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const std::array<double, 3> s = minimalSizes();
    if (*std::min_element(s.begin(), s.end()) < generator::minimalSize(domain)) {
        message = QStringLiteral("The side length of a box must be at least sqrt(3)*voxel-length.");
        return false;
    }
    return true;
}

bool BoxGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    const std::array<double, 3> s = maximalSizes();
    return generator::checkMaximalDimensions(
        domain, planar, axis, *std::max_element(s.begin(), s.end()), *std::min_element(s.begin(), s.end()),
        QStringLiteral("A box of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("A box of maximal size might fill the complete domain."), message);
}

bool BoxGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
