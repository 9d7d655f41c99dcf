#pragma once

#include "structure/mesh/DelaunayPredicates.h"
#include "structure/mesh/MeshVector.h"

#include <vector>

namespace tessaro {

// Triangulation of one closed space polygon (planar or slightly twisted) by
// recursive splits along the best-scoring diagonal: three points per
// triangle. Throws PolygonTriangulationError for fewer than three points, a
// non-finite or degenerate polygon (no normal) or when no diagonal passes the
// plane test. O(n^3) per level; meant for the small loops of voxel cells.
std::vector<Vec3<double>> triangulateByDiagonals(std::vector<Vec3<double>> polygon);

// The diagonal a-b meets the plane through centre with the unit normal
// within its length, or one of its ends lies on or below the plane.
bool diagonalCrossesPlane(const Vec3<double>& centre, const Vec3<double>& normal, const Vec3<double>& a,
                          const Vec3<double>& b);
// The smallest distance of the part's inner points from the cut (along
// cutNormal) over the diagonal's length, less 50 for every inner point that
// lies straight between its neighbours at equal spacing.
double splitScore(const Vec3<double>& centre, const Vec3<double>& cutNormal, std::vector<Vec3<double>> part,
                  double diagonalLength);

double planeOffset(const Vec3<double>& a, const Vec3<double>& n, const Vec3<double>& b);
double linePlaneParameter(const Vec3<double>& a, const Vec3<double>& n, const Vec3<double>& b,
                          const Vec3<double>& d);
bool isStraightThrough(const Vec3<double>& q, const Vec3<double>& p, const Vec3<double>& r);
double triangleArea(const Vec3<double>& a, const Vec3<double>& b, const Vec3<double>& c);

}  // namespace tessaro
