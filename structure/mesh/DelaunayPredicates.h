#pragma once

#include "core/errors/Error.h"
#include "core/numerics/Point2.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tessaro {

// Plane predicates of the Delaunay triangulation. "Zero" means zero within the
// mesh tolerance (isZeroWithinTolerance), so coordinates are expected about 1
// in size, as the triangulation rescales its polygons.

// A polygon triangulation that found no way on: raised where the older code
// threw a bare integer.
class PolygonTriangulationError : public Error
{
public:
    using Error::Error;
};

// Intersection of the perpendicular bisectors of C-A and C-B; (-1, -1) when
// they are parallel.
Point2 circumcentre(const Point2& A, const Point2& B, const Point2& C);
// Barycentric test: points on A-B and A-C are inside, points on B-C outside.
bool pointInTriangle(const Point2& A, const Point2& B, const Point2& C, const Point2& P);
// Intersection of the lines P1-P2 and P3-P4; parallel set and (-1, -1) when
// they do not meet.
Point2 lineIntersection(const Point2& P1, const Point2& P2, const Point2& P3, const Point2& P4, bool& parallel);
// Positive shoelace area, no tolerance.
bool isCounterClockwise(const std::vector<Point2>& polygon);
// P strictly right of the directed line K to L.
bool isRightOf(const Point2& K, const Point2& L, const Point2& P);
// P on the segment A-B: the detour |A-P| + |B-P| - |A-B| is zero.
bool onSegment(const Point2& A, const Point2& B, const Point2& P);
// On the segment A-B but outside the triangle (A, B, C) by the barycentric test.
bool onEdgeOutside(const Point2& A, const Point2& B, const Point2& C, const Point2& P);
// Heron area zero (a NaN or negative radicand counts as zero).
bool isDegenerate(const Point2& A, const Point2& B, const Point2& C);
bool segmentsIntersect(const Point2& P1, const Point2& P2, const Point2& P3, const Point2& P4);

// Ear clipping of a simple polygon of vertex indices, either orientation: the
// triples cover it and use only its indices (clockwise ones; orient them
// afterwards). Throws PolygonTriangulationError when a whole turn finds no
// ear, which a simple polygon never gives.
std::vector<std::array<std::int32_t, 3>> earClipIndices(std::vector<std::int32_t> polygon,
                                                       const std::vector<Point2>& vertices);

}  // namespace tessaro
