/*
 * Builds and edits a bent fibre whose segments each own a clone of one profile, on top of the
 * joint handling in FiberChainTAD. addSegment and prependSegment only choose end types and create
 * the segment; appendSegment and prependBuilt then set the joint planes and carry the orientation.
 * clone and makeFilledObject both go through rebuilt, which replays the end points into a new
 * chain. coarsen merges segments in place and leaves the joints to finishMerge.
 */
#include "structure/fibres/CurvedFiberTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/fibres/FilledProfile.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <cmath>

namespace tessaro {

using namespace vecops;

CurvedFiberTAD::CurvedFiberTAD(int endType1, int endType2, std::unique_ptr<FiberProfile> profile)
    : FiberChainTAD(endType1, endType2, std::move(profile))
{
}

CurvedFiberTAD::CurvedFiberTAD(int endType1, int endType2, const QString& profileName)
    : FiberChainTAD(endType1, endType2, createFiberProfile(profileName))
{
    m_cuttingPlanes = {V3(), V3()};
    m_profile->setTapered(0);
}

CurvedFiberTAD::CurvedFiberTAD(const QString& profileName)
    : FiberChainTAD(Flat, Flat, createFiberProfile(profileName))
{
}

// Asks the current profile each time, so the answer follows setProfile. When false, the base class
// skips carrying perpendiculars from segment to segment.
bool CurvedFiberTAD::carriesOrientation() const
{
    return m_profile->hasOrientation();
}

// The profile name becomes part of the saved type, as in CurvedCelluloseFiber, so renaming a
// profile changes the files written.
QString CurvedFiberTAD::typeName() const
{
    return QStringLiteral("Curved") + m_profile->typeName() + QStringLiteral("Fiber");
}

// The profile must be read before the points, because addSegment clones it into each segment. A
// count of 0 or below gives an empty chain and still succeeds.
bool CurvedFiberTAD::readFromMap(SettingsMap& map, QString& errorText)
{
    int n = 0;
    if (!readChainKeys(map, errorText, n) || !m_profile->readFromMap(map, errorText))
        return false;
    if (n > 0) {
        // Every point must be there: a missing one would silently put a
        // chain point at the origin, and the check ends at the first missing
        // key, so a corrupt huge count builds nothing.
        for (int k = 1; k <= n + 1; ++k) {
            const QString key = QStringLiteral("Point") + QString::number(k);
            if (!map.contains(key)) {
                errorText += QLatin1Char(' ') + key + QStringLiteral(" is missing");
                clear();
                return false;
            }
        }
        // Neighbouring segments share a point, so n segments need n + 1 of them: three segments
        // read Point1 to Point4.
        V3 p = map.getVec3(QStringLiteral("Point1"));
        for (int k = 2; k <= n + 1; ++k) {
            const V3 q = map.getVec3(QStringLiteral("Point") + QString::number(k));
            addSegment(p, q);
            p = q;
        }
    }
    propagateOrientation();
    return true;
}

bool CurvedFiberTAD::writeToMap(SettingsMap& map) const
{
    map.put(QStringLiteral("Type"), typeName());
    writeChainKeys(map);
    m_profile->writeToMap(map);
    if (!objects.empty()) {
        map.put(QStringLiteral("Point1"), segment(0).getStartPoint());
        for (int k = 1; k <= numberOfSegments(); ++k)
            map.put(QStringLiteral("Point") + QString::number(k + 1), segment(k - 1).getEndPoint());
    }
    return true;
}

// The planes are set before the first segment is added, since appendSegment hands them on to the
// segments at the ends. An end that is not cut by a plane keeps the default normal in the copy.
std::unique_ptr<CurvedFiberTAD> CurvedFiberTAD::rebuilt(std::unique_ptr<FiberProfile> profile) const
{
    auto copy = std::make_unique<CurvedFiberTAD>(m_endType1, m_endType2, std::move(profile));
    if (m_endType1 == CuttingPlane)
        copy->setCuttingPlane1(m_cuttingPlanes[0]);
    if (m_endType2 == CuttingPlane)
        copy->setCuttingPlane2(m_cuttingPlanes[1]);
    for (int i = 0; i < numberOfSegments(); ++i)
        copy->addSegment(segment(i).getStartPoint(), segment(i).getEndPoint());
    copy->m_bendStiffness = m_bendStiffness;
    copy->m_restAngles = m_restAngles;
    return copy;
}

std::unique_ptr<BaseTAD> CurvedFiberTAD::clone() const
{
    return rebuilt(m_profile->clone());
}

double CurvedFiberTAD::radius() const
{
    return m_profile->maxRadius();
}

// Returns null when filledProfile yields no profile, so the caller has to check the result.
std::unique_ptr<BaseTAD> CurvedFiberTAD::makeFilledObject() const
{
    std::unique_ptr<FiberProfile> filled = filledProfile(*m_profile, false);
    if (!filled)
        return nullptr;
    // The filled copy keeps the end planes: with the default planes a cut
    // end across x would set no limit, and the lumen material would run on
    // past the fibre's end.
    return rebuilt(std::move(filled));
}

// Only the first segment takes the chain's own start type; later ones begin at a joint, which is a
// cutting plane. The new segment is the last one for now and so gets the chain's end type, which
// appendSegment replaces once another follows.
void CurvedFiberTAD::addSegment(const Vec3<double>& start, const Vec3<double>& end)
{
    const int first = objects.empty() ? m_endType1 : CuttingPlane;
    appendSegment(std::make_unique<FiniteFiberTAD>(start, end, first, m_endType2, m_profile->clone()));
}

void CurvedFiberTAD::addSegment(const Vec3<double>& center, const Vec3<double>& direction, double length)
{
    const int first = objects.empty() ? m_endType1 : CuttingPlane;
    appendSegment(
        std::make_unique<FiniteFiberTAD>(center, direction, length, first, m_endType2, m_profile->clone()));
}

// Mirrors addSegment: the new segment carries the chain's start type, and its far end is a joint
// unless the chain is empty.
void CurvedFiberTAD::prependSegment(const Vec3<double>& start, const Vec3<double>& end)
{
    const int last = objects.empty() ? m_endType2 : CuttingPlane;
    prependBuilt(std::make_unique<FiniteFiberTAD>(start, end, m_endType1, last, m_profile->clone()));
}

void CurvedFiberTAD::prependSegment(const Vec3<double>& center, const Vec3<double>& direction, double length)
{
    const int last = objects.empty() ? m_endType2 : CuttingPlane;
    prependBuilt(
        std::make_unique<FiniteFiberTAD>(center, direction, length, m_endType1, last, m_profile->clone()));
}

// The profile must not be null when there are segments, as it is cloned for each of them.
void CurvedFiberTAD::setProfile(std::unique_ptr<FiberProfile> profile)
{
    m_profile = std::move(profile);
    for (int i = 0; i < numberOfSegments(); ++i)
        seg(i).setProfile(m_profile->clone());
}

// Merges a pair unless an enabled criterion keeps it: both segments long enough, or the angle
// large enough. After a merge the loop moves on, so a merged segment is not compared with its
// follower in the same pass. Four short segments judged by length alone become two, first 0 with
// 1, then 2 with 3.
bool CurvedFiberTAD::coarsen(double minLength, double maxAngle, bool useLength, bool useAngle)
{
    if (numberOfSegments() < 2 || (!useLength && !useAngle))
        return false;
    bool changed = false;
    for (int i = 0; i < numberOfSegments() - 1; ++i) {
        // Not clamped: a dot product rounded beyond 1 gives NaN, which fails
        // the comparison with maxAngle below, so the pair counts as below it.
        const double beta = std::acos(dot(segment(i).direction(), segment(i + 1).direction())) * 57.29577951308232;
        const bool keepByLength =
            useLength && segment(i).length() >= minLength && segment(i + 1).length() >= minLength;
        const bool keepByAngle = useAngle && beta >= maxAngle;
        if (keepByLength || keepByAngle)
            continue;
        // Copied before the erase, which destroys the segment it comes from.
        const V3 end = segment(i + 1).getEndPoint();
        objects.erase(objects.begin() + i + 1);
        seg(i).setEndPoint(end);
        finishMerge(i);
        changed = true;
    }
    // Merged segments have new directions, so the perpendiculars are carried along the chain
    // afresh.
    propagateOrientation();
    return changed;
}

}  // namespace tessaro
