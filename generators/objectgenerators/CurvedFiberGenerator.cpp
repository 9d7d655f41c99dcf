/*
 * Draws curved fibres as chains of straight segments that grow from the middle in both directions
 * until each half has reached half the drawn length. createObject takes size, centre and frame
 * from drawStart, then passes them to the helix, the double sine or the random walk, as curlMode
 * selects. Two results outlive a draw: m_lastMargin, which placeObject uses again, and
 * segmentLength, which the helix and sine modes overwrite. prepareDomain refuses settings under
 * which a chain would not grow, so it has to pass before fibres are drawn. Reading and writing use
 * nested settings blocks whose content depends on the curl mode.
 */
#include "generators/objectgenerators/CurvedFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

const QString kCurl = QStringLiteral("Curl");

// Types whose cross-section has a second diameter, taken as the first times profile.fraction.
// checkMinimalSize needs it to find the narrow side, and checkMaximalSize treats the types not
// listed here as circular.
bool hasAspect(const QString& type)
{
    return type == QLatin1String("Elliptical") || type == QLatin1String("Cellulose")
           || type == QLatin1String("Rectangular");
}

Vec3<double> all(double v)
{
    return {v, v, v};
}

// Chains the points at k = 0, 1, ... forwards, then at k = 0, -1, ...
// backwards from the centre, each half until it is halfLength long.
template <class Point>
void traceBothWays(CurvedFiberTAD& fibre, double halfLength, Point point)
{
    // Both passes start at k = 0, where point must give the same place for either sign, or the two
    // halves would not join.
    for (int sign : {1, -1}) {
        double sum = 0.0;
        Vec3<double> previous = point(sign, 0);
        // The length is tested before a segment is added, so a half overshoots by less than one
        // segment: with chords of 3 and a halfLength of 10 it stops after four, at 12. The sum
        // grows only if point moves with k; a curve that stands still would loop for ever.
        for (int k = 1; sum < halfLength; ++k) {
            const Vec3<double> next = point(sign, k);
            // The backward half swaps the two ends, so that its segments run the same way as the
            // forward ones and the chain stays head to tail from end to end.
            if (sign > 0)
                fibre.addSegment(previous, next);
            else
                fibre.prependSegment(next, previous);
            sum += vecops::length(next - previous);
            previous = next;
        }
    }
}

}  // namespace

CurvedFiberGenerator::CurvedFiberGenerator(const QString& profileType) : m_profileType(profileType)
{
    setDefaults();
}

CurvedFiberGenerator::~CurvedFiberGenerator() = default;

// Replaces the distributions and profile settings as a whole, so it also serves to reset a
// generator that has been in use. m_profileType and m_lastMargin keep their values.
void CurvedFiberGenerator::setDefaults()
{
    useDtex = false;
    coupled = false;
    diameter.setConstant(1e-5);
    length.setConstant(0.001);
    dtex.setConstant(0.268999);
    diameterLength.setTable({1.0}, {{5e-6}, {5e-5}});
    dtexLength.setTable({1.0}, {{0.268999}, {5e-5}});
    specificWeight = 1.37;
    orientation = OrientationDistribution();
    center = CenterDistribution();
    profile = FiberProfileSettings();
    curlMode = QStringLiteral("Random");
    spiralDiameter.setConstant(2.5e-5);
    spiralShift.setConstant(5e-5);
    sineLength1.setConstant(1e-4);
    sineLength2.setConstant(2e-4);
    sineAmplitude1.setConstant(1e-5);
    sineAmplitude2.setConstant(1e-5);
    segmentLength = 1e-5;
    isotropic = true;
    localStraightness = all(0.0);
    globalStraightness = all(0.0);
    standardDeviation = all(0.1);
}

// The profile type is part of the name: "Elliptical" gives "CurvedEllipticalFiberGenerator".
// writeSizesAndFrame stores this string as the type, so changing it changes the settings written.
QString CurvedFiberGenerator::name() const
{
    return QStringLiteral("Curved") + m_profileType + QStringLiteral("FiberGenerator");
}

// The size has to come first because the margin for the centre depends on it. Changing the order
// of the draws changes the fibres that a given random sequence produces.
CurvedFiberGenerator::Start CurvedFiberGenerator::drawStart(const Domain& domain)
{
    Start s;
    const Size size = drawSize(profile, m_profileType);
    s.r = size.r;
    s.L = size.L;
    // Half width of the cross-section; the arbitrary profile counts as circular.
    const double b = m_profileType == QLatin1String("Arbitrary") ? s.r : profile.largestRadius(m_profileType, s.r);
    // Half the diagonal of a straight fibre of this length and width. L = 0.001 and b = 5e-6 give
    // about 5.00025e-4, so the length dominates for slender fibres.
    m_lastMargin = std::sqrt(s.L * s.L / 4.0 + b * b);
    center.setDomain(&domain, m_lastMargin);
    s.c = center.draw();
    orientation.draw(s.g, s.u, s.w);
    return s;
}

// Continues the last turn, since 2v - previous is v plus the change that led to it, and lets the
// restoring term f pull against that. With localStraightness 1 and globalStraightness 0 the mean
// result is v, so the turn is cancelled; with 0 and 1 it is v - previous + axis. With both 0
// nothing but the normalisation limits the curvature.
Vec3<double> CurvedFiberGenerator::nextWalkDirection(const Vec3<double>& v, const Vec3<double>& previous,
                                                     const Vec3<double>& axis) const
{
    Vec3<double> eta;
    for (int j = 0; j < 3; ++j) {
        const double f = -localStraightness[j] * (v[j] - previous[j]) - globalStraightness[j] * (v[j] - axis[j]);
        ValueDistribution noise;
        noise.setGaussian(f, standardDeviation[j], 3.0 * standardDeviation[j]);
        eta[j] = noise.draw();
    }
    return normalized(2.0 * v - previous + eta);
}

std::unique_ptr<BaseTAD> CurvedFiberGenerator::createObject(const Domain& domain)
{
    const Start s = drawStart(domain);
    bool valid = true;
    auto fibreProfile = createFiberProfile(m_profileType, s.r, {}, {}, profile.innerDiameterFraction,
                                           profile.fraction, s.u, profile.count(m_profileType), {}, valid);
    auto fibre = std::make_unique<CurvedFiberTAD>(Flat, Flat, std::move(fibreProfile));
    const double h = domain.voxelLength();
    // Any mode other than the two named here walks randomly, an unknown one included;
    // prepareDomain is where such a mode is refused.
    if (curlMode == QLatin1String("Spiral"))
        spiral(*fibre, s, h);
    else if (curlMode == QLatin1String("Sine"))
        sine(*fibre, s, h);
    else
        randomWalk(*fibre, s);
    return fibre;
}

CurvedFiberGenerator::Helix CurvedFiberGenerator::drawHelix(const Start& s, double h)
{
    Helix helix;
    helix.R = spiralDiameter.draw() / 2.0;
    helix.S = spiralShift.draw();
    // The step follows the finer of the turn and the fibre's thickness but never drops below a
    // voxel length. For R = 1.25e-5, r = 5e-6 and h = 1e-6 the candidates are 7.8e-7 and 2e-5, so
    // h wins; n becomes 12.5 and dPhi 28.8 degrees. A turn need not be a whole number of steps.
    const double step = std::max(std::min(helix.R / 16.0, 4.0 * s.r), h);
    // Replaces whatever step was set before. writeCurl does not store it in this mode, but a later
    // switch of curlMode to the random walk would start from this value.
    segmentLength = step;
    // A helix without radius has no turns; checks refuse it, and drawing
    // stops here rather than dividing by zero.
    if (!(helix.R > 0.0) || !(step > 0.0))
        return helix;
    helix.n = helix.R / step;
    helix.dPhi = 2.0 * std::numbers::pi / helix.n;
    helix.valid = true;
    return helix;
}

// The axis through s.c runs along g, and the curve circles it at distance R, so k = 0 lies at c +
// R u and not at the centre itself. With n = 16, k = 4 is a quarter turn: c + (S / 4) g + R w.
// Negative k winds on backwards through the same formula.
Vec3<double> CurvedFiberGenerator::Helix::point(const Start& s, double k) const
{
    return s.c + (k * S / n) * s.g + R * std::cos(k * dPhi) * s.u + R * std::sin(k * dPhi) * s.w;
}

CurvedFiberGenerator::Wave CurvedFiberGenerator::drawWave(const Start& s, double h)
{
    Wave wave;
    wave.l1 = sineLength1.draw();
    wave.l2 = sineLength2.draw();
    wave.a1 = sineAmplitude1.draw();
    wave.a2 = sineAmplitude2.draw();
    wave.phi = randomUniform(0.0, 2.0 * std::numbers::pi);
    // Ten steps for the shorter wavelength unless the fibre is thin or the voxels coarse.
    // Wavelengths of 1e-4 and 2e-4 with r = 5e-6 give 1e-5, 2e-5 and 2e-5, hence a step of 1e-5 as
    // long as h is not larger.
    wave.step = std::max(std::min({wave.l1 / 10.0, wave.l2 / 10.0, 4.0 * s.r}), h);
    segmentLength = wave.step;
    wave.valid = wave.step > 0.0;
    return wave;
}

// Both signs agree at t = 0, at c + sin(phi) (a1 u + a2 w), which is what lets traceBothWays join
// the halves. The two waves share phi but swing along different axes, so unequal wavelengths bend
// the fibre out of one plane.
Vec3<double> CurvedFiberGenerator::Wave::point(const Start& s, int sign, double t) const
{
    const double twoPi = 2.0 * std::numbers::pi;
    const Vec3<double> g = double(sign) * s.g;
    const double m1 = sign * l1;
    const double m2 = sign * l2;
    return s.c + t * g + a1 * std::sin(twoPi * t / m1 + phi) * s.u + a2 * std::sin(twoPi * t / m2 + phi) * s.w;
}

void CurvedFiberGenerator::spiral(CurvedFiberTAD& fibre, const Start& s, double h)
{
    const Helix helix = drawHelix(s, h);
    if (helix.valid)
        traceBothWays(fibre, s.L / 2.0, [&](int sign, int k) { return helix.point(s, double(sign * k)); });
}

void CurvedFiberGenerator::sine(CurvedFiberTAD& fibre, const Start& s, double h)
{
    const Wave wave = drawWave(s, h);
    if (wave.valid)
        traceBothWays(fibre, s.L / 2.0, [&](int sign, int k) { return wave.point(s, sign, k * wave.step); });
}

void CurvedFiberGenerator::randomWalk(CurvedFiberTAD& fibre, const Start& s)
{
    // A walk with no step never travels; checks refuse it beforehand.
    if (!(segmentLength > 0.0))
        return;
    // Each half walks with its own noise. The backward half uses the reversed axis, so
    // globalStraightness pulls it away from the forward half rather than back along it.
    for (int sign : {1, -1}) {
        const Vec3<double> g = double(sign) * s.g;
        Vec3<double> p = s.c;
        Vec3<double> v = g;
        Vec3<double> previous = g;
        double travelled = 0.0;
        while (travelled < s.L / 2.0) {
            // The first step of each half is half as long, so the two meet as one straight piece
            // of full segmentLength centred on s.c. With L = 0.001 and segmentLength = 1e-5 a half
            // reaches 4.95e-4 after 50 segments and stops after 51, at 5.05e-4.
            const double step = travelled == 0.0 ? segmentLength / 2.0 : segmentLength;
            const Vec3<double> next = p + step * v;
            if (sign > 0)
                fibre.addSegment(p, next);
            else
                fibre.prependSegment(next, p);
            travelled += step;
            const Vec3<double> turned = nextWalkDirection(v, previous, g);
            previous = v;
            v = turned;
            p = next;
        }
    }
}

// Moves the fibre without redrawing its shape or direction. The margin is that of the fibre drawn
// last, so a fibre should be placed again before the next one is created. An object of another
// type is refused before any number is drawn.
bool CurvedFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    if (!dynamic_cast<CurvedFiberTAD*>(&object))
        return false;
    center.setDomain(&domain, m_lastMargin);
    const Vec3<double> c = center.draw();
    object.translate(c - object.position());
    return true;
}

bool CurvedFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    readSizesAndFrame(map, release);
    profile.read(map, m_profileType, detail::kFractionKey);
    readCurl(map, release);
    return true;
}

void CurvedFiberGenerator::readSizesAndFrame(SettingsMap& map, int release)
{
    readSizes(map);
    generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.read(map, release); });
}

void CurvedFiberGenerator::readCurl(SettingsMap& map, int release)
{
    // Older settings have no curl block and hold one value per axis, so isotropic is cleared to
    // make a later write keep all three. This returns before the push below, which keeps push and
    // pop balanced.
    if (release < Release2014) {
        segmentLength = map.getDouble(keys::SegmentLength);
        localStraightness = map.getVec3(keys::Alpha);
        globalStraightness = map.getVec3(keys::Beta);
        standardDeviation = map.getVec3(keys::StandardDeviation);
        curlMode = QStringLiteral("Random");
        isotropic = false;
        return;
    }
    map.push(kCurl);
    curlMode = map.getString(QStringLiteral("CurlMode"));
    if (curlMode == QLatin1String("Spiral")) {
        generator::inBlock(map, QStringLiteral("SpiralDiameter"), [&] { spiralDiameter.read(map); });
        generator::inBlock(map, QStringLiteral("SpiralShift"), [&] { spiralShift.read(map); });
    } else if (curlMode == QLatin1String("Sine")) {
        generator::inBlock(map, QStringLiteral("SineLength1"), [&] { sineLength1.read(map); });
        generator::inBlock(map, QStringLiteral("SineLength2"), [&] { sineLength2.read(map); });
        generator::inBlock(map, QStringLiteral("SineAmplitude1"), [&] { sineAmplitude1.read(map); });
        generator::inBlock(map, QStringLiteral("SineAmplitude2"), [&] { sineAmplitude2.read(map); });
    } else {
        segmentLength = map.getDouble(keys::SegmentLength);
        isotropic = map.getBool(keys::Isotropic);
        // An isotropic walk stores a single number that is spread over the three axes; otherwise
        // the same key holds a vector. isotropic must therefore be read before these values.
        auto value = [&](const char* key) {
            const QString k = QLatin1String(key);
            return isotropic ? all(map.getDouble(k)) : map.getVec3(k);
        };
        localStraightness = value("LocalStraightness");
        globalStraightness = value("GlobalStraightness");
        standardDeviation = value("StandardDeviation");
    }
    map.pop(kCurl);
}

void CurvedFiberGenerator::writeSizesAndFrame(SettingsMap& map)
{
    writeSizes(map);
    map.put(keys::Type, name());
    generator::inBlock(map, keys::OrientationDistribution, [&] { orientation.write(map); });
    generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
}

void CurvedFiberGenerator::writeCurl(SettingsMap& map)
{
    map.push(kCurl);
    map.put(QStringLiteral("CurlMode"), curlMode);
    if (curlMode == QLatin1String("Spiral")) {
        generator::inBlock(map, QStringLiteral("SpiralDiameter"), [&] { spiralDiameter.write(map); });
        generator::inBlock(map, QStringLiteral("SpiralShift"), [&] { spiralShift.write(map); });
    } else if (curlMode == QLatin1String("Sine")) {
        generator::inBlock(map, QStringLiteral("SineLength1"), [&] { sineLength1.write(map); });
        generator::inBlock(map, QStringLiteral("SineLength2"), [&] { sineLength2.write(map); });
        generator::inBlock(map, QStringLiteral("SineAmplitude1"), [&] { sineAmplitude1.write(map); });
        generator::inBlock(map, QStringLiteral("SineAmplitude2"), [&] { sineAmplitude2.write(map); });
    } else {
        map.put(keys::SegmentLength, segmentLength);
        map.put(keys::Isotropic, isotropic);
        // The isotropic form keeps x alone, which loses nothing as long as the three components
        // are equal.
        auto value = [&](const char* key, const Vec3<double>& v) {
            if (isotropic)
                map.put(QLatin1String(key), v.x);
            else
                map.put(QLatin1String(key), v);
        };
        value("LocalStraightness", localStraightness);
        value("GlobalStraightness", globalStraightness);
        value("StandardDeviation", standardDeviation);
    }
    map.pop(kCurl);
}

bool CurvedFiberGenerator::writeToMap(SettingsMap& map)
{
    writeSizesAndFrame(map);
    profile.write(map, m_profileType, detail::kFractionKey);
    writeCurl(map);
    return true;
}

bool CurvedFiberGenerator::checkDistributions()
{
    return orientation.checkType(errorText);
}

bool CurvedFiberGenerator::prepareDomain(const Domain& domain)
{
    if (!center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (!orientation.check(errorText))
        return false;
    if (!checkProfileParameters(m_profileType, profile.innerDiameterFraction, profile.fraction, errorText))
        return false;
    // Tested in every curl mode, although the random walk alone uses these values.
    for (int j = 0; j < 3; ++j) {
        const double a = localStraightness[j];
        const double b = globalStraightness[j];
        if (a < 0.0 || a > 1.0 || b < 0.0 || b > 1.0) {
            errorText = QStringLiteral("Alpha and Beta must be between 0 and 1.");
            return false;
        }
    }
    const bool isSpiral = curlMode == QLatin1String("Spiral");
    const bool isSine = curlMode == QLatin1String("Sine");
    if (!isSpiral && !isSine && curlMode != QLatin1String("Random")) {
        errorText = QStringLiteral("The CurlMode must be 'Random', 'Sine' or 'Spiral'.");
        return false;
    }
    // Written as a negated comparison so that a NaN is refused as well. Testing the smallest
    // possible value covers every later draw.
    if (isSine && !(sineLength1.minValue() > 0.0 && sineLength2.minValue() > 0.0)) {
        errorText = QStringLiteral("The sine length of a sine-fiber must be larger than 0.");
        return false;
    }
    // Without these a chain never reaches its length.
    if (isSpiral && spiralDiameter.minValue() <= 0.0) {
        errorText = QStringLiteral("The spiral diameter of a spiral-fiber must be larger than 0.");
        return false;
    }
    if (!isSpiral && !isSine && segmentLength <= 0.0) {
        errorText = QStringLiteral("The segment-length of a curved fiber must be larger than 0.");
        return false;
    }
    // The size distributions are checked before a run, as for straight fibres.
    return checkSizes(errorText) && checkSizeValues(profile, m_profileType, domain, errorText);
}

bool CurvedFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const FiberSizeRange range = sizeRange(profile, m_profileType);
    const double h = domain.voxelLength();
    const double D = range.minDiameter;
    // A fraction above 1 makes the second diameter the larger one, hence the minimum of both. D =
    // 1e-5 with a fraction of 0.5 gives a width of 5e-6, which allows voxels up to about 3.5e-6.
    const double width = hasAspect(m_profileType) ? std::min(D, D * profile.fraction) : D;
    if (width < std::sqrt(2.0) * h) {
        message = QStringLiteral("The diameter of a short fiber must be at least sqrt(2)*voxel-length.");
        return false;
    }
    if (range.minLength < std::sqrt(3.0) * h) {
        message = QStringLiteral("The length of a short fiber must be at least sqrt(3)*voxel-length.");
        return false;
    }
    // The wall is what the cavity leaves of the half width: an inner fraction of 0.8 and a width
    // of 1e-5 leave 1e-6.
    if (profileHasCavity(m_profileType) && h > (1.0 - profile.innerDiameterFraction) * width / 2.0) {
        message = QStringLiteral("The fiber wall thickness must be at least one voxel-length.");
        return false;
    }
    if (h > segmentLength) {
        message = QStringLiteral("The segment-length of a curved fiber must be at least one voxel-length.");
        return false;
    }
    return true;
}

bool CurvedFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    FiberShape shape = profile.shape(m_profileType, false);
    if (!hasAspect(m_profileType))
        shape.type = QStringLiteral("Circular");
    return checkMaximalFiberSize(FiberKind::Short, shape, sizeRange(profile, m_profileType), domain, planar, axis,
                                 message);
}

bool CurvedFiberGenerator::hasInnerMaterial() const
{
    return profileHasCavity(m_profileType);
}

}  // namespace tessaro
