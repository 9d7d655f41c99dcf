/*
 * Joins finite fibre segments end to end into one bent fibre. appendSegment and prependBuilt cut a
 * joint with one plane shared by both neighbours, while the outer ends follow the chain's own end
 * types and cutting planes. The chain also keeps a profile of its own, from whose first
 * perpendicular propagateOrientation carries the cross-section along the segments. Edits have to
 * renew the joints they touch: finishMerge does so after a merge, and splitSegment and movePoint
 * finish with updateOrientations and updateJointPlanes.
 */
#include "structure/fibres/FiberChainTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>
#include <numbers>

namespace tessaro {

using namespace vecops;

namespace {

// Projects v onto the plane across d and rescales it to unit length; d must be a unit vector. For
// v = (1,0,0) and d = (0.6,0.8,0) the dot product is 0.6, leaving (0.64,-0.48,0), which becomes
// (0.8,-0.6,0).
V3 withoutComponent(const V3& v, const V3& d)
{
    return normalized(v - d * dot(v, d));
}

}  // namespace

// A null profile is replaced by a default circle, because the other methods use m_profile without
// checking it.
FiberChainTAD::FiberChainTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile)
    : m_endType1(endType1), m_endType2(endType2), m_profile(std::move(profile))
{
    if (!m_profile)
        m_profile = std::make_unique<CircularFiberProfile>();
}

FiberChainTAD::~FiberChainTAD() = default;

bool FiberChainTAD::contains(const Vec3<double>& p) const
{
    for (const auto& s : objects) {
        if (s->contains(p))
            return true;
    }
    return false;
}

// Clears the chain first, so a failed read leaves no old segments behind. A FiberEndType key sets
// both ends and takes precedence over the numbered keys. n is set only once the required keys are
// known to exist.
bool FiberChainTAD::readChainKeys(SettingsMap& map, QString& errorText, int& n)
{
    clear();
    if (!map.contains(QStringLiteral("NumberOfSegments"))) {
        errorText += QStringLiteral(" NumberOfSegments is missing");
        return false;
    }
    const bool single = map.contains(QStringLiteral("FiberEndType"));
    if (!single &&
        (!map.contains(QStringLiteral("FiberEndType1")) || !map.contains(QStringLiteral("FiberEndType2")))) {
        errorText += QStringLiteral(" FiberEndType is missing");
        return false;
    }
    n = map.getInt(QStringLiteral("NumberOfSegments"));
    if (single) {
        m_endType1 = m_endType2 = fiberEndTypeFromText(map.getString(QStringLiteral("FiberEndType")));
    } else {
        m_endType1 = fiberEndTypeFromText(map.getString(QStringLiteral("FiberEndType1")));
        m_endType2 = fiberEndTypeFromText(map.getString(QStringLiteral("FiberEndType2")));
    }
    // Back to the defaults first, so that planes from earlier contents do not survive when the map
    // has none.
    m_cuttingPlanes = {V3(-1, 0, 0), V3(1, 0, 0)};
    if (m_endType1 == CuttingPlane && map.contains(QStringLiteral("CuttingPlane1")))
        m_cuttingPlanes[0] = normalized(map.getVec3(QStringLiteral("CuttingPlane1")));
    if (m_endType2 == CuttingPlane && map.contains(QStringLiteral("CuttingPlane2")))
        m_cuttingPlanes[1] = normalized(map.getVec3(QStringLiteral("CuttingPlane2")));
    return true;
}

// Writes the numbered end types even when both are equal, and a plane only for an end that is cut
// by one.
void FiberChainTAD::writeChainKeys(SettingsMap& map) const
{
    map.put(QStringLiteral("NumberOfSegments"), numberOfSegments());
    map.put(QStringLiteral("FiberEndType1"), fiberEndTypeName(m_endType1));
    map.put(QStringLiteral("FiberEndType2"), fiberEndTypeName(m_endType2));
    if (m_endType1 == CuttingPlane)
        map.put(QStringLiteral("CuttingPlane1"), m_cuttingPlanes[0]);
    if (m_endType2 == CuttingPlane)
        map.put(QStringLiteral("CuttingPlane2"), m_cuttingPlanes[1]);
}

void FiberChainTAD::scale(double factor)
{
    ListBaseTAD::scale(factor);
    // The chain's own profile is separate from the copies in the segments, and later segments are
    // cloned from it.
    m_profile->scale(factor);
}

void FiberChainTAD::rotate(const Vec3<double>& a1, const Vec3<double>& a2, const Vec3<double>& a3, bool inPlace,
                            const Vec3<double>& centre)
{
    ListBaseTAD::rotate(a1, a2, a3, inPlace, centre);
    for (auto& c : m_cuttingPlanes)
        c = normalized(rotateBy(c, a1, a2, a3));
    // The orientation starts from the fibre's own profile; it turns with the
    // fibre so that a saved and reloaded fibre is the turned one.
    m_profile->rotate(a1, a2, a3);
    // Makes neighbours meet in exactly one point again: the end of each segment is set to the
    // start of the next.
    setPoints(getPoints());
}

bool FiberChainTAD::isJointed() const
{
    return objects.size() >= 2;
}

// Sums half the stiffness times the squared deviation from the rest angle over the joints. With
// stiffness 2 and a deviation of 0.1 radians, a joint adds 0.01. Exceeding the limit only clears
// withinLimit; the sum still covers all joints.
double FiberChainTAD::bendingEnergy(bool& withinLimit) const
{
    withinLimit = true;
    const int n = numberOfSegments();
    if (n == 0)
        return 0.0;
    // Joints without a stored rest angle count as straight at rest, with angle 0.
    if (m_restAngles.size() < static_cast<std::size_t>(n - 1))
        m_restAngles.resize(static_cast<std::size_t>(n - 1), 0.0);
    const double limitAngle = m_maxBendAngle * std::numbers::pi / 180.0;
    const double limit = limitAngle * limitAngle;
    double energy = 0.0;
    for (int i = 1; i < n; ++i) {
        const double theta = safeAcos(dot(segment(i).direction(), segment(i - 1).direction()));
        const double delta = theta - m_restAngles[static_cast<std::size_t>(i - 1)];
        energy += m_bendStiffness * 0.5 * delta * delta;
        // Comparing squares catches a deviation in either direction.
        if (delta * delta > limit)
            withinLimit = false;
    }
    return energy;
}

// The heights of the segment positions enter with a minus sign, so a chain lying higher in z has
// the lower energy. ok reports the bend limit from bendingEnergy.
double FiberChainTAD::deformationEnergy(bool& ok) const
{
    ok = true;
    if (objects.empty())
        return 0.0;
    double height = 0.0;
    for (int i = 0; i < numberOfSegments(); ++i)
        height += segment(i).position().z;
    return -height + bendingEnergy(ok);
}

bool FiberChainTAD::hasVolume() const
{
    return true;
}

// Where segments overlap, the first one in chain order that answers decides.
bool FiberChainTAD::orientationAt(const Vec3<double>& p, double& phi, double& theta, double& psi) const
{
    for (const auto& s : objects) {
        if (s->orientationAt(p, phi, theta, psi))
            return true;
    }
    return false;
}

// Goes by the profile's type name, so a further profile with a cavity must be added here to be
// recognised.
bool FiberChainTAD::isHollow() const
{
    const QString name = m_profile->typeName();
    return name == QLatin1String("Hollow") || name == QLatin1String("Cellulose");
}

bool FiberChainTAD::canGrow() const
{
    return true;
}

// Grows the chain's profile and each segment's copy, then moves only the two outer ends. A single
// segment from x = 0 to 10 with delta 1 runs from -1 to 11, as first and last are then the same
// object.
void FiberChainTAD::grow(double delta)
{
    m_profile->grow(delta);
    if (objects.empty())
        return;
    for (int i = 0; i < numberOfSegments(); ++i) {
        auto grown = seg(i).profile().clone();
        grown->grow(delta);
        seg(i).setProfile(std::move(grown));
    }
    FiniteFiberTAD& first = seg(0);
    first.setStartPoint(first.getStartPoint() - first.direction() * delta);
    FiniteFiberTAD& last = seg(numberOfSegments() - 1);
    last.setEndPoint(last.getEndPoint() + last.direction() * delta);
}

// --- chain ---

void FiberChainTAD::appendSegment(std::unique_ptr<FiniteFiberTAD> s)
{
    if (objects.empty()) {
        if (m_endType1 == CuttingPlane)
            s->setCuttingPlane1(m_cuttingPlanes[0]);
        if (m_endType2 == CuttingPlane)
            s->setCuttingPlane2(m_cuttingPlanes[1]);
        objects.push_back(std::move(s));
        propagateOrientation();
        return;
    }
    // The previous last segment stops being an end, so its far side becomes a joint in place of
    // the chain's end type.
    FiniteFiberTAD& last = seg(numberOfSegments() - 1);
    last.setEndType2(CuttingPlane);
    s->setEndType1(CuttingPlane);
    if (m_endType2 == CuttingPlane)
        s->setCuttingPlane2(m_cuttingPlanes[1]);
    // The plane halves the bend and both sides get the same normal. Directions (1,0,0) and (0,1,0)
    // give about (0.707,0.707,0).
    const V3 m = normalized(s->direction() * 0.5 + last.direction() * 0.5);
    s->setCuttingPlane1(m);
    last.setCuttingPlane2(m);
    if (carriesOrientation())
        s->profile().setPerpendicular1(withoutComponent(last.profile().perpendicular1(), s->direction()));
    objects.push_back(std::move(s));
    propagateOrientation();
}

void FiberChainTAD::prependBuilt(std::unique_ptr<FiniteFiberTAD> s)
{
    if (objects.empty()) {
        appendSegment(std::move(s));
        return;
    }
    FiniteFiberTAD& first = seg(0);
    first.setEndType1(CuttingPlane);
    s->setEndType2(CuttingPlane);
    if (m_endType1 == CuttingPlane)
        s->setCuttingPlane1(m_cuttingPlanes[0]);
    const V3 m = normalized(first.direction() * 0.5 + s->direction() * 0.5);
    first.setCuttingPlane1(m);
    s->setCuttingPlane2(m);
    if (carriesOrientation()) {
        // The perpendicular goes into the chain's profile too, because propagateOrientation starts
        // there and sets segments only from index 1. Otherwise the next segment would be derived
        // from the old start.
        const V3 w = withoutComponent(m_profile->perpendicular1(), s->direction());
        s->profile().setPerpendicular1(w);
        m_profile->setPerpendicular1(w);
    }
    objects.insert(objects.begin(), std::move(s));
    propagateOrientation();
}

void FiberChainTAD::removeFirstSegment()
{
    if (objects.empty())
        return;
    objects.erase(objects.begin());
    if (objects.empty())
        return;
    FiniteFiberTAD& first = seg(0);
    // The new first segment began at a joint and now takes over the chain's start type and plane.
    first.setEndType1(m_endType1);
    if (m_endType1 == CuttingPlane)
        first.setCuttingPlane1(m_cuttingPlanes[0]);
    if (carriesOrientation()) {
        // The chain's profile takes the perpendicular of the segment that is now first, so the
        // carrying starts from the orientation that segment already had.
        m_profile->setPerpendicular1(first.profile().perpendicular1());
        propagateOrientation();
    }
}

// Only the end type and plane need restoring, as orientation is carried from the start and does
// not depend on the last segment.
void FiberChainTAD::removeLastSegment()
{
    if (objects.empty())
        return;
    objects.pop_back();
    if (objects.empty())
        return;
    FiniteFiberTAD& last = seg(numberOfSegments() - 1);
    last.setEndType2(m_endType2);
    if (m_endType2 == CuttingPlane)
        last.setCuttingPlane2(m_cuttingPlanes[1]);
}

std::vector<Vec3<double>> FiberChainTAD::getPoints() const
{
    std::vector<Vec3<double>> points;
    for (int i = 0; i < numberOfSegments(); ++i)
        points.push_back(segment(i).getStartPoint());
    if (!objects.empty())
        points.push_back(segment(numberOfSegments() - 1).getEndPoint());
    return points;
}

// An inner point is both the end of one segment and the start of the next, so it is written twice.
// Surplus points are ignored, and a short list leaves the remaining points alone. The result is
// the number of points the chain takes, not the number set.
int FiberChainTAD::setPoints(const std::vector<Vec3<double>>& points)
{
    const int n = numberOfSegments();
    for (int i = 0; i <= n && i < static_cast<int>(points.size()); ++i) {
        if (i < n)
            seg(i).setStartPoint(points[static_cast<std::size_t>(i)]);
        if (i > 0)
            seg(i - 1).setEndPoint(points[static_cast<std::size_t>(i)]);
    }
    return n + 1;
}

std::vector<Vec3<double>> FiberChainTAD::getDirections() const
{
    std::vector<Vec3<double>> list;
    for (int i = 0; i < numberOfSegments(); ++i)
        list.push_back(segment(i).direction());
    return list;
}

std::vector<Vec3<double>> FiberChainTAD::getStartPerpendiculars() const
{
    std::vector<Vec3<double>> list;
    for (int i = 0; i < numberOfSegments(); ++i)
        list.push_back(segment(i).profile().perpendicular1());
    return list;
}

std::vector<Vec3<double>> FiberChainTAD::getEndPerpendiculars() const
{
    std::vector<Vec3<double>> list;
    for (int i = 0; i < numberOfSegments(); ++i)
        list.push_back(segment(i).profile().perpendicular2());
    return list;
}

void FiberChainTAD::setStartPerpendiculars(const std::vector<Vec3<double>>& vectors)
{
    for (int i = 0; i < numberOfSegments() && i < static_cast<int>(vectors.size()); ++i)
        seg(i).profile().setPerpendicular1(vectors[static_cast<std::size_t>(i)]);
}

void FiberChainTAD::setEndPerpendiculars(const std::vector<Vec3<double>>& vectors)
{
    for (int i = 0; i < numberOfSegments() && i < static_cast<int>(vectors.size()); ++i)
        seg(i).profile().setPerpendicular2(vectors[static_cast<std::size_t>(i)]);
}

// Kept in the chain as well as in the segment, since segments added later and those left at the
// end after a removal take their type from here.
void FiberChainTAD::setEndType1(int type)
{
    m_endType1 = type;
    if (!objects.empty())
        seg(0).setEndType1(type);
}

void FiberChainTAD::setEndType2(int type)
{
    m_endType2 = type;
    if (!objects.empty())
        seg(numberOfSegments() - 1).setEndType2(type);
}

void FiberChainTAD::setCuttingPlane1(const Vec3<double>& normal)
{
    m_cuttingPlanes[0] = normal;
    if (!objects.empty())
        seg(0).setCuttingPlane1(normal);
}

void FiberChainTAD::setCuttingPlane2(const Vec3<double>& normal)
{
    m_cuttingPlanes[1] = normal;
    if (!objects.empty())
        seg(numberOfSegments() - 1).setCuttingPlane2(normal);
}

void FiberChainTAD::splitSegment(int index, const Vec3<double>& point)
{
    if (index < 0 || index >= numberOfSegments())
        return;
    FiniteFiberTAD& s = seg(index);
    // Both end points are copied, because the segment is moved before the new piece is built from
    // its old end.
    const V3 a = s.getStartPoint();
    const V3 b = s.getEndPoint();
    if (index > 0) {
        const int t = s.endType1();
        s.setStartPoint(point);
        objects.insert(objects.begin() + index, std::make_unique<FiniteFiberTAD>(a, point, t, t, m_profile->clone()));
    } else {
        const int t = s.endType2();
        s.setEndPoint(point);
        objects.insert(objects.begin() + 1, std::make_unique<FiniteFiberTAD>(point, b, t, t, m_profile->clone()));
    }
    updateOrientations();
    updateJointPlanes();
}

// Each perpendicular is derived from the previous one, not from the first, so the cross-section
// turns only as far as each joint requires. Segment 0 is left as it is.
void FiberChainTAD::propagateOrientation()
{
    if (!carriesOrientation())
        return;
    V3 v = m_profile->perpendicular1();
    for (int i = 1; i < numberOfSegments(); ++i) {
        v = withoutComponent(v, segment(i).direction());
        seg(i).profile().setPerpendicular1(v);
    }
}

// Makes each segment's own perpendiculars square to its direction again, without carrying them
// across joints. Both lists are complete before either is written, so the values come from the
// state before the update.
void FiberChainTAD::updateOrientations()
{
    if (!m_profile->hasOrientation())
        return;
    const int n = numberOfSegments();
    std::vector<V3> starts(static_cast<std::size_t>(n)), ends(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const V3 d = segment(i).direction();
        starts[static_cast<std::size_t>(i)] = withoutComponent(segment(i).profile().perpendicular1(), d);
        ends[static_cast<std::size_t>(i)] = withoutComponent(segment(i).profile().perpendicular2(), d);
    }
    setStartPerpendiculars(starts);
    setEndPerpendiculars(ends);
}

// --- chain editing ---

void FiberChainTAD::updateJointPlanes()
{
    for (int i = 1; i < numberOfSegments(); ++i) {
        const V3 m = segment(i - 1).direction() * 0.5 + segment(i).direction() * 0.5;
        seg(i - 1).setCuttingPlane2(m);
        seg(i).setCuttingPlane1(m);
    }
}

// Moves one point and lets the rest of the chain follow with the segment lengths kept. Each
// neighbour is first turned towards the moved point, then set to its old length along that
// direction, outwards to both ends. For one segment from (0,0,0) to (10,0,0), moving point 1 by
// (0,10,0) puts the end at (10,10,0) and the start at about (2.93,2.93,0).
void FiberChainTAD::movePoint(int index, const Vec3<double>& delta)
{
    const int n = numberOfSegments();
    if (index < 0 || index > n || n == 0)
        return;
    // Measured before the move, since changing an end point changes the length.
    std::vector<double> lengths(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        lengths[static_cast<std::size_t>(i)] = segment(i).length();
    const V3 moved = (index < n ? segment(index).getStartPoint() : segment(n - 1).getEndPoint()) + delta;
    if (index < n)
        seg(index).setStartPoint(moved);
    if (index > 0)
        seg(index - 1).setEndPoint(moved);
    V3 p = moved;
    for (int i = index; i < n; ++i) {
        p = p + segment(i).direction() * lengths[static_cast<std::size_t>(i)];
        seg(i).setEndPoint(p);
        // The next segment must start at p before its direction is read in the following round.
        if (i + 1 < n)
            seg(i + 1).setStartPoint(p);
    }
    p = moved;
    for (int j = index - 1; j >= 0; --j) {
        p = p - segment(j).direction() * lengths[static_cast<std::size_t>(j)];
        seg(j).setStartPoint(p);
        if (j > 0)
            seg(j - 1).setEndPoint(p);
    }
    updateOrientations();
    updateJointPlanes();
}

// Renews the planes at both joints of the merged segment i. If it is now the last one, its far
// side still holds the settings of the vanished joint, so the chain's end plane or end type is put
// back.
void FiberChainTAD::finishMerge(int i)
{
    if (i > 0) {
        const V3 m = (segment(i).direction() + segment(i - 1).direction()) * 0.5;
        seg(i).setCuttingPlane1(m);
        seg(i - 1).setCuttingPlane2(m);
    }
    if (i < numberOfSegments() - 1) {
        const V3 m = (segment(i).direction() + segment(i + 1).direction()) * 0.5;
        seg(i + 1).setCuttingPlane1(m);
        seg(i).setCuttingPlane2(m);
    } else if (m_endType2 == CuttingPlane) {
        seg(i).setCuttingPlane2(m_cuttingPlanes[1]);
    } else {
        seg(i).setEndType2(m_endType2);
    }
}

// Takes the current shape as the rest shape, after which bendingEnergy is 0. Entry i - 1 belongs
// to the joint between segments i - 1 and i.
void FiberChainTAD::storeRestAngles()
{
    m_restAngles.clear();
    for (int i = 1; i < numberOfSegments(); ++i)
        m_restAngles.push_back(safeAcos(dot(segment(i).direction(), segment(i - 1).direction())));
}

// Angles are in radians, one per joint from the start; bendingEnergy pads a short list with 0 and
// ignores surplus entries.
void FiberChainTAD::setRestAngles(const std::vector<double>& angles)
{
    m_restAngles = angles;
}

}  // namespace tessaro
