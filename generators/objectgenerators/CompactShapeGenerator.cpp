/*
 * Implements the settings, checks and size bounds that generators of three-sized shapes have in
 * common. Sizes are delegated to the compact functions, which receive the key names given at
 * construction and the coupled flag, while orientation and centre are handled here. Derived
 * generators call the read, write and shape checks from their own overrides and supply the message
 * texts.
 */
#include "generators/objectgenerators/CompactShapeGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "structure/objects/Domain.h"

#include <algorithm>

namespace tessaro {

CompactShapeGenerator::CompactShapeGenerator(int variant, const CompactSizeKeys& keys)
    : m_variant(variant), m_keys(keys)
{
}

CompactShapeGenerator::~CompactShapeGenerator() = default;

void CompactShapeGenerator::readShape(SettingsMap& map, int release)
{
    compact::readSizes(map, release, m_keys, coupled, sizes, coupledSizes);
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    // Maps before Release2015 hold a centre block in every variant, later ones only in variant 0.
    // Since writeShape tests the variant alone, a centre read in another variant is not written
    // again.
    if (release < Release2015 || m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
}

void CompactShapeGenerator::writeShape(SettingsMap& map)
{
    map.put(keys::Type, name());
    compact::writeSizes(map, m_keys, coupled, sizes, coupledSizes);
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    if (m_variant == 0)
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
}

bool CompactShapeGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool CompactShapeGenerator::prepareDomain(const Domain& domain)
{
    // The centre is checked only where the variant uses it, so an unused record cannot block the
    // run. The first failing check ends the method and leaves its message.
    if (m_variant == 0 && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    return compact::checkSizes(m_keys, coupled, sizes, coupledSizes, errorText);
}

std::array<double, 3> CompactShapeGenerator::minimalSizes() const
{
    return compact::minimalSizes(coupled, sizes, coupledSizes);
}

std::array<double, 3> CompactShapeGenerator::maximalSizes() const
{
    return compact::maximalSizes(coupled, sizes, coupledSizes);
}

bool CompactShapeGenerator::checkMinimalShape(const Domain& domain, const QString& tooSmall, QString& message) const
{
    const std::array<double, 3> s = minimalSizes();
    // The thinnest side decides: minima 3, 5 and 2 are compared as 2. A coupled table lacking a
    // column counts as size 0 here.
    if (*std::min_element(s.begin(), s.end()) < generator::minimalSize(domain)) {
        message = tooSmall;
        return false;
    }
    return true;
}

bool CompactShapeGenerator::checkMaximalShape(const Domain& domain, bool planar, int axis,
                                              const QString& periodicMessage, const QString& fillingMessage,
                                              QString& message) const
{
    const std::array<double, 3> s = maximalSizes();
    // Passes on the largest and the smallest of the three maxima: for 4, 7 and 3 the domain is
    // tested with 7 and 3.
    return generator::checkMaximalDimensions(domain, planar, axis, *std::max_element(s.begin(), s.end()),
                                             *std::min_element(s.begin(), s.end()), periodicMessage, fillingMessage,
                                             message);
}

bool CompactShapeGenerator::hasInnerMaterial() const
{
    return false;
}

}  // namespace tessaro
