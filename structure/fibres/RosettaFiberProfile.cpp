/*
 * Gives fibres a cross-section whose outline swings about a base circle, with radius and relative
 * amplitude stored per end and one leaf count shared by both. The constructors and readFromMap()
 * set these values and then call refreshDerived(), which updates the quick-accept radius, the
 * plane directions and the twist that contains() relies on. setAxis() must supply the fibre
 * direction before inside tests are made. contains() and boundaryPoints() each compute the outline
 * formula themselves, so a change to one has to be matched in the other. The joining operations
 * add the leaf count to what the base class compares.
 */
#include "structure/fibres/RosettaFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/OrientedProfileKeys.h"
#include "structure/objects/ObjectKeys.h"

#include <algorithm>

namespace tessaro {

using namespace vecops;

namespace {

// An amplitude of 1 or more lets the outline cross the axis.
bool requireFraction(double value, const QString& key, QString& errorText)
{
    // Written as a positive test, so a NaN fails both comparisons and is reported as well.
    if (value >= 0.0 && value < 1.0)
        return true;
    errorText += QLatin1Char(' ') + key + QStringLiteral(" must be at least 0 and below 1");
    return false;
}

}  // namespace

// Sizes start at 0 with the default leaf count; makeEmpty() relies on this constructor for objects
// that are filled afterwards.
RosettaFiberProfile::RosettaFiberProfile() : SizedFiberProfile(true)
{
    refreshDerived();
}

RosettaFiberProfile::RosettaFiberProfile(double radius, double amplitudeFraction, std::int32_t numberOfLeaves,
                                         Vec3<double>& perpendicular)
    : SizedFiberProfile(true), m_numberOfLeaves(numberOfLeaves)
{
    m_start = m_end = {radius, amplitudeFraction};
    // Normalises the caller's own vector, since the parameter is a non-const reference; pass a
    // copy where the original length matters.
    perpendicular.normalize();
    m_perpendicular = {perpendicular, perpendicular};
    // The default vector stands in until setAxis() delivers the fibre direction and refreshes the
    // derived values.
    m_axis = Vec3<double>();
    refreshDerived();
}

RosettaFiberProfile::RosettaFiberProfile(double radius1, double radius2, double amplitudeFraction1,
                                         double amplitudeFraction2, std::int32_t numberOfLeaves,
                                         Vec3<double>& perpendicular1, Vec3<double>& perpendicular2)
    : SizedFiberProfile(true), m_numberOfLeaves(numberOfLeaves)
{
    // Marks the two ends as different, so that contains() interpolates radius and amplitude and
    // applies the twist.
    m_general = 1;
    m_start = {radius1, amplitudeFraction1};
    m_end = {radius2, amplitudeFraction2};
    perpendicular1.normalize();
    perpendicular2.normalize();
    m_perpendicular = {perpendicular1, perpendicular2};
    m_axis = Vec3<double>();
    refreshDerived();
}

std::unique_ptr<SizedFiberProfile<2>> RosettaFiberProfile::makeEmpty() const
{
    return std::make_unique<RosettaFiberProfile>();
}

void RosettaFiberProfile::copyCountsFrom(const SizedFiberProfile& other)
{
    // The cast needs other to be of this class; the base ensures it by passing *this to an object
    // that makeEmpty() created.
    m_numberOfLeaves = static_cast<const RosettaFiberProfile&>(other).m_numberOfLeaves;
}

void RosettaFiberProfile::refreshSizes()
{
    // The largest amplitude with the smallest radius gives a circle inside the outline at both
    // ends and between them: radii 10 and 8 with amplitudes 0.2 and 0.5 give 0.5 * 8 = 4, stored
    // as 16. The constructors do not check the amplitude, and without the max a value above 1
    // would make the product negative and its square a false circle.
    const double q = std::max(0.0, (1 - std::max(m_start[1], m_end[1])) * std::min(m_start[0], m_end[0]));
    m_quickAcceptRadiusSquared = q * q;
}

QString RosettaFiberProfile::typeName() const
{
    return QStringLiteral("Rosetta");
}

double RosettaFiberProfile::maxRadius() const
{
    return std::max((1 + m_start[1]) * m_start[0], (1 + m_end[1]) * m_end[0]);
}

double RosettaFiberProfile::meanRadius() const
{
    // Averages the crest radii (1 + amplitude) * radius of the two ends, not the base radii:
    // radius 10 with amplitude 0.2 at both ends gives 12.
    return ((1 + m_start[1]) * m_start[0] + (1 + m_end[1]) * m_end[0]) / 2;
}

bool RosettaFiberProfile::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!map.contains(QStringLiteral("NumberOfLeaves"))) {
        errorText += QStringLiteral(" NumberOfLeaves is missing");
        return false;
    }
    // No range check: without leaves the outline is the base circle.
    m_numberOfLeaves = map.getInt(QStringLiteral("NumberOfLeaves"));
    // A size of 0 reads as it stands; a negative one would give a negative
    // sampling bound while the inside test squares it.
    if (m_general != 0) {
        if (!readRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0], errorText) ||
            !readRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0], errorText))
            return false;
        // All remaining keys are tested before any is read, the perpendiculars among them, and the
        // first missing one ends the reading.
        for (const char* key : {"AmplitudeFraction1", "AmplitudeFraction2", "Perpendicular1", "Perpendicular2"}) {
            if (!map.contains(QLatin1String(key))) {
                errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing");
                return false;
            }
        }
        m_start[1] = map.getDouble(QStringLiteral("AmplitudeFraction1"));
        m_end[1] = map.getDouble(QStringLiteral("AmplitudeFraction2"));
        // The checks run after the values are stored, so a false return leaves the rejected
        // numbers in the profile with its derived values not refreshed.
        if (!requireNotNegative(m_start[0], QStringLiteral("Radius1/Diameter1"), errorText) ||
            !requireNotNegative(m_end[0], QStringLiteral("Radius2/Diameter2"), errorText) ||
            !requireFraction(m_start[1], QStringLiteral("AmplitudeFraction1"), errorText) ||
            !requireFraction(m_end[1], QStringLiteral("AmplitudeFraction2"), errorText))
            return false;
    } else {
        if (!readRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0], errorText))
            return false;
        for (const char* key : {"AmplitudeFraction", "Perpendicular"}) {
            if (!map.contains(QLatin1String(key))) {
                errorText += QLatin1Char(' ') + QLatin1String(key) + QStringLiteral(" is missing");
                return false;
            }
        }
        m_start[1] = map.getDouble(QStringLiteral("AmplitudeFraction"));
        if (!requireNotNegative(m_start[0], QStringLiteral("Radius/Diameter"), errorText) ||
            !requireFraction(m_start[1], QStringLiteral("AmplitudeFraction"), errorText))
            return false;
        // Keeps the rule that both ends agree without the flag, which refreshSizes() depends on
        // because it looks at both.
        m_end = m_start;
    }
    // The result can be ignored, because the presence of these keys was tested in both branches
    // above and a missing key is the one failure this call reports.
    profilekeys::readPerpendiculars(map, m_general, m_perpendicular, errorText);
    refreshDerived();
    return true;
}

bool RosettaFiberProfile::writeToMap(SettingsMap& map) const
{
    using namespace objectkeys;
    if (m_general != 0) {
        putRadius(map, QStringLiteral("Radius1"), QStringLiteral("Diameter1"), m_start[0]);
        putRadius(map, QStringLiteral("Radius2"), QStringLiteral("Diameter2"), m_end[0]);
        map.put(QStringLiteral("AmplitudeFraction1"), m_start[1]);
        map.put(QStringLiteral("AmplitudeFraction2"), m_end[1]);
    } else {
        putRadius(map, QStringLiteral("Radius"), QStringLiteral("Diameter"), m_start[0]);
        map.put(QStringLiteral("AmplitudeFraction"), m_start[1]);
    }
    // Written with or without the flag, since the two ends share one count and readFromMap()
    // refuses a map without it.
    map.put(QStringLiteral("NumberOfLeaves"), m_numberOfLeaves);
    profilekeys::writePerpendiculars(map, m_general, m_perpendicular);
    return true;
}

bool RosettaFiberProfile::contains(const Vec3<double>& p, double t, double s, double, const Vec3<double>&) const
{
    const double g = dot(p, p);
    // Settles points near the axis without trigonometry, including p = 0 for s of 0 or more, where
    // no angle is defined.
    if (s * m_quickAcceptRadiusSquared >= g)
        return true;
    double phi = angleAroundAxis(std::sqrt(g), p, m_planeDirection1, m_axis);
    double r = m_start[0];
    double a = m_start[1];
    if (m_general != 0) {
        // The pattern turns evenly along the fibre, so the share of the twist reached at t is
        // removed before the sine is taken.
        phi -= t * m_twistAngle;
        r = sizeAt(0, t);
        a = sizeAt(1, t);
    }
    // For radius 10, amplitude 0.2 and 3 leaves, phi = pi/6 gives sine 1 and rho = 8, while phi =
    // pi/2 gives sine -1 and rho = 12. With s = 1 a point at distance 11 (g = 121) is therefore
    // outside in the first direction (64) and inside in the second (144).
    const double rho = (1 - std::sin(m_numberOfLeaves * phi) * a) * r;
    // As g is a squared distance, s scales the squared outline radius and no root is needed.
    return g <= rho * s * rho;
}

bool RosettaFiberProfile::canTriangulate() const
{
    return true;
}

void RosettaFiberProfile::boundaryPoints(int end, const Vec3<double>& c, const Vec3<double>& u0,
                                         const Vec3<double>& axisDirection, const Vec3<double>& n, int count,
                                         std::vector<Vec3<double>>& outer, std::vector<Vec3<double>>& inner) const
{
    inner.clear();
    // count is the number of points per leaf, so 20 with 3 leaves gives 60. Widening before the
    // multiplication keeps a large product from overflowing.
    const std::int64_t samples = static_cast<std::int64_t>(count) * m_numberOfLeaves;
    if (samples <= 0)
        return;
    V3 u = u0, w;
    ringFrame(u, axisDirection, w);
    const auto& sizes = end == 0 ? m_start : m_end;
    const double step = 2 * std::numbers::pi / static_cast<double>(samples);
    double theta = 0.0;
    // Adding pi flips the sign of the sine, which matches an angle running the other way. With 3
    // leaves, theta = pi/6 gives a phase of 3 * pi/2 and sine -1, so the sample lies on a crest.
    for (std::int64_t k = 0; k < samples; ++k, theta += step) {
        const V3 v = normalized(u * std::cos(theta) + w * std::sin(theta));
        // The samples run clockwise about the axis; the phase pi puts them on
        // the outline of the inside test.
        const double rho = (1 - std::sin(m_numberOfLeaves * theta + std::numbers::pi) * sizes[1]) * sizes[0];
        // v has unit length, so v * rho has exactly the length rho that ringPoint() requires
        // beside it.
        outer.push_back(ringPoint(c, v * rho, rho, n));
    }
}

bool RosettaFiberProfile::isContinuousWith(const FiberProfile& next) const
{
    const auto* other = dynamic_cast<const RosettaFiberProfile*>(&next);
    // The leaf counts must be equal; the base then compares radius and amplitude, each to a
    // relative 0.001. An end radius of 10 meets a start of 10.005 but not one of 10.02.
    return other != nullptr && other->m_numberOfLeaves == m_numberOfLeaves && SizedFiberProfile::isContinuousWith(next);
}

// Changes this profile as well as creating the new one: both take the mean radius at the joint. An
// end radius of 10 before a profile running from 12 to 12 gives b = 11, so this one ends at 11 and
// the result tapers from 11 to 12. The leaf count is taken from this profile, and another class
// yields null with nothing changed.
std::unique_ptr<FiberProfile> RosettaFiberProfile::blendWithNext(const FiberProfile& next)
{
    const auto* other = dynamic_cast<const RosettaFiberProfile*>(&next);
    if (other == nullptr)
        return nullptr;
    const double b = (other->m_start[0] + m_end[0]) / 2;
    m_end[0] = b;
    refreshDerived();
    // Local copies, because the constructors normalise their perpendicular arguments in place and
    // next is const.
    Vec3<double> p1 = other->perpendicular1();
    Vec3<double> p2 = other->perpendicular2();
    // If the mean already equals the end radius of next there is no taper left, so the result
    // needs one radius and one perpendicular.
    if (b == other->m_end[0])
        return std::make_unique<RosettaFiberProfile>(b, m_start[1], m_numberOfLeaves, p1);
    return std::make_unique<RosettaFiberProfile>(b, other->m_end[0], m_start[1], m_start[1], m_numberOfLeaves, p1,
                                                 p2);
}

bool RosettaFiberProfile::extendTo(const FiberProfile& next)
{
    const auto* other = dynamic_cast<const RosettaFiberProfile*>(&next);
    // The leaf count is tested before the base call, which takes over the end sizes of next. The
    // base refuses if this profile is untapered and those sizes differ from its own; on false
    // nothing has changed.
    return other != nullptr && other->m_numberOfLeaves == m_numberOfLeaves && SizedFiberProfile::extendTo(next);
}

}  // namespace tessaro
