/*
 * Generates straight fibres without ends, each given by a point, a direction and a cross-section
 * profile. Size comes from either a diameter or a dtex distribution, as useDtex selects, and that
 * switch also steers reading, writing and checking. The point is drawn in a disc around the domain
 * centre, wide enough for the fibre to reach any part of the domain. The size checks work on one
 * range built by sizeRange.
 */
#include "generators/objectgenerators/InfFiberGenerator.h"

#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>

namespace tessaro {

namespace {

// Turns an offset relative to the domain centre into a position in domain coordinates.
Vec3<double> offsetPoint(const Domain& domain, const Vec3<double>& offset)
{
    const Vec3<double> c = domain.center();
    return {c.x + offset.x, c.y + offset.y, c.z + offset.z};
}

}  // namespace

InfFiberGenerator::InfFiberGenerator(const QString& profileType) : m_profileType(profileType)
{
    setDefaults();
}

InfFiberGenerator::~InfFiberGenerator() = default;

// Resets every setting except the profile type, which is fixed at construction.
void InfFiberGenerator::setDefaults()
{
    useDtex = false;
    diameter.setConstant(1.2e-5);
    dtex.setConstant(1.549);
    specificWeight = 1.37;
    orientation = OrientationDistribution();
    profile = FiberProfileSettings();
}

QString InfFiberGenerator::name() const
{
    return QStringLiteral("Infinite") + m_profileType + QStringLiteral("FiberGenerator");
}

// Half of this length is the radius of the sphere around the centre that encloses the domain. For
// 100 x 100 x 100 voxels of length 1e-6 the diagonal is about 1.73e-4.
double InfFiberGenerator::domainDiagonal(const Domain& domain)
{
    const double h = domain.voxelLength();
    const double x = domain.getNX() * h;
    const double y = domain.getNY() * h;
    const double z = domain.getNZ() * h;
    return std::sqrt(x * x + y * y + z * z);
}

std::unique_ptr<BaseTAD> InfFiberGenerator::createObject(const Domain& domain)
{
    // Dtex is a mass per length, so the conversion to a radius needs the specific weight and the
    // profile type, both contained in the factor.
    const double r = useDtex ? radiusFromDtex(dtex.draw(), profile.dtexFactor(m_profileType, specificWeight))
                             : diameter.draw() / 2.0;
    Vec3<double> axis, second, third;
    orientation.draw(axis, second, third);
    // The second axis of the drawn frame fixes how the profile is turned around the fibre
    // direction.
    std::unique_ptr<FiberProfile> p = profile.makeProfile(m_profileType, r, second);
    // A fibre whose axis passes farther from the centre than this cannot touch the domain. With a
    // half diagonal of 8.66e-5 and a profile radius of 6e-6, R is 9.26e-5. Some fibres within this
    // distance can still miss the box.
    const double R = p->maxRadius() + domainDiagonal(domain) / 2.0;
    const Vec3<double> point = offsetPoint(domain, randomOffsetInDisc(axis, R));
    return std::make_unique<InfiniteFiberTAD>(point, axis, std::move(p));
}

// Moves a fibre while keeping its direction and profile. The disc radius must follow the same
// formula as in createObject, or moved fibres would be distributed differently from new ones.
bool InfFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    auto* fibre = dynamic_cast<InfiniteFiberTAD*>(&object);
    if (!fibre)
        return false;
    const double R = fibre->profile().maxRadius() + domainDiagonal(domain) / 2.0;
    fibre->setPosition(offsetPoint(domain, randomOffsetInDisc(fibre->direction(), R)));
    return true;
}

bool InfFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    // Read first, because it decides which size block is looked up; the distribution not selected
    // keeps its previous values.
    useDtex = map.getBool(keys::UseDTex);
    if (useDtex) {
        generator::inBlock(map, keys::DTexDistribution, [&] { dtex.read(map); });
        specificWeight = map.getDouble(keys::SpecificWeight);
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.read(map); });
    }
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
    profile.read(map, m_profileType, detail::kFractionKey);
    return true;
}

bool InfFiberGenerator::writeToMap(SettingsMap& map)
{
    map.put(keys::Type, name());
    map.put(keys::UseDTex, useDtex);
    if (useDtex) {
        generator::inBlock(map, keys::DTexDistribution, [&] { dtex.write(map); });
        map.put(keys::SpecificWeight, specificWeight);
    } else {
        generator::inBlock(map, keys::DiameterDistribution, [&] { diameter.write(map); });
    }
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    profile.write(map, m_profileType, detail::kFractionKey);
    return true;
}

// Tests only the orientation type; the parameter checks that fill errorText as well follow in
// prepareDomain.
bool InfFiberGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool InfFiberGenerator::prepareDomain(const Domain& domain)
{
    if (generator::isPeriodic(domain)) {
        errorText = QStringLiteral("Infinite fibers cannot be generated in periodic domain.");
        return false;
    }
    if (!checkProfileParameters(m_profileType, profile.innerDiameterFraction, profile.fraction, errorText))
        return false;
    if (!orientation.check(errorText))
        return false;
    const bool sizesOk = useDtex ? dtex.check(QStringLiteral("DTex"), errorText)
                                 : diameter.check(QStringLiteral("Diameter"), errorText);
    // The range is built only after the selected distribution has passed its own check.
    return sizesOk && checkFiberSizeValues(sizeRange(), false, useDtex, domain, errorText);
}

// Both size distributions are handed over together with useDtex; default-constructed ones fill the
// parameters for which this generator has no setting.
FiberSizeRange InfFiberGenerator::sizeRange() const
{
    return fiberSizeRange(profile.dtexFactor(m_profileType, specificWeight), useDtex, false, diameter, ValueDistribution(),
                          dtex, CoupledDistribution(), CoupledDistribution());
}

bool InfFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalFiberSize(FiberKind::Infinite, profile.shape(m_profileType, false), sizeRange(), domain,
                                 message);
}

bool InfFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalFiberSize(FiberKind::Infinite, profile.shape(m_profileType, false), sizeRange(), domain, planar,
                                 axis, message);
}

// Depends on the profile type alone, not on the sizes drawn.
bool InfFiberGenerator::hasInnerMaterial() const
{
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
