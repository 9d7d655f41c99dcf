/*
 * Builds bundles of short fibres as single combined objects, and reads, writes and checks the
 * settings behind them. createObject first works out how far a bundle may reach from its reference
 * point, keeps that reach in m_lastMargin and passes it to the centre distribution; placeObject
 * later moves an existing bundle with the same margin. Fibre sizes come either from separate
 * diameter (or dtex) and length distributions or from one coupled table, and the helpers for the
 * largest radius and length follow the same two flags, useDtex and coupled.
 */
#include "generators/objectgenerators/BundleShortFiberGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

namespace {

// Gives the largest value of one column of a coupled table, or 0 when the table has no such
// column, so an incomplete table yields a zero bound and no out-of-range access.
double columnMax(const CoupledDistribution& d, std::size_t column)
{
    std::vector<double> m;
    d.maxValues(m);
    return m.size() > column ? m[column] : 0.0;
}

}  // namespace

BundleShortFiberGenerator::BundleShortFiberGenerator(const QString& profileType, int variant)
    : m_profileType(profileType), m_variant(variant)
{
    setDefaults();
}

BundleShortFiberGenerator::~BundleShortFiberGenerator() = default;

void BundleShortFiberGenerator::setDefaults()
{
    // Assigning fresh settings objects also resets members that are not named here, so a repeated
    // call starts from the same state as construction. The profile type, variant and last margin
    // keep their values.
    bundle = FiberBundleSettings();
    useDtex = false;
    coupled = false;
    diameter.setConstant(8e-6);
    length.setConstant(5e-5);
    dtex.setConstant(0.7);
    // One weight with two columns: column 0 holds the diameter (the dtex in the table below),
    // column 1 the length. maxFiberRadius and maxFiberLength rely on this column order.
    diameterLength.setTable({1.0}, {{1e-5}, {5e-5}});
    dtexLength.setTable({1.0}, {{1.549}, {5e-5}});
    specificWeight = 1.37;
    center = CenterDistribution();
    isRounded = false;
    profile = FiberProfileSettings();
}

QString BundleShortFiberGenerator::name() const
{
    // writeToMap stores this text as the type of the generator, so changing how it is put together
    // changes the stored settings too.
    return QStringLiteral("BundleShort") + m_profileType + QStringLiteral("FiberGenerator");
}

// Takes the largest diameter or dtex that can be drawn, turns it into a nominal radius, and asks a
// profile built with that radius for its outer extent, which need not equal the radius for a
// non-circular shape.
double BundleShortFiberGenerator::maxFiberRadius() const
{
    double r = 0.0;
    if (useDtex)
        r = radiusFromDtex(coupled ? columnMax(dtexLength, 0) : dtex.maxValue(),
                           profile.dtexFactor(m_profileType, specificWeight));
    else
        r = (coupled ? columnMax(diameterLength, 0) : diameter.maxValue()) / 2.0;
    return profile.makeProfile(m_profileType, r, {1.0, 0.0, 0.0})->maxRadius();
}

double BundleShortFiberGenerator::maxFiberLength() const
{
    if (coupled)
        return columnMax(useDtex ? dtexLength : diameterLength, 1);
    return length.maxValue();
}

std::unique_ptr<BaseTAD> BundleShortFiberGenerator::createObject(const Domain& domain)
{
    // The reach across the bundle: a fibre axis may lie as far out as the largest half diameter,
    // and its profile extends beyond that.
    const double c = maxFiberRadius() + bundle.largestHalfDiameter();
    const double Lmax = maxFiberLength();
    // Half the length and the sideways reach are perpendicular, so the farthest corner follows
    // from Pythagoras: length 6 and reach 4 give sqrt(36/4 + 16) = 5.
    m_lastMargin = std::sqrt(Lmax * Lmax / 4.0 + c * c);
    center.setDomain(&domain, m_lastMargin);
    const Vec3<double> reference = center.draw();
    Vec3<double> axis, second, third;
    bundle.orientation.draw(axis, second, third);
    auto result = std::make_unique<CombinedObjectTAD>(reference, 1.0, axis, second);
    const double a = bundle.diameter1.draw() / 2.0;
    const double b = bundle.diameter2.draw() / 2.0;
    // A negative count is treated as 0; the loop is then skipped and addFibres receives empty
    // lists.
    const int n = std::max(bundle.fiberNumber.draw(), 0);
    std::vector<double> radii, lengths;
    for (int i = 0; i < n; ++i) {
        const auto [r, L] = drawSize(profile, m_profileType);
        radii.push_back(r);
        lengths.push_back(L);
    }
    // Entry i of radii and entry i of lengths describe the same fibre, so the two lists must stay
    // equally long and in step.
    bundle.addFibres(*result, m_profileType, profile, radii, lengths, isRounded, a, b, domain.voxelLength());
    return result;
}

// Moves the bundle without changing its fibres or its frame. The margin is the one stored by the
// last createObject call, or 0 if there was none.
bool BundleShortFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    // The draw comes before the type test.
    center.setDomain(&domain, m_lastMargin);
    const Vec3<double> p = center.draw();
    if (!dynamic_cast<CombinedObjectTAD*>(&object))
        return false;
    using namespace vecops;
    object.translate(p - object.position());
    return true;
}

bool BundleShortFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    bundle.read(map, release);
    // Before Release2015 the centre block is read in every variant; from then on only variants 0
    // and 2 have it. writeToMap follows the newer rule.
    if (release < Release2015 || usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    readSizes(map);
    profile.read(map, m_profileType, detail::kAmplitudeFractionKey);
    // For these profile types a 2012R1 map is not asked for the flag; their fibres get flat ends.
    if (release == Release2012R1 && !detail::roundedIn2012R1(m_profileType))
        isRounded = false;
    else
        isRounded = map.getBool(keys::IsRounded);
    return true;
}

bool BundleShortFiberGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    bundle.write(map);
    if (usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    writeSizes(map);
    profile.write(map, m_profileType, detail::kAmplitudeFractionKey);
    map.put(keys::IsRounded, isRounded);
    return true;
}

bool BundleShortFiberGenerator::checkDistributions()
{
    return bundle.orientation.checkType(errorText);
}

bool BundleShortFiberGenerator::prepareDomain(const Domain& domain)
{
    if (usesCenter() && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!bundle.orientation.check(errorText))
        return false;
    if (!checkProfileParameters(m_profileType, profile.innerDiameterFraction, profile.fraction, errorText))
        return false;
    // The short circuit stops at the first failure, so a later check cannot overwrite its message
    // in errorText.
    const bool sizesOk = checkSizes(errorText) && checkSizeValues(profile, m_profileType, domain, errorText);
    return sizesOk && bundle.check(errorText);
}

bool BundleShortFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalFiberSize(FiberKind::Short, profile.shape(m_profileType, isRounded),
                                 sizeRange(profile, m_profileType), domain, message);
}

bool BundleShortFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalFiberSize(FiberKind::ShortBundle, profile.shape(m_profileType, isRounded),
                                 sizeRange(profile, m_profileType), domain, planar, axis, message);
}

bool BundleShortFiberGenerator::hasInnerMaterial() const
{
    // Depends on the profile type alone, not on the current sizes or fractions.
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
