// The ridge walk of IdentifyFibersCmd: label grid, steps, passes and the
// fibre chain built from the ridge points.
#include "modules/statistics/commands/IdentifyFibersCmd.h"

#include "app/core/TS.h"
#include "core/TSUtilityLib/Logger.h"
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "modules/statistics/distancemap/LocalMaxima.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG32.h"
#include "structure/grid/distancemap/NewDistanceMap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tessaro {

namespace {

// Label grid values of the walk.
constexpr unsigned kUnexamined = 0;
// Matches neither branch of the neighbour scan, so a walk cannot enter the pore.
constexpr unsigned kPoreLabel = 1;
// Set once a walk has looked at a voxel, which closes it to later steps.
constexpr unsigned kExamined = 2;
// Colours start above the three reserved labels, so one comparison tells a ridge or maximum from
// the rest.
constexpr unsigned kFirstColour = 3;
// Ridge points closer than this (voxels) to the last kept one are not kept.
constexpr double kRidgePointSpacing = 15.0;

double dotProduct(const Vec3<double>& a, const Vec3<double>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

// Must run before the label grid is made or a walk starts: the wrapping, the distances and the
// metre coordinates all use these values.
void IdentifyFibersCmd::setExtents(int nx, int ny, int nz, double h)
{
    m_nx = nx;
    m_ny = ny;
    m_nz = nz;
    m_h = h;
}

// Expects the inverted structure in memory. The list is appended to, not cleared, and its entries
// line up with xs, ys and zs.
std::unique_ptr<VG32> IdentifyFibersCmd::makeLabelGrid(std::vector<std::int32_t>& colourList) const
{
    auto labels = std::make_unique<VG32>(m_nx, m_ny, m_nz);
    const VG& vg = *TS::instance().getVG();
    for (int z = 0; z < m_nz; ++z)
        for (int y = 0; y < m_ny; ++y)
            for (int x = 0; x < m_nx; ++x)
                if (vg.get(x, y, z) != 0)
                    labels->set(x, y, z, kPoreLabel);
    // The third maximum, k = 2, gets colour 5. It keeps that colour when removals shift its index,
    // so later code must look it up in colours and not compute it from k.
    for (std::size_t k = 0; k < xs.size(); ++k) {
        const auto colour = static_cast<std::int32_t>(k + kFirstColour);
        labels->set(xs[k], ys[k], zs[k], static_cast<unsigned>(colour));
        colourList.push_back(colour);
    }
    return labels;
}

// On an axis of 100 voxels, going from 99 to 0 is a delta of -99 and counts as +1. Scaling to unit
// length lets the tie-break compare angles; otherwise diagonal steps would score higher just for
// being longer. Equal points give the zero vector.
Vec3<double> IdentifyFibersCmd::stepDirection(const Point& a, const Point& b) const
{
    Vec3<double> d;
    for (int i = 0; i < 3; ++i) {
        const int delta = b[std::size_t(i)] - a[std::size_t(i)];
        d[i] = std::abs(delta) <= 1 ? delta : (delta < -1 ? 1.0 : -1.0);
    }
    const double length = std::sqrt(dotProduct(d, d));
    if (length > 0.0)
        for (int i = 0; i < 3; ++i)
            d[i] /= length;
    return d;
}

// On an axis of 100 voxels, 98 and 3 are 95 apart, which is over 50 and so counts as 5.
double IdentifyFibersCmd::pointDistance(const Point& a, const Point& b) const
{
    const int extent[3] = {m_nx, m_ny, m_nz};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        int d = std::abs(b[std::size_t(i)] - a[std::size_t(i)]);
        if (d > extent[i] / 2)
            d = extent[i] - d;
        sum += double(d) * double(d);
    }
    return std::sqrt(sum);
}

// The first step of pass 0 marks the neighbours of the start as examined. Without reopening them,
// pass 1 would find nothing to step to and end at once.
void IdentifyFibersCmd::reopenStart(const Point& start, VG32& labels) const
{
    for (int x = start[0] - 1; x <= start[0] + 1; ++x)
        for (int y = start[1] - 1; y <= start[1] + 1; ++y)
            for (int z = start[2] - 1; z <= start[2] + 1; ++z) {
                int px = x, py = y, pz = z;
                wrapPeriodic(px, py, pz, periodic, m_nx, m_ny, m_nz);
                if (Point{px, py, pz} == start || !labels.contains(px, py, pz))
                    continue;
                // Coloured voxels stay as they are, so the first ridge voxel of pass 0 remains
                // closed and pass 1 has to leave by another side.
                if (labels.get(px, py, pz) == kExamined)
                    labels.set(px, py, pz, kUnexamined);
            }
}

// identify calls this after the last walk, so voxels examined for one fibre stay closed to the
// fibres after it.
void IdentifyFibersCmd::clearVisited(VG32& labels)
{
    unsigned* v = labels.data();
    std::replace(v, v + labels.size(), kExamined, kUnexamined);
}

// Must not run before the walks are done, since pore voxels would then look unexamined.
void IdentifyFibersCmd::clearPore(VG32& labels)
{
    unsigned* v = labels.data();
    std::replace(v, v + labels.size(), kPoreLabel, kUnexamined);
}

// Erases the same index from all four lists to keep them parallel. A colour that is no longer
// listed changes nothing, which happens when a walk meets the same foreign ridge twice.
void IdentifyFibersCmd::removeMaximum(std::int32_t colour)
{
    for (std::size_t i = 0; i < colours.size();) {
        if (colours[i] != colour) {
            ++i;
            continue;
        }
        // The index does not advance after an erase, because the next entry has moved into this
        // place.
        logDebug("delete local maximum %lu.\n", static_cast<unsigned long>(i));
        const auto at = static_cast<std::ptrdiff_t>(i);
        colours.erase(colours.begin() + at);
        xs.erase(xs.begin() + at);
        ys.erase(ys.begin() + at);
        zs.erase(zs.begin() + at);
    }
}

// Moves greedily to the neighbour deepest in the solid until the ridge ends. Each step gives its
// voxel the walk's own colour, which the scan ignores, so no voxel is stepped on twice and the
// loop must end.
void IdentifyFibersCmd::walkPass(int pass, const Point& s, std::int32_t colour,
                                 const NewDistanceMap<unsigned char>& map, std::int64_t threshold,
                                 unsigned int largest, VG32& labels, std::deque<Point>& points)
{
    Point current = s;
    Vec3<double> previous;
    if (pass == 1)
        reopenStart(s, labels);
    const auto ownColour = static_cast<unsigned>(colour);
    for (;;) {
        std::int64_t best = 0;
        unsigned count = 0;
        Point candidate = current;
        for (int x = current[0] - 1; x <= current[0] + 1; ++x)
            for (int y = current[1] - 1; y <= current[1] + 1; ++y)
                for (int z = current[2] - 1; z <= current[2] + 1; ++z) {
                    int px = x, py = y, pz = z;
                    wrapPeriodic(px, py, pz, periodic, m_nx, m_ny, m_nz);
                    const Point p{px, py, pz};
                    if (p == current || !labels.contains(px, py, pz))
                        continue;
                    const unsigned v = labels.get(px, py, pz);
                    if (v == kUnexamined) {
                        const std::int64_t g = map.get(px, py, pz);
                        if (g > best) {
                            best = g;
                            candidate = p;
                            count = 1;
                            logDebug("New max dist %ld!\n", static_cast<long>(g));
                        } else if (g == best) {
                            ++count;
                            logDebug("Same max distance %ld found for %u-time, ", static_cast<long>(g), count);
                            // Of equally deep neighbours the one that bends the path least wins.
                            // After a step along x, a neighbour along y scores 0 and one diagonal
                            // in x and y scores 0.71, so the diagonal is taken. Equal scores are
                            // settled by a coin toss.
                            const double kept = dotProduct(previous, stepDirection(current, candidate));
                            const double offered = dotProduct(previous, stepDirection(current, p));
                            if (offered > kept || (offered == kept && randomInt(0, 1) == 1)) {
                                candidate = p;
                                logDebug("take new voxel.\n");
                            } else {
                                logDebug("take old voxel.\n");
                            }
                        }
                        // Neighbours that lose are closed too, which keeps the walk from turning
                        // back to them later.
                        labels.set(px, py, pz, kExamined);
                    } else if (v >= kFirstColour && v != ownColour) {
                        // Another maximum or another fibre's ridge: the walk
                        // joins it, and that maximum seeds no fibre of its own.
                        logDebug("Found maximum %u at p = (%ld, %ld, %ld), ", v, long(px), long(py), long(pz));
                        // One more than the largest distance cannot be beaten by an unexamined
                        // neighbour later in the scan: with a largest value of 9, best becomes 10.
                        // A second foreign colour still replaces the candidate, and its maximum is
                        // removed as well.
                        count = 1;
                        best = std::int64_t(largest) + 1;
                        candidate = p;
                        removeMaximum(static_cast<std::int32_t>(v));
                    }
                }
        // No unexamined solid neighbour is left: the ridge ends here too,
        // which is the only end when the threshold is 0.
        if (count == 0 || best < threshold) {
            logDebug("No appropriate distance => ridge-end found!\n");
            break;
        }
        logDebug("Ridge-Point = (%lu, %lu, %lu):", static_cast<unsigned long>(candidate[0]),
                 static_cast<unsigned long>(candidate[1]), static_cast<unsigned long>(candidate[2]));
        logDebug("  Dist = %ld, Number of Voxels = %u.\n", static_cast<long>(best), count);
        // Every voxel stepped on is coloured, including those too close together to become points
        // of the chain.
        labels.set(candidate[0], candidate[1], candidate[2], ownColour);
        previous = stepDirection(current, candidate);
        logDebug("   dir = (%le,%le,%le).\n", previous.x, previous.y, previous.z);
        // Spacing is measured from the end that this pass grows, which for pass 1 is at first the
        // seed itself.
        const Point& reference = pass == 0 ? points.back() : points.front();
        const double spacing = pointDistance(reference, candidate);
        logDebug("Distance between the ridge-points: %le\n", spacing);
        // An offset of (9, 12, 0) is exactly 15 and is not kept, while (10, 12, 0) is 15.6 and is.
        if (spacing > kRidgePointSpacing) {
            if (pass == 0)
                points.push_back(candidate);
            else
                points.push_front(candidate);
        }
        current = candidate;
    }
    // The true end takes the place of the last kept point, which avoids a very short end segment:
    // s, a, b with end c becomes s, a, c. The seed is never dropped here, so after pass 0 the list
    // holds at least two points.
    if (pass == 0) {
        if (points.size() >= 2)
            points.pop_back();
        points.push_back(current);
    } else {
        // Pass 1 drops its front point only if two others remain. The finished list therefore has
        // at least three points, some of which may coincide.
        if (points.size() >= 3)
            points.pop_front();
        points.push_front(current);
    }
}

std::deque<IdentifyFibersCmd::Point> IdentifyFibersCmd::walk(std::size_t k, const NewDistanceMap<unsigned char>& map,
                                                             std::int64_t threshold, unsigned int largest,
                                                             VG32& labels)
{
    // Position and colour are copied because the passes may erase entries from these lists and
    // shift index k.
    const Point s{xs[k], ys[k], zs[k]};
    const std::int32_t colour = colours[k];
    logDebug("point = (%ld, %ld, %ld), with color %u\n", long(s[0]), long(s[1]), long(s[2]), unsigned(colour));
    std::deque<Point> points{s};
    walkPass(0, s, colour, map, threshold, largest, labels, points);
    walkPass(1, s, colour, map, threshold, largest, labels, points);
    return points;
}

// Turns the points into segments and empties the list. The tensor is added to, so the caller must
// start it at zero.
std::unique_ptr<CurvedFiberTAD> IdentifyFibersCmd::makeFiber(std::deque<Point>& points, double e,
                                                             std::array<double, 9>& tensor) const
{
    // This profile only stands in until fitRadius sets the trial radii.
    auto fibre = std::make_unique<CurvedFiberTAD>(0, 0, std::make_unique<CircularFiberProfile>(m_h));
    const double extent[3] = {double(m_nx), double(m_ny), double(m_nz)};
    // Offset in whole boxes, carried from pair to pair. With 100 voxels and h = 1, a step from 99
    // to 0 adds 100, so the segment runs from 99.5 to 100.5 and the next one starts there.
    double shift[3] = {0.0, 0.0, 0.0};
    // The test for empty keeps the unsigned subtraction from wrapping.
    const std::size_t pairs = points.empty() ? 0 : points.size() - 1;
    for (std::size_t i = 0; i < pairs; ++i) {
        const Point& p = points[i];
        const Point& q = points[i + 1];
        Vec3<double> a, b, u;
        for (int c = 0; c < 3; ++c)
            a[c] = (p[std::size_t(c)] + 0.5) * m_h + shift[c];
        // Consecutive points across a periodic face stay neighbours.
        for (int c = 0; c < 3; ++c) {
            const double d = (q[std::size_t(c)] - p[std::size_t(c)]) * m_h;
            const double box = extent[c] * m_h;
            if (d < -0.5 * box)
                shift[c] += box;
            else if (d > 0.5 * box)
                shift[c] -= box;
        }
        for (int c = 0; c < 3; ++c)
            b[c] = (q[std::size_t(c)] + 0.5) * m_h + shift[c];
        for (int c = 0; c < 3; ++c)
            u[c] = b[c] - a[c];
        // Zero for a repeated point (a pass that ended where it began).
        const double length = std::sqrt(dotProduct(u, u));
        if (length > 0.0)
            for (int c = 0; c < 3; ++c)
                u[c] /= length;
        // A list with a single pair would be lengthened at its start only. Lists from walk have at
        // least two pairs, so both branches are reached.
        if (i == 0) {
            for (int c = 0; c < 3; ++c)
                a[c] -= e * u[c];
        } else if (i + 1 == pairs) {
            for (int c = 0; c < 3; ++c)
                b[c] += e * u[c];
        }
        // Segments count equally whatever their length, and a zero direction adds nothing. For u =
        // (0.6, 0.8, 0) the xx, xy and yy entries grow by 0.36, 0.48 and 0.64.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                tensor[std::size_t(3 * r + c)] += u[r] * u[c];
        // The pair still counts as the first or last one for the extension,
        // but a segment without direction is no part of the fibre.
        if (length > 0.0)
            fibre->addSegment(a, b);
    }
    points.clear();
    return fibre;
}

}  // namespace tessaro
