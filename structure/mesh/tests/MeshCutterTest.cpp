#include "structure/mesh/MeshCutter.h"

#include "core/testsupport/TestDir.h"
#include "structure/mesh/MeshFactory.h"
#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace meshvec;

TEST(MeshCutterTest, LiftPutsPlanarPointsBackOnThePlane)
{
    const std::vector<Point2> p{{1, 2}};
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 0)[0], V(5, 1, 2));
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 1)[0], V(1, 5, 2));
    EXPECT_EQ(MeshCutter::liftToPlane(p, 5, 2)[0], V(2, 1, 5));
    MeshCutter cutter(nullptr);
    EXPECT_TRUE(cutter.list.empty());
}

TEST(MeshCutterTest, PlaneIntersectionSetsThePlaneComponentExactly)
{
    EXPECT_EQ(planeIntersection(V(0, 0, 0), V(4, 0, 0), 0, 1.0), V(1, 0, 0));
    // A fraction that does not round exactly still lands on the plane.
    const V p = planeIntersection(V(0.1, -0.3, 0.7), V(2.9, 1.3, -0.6), 2, 0.1);
    EXPECT_EQ(p.z, 0.1);
    const double t = 0.6 / 1.3;
    EXPECT_NEAR(p.x, 0.1 + t * 2.8, 1e-15);
    EXPECT_NEAR(p.y, -0.3 + t * 1.6, 1e-15);
}

// Each straddling triangle becomes pieces on both sides that keep its
// winding and together cover its area; a corner on the plane is shared.
TEST(MeshCutterTest, CutTriangleKeepsWindingAndAreaOnBothSides)
{
    struct Case
    {
        const char* name;
        Triangle<double> t;
        std::size_t below, above;
    };
    const Case cases[] = {
        {"one corner on the plane", {V(0, 0, 0), V(1, 0, -1), V(0, 1, 2)}, 1, 1},
        {"on the plane, last corner", {V(1, 0, 1), V(0, 1, -2), V(0, 0, 0)}, 1, 1},
        {"two below, one above", {V(0, 0, -1), V(2, 0, 1), V(0, 3, -2)}, 2, 1},
        {"two above, one below", {V(0, 0, 1), V(2, 0, -1), V(0, 3, 2)}, 1, 2},
    };
    const auto area = [](const Triangle<double>& t) { return length(cross(t.p1 - t.p0, t.p2 - t.p0)) / 2; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STLmesh<double> lower, upper;
        CutTriangle(0.0, 2, c.t, 7, lower, upper);
        ASSERT_EQ(lower.triangles.size(), c.below);
        ASSERT_EQ(upper.triangles.size(), c.above);
        const V n = cross(c.t.p1 - c.t.p0, c.t.p2 - c.t.p0);
        double total = 0;
        for (const STLmesh<double>* soup : {&lower, &upper})
            for (std::size_t i = 0; i < soup->triangles.size(); ++i) {
                const Triangle<double>& piece = soup->triangles[i];
                EXPECT_GT(dot(cross(piece.p1 - piece.p0, piece.p2 - piece.p0), n), 0.0);
                EXPECT_EQ(soup->labels[i], 7);
                for (const V& p : {piece.p0, piece.p1, piece.p2})
                    EXPECT_TRUE(soup == &lower ? p.z <= 0 : p.z >= 0) << p.z;
                total += area(piece);
            }
        EXPECT_NEAR(total, area(c.t), 1e-12);
    }

    // Not finite crossings fail with the step's text; a triangle that does
    // not straddle is refused.
    const double inf = INFINITY;
    STLmesh<double> lower, upper;
    const auto message = [&](const Triangle<double>& t) {
        try {
            CutTriangle(0.0, 2, t, -1, lower, upper);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(message({V(0, 0, -1), V(inf, 0, 1), V(1, 0, -1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/NormalCase");
    EXPECT_EQ(message({V(0, 0, 1), V(0, 0, 0), V(inf, 0, -1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/2");
    EXPECT_EQ(message({V(inf, 0, -1), V(0, 0, 1), V(0, 0, 0)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/3");
    EXPECT_EQ(message({V(0, 0, 0), V(inf, 0, -1), V(0, 0, 1)}),
              "NAN Coordinates on ExportToCADCmd/CutDomain/CutTriangle/1");
    EXPECT_TRUE(lower.triangles.empty() && upper.triangles.empty());
    EXPECT_THROW(CutTriangle(0.0, 2, {V(0, 0, 0), V(1, 0, 0), V(0, 1, 1)}, -1, lower, upper), std::invalid_argument);
}

// Loops of a box: one closed square for a plane through it, in every axis,
// through faces and through corners of its triangles alike; none for a
// plane beside it. An open box stops the trace with its dumps.
TEST(MeshCutterTest, LoopsOfAClosedAndAnOpenBox)
{
    auto box = createBoxMesh<double>(0, 0, 0, 1, 2, 3);
    for (int axis = 0; axis < 3; ++axis)
        for (double c : {0.25, 0.5}) {
            SCOPED_TRACE(::testing::Message() << axis << " " << c);
            const auto loops = GetLoops(*box, c, axis);
            ASSERT_EQ(loops.size(), 1u);
            EXPECT_GE(loops[0].size(), 4u);
            // The section of the box: a rectangle of the other two sides,
            // solid on the left of the loop, so counter-clockwise.
            double twiceArea = 0;
            for (std::size_t k = 0; k < loops[0].size(); ++k) {
                const Point2& p = loops[0][k];
                const Point2& q = loops[0][(k + 1) % loops[0].size()];
                twiceArea += p.x * q.y - q.x * p.y;
            }
            const double sides[3] = {1, 2, 3};
            EXPECT_NEAR(twiceArea / 2, sides[(axis + 1) % 3] * sides[(axis + 2) % 3], 1e-12);
        }
    EXPECT_TRUE(GetLoops(*box, 3.5, 2).empty());
    EXPECT_TRUE(MeshCutter(box.get()).buildCap(-1.0, 1).triangles.empty());

    // Without one triangle of the side x = 0 the section of z = 1.5 is open.
    STLmesh<double> soup = box->toSTLmesh();
    std::size_t side = 0;
    while (!(soup.triangles[side].p0.x == 0 && soup.triangles[side].p1.x == 0 && soup.triangles[side].p2.x == 0))
        ++side;
    soup.removeTriangle(side);
    STMesh<double> open;
    open.build(soup, true, -1.0);
    try {
        GetLoops(open, 1.5, 2);
        ADD_FAILURE() << "an open section was traced";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Non Closes Surface on ExportToCADCmd/CutDomain/GetLoops/Standard Case");
    }
    EXPECT_EQ(testing::readFile("dbg.cf").rfind("Typ STL\n[Vertecies]\n", 0), 0u);
    EXPECT_EQ(testing::readFile("bugThrow.stl").size(), 84u + 50u * 11u);
}

// The cap of a ball of radius r whose height is h.
double capVolume(double r, double h)
{
    return M_PI * h * h * (3 * r - h) / 3;
}

TEST(MeshCutterTest, CutSphereGivesTwoClosedHalvesOfTheCapVolumes)
{
    const double r = 2.0;
    const V centre(0.3, -0.2, 0.1);
    auto sphere = createSphereMesh<double>(centre.x, centre.y, centre.z, r, 4);
    sphere->updateNormals();
    const double whole = testing::signedVolume(*sphere);
    struct Case
    {
        int axis;
        double offset;  // from the centre
    };
    for (const Case& c : {Case{2, 0.61}, Case{2, -1.23}, Case{0, 0.37}, Case{1, -0.71}}) {
        SCOPED_TRACE(::testing::Message() << c.axis << " " << c.offset);
        MeshCutter cutter(sphere.get());
        std::unique_ptr<STMesh<double>> lower, upper;
        cutter.cutAndCap(centre[c.axis] + c.offset, c.axis, lower, upper);
        testing::expectClosedSphereTopology(*lower);
        testing::expectClosedSphereTopology(*upper);
        const double vl = testing::signedVolume(*lower), vu = testing::signedVolume(*upper);
        EXPECT_NEAR((vl + vu) / whole, 1.0, 1e-9);
        const double ball = 4.0 / 3.0 * M_PI * r * r * r;
        EXPECT_NEAR(vl / ball, capVolume(r, r + c.offset) / ball, 0.01);
        EXPECT_NEAR(vu / ball, capVolume(r, r - c.offset) / ball, 0.01);
        EXPECT_NEAR(testing::angleDeficitSum(*lower), 4 * M_PI, 1e-9);
        EXPECT_NEAR(testing::angleDeficitSum(*upper), 4 * M_PI, 1e-9);
        EXPECT_EQ(sphere->faceCount(), 2048u);  // the cut mesh stays
    }
}

TEST(MeshCutterTest, CubeHalvesAndPlanesBesideTheMesh)
{
    auto cube = createBoxMesh<double>(0, 0, 0, 1, 1, 1);
    MeshCutter cutter(cube.get());
    std::unique_ptr<STMesh<double>> lower, upper;
    cutter.cutAndCap(0.5, 0, lower, upper);
    testing::expectClosedSphereTopology(*lower);
    testing::expectClosedSphereTopology(*upper);
    EXPECT_NEAR(testing::signedVolume(*lower), 0.5, 1e-12);
    EXPECT_NEAR(testing::signedVolume(*upper), 0.5, 1e-12);
    EXPECT_NEAR(lower->getMax().x - lower->getMin().x, 0.5, 1e-12);

    // A plane below the mesh: an empty lower half that is kept, no cap.
    cutter.cutAndCap(-1.0, 2, lower, upper);
    EXPECT_EQ(lower->faceCount(), 0u);
    EXPECT_EQ(upper->faceCount(), 12u);
    EXPECT_TRUE(cutter.buildCap(-1.0, 2).triangles.empty());

    // A sliver below: the lower half is dropped and the upper one stays open.
    cutter.cutAndCap(5e-5, 2, lower, upper);
    EXPECT_EQ(lower->faceCount(), 0u);
    EXPECT_EQ(lower->pointCount(), 0u);
    std::size_t open = 0;
    for (const auto& e : upper->edges)
        open += e.twin == -1 ? 1 : 0;
    EXPECT_GT(open, 0u);
}

TEST(MeshCutterTest, CapCoversTheSectionOfAHollowBox)
{
    // A box with a box-shaped hole: the section at z = 0.5 is a square ring.
    auto outer = createBoxMesh<double>(0, 0, 0, 3, 3, 1);
    auto inner = createBoxMesh<double>(1, 1, -0.5, 1, 1, 2);
    inner->flipOrientation();
    outer->merge(*inner);
    outer->updateNormals();
    MeshCutter cutter(outer.get());
    const STLmesh<double> cap = cutter.buildCap(0.5, 2);
    double area = 0;
    for (const auto& t : cap.triangles) {
        const V n = meshvec::cross(meshvec::operator-(t.p1, t.p0), meshvec::operator-(t.p2, t.p0));
        EXPECT_LT(n.z, 0.0);  // faces -z for the z axis
        area += -n.z / 2;
        EXPECT_DOUBLE_EQ(t.p0.z, 0.5);
    }
    EXPECT_NEAR(area, 9.0 - 1.0, 1e-9);
}

}  // namespace
}  // namespace tessaro
