/*
 * Grows a tree of straight tubes inside a lung shape given by formulas. Growth::run copies the
 * current branch into two daughters, cuts the region of each with the branch's dividing surface,
 * places them from a table close to the trachea or by sampled volume shares further out, then goes
 * on with daughter A while B waits on a stack. The share a branch's surface cuts off becomes its
 * ratio, which later sets the flow and diameter of its own daughters, so region volume steers the
 * tree. A daughter's depth, surfaces and box must be complete before it is placed, because the
 * region tests read them.
 */
#include "tools/generators/airway/AirwayGrowth.h"

#include "core/TSUtilityLib/Logger.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tessaro::airway {

namespace {

// The growth's own value of pi: every angle of the model is a multiple of it.
constexpr double kPi = 3.14159;
// Upper limit for the branching angles computed outside the table. It lies slightly below the true
// quarter turn because kPi is rounded down, so results of acos have to be capped with it
// explicitly.
constexpr double kHalfPi = kPi / 2.0;
constexpr std::size_t kMaxSegments = 60000;
constexpr std::size_t kMaxStack = 50;

Point operator+(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point operator-(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point operator*(double s, const Point& a) { return {s * a.x, s * a.y, s * a.z}; }
Point operator-(const Point& a) { return {-a.x, -a.y, -a.z}; }
double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The plane through point with the normal, positive side normal · x + o >= 0.
DividingSurface planeThrough(const Point& normal, const Point& point)
{
    DividingSurface s;
    s.n1 = normal;
    s.o1 = -dot(normal, point);
    return s;
}

// Angle and twist are stored in radians, while surface is still a bare factor that fixedDaughter
// multiplies by pi. The length is scaled by the daughter's own diameter, so it follows the flow
// split of the run.
struct FixedDaughter
{
    int id;
    double length; // over the daughter's diameter
    double angle;
    double surface; // multiple of pi
    double twist;
};

// The lookup in run takes the first row with a matching parent, so the order of the two rows for
// parent 0 matters.
struct FixedRow
{
    int parent;
    FixedDaughter a;
    FixedDaughter b;
};

// Angles and twists are two-decimal factors of the model's pi.
constexpr FixedRow kFixedRows[] = {
    {-1, {0, 1.8, 0.28 * kPi, 0.0, 0.12 * kPi}, {0, 4.0, 0.23 * kPi, 0.0, 0.0}},
    {0, {1, 2.0, 0.42 * kPi, 0.68, 0.1 * kPi}, {10, 2.7, 0.1 * kPi, 0.57, -0.2 * kPi}},
    {0, {21, 1.5, 0.35 * kPi, 0.55, 0.08 * kPi}, {22, 2.0, 0.28 * kPi, 0.8, -0.16 * kPi}},
    {1, {102, 2.0, 0.3 * kPi, 0.5, 0.0}, {13, 1.0, 0.3 * kPi, 0.6, -0.08 * kPi}},
    {2, {105, 3.0, 0.17 * kPi, 0.2, -0.05 * kPi}, {104, 1.5, 0.15 * kPi, 0.5, 0.0}},
    {3, {4, 1.0, 0.08 * kPi, 0.65, -0.1 * kPi}, {107, 3.0, 0.28 * kPi, 0.5, 0.0}},
    {4, {5, 1.5, 0.1 * kPi, 0.25, 0.03 * kPi}, {108, 2.0, 0.22 * kPi, 0.55, 0.0}},
    {5, {110, 2.7, 0.15 * kPi, 0.3, -0.1 * kPi}, {109, 3.3, 0.15 * kPi, 0.2, 0.05 * kPi}},
    {10, {11, 1.0, 0.1 * kPi, 0.85, -0.15 * kPi}, {2, 2.7, 0.35 * kPi, 0.65, 0.0}},
    {11, {3, 1.2, 0.07 * kPi, 0.6, -0.2 * kPi}, {106, 1.5, 0.43 * kPi, 0.7, 0.0}},
    {13, {103, 2.0, 0.22 * kPi, 0.3, -0.1 * kPi}, {101, 1.5, 0.25 * kPi, 0.8, 0.0}},
    {21, {206, 1.5, 0.4 * kPi, 0.65, 0.0}, {25, 2.0, 0.15 * kPi, 0.8, 0.08 * kPi}},
    {22, {23, 2.0, 0.2 * kPi, 0.6, 0.0}, {27, 3.3, 0.33 * kPi, 0.75, 0.12 * kPi}},
    {23, {203, 1.0, 0.23 * kPi, 0.7, 0.1 * kPi}, {201, 2.0, 0.27 * kPi, 0.5, 0.0}},
    {25, {208, 3.3, 0.22 * kPi, 0.1, 0.1 * kPi}, {26, 1.5, 0.14 * kPi, 0.8, -0.08 * kPi}},
    {26, {210, 2.2, 0.18 * kPi, 0.3, -0.04 * kPi}, {209, 4.0, 0.16 * kPi, 0.6, 0.04 * kPi}},
};

// Holds only references to the parameters and the segment list, so both must outlive it. The
// segment count is also read as state: it selects a table row, drives the progress output and ends
// the growth.
class Growth
{
public:
    Growth(const AirwayParameters& parameters, std::vector<Segment>& segments) : p(parameters), segs(segments) {}

    std::size_t run();

private:
    bool inRegion(const BranchRecord& b, const Point& x) const;
    // Share of the samples of b's box inside b's region for which positive
    // holds; Accuracy^3 samples, the upper faces left out.
    template <typename Positive>
    double sampled(const BranchRecord& b, Positive&& positive) const;
    // Share of b's region on the positive side of the surface.
    double share(const BranchRecord& b, const DividingSurface& s) const;
    // Share of b's region with (x - q) · m < 0.
    double shareBehind(const BranchRecord& b, const Point& q, const Point& m) const;
    void refineBox(BranchRecord& b) const;
    double formulaAngle(double s, double parentFlow) const;
    double balanceAngle(const BranchRecord& parent, const BranchRecord& x, bool isA) const;
    bool lookAheadLength(const BranchRecord& parent, const BranchRecord& x, double& length) const;
    bool insideLength(const BranchRecord& parent, const BranchRecord& x, double& length) const;
    void layAlong(const BranchRecord& parent, BranchRecord& x, bool isA, double angle, double length) const;
    void generalDaughter(const BranchRecord& parent, BranchRecord& x, bool isA) const;
    void fixedDaughter(const BranchRecord& parent, BranchRecord& x, bool isA, const FixedDaughter& row) const;
    void giveSurface(BranchRecord& x, const Point& normal, const Point& branchNormal, double twist) const;
    void record(const BranchRecord& b);
    void progress();

    const AirwayParameters& p;
    std::vector<Segment>& segs;
    // Last value reported, kept so that rounds adding only a few segments do not report it again.
    int lastProgress = 0;
};

// Walks the ancestors from the trachea down. Entry k pairs the tube of the branch at depth k+1
// with the surface that separated it from its sibling, so depth must count exactly the surfaces
// already entered.
bool Growth::inRegion(const BranchRecord& b, const Point& x) const
{
    if (!inLungDomain(x))
        return false;
    for (int k = 0; k < b.depth; ++k) {
        if (k < BranchRecord::maxTubes) {
            const AncestorTube& t = b.tubes[static_cast<std::size_t>(k)];
            const Point v = x - t.start;
            // With a the distance along the tube's axis, dot(v, v) - a * a is the squared distance
            // from the axis. Exclusion scales the squared radius: a value of 4 keeps points two
            // radii away. An empty tube has length 0 and excludes nothing, since no a is both
            // above and below 0.
            const double a = dot(v, t.direction);
            if (a > 0.0 && a < t.length && p.exclusion * 0.25 * t.diameter * t.diameter > dot(v, v) - a * a)
                return false;
        }
        if (!b.surfaces[static_cast<std::size_t>(k)].satisfies(x))
            return false;
    }
    return true;
}

} // namespace

// An unset second plane has a zero normal and offset, which gives 0 >= 0 and holds everywhere. In
// mode 0 the test therefore reduces to the first plane, but mode -1 needs a real second plane or
// it accepts every point.
bool DividingSurface::satisfies(const Point& q) const
{
    const bool first = dot(n1, q) + o1 >= 0.0;
    const bool second = dot(n2, q) + o2 >= 0.0;
    return mode == -1 ? (first || second) : (first && second);
}

// The complement of "both planes" is "either negated plane", so the mode changes sign with the
// normals; mode 0 stays 0 and remains a single plane. Points exactly on a single plane satisfy
// both the surface and its flip.
DividingSurface DividingSurface::flipped() const
{
    DividingSurface f;
    f.n1 = -n1;
    f.o1 = -o1;
    f.n2 = -n2;
    f.o2 = -o2;
    f.mode = -mode;
    return f;
}

// With a minimum of 0.05 the first pass accepts shares between 0.1 and 0.9, and the second those
// between 0.05 and 0.95. The first pass stores its estimates, so the second costs no further
// sampling. Both limits are strict, so a share of 0, as an empty region gives, fails for any
// minimum of 0 or more.
int chooseDividingPlane(double minimum, const std::function<double(int)>& share)
{
    std::array<double, 21> shares{};
    const auto within = [](double s, double limit) { return limit < s && s < 1.0 - limit; };
    for (std::size_t i = 0; i < shares.size(); ++i) {
        shares[i] = share(static_cast<int>(i));
        if (within(shares[i], 2.0 * minimum))
            return static_cast<int>(i);
    }
    for (std::size_t i = 0; i < shares.size(); ++i) {
        if (within(shares[i], minimum))
            return static_cast<int>(i);
    }
    return -1;
}

// Cuts the shape down by one inequality after another. The tests are written as negated conditions
// so that a NaN coordinate counts as outside.
bool inLungDomain(const Point& q)
{
    const double x = q.x;
    const double y = q.y;
    const double z = q.z;
    // The outer wall widens downwards from z = 0. At the floor z = -34.5 it requires e < 241.3, so
    // |x| stays below about 15.53 and |y| below about 10.36, just within the box that run starts
    // from.
    const double e = 2.25 * y * y + x * x;
    if (!(2.0 * e * e + 15.0 * 15.0 * 15.0 * z < 0.0))
        return false;
    // Removes the slab |x| <= 1.5, which leaves two separate halves.
    if (!(x * x > 2.25))
        return false;
    if (!(z > -34.5))
        return false;
    if (x * x < 24.975 && !(-y > 9.0 * std::cos(x * 6.28318 * 0.06667) - 10.5))
        return false;
    // The underside is a dome: at its axis points must lie above z = -25.5, and the limit drops
    // further with distance from that axis.
    const double xa = x + 1.7999999999999998;
    const double ya = y + 2.25;
    if (!(15.0 * (z + 25.5) + 0.4 * xa * xa + 0.676 * ya * ya > 0.0))
        return false;
    // Cuts out an ellipsoid around (1.95, -4.8, -24) with half axes of about 5.1 in x, 6 in y and
    // 15 in z.
    const double xb = x - 1.9500000000000002;
    const double yb = y + 4.8;
    if (!(8.65 * xb * xb + (z + 24.0) * (z + 24.0) + 6.25 * yb * yb > 225.0))
        return false;
    const double xc = x - 1.5;
    const double yc = y - 1.5;
    if (!((z + 6.75) * (z + 6.75) + xc * xc + yc * yc >= 2.25))
        return false;
    // Below z = -6.75, the centre height of the sphere just tested, the cut continues as a
    // vertical cylinder of the same radius 1.5, so together they form a column with a rounded top.
    if (z + 15.0 <= 8.25 && !(xc * xc + yc * yc >= 2.25))
        return false;
    return true;
}

namespace {

// --- the growth ---

template <typename Positive>
double Growth::sampled(const BranchRecord& b, Positive&& positive) const
{
    // The cost grows with the cube of this: an accuracy of 10 tests 1000 points, and each test
    // walks all ancestors.
    const int n = p.accuracy;
    if (n <= 0)
        return 0.0;
    const RegionBox& box = b.box;
    std::int64_t passing = 0;
    std::int64_t hits = 0;
    for (int i = 0; i < n; ++i) {
        const double x = box.x0 + i * (box.x1 - box.x0) / n;
        for (int j = 0; j < n; ++j) {
            const double y = box.y0 + j * (box.y1 - box.y0) / n;
            for (int k = 0; k < n; ++k) {
                const Point q{x, y, box.z0 + k * (box.z1 - box.z0) / n};
                if (!inRegion(b, q))
                    continue;
                ++passing;
                if (positive(q))
                    ++hits;
            }
        }
    }
    // The share is relative to the samples inside the region, not to the box, so a loose box costs
    // precision but does not bias the ratio by its empty part. A region missed by all samples
    // yields 0.
    return passing == 0 ? 0.0 : static_cast<double>(hits) / static_cast<double>(passing);
}

double Growth::share(const BranchRecord& b, const DividingSurface& s) const
{
    return sampled(b, [&s](const Point& q) { return s.satisfies(q); });
}

double Growth::shareBehind(const BranchRecord& b, const Point& q0, const Point& m) const
{
    return sampled(b, [&](const Point& q) { return dot(q - q0, m) < 0.0; });
}

// Tightens the inherited box so that the fixed number of samples falls more densely on a shrinking
// region. Depth and the newest surface must be set before the call. If no inner grid point hits
// the region, the old box stays.
void Growth::refineBox(BranchRecord& b) const
{
    const RegionBox old = b.box;
    const double ex = 0.1 * (old.x1 - old.x0);
    const double ey = 0.1 * (old.y1 - old.y0);
    const double ez = 0.1 * (old.z1 - old.z0);
    int lo[3] = {10, 10, 10};
    int hi[3] = {0, 0, 0};
    bool any = false;
    for (int i = 1; i <= 9; ++i) {
        for (int j = 1; j <= 9; ++j) {
            for (int k = 1; k <= 9; ++k) {
                if (!inRegion(b, {old.x0 + i * ex, old.y0 + j * ey, old.z0 + k * ez}))
                    continue;
                any = true;
                const int c[3] = {i, j, k};
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], c[a]);
                    hi[a] = std::max(hi[a], c[a]);
                }
            }
        }
    }
    if (!any)
        return;
    // One grid step is added on each side of the hits, because the border lies somewhere between a
    // hit and the next miss. Hits from i = 3 to 5 give 0.2 to 0.6 of the old width. Since indices
    // run from 1 to 9, the new box cannot exceed the old one.
    b.box = {old.x0 + (lo[0] - 1) * ex, old.x0 + (hi[0] + 1) * ex, old.y0 + (lo[1] - 1) * ey,
             old.y0 + (hi[1] + 1) * ey, old.z0 + (lo[2] - 1) * ez, old.z0 + (hi[2] + 1) * ez};
}

double Growth::formulaAngle(double s, double parentFlow) const
{
    const double n = p.exponent;
    if (n <= 0.0)
        return 0.0;
    if (s == 0.0)
        return kHalfPi;
    const double l = std::log(1.0 / parentFlow);
    // The exponent is raised only once the parent flow is down to about 0.037, where the logarithm
    // reaches 3.3. The factor is 1 at that point, so the angle does not jump.
    const double ne = l < 3.3 ? n : n * l / 3.3;
    const double c = (1.0 - std::pow(1.0 - s, 4.0 / ne) + std::pow(s, 4.0 / ne)) / (2.0 * std::pow(s, 2.0 / ne));
    // Rounding can carry the cosine a hair beyond 1.
    return std::min(std::acos(std::clamp(c, -1.0, 1.0)), kHalfPi);
}

// Looks for the direction that has about half of the daughter's region on either side. A plane
// through the branching point is turned in steps of 9 degrees until the share behind it crosses a
// limit near one half.
double Growth::balanceAngle(const BranchRecord& parent, const BranchRecord& x, bool isA) const
{
    const Point& u = parent.direction;
    const Point& m = parent.normal;
    const Point& branch = parent.end;
    // The plane's normal tilts away from the daughter's own side. That way the plane turned by t
    // contains the daughter direction at a quarter turn minus t, which is the angle returned when
    // less than half lies behind.
    const Point side = isA ? cross(m, u) : cross(u, m);
    const auto turned = [&](int k) {
        const double t = 0.05 * k * kPi;
        return std::cos(t) * u + std::sin(t) * side;
    };
    const double h0 = shareBehind(x, branch, u);
    if (h0 > 0.45 && h0 < 0.55)
        return kHalfPi;
    if (h0 >= 0.55) {
        if (isA)
            return 0.55 * kPi;
        for (int k = 1; k <= 9; ++k) {
            if (shareBehind(x, branch, turned(k)) < 0.55)
                return 0.05 * k * kPi;
        }
        return 0.45 * kPi;
    }
    // A crossing at k = 3 gives 0.5 - 0.15 = 0.35 pi, or 63 degrees. An unsampled region has share
    // 0, never crosses, and ends with the smallest angle.
    for (int k = 1; k <= 9; ++k) {
        if (shareBehind(x, branch, turned(k)) > 0.45)
            return kHalfPi - 0.05 * k * kPi;
    }
    return 0.05 * kPi;
}

// Seeks a length whose end lies inside the region but close to its far border: the end and the
// point at leftLength times it must be inside, the one at rightLength times it outside. The
// daughter's direction must already be set.
bool Growth::lookAheadLength(const BranchRecord& parent, const BranchRecord& x, double& length) const
{
    const Point& s = parent.end;
    for (int i = 0; i <= 21; ++i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        // Tries alternate around childLength with growing distance: for 3.0 they are 3.0, 2.85,
        // 3.3, 2.55, 3.6 diameters and so on. The floor of one parent radius below also catches
        // values that turn negative.
        double l = (p.childLength + 0.15 * i * sign) * x.diameter;
        l = std::max(l, parent.diameter / 2.0);
        if (inRegion(x, s + l * x.direction) && inRegion(x, s + (l * p.leftLength) * x.direction) &&
            !inRegion(x, s + (l * p.rightLength) * x.direction)) {
            length = l;
            return true;
        }
    }
    return false;
}

// The weaker search, used when the angle is pulled far from the formula: it only asks that the end
// be inside. It tries 13 lengths from 1.0 to 2.5 times the larger of the daughter's diameter and
// the parent's radius, and takes the shortest that fits.
bool Growth::insideLength(const BranchRecord& parent, const BranchRecord& x, double& length) const
{
    const Point& s = parent.end;
    const double l0 = std::max(x.diameter, parent.diameter / 2.0);
    for (int k = 0; k <= 12; ++k) {
        const double l = (1.0 + 0.125 * k) * l0;
        if (inRegion(x, s + l * x.direction)) {
            length = l;
            return true;
        }
    }
    return false;
}

// Direction from the parent's, turned by angle in the branching plane (A
// and B to opposite sides), and the end point at length.
void Growth::layAlong(const BranchRecord& parent, BranchRecord& x, bool isA, double angle, double length) const
{
    // The parent's direction and normal are perpendicular unit vectors, so the result is a unit
    // vector too, and the normal stays perpendicular to it. The later constructions of planes rely
    // on both.
    const Point side = cross(parent.direction, parent.normal);
    x.direction = std::cos(angle) * parent.direction + (isA ? std::sin(angle) : -std::sin(angle)) * side;
    x.start = parent.end;
    x.end = x.start + length * x.direction;
}

// Completes a daughter that can branch again. Start, end and direction must have been laid before,
// and depth must be below maxSurfaces because it is the index written. The measured ratio feeds
// the next split, and status 0 lets run continue from here.
void Growth::giveSurface(BranchRecord& x, const Point& normal, const Point& branchNormal, double twist) const
{
    DividingSurface s = planeThrough(normal, x.start);
    x.normal = branchNormal;
    if (twist != 0.0) {
        // The second plane passes through the end of the tube and is tilted by the twist, so the
        // two planes meet in a line there and the surface bends at the branching point. The sign
        // of the twist chooses whether the positive side needs both planes or either.
        const Point n2 = std::cos(twist) * normal + std::sin(twist) * x.direction;
        s.n2 = n2;
        s.o2 = -dot(n2, x.end);
        s.mode = twist > 0.0 ? 1 : -1;
    }
    x.surfaces[static_cast<std::size_t>(x.depth)] = s;
    x.ratio = share(x, s);
    x.status = 0;
}

// Places a daughter by calculation. Status starts at -1 and only giveSurface clears it, so each
// early return leaves an end branch that is still recorded.
void Growth::generalDaughter(const BranchRecord& parent, BranchRecord& x, bool isA) const
{
    const double s = isA ? parent.ratio : 1.0 - parent.ratio;
    const double formula = formulaAngle(s, parent.flow);
    x.status = -1;
    if (x.flow <= p.threshold) {
        // An end branch takes the plain formula angle without a volume estimate. If its end leaves
        // the lungs, it shrinks to zero length but keeps its place in the list.
        layAlong(parent, x, isA, formula, x.diameter * p.childLength);
        if (!inLungDomain(x.end))
            x.end = x.start;
        return;
    }
    const double balance = balanceAngle(parent, x, isA);
    const double mean = (formula + balance) / 2.0;
    // When balance exceeds the mean by more than 22.5 degrees, or is itself above 72 degrees, the
    // look-ahead is replaced by the weaker inside test.
    const bool deviating = mean < balance - kPi / 8.0 || balance > 0.4 * kPi;
    double angle = std::min(mean, kHalfPi);
    // Length 0 is only provisional; the call sets the direction that both length searches read.
    layAlong(parent, x, isA, angle, 0.0);
    double length = 0.0;
    bool found = deviating ? insideLength(parent, x, length) : lookAheadLength(parent, x, length);
    if (!found) {
        // Turns towards the balance angle in steps of 4.5 degrees, at most eight, trying a stub of
        // one parent radius each time. Leaving the range from 0 to a quarter turn ends the search.
        const double stepAngle = (balance < mean ? -1.0 : 1.0) * 0.025 * kPi;
        for (int k = 0; k < 8 && !found; ++k) {
            angle += stepAngle;
            if (angle < 0.0 || angle > kHalfPi)
                break;
            layAlong(parent, x, isA, angle, parent.diameter / 2.0);
            if (inRegion(x, x.end)) {
                found = true;
                length = parent.diameter / 2.0;
            }
        }
    }
    if (!found) {
        layAlong(parent, x, isA, std::min(mean, kHalfPi), parent.diameter);
        if (!inLungDomain(x.end))
            x.end = x.start;
        return;
    }
    layAlong(parent, x, isA, angle, length);
    // A region that holds all its surfaces has no room for one more.
    if (x.depth >= BranchRecord::maxSurfaces)
        return;

    // The first candidate plane through the daughter's axis that splits its
    // region well enough.
    const Point& m = parent.normal;
    const Point side = cross(x.direction, m);
    const auto candidateV = [&](int i) {
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        // The angles fan out from 90 degrees: 94.5, 81, 103.5, 72 and so on, down to 0 for i = 20.
        // The first candidate sets the next branching plane perpendicular to this one, and turns
        // away from that are accepted only when the earlier splits fail.
        const double phi = (0.5 - 0.025 * i * sign) * kPi;
        return std::cos(phi) * m + std::sin(phi) * side;
    };
    const int chosen = chooseDividingPlane(p.minimum, [&](int i) {
        return share(x, planeThrough(cross(x.direction, candidateV(i)), x.start));
    });
    if (chosen < 0)
        return;
    const Point chosenV = candidateV(chosen);
    const Point chosenNormal = cross(x.direction, chosenV);
    const double first = share(x, planeThrough(chosenNormal, x.start));
    const double t1 = formulaAngle(first, x.flow);
    const double t2 = formulaAngle(1.0 - first, x.flow);
    // Half the difference of the angles expected for the two future daughters. For shares 0.2 and
    // 0.8 with exponent 3 it is (56.8 - 19.4) / 2 = 18.7 degrees and is kept; below 14.4 degrees
    // the surface stays a single plane, and an even split gives 0.
    double w = std::clamp((t1 - t2) / 2.0, -kPi / 4.0, kPi / 4.0);
    if (std::fabs(w) < 0.08 * kPi)
        w = 0.0;
    giveSurface(x, chosenNormal, chosenV, w);
}

// Uses the table in place of the searches, without testing the region or the flow threshold. The
// surface factor is the same angle phi that generalDaughter scans, and giveSurface always leaves
// the daughter able to branch.
void Growth::fixedDaughter(const BranchRecord& parent, BranchRecord& x, bool isA, const FixedDaughter& row) const
{
    x.id = row.id;
    layAlong(parent, x, isA, row.angle, row.length * x.diameter);
    const Point& m = parent.normal;
    const double phi = row.surface * kPi;
    const Point v = std::cos(phi) * m + std::sin(phi) * cross(x.direction, m);
    giveSurface(x, cross(x.direction, v), v, row.twist);
    if (parent.id == -1 && !isA) {
        // The trachea's second daughter divides along a fixed plane.
        const Point n{0.0, std::sqrt(0.75), -0.5};
        DividingSurface s;
        s.n1 = n;
        s.o1 = -dot(n, x.end) - 0.08;
        x.surfaces[static_cast<std::size_t>(x.depth)] = s;
        x.normal = {0.0, -std::sqrt(0.67098304), -0.5736};
        x.ratio = share(x, s);
    }
}

void Growth::record(const BranchRecord& b)
{
    segs.push_back({b.start, b.end, b.diameter, b.depth});
}

// One step per 15 segments, so 100 is reached at 1500 segments and later growth is silent.
void Growth::progress()
{
    const int value = static_cast<int>(segs.size() / 15);
    if (value > lastProgress && value <= 100) {
        lastProgress = value;
        logProgress(value, 0.0, 0.0);
    }
}

// Each round expands one branch, records A at once and B only when it is popped, which gives the
// depth-first order. It ends when no pending branch can divide or a limit is reached.
std::size_t Growth::run()
{
    segs.clear();
    const double trachea = 1.7999999999999998;
    segs.push_back({{0.0, -1.35, 0.0}, {0.0, 0.0, -9.3}, trachea});
    logProgress(0, 0.0, 0.0);

    // Makes the direction below a unit vector and the normal perpendicular to it.
    const double across = std::sqrt(1.0 - 0.9903 * 0.9903);
    BranchRecord current;
    current.id = -1;
    current.ratio = 0.52;
    current.flow = 20.0;
    current.diameter = trachea;
    current.start = {0.0, -1.35, 0.0};
    current.end = {0.0, 0.0, -9.3};
    current.direction = {0.0, across, -0.9903};
    current.normal = {0.0, -0.9903, -across};
    // Daughter A gets the half with x <= 0; B gets x >= 0 through the flipped surface.
    current.surfaces[0].n1 = {-1.0, 0.0, 0.0};
    current.box = {-15.75, 15.75, -10.799999999999999, 10.799999999999999, -34.5, 0.0};

    std::vector<BranchRecord> stack;
    stack.reserve(kMaxStack);
    for (;;) {
        const int d = current.depth;
        const double r = current.ratio;
        BranchRecord a = current;
        BranchRecord b = current;
        // With exponent 3 the trachea's ratio of 0.52 gives flows of 10.4 and 9.6 and diameters of
        // about 1.447 and 1.409. The shares add up to 1, so flow is conserved.
        a.flow = r * current.flow;
        b.flow = (1.0 - r) * current.flow;
        a.diameter = current.diameter * std::pow(r, 1.0 / p.exponent);
        b.diameter = current.diameter * std::pow(1.0 - r, 1.0 / p.exponent);
        b.surfaces[static_cast<std::size_t>(d)] = current.surfaces[static_cast<std::size_t>(d)].flipped();
        for (BranchRecord* x : {&a, &b}) {
            // Raising the depth activates the surface at index d for the region tests, so it has
            // to precede refineBox.
            x->depth = d + 1;
            if (d < BranchRecord::maxTubes)
                x->tubes[static_cast<std::size_t>(d)] = {};
            refineBox(*x);
        }
        if (current.id < 27) {
            const FixedRow* row = nullptr;
            // Both daughters of the trachea have id 0 and are told apart by the segment count: it
            // is 2 while A is expanded, just after the trachea and A were recorded, and larger
            // once B is popped.
            for (const FixedRow& candidate : kFixedRows) {
                if (candidate.parent != current.id)
                    continue;
                // The trachea's first daughter takes the first row of id 0.
                if (current.id == 0 && candidate.a.id == 1 && segs.size() != 2)
                    continue;
                row = &candidate;
                break;
            }
            if (row) {
                fixedDaughter(current, a, true, row->a);
                fixedDaughter(current, b, false, row->b);
            } else {
                generalDaughter(current, a, true);
                generalDaughter(current, b, false);
            }
        } else {
            // Of the table's daughters below 100 only 27 has no row; its daughters become 205 and
            // 204. Higher ids pass unchanged to the whole subtree.
            const int id = current.id == 27 ? 205 : current.id;
            a.id = id;
            b.id = current.id == 27 ? 204 : current.id;
            generalDaughter(current, a, true);
            generalDaughter(current, b, false);
        }

        // The tube is entered after placement, when its direction and length are known. The
        // daughter's own volume estimates thus ignore it, while its descendants keep clear of it.
        // Beyond depth 20 no further tubes are entered.
        for (BranchRecord* x : {&a, &b}) {
            if (d < BranchRecord::maxTubes) {
                const Point axis = x->end - x->start;
                x->tubes[static_cast<std::size_t>(d)] = {x->start, x->direction, std::sqrt(dot(axis, axis)),
                                                         x->diameter};
            }
        }
        record(a);
        if (segs.size() >= kMaxSegments)
            break;
        if (stack.size() >= kMaxStack) {
            std::printf("\nStack full!!");
            std::fflush(stdout);
            segs.pop_back();
            break;
        }
        stack.push_back(b);
        bool next = false;
        if (a.status >= 0) {
            current = a;
            next = true;
        } else {
            // Pops the deepest waiting B first. Those that end are only recorded, and the first
            // that can divide becomes the next branch.
            while (!stack.empty() && segs.size() < kMaxSegments) {
                BranchRecord popped = stack.back();
                stack.pop_back();
                record(popped);
                if (popped.status >= 0) {
                    current = popped;
                    next = true;
                    break;
                }
            }
        }
        progress();
        if (!next || segs.size() >= kMaxSegments)
            break;
    }
    return segs.size();
}

} // namespace

std::size_t growAirways(const AirwayParameters& parameters, std::vector<Segment>& segments)
{
    Growth growth(parameters, segments);
    return growth.run();
}

} // namespace tessaro::airway
