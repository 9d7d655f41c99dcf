/*
 * Turns the fibres held in memory into a file of centre-line points or into an analytic-object
 * file, the suffix of the file name deciding which. run() copies the objects, refuses unsupported
 * kinds, then coarsens and repeats the copy periodically if asked, and writes last. For "bin" each
 * object becomes a list of PointRecord, built by straightRecords() or chainRecords() according to
 * its type name, and putRecord() appends these to one buffer. An empty list is how the two
 * builders report a fibre they cannot describe.
 */
#include "modules/export/commands/EmitrexQandOCmd.h"

#include "app/core/TS.h"
#include "app/core/TadFileWriting.h"
#include "core/TSUtilityLib/ProgressData.h"
#include "core/TSUtilityLib/ProgressScope.h"
#include "generators/objectediting/EditableGeometry.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/TadGeometry.h"
#include "structure/objects/VectorOps.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tessaro {

namespace {

// These two must agree with the values TS::getTADState() returns, since checkPreconditions()
// compares against them directly.
constexpr int kNoObjectsInCore = 2;
constexpr int kObjectsNotMatching = 1;

using V = Vec3<double>;

// Gives the zero vector for a zero-length input instead of dividing by zero; axisOf() relies on
// that exact result to recognise a degenerate fibre.
V unit(const V& v)
{
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0 ? V(v.x / l, v.y / l, v.z / l) : V(0, 0, 0);
}

// The order of the operands matters: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them flips
// the sign.
V crossed(const V& a, const V& b)
{
    return V(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

V sum(const V& a, const V& b)
{
    return V(a.x + b.x, a.y + b.y, a.z + b.z);
}

// A fibre whose ends coincide has no direction, so the x axis stands in. Callers thus get a unit
// vector to build perpendiculars from in that case too.
V axisOf(const FiniteFiberTAD& f)
{
    const V d = unit(V(f.getEndPoint().x - f.getStartPoint().x, f.getEndPoint().y - f.getStartPoint().y,
                       f.getEndPoint().z - f.getStartPoint().z));
    return d == V(0, 0, 0) ? V(1, 0, 0) : d;
}

// Works in either order of the semi-axes: 3 and 5 give sqrt(1 - 9/25) = 0.8, equal ones give 0.
// Two zero sizes also give 0, because the division is skipped.
double ecc(double a, double b)
{
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return hi > 0.0 ? std::sqrt(1.0 - lo * lo / (hi * hi)) : 0.0;
}

// The direction of the larger semi-axis: d itself, or d x t when b is larger.
V majorDirection(const V& d, const V& t, bool bLarger)
{
    // d points along the first semi-axis and t along the fibre, so the second semi-axis is
    // perpendicular to both. With d = (1,0,0) and t = (0,0,1) the result is (0,-1,0) when b is
    // larger.
    return bLarger ? unit(crossed(d, t)) : unit(d);
}

// One centre-line point as it goes to the binary file. For an ellipse the radius is the larger
// semi-axis and the direction points along it; the eccentricity keeps its default 0 for circular
// sections.
struct PointRecord
{
    V p;
    V direction;
    double radius = 0.0;
    double eccentricity = 0.0;
};

// The order of the values is the file format. Eight doubles and one 32-bit integer make 68 bytes
// per record; appending the two parts separately keeps struct padding out of the file.
void putRecord(QByteArray& out, const PointRecord& r, std::int32_t material)
{
    const double values[8] = {r.p.x, r.p.y, r.p.z, r.direction.x, r.direction.y, r.direction.z, r.radius,
                              r.eccentricity};
    // Little-endian on every platform this builds for.
    out.append(reinterpret_cast<const char*>(values), sizeof values);
    out.append(reinterpret_cast<const char*>(&material), sizeof material);
}

// Null for a profile of another kind, so the result serves both as access to the semi-axes and as
// the test for an elliptical section.
const EllipticalFiberProfile* elliptical(const FiberProfile& p)
{
    return dynamic_cast<const EllipticalFiberProfile*>(&p);
}

// The flag picks the radius at the end of the fibre instead of the start, which differ on a
// tapered one. A profile that is not circular falls back to its maximum radius.
double circularRadius(const FiberProfile& p, bool end)
{
    const auto* c = dynamic_cast<const CircularFiberProfile*>(&p);
    return c ? (end ? c->radius2() : c->radius1()) : p.maxRadius();
}

// Yields exactly two records, start then end. The larger semi-axis is chosen for each end on its
// own: sizes (2,3) at the start and (4,3) at the end give radius 3 along the second axis, then
// radius 4 along the first.
std::vector<PointRecord> straightRecords(const FiniteFiberTAD& f)
{
    const V t = axisOf(f);
    std::vector<PointRecord> r(2);
    r[0].p = f.getStartPoint();
    r[1].p = f.getEndPoint();
    if (const auto* e = elliptical(f.profile())) {
        const auto& s = e->startSizes();
        const auto& n = e->endSizes();
        r[0].direction = majorDirection(e->perpendicular1(), t, s[0] < s[1]);
        r[0].radius = std::max(s[0], s[1]);
        r[0].eccentricity = ecc(s[0], s[1]);
        r[1].direction = majorDirection(e->perpendicular2(), t, n[0] < n[1]);
        r[1].radius = std::max(n[0], n[1]);
        r[1].eccentricity = ecc(n[0], n[1]);
    } else {
        // A circle has no preferred section direction, so one arbitrary perpendicular to the axis
        // serves both ends.
        r[0].direction = r[1].direction = perpendicularUnitVector(t);
        r[0].radius = circularRadius(f.profile(), false);
        r[1].radius = circularRadius(f.profile(), true);
    }
    return r;
}

// Curved (one profile) and general curved (one profile per segment) fibres.
std::vector<PointRecord> chainRecords(const FiberChainTAD& fibre, bool general)
{
    // Builds one record per point of the chain. An inner point belongs to two segments, so its
    // direction, and for general fibres its size, is blended from both; the first and last points
    // take the values of their single segment.
    const std::vector<V> points = fibre.getPoints();
    std::vector<const FiniteFiberTAD*> segments;
    for (const BaseTAD* s : fibre.getObjects())
        segments.push_back(dynamic_cast<const FiniteFiberTAD*>(s));
    std::vector<PointRecord> r(points.size());
    const std::size_t m = points.size();
    // The loop below indexes segments by point number, so m points need exactly m - 1 segments,
    // each a straight fibre. The null entries come from failed casts and must be rejected before
    // they are dereferenced.
    if (m < 2 || segments.size() + 1 != m || std::find(segments.begin(), segments.end(), nullptr) != segments.end())
        return {};
    // The profile of the whole fibre decides between the circular and the elliptical branch for
    // all points.
    const bool ellipse = elliptical(fibre.profile()) != nullptr;
    const auto* own = elliptical(fibre.profile());
    for (std::size_t j = 0; j < m; ++j) {
        PointRecord& p = r[j];
        p.p = points[j];
        // With four points, point 0 has only segment 0 after it, point 2 lies between segments 1
        // and 2, and point 3 has only segment 2 before it. As m is at least 2, at least one of the
        // two pointers is set.
        const FiniteFiberTAD* before = j > 0 ? segments[j - 1] : nullptr;
        const FiniteFiberTAD* after = j + 1 < m ? segments[j] : nullptr;
        if (!ellipse) {
            const V u = before ? perpendicularUnitVector(axisOf(*before)) : V(0, 0, 0);
            const V v = after ? perpendicularUnitVector(axisOf(*after)) : V(0, 0, 0);
            // Normalising the sum of the two unit vectors gives the direction halfway between
            // them.
            p.direction = before && after ? unit(sum(u, v)) : before ? u : v;
            if (general) {
                // The segment after the point starts there and the one before ends there, hence
                // the start radius of one and the end radius of the other. An end radius of 3
                // meeting a start radius of 5 is written as 4.
                const double r1 = after ? circularRadius(after->profile(), false) : 0.0;
                const double r2 = before ? circularRadius(before->profile(), true) : 0.0;
                p.radius = before && after ? (r1 + r2) / 2 : before ? r2 : r1;
            } else {
                // A curved fibre has one profile along its whole length, so a single radius holds
                // for all its points.
                p.radius = circularRadius(fibre.profile(), false);
            }
            continue;
        }
        const auto* eb = before ? elliptical(before->profile()) : nullptr;
        const auto* ea = after ? elliptical(after->profile()) : nullptr;
        // Both branches below dereference eb and ea wherever the segment exists, so a segment of
        // another section kind ends the conversion here.
        if ((before && !eb) || (after && !ea))
            return {};
        if (general) {
            // A and B are the first and second semi-axes at this point, averaged where two
            // segments meet.
            const double A = before && after ? (ea->startSizes()[0] + eb->endSizes()[0]) / 2
                             : after         ? ea->startSizes()[0]
                                             : eb->endSizes()[0];
            const double B = before && after ? (ea->startSizes()[1] + eb->endSizes()[1]) / 2
                             : after         ? ea->startSizes()[1]
                                             : eb->endSizes()[1];
            // Compared once on the averages so that both neighbours use the same axis. If (3,2)
            // ends where (3,6) starts, A = 3 and B = 4: the second axis is taken on both sides,
            // although the segment before is wider along its first.
            const bool bLarger = B > A;
            const V u = before ? majorDirection(eb->perpendicular2(), axisOf(*before), bLarger) : V(0, 0, 0);
            const V v = after ? majorDirection(ea->perpendicular1(), axisOf(*after), bLarger) : V(0, 0, 0);
            p.direction = before && after ? unit(sum(u, v)) : before ? u : v;
            p.radius = std::max(A, B);
            p.eccentricity = 0.0;
        } else {
            // The sizes come from the fibre's own profile and stay constant along the chain; only
            // the direction has to follow the segments.
            const double a = own->startSizes()[0];
            const double b = own->startSizes()[1];
            const bool c = a < b;
            const V u = before ? majorDirection(eb->perpendicular2(), axisOf(*before), c) : V(0, 0, 0);
            const V v = after ? majorDirection(ea->perpendicular1(), axisOf(*after), c) : V(0, 0, 0);
            p.direction = before && after ? unit(sum(u, v)) : before ? u : v;
            p.radius = std::max(a, b);
            p.eccentricity = ecc(a, b);
        }
    }
    return r;
}

// Returns the text after the last dot with its case unchanged, so "a.b.bin" gives "bin". A name
// without a dot gives an empty string, which checkParameters() refuses.
QString suffixOf(const QString& fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// Null when the object is none of the three fibre classes; run() then reports the object as
// unsupported.
const FiberProfile* profileOf(const BaseTAD& object)
{
    if (const auto* g = dynamic_cast<const GeneralFiberTAD*>(&object))
        return &g->profile();
    if (const auto* c = dynamic_cast<const CurvedFiberTAD*>(&object))
        return &c->profile();
    if (const auto* f = dynamic_cast<const FiniteFiberTAD*>(&object))
        return &f->profile();
    return nullptr;
}

}  // namespace

// The keys must stay identical to those in writeParameters(), or a stored command would not read
// back its own values.
bool EmitrexQandOCmd::readParameters(SettingsMap& map)
{
    fileName = map.getString(QStringLiteral("FileName"));
    thresholdAngle = map.getDouble(QStringLiteral("ThresholdAngle"));
    thresholdTorsion = map.getDouble(QStringLiteral("ThresholdTorsion"));
    thresholdLength = map.getDouble(QStringLiteral("ThresholdLength"));
    useThresholdAngle = map.getBool(QStringLiteral("UseThresholdAngle"));
    useThresholdTorsion = map.getBool(QStringLiteral("UseThresholdTorsion"));
    useThresholdLength = map.getBool(QStringLiteral("UseThresholdLength"));
    periodicCopiesX = map.getInt(QStringLiteral("PeriodicCopiesX"));
    periodicCopiesY = map.getInt(QStringLiteral("PeriodicCopiesY"));
    periodicCopiesZ = map.getInt(QStringLiteral("PeriodicCopiesZ"));
    return true;
}

bool EmitrexQandOCmd::writeParameters(SettingsMap& map)
{
    map.put(QStringLiteral("FileName"), fileName);
    map.put(QStringLiteral("ThresholdAngle"), thresholdAngle);
    map.put(QStringLiteral("ThresholdLength"), thresholdLength);
    map.put(QStringLiteral("ThresholdTorsion"), thresholdTorsion);
    map.put(QStringLiteral("UseThresholdAngle"), useThresholdAngle);
    map.put(QStringLiteral("UseThresholdTorsion"), useThresholdTorsion);
    map.put(QStringLiteral("UseThresholdLength"), useThresholdLength);
    map.put(QStringLiteral("PeriodicCopiesX"), periodicCopiesX);
    map.put(QStringLiteral("PeriodicCopiesY"), periodicCopiesY);
    map.put(QStringLiteral("PeriodicCopiesZ"), periodicCopiesZ);
    return true;
}

bool EmitrexQandOCmd::checkPreconditions()
{
    // Stores the message and returns false, so that each check can report and leave in one
    // statement.
    const auto fail = [this](const char* text) {
        m_errorMessage = QLatin1String(text);
        return false;
    };
    if (!TS::instance().getVG())
        return fail("No geometry to export.");
    // Either sign of missing objects is enough to refuse: the state of the core or an empty object
    // list.
    if (TS::instance().getTADState() == kNoObjectsInCore || getTadObjects().empty())
        return fail("No analytic data (TAD) in memory to export.");
    if (TS::instance().getTADState() == kObjectsNotMatching)
        return fail("TAD data must match VG to do this (green dot).");
    return true;
}

bool EmitrexQandOCmd::checkParameters()
{
    if (fileName.isEmpty()) {
        m_errorMessage = QStringLiteral("No file name given.");
        return false;
    }
    const QString suffix = suffixOf(fileName);
    // The comparison is case-sensitive, so "BIN" is refused. run() depends on this check, because
    // it treats anything other than "bin" as "tad".
    if (suffix != QLatin1String("tad") && suffix != QLatin1String("bin")) {
        m_errorMessage = QStringLiteral("The file suffix must be 'tad' or 'bin'.");
        return false;
    }
    return true;
}

bool EmitrexQandOCmd::writeBinaryFile(const QString& path, const std::vector<std::unique_ptr<BaseTAD>>& objects,
                                      const std::vector<int>& materialIds)
{
    // The whole content is collected in memory first and the file is opened only at the end, so an
    // object that cannot be converted leaves an existing file untouched. One straight fibre takes
    // 4 + 4 + 2 * 68 = 144 bytes.
    QByteArray out;
    const auto n = static_cast<std::int32_t>(objects.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    ProgressScope scope(QStringLiteral("Save bin-file"), n);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        ProgressData::instance().setValue(static_cast<std::int64_t>(i));
        const BaseTAD& o = *objects[i];
        const QString type = o.typeName();
        std::vector<PointRecord> records;
        // The type name selects the conversion and the cast confirms the class. If either does not
        // fit, records stays empty and the export fails below.
        if (type.startsWith(QLatin1String("Short")) || type.startsWith(QLatin1String("GeneralShort"))) {
            if (const auto* f = dynamic_cast<const FiniteFiberTAD*>(&o))
                records = straightRecords(*f);
        } else if (type.startsWith(QLatin1String("Curved")) || type.startsWith(QLatin1String("GeneralCurved"))) {
            if (const auto* c = dynamic_cast<const FiberChainTAD*>(&o))
                records = chainRecords(*c, type.startsWith(QLatin1String("GeneralCurved")));
        }
        // A successful conversion has at least two records, so empty can only mean failure.
        if (records.empty())
            return false;
        const auto m = static_cast<std::int32_t>(records.size());
        out.append(reinterpret_cast<const char*>(&m), sizeof m);
        // The ID belongs to the fibre and is repeated in each of its records; an object beyond the
        // end of the ID list gets 0.
        const std::int32_t material = i < materialIds.size() ? materialIds[i] : 0;
        for (const PointRecord& r : records)
            putRecord(out, r, material);
    }
    QFile file(path);
    // A short write counts as failure, and flushing here lets errors in buffered data show up in
    // the return value.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(out) == out.size() && file.flush();
}

bool EmitrexQandOCmd::run()
{
    TS& core = TS::instance();
    std::vector<const BaseTAD*> source;
    for (const BaseTAD* o : getTadObjects())
        source.push_back(o);
    const Domain domain = core.getDomain() ? *core.getDomain() : Domain();
    // Coarsening and periodic repetition below act on this copy, and both writers take their
    // objects and material IDs from it.
    TadGeometry copy(domain, getTadMaterialIds(), source);
    for (const auto& object : copy.getObjects()) {
        const QString type = object->typeName();
        // All objects are checked before the copy is altered or a file is opened. A single
        // unsupported one stops the export rather than being skipped.
        if (!type.startsWith(QLatin1String("Short")) && !type.startsWith(QLatin1String("GeneralShort")) &&
            !type.startsWith(QLatin1String("Curved")) && !type.startsWith(QLatin1String("GeneralCurved"))) {
            m_errorMessage = type + QStringLiteral(" currently not supported.");
            return false;
        }
        const FiberProfile* profile = profileOf(*object);
        if (!profile || !(profile->typeName().startsWith(QLatin1String("Circular")) ||
                          profile->typeName().startsWith(QLatin1String("Elliptical")))) {
            m_errorMessage = QStringLiteral("currently only ciruclar and elliptical fibers are supported.");
            return false;
        }
        // A general fibre is written from its segments' profiles: they must be
        // of its own kind, or the values of their points are undefined.
        if (const auto* chain = dynamic_cast<const FiberChainTAD*>(object.get())) {
            const bool ellipse = elliptical(*profile) != nullptr;
            for (const BaseTAD* s : chain->getObjects()) {
                const FiberProfile* sp = profileOf(*s);
                if (!sp || (elliptical(*sp) != nullptr) != ellipse) {
                    m_errorMessage = QStringLiteral("currently only ciruclar and elliptical fibers are supported.");
                    return false;
                }
            }
        }
    }
    // Done before the periodic copies are added, so the thresholds are applied to the original
    // fibres only and the copies repeat the coarsened result.
    if (useThresholdLength || useThresholdAngle || useThresholdTorsion)
        copy.coarsenFibers(useThresholdLength, useThresholdAngle, useThresholdTorsion, thresholdLength,
                           thresholdAngle, thresholdTorsion);
    // Three zeros mean no repetition and skip the call. On failure run() sets no text itself but
    // hands m_errorMessage to the call.
    if ((periodicCopiesX != 0 || periodicCopiesY != 0 || periodicCopiesZ != 0) &&
        !copy.addPeriodicDomainCopies(periodicCopiesX, periodicCopiesY, periodicCopiesZ, m_errorMessage))
        return false;
    if (suffixOf(fileName) == QLatin1String("bin")) {
        // The writer is static and cannot reach m_errorMessage, so the message is set here for
        // each of its failures.
        if (!writeBinaryFile(fileName, copy.getObjects(), copy.getMaterialIds())) {
            m_errorMessage =
                QStringLiteral("Could not write file '") + QFileInfo(fileName).absoluteFilePath() + QStringLiteral("'.");
            return false;
        }
        return true;
    }
    // Plain pointers for the writer's interface; copy keeps ownership and has to outlive the call.
    std::vector<BaseTAD*> objects;
    for (const auto& o : copy.getObjects())
        objects.push_back(o.get());
    // The copy's own domain takes precedence over the one read at the start, which serves only
    // when the copy has none.
    return writeTadFileWithObjects(fileName, Release2017, m_errorMessage, copy.domain ? *copy.domain : domain,
                                   objects, copy.getMaterialIds(), core.getConstituentMaterials());
}

}  // namespace tessaro
