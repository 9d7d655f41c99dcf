#include "generators/paper/TuftGeometry.h"

#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using V3 = Vec3<double>;

// With weight 1 the control polygon of one flank point per side is
// (-s,0), three times (c-w/2,h),(c+w/2,h), (2s,0): the plain Bezier curve.
TEST(TuftGeometryTest, CurveIsTheBezierCurveOfTheThreeCellPolygon)
{
    const double s = 2.0;
    const BezierCurve curve = makeTuftCurve(s, {1.0}, {3.0}, 1);
    const BezierCurve plain({{-s, 0}, {-s / 2 - 0.5, 3}, {-s / 2 + 0.5, 3}, {s / 2 - 0.5, 3}, {s / 2 + 0.5, 3},
                             {3 * s / 2 - 0.5, 3}, {3 * s / 2 + 0.5, 3}, {2 * s, 0}});
    for (double t : {0.0, 0.1, 1.0 / 3.0, 0.5, 0.77, 1.0}) {
        EXPECT_DOUBLE_EQ(curve.point(t).x, plain.point(t).x) << t;
        EXPECT_DOUBLE_EQ(curve.point(t).y, plain.point(t).y) << t;
    }
    // Symmetric polygon: the middle cell's centre at t = 0.5.
    EXPECT_NEAR(curve.point(0.5).x, s / 2, 1e-12);
    // A larger weight pulls the curve towards the flank points' height.
    const BezierCurve heavy = makeTuftCurve(s, {1.0}, {3.0}, 5);
    EXPECT_GT(heavy.point(0.5).y, curve.point(0.5).y);
    EXPECT_LT(heavy.point(0.5).y, 3.0);
    // Weight 0 leaves the end points only.
    EXPECT_NEAR(makeTuftCurve(s, {1.0}, {3.0}, 0).point(0.5).x, s / 2, 1e-12);
    EXPECT_EQ(makeTuftCurve(s, {1.0}, {3.0}, 0).point(0.5).y, 0.0);
}



Domain cellDomain(double L, double W, double H, double h)
{
    Domain d;
    d.setByVoxelNumber(V3(0, 0, 0), int(std::lround(L / h)), int(std::lround(W / h)), int(H / h) + 1, h,
                       {true, true, false});
    return d;
}


// A triangle misses the domain only when all three corners lie beyond the
// same face; corners outside on different faces still touch it.
TEST(TuftGeometryTest, TriangleTouchesDomainUnlessWhollyBeyondOneFace)
{
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const struct {
        V3 a, b, c;
        bool touches;
    } cases[] = {
        {{0.001, 0.001, 0.001}, {0.002, 0.001, 0.001}, {0.001, 0.002, 0.001}, true},
        {{0.004, 0.003, 0.001}, {-0.01, 0.003, 0.001}, {0.02, 0.003, 0.001}, true},
        {{-0.001, 0.001, 0.001}, {-0.002, 0.005, 0.002}, {-0.0001, 0.003, 0.0}, false},
        {{0.001, 0.001, 0.003}, {0.002, 0.001, 0.004}, {0.001, 0.002, 0.0028}, false},
        {{-0.001, 0.001, 0.001}, {0.001, -0.001, 0.001}, {0.001, 0.001, 0.003}, true},
        {{0.0, 0.001, 0.001}, {-0.001, 0.001, 0.001}, {-0.002, 0.002, 0.001}, true},  // a corner on the face
    };
    for (const auto& c : cases) {
        MaskTriangle t;
        t.v[0] = c.a;
        t.v[1] = c.b;
        t.v[2] = c.c;
        EXPECT_EQ(triangleTouchesDomain(t, domain), c.touches) << c.a.x << " " << c.b.x << " " << c.c.z;
    }
}


TEST(TuftGeometryTest, SeamsJoinExactlyTheTrianglesSharingAnEdge)
{
    // Two triangles sharing the edge (1,0,0)-(0,1,0), a third sharing a vertex only.
    const std::vector<MaskTriangle> triangles = {
        {{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}},
        {{V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)}},
        {{V3(1, 1, 0), V3(2, 1, 0), V3(2, 2, 0)}},
    };
    const auto objects = createTriangleObjects(triangles, {0.2, 0.6, 0.2});
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]->typeName(), "Triangle");
    EXPECT_EQ(objects[3]->typeName(), "ShortCircularFiber");
    EXPECT_NEAR(objects[3]->position().x, 0.5, 1e-12);
    EXPECT_NEAR(objects[3]->position().y, 0.5, 1e-12);
    // From the first shared corner to the second, as thick as the thicker plate.
    const auto* seam = dynamic_cast<const FiniteFiberTAD*>(objects[3].get());
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->getStartPoint(), V3(1, 0, 0));
    EXPECT_EQ(seam->getEndPoint(), V3(0, 1, 0));
    EXPECT_NEAR(seam->radius(), 0.3, 1e-12);
    EXPECT_NEAR(triangles[0].normal().z, 1.0, 1e-12);  // (V2 - V1) x (V0 - V1)
    EXPECT_EQ(MaskTriangle({{V3(0, 0, 0), V3(1, 1, 1), V3(2, 2, 2)}}).normal(), V3(0, 0, 0));
}




}  // namespace
}  // namespace tessaro
