/*
 * Answers point tests for an oriented box and moves, turns, resizes and stores it. The state is a
 * centre, three half lengths, three axes and a corner radius kept beside its square; full side
 * lengths appear only in the constructor arguments and in the settings map. Queries project a
 * point onto the axes, so they rely on the axes being orthonormal, which makeAxes sees to in the
 * constructor. Box coordinates go to the world the opposite way, through boxToWorld, which
 * addBoxTriangle applies to the corners of a surface triangle.
 */
#include "structure/objects/BoxTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/FrameTransforms.h"
#include "structure/objects/ObjectKeys.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <limits>

namespace tessaro {

using namespace vecops;

namespace {

const QString lengthKeys[3] = {QStringLiteral("Length1"), QStringLiteral("Length2"), QStringLiteral("Length3")};

// Truncates toward zero; values beyond the integer range saturate (any mode
// other than 0 and 1 means the same), NaN gives the sharp box.
std::int32_t toCornerMode(double value)
{
    // NaN has to be caught first: it compares false with both limits below and would reach the
    // cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // 1.9 gives 1 and -0.5 gives 0. The limits are tested while the value is still a double,
    // because casting one outside the integer range is undefined.
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

}  // namespace

BoxTAD::BoxTAD() = default;

BoxTAD::BoxTAD(const Vec3<double>& centre, const Vec3<double>& axis1, const Vec3<double>& axis2, double length1,
               double length2, double length3, double cornerRadius, std::int32_t cornerMode)
    : m_halfLengths{length1 / 2.0, length2 / 2.0, length3 / 2.0},
      m_centre(centre),
      m_axes{axis1, axis2, Vec3<double>()},
      m_cornerMode(cornerMode)
{
    setCornerRadius(cornerRadius);
    // Only two axes are given; the third starts as a zero vector and is filled in here from the
    // other two.
    makeAxes(m_axes[0], m_axes[1], m_axes[2]);
}

// Sets the radius and its square together. contains compares against the square, so a direct write
// to m_cornerRadius would leave the test using the old rounding.
void BoxTAD::setCornerRadius(double r)
{
    m_cornerRadius = r;
    m_cornerRadiusSquared = r * r;
}

QString BoxTAD::typeName() const
{
    return QStringLiteral("Box");
}

Vec3<double> BoxTAD::position() const
{
    return m_centre;
}

// Works on the absolute distances from the centre along each axis, which folds the eight octants
// into one. A point beyond a face is rejected at once, and what remains can only be cut off by the
// rounding.
bool BoxTAD::contains(const Vec3<double>& p) const
{
    const V3 d = p - m_centre;
    std::array<double, 3> e{};
    for (int i = 0; i < 3; ++i) {
        e[i] = std::abs(dot(d, m_axes[i]));
        if (e[i] > m_halfLengths[i])
            return false;
    }
    if (m_cornerMode == 0 || m_cornerRadius == 0.0)
        return true;

    // Axes on which the point lies in the rounded band next to a face.
    std::array<bool, 3> flagged{};
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        // With half length 5 and corner radius 1 the band starts beyond 4, so a distance of 4.8 is
        // flagged and 4 is not.
        flagged[i] = e[i] > m_halfLengths[i] - m_cornerRadius;
        if (flagged[i])
            ++count;
    }
    // Mode 1 rounds only the edges along A3: that axis never enters the sum,
    // though it still counts towards reaching an edge or corner.
    if (m_cornerMode == 1)
        flagged[2] = false;
    if (count < 2)
        return true;

    // Two flagged axes: cylinder of radius rc along an edge; three: sphere of
    // radius rc at a corner.
    double sum = 0.0;
    // Half lengths 5 and radius 1 in an all-edges mode: distances (4.8, 4.8, 0) give 0.64 + 0.64 =
    // 1.28 > 1, outside. In mode 1, (4.8, 0, 4.8) also counts two axes but sums only 0.64, so the
    // point is inside.
    for (int i = 0; i < 3; ++i) {
        if (flagged[i]) {
            const double t = e[i] - m_halfLengths[i] + m_cornerRadius;
            sum += t * t;
        }
    }
    return sum <= m_cornerRadiusSquared;
}

// The lengths are collected locally and stored once all three are valid. The centre is replaced
// before that, so a false return can leave the object partly updated.
bool BoxTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    using namespace objectkeys;
    if (!readPoint(map, QStringLiteral("Position"), m_centre, errorText))
        return false;
    std::array<double, 3> lengths{};
    for (int i = 0; i < 3; ++i) {
        if (!readNumber(map, lengthKeys[i], lengths[i], errorText))
            return false;
        if (!requireNotNegative(lengths[i], lengthKeys[i], errorText))
            return false;
    }
    for (int i = 0; i < 3; ++i)
        m_halfLengths[i] = lengths[i] / 2.0;

    double cornerRadius = 0.0;
    if (map.contains(QStringLiteral("CornerRadius")))
        cornerRadius = map.getDouble(QStringLiteral("CornerRadius"));
    // The negated comparison also catches NaN, which a plain test for less than 0 would let
    // through; isfinite rejects infinity.
    if (!(cornerRadius >= 0.0) || !std::isfinite(cornerRadius)) {
        errorText += QStringLiteral(" CornerRadius must not be negative");
        return false;
    }
    setCornerRadius(cornerRadius);
    // Reset first, so that a map without the key gives the sharp box even when this object had
    // another mode before.
    m_cornerMode = 0;
    if (map.contains(QStringLiteral("CornerMode")))
        m_cornerMode = toCornerMode(map.getDouble(QStringLiteral("CornerMode")));

    return readFrameAxes(map, m_axes, errorText);
}

bool BoxTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    map.put(QStringLiteral("Position"), m_centre);
    for (int i = 0; i < 3; ++i)
        map.put(lengthKeys[i], 2.0 * m_halfLengths[i]);
    map.put(QStringLiteral("CornerRadius"), m_cornerRadius);
    map.put(QStringLiteral("CornerMode"), static_cast<int>(m_cornerMode));
    map.put(QStringLiteral("Axis1"), m_axes[0]);
    map.put(QStringLiteral("Axis2"), m_axes[1]);
    return true;
}

// Goes through the public constructor, hence the doubling of the half lengths, which it halves
// again. The third axis and the squared radius are not passed on but derived anew.
std::unique_ptr<BaseTAD> BoxTAD::clone() const
{
    return std::make_unique<BoxTAD>(m_centre, m_axes[0], m_axes[1], 2.0 * m_halfLengths[0], 2.0 * m_halfLengths[1],
                                    2.0 * m_halfLengths[2], m_cornerRadius, m_cornerMode);
}

double BoxTAD::radius() const
{
    const auto& h = m_halfLengths;
    return std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
}

bool BoxTAD::isResizable() const
{
    return true;
}

void BoxTAD::translate(const Vec3<double>& v)
{
    m_centre += v;
}

// The radius goes through its setter so that its square follows: factor 2 turns radius 1 into 2
// and the square into 4.
void BoxTAD::scale(double factor)
{
    for (double& h : m_halfLengths)
        h *= factor;
    setCornerRadius(m_cornerRadius * factor);
}

void BoxTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                    const Vec3<double>& centre)
{
    rotateFrame(m_axes, m_centre, a1, a2, a3, inPlace, centre);
}

bool BoxTAD::hasVolume() const
{
    return true;
}

// A point in the cut-off part of a rounded edge counts as outside here too, since contains
// decides.
bool BoxTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    if (!contains(p))
        return BaseTAD::orientationAt(p, phi, theta, psi);
    frameEulerAngles(m_axes, phi, theta, psi);
    return true;
}

bool BoxTAD::canGrow() const
{
    return true;
}

// Adding d to a half length moves both faces of that axis outwards by d: a side of 10 grown by 1
// becomes 12.
void BoxTAD::grow(double d)
{
    for (double& h : m_halfLengths)
        h += d;
}

void BoxTAD::setCenter(const Vec3<double>& p)
{
    m_centre = p;
}

// The point is turned before the centre is added, because its coordinates are relative to the
// centre. With unturned axes and centre (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
void BoxTAD::boxToWorld(Vec3<double>& p, Vec3<double>& q, Vec3<double>& s) const
{
    for (V3* point : {&p, &q, &s})
        *point = m_centre + rotateBy(*point, m_axes[0], m_axes[1], m_axes[2]);
}

// The arguments hold world coordinates afterwards, so a corner shared by two triangles has to be
// supplied afresh in box coordinates for the second. The vertex order is kept.
void BoxTAD::addBoxTriangle(PolygonList& list, Vec3<double>& p1, Vec3<double>& p2, Vec3<double>& p3) const
{
    boxToWorld(p1, p2, p3);
    list.push_back(Polygon{{p1, p2, p3}, Vec3<double>()});
}

}  // namespace tessaro
