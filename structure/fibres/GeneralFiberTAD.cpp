/*
 * Builds, reads, writes, joins and thins out a bent fibre whose segments each own a cross-section.
 * The fibre's own profile serves as a template: reading clones it once per segment and fills the
 * clone from that segment's block. Segments enter through addSegment() or prependSegment(), which
 * give the outer end the fibre's end type and an inner end a cutting plane. Neighbouring segments
 * meet at a shared point, so code that changes the chain has to keep the joints matched, through
 * updateJointPlanes() after joining and finishMerge() after merging.
 */
#include "structure/fibres/GeneralFiberTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/FilledProfile.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>

namespace tessaro {

using namespace vecops;

// The profile must not be null, as it is used at once. The planes start as zero vectors, which set
// no limit, and the template is marked tapered so that its clones read sizes for both ends.
GeneralFiberTAD::GeneralFiberTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile)
    : FiberChainTAD(endType1, endType2, std::move(profile))
{
    m_cuttingPlanes = {V3(), V3()};
    m_profile->setTapered(1);
}

GeneralFiberTAD::GeneralFiberTAD(int endType1, int endType2, const QString& profileName)
    : GeneralFiberTAD(endType1, endType2, createFiberProfile(profileName))
{
}

GeneralFiberTAD::GeneralFiberTAD(const QString& profileName) : GeneralFiberTAD(Flat, Flat, profileName) {}

bool GeneralFiberTAD::carriesOrientation() const
{
    return false;
}

QString GeneralFiberTAD::typeName() const
{
    return QStringLiteral("GeneralCurved") + m_profile->typeName() + QStringLiteral("Fiber");
}

bool GeneralFiberTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    int n = 0;
    if (!readChainKeys(map, errorText, n))
        return false;
    // A fibre without segments is valid and needs no points.
    if (n <= 0)
        return true;
    // The points are checked before the first segment is built. There is one more point than
    // segments: n = 3 needs Point1 to Point4.
    for (int k = 1; k <= n + 1; ++k) {
        const QString key = QStringLiteral("Point") + QString::number(k);
        if (!map.contains(key)) {
            errorText += QLatin1Char(' ') + key + QStringLiteral(" is missing");
            clear();
            return false;
        }
    }
    // Each end point becomes the next start point, so neighbours share exactly the same joint.
    V3 p = map.getVec3(QStringLiteral("Point1"));
    for (int k = 1; k <= n; ++k) {
        const V3 q = map.getVec3(QStringLiteral("Point") + QString::number(k + 1));
        const QString block = QStringLiteral("Segment") + QString::number(k);
        map.push(block);
        // A fresh clone per segment keeps the sizes of one segment out of the template and out of
        // the next segment.
        auto profile = m_profile->clone();
        // A segment whose profile does not read would be built of zero
        // sizes; it fails the fibre instead.
        const bool read = profile->readFromMap(map, errorText);
        // Leaves the block before the result is looked at, so the map is back at the fibre's level
        // on failure too.
        map.pop(1);
        if (!read) {
            clear();
            return false;
        }
        addSegment(p, q, std::move(profile));
        p = q;
    }
    return true;
}

bool GeneralFiberTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    writeChainKeys(map);
    if (objects.empty())
        return true;
    // A joint is stored once. Two segments give Point1, Segment1, Point2, Segment2, Point3, the
    // names readFromMap() asks for.
    map.put(QStringLiteral("Point1"), segment(0).getStartPoint());
    for (int k = 1; k <= numberOfSegments(); ++k) {
        map.push(QStringLiteral("Segment") + QString::number(k));
        // Written as tapered, as the fibre reads every segment profile.
        auto profile = segment(k - 1).profile().clone();
        profile->setTapered(1);
        profile->writeToMap(map);
        map.pop(1);
        map.put(QStringLiteral("Point") + QString::number(k + 1), segment(k - 1).getEndPoint());
    }
    return true;
}

std::unique_ptr<BaseTAD> GeneralFiberTAD::clone() const
{
    // A plane is copied if its end is cut; otherwise the copy keeps the zero plane from the
    // constructor.
    auto copy = std::make_unique<GeneralFiberTAD>(m_endType1, m_endType2, m_profile->clone());
    if (m_endType1 == CuttingPlane)
        copy->setCuttingPlane1(m_cuttingPlanes[0]);
    if (m_endType2 == CuttingPlane)
        copy->setCuttingPlane2(m_cuttingPlanes[1]);
    for (int i = 0; i < numberOfSegments(); ++i)
        copy->addSegment(segment(i).getStartPoint(), segment(i).getEndPoint(), segment(i).profile().clone());
    // Copied after the segments are in place, so these values have the last word over anything set
    // while adding them.
    copy->m_bendStiffness = m_bendStiffness;
    copy->m_restAngles = m_restAngles;
    return copy;
}

std::unique_ptr<BaseTAD> GeneralFiberTAD::makeFilledObject() const
{
    // Null means there is nothing to fill, or, further down, that a segment has no filled form.
    if (!isHollow())
        return nullptr;
    // Chooses the template of the new fibre: "Hollow" becomes Circular, every other hollow profile
    // becomes Elliptical.
    const bool hollow = m_profile->typeName() == QLatin1String("Hollow");
    auto copy = std::make_unique<GeneralFiberTAD>(m_endType1, m_endType2,
                                                  hollow ? QStringLiteral("Circular") : QStringLiteral("Elliptical"));
    // The cut ends keep their planes: a zero plane sets no limit, and the
    // lumen material would run on past the fibre's end.
    if (m_endType1 == CuttingPlane)
        copy->setCuttingPlane1(m_cuttingPlanes[0]);
    if (m_endType2 == CuttingPlane)
        copy->setCuttingPlane2(m_cuttingPlanes[1]);
    const bool tapered = m_profile->isTapered() != 0;
    for (int i = 0; i < numberOfSegments(); ++i) {
        // One segment that cannot be filled discards the whole copy, so no fibre with gaps is
        // returned.
        auto filled = filledProfile(segment(i).profile(), tapered);
        if (!filled)
            return nullptr;
        copy->addSegment(segment(i).getStartPoint(), segment(i).getEndPoint(), std::move(filled));
    }
    return copy;
}

void GeneralFiberTAD::addSegment(const Vec3<double>& start, const Vec3<double>& end,
                                 std::unique_ptr<FiberProfile> profile)
{
    // The first segment starts with the fibre's own end type; later ones start at a joint and are
    // cut there. With both fibre ends Rounded, segment 1 is built Rounded/Rounded and segment 2
    // CuttingPlane/Rounded.
    const int first = objects.empty() ? m_endType1 : CuttingPlane;
    appendSegment(std::make_unique<FiniteFiberTAD>(start, end, first, m_endType2, std::move(profile)));
}

void GeneralFiberTAD::prependSegment(const Vec3<double>& start, const Vec3<double>& end,
                                     std::unique_ptr<FiberProfile> profile)
{
    // Mirror of addSegment(): here the far end is the joint, unless the chain is still empty.
    const int last = objects.empty() ? m_endType2 : CuttingPlane;
    prependBuilt(std::make_unique<FiniteFiberTAD>(start, end, m_endType1, last, std::move(profile)));
}

void GeneralFiberTAD::appendFibre(GeneralFiberTAD& other)
{
    // Joining a fibre to itself would push into the container being looped over and then clear it.
    if (&other == this || other.objects.empty())
        return;
    // The two ends that meet become cut ends; with no segment here yet there is no joint to form.
    if (!objects.empty()) {
        seg(numberOfSegments() - 1).setEndType2(CuttingPlane);
        other.seg(0).setEndType1(CuttingPlane);
    }
    // The far end now comes from the other fibre, so its plane and type come along.
    m_cuttingPlanes[1] = other.m_cuttingPlanes[1];
    m_endType2 = other.m_endType2;
    for (auto& s : other.objects)
        objects.push_back(std::move(s));
    // Drops the entries whose segments were moved out.
    other.objects.clear();
    // Has to follow the loop, so that the new joint is among those updated.
    updateJointPlanes();
}

bool GeneralFiberTAD::coarsen(double minLength, double maxAngle, double maxTwist, bool useLength, bool useAngle,
                              bool useTwist)
{
    if (numberOfSegments() < 2 || (!useLength && !useAngle && !useTwist))
        return false;
    const bool oriented = m_profile->hasOrientation();
    bool changed = false;
    for (int i = 0; i < numberOfSegments() - 1; ++i) {
        const V3 di = segment(i).direction();
        const V3 dn = segment(i + 1).direction();
        // Bend between the two segments in degrees: 0 for a straight run, 90 for a right angle.
        const double beta = safeAcos(dot(di, dn)) * 57.29577951308232;
        // Mean direction of the pair. Removing the part of each perpendicular along it leaves
        // vectors across one common axis, so their angle measures twist and not bend.
        const V3 w = normalized(di + dn);
        V3 F, E;
        double twist = 0.0;
        if (oriented) {
            // Perpendicular 1 of the first segment and perpendicular 2 of the second are the outer
            // ones of the pair; the merged segment takes them over as F and E.
            const V3 u1 = segment(i).profile().perpendicular1();
            const V3 u2 = segment(i + 1).profile().perpendicular2();
            F = normalized(u1 - w * dot(w, u1));
            E = normalized(u2 - w * dot(w, u2));
            twist = safeAcos(dot(F, E)) * 57.29577951308232;
        }
        // Length protects a pair if both segments are long enough. With minLength 5, lengths 6 and
        // 4 may merge, but an enabled angle limit of 10 still keeps them apart if they bend by 12.
        const bool keepByLength =
            useLength && segment(i).length() >= minLength && segment(i + 1).length() >= minLength;
        const bool keepByAngle = useAngle && beta >= maxAngle;
        const bool keepByTwist = useTwist && twist >= maxTwist;
        if (keepByLength || keepByAngle || keepByTwist)
            continue;
        // The first segment swallows the second, so the end point and profile must be taken before
        // the erase below.
        seg(i).setEndPoint(segment(i + 1).getEndPoint());
        seg(i).profile().extendTo(segment(i + 1).profile());
        if (oriented) {
            seg(i).profile().setPerpendicular1(F);
            seg(i).profile().setPerpendicular2(E);
        }
        objects.erase(objects.begin() + i + 1);
        finishMerge(i);
        // The loop moves on without testing the merged segment against its new neighbour. Four
        // short straight segments therefore become two in one call, and a further call can merge
        // those.
        changed = true;
    }
    return changed;
}

}  // namespace tessaro
