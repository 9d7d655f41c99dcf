/*
 * Draws straight finite fibres of one profile type and carries their settings to and from a
 * settings map. The size settings come from the FiberSizeSettings base and the cross-section from
 * profile, and most steps pass the profile type along to both. createObject combines them with a
 * frame and a centre, and stores the margin that placeObject needs later. prepareDomain and the
 * two size checks report bad settings by returning false with a message.
 */
#include "generators/objectgenerators/ShortFiberGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {

ShortFiberGenerator::ShortFiberGenerator(const QString& profileType, int variant)
    : m_profileType(profileType), m_variant(variant)
{
    setDefaults();
}

ShortFiberGenerator::~ShortFiberGenerator() = default;

// Puts the settings back to their starting values and can be called again later; the profile type,
// the variant and the last margin are kept.
void ShortFiberGenerator::setDefaults()
{
    useDtex = false;
    coupled = false;
    diameter.setConstant(1.2e-5);
    length.setConstant(5e-5);
    dtex.setConstant(1.549);
    diameterLength.setTable({1.0}, {{1e-5}, {5e-5}});
    dtexLength.setTable({1.0}, {{1.549}, {5e-5}});
    specificWeight = 1.37;
    orientation = OrientationDistribution();
    center = CenterDistribution();
    isRounded = false;
    profile = FiberProfileSettings();
}

QString ShortFiberGenerator::name() const
{
    // The profile type is part of the name: "Hollow" gives "ShortHollowFiberGenerator", the text
    // that TADGenerator::create looks for when the record is read back.
    return QStringLiteral("Short") + m_profileType + QStringLiteral("FiberGenerator");
}

std::unique_ptr<BaseTAD> ShortFiberGenerator::createObject(const Domain& domain)
{
    // Size, frame and centre are drawn in this order, which must stay fixed for a seed to give the
    // same fibres.
    const auto [r, L] = drawSize(profile, m_profileType);
    Vec3<double> axis, second, third;
    orientation.draw(axis, second, third);
    // The profile may reach further from the axis than r, so the margin uses its largest radius.
    // With L = 5e-5 and e = 6e-6 it is sqrt(6.25e-10 + 3.6e-11), about 2.57e-5.
    const double e = profile.largestRadius(m_profileType, r);
    m_lastMargin = std::sqrt(L * L / 4.0 + e * e);
    center.setDomain(&domain, m_lastMargin);
    const Vec3<double> c = center.draw();
    const int ends = isRounded ? Rounded : Flat;
    return std::make_unique<FiniteFiberTAD>(c, axis, L, ends, ends, profile.makeProfile(m_profileType, r, second));
}

bool ShortFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* fibre = dynamic_cast<FiberBaseTAD*>(&object);
    if (!fibre)
        return false;
    // Reuses the margin of the last fibre created, so call this before createObject makes another
    // one.
    center.setDomain(&domain, m_lastMargin);
    fibre->setPosition(center.draw());
    return true;
}

bool ShortFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    readSizes(map);
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    // Before Release2015 the centre block is read for every variant, afterwards only where
    // usesCenter says so, as in writeToMap.
    if (release < Release2015 || usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    profile.read(map, m_profileType, detail::kAmplitudeFractionKey);
    // For this one release some profile types take flat ends without a lookup of the flag; every
    // other case reads it from the map.
    if (release == Release2012R1 && !detail::roundedIn2012R1(m_profileType))
        isRounded = false;
    else
        isRounded = map.getBool(keys::IsRounded);
    return true;
}

bool ShortFiberGenerator::writeToMap(SettingsMap& map)
{
    writeSizes(map);
    map.put(keys::Type, name());
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    if (usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    profile.write(map, m_profileType, detail::kAmplitudeFractionKey);
    map.put(keys::IsRounded, isRounded);
    return true;
}

bool ShortFiberGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool ShortFiberGenerator::prepareDomain(const Domain& domain)
{
    if (usesCenter() && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    if (!checkProfileParameters(m_profileType, profile.innerDiameterFraction, profile.fraction, errorText))
        return false;
    // The size values are tested against the domain only once the size settings themselves have
    // passed; the first failure ends the whole chain, so later checks do not run.
    return checkSizes(errorText) && checkSizeValues(profile, m_profileType, domain, errorText);
}

bool ShortFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalFiberSize(FiberKind::Short, profile.shape(m_profileType, isRounded),
                                 sizeRange(profile, m_profileType), domain, message);
}

bool ShortFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalFiberSize(FiberKind::Short, profile.shape(m_profileType, isRounded),
                                 sizeRange(profile, m_profileType), domain, planar, axis, message);
}

bool ShortFiberGenerator::hasInnerMaterial() const
{
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
