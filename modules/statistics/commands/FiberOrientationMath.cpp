/*
 * Finds principal directions of voxel clouds and symmetric tensors, marks materials in a grid, and
 * builds and places arrow meshes. The three public axis functions merely bring their input into a
 * 3x3 matrix and share one decomposition, so order and fallback are the same for all three. The
 * mesh functions work in place on the triangles and rebuild the bounding box afterwards. An arrow
 * is made along x around the origin, so it has to be turned first and moved second.
 */
#include "modules/statistics/commands/FiberOrientationMath.h"

#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/mesh/STLmesh.h"

#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tessaro {

namespace {

// Singular values come out non-negative and in falling order; for a symmetric matrix they are the
// magnitudes of the eigenvalues, so a strongly negative one can rank first. The diagonal matrix 1,
// 4, 2 gives the axes y, z, x with the values 4, 2, 1. The sign of an axis carries no meaning.
PrincipalAxes axesOfSymmetric(const Eigen::Matrix3d& m)
{
    PrincipalAxes result;
    // Tolerance 0 means that just an exactly zero matrix takes this branch; tiny entries still go
    // through the decomposition. The singular values stay 0.
    if (m.isZero(0.0)) {
        // The decomposition of 0 is any rotation; the unit axes are the
        // stated answer.
        for (std::size_t k = 0; k < 3; ++k)
            result.axes[k][k] = 1.0;
        return result;
    }
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix3d& v = svd.matrixV();
    for (int k = 0; k < 3; ++k) {
        result.singularValues[std::size_t(k)] = svd.singularValues()(k);
        // Column k of V becomes row k of axes, so axes[k] can be passed on as one vector.
        for (int c = 0; c < 3; ++c)
            result.axes[std::size_t(k)][std::size_t(c)] = v(c, k);
    }
    return result;
}

// Applies the matrix whose columns are e1, e2 and e3: (1, 0, 0) becomes e1. The products are
// formed in double and rounded to float once per coordinate.
Vec3<float> turned(const Vec3<float>& v, const std::array<double, 3>& e1, const std::array<double, 3>& e2,
                   const std::array<double, 3>& e3)
{
    return Vec3<float>(float(v.x * e1[0] + v.y * e2[0] + v.z * e3[0]), float(v.x * e1[1] + v.y * e2[1] + v.z * e3[1]),
                       float(v.x * e1[2] + v.y * e2[2] + v.z * e3[2]));
}

// Starts from an inverted box that the first triangle replaces. A mesh without triangles keeps the
// inverted box.
void recomputeBox(STLmesh<float>& mesh)
{
    mesh.bbMin = Vec3<float>(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::max());
    mesh.bbMax = Vec3<float>(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max());
    for (const Triangle<float>& t : mesh.triangles) {
        const Vec3<float> lo = t.minCorner();
        const Vec3<float> hi = t.maxCorner();
        mesh.bbMin = Vec3<float>(std::min(mesh.bbMin.x, lo.x), std::min(mesh.bbMin.y, lo.y), std::min(mesh.bbMin.z, lo.z));
        mesh.bbMax = Vec3<float>(std::max(mesh.bbMax.x, hi.x), std::max(mesh.bbMax.y, hi.y), std::max(mesh.bbMax.z, hi.z));
    }
}

}  // namespace

PrincipalAxes principalAxesOfPoints(const std::vector<VoxelCoord>& points)
{
    const double n = double(points.size());
    // Leaves before the division by n, which would be 0 here.
    if (points.empty())
        return axesOfSymmetric(Eigen::Matrix3d::Zero());
    double mean[3] = {0.0, 0.0, 0.0};
    for (const VoxelCoord& p : points) {
        mean[0] += p.x;
        mean[1] += p.y;
        mean[2] += p.z;
    }
    for (double& m : mean)
        m /= n;
    Eigen::Matrix3d c = Eigen::Matrix3d::Zero();
    // Second pass, since the deviations need the final mean. The points (0, 0, 0) and (2, 0, 0)
    // have the mean x = 1 and an xx entry of (1 + 1) / 2 = 1 with zeros elsewhere, so x is the
    // first axis.
    for (const VoxelCoord& p : points) {
        const double d[3] = {p.x - mean[0], p.y - mean[1], p.z - mean[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c(i, j) += d[i] * d[j];
    }
    return axesOfSymmetric(c / n);
}

PrincipalAxes principalAxesOfTensor(const std::array<float, 6>& t)
{
    Eigen::Matrix3d m;
    // Filled row by row; the off-diagonal entries t[1], t[2] and t[4] appear twice to make the
    // matrix symmetric.
    m << t[0], t[1], t[2], t[1], t[3], t[4], t[2], t[4], t[5];
    return axesOfSymmetric(m);
}

PrincipalAxes principalAxesOfMatrix(const std::array<std::array<double, 3>, 3>& m)
{
    Eigen::Matrix3d e;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            e(i, j) = m[std::size_t(i)][std::size_t(j)];
    return axesOfSymmetric(e);
}

// Part i covers bounds[i] up to but not including bounds[i + 1]. A total of 10 in 3 parts gives 0,
// 4, 7, 10. With fewer items than parts the last parts are empty: 2 in 3 gives 0, 1, 2, 2.
std::vector<std::uint64_t> splitEvenly(std::uint64_t total, std::uint64_t n)
{
    if (n == 0)
        throw std::invalid_argument("splitEvenly: no parts");
    std::vector<std::uint64_t> bounds(std::size_t(n + 1), 0);
    const std::uint64_t base = total / n;
    const std::uint64_t longer = total % n;
    for (std::uint64_t i = 0; i < n; ++i)
        bounds[std::size_t(i + 1)] = bounds[std::size_t(i)] + base + (i < longer ? 1 : 0);
    return bounds;
}

void markMaterial(const VGOperations& ops, VG& grid, const std::array<bool, 16>& flags)
{
    // Overwriting in place works because a voxel's new value depends on its own old value alone.
    // The mask to four bits keeps the index inside the 16 flags.
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, flags[grid.get(x, y, z) & 0x0F] ? 1 : 0);
    if (ops.regatherStatistics())
        grid.gatherStatistics();
}

void markOtherMaterials(const VGOperations& ops, VG& grid, const std::array<bool, 16>& flags)
{
    for (int z = 0; z < grid.nz(); ++z)
        for (int y = 0; y < grid.ny(); ++y)
            for (int x = 0; x < grid.nx(); ++x)
                grid.set(x, y, z, flags[grid.get(x, y, z) & 0x0F] ? 0 : 1);
    if (ops.regatherStatistics())
        grid.gatherStatistics();
}

// Builds the half with x >= 0 and mirrors it. a is the tip and b the base of the head, 0.2 behind
// it: r = 1 gives 1 and 0.8, while r = 0 gives 0.2 and 0, a shaft of no length between two heads.
std::unique_ptr<STLmesh<float>> makeArrowGlyph(double r, std::uint16_t label)
{
    const float a = float(0.8 * r + 0.2);
    const float b = a - 0.2f;
    float s[16];
    float co[16];
    for (int k = 0; k < 16; ++k) {
        s[k] = float(std::sin(k * M_PI / 8.0));
        co[k] = float(std::cos(k * M_PI / 8.0));
    }
    std::vector<Triangle<float>> half;
    half.reserve(80);
    using V = Vec3<float>;
    // A sector of 22.5 degrees yields five triangles: two for the shaft wall, two for the ring
    // behind the head and one for the cone, so 16 sectors make 80. The shaft has no cap at x = 0,
    // where the mirrored half joins on.
    for (int k = 0; k < 16; ++k) {
        // The wrap joins sector 15 back to sector 0 and closes the surface.
        const int n = (k + 1) % 16;
        half.emplace_back(V(b, 0.1f * s[k], 0.1f * co[k]), V(0, 0.1f * s[n], 0.1f * co[n]), V(0, 0.1f * s[k], 0.1f * co[k]));
        half.emplace_back(V(b, 0.1f * s[k], 0.1f * co[k]), V(b, 0.1f * s[n], 0.1f * co[n]), V(0, 0.1f * s[n], 0.1f * co[n]));
        half.emplace_back(V(b, 0.2f * s[k], 0.2f * co[k]), V(b, 0.1f * s[n], 0.1f * co[n]), V(b, 0.1f * s[k], 0.1f * co[k]));
        half.emplace_back(V(b, 0.2f * s[k], 0.2f * co[k]), V(b, 0.2f * s[n], 0.2f * co[n]), V(b, 0.1f * s[n], 0.1f * co[n]));
        half.emplace_back(V(a, 0, 0), V(b, 0.2f * s[n], 0.2f * co[n]), V(b, 0.2f * s[k], 0.2f * co[k]));
    }
    auto mesh = std::make_unique<STLmesh<float>>();
    for (const Triangle<float>& t : half)
        mesh->addTriangle(t, label);
    // The mirror half: x negated and the corners reversed, so the facets
    // still face outwards.
    const auto mirror = [](const V& v) { return V(-v.x, v.y, v.z); };
    for (const Triangle<float>& t : half)
        mesh->addTriangle(Triangle<float>(mirror(t.p2), mirror(t.p1), mirror(t.p0)), label);
    return mesh;
}

// Turns about the origin, so a mesh already moved to its place would swing away from it. Lengths
// and angles survive as long as e1, e2 and e3 are orthonormal.
void rotateMeshToAxes(STLmesh<float>& mesh, const std::array<double, 3>& e1, const std::array<double, 3>& e2,
                      const std::array<double, 3>& e3)
{
    for (Triangle<float>& t : mesh.triangles) {
        t.p0 = turned(t.p0, e1, e2, e3);
        t.p1 = turned(t.p1, e1, e2, e3);
        t.p2 = turned(t.p2, e1, e2, e3);
    }
    for (Vec3<float>& n : mesh.normals)
        n = turned(n, e1, e2, e3);
    recomputeBox(mesh);
}

// Scales about the origin before adding the centre, so the centre itself is not scaled. Normals
// are left alone, because a uniform positive factor and a shift do not change their direction.
void scaleAndMoveMesh(STLmesh<float>& mesh, float g, const std::array<float, 3>& centre)
{
    const auto move = [g, &centre](const Vec3<float>& v) {
        return Vec3<float>(v.x * g + centre[0], v.y * g + centre[1], v.z * g + centre[2]);
    };
    for (Triangle<float>& t : mesh.triangles) {
        t.p0 = move(t.p0);
        t.p1 = move(t.p1);
        t.p2 = move(t.p2);
    }
    recomputeBox(mesh);
}

}  // namespace tessaro
