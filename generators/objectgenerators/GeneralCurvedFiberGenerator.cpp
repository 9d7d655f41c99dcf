#include "generators/objectgenerators/GeneralCurvedFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/settings/SettingsMap.h"
#include "core/settings/vocabulary/KeyVocabulary.h"
#include "generators/objectgenerators/FiberGeneratorDetail.h"
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"
#include "structure/objects/Domain.h"
#include "structure/objects/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

// Rodrigues: a cos psi + (t x a) sin psi + t (t.a)(1 - cos psi).
V3 rotateAbout(const V3& a, const V3& t, double psi)
{
    const double c = std::cos(psi);
    return a * c + cross(t, a) * std::sin(psi) + t * (dot(t, a) * (1.0 - c));
}

}  // namespace

GeneralCurvedFiberGenerator::GeneralCurvedFiberGenerator(const QString& profileType)
    : CurvedFiberGenerator(profileType)
{
    setDefaults();
}

GeneralCurvedFiberGenerator::~GeneralCurvedFiberGenerator() = default;

void GeneralCurvedFiberGenerator::setDefaults()
{
    CurvedFiberGenerator::setDefaults();
    torsionStartAngle.setConstant(0.0);
    torsionMaxChange = 0.0;
}

QString GeneralCurvedFiberGenerator::name() const
{
    return QStringLiteral("GeneralCurved") + m_profileType + QStringLiteral("FiberGenerator");
}

std::unique_ptr<FiberProfile> GeneralCurvedFiberGenerator::createSegmentProfile(double r, double F, double I,
                                                                               std::uint32_t n, const V3& a1,
                                                                               const V3& a2) const
{
    const QString& t = m_profileType;
    V3 p1 = a1;
    V3 p2 = a2;
    if (t == QLatin1String("Circular"))
        return std::make_unique<CircularFiberProfile>(r, r);
    if (t == QLatin1String("Hollow"))
        return std::make_unique<HollowFiberProfile>(r, r, r * I, r * I);
    if (t == QLatin1String("Elliptical"))
        return std::make_unique<EllipticalFiberProfile>(r, r * F, r, r * F, a1, a2);
    if (t == QLatin1String("Rosetta"))
        return std::make_unique<RosettaFiberProfile>(r, r, F, F, std::int32_t(n), p1, p2);
    if (t == QLatin1String("Angular"))
        return std::make_unique<AngularFiberProfile>(r, r, n, p1, p2);
    if (t == QLatin1String("Rectangular"))
        return std::make_unique<RectangularFiberProfile>(2 * r, 2 * r * F, 2 * r, 2 * r * F, a1, a2);
    if (t == QLatin1String("Cellulose"))
        return std::make_unique<CelluloseFiberProfile>(r, r * F, r, r * F, r * I, r * F * I, r * I, r * F * I, p1,
                                                       p2);
    return std::make_unique<CircularFiberProfile>(r, r);
}

std::unique_ptr<FiberProfile> GeneralCurvedFiberGenerator::segmentProfile(double r, const V3& a1, const V3& a2) const
{
    return createSegmentProfile(r, profile.fraction, profile.innerDiameterFraction, profile.count(m_profileType), a1,
                                a2);
}

void GeneralCurvedFiberGenerator::updateTwist(double& twist) const
{
    const double tau = torsionMaxChange * std::numbers::pi / 180.0;
    twist = std::clamp(twist + randomUniform(-tau, tau), -detail::kMaxTwist, detail::kMaxTwist);
}

std::unique_ptr<BaseTAD> GeneralCurvedFiberGenerator::createObject(const Domain& domain)
{
    const Start s = drawStart(domain);
    const double theta0 = torsionStartAngle.draw() * std::numbers::pi / 180.0;
    auto fibre = std::make_unique<GeneralFiberTAD>(Flat, Flat, segmentProfile(s.r, s.u, s.u));
    const double h = domain.voxelLength();
    if (curlMode == QLatin1String("Spiral"))
        spiral(*fibre, s, theta0, h);
    else if (curlMode == QLatin1String("Sine"))
        sine(*fibre, s, theta0, h);
    else
        randomWalk(*fibre, s, theta0);
    return fibre;
}

void GeneralCurvedFiberGenerator::spiral(GeneralFiberTAD& fibre, const Start& s, double theta0, double h)
{
    const Helix helix = drawHelix(s, h);
    if (!helix.valid)
        return;
    const double R = helix.R;
    const double dPhi = helix.dPhi;
    auto point = [&](int k) { return helix.point(s, k); };
    double omega = theta0;
    double theta = theta0;
    double sum = 0.0;
    int K = 0;
    V3 previous = point(0);
    while (sum < s.L) {
        ++K;
        const V3 next = point(K);
        V3 t = next - previous;
        const double chord = normalize(t);
        const V3 rho = R * (std::cos(K * dPhi) * s.u + std::sin(K * dPhi) * s.w);
        const V3 a = detail::unitOrPerpendicular(cross(t, rho), t);
        const V3 startAxis = normalized(rotateAbout(a, t, theta));
        updateTwist(omega);
        theta += omega;
        const V3 endAxis = normalized(rotateAbout(a, t, theta));
        fibre.addSegment(previous, next, segmentProfile(s.r, startAxis, endAxis));
        sum += chord;
        previous = next;
    }
    // Centre the helix on C along its axis.
    fibre.translate(-(K * helix.S / helix.n) / 2.0 * s.g);
}

void GeneralCurvedFiberGenerator::sine(GeneralFiberTAD& fibre, const Start& s, double theta0, double h)
{
    const Wave wave = drawWave(s, h);
    if (!wave.valid)
        return;
    for (int sign : {1, -1}) {
        auto point = [&](double t) { return wave.point(s, sign, t); };
        V3 o = s.u;
        double omega = theta0;
        double sum = 0.0;
        V3 previous = point(0.0);
        for (int k = 1; sum < s.L / 2.0; ++k) {
            const V3 next = point(k * wave.step);
            V3 t = next - previous;
            const double chord = normalize(t);
            const V3 o1 = detail::across(o, t);
            updateTwist(omega);
            const V3 o2 = rotateAbout(o1, t, omega);
            if (sign > 0)
                fibre.addSegment(previous, next, segmentProfile(s.r, o1, o2));
            else
                fibre.prependSegment(next, previous, segmentProfile(s.r, o2, o1));
            o = o2;
            sum += chord;
            previous = next;
        }
    }
}

void GeneralCurvedFiberGenerator::randomWalk(GeneralFiberTAD& fibre, const Start& s, double theta0)
{
    if (!(segmentLength > 0.0))
        return;
    for (int sign : {1, -1}) {
        const V3 g = double(sign) * s.g;
        V3 p = s.c;
        V3 v = g;
        V3 previous = g;
        V3 o = s.u;
        double omega = theta0;
        double travelled = 0.0;
        while (travelled < s.L / 2.0) {
            const double step = travelled == 0.0 ? segmentLength / 2.0 : segmentLength;
            const V3 next = p + step * v;
            updateTwist(omega);
            const V3 o2 = rotateAbout(o, v, omega);
            if (sign > 0)
                fibre.addSegment(p, next, segmentProfile(s.r, o, o2));
            else
                fibre.prependSegment(next, p, segmentProfile(s.r, o2, o));
            travelled += step;
            const V3 turned = nextWalkDirection(v, previous, g);
            o = detail::across(o2, turned);
            previous = v;
            v = turned;
            p = next;
        }
    }
}

bool GeneralCurvedFiberGenerator::placeObject(BaseTAD& object, const Domain& domain)
{
    if (!dynamic_cast<GeneralFiberTAD*>(&object))
        return false;
    center.setDomain(&domain, m_lastMargin);
    const V3 c = center.draw();
    object.translate(c - object.position());
    return true;
}

bool GeneralCurvedFiberGenerator::readFromMap(SettingsMap& map, int release)
{
    readSizesAndFrame(map, release);
    readCurl(map, release);
    generator::inBlock(map, QStringLiteral("TorsionStartAngleDistribution"), [&] { torsionStartAngle.read(map); });
    torsionMaxChange = map.getDouble(keys::TorsionMaxChange);
    profile.read(map, m_profileType, keys::Fraction);
    return true;
}

bool GeneralCurvedFiberGenerator::writeToMap(SettingsMap& map)
{
    writeSizesAndFrame(map);
    writeCurl(map);
    generator::inBlock(map, QStringLiteral("TorsionStartAngleDistribution"), [&] { torsionStartAngle.write(map); });
    map.put(keys::TorsionMaxChange, torsionMaxChange);
    profile.write(map, m_profileType, keys::Fraction);
    return true;
}

}  // namespace tessaro
