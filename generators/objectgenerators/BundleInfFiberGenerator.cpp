/*
 * Generates bundles of parallel infinite fibres, each bundle one combined object, and shifts
 * existing bundles to new random places. Creating draws a frame, a reference point, the bundle's
 * half diameters and the fibre radii, then lets the bundle settings lay out the fibres. The axis
 * drawn last is remembered, because placing needs it to choose an offset across the fibres. Fibre
 * thickness comes either from a diameter or from a dtex value with a specific weight, and one flag
 * selects which is drawn, checked, read and written.
 */
#include "generators/objectgenerators/BundleInfFiberGenerator.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/CoupledDistribution.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <vector>

namespace tessaro {

BundleInfFiberGenerator::BundleInfFiberGenerator(const QString& profileType) : m_profileType(profileType)
{
    setDefaults();
}

BundleInfFiberGenerator::~BundleInfFiberGenerator() = default;

// Leaves the profile type and the remembered axis alone, so it can also be called later to reset
// the settings.
void BundleInfFiberGenerator::setDefaults()
{
    bundle = FiberBundleSettings();
    useDtex = false;
    diameter.setConstant(8e-6);
    dtex.setConstant(0.7);
    specificWeight = 1.37;
    profile = FiberProfileSettings();
}

QString BundleInfFiberGenerator::name() const
{
    // For a profile type "Circular" this gives "BundleInfiniteCircularFiberGenerator"; the same
    // string is written as the type in the settings.
    return QStringLiteral("BundleInfinite") + m_profileType + QStringLiteral("FiberGenerator");
}

// Builds a temporary profile from the largest size just to ask for its outer radius, which for a
// profile that is not round need not equal the radius passed in. The direction given is arbitrary.
double BundleInfFiberGenerator::maxFiberRadius() const
{
    const double r = useDtex ? radiusFromDtex(dtex.maxValue(), profile.dtexFactor(m_profileType, specificWeight))
                             : diameter.maxValue() / 2.0;
    return profile.makeProfile(m_profileType, r, {1.0, 0.0, 0.0})->maxRadius();
}

// Beyond this distance across the axis a bundle could not reach the sphere around the domain, so a
// larger disc would only add misses. For a fibre radius of 4e-6, a diagonal of 200e-6 and a half
// diameter of 50e-6 it is 154e-6.
double BundleInfFiberGenerator::placementRadius(const Domain& domain) const
{
    return maxFiberRadius() + InfFiberGenerator::domainDiagonal(domain) / 2.0 + bundle.largestHalfDiameter();
}

std::unique_ptr<BaseTAD> BundleInfFiberGenerator::createObject(const Domain& domain)
{
    using namespace vecops;
    Vec3<double> axis, second, third;
    bundle.orientation.draw(axis, second, third);
    // Overwritten by each new bundle, so a bundle should be placed before the next is created;
    // otherwise the offset is taken across the wrong axis.
    m_lastAxis = axis;
    const Vec3<double> reference = domain.center() + randomOffsetInDisc(axis, placementRadius(domain));
    auto result = std::make_unique<CombinedObjectTAD>(reference, 1.0, axis, second);
    const double a = bundle.diameter1.draw() / 2.0;
    const double b = bundle.diameter2.draw() / 2.0;
    // A negative draw becomes zero, which leaves the list of radii empty.
    const int n = std::max(bundle.fiberNumber.draw(), 0);
    std::vector<double> radii;
    const double k = profile.dtexFactor(m_profileType, specificWeight);
    // The radii are drawn together before any fibre is laid out, so the layout sees the whole
    // list, and the random sequence depends on this order.
    for (int i = 0; i < n; ++i)
        radii.push_back(useDtex ? radiusFromDtex(dtex.draw(), k) : diameter.draw() / 2.0);
    bundle.addFibres(*result, m_profileType, profile, radii, {}, false, a, b, domain.voxelLength());
    return result;
}

bool BundleInfFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    using namespace vecops;
    // The draws come before the type test; a zero axis gives no offset.
    const Vec3<double> p = domain.center() + randomOffsetInDisc(m_lastAxis, placementRadius(domain));
    if (!dynamic_cast<CombinedObjectTAD*>(&object))
        return false;
    // Shifts the bundle as a whole by the difference between new and current reference point, so
    // the fibres keep their arrangement and direction.
    object.translate(p - object.position());
    return true;
}

// Only the chosen size distribution is read; the other, and the specific weight when diameters are
// used, keep their present values. Writing makes the same choice, so the two must be changed
// together.
bool BundleInfFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    bundle.read(map, release);
    useDtex = map.getBool(keys::UseDTex);
    if (useDtex) {
        generator::inBlock(map, keys::DTexDistribution, [&] { dtex.read(map); });
        specificWeight = map.getDouble(keys::SpecificWeight);
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.read(map); });
    }
    profile.read(map, m_profileType, keys::Fraction);
    return true;
}

bool BundleInfFiberGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    bundle.write(map);
    map.put(keys::UseDTex, useDtex);
    if (useDtex) {
        generator::inBlock(map, keys::DTexDistribution, [&] { dtex.write(map); });
        map.put(keys::SpecificWeight, specificWeight);
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.write(map); });
    }
    profile.write(map, m_profileType, keys::Fraction);
    return true;
}

bool BundleInfFiberGenerator::checkDistributions()
{
    return bundle.orientation.checkType(errorText);
}

// The checks stop at the first failure, whose message stays in the error text. The size values are
// examined only once their distribution has passed its own check, since the range is computed from
// it.
bool BundleInfFiberGenerator::prepareDomain(const Domain& domain)
{
    if (generator::isPeriodic(domain)) {
        errorText = QStringLiteral("Infinite fibers cannot be generated in periodic domain.");
        return false;
    }
    if (!checkProfileParameters(m_profileType, profile.innerDiameterFraction, profile.fraction, errorText))
        return false;
    if (!bundle.orientation.check(errorText))
        return false;
    const bool sizesOk =
        useDtex ? dtex.check(QStringLiteral("DTex"), errorText) : diameter.check(QStringLiteral("Diameter"), errorText);
    return sizesOk && checkFiberSizeValues(sizeRange(), false, useDtex, domain, errorText)
           && bundle.check(errorText);
}

FiberSizeRange BundleInfFiberGenerator::sizeRange() const
{
    // Bundles have no fibre length and no coupled sizes, so default distributions fill those
    // arguments.
    return fiberSizeRange(profile.dtexFactor(m_profileType, specificWeight), useDtex, false, diameter,
                          ValueDistribution(), dtex, CoupledDistribution(), CoupledDistribution());
}

bool BundleInfFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalFiberSize(FiberKind::Infinite, profile.shape(m_profileType, false), sizeRange(), domain,
                                 message);
}

bool BundleInfFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalFiberSize(FiberKind::Infinite, profile.shape(m_profileType, false), sizeRange(), domain,
                                 planar, axis, message);
}

bool BundleInfFiberGenerator::hasInnerMaterial() const
{
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
