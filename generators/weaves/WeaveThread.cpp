/*
 * Turns the crossing points of one thread into two closed periodic curves, height and lateral
 * position, and sweeps filaments along them into fibres. prepareCurvePoints clears control flags
 * and lets arcCrossings derive curvePoints from controlPoints; calculate then applies pointEdits
 * and fits heightCurve and lateralCurve. setName has to come first, because axis and crossAxis
 * decide which coordinate counts as the position along the thread. After controlPoints change,
 * prepareCurvePoints must run before calculate, or the height follows the old points.
 * createObjects runs calculate itself, then samples the curves once and shares the samples between
 * all filaments.
 */
#include "generators/weaves/WeaveThread.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/startup/MessageBox.h"
#include "core/startup/NumberOfThreads.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/grid/ops/ParallelSlices.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tessaro {

namespace {

using gridops::RegionErrors;

// What prepareFilament leaves in a thread type for one filament: all that
// placeSegment reads besides the type's own sizes.
struct FilamentPlacement
{
    // These are the values that differ between filaments. A field added here must also go into of
    // and applyTo, or the workers would build every filament with whatever value their copy of the
    // thread type happens to hold.
    double primaryAngle = 0.0;
    double primaryRadius = 0.0;
    double secondaryAngle = 0.0;
    double secondaryRadius = 0.0;
    double oscillationFrequency = 0.0;
    double oscillationAmplitude = 0.0;
    double oscillationPhase = 0.0;
    double layFrequency1 = 0.0;
    double layFrequency2 = 0.0;

    static FilamentPlacement of(const ThreadType& t)
    {
        // The list fills the fields by position. All of them are doubles, so a changed order would
        // still compile and silently swap, say, an angle with a radius.
        return {t.primaryAngle,     t.primaryRadius,        t.secondaryAngle,
                t.secondaryRadius,  t.oscillationFrequency, t.oscillationAmplitude,
                t.oscillationPhase, t.layFrequency1,        t.layFrequency2};
    }
    void applyTo(ThreadType& t) const
    {
        t.primaryAngle = primaryAngle;
        t.primaryRadius = primaryRadius;
        t.secondaryAngle = secondaryAngle;
        t.secondaryRadius = secondaryRadius;
        t.oscillationFrequency = oscillationFrequency;
        t.oscillationAmplitude = oscillationAmplitude;
        t.oscillationPhase = oscillationPhase;
        t.layFrequency1 = layFrequency1;
        t.layFrequency2 = layFrequency2;
    }
};

// The steepest arc angle at a crossing.
constexpr double kMaxArcAngle = std::numbers::pi / 7.0;

// A copy of p moved along the arc about the crossing thread by angle a:
// A is the sum of the half widths, B the (signed) distance of the centre
// lines; sign -1 on the arriving side, +1 on the leaving side.
ThreadPoint arcPoint(const ThreadPoint& p, unsigned axis, double a, double A, double B, double sign)
{
    // The copy keeps p's flags and level, so an arc point made from a control point is itself a
    // control point and becomes a knot of the height curve.
    ThreadPoint q = p;
    if (sign < 0.0)
        q.z = p.z + (std::cos(a) - 1.0) * B;
    else
        q.z = p.z + (1.0 - std::cos(a)) * B;
    // With a = pi/7, A = 5, B = 1 and sign -1 the point lies 2.17 before p and 0.10 below it. A
    // negative B puts it above p instead. At a = 0 the result is p itself.
    q.coordinate(axis) = p.coordinate(axis) + sign * std::sin(a) * A;
    return q;
}

// Knots that do not ascend would break the spline: such a point is left out.
void appendAscending(std::vector<double>& knots, std::vector<double>& values, double s, double v)
{
    // Written as a negated comparison so that a NaN position is refused too once there is a first
    // knot. Of several equal positions the first one stays.
    if (!knots.empty() && !(s > knots.back())) {
        logDebug("thread knot %g dropped: it does not follow %g.\n", s, knots.back());
        return;
    }
    knots.push_back(s);
    values.push_back(v);
}

// Ends the knots exactly one period after the first, with the first value repeated, so that the
// curve joins up with itself. With knots 0.5, 3 and 4.6 and a period of 4, the knot 4.6 is removed
// and 4.5 is added. The first knot is never removed, and empty lists stay empty.
void closePeriod(std::vector<double>& knots, std::vector<double>& values, double period)
{
    if (knots.empty())
        return;
    const double first = knots.front();
    const double value = values.front();
    // Knots at or beyond one period after the first would not ascend into the
    // closing knot.
    while (knots.size() > 1 && !(knots.back() < first + period)) {
        knots.pop_back();
        values.pop_back();
    }
    knots.push_back(first + period);
    values.push_back(value);
}

}  // namespace

void WeaveThread::setName(const std::string& n)
{
    name = n;
    // Any name other than "weft" gives a thread along coordinate 1.
    if (name == "weft") {
        axis = 0;
        crossAxis = 1;
    } else {
        axis = 1;
        crossAxis = 0;
    }
}

// Finds the nearest control points before and after point i, going round the period. Neighbours
// beyond an end are shifted by one period, so prev lies before cur and next after it when the
// points ascend. With points at 1, 3 and 6 and a period of 8, the neighbours of the first are -2
// and 3. The index i must be valid.
void WeaveThread::neighbourControlPoints(std::size_t i, ThreadPoint& prev, ThreadPoint& cur,
                                         ThreadPoint& next) const
{
    const std::size_t n = controlPoints.size();
    cur = controlPoints[i];
    prev = cur;
    prev.coordinate(axis) -= period;
    next = cur;
    next.coordinate(axis) += period;
    // Each walk ends at point i itself at the latest (one period away).
    std::size_t j = i;
    bool wrapped = false;
    for (std::size_t step = 0; step < n; ++step) {
        if (j == 0) {
            j = n - 1;
            wrapped = true;
        } else {
            --j;
        }
        if (controlPoints[j].isControl) {
            prev = controlPoints[j];
            if (wrapped)
                prev.coordinate(axis) -= period;
            break;
        }
    }
    j = i;
    wrapped = false;
    for (std::size_t step = 0; step < n; ++step) {
        if (j + 1 >= n) {
            j = 0;
            wrapped = true;
        } else {
            ++j;
        }
        if (controlPoints[j].isControl) {
            next = controlPoints[j];
            if (wrapped)
                next.coordinate(axis) += period;
            break;
        }
    }
}

// The slope angle against the thread direction, without regard to the sign of dz. For dz = 3 and
// ds = 4 it is acos(0.8), about 0.64, which arcCrossings then cuts to its limit of pi/7, about
// 0.45.
double WeaveThread::bendAngle(double dz, double ds)
{
    return std::acos(ds / std::sqrt(dz * dz + ds * ds));
}

// Clears the flag of control points that hold nothing, then builds the curve points. The first
// pass treats bends and the second flat stretches, which may only appear once the first has
// removed points between them. Flags are only cleared here, never set again.
void WeaveThread::prepareCurvePoints()
{
    const auto controlCount = [this] {
        return std::count_if(controlPoints.begin(), controlPoints.end(),
                             [](const ThreadPoint& p) { return p.isControl; });
    };
    for (int pass = 1; pass <= 2; ++pass) {
        for (std::size_t i = 0; i < controlPoints.size(); ++i) {
            // Counted afresh for every point, since each cleared flag lowers the number. At least
            // two control points therefore remain, and while there are more, prev and next are
            // points other than cur.
            if (!controlPoints[i].isControl || controlCount() <= 2)
                continue;
            ThreadPoint prev, cur, next;
            neighbourControlPoints(i, prev, cur, next);
            const double slopeIn = (cur.z - prev.z) / (cur.coordinate(axis) - prev.coordinate(axis));
            const double slopeOut = (next.z - cur.z) / (next.coordinate(axis) - cur.coordinate(axis));
            bool drop = false;
            if (pass == 1) {
                // No thread would hold the point at a top or a bottom.
                drop = (slopeIn > slopeOut && !cur.hasBelow) || (slopeOut > slopeIn && !cur.hasAbove);
            } else if (slopeIn == 0.0 && slopeOut == 0.0) {
                const bool noneBelow = !prev.hasBelow && !cur.hasBelow && !next.hasBelow;
                const bool noneAbove = !prev.hasAbove && !cur.hasAbove && !next.hasAbove;
                drop = noneBelow || noneAbove;
            }
            // This takes effect at once: the points that follow in the same pass already see their
            // neighbours without this one.
            if (drop)
                controlPoints[i].isControl = false;
        }
    }
    arcCrossings();
}

// Replaces the sharp bend at a control point by points on an arc around the crossing thread.
// Neighbours are looked up in controlPoints, which stays unchanged, so points added to curvePoints
// do not influence later crossings.
void WeaveThread::arcCrossings()
{
    double s = threadType.stiffness;
    // Makes the exact comparisons with 1.0 below reliable for a stiffness that is only nearly
    // full.
    if (s >= 0.999)
        s = 1.0;
    const double W = threadType.width;
    const double H = threadType.height;
    curvePoints.clear();
    for (std::size_t i = 0; i < controlPoints.size(); ++i) {
        curvePoints.push_back(controlPoints[i]);
        if (!controlPoints[i].isControl)
            continue;
        ThreadPoint prev, cur, next;
        neighbourControlPoints(i, prev, cur, next);
        const double dzIn = cur.z - prev.z;
        const double dsIn = cur.coordinate(axis) - prev.coordinate(axis);
        const int levelIn = cur.level - prev.level;
        const double dzOut = next.z - cur.z;
        const double dsOut = next.coordinate(axis) - cur.coordinate(axis);
        const int levelOut = next.level - cur.level;

        // An arc is needed only where the thread both changes height and changes level; a slope
        // within one level gets none.
        if (dzIn != 0.0 && levelIn != 0) {
            const double w = std::min(bendAngle(dzIn, dsIn), kMaxArcAngle);
            double A, B;
            // A rising thread bends over the thread below it, a falling one under the thread
            // above, so the sizes come from different neighbours and B changes sign.
            if (dzIn > 0.0) {
                A = 0.5 * (W + cur.belowWidth);
                B = 0.5 * (H + cur.belowHeight);
            } else {
                A = 0.5 * (W + cur.aboveWidth);
                B = -0.5 * (H + cur.aboveHeight);
            }
            // Inserted before the last entry because that entry is still the crossing point
            // itself, and the arriving arc comes before it.
            curvePoints.insert(curvePoints.end() - 1, arcPoint(cur, axis, w, A, B, -1.0));
            // The thread stays on its level after this crossing, so the crossing point moves back
            // along the arc in proportion to the stiffness. For s = 0.5 the points lie at angles
            // w, 0.75w and 0.5w, in that order; s = 0 leaves the point in place, and s = 1 keeps
            // only the one at w.
            if (levelOut == 0) {
                if (s == 1.0) {
                    curvePoints.pop_back();
                } else {
                    // The limit of 0.74 keeps this angle below 0.99w, clear of the point already
                    // placed at w.
                    if (s < 0.74)
                        curvePoints.insert(curvePoints.end() - 1, arcPoint(cur, axis, (s + 0.25) * w, A, B, -1.0));
                    curvePoints.back() = arcPoint(cur, axis, s * w, A, B, -1.0);
                }
            }
        }
        if (dzOut != 0.0 && levelOut != 0) {
            const double w = std::min(bendAngle(dzOut, dsOut), kMaxArcAngle);
            double A, B;
            if (dzOut > 0.0) {
                A = 0.5 * (W + cur.aboveWidth);
                B = 0.5 * (H + cur.aboveHeight);
            } else {
                A = 0.5 * (W + cur.belowWidth);
                B = -0.5 * (H + cur.belowHeight);
            }
            // Mirror image of the arriving side. The last entry is still the untouched crossing
            // point, because the arriving branch alters it only when levelOut is 0. For s = 0.5
            // the angles run 0.5w, 0.75w, w away from the crossing.
            if (levelIn == 0) {
                if (s == 1.0) {
                    curvePoints.pop_back();
                } else {
                    curvePoints.back() = arcPoint(cur, axis, s * w, A, B, 1.0);
                    if (s < 0.74)
                        curvePoints.push_back(arcPoint(cur, axis, (s + 0.25) * w, A, B, 1.0));
                }
            }
            curvePoints.push_back(arcPoint(cur, axis, w, A, B, 1.0));
        }
    }
    // Arcs near the ends of the cell can reach outside it. With a period of 8 a point at -0.2
    // moves to 7.8 but keeps its index, so curvePoints need not ascend; calculate sorts its edited
    // copy.
    for (ThreadPoint& p : curvePoints) {
        double& c = p.coordinate(axis);
        if (c < 0.0)
            c += period;
        else if (c >= period)
            c -= period;
    }
}

// Applies deletions, shifts and additions to a copy and leaves curvePoints alone. Deletions and
// shifts both use the index in curvePoints, so deleting a point does not move the shifts of those
// after it. A missing shift counts as zero.
std::vector<ThreadPoint> WeaveThread::editedPoints() const
{
    const auto shift = [](const std::vector<double>& v, std::size_t k) { return k < v.size() ? v[k] : 0.0; };
    std::vector<ThreadPoint> edited;
    for (std::size_t k = 0; k < curvePoints.size(); ++k) {
        const auto& del = pointEdits.deletedPoints;
        if (std::find(del.begin(), del.end(), std::uint32_t(k)) != del.end())
            continue;
        ThreadPoint p = curvePoints[k];
        p.x += shift(pointEdits.pointShiftX, k);
        p.y += shift(pointEdits.pointShiftY, k);
        p.z += shift(pointEdits.pointShiftZ, k);
        edited.push_back(p);
    }
    // An added point needs all three coordinates.
    const std::size_t added = std::min({pointEdits.addedPointsX.size(), pointEdits.addedPointsY.size(),
                                        pointEdits.addedPointsZ.size()});
    for (std::size_t m = 0; m < added; ++m) {
        ThreadPoint p;
        p.x = pointEdits.addedPointsX[m];
        p.y = pointEdits.addedPointsY[m];
        p.z = pointEdits.addedPointsZ[m];
        p.isControl = true;
        edited.push_back(p);
    }
    return edited;
}

// Returns 1 without any control point, 2 if the edited control points span a full period or more,
// and 0 otherwise. At a span of one period the last knot would coincide with the closing knot, and
// closePeriod would remove it.
int WeaveThread::editProblem() const
{
    bool any = false;
    double lo = 0.0, hi = 0.0;
    for (const ThreadPoint& p : editedPoints()) {
        if (!p.isControl)
            continue;
        const double c = p.coordinate(axis);
        lo = any ? std::min(lo, c) : c;
        hi = any ? std::max(hi, c) : c;
        any = true;
    }
    if (!any || controlPoints.empty())
        return 1;
    return hi - lo < period ? 0 : 2;
}

// Fits both curves from the present points and edits. On failure it returns false before touching
// either curve, so they keep their former state.
bool WeaveThread::calculate()
{
    for (std::vector<double>* v : {&pointEdits.pointShiftX, &pointEdits.pointShiftY, &pointEdits.pointShiftZ})
        if (v->size() < curvePoints.size())
            v->resize(curvePoints.size(), 0.0);
    std::vector<ThreadPoint> edited = editedPoints();
    const bool anyControl =
        std::any_of(edited.begin(), edited.end(), [](const ThreadPoint& p) { return p.isControl; });
    // Without a control point there is nothing to close the period with.
    if (edited.empty() || !anyControl || controlPoints.empty()) {
        logDebug("Not enough points to calculate the thread.\n");
        messageBoxWarning(nullptr, QStringLiteral("warning"), QStringLiteral("Not enough points to calculate the thread!"));
        return false;
    }
    // Stable: equal coordinates keep their order.
    std::stable_sort(edited.begin(), edited.end(), [this](const ThreadPoint& a, const ThreadPoint& b) {
        return a.coordinate(axis) < b.coordinate(axis);
    });
    std::vector<double> knots, values;
    for (const ThreadPoint& p : edited) {
        if (p.isControl)
            appendAscending(knots, values, p.coordinate(axis), p.z);
    }
    closePeriod(knots, values, period);
    heightCurve.setData(knots, values, true);
    heightCurve.computeCoefficients();

    // The lateral curve runs through all controlPoints, including those whose flag was cleared,
    // and takes no account of the edits. They are not sorted here, so a point out of order along
    // the thread is dropped.
    knots.clear();
    values.clear();
    for (const ThreadPoint& p : controlPoints)
        appendAscending(knots, values, p.coordinate(axis), p.coordinate(crossAxis));
    closePeriod(knots, values, period);
    lateralCurve.setData(knots, values, true);
    lateralCurve.computeCoefficients();
    return true;
}

// Gives the relative position of s between the two controlPoints around it, with the first point
// repeated one period later. For points at 1, 3 and 6 and a period of 8, s = 0.5 becomes 8.5 and
// gives (8.5 - 6) / (9 - 6) = 0.83. Only one period is added or taken off, so s should lie within
// the cell or close to it.
double WeaveThread::parameterAt(double s) const
{
    if (controlPoints.empty())
        return 0.0;
    std::vector<double> c;
    c.reserve(controlPoints.size() + 1);
    for (const ThreadPoint& p : controlPoints)
        c.push_back(p.coordinate(axis));
    c.push_back(c.front() + period);
    if (s < c.front())
        s += period;
    if (s >= c.back())
        s -= period;
    std::size_t i = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        // The strict comparison puts an s that falls on an inner point at the end of the interval
        // before it, with the result 1; on the first point the result is 0.
        if (c[k] < s)
            i = k;
    }
    if (i + 1 >= c.size())
        return 0.0;
    return (s - c[i]) / (c[i + 1] - c[i]);
}

// Samples the height at 50 even steps and widens the range by half the thread height on either
// side. The end of the period is left out, as the closed curve repeats its start there.
double WeaveThread::zRange(double& minZ, double& maxZ) const
{
    double lo = 0.0;
    double hi = 0.0;
    for (int k = 0; k < 50; ++k) {
        const double z = heightAt(k * period / 50.0);
        if (k == 0 || z < lo)
            lo = z;
        if (k == 0 || z > hi)
            hi = z;
    }
    minZ = lo - 0.5 * threadType.height;
    maxZ = hi + 0.5 * threadType.height;
    return minZ;
}

// An index out of range is only logged. The curve points and both curves stay as they are until
// prepareCurvePoints and calculate run again.
void WeaveThread::removePoint(std::size_t index)
{
    logDebug("remove thread point: index =%u, thread length = %u\n", unsigned(index), unsigned(controlPoints.size()));
    if (index < controlPoints.size())
        controlPoints.erase(controlPoints.begin() + std::ptrdiff_t(index));
}

std::vector<std::unique_ptr<GeneralFiberTAD>> WeaveThread::createObjects(double segmentLength, double voxelLength,
                                                                        QString& message, bool& ok)
{
    logDebug("create a thread.\n");
    ok = true;
    calculate();
    const double ratio = segmentLength > 0.0 ? period / segmentLength : 1.0;
    // Rounding up keeps every segment at or below the wanted length: a period of 10 and a length
    // of 0.3 give 34 segments. The cap comes before the conversion, since a huge ratio would not
    // fit an int.
    const int n = std::max(1, ratio < 1e6 ? static_cast<int>(std::ceil(ratio)) : 1000000);
    const double d = period / n;
    // The centre line and its relative positions at both ends of every
    // segment are the same for all filaments: sampled once.
    const std::size_t segments = static_cast<std::size_t>(n);
    std::vector<Vec3<double>> starts(segments), ends(segments);
    std::vector<double> startParameters(segments), endParameters(segments);
    for (int k = 0; k < n; ++k) {
        const double s0 = k * d;
        const double s1 = s0 + d;
        Vec3<double>& p0 = starts[std::size_t(k)];
        p0 = Vec3<double>(0.0, 0.0, heightAt(s0));
        p0[int(axis)] = s0;
        p0[int(crossAxis)] = lateralAt(s0);
        Vec3<double>& p1 = ends[std::size_t(k)];
        p1 = Vec3<double>(0.0, 0.0, heightAt(s1));
        p1[int(axis)] = s1;
        p1[int(crossAxis)] = lateralAt(s1);
        startParameters[std::size_t(k)] = parameterAt(s0);
        endParameters[std::size_t(k)] = parameterAt(s1);
    }

    // Filaments are prepared in order, as the random arrangement and its
    // draws need; what each leaves in the thread type is kept for its build.
    const int filaments = std::max(0, threadType.filamentNumber);
    const std::size_t count = static_cast<std::size_t>(filaments);
    std::vector<FilamentPlacement> placements(count);
    for (int f = 0; f < filaments; ++f) {
        message.clear();
        threadType.prepareFilament(f, period, voxelLength, f, message);
        placements[std::size_t(f)] = FilamentPlacement::of(threadType);
    }

    // The fibres themselves are independent: built side by side, each worker
    // on a copy of the thread type.
    std::vector<std::unique_ptr<GeneralFiberTAD>> fibres(count);
    // Chars rather than bools: the elements of a vector<bool> share bytes, and workers writing
    // neighbouring filaments would race.
    std::vector<char> aligned(count, 1);
    const int workers = std::clamp(getNumberOfThreads(), 1, std::max(1, filaments));
    RegionErrors errors;
#pragma omp parallel num_threads(workers)
    {
        // Declared inside the region, so each worker has its own. It is filled within errors.run,
        // so that an exception while copying the thread type cannot leave the region either.
        std::optional<ThreadType> own;
#pragma omp for schedule(dynamic, 4)
        for (int f = 0; f < filaments; ++f) {
            errors.run([&] {
                if (!own)
                    own.emplace(threadType);
                ThreadType& type = *own;
                placements[std::size_t(f)].applyTo(type);
                auto fibre = type.createFilamentFiber(axis == 1);
                for (std::size_t k = 0; k < segments; ++k) {
                    type.placeSegment(starts[k], ends[k], int(axis), int(crossAxis), broadening, startParameters[k],
                                      endParameters[k]);
                    type.addSegmentTo(*fibre);
                }
                bool fibreAligned = false;
                type.alignFiberEnds(*fibre, fibreAligned);
                aligned[std::size_t(f)] = fibreAligned ? 1 : 0;
                fibres[std::size_t(f)] = std::move(fibre);
            });
        }
    }
    // Must come before the results are read: after a failure some entries of fibres are still
    // null.
    errors.rethrow();
    // With no filaments the list is empty and ok is true.
    ok = std::all_of(aligned.begin(), aligned.end(), [](char a) { return a != 0; });
    // The thread type ends as a build in order leaves it: at the last
    // filament's last segment.
    if (filaments > 0) {
        placements.back().applyTo(threadType);
        threadType.placeSegment(starts.back(), ends.back(), int(axis), int(crossAxis), broadening,
                                startParameters.back(), endParameters.back());
    }
    return fibres;
}

}  // namespace tessaro
