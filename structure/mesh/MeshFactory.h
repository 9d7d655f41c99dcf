#pragma once

#include "structure/mesh/STMesh.h"

#include <memory>

namespace tessaro {

// Closed surfaces of simple solids as new half-edge meshes, every face
// counter-clockwise seen from outside. A sphere or ellipsoid of level n has
// 8 * 4^n faces and 4^(n+1) + 2 points. The box, the face areas and the
// bounding box stay those of the unit sphere.

// The octahedron on the unit sphere, each triangle split into four level
// times with the new points pushed onto the sphere, then scaled by radius and
// moved to the centre. A level below 0 counts as 0.
template <typename T>
std::unique_ptr<STMesh<T>> createSphereMesh(T cx, T cy, T cz, T radius, int level);

// The unit sphere scaled by (rx, ry, rz), turned about y by alpha and about z
// by -beta, moved to the centre.
template <typename T>
std::unique_ptr<STMesh<T>> createEllipsoidMesh(T cx, T cy, T cz, T rx, T ry, T rz, T alpha, T beta,
                                               int level);

// Point (x, y, z) of the unit sphere goes to centre + rx x a1 + ry y a2 + rz z a3;
// the axes are taken as given, not normalised.
template <typename T>
std::unique_ptr<STMesh<T>> createOrientedEllipsoidMesh(T cx, T cy, T cz, T rx, T ry, T rz,
                                                       const Vec3<T>& a1, const Vec3<T>& a2,
                                                       const Vec3<T>& a3, int level);

// An axis-aligned box from its minimum corner and side lengths: 12 faces,
// 8 points.
template <typename T>
std::unique_ptr<STMesh<T>> createBoxMesh(T x0, T y0, T z0, T sx, T sy, T sz);

// The box with its sides cut into nx, ny, nz cells along x, y, z (each at
// least 1), two triangles a cell: 4 (nx ny + ny nz + nx nz) faces.
template <typename T>
std::unique_ptr<STMesh<T>> createSubdividedBoxMesh(T x0, T y0, T z0, T sx, T sy, T sz, int nx, int ny,
                                                   int nz);

// The first three corners of every polygon as one triangle, merged into a new
// mesh with the automatic tolerance. Works on any list of records with a
// `corners` list of Vec3<double>; polygons with fewer than three corners
// carry no triangle and are passed over.
template <typename PolygonRange>
std::unique_ptr<STMesh<double>> polygonsToSTMesh(const PolygonRange& polygons)
{
    STLmesh<double> soup;
    for (const auto& polygon : polygons) {
        if (polygon.corners.size() < 3)
            continue;
        soup.addTriangle(Triangle<double>(polygon.corners[0], polygon.corners[1], polygon.corners[2]), -1);
    }
    auto mesh = std::make_unique<STMesh<double>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

}  // namespace tessaro
