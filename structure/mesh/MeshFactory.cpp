/*
 * Makes spheres, ellipsoids and boxes as triangle soups and joins each soup into a half-edge mesh
 * with STMesh::build. The two ellipsoid makers take the unit sphere at the origin from
 * createSphereMesh and then move its points, so the connectivity is settled before the final shape
 * is. Moving points does not refresh what build derived from them, which is why both ellipsoids
 * end with updateNormals. The boxes are built at their final coordinates and need no later step.
 */
#include "structure/mesh/MeshFactory.h"

#include <cmath>
#include <vector>

namespace tessaro {

using namespace meshvec;

namespace {

// Adds a triangle only when depth has run down to 0, so one octahedron side yields 4^level of
// them. The three corner triangles and the middle one keep the parent's winding, so an outward
// side stays outward at every level.
template <typename T>
void subdivideSphereTriangle(STLmesh<T>& soup, const Vec3<T>& A, const Vec3<T>& B, const Vec3<T>& C,
                             int depth)
{
    if (depth <= 0) {
        soup.addTriangle(Triangle<T>(A, B, C), -1);
        return;
    }
    // A shared side gets its midpoint from the same two points in both of its
    // triangles, so the midpoints agree bit for bit.
    const Vec3<T> AB = (A + B).normalized();
    // Normalising the sum makes halving it needless: (1, 0, 0) + (0, 0, 1) becomes about (0.707,
    // 0, 0.707). Swapping the operands does not change the sum, so the neighbour may run along the
    // side in the other direction.
    const Vec3<T> AC = (A + C).normalized();
    const Vec3<T> BC = (B + C).normalized();
    subdivideSphereTriangle(soup, A, AB, AC, depth - 1);
    subdivideSphereTriangle(soup, AB, B, BC, depth - 1);
    subdivideSphereTriangle(soup, AB, BC, AC, depth - 1);
    subdivideSphereTriangle(soup, AC, BC, C, depth - 1);
}

}  // namespace

template <typename T>
std::unique_ptr<STMesh<T>> createSphereMesh(T cx, T cy, T cz, T radius, int level)
{
    const Vec3<T> px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    // Each row is counter-clockwise seen from outside: px, pz, ny has the normal direction (1, -1,
    // 1), which points out of its octant. Swapping two entries of a row would turn that eighth
    // inward.
    const Vec3<T> octahedron[8][3] = {{px, pz, ny}, {nz, px, ny}, {nx, nz, ny}, {pz, nx, ny},
                                      {px, nz, py}, {nz, nx, py}, {nx, pz, py}, {pz, px, py}};
    STLmesh<T> soup;
    for (const auto& t : octahedron)
        subdivideSphereTriangle(soup, t[0], t[1], t[2], level);

    auto mesh = std::make_unique<STMesh<T>>();
    // Joined while still on the unit sphere, so the merging of corners does not depend on the
    // radius or the centre.
    mesh->build(soup, true, -1.0);
    // A uniform scale by a positive radius and a shift keep directions, so the normals need no
    // update here.
    const Vec3<T> centre(cx, cy, cz);
    for (ST_Point<T>& p : mesh->points)
        p.pos = p.pos * radius + centre;
    return mesh;
}

template <typename T>
std::unique_ptr<STMesh<T>> createEllipsoidMesh(T cx, T cy, T cz, T rx, T ry, T rz, T alpha, T beta,
                                               int level)
{
    auto mesh = createSphereMesh<T>(0, 0, 0, 1, level);
    const T ca = std::cos(alpha), sa = std::sin(alpha);
    const T cb = std::cos(beta), sb = std::sin(beta);
    for (ST_Point<T>& point : mesh->points) {
        // Scaling comes before the turns, so the radii lie along the solid's own axes. With alpha
        // at a quarter turn (pi/2) the point (0, 0, rz) goes to (rz, 0, 0), and beta at a quarter
        // turn takes that on to (0, -rz, 0).
        const Vec3<T> p(rx * point.pos.x, ry * point.pos.y, rz * point.pos.z);
        const T x1 = ca * p.x + sa * p.z;
        const T z1 = ca * p.z - sa * p.x;
        const T x2 = cb * x1 + sb * p.y;
        const T y2 = cb * p.y - sb * x1;
        point.pos = Vec3<T>(x2 + cx, y2 + cy, z1 + cz);
    }
    mesh->updateNormals();
    return mesh;
}

template <typename T>
std::unique_ptr<STMesh<T>> createOrientedEllipsoidMesh(T cx, T cy, T cz, T rx, T ry, T rz,
                                                       const Vec3<T>& a1, const Vec3<T>& a2,
                                                       const Vec3<T>& a3, int level)
{
    auto mesh = createSphereMesh<T>(0, 0, 0, 1, level);
    const Vec3<T> centre(cx, cy, cz);
    for (ST_Point<T>& point : mesh->points) {
        const Vec3<T> q = point.pos;
        // With rx = 3 and a1 = (0, 1, 0) the sphere point (1, 0, 0) lands at centre + (0, 3, 0).
        // For positive radii the axes must be right-handed; a left-handed set mirrors the mesh and
        // turns its faces inward.
        point.pos = centre + a1 * (rx * q.x) + a2 * (ry * q.y) + a3 * (rz * q.z);
    }
    mesh->updateNormals();
    return mesh;
}

template <typename T>
std::unique_ptr<STMesh<T>> createBoxMesh(T x0, T y0, T z0, T sx, T sy, T sz)
{
    const T x1 = x0 + sx, y1 = y0 + sy, z1 = z0 + sz;
    // Corner i + 4 lies above corner i. The rows below wind outward for positive side lengths; a
    // single negative one would turn them inward.
    const Vec3<T> c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                          {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
    // Two per side, in the order y = y0, x = x1, y = y1, x = x0, z = z0, z = z1.
    static constexpr int corners[12][3] = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5},
                                           {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7},
                                           {0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}};
    STLmesh<T> soup;
    for (const auto& t : corners)
        soup.addTriangle(Triangle<T>(c[t[0]], c[t[1]], c[t[2]]), -1);
    auto mesh = std::make_unique<STMesh<T>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

template <typename T>
std::unique_ptr<STMesh<T>> createSubdividedBoxMesh(T x0, T y0, T z0, T sx, T sy, T sz, int nx, int ny,
                                                   int nz)
{
    const auto ticks = [](T origin, T side, int n) {
        // Each tick comes from its index, not from the tick before, so rounding does not add up:
        // origin 1, side 2 and n = 4 give 1, 1.5, 2, 2.5, 3. The division is why n must be at
        // least 1.
        const T d = side / T(n);
        std::vector<T> v(static_cast<std::size_t>(n) + 1);
        for (int i = 0; i <= n; ++i)
            v[static_cast<std::size_t>(i)] = T(i) * d + origin;
        return v;
    };
    const std::vector<T> X = ticks(x0, sx, nx), Y = ticks(y0, sy, ny), Z = ticks(z0, sz, nz);
    // Sides that meet take their common points from the same ticks, so these are equal to the bit
    // and can be merged by build.
    const auto P = [&](int i, int j, int k) {
        return Vec3<T>(X[static_cast<std::size_t>(i)], Y[static_cast<std::size_t>(j)],
                       Z[static_cast<std::size_t>(k)]);
    };
    STLmesh<T> soup;
    const auto add = [&soup](const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c) {
        soup.addTriangle(Triangle<T>(a, b, c), -1);
    };
    // Both triangles of a cell share the diagonal from its low to its high corner. Opposite sides
    // list their corners in opposite senses, so both face outward.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            add(P(i, j, 0), P(i + 1, j + 1, 0), P(i + 1, j, 0));
            add(P(i, j, 0), P(i, j + 1, 0), P(i + 1, j + 1, 0));
            add(P(i, j, nz), P(i + 1, j, nz), P(i + 1, j + 1, nz));
            add(P(i, j, nz), P(i + 1, j + 1, nz), P(i, j + 1, nz));
        }
    for (int j = 0; j < ny; ++j)
        for (int k = 0; k < nz; ++k) {
            add(P(0, j, k), P(0, j, k + 1), P(0, j + 1, k + 1));
            add(P(0, j, k), P(0, j + 1, k + 1), P(0, j + 1, k));
            add(P(nx, j, k), P(nx, j + 1, k + 1), P(nx, j, k + 1));
            add(P(nx, j, k), P(nx, j + 1, k), P(nx, j + 1, k + 1));
        }
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            add(P(i, 0, k), P(i + 1, 0, k + 1), P(i, 0, k + 1));
            add(P(i, 0, k), P(i + 1, 0, k), P(i + 1, 0, k + 1));
            add(P(i, ny, k), P(i, ny, k + 1), P(i + 1, ny, k + 1));
            add(P(i, ny, k), P(i + 1, ny, k + 1), P(i + 1, ny, k));
        }
    auto mesh = std::make_unique<STMesh<T>>();
    mesh->build(soup, true, -1.0);
    return mesh;
}

// The templates are defined in this source file, so other sources can link only against the types
// instantiated here.
#define TESSARO_MESH_FACTORIES(T)                                                                    \
    template std::unique_ptr<STMesh<T>> createSphereMesh<T>(T, T, T, T, int);                        \
    template std::unique_ptr<STMesh<T>> createEllipsoidMesh<T>(T, T, T, T, T, T, T, T, int);         \
    template std::unique_ptr<STMesh<T>> createOrientedEllipsoidMesh<T>(                              \
        T, T, T, T, T, T, const Vec3<T>&, const Vec3<T>&, const Vec3<T>&, int);                     \
    template std::unique_ptr<STMesh<T>> createBoxMesh<T>(T, T, T, T, T, T);                          \
    template std::unique_ptr<STMesh<T>> createSubdividedBoxMesh<T>(T, T, T, T, T, T, int, int, int);

TESSARO_MESH_FACTORIES(float)
TESSARO_MESH_FACTORIES(double)

#undef TESSARO_MESH_FACTORIES

}  // namespace tessaro
