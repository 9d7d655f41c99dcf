#pragma once

namespace tessaro {

struct CubeTriangle
{
    float p[3][3];
};

// Marching cubes on one cube with the usual corner and edge numbering:
// corners 0-3 around the lower face, 4-7 above them, edge e joining
// (0,1) (1,2) (2,3) (3,0) (4,5) (5,6) (6,7) (7,4) (0,4) (1,5) (2,6) (3,7).
// Bit k of the cube index is set when values[k] > iso; table triangles face
// the set corners, and with orient each (a, b, c) is written as (a, c, b).
// On a face whose corners alternate, the two set corners are cut off apart:
// the cube beside it decides the shared face alike, so the cubes of a grid
// give one closed, consistently oriented surface.
// An edge vertex is the first corner when iso lies within 1e-5 of its value,
// the second when within 1e-5 of the second value, the midpoint when the two
// values lie within 1e-5, else the linear interpolation. Writes at most five
// triangles and returns their number.
int polygoniseCube(bool orient, const double values[8], const float corners[8][3], double iso,
                   CubeTriangle out[5]);

// The 12-bit mask of cut edges and the triangle row (edge triples ended by
// -1, at most five triples) of a cube index; the edge mask of index 1 is
// 0x109, its row 0, 8, 3.
int cubeEdgeMask(int index);
const signed char* cubeTriangleRow(int index);

}  // namespace tessaro
