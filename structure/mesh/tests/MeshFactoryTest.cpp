/*
 * Checks the triangle meshes that the factory functions build: spheres, ellipsoids, boxes and
 * meshes made from polygon lists. The tests build a mesh, compare its face and point counts with
 * worked-out numbers, and walk its points and faces to see that they lie on the intended surface
 * and wind outwards. Helpers from the test support header supply the closed-surface check, the
 * signed volume and the sum of angle deficits. The sphere counts and the box shapes run in float
 * and double through typed suites, the rest in double only.
 */
#include "structure/mesh/MeshFactory.h"

#include "structure/mesh/tests/MeshTestSupport.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

using namespace meshvec;

// Empty fixture that only carries the coordinate type. Google Test registers the typed suite as
// SphereMeshTest/0 and SphereMeshTest/1, so the plain TEST cases named SphereMeshTest below form a
// suite of their own.
template <typename T>
class SphereMeshTest : public ::testing::Test
{
};

using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SphereMeshTest, CoordinateTypes);

TYPED_TEST(SphereMeshTest, LevelGivesFaceAndPointCountsOfAClosedSphere)
{
    using T = TypeParam;
    const Vec3<T> c(T(1), T(-2), T(0.5));
    const T radius = T(2.5);
    // Bound on the relative distance error, since the distance is divided by the radius before the
    // comparison. A float result cannot meet the double bound.
    const T eps = sizeof(T) == sizeof(float) ? T(2e-6) : T(1e-14);
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        auto mesh = createSphereMesh<T>(c.x, c.y, c.z, radius, level);
        // Each level cuts a triangle into four, so level 0 has 8 faces and level 3 has 8 * 64 =
        // 512.
        const std::size_t faces = std::size_t(8) << (2 * level);  // 8 * 4^level
        EXPECT_EQ(mesh->faceCount(), faces);
        // Follows from Euler's formula: a closed triangle mesh has 3F/2 edges, so V = F/2 + 2.
        // Level 0 gives 6 points, level 3 gives 258.
        EXPECT_EQ(mesh->pointCount(), (std::size_t(4) << (2 * level)) + 2);  // 4^(level+1) + 2
        testing::expectClosedSphereTopology(*mesh);
        for (const auto& p : mesh->points) {
            EXPECT_NEAR(length(p.pos - c) / radius, T(1), eps);
            // The angle-weighted point normal of a fine sphere is nearly radial.
            if (level >= 2) {
                EXPECT_GT(dot(p.normal, (p.pos - c).normalized()), T(0.99));
            }
        }
        // Every face winds counter-clockwise seen from outside.
        for (const auto& f : mesh->faces) {
            Vec3<T> a, b, d;
            f.corners(a, b, d);
            // Vector from the sphere's centre to the middle of the face; a positive product with
            // it means the face looks away from the centre.
            const Vec3<T> outward = (a + b + d) * (T(1) / T(3)) - c;
            EXPECT_GT(dot(cross(b - a, d - a), outward), T(0));
            EXPECT_GT(dot(f.normal, outward), T(0));
        }
    }
}

TEST(SphereMeshTest, LevelTwoHas128TrianglesAndANegativeLevelIsTheOctahedron)
{
    auto mesh = createSphereMesh<double>(0, 0, 0, 1, 2);
    EXPECT_EQ(mesh->faceCount(), 128u);
    EXPECT_EQ(mesh->pointCount(), 66u);
    // A level below zero is not an error: it gives the same 8 faces and 6 points as level 0.
    auto octahedron = createSphereMesh<double>(0, 0, 0, 1, -3);
    EXPECT_EQ(octahedron->faceCount(), 8u);
    EXPECT_EQ(octahedron->pointCount(), 6u);
}

TEST(SphereMeshTest, MovedPointsKeepTheUnitSpheresBoxAndAreas)
{
    // The points are scaled and moved after the build; the box and the face
    // areas are those of the unit sphere the build saw.
    auto unit = createSphereMesh<double>(0, 0, 0, 1, 1);
    std::vector<std::unique_ptr<STMesh<double>>> moved;
    moved.push_back(createSphereMesh<double>(5, 6, 7, 2, 1));
    moved.push_back(createEllipsoidMesh<double>(5, 6, 7, 3, 2, 1, 0.4, 0.7, 1));
    const Vec3<double> a1(2, 0, 0), a2(0, 3, 0), a3(0, 0, 4);
    // The axes have lengths 2, 3 and 4 and the radii are all 1, yet the box and the areas are
    // still expected to be the unit sphere's.
    moved.push_back(createOrientedEllipsoidMesh<double>(5, 6, 7, 1, 1, 1, a1, a2, a3, 1));
    for (const auto& mesh : moved) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh->getMin()[k], -1.0);
            EXPECT_EQ(mesh->getMax()[k], 1.0);
        }
        // Stops the test on a count mismatch, because the loop below uses one index for both face
        // lists. The areas are compared exactly, so both meshes must also list their faces in the
        // same order.
        ASSERT_EQ(mesh->faceCount(), unit->faceCount());
        for (std::size_t f = 0; f < mesh->faces.size(); ++f)
            EXPECT_EQ(mesh->faces[f].area, unit->faces[f].area);
    }
}

// Coordinates of q in the frame of the axes, divided by the radii.
double ellipsoidForm(const Vec3<double>& q, const Vec3<double>& c, const Vec3<double> axes[3],
                     const double radii[3])
{
    // Gives 1 on the surface, less inside and more outside. With radii 3, 2, 1 the point c + 3 *
    // axes[0] gives (3/3)^2 + 0 + 0 = 1. The axes must be perpendicular unit vectors, since the
    // projection is not divided by their length.
    double s = 0;
    for (int k = 0; k < 3; ++k) {
        const double u = dot(q - c, axes[k]) / radii[k];
        s += u * u;
    }
    return s;
}

TEST(EllipsoidMeshTest, OrientedEllipsoidLiesOnItsSurfaceAndStaysClosed)
{
    const double t = 0.3;
    // The x and y axes turned by 0.3 rad about z. The triple is right-handed (first cross second
    // is the third), so mapping the sphere onto it does not mirror the faces and their winding
    // stays outward.
    const Vec3<double> axes[3] = {{std::cos(t), std::sin(t), 0}, {-std::sin(t), std::cos(t), 0}, {0, 0, 1}};
    const double radii[3] = {3, 2, 1};
    const Vec3<double> c(1, 2, 3);
    auto mesh = createOrientedEllipsoidMesh<double>(c.x, c.y, c.z, radii[0], radii[1], radii[2], axes[0], axes[1],
                                                    axes[2], 2);
    EXPECT_EQ(mesh->faceCount(), 128u);
    testing::expectClosedSphereTopology(*mesh);
    for (const auto& p : mesh->points)
        EXPECT_NEAR(ellipsoidForm(p.pos, c, axes, radii), 1.0, 1e-12);
    // Normals were recomputed from the moved corners and point outwards.
    for (const auto& f : mesh->faces) {
        Vec3<double> a, b, d;
        f.corners(a, b, d);
        const Vec3<double> n = cross(b - a, d - a).normalized();
        // A product of 1 with the unit vector n asks for both the right direction and unit length.
        // Normals left over from the unit sphere would fail here, because the radii 3, 2, 1 tilt
        // the faces.
        EXPECT_NEAR(dot(f.normal, n), 1.0, 1e-12);
        EXPECT_GT(dot(n, (a + b + d) * (1.0 / 3.0) - c), 0.0);
    }
}

TEST(EllipsoidMeshTest, AnglesTurnAboutYThenAboutMinusZ)
{
    const Vec3<double> c(1, 2, 3);
    const Vec3<double> plainAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double radii[3] = {3, 2, 1};
    // With both angles zero the ellipsoid's axes are the coordinate axes, so this pins which
    // radius belongs to which axis.
    auto plain = createEllipsoidMesh<double>(c.x, c.y, c.z, 3, 2, 1, 0.0, 0.0, 2);
    for (const auto& p : plain->points)
        EXPECT_NEAR(ellipsoidForm(p.pos, c, plainAxes, radii), 1.0, 1e-12);

    // Point 0 is the unit sphere's (1, 0, 0), scaled to (3, 0, 0) before turning.
    const struct {
        double alpha, beta;
        Vec3<double> expected;
    } cases[] = {{M_PI / 2, 0, {1, 2, 0}}, {0, M_PI / 2, {1, -1, 3}}};
    // One angle is set at a time. With alpha at 90 degrees the offset (3, 0, 0) becomes (0, 0,
    // -3), which plus the centre (1, 2, 3) is (1, 2, 0). With beta at 90 degrees it becomes (0,
    // -3, 0), which gives (1, -1, 3).
    for (const auto& k : cases) {
        auto mesh = createEllipsoidMesh<double>(c.x, c.y, c.z, 3, 2, 1, k.alpha, k.beta, 1);
        const Vec3<double> p = mesh->points[0].pos;
        EXPECT_NEAR(p.x, k.expected.x, 1e-12);
        EXPECT_NEAR(p.y, k.expected.y, 1e-12);
        EXPECT_NEAR(p.z, k.expected.z, 1e-12);
        testing::expectClosedSphereTopology(*mesh);
    }
}

// polygonsToSTMesh accepts this local type, so it is generic over the polygon type and takes the
// points from the corners member.
struct TestPolygon
{
    std::vector<Vec3<double>> corners;
};

TEST(PolygonMeshTest, FirstThreeCornersOfEachPolygonFormAClosedMesh)
{
    const Vec3<double> o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // The first four polygons are the sides of a tetrahedron, wound to face outwards. The fourth
    // has an extra corner (5, 5, 5), which must not turn up as a fifth point. The polygons with
    // two corners and with none add no face.
    const std::vector<TestPolygon> polygons = {
        {{o, y, x}}, {{o, x, z}}, {{o, z, y}}, {{x, y, z, {5, 5, 5}}}, {{x, y}}, {{}}};
    auto mesh = polygonsToSTMesh(polygons);
    EXPECT_EQ(mesh->pointCount(), 4u);
    EXPECT_EQ(mesh->faceCount(), 4u);
    testing::expectClosedSphereTopology(*mesh);
}

template <typename T>
class BoxMeshTest : public ::testing::Test
{
};

TYPED_TEST_SUITE(BoxMeshTest, CoordinateTypes);

TYPED_TEST(BoxMeshTest, BoxesAreClosedWithOutwardAxisNormals)
{
    using T = TypeParam;
    // These limits and their sums are exact in float too (0, 4 and 3.5 at the far sides), so the
    // points can be compared with == below.
    const T x0 = T(-1), y0 = T(2), z0 = T(0.5), sx = T(1), sy = T(2), sz = T(3);
    const Vec3<T> centre(x0 + sx / 2, y0 + sy / 2, z0 + sz / 2);
    struct Case
    {
        int nx, ny, nz;
        std::size_t faces, points;
    };
    // (0, 0, 0) stands for the plain box.
    const Case cases[] = {{0, 0, 0, 12, 8}, {1, 1, 1, 12, 8}, {2, 3, 4, 104, 54}, {5, 1, 2, 68, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.nx << " " << c.ny << " " << c.nz);
        auto mesh = c.nx == 0 ? createBoxMesh<T>(x0, y0, z0, sx, sy, sz)
                              : createSubdividedBoxMesh<T>(x0, y0, z0, sx, sy, sz, c.nx, c.ny, c.nz);
        EXPECT_EQ(mesh->faceCount(), c.faces);
        EXPECT_EQ(mesh->pointCount(), c.points);
        testing::expectClosedSphereTopology(*mesh);
        EXPECT_NEAR(testing::signedVolume(*mesh), double(sx * sy * sz), 1e-5);
        // Only the 8 box corners add to the sum: each lacks 2 pi - 3 * pi/2 = pi/2, together 4 pi.
        // Points inside a side or along an edge are flat and add nothing.
        EXPECT_NEAR(testing::angleDeficitSum(*mesh), 4 * M_PI, 1e-9);
        for (const auto& f : mesh->faces) {
            Vec3<T> a, b, d;
            f.corners(a, b, d);
            const Vec3<T> outward = (a + b + d) * (T(1) / T(3)) - centre;
            // Falls through to z when neither x nor y is a full unit, so the next check is what
            // proves that the normal really lies along an axis.
            const int axis = std::abs(f.normal.x) == T(1) ? 0 : (std::abs(f.normal.y) == T(1) ? 1 : 2);
            EXPECT_EQ(std::abs(f.normal[axis]), T(1));
            EXPECT_GT(f.normal[axis] * outward[axis], T(0));
        }
        for (const auto& p : mesh->points) {
            EXPECT_TRUE(p.pos.x == x0 || p.pos.x == x0 + sx || p.pos.y == y0 || p.pos.y == y0 + sy ||
                        p.pos.z == z0 || p.pos.z == z0 + sz);
        }
    }
}

TEST(BoxMeshTest, OneCellBoxSplitsTwoSidesAlongTheOtherDiagonal)
{
    // Sides x = x0 and y = y1 of the subdivided box are cut along the other
    // diagonal than those of the plain box; the others agree.
    auto plain = createBoxMesh<double>(0, 0, 0, 1, 1, 1);
    auto cells = createSubdividedBoxMesh<double>(0, 0, 0, 1, 1, 1, 1, 1, 1);
    const auto diagonals = [](const STMesh<double>& mesh, int axis, double at) {
        std::vector<std::pair<Vec3<double>, Vec3<double>>> out;
        for (const auto& e : mesh.edges) {
            const Vec3<double> a = mesh.points[std::size_t(e.start)].pos;
            const Vec3<double> b = mesh.points[std::size_t(e.endPoint())].pos;
            const Vec3<double> d = b - a;
            // An edge along an axis has two zero components and a side's diagonal has exactly one.
            // The tie comparison keeps only the direction that starts at the smaller point, so an
            // edge stored both ways counts once.
            const int zeros = (d.x == 0) + (d.y == 0) + (d.z == 0);
            if (zeros == 1 && a[axis] == at && b[axis] == at &&
                std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z))
                out.emplace_back(a, b);
        }
        return out;
    };
    // A one-cell side has a single diagonal, so each list holds one pair and its order cannot
    // matter. On x = 0 the two choices are (0,0,0)-(0,1,1) and (0,0,1)-(0,1,0).
    EXPECT_NE(diagonals(*plain, 0, 0.0), diagonals(*cells, 0, 0.0));
    EXPECT_NE(diagonals(*plain, 1, 1.0), diagonals(*cells, 1, 1.0));
    EXPECT_EQ(diagonals(*plain, 0, 1.0), diagonals(*cells, 0, 1.0));
    EXPECT_EQ(diagonals(*plain, 2, 0.0), diagonals(*cells, 2, 0.0));
}

TEST(SphereMeshTest, GaussBonnetAndVolumeApproachTheBall)
{
    double previous = 0.0;
    const double r = 3.0, ball = 4.0 / 3.0 * M_PI * r * r * r;
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE(level);
        auto mesh = createSphereMesh<double>(1, 2, 3, r, level);
        testing::expectClosedSphereTopology(*mesh);
        EXPECT_NEAR(testing::angleDeficitSum(*mesh), 4 * M_PI, 1e-9);
        const double v = testing::signedVolume(*mesh);
        // The corners lie on the sphere, so the mesh volume stays below the ball's and grows with
        // each level. Level 0 is an octahedron with 4/3 * r^3 = 36 against about 113.1 for the
        // ball.
        EXPECT_GT(v, previous);
        EXPECT_LT(v, ball);
        previous = v;
    }
    // The loop leaves the volume of level 4 in previous, which must be within one percent of the
    // ball.
    EXPECT_NEAR(previous / ball, 1.0, 0.01);
}

TEST(MeshInvariantsTest, ClosedOutwardSurfacesKeepEulerAndGaussBonnet)
{
    struct Case
    {
        const char* name;
        // A function instead of a finished mesh, so that each shape is built inside the loop,
        // under the trace that names it.
        std::function<std::unique_ptr<STMesh<double>>()> make;
    };
    const auto roundTrip = [](std::unique_ptr<STMesh<double>> mesh, bool ascii) {
        // Both round trips use the same file name, which works because each call writes the file
        // and reads it back before it returns.
        const auto path = testing::testDir() / "roundtrip.stl";
        mesh->toSTLmesh().writeSTL(QString::fromStdString(path.string()), ascii, 1.0, QStringLiteral("written by Tessaro"));
        auto back = std::make_unique<STMesh<double>>();
        back->readSTL(QString::fromStdString(path.string()), true, true, -1.0);
        return back;
    };
    const Case cases[] = {
        {"ellipsoid", [] { return createEllipsoidMesh<double>(1, 2, 3, 3, 2, 1, 0.3, 0.7, 3); }},
        {"oriented ellipsoid",
         [] {
             // A cyclic swap of the coordinate axes is right-handed as well, so the signed volume
             // must stay positive.
             return createOrientedEllipsoidMesh<double>(0, 0, 0, 1, 2, 3, Vec3<double>(0, 1, 0), Vec3<double>(0, 0, 1),
                                                        Vec3<double>(1, 0, 0), 2);
         }},
        {"box", [] { return createBoxMesh<double>(-1, -2, -3, 2, 4, 6); }},
        {"subdivided box", [] { return createSubdividedBoxMesh<double>(0, 0, 0, 1, 1, 1, 3, 2, 4); }},
        {"binary round trip", [&] { return roundTrip(createSphereMesh<double>(0, 0, 0, 1, 3), false); }},
        {"ASCII round trip", [&] { return roundTrip(createBoxMesh<double>(0, 0, 0, 1, 2, 3), true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mesh = c.make();
        // Catches a round trip that read nothing back before the checks below look at an empty
        // mesh.
        ASSERT_GT(mesh->faceCount(), 0u);
        testing::expectClosedSphereTopology(*mesh);
        EXPECT_GT(testing::signedVolume(*mesh), 0.0);
        EXPECT_NEAR(testing::angleDeficitSum(*mesh), 4 * M_PI, 1e-9);
    }
}

}  // namespace
}  // namespace tessaro
