/*
 * Builds fibres whose course stays close to the XY plane and converts their parameters to and from
 * settings. createObject draws everything common to one fibre into a Draft, then hands it to walk
 * or sine, which chain short segments outwards from the centre in two passes, or builds a single
 * straight fibre. The checks and prepareDomain are meant to run first, because the chain builders
 * give back an empty chain when the segment length is not positive. createObject also leaves a
 * margin and a height band in members that placeObject uses later, so placing depends on a
 * preceding creation.
 */
#include "generators/objectgenerators/PaperFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace tessaro {

using namespace vecops;

namespace {

using detail::isProfileType;

// Angles are held in degrees in the settings and in the members; they are multiplied by this just
// before trigonometric use.
constexpr double kDegree = std::numbers::pi / 180.0;

// These are the types for which createSegmentProfile uses r2. For the others size2 is still drawn
// but has no effect on the shape, so the minimum width check must leave it out.
bool hasTwoSizes(const QString& type)
{
    return isProfileType(type, "Elliptical") || isProfileType(type, "Cellulose") || isProfileType(type, "Rectangular");
}

}  // namespace

PaperFiberGenerator::PaperFiberGenerator(const QString& profileType, const QString& kind, int variant)
    : m_profileType(profileType), m_kind(kind), m_variant(variant)
{
    setDefaults();
}

PaperFiberGenerator::~PaperFiberGenerator() = default;

// Resets the adjustable parameters to one consistent set in metres and degrees. The profile type,
// kind and variant are untouched, and so is layerHeight, which therefore survives a reset.
void PaperFiberGenerator::setDefaults()
{
    size1.setConstant(2.5e-5);
    size2.setConstant(1e-5);
    wallThickness.setConstant(4e-6);
    center = CenterDistribution();
    length.setConstant(0.001);
    roundedEnd = true;
    torsionStartAngle.setConstant(0.0);
    torsionMaxChange = 0.0;
    rotationAngle.setConstant(0.0);
    orientationMode = 0;
    orientationAngle.setConstant(0.0);
    anisotropy = 1.0;
    oscillationMode = 0;
    segmentLength = 5e-5;
    randomnessInPlane = 0.3;
    randomnessPerpendicular = 0.1;
    straightnessInPlane = 0.1;
    forceInPlane = 0.2;
    lateralLength.setConstant(1e-4);
    verticalLength.setConstant(1e-4);
    lateralAmplitude.setConstant(1e-5);
    verticalAmplitude.setConstant(1e-5);
    stiffness = 1e-5;
}

// The name doubles as the type entry that writeToMap stores, so changing a part of it changes the
// settings format. Kind Infinite with profile type Circular gives
// InfiniteCircularPaperFiberGenerator.
QString PaperFiberGenerator::name() const
{
    return m_kind + m_profileType + QStringLiteral("PaperFiberGenerator");
}

// Start and end dimensions are equal, so the cross-section keeps its size along a segment and from
// one segment to the next; only the axis may turn from a1 to a2. Circles need no axis and ignore
// both. The inner radii matter for hollow and cellulose profiles alone, and an unknown type falls
// back to a circle of radius r1.
std::unique_ptr<FiberProfile> PaperFiberGenerator::createSegmentProfile(double r1, double r2, double inner1,
                                                                        double inner2, const V3& a1,
                                                                        const V3& a2) const
{
    const QString& t = m_profileType;
    if (isProfileType(t, "Circular"))
        return std::make_unique<CircularFiberProfile>(r1, r1);
    if (isProfileType(t, "Hollow"))
        return std::make_unique<HollowFiberProfile>(r1, r1, inner1, inner1);
    if (isProfileType(t, "Elliptical"))
        return std::make_unique<EllipticalFiberProfile>(r1, r2, r1, r2, a1, a2);
    // Rectangles are described by full sides, so the halving done in createObject is undone here:
    // a side of 2.5e-5 arrives as r1 = 1.25e-5 and leaves as 2.5e-5.
    if (isProfileType(t, "Rectangular"))
        return std::make_unique<RectangularFiberProfile>(2 * r1, 2 * r2, 2 * r1, 2 * r2, a1, a2);
    if (isProfileType(t, "Cellulose")) {
        V3 p1 = a1;
        V3 p2 = a2;
        return std::make_unique<CelluloseFiberProfile>(r1, r2, r1, r2, inner1, inner2, inner1, inner2, p1, p2);
    }
    return std::make_unique<CircularFiberProfile>(r1, r1);
}

// twist is both input and output: the caller keeps it for a whole pass, so it wanders from segment
// to segment. The axis turns by the full new twist, not by its change, which makes twist a turn
// per segment: at a steady 10 degrees, three segments turn the axis by 30. The direction t must
// have unit length for the rotation formula to hold.
V3 PaperFiberGenerator::twistAxis(double& twist, const V3& t, const V3& a) const
{
    const double tau = torsionMaxChange * kDegree;
    // The sum is clamped, not the change. With a limit of 45 degrees (about 0.785), a twist of 0.7
    // and a draw of 0.15 give 0.785 instead of 0.85.
    twist = std::clamp(twist + randomUniform(-tau, tau), -detail::kMaxTwist, detail::kMaxTwist);
    // Rodrigues' rotation of a about t.
    const double c = std::cos(twist);
    return a * c + cross(t, a) * std::sin(twist) + t * (dot(t, a) * (1.0 - c));
}

// Tests the point against the domain box grown on each side by the margin plus one segment length:
// a margin of 1e-5 and segments of 5e-5 grow it by 6e-5. The comparison is negated as a whole, so
// a coordinate that is not a number counts as outside and ends an infinite pass.
bool PaperFiberGenerator::isNearDomain(double margin, const V3& p, const Domain& domain) const
{
    const double e = margin + segmentLength;
    const V3 lengths = domain.lengths();
    for (int j = 0; j < 3; ++j) {
        if (!(domain.origin[j] - e <= p[j] && p[j] <= domain.origin[j] + lengths[j] + e))
            return false;
    }
    return true;
}

// Half the diagonal reaches from the domain centre to its corners, and the profile radius adds the
// fibres whose axis misses a corner but whose body still touches it. A diagonal of 2e-3 and a
// radius of 1.25e-5 give 1.0125e-3. createObject and placeObject share this so that both draw from
// the same disc.
double PaperFiberGenerator::infiniteRadius(double profileRadius, const Domain& domain) const
{
    return profileRadius + InfFiberGenerator::domainDiagonal(domain) / 2.0;
}

// The order of the draws is part of the result: with a seeded generator, moving, adding or
// skipping one shifts the random values of everything after it. This is why sizes, wall thickness
// and length are drawn even for profiles or kinds that do not use them.
std::unique_ptr<BaseTAD> PaperFiberGenerator::createObject(const Domain& domain)
{
    Draft f;
    const double s1 = size1.draw();
    const double s2 = size2.draw();
    const double w = wallThickness.draw();
    f.L = length.draw();
    f.r1 = s1 / 2.0;
    f.r2 = s2 / 2.0;
    // A wall thicker than the radius leaves an inner radius of zero rather than a negative one. A
    // diameter of 2.5e-5 with a wall of 4e-6 gives 8.5e-6.
    f.inner1 = std::max(f.r1 - w, 0.0);
    f.inner2 = std::max(f.r2 - w, 0.0);
    // Distance from the centre of a straight fibre of length L to the farthest edge of its end: L
    // = 0.001 and a radius of 1.25e-5 give about 5.0016e-4. It is kept in a member because
    // placeObject needs it again.
    m_lastMargin = std::sqrt(f.L * f.L / 4.0 + std::max(f.r1, f.r2) * std::max(f.r1, f.r2));

    // The centre band across z, as relative heights.
    const double H = domain.lengths()[2];
    // The band is layerHeight thick and centred at mid-height. For H = 4e-4 and a layer of 1e-4, a
    // is 0.375 and b is 0.625.
    const double a = (H - layerHeight) / (2.0 * H);
    const double b = (H + layerHeight) / (2.0 * H);
    std::vector<std::pair<double, double>> band;
    if (center.mode == CenterDistribution::ByDensity) {
        // The user's density runs over relative heights from 0 to 1 and is squeezed into the band,
        // so with the band 0.375 to 0.625 a point at 0.5 stays at 0.5 and one at 1 moves to 0.625.
        // The density values themselves are unchanged.
        for (const auto& [x, y] : center.densityPoints())
            band.emplace_back((b - a) * x + a, y);
    } else {
        band = {{a, 1.0}, {b, 1.0}};
    }
    // m_placement is separate from the user's center, so the band computed here never ends up in
    // the settings that writeToMap stores.
    m_placement.setDomain(&domain, m_lastMargin);
    m_placement.setDensityFunction(2, band, true);
    f.c = m_placement.draw();

    if (orientationMode == 1) {
        const double alpha = orientationAngle.draw() * kDegree;
        f.d = {std::cos(alpha), std::sin(alpha), 0.0};
    } else {
        OrientationDistribution inPlane;
        inPlane.setAnisotropicDirection(1000000.0, anisotropy, {0.0, 0.0, 0.0});
        V3 axis, second, third;
        inPlane.draw(axis, second, third);
        // Dropping z puts the drawn direction into the plane, but also shortens it, so it has to
        // be normalised again before it can serve as a unit direction.
        f.d = {axis.x, axis.y, 0.0};
        normalize(f.d);
    }
    // A vertical draw leaves no direction in the plane; the fibre then runs
    // along x rather than collapsing to a point.
    if (isZero(f.d))
        f.d = {1.0, 0.0, 0.0};

    const V3 z{0.0, 0.0, 1.0};
    const V3 c = cross(f.d, z);
    // The offset of 90 degrees makes a rotation of 0 put the lateral axis flat in the plane. For a
    // fibre along x, rotation 0 gives lateral (0, -1, 0) and vertical (0, 0, 1); rotation 90 gives
    // lateral (0, 0, -1) and vertical (0, -1, 0).
    const double beta = (rotationAngle.draw() + 90.0) * kDegree;
    f.lateral = detail::unitOrPerpendicular(std::sin(beta) * c + std::cos(beta) * z, f.d);
    f.vertical = detail::unitOrPerpendicular(cross(f.lateral, f.d), f.d);
    f.theta0 = torsionStartAngle.draw() * kDegree;

    auto base = createSegmentProfile(f.r1, f.r2, f.inner1, f.inner2, f.lateral, f.lateral);
    // The radius has to be read here, since the profile is moved into the fibre further down.
    f.radius = base->maxRadius();
    const int ends = roundedEnd ? Rounded : Flat;
    if (oscillationMode <= 1) {
        auto fibre = std::make_unique<GeneralFiberTAD>(ends, ends, std::move(base));
        if (oscillationMode == 1)
            sine(*fibre, f, domain);
        else
            walk(*fibre, f, domain);
        return fibre;
    }
    // A straight infinite fibre does not use the centre drawn from the band. Its position is a
    // point in a disc perpendicular to its direction, wide enough for the fibre to be able to
    // reach the domain's corners.
    if (isInfinite()) {
        const V3 p = domain.center() + randomOffsetInDisc(f.d, infiniteRadius(f.radius, domain));
        return std::make_unique<InfiniteFiberTAD>(p, f.d, std::move(base));
    }
    return std::make_unique<FiniteFiberTAD>(f.c, f.d, f.L, ends, ends, std::move(base));
}

// Asked after a segment has been added, so a short pass may overshoot half the length by part of a
// segment. An infinite pass has no length to reach: it stops once its last point has left the
// grown domain box, or at the segment cap if the walk keeps circling inside.
bool PaperFiberGenerator::goesOn(double sum, double L, double radius, const V3& point, const Domain& domain,
                                 int segments) const
{
    if (!isInfinite())
        return sum < L / 2.0;
    return segments < MaxSegmentsPerPass && isNearDomain(radius, point, domain);
}

// Grows the fibre as a random walk of directions. Each new direction continues the last bend,
// while one force damps that bend and another pulls back to the main direction. Because the second
// pass prepends, the finished chain runs in one sense from the far end of the backward pass to the
// far end of the forward one.
void PaperFiberGenerator::walk(GeneralFiberTAD& fibre, const Draft& f, const Domain& domain)
{
    // A walk without a step never gets anywhere; checks refuse it beforehand.
    if (!(segmentLength > 0.0))
        return;
    // Components 0 and 1 take the in-plane settings, component 2 the vertical ones. The fixed 1.0
    // in z cancels the vertical part of 2v - previous completely, since d has no z component, so
    // height changes come from the noise alone and do not build up into a climb.
    const V3 alpha{straightnessInPlane, straightnessInPlane, 1.0};
    const V3 beta{forceInPlane, forceInPlane, 1.0};
    const V3 sigma{randomnessInPlane, randomnessInPlane, randomnessPerpendicular};
    // Both passes begin at the centre with the same axis and start twist; the second simply walks
    // the opposite way. All walking state is therefore declared inside the loop.
    for (int sign : {1, -1}) {
        const V3 d = double(sign) * f.d;
        V3 p = f.c;
        V3 v = d;
        V3 previous = d;
        V3 o = f.lateral;
        double omega = f.theta0;
        double travelled = 0.0;
        int segments = 0;
        // A short pass ends before its first segment when it is no length
        // long; an infinite one makes at least one.
        bool more = isInfinite() || 0.0 < f.L / 2.0;
        while (more) {
            // The two half steps meet at the centre and together make up one segment length. With
            // L = 0.001 and segments of 5e-5, a pass goes 2.5e-5 and then ten times 5e-5, ending
            // at 5.25e-4 after 11 segments.
            const double step = travelled == 0.0 ? segmentLength / 2.0 : segmentLength;
            const V3 next = p + step * v;
            travelled += step;
            const V3 o2 = twistAxis(omega, v, o);
            if (sign > 0)
                fibre.addSegment(p, next, createSegmentProfile(f.r1, f.r2, f.inner1, f.inner2, o, o2));
            else
                fibre.prependSegment(next, p, createSegmentProfile(f.r1, f.r2, f.inner1, f.inner2, o2, o));
            ++segments;
            V3 eta;
            for (int j = 0; j < 3; ++j) {
                // In the plane with alpha 0.1 and beta 0.2, a component that went from 0 to 0.1
                // while d has 0 there gets a force of -0.01 - 0.02 = -0.03. The new component
                // before noise and normalising is then 0.2 - 0 - 0.03 = 0.17.
                const double force = -alpha[j] * (v[j] - previous[j]) - beta[j] * (v[j] - d[j]);
                ValueDistribution noise;
                noise.setGaussian(force, sigma[j], 3.0 * sigma[j]);
                eta[j] = noise.draw();
            }
            const V3 turned = normalized(2.0 * v - previous + eta);
            // The axis is refitted to the new direction before the next segment, because twistAxis
            // turns it about that direction and the profile needs an axis across it.
            o = detail::across(o2, turned);
            previous = v;
            v = turned;
            p = next;
            more = goesOn(travelled, f.L, f.radius, next, domain, segments);
        }
    }
}

// Follows two superposed sine waves, one along the vertical and one along the lateral axis, and
// replaces the curve by chords. Wave lengths, amplitudes and phases are drawn once per fibre,
// ahead of the passes, so both halves belong to the same curve.
void PaperFiberGenerator::sine(GeneralFiberTAD& fibre, const Draft& f, const Domain& domain)
{
    const double lv = verticalLength.draw();
    const double ll = lateralLength.draw();
    const double av = verticalAmplitude.draw();
    const double al = lateralAmplitude.draw();
    const double pv = randomUniform(0.0, 2.0 * std::numbers::pi);
    const double pl = randomUniform(0.0, 2.0 * std::numbers::pi);
    const double s = segmentLength;
    if (!(s > 0.0))
        return;
    const double twoPi = 2.0 * std::numbers::pi;
    for (int sign : {1, -1}) {
        const V3 d = double(sign) * f.d;
        // The negated wave length offsets the reversed direction: the backward pass at t has the
        // same phase as the forward formula at -t. For a wave length of 1e-4 and t = 2.5e-5 the
        // phase moves by minus a quarter turn, and the halves join without a kink.
        const double mv = sign * lv;
        const double ml = sign * ll;
        auto point = [&](double t) {
            return f.c + t * d + av * std::sin(twoPi * t / mv + pv) * f.vertical
                   + al * std::sin(twoPi * t / ml + pl) * f.lateral;
        };
        V3 o = f.lateral;
        double omega = f.theta0;
        double sum = 0.0;
        int segments = 0;
        // Both passes start on the curve itself, which the phases generally shift away from the
        // centre f.c.
        V3 previous = point(0.0);
        bool more = isInfinite() || 0.0 < f.L / 2.0;
        while (more) {
            // The parameter comes from the segment count instead of a running sum, so rounding
            // does not pile up. It advances along the straight main direction, so chords are
            // longer than s wherever the wave rises.
            const V3 next = point((segments + 1) * s);
            V3 t = next - previous;
            // normalize makes t a unit vector and returns its former length, so the fibre length
            // is measured along the chords. With chords of 6e-5 and L = 0.001, a pass ends after 9
            // segments at 5.4e-4.
            sum += normalize(t);
            const V3 o1 = detail::across(o, t);
            const V3 o2 = detail::unitOrPerpendicular(twistAxis(omega, t, o1), t);
            if (sign > 0)
                fibre.addSegment(previous, next, createSegmentProfile(f.r1, f.r2, f.inner1, f.inner2, o1, o2));
            else
                fibre.prependSegment(next, previous, createSegmentProfile(f.r1, f.r2, f.inner1, f.inner2, o2, o1));
            ++segments;
            o = o2;
            previous = next;
            more = goesOn(sum, f.L, f.radius, next, domain, segments);
        }
    }
}

// Moves an existing fibre without redrawing its shape or direction. Only straight infinite fibres
// get a new point in the disc; chains, infinite ones included, are shifted as a whole to a new
// centre. An object of another type is refused and left unchanged.
bool PaperFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    if (auto* infinite = dynamic_cast<InfiniteFiberTAD*>(&object)) {
        const V3 p = domain.center()
                     + randomOffsetInDisc(infinite->direction(),
                                          infiniteRadius(infinite->profile().maxRadius(), domain));
        infinite->setPosition(p);
        return true;
    }
    if (!dynamic_cast<GeneralFiberTAD*>(&object) && !dynamic_cast<FiniteFiberTAD*>(&object))
        return false;
    // The margin, like the height band, is that of the fibre createObject made last, so a fibre
    // should be placed before the next one is created.
    m_placement.setDomain(&domain, m_lastMargin);
    const V3 c = m_placement.draw();
    object.translate(c - object.position());
    return true;
}

void PaperFiberGenerator::readSizes(SettingsMap& map)
{
    auto block = [&](const char* key, ValueDistribution& d) {
        generator::inBlock(map, QLatin1String(key), [&] { d.read(map); });
    };
    const QString& t = m_profileType;
    if (isProfileType(t, "Cellulose") || isProfileType(t, "Elliptical")) {
        block("Diameter1Distribution", size1);
        block("Diameter2Distribution", size2);
    } else if (isProfileType(t, "Rectangular")) {
        block("SideLength1Distribution", size1);
        block("SideLength2Distribution", size2);
    } else if (isProfileType(t, "Circular")) {
        block("DiameterDistribution", size1);
    }
    if (isProfileType(t, "Hollow") || isProfileType(t, "Cellulose"))
        block("FiberWallThickness", wallThickness);
}

// Must mirror readSizes key for key, or stored settings would not come back as they were written.
void PaperFiberGenerator::writeSizes(SettingsMap& map) const
{
    auto block = [&](const char* key, const ValueDistribution& d) {
        generator::inBlock(map, QLatin1String(key), [&] { d.write(map); });
    };
    const QString& t = m_profileType;
    if (isProfileType(t, "Cellulose") || isProfileType(t, "Elliptical")) {
        block("Diameter1Distribution", size1);
        block("Diameter2Distribution", size2);
    } else if (isProfileType(t, "Rectangular")) {
        block("SideLength1Distribution", size1);
        block("SideLength2Distribution", size2);
    } else if (isProfileType(t, "Circular")) {
        block("DiameterDistribution", size1);
    }
    if (isProfileType(t, "Hollow") || isProfileType(t, "Cellulose"))
        block("FiberWallThickness", wallThickness);
}

// Values whose block does not apply to the kind or mode are not read and keep what they had. Each
// mode has to be read before the values that depend on it.
bool PaperFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    auto block = [&](const char* key, ValueDistribution& d) {
        generator::inBlock(map, QLatin1String(key), [&] { d.read(map); });
    };
    readSizes(map);
    // Releases before 2014 have no centre block and mean a centre inside the domain. Release 2014
    // has the block for every variant, later ones only for the variant that uses it, which is also
    // the condition for writing it.
    if (release < Release2014)
        center.mode = CenterDistribution::InDomain;
    else if (release == Release2014 || usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.read(map, release); });
    if (!isInfinite()) {
        block("LengthDistribution", length);
        roundedEnd = map.getBool(keys::RoundedEnd);
    }
    block("TorsionStartAngleDistribution", torsionStartAngle);
    torsionMaxChange = map.getDouble(keys::TorsionMaxChange);
    block("RotationAngleDistribution", rotationAngle);
    orientationMode = map.getUInt(keys::OrientationMode);
    if (orientationMode == 1)
        block("OrientationAngleDistribution", orientationAngle);
    else
        anisotropy = map.getDouble(QStringLiteral("Anisotropy"));
    oscillationMode = map.getUInt(keys::OscillationMode);
    if (oscillationMode == 0) {
        segmentLength = map.getDouble(keys::SegmentLength);
        randomnessInPlane = map.getDouble(QStringLiteral("RandomnessInPlane"));
        randomnessPerpendicular = map.getDouble(QStringLiteral("RandomnessPerpendicular"));
        straightnessInPlane = map.getDouble(QStringLiteral("StraightnessInPlane"));
        forceInPlane = map.getDouble(QStringLiteral("ForceInPlane"));
    } else if (oscillationMode == 1) {
        segmentLength = map.getDouble(keys::SegmentLength);
        block("LateralLengthDistribution", lateralLength);
        block("VerticalLengthDistribution", verticalLength);
        block("LateralAmplitudeDistribution", lateralAmplitude);
        block("VerticalAmplitudeDistribution", verticalAmplitude);
    }
    stiffness = map.getDouble(keys::Stiffness);
    return true;
}

bool PaperFiberGenerator::writeToMap(SettingsMap& map)
{
    auto block = [&](const char* key, const ValueDistribution& d) {
        generator::inBlock(map, QLatin1String(key), [&] { d.write(map); });
    };
    map.put(keys::Type, name());
    writeSizes(map);
    if (usesCenter())
        generator::inBlock(map, keys::CenterDistribution, [&] { center.write(map); });
    if (!isInfinite()) {
        block("LengthDistribution", length);
        map.put(keys::RoundedEnd, roundedEnd);
    }
    block("TorsionStartAngleDistribution", torsionStartAngle);
    map.put(keys::TorsionMaxChange, torsionMaxChange);
    block("RotationAngleDistribution", rotationAngle);
    map.put(keys::OrientationMode, orientationMode);
    if (orientationMode == 1)
        block("OrientationAngleDistribution", orientationAngle);
    else
        map.put(QStringLiteral("Anisotropy"), anisotropy);
    map.put(keys::OscillationMode, oscillationMode);
    if (oscillationMode == 0) {
        map.put(keys::SegmentLength, segmentLength);
        map.put(QStringLiteral("RandomnessInPlane"), randomnessInPlane);
        map.put(QStringLiteral("RandomnessPerpendicular"), randomnessPerpendicular);
        map.put(QStringLiteral("StraightnessInPlane"), straightnessInPlane);
        map.put(QStringLiteral("ForceInPlane"), forceInPlane);
    } else if (oscillationMode == 1) {
        map.put(keys::SegmentLength, segmentLength);
        block("LateralLengthDistribution", lateralLength);
        block("VerticalLengthDistribution", verticalLength);
        block("LateralAmplitudeDistribution", lateralAmplitude);
        block("VerticalAmplitudeDistribution", verticalAmplitude);
    }
    map.put(keys::Stiffness, stiffness);
    return true;
}

// Accepts everything; the parameters are examined in prepareDomain, where the domain is known as
// well.
bool PaperFiberGenerator::checkDistributions()
{
    return true;
}

bool PaperFiberGenerator::prepareDomain(const Domain& domain)
{
    if (usesCenter() && !center.check(QStringLiteral("Center"), errorText, domain))
        return false;
    if (isInfinite() && generator::isPeriodic(domain)) {
        errorText = QStringLiteral("Infinite fibers cannot be generated in periodic domain.");
        return false;
    }
    if (oscillationMode == 1) {
        // sine divides by both wave lengths, so a zero must not get through. The smallest possible
        // draw is tested, since a single one would be enough. Amplitudes are free to be zero and
        // then give a straight chain.
        if (!(verticalLength.minValue() > 0.0)) {
            errorText = QStringLiteral("The vertical sine length of a sine-fiber must be larger than 0.");
            return false;
        }
        if (!(lateralLength.minValue() > 0.0)) {
            errorText = QStringLiteral("The lateral sine length of a sine-fiber must be larger than 0.");
            return false;
        }
    }
    // Without a step a chain never reaches its length.
    if (oscillationMode <= 1 && segmentLength <= 0.0) {
        errorText = QStringLiteral("The segment-length of a paper fiber must be larger than 0.");
        return false;
    }
    return true;
}

// The smallest possible draw of each size is compared with the voxel length, and the first failure
// sets the message. At a voxel length of 1e-5 the width limit is about 1.41e-5, so the default
// sizes pass for a circular profile but fail for an elliptical one, whose second diameter is 1e-5.
bool PaperFiberGenerator::checkMinimalSize(const Domain& domain, QString& message)
{
    const double h = domain.voxelLength();
    const double width =
        hasTwoSizes(m_profileType) ? std::min(size1.minValue(), size2.minValue()) : size1.minValue();
    if (width < std::sqrt(2.0) * h) {
        message = QStringLiteral("The diameter of a paper fiber must be at least sqrt(2)*voxel-length.");
        return false;
    }
    const double minL = length.minValue();
    if (minL >= 0.0 && minL < std::sqrt(3.0) * h) {
        message = QStringLiteral("The length of a paper fiber must be at least sqrt(3)*voxel-length.");
        return false;
    }
    if (oscillationMode < 2 && h > segmentLength) {
        message = QStringLiteral("The segment-length of a curved fiber must be at least one voxel-length.");
        return false;
    }
    if ((isProfileType(m_profileType, "Cellulose") || isProfileType(m_profileType, "Hollow"))
        && wallThickness.minValue() < h) {
        message = QStringLiteral("The fiber wall thickness must be at least one voxel-length.");
        return false;
    }
    return true;
}

bool PaperFiberGenerator::checkMaximalSize(const Domain& domain, bool planar, int axis, QString& message)
{
    const double a = size1.maxValue();
    const double b = size2.maxValue();
    const double c = length.maxValue();
    return generator::checkMaximalDimensions(
        domain, planar, axis, std::max({a, b, c}), std::min({a, b, c}),
        QStringLiteral("A paper-fiber of maximal size might overlap with itself in a periodic domain."),
        QStringLiteral("An paper-fiber of maximal size might fill the complete domain."), message);
}

// The same types whose inner radii createSegmentProfile uses; the two lists have to stay in step.
bool PaperFiberGenerator::hasInnerMaterial() const
{
    return isProfileType(m_profileType, "Hollow") || isProfileType(m_profileType, "Cellulose");
}

}  // namespace tessaro
