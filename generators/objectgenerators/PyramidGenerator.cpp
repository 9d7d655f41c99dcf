/*
 * Draws pyramids as finite fibres with an angular profile and keeps their settings in step with a
 * settings map. The settings are read first, then prepareDomain and the size checks judge them,
 * and createObject draws from them. createObject also leaves a margin in m_lastMargin, which
 * placeObject uses again when it moves the object, so creation has to come first. The variant
 * decides whether the centre settings belong to the record.
 */
#include "generators/objectgenerators/PyramidGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/Domain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessaro {

PyramidGenerator::PyramidGenerator(int variant) : m_variant(variant)
{
    diameter.setConstant(1.2e-5);
    length.setConstant(2e-5);
}

PyramidGenerator::~PyramidGenerator() = default;

QString PyramidGenerator::name() const
{
    return QStringLiteral("PyramidGenerator");
}

std::unique_ptr<BaseTAD> PyramidGenerator::createObject(const Domain& domain)
{
    // The order of the draws is diameter, height, frame, centre; swapping them would give other
    // pyramids for the same seed.
    const double r = diameter.draw() / 2.0;
    const double h = length.draw();
    Vec3<double> a1, a2, a3;
    orientation.draw(a1, a2, a3);
    // Half the height and the radius form a right angle, so this is the distance from the middle
    // of the axis to a base vertex. The default sizes give r = 6e-6 and h = 2e-5, hence sqrt(1e-10
    // + 3.6e-11), about 1.17e-5.
    m_lastMargin = std::sqrt(h * h / 4.0 + r * r);
    center.setDomain(&domain, m_lastMargin);
    const Vec3<double> c = center.draw();
    // A negative count would wrap to billions of edges; preparation refuses it.
    const auto edges = static_cast<std::uint32_t>(std::max(numberOfEdges, 0));
    auto profile = std::make_unique<AngularFiberProfile>(r, 0.0, edges, a2, a2);
    return std::make_unique<FiniteFiberTAD>(c, a1, h, 0, 0, std::move(profile));
}

bool PyramidGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    // Another kind of object is refused before anything is drawn, so the random sequence does not
    // advance.
    auto* fibre = dynamic_cast<FiniteFiberTAD*>(&object);
    if (!fibre)
        return false;
    // The margin is the one of the latest createObject call, so it fits this object only if no
    // other pyramid was created in between.
    center.setDomain(&domain, m_lastMargin);
    fibre->setPosition(center.draw());
    return true;
}

bool PyramidGenerator::readFromMap(SettingsMap& map, int release)
{
    generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.read(map); });
    generator::inBlock(map, keys::LengthDistribution, [&] { length.read(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    // Records older than Release2015 are read with a centre block whatever the variant; later ones
    // have it only for variant 0, which matches writeToMap.
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    const QString edgesKey = QStringLiteral("NumberOfEdges");
    // A record without the key gives 0 instead of the member default 5, and prepareDomain then
    // refuses the pyramid.
    numberOfEdges = map.contains(edgesKey) ? map.getInt(edgesKey) : 0;
    return true;
}

bool PyramidGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.write(map); });
    generator::inBlock(map, keys::LengthDistribution, [&] { length.write(map); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    map.put(keys::NumberOfEdges, numberOfEdges);
    return true;
}

bool PyramidGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool PyramidGenerator::prepareDomain(const Domain& domain)
{
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    // Three edges are the fewest that enclose an area, so 2 fails and 3 passes.
    if (numberOfEdges <= 2) {
        errorText = QStringLiteral("The number of edges of a pyramid must be larger than 2.");
        return false;
    }
    return diameter.check(QStringLiteral("Diameter"), errorText) && length.check(QStringLiteral("Length"), errorText);
}

bool PyramidGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const double s = generator::minimalSize(domain);
    // The lower ends of both distributions count. With a voxel length of 1e-5 the limit is about
    // 1.73e-5, so the default diameter 1.2e-5 fails although the height 2e-5 would pass.
    if (diameter.minValue() < s) {
        message = QStringLiteral("The diameter of a pyramid must be at least sqrt(3)*voxel-length.");
        return false;
    }
    if (length.minValue() < s) {
        message = QStringLiteral("The height of a pyramid must be at least sqrt(3)*voxel-length.");
        return false;
    }
    return true;
}

bool PyramidGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    const double d = diameter.maxValue();
    const double h = length.maxValue();
    // Either size may be the larger one, so they are sorted here. The defaults give 2e-5 and
    // 1.2e-5: a periodic domain with a shortest side of 1.5e-5 is refused, a non-periodic one of
    // that size is not.
    return generator::checkMaximalDimensions(
        domain, planar, axis, std::max(d, h), std::min(d, h),
        QStringLiteral("A pyramid of maximal size might overlap with itself in a periodic domain.\n"),
        QStringLiteral("A pyramid of maximal size might fill the complete domain.\n"), message);
}

bool PyramidGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
