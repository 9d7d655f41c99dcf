#include "generators/objectgenerators/ShortFiberGenerator.h"

#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/fibresizes/FiberSizes.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/Domain.h"

#include <cmath>
#include <vector>

namespace tessaro {

namespace {

const QString kRosettaFraction = QStringLiteral("AmplitudeFraction");

// Both ends rounded were read only for these profiles before release 2012R2.
bool roundedIn2012R1(const QString& type)
{
    return type == QLatin1String("Circular") || type == QLatin1String("Elliptical")
           || type == QLatin1String("Angular") || type == QLatin1String("Rectangular");
}

}  // namespace

ShortFiberGenerator::ShortFiberGenerator(const QString& profileType, int variant)
    : m_profileType(profileType), m_variant(variant)
{
    setDefaults();
}

ShortFiberGenerator::~ShortFiberGenerator() = default;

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
    return QStringLiteral("Short") + m_profileType + QStringLiteral("FiberGenerator");
}

std::unique_ptr<BaseTAD> ShortFiberGenerator::createObject(const Domain& domain)
{
    double r = 0.0;
    double L = 0.0;
    if (useDtex) {
        const double k = profile.dtexFactor(m_profileType, specificWeight);
        if (coupled) {
            std::vector<double> row;
            dtexLength.draw(row);
            r = row.size() > 0 ? radiusFromDtex(row[0], k) : 0.0;
            L = row.size() > 1 ? row[1] : 0.0;
        } else {
            r = radiusFromDtex(dtex.draw(), k);
            L = length.draw();
        }
    } else if (coupled) {
        std::vector<double> row;
        diameterLength.draw(row);
        r = row.size() > 0 ? row[0] / 2.0 : 0.0;
        L = row.size() > 1 ? row[1] : 0.0;
    } else {
        r = diameter.draw() / 2.0;
        L = length.draw();
    }
    Vec3<double> axis, second, third;
    orientation.draw(axis, second, third);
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
    center.setDomain(&domain, m_lastMargin);
    fibre->setPosition(center.draw());
    return true;
}

bool ShortFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    useDtex = map.getBool(QStringLiteral("UseDTex"));
    coupled = map.getBool(QStringLiteral("DiameterLengthCoupling"));
    if (useDtex) {
        specificWeight = map.getDouble(QStringLiteral("SpecificWeight"));
        if (coupled) {
            generator::inBlock(map, QStringLiteral("DTexLengthDistribution"), [&] { dtexLength.read(map); });
        } else {
            generator::inBlock(map, QStringLiteral("DTexDistribution"), [&] { dtex.read(map); });
            generator::inBlock(map, QStringLiteral("LengthDistribution"), [&] { length.read(map); });
        }
    } else if (coupled) {
        generator::inBlock(map, QStringLiteral("DiameterLengthDistribution"), [&] { diameterLength.read(map); });
    } else {
        generator::inBlock(map, QStringLiteral("DiameterDistribution"), [&] { diameter.read(map); });
        generator::inBlock(map, QStringLiteral("LengthDistribution"), [&] { length.read(map); });
    }
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.read(map, release); });
    if (release < Release2015 || usesCenter())
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.read(map, release); });
    profile.read(map, m_profileType, kRosettaFraction);
    if (release == Release2012R1 && !roundedIn2012R1(m_profileType))
        isRounded = false;
    else
        isRounded = map.getBool(QStringLiteral("IsRounded"));
    return true;
}

bool ShortFiberGenerator::writeToMap(SettingsMap& map)
{
    map.put(QStringLiteral("DiameterLengthCoupling"), coupled);
    map.put(QStringLiteral("UseDTex"), useDtex);
    if (useDtex) {
        map.put(QStringLiteral("SpecificWeight"), specificWeight);
        if (coupled) {
            generator::inBlock(map, QStringLiteral("DTexLengthDistribution"), [&] { dtexLength.write(map); });
        } else {
            generator::inBlock(map, QStringLiteral("DTexDistribution"), [&] { dtex.write(map); });
            generator::inBlock(map, QStringLiteral("LengthDistribution"), [&] { length.write(map); });
        }
    } else if (coupled) {
        generator::inBlock(map, QStringLiteral("DiameterLengthDistribution"), [&] { diameterLength.write(map); });
    } else {
        generator::inBlock(map, QStringLiteral("DiameterDistribution"), [&] { diameter.write(map); });
        generator::inBlock(map, QStringLiteral("LengthDistribution"), [&] { length.write(map); });
    }
    map.put(QStringLiteral("Type"), name());
    generator::inBlock(map, QStringLiteral("OrientationDistribution"), [&] { orientation.write(map); });
    if (usesCenter())
        generator::inBlock(map, QStringLiteral("CenterDistribution"), [&] { center.write(map); });
    profile.write(map, m_profileType, kRosettaFraction);
    map.put(QStringLiteral("IsRounded"), isRounded);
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
    if (useDtex && coupled)
        return dtexLength.check(QStringLiteral("DTexLength"), errorText);
    if (coupled)
        return diameterLength.check(QStringLiteral("DiameterLength"), errorText);
    if (useDtex)
        return dtex.check(QStringLiteral("DTex"), errorText) && length.check(QStringLiteral("Length"), errorText);
    return diameter.check(QStringLiteral("Diameter"), errorText) && length.check(QStringLiteral("Length"), errorText);
}

FiberSizeRange ShortFiberGenerator::sizeRange() const
{
    return fiberSizeRange(profile.dtexFactor(m_profileType, specificWeight), useDtex, coupled, diameter, length, dtex,
                          diameterLength, dtexLength);
}

bool ShortFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    return checkMinimalFiberSize(FiberKind::Short, profile.shape(m_profileType, isRounded), sizeRange(), domain,
                                 message);
}

bool ShortFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    return checkMaximalFiberSize(FiberKind::Short, profile.shape(m_profileType, isRounded), sizeRange(), domain,
                                 planar, axis, message);
}

bool ShortFiberGenerator::hasInnerMaterial() const
{
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
