#include "structure/mesh/MeshFactory.h"

#include <cmath>

namespace tessaro {

using namespace meshvec;

namespace {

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
    const Vec3<T> AB = normalized(A + B);
    const Vec3<T> AC = normalized(A + C);
    const Vec3<T> BC = normalized(B + C);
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
    const Vec3<T> octahedron[8][3] = {{px, pz, ny}, {nz, px, ny}, {nx, nz, ny}, {pz, nx, ny},
                                      {px, nz, py}, {nz, nx, py}, {nx, pz, py}, {pz, px, py}};
    STLmesh<T> soup;
    for (const auto& t : octahedron)
        subdivideSphereTriangle(soup, t[0], t[1], t[2], level);

    auto mesh = std::make_unique<STMesh<T>>();
    mesh->build(soup, true, -1.0);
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
        point.pos = centre + a1 * (rx * q.x) + a2 * (ry * q.y) + a3 * (rz * q.z);
    }
    mesh->updateNormals();
    return mesh;
}

#define TESSARO_MESH_FACTORIES(T)                                                                    \
    template std::unique_ptr<STMesh<T>> createSphereMesh<T>(T, T, T, T, int);                        \
    template std::unique_ptr<STMesh<T>> createEllipsoidMesh<T>(T, T, T, T, T, T, T, T, int);         \
    template std::unique_ptr<STMesh<T>> createOrientedEllipsoidMesh<T>(                              \
        T, T, T, T, T, T, const Vec3<T>&, const Vec3<T>&, const Vec3<T>&, int);

TESSARO_MESH_FACTORIES(float)
TESSARO_MESH_FACTORIES(double)

#undef TESSARO_MESH_FACTORIES

}  // namespace tessaro
