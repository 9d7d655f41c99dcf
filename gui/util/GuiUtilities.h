#pragma once

#include "gui/util/ProfileFit.h"

#include <QList>

#include <vector>

namespace tessaro {

class VG;

// out = M⁻¹ r with m in row order (m00, m01, m10, m11), by the explicit inverse.
void solve2x2(const double m[4], const double r[2], double out[2]);

// Ascending prime factors; 1 gives [1]. n must be at least 1.
QList<int> primeFactors(int n);
// The smallest divisor d with 2 <= d <= ceil(sqrt(n)), or n itself.
int smallestFactor(int n);

// (769 Cy + 673 Cz + 379 Cx + trunc(voxelLength 1e9)) mod 81397 over the
// middle slices; 0 without a structure.
int structureFingerprint(const VG* structure, double voxelLength);

struct Point3f
{
    float x = 0, y = 0, z = 0;
};

// The point of an edge where the field crosses iso.
Point3f interpolateEdgeVertex(double iso, Point3f p1, Point3f p2, double value1, double value2);

struct Triangle3f
{
    Point3f p[3];
};

// Marching cubes on one grid cell. Corners 0-7 and edges 0-11 are numbered
// as in the standard tables: corners 0-3 the lower face counter-clockwise
// from the origin, 4-7 above them; edge k joins (0,1) (1,2) (2,3) (3,0)
// (4,5) (5,6) (6,7) (7,4) (0,4) (1,5) (2,6) (3,7). Corners with a value
// below iso count as inside; triangles face the inside unless flipWinding
// is 1. On a face whose corners alternate, its two inside corners are cut
// off apart, from either cell beside it, so that the cells of a grid give a
// closed, consistently turned surface. Writes at most 5 triangles to out and
// returns their number; triangles with an edge that edgeAllowed forbids are
// skipped.
int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out,
                   const bool edgeAllowed[12]);
int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out);
// Only edges whose two corners each hold materialA or materialB.
int polygoniseCellBetweenMaterials(int flipWinding, const double values[8], const Point3f corners[8], double iso,
                                   Triangle3f* out, const int materials[8], int materialA, int materialB);

// The edge table entry of a corner pattern (bit c set: corner c inside):
// bit k set when edge k joins an inside and an outside corner.
int marchingCubesEdgeMask(int pattern);
// The triangle table row of a corner pattern: up to 5 triangles as edge
// numbers, ended by -1.
const signed char* marchingCubesTriangles(int pattern);

}  // namespace tessaro
