/*
 * Decides the sidedness, containment and crossing questions of a plane triangulation and cuts
 * simple polygons into triangles. Intersections and circumcentres go through homogeneous
 * coordinates, while the turn and side tests rest on the sign of a shoelace area. Parallelism,
 * distances, areas and segment crossings are judged with the mesh tolerance, but
 * isCounterClockwise, isRightOf and pointInTriangle compare exactly. Ear clipping uses only those
 * exact tests.
 */
#include "structure/mesh/DelaunayPredicates.h"

#include "structure/mesh/MeshTolerance.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

struct H3
{
    double x, y, w;
};

// Works both ways round: two points give the line through them, and two lines give the point where
// they meet.
H3 crossH(const H3& a, const H3& b)
{
    return {a.y * b.w - a.w * b.y, a.w * b.x - a.x * b.w, a.x * b.y - a.y * b.x};
}

H3 lineThrough(const Point2& a, const Point2& b)
{
    return crossH({a.x, a.y, 1.0}, {b.x, b.y, 1.0});
}

double distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// 0 for a cross product that is zero, else its sign.
int orientation(const Point2& a, const Point2& b, const Point2& p)
{
    const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (isZeroWithinTolerance(c))
        return 0;
    return c > 0 ? 1 : -1;
}

bool withinRanges(const Point2& a, const Point2& b, const Point2& p)
{
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) && p.y >= std::min(a.y, b.y) &&
           p.y <= std::max(a.y, b.y);
}

}  // namespace

Point2 lineIntersection(const Point2& P1, const Point2& P2, const Point2& P3, const Point2& P4, bool& parallel)
{
    // The x axis gives the line (0, 1, 0) and the vertical through x = 2 gives (-1, 0, 2); their
    // product (2, 0, 1) is the point (2, 0).
    const H3 x = crossH(lineThrough(P1, P2), lineThrough(P3, P4));
    // w is the cross product of the two direction vectors, so it shrinks with short segments as
    // well as with small angles. The flag has to be read, since (-1, -1) can also be a real
    // intersection.
    parallel = isZeroWithinTolerance(x.w);
    if (parallel)
        return {-1.0, -1.0};
    return {x.x / x.w, x.y / x.w};
}

Point2 circumcentre(const Point2& A, const Point2& B, const Point2& C)
{
    const Point2 m1{(C.x + A.x) / 2, (C.y + A.y) / 2};
    // A-C turned by a right angle, the direction of the bisector. For A (2, 0), B (0, 2), C (0, 0)
    // the bisectors run through (1, 0) and (0, 1) and meet in (1, 1). Collinear corners make them
    // parallel.
    const Point2 d1{A.y - C.y, -(A.x - C.x)};
    const Point2 m2{(C.x + B.x) / 2, (C.y + B.y) / 2};
    const Point2 d2{B.y - C.y, -(B.x - C.x)};
    bool parallel = false;
    const Point2 c = lineIntersection(m1, {m1.x + d1.x, m1.y + d1.y}, m2, {m2.x + d2.x, m2.y + d2.y}, parallel);
    return parallel ? Point2{-1.0, -1.0} : c;
}

bool pointInTriangle(const Point2& A, const Point2& B, const Point2& C, const Point2& P)
{
    const double e0x = B.x - A.x, e0y = B.y - A.y;
    const double e1x = C.x - A.x, e1y = C.y - A.y;
    const double e2x = P.x - A.x, e2y = P.y - A.y;
    const double d00 = e0x * e0x + e0y * e0y, d01 = e0x * e1x + e0y * e1y, d02 = e0x * e2x + e0y * e2y;
    const double d11 = e1x * e1x + e1y * e1y, d12 = e1x * e2x + e1y * e2y;
    // For a determinant of exactly zero, u and v become infinite or NaN and the last test fails,
    // so a flat triangle contains nothing. Otherwise u is the share along A-B and v the share
    // along A-C.
    const double inv = 1.0 / (d00 * d11 - d01 * d01);
    const double v = (d00 * d12 - d01 * d02) * inv;
    const double u = (d11 * d02 - d01 * d12) * inv;
    return v >= 0 && u >= 0 && u + v < 1;
}

bool isCounterClockwise(const std::vector<Point2>& polygon)
{
    if (polygon.empty())
        return false;
    double sum = 0.0;
    const Point2* previous = &polygon.back();
    for (const Point2& current : polygon) {
        sum += previous->x * current.y - previous->y * current.x;
        previous = &current;
    }
    return sum / 2 > 0;
}

bool isRightOf(const Point2& K, const Point2& L, const Point2& P)
{
    // With K (0, 0), L (1, 0) and P (0, -1) the turn K, P, L is counter-clockwise, so P is on the
    // right. A point on the line gives area 0 and false.
    return isCounterClockwise({K, P, L});
}

bool onSegment(const Point2& A, const Point2& B, const Point2& P)
{
    // The detour grows with the square of a sideways offset: 0.01 beside the middle of a unit
    // segment adds only about 0.0002. Past an end it grows by twice the overshoot.
    return isZeroWithinTolerance(distance(A, P) + distance(B, P) - distance(A, B));
}

bool onEdgeOutside(const Point2& A, const Point2& B, const Point2& C, const Point2& P)
{
    return onSegment(A, B, P) && !pointInTriangle(A, B, C, P);
}

bool isDegenerate(const Point2& A, const Point2& B, const Point2& C)
{
    const double a = distance(B, C), b = distance(A, C), c = distance(A, B);
    const double s = (a + b + c) / 2;
    const double radicand = s * (s - a) * (s - b) * (s - c);
    // Rounding can push the radicand of a thin triangle below zero, where the root would be NaN.
    const double area = radicand > 0 ? std::sqrt(radicand) : 0.0;
    return isZeroWithinTolerance(area);
}

bool segmentsIntersect(const Point2& P1, const Point2& P2, const Point2& P3, const Point2& P4)
{
    const int o1 = orientation(P1, P2, P3), o2 = orientation(P1, P2, P4);
    const int o3 = orientation(P3, P4, P1), o4 = orientation(P3, P4, P2);
    if (o1 != o2 && o3 != o4)
        return true;
    // Collinear segments have four zeros and are decided here: (0, 0)-(2, 0) and (1, 0)-(3, 0)
    // overlap because (1, 0) lies in the first one's ranges. The box test suffices only because
    // the orientation is already zero.
    return (o1 == 0 && withinRanges(P1, P2, P3)) || (o2 == 0 && withinRanges(P1, P2, P4)) ||
           (o3 == 0 && withinRanges(P3, P4, P1)) || (o4 == 0 && withinRanges(P3, P4, P2));
}

std::vector<std::array<std::int32_t, 3>> earClipIndices(std::vector<std::int32_t> polygon,
                                                       const std::vector<Point2>& vertices)
{
    const auto at = [&vertices](std::int32_t i) { return vertices[static_cast<std::size_t>(i)]; };
    std::vector<Point2> points;
    for (std::int32_t i : polygon)
        points.push_back(at(i));
    // Work clockwise: an ear is then a corner that does not turn counter-clockwise.
    if (isCounterClockwise(points))
        std::reverse(polygon.begin(), polygon.end());

    std::vector<std::array<std::int32_t, 3>> triples;
    std::size_t rejected = 0;
    while (polygon.size() > 3) {
        const std::size_t n = polygon.size();
        const std::int32_t last = polygon[n - 1], first = polygon[0], second = polygon[1];
        // A straight corner passes as well, since its area is not positive.
        bool ear = !isCounterClockwise({at(last), at(first), at(second)});
        // last leads the triangle so that a corner lying on the new diagonal last-second counts as
        // inside and blocks the cut.
        for (std::size_t k = 2; ear && k + 1 < n; ++k)
            if (pointInTriangle(at(last), at(first), at(second), at(polygon[k])))
                ear = false;
        if (!ear) {
            if (++rejected >= n)
                throw PolygonTriangulationError("ear clipping found no ear in a whole turn of the polygon");
            std::rotate(polygon.begin(), polygon.begin() + 1, polygon.end());
            continue;
        }
        // A cut changes the two neighbouring corners, so corners rejected before may now be ears
        // and the count starts again.
        rejected = 0;
        triples.push_back({last, first, second});
        polygon.erase(polygon.begin());
    }
    // The corners left over lead, then the ears in the order they were cut.
    if (polygon.size() == 3)
        triples.insert(triples.begin(), {polygon[0], polygon[1], polygon[2]});
    return triples;
}

}  // namespace tessaro
