#include "gui/util/GuiUtilities.h"

#include "structure/mesh/PolygoniseCube.h"

namespace tessaro {

namespace {

constexpr int kEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

}  // namespace

// The tables are those of the structure layer's marching cubes, read with
// the inside corners as the set ones.
int marchingCubesEdgeMask(int pattern)
{
    return cubeEdgeMask(pattern);
}

const signed char* marchingCubesTriangles(int pattern)
{
    return cubeTriangleRow(pattern);
}

int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out,
                   const bool edgeAllowed[12])
{
    int pattern = 0;
    for (int c = 0; c < 8; ++c)
        if (values[c] < iso)
            pattern |= 1 << c;
    const int mask = marchingCubesEdgeMask(pattern);
    if (mask == 0)
        return 0;
    Point3f vertex[12];
    for (int k = 0; k < 12; ++k) {
        if (mask >> k & 1) {
            const int a = kEdgeCorners[k][0];
            const int b = kEdgeCorners[k][1];
            vertex[k] = interpolateEdgeVertex(iso, corners[a], corners[b], values[a], values[b]);
        }
    }
    const signed char* row = marchingCubesTriangles(pattern);
    int written = 0;
    for (int i = 0; row[i] != -1; i += 3) {
        const int e0 = row[i];
        const int e1 = row[i + 1];
        const int e2 = row[i + 2];
        if (!edgeAllowed[e0] || !edgeAllowed[e1] || !edgeAllowed[e2])
            continue;
        Triangle3f& t = out[written++];
        t.p[0] = vertex[e0];
        t.p[1] = flipWinding == 1 ? vertex[e2] : vertex[e1];
        t.p[2] = flipWinding == 1 ? vertex[e1] : vertex[e2];
    }
    return written;
}

int polygoniseCell(int flipWinding, const double values[8], const Point3f corners[8], double iso, Triangle3f* out)
{
    static const bool all[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    return polygoniseCell(flipWinding, values, corners, iso, out, all);
}

int polygoniseCellBetweenMaterials(int flipWinding, const double values[8], const Point3f corners[8], double iso,
                                   Triangle3f* out, const int materials[8], int materialA, int materialB)
{
    const auto either = [&](int corner) { return materials[corner] == materialA || materials[corner] == materialB; };
    bool allowed[12];
    for (int k = 0; k < 12; ++k)
        allowed[k] = either(kEdgeCorners[k][0]) && either(kEdgeCorners[k][1]);
    return polygoniseCell(flipWinding, values, corners, iso, out, allowed);
}

}  // namespace tessaro
