#include "structure/mesh/MeshTolerance.h"

#include "structure/mesh/Triangle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

// Sets the shared coordinate range for one test and restores it.
class MeshToleranceTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        meshCoordLow = 0.0;
        meshCoordHigh = 1.0;
    }
};

TEST_F(MeshToleranceTest, DoubleAndFloatFormsUseTheirOwnBounds)
{
    struct Case
    {
        double low, high;
        double a, b;
        bool doubleAgrees, floatAgrees;
    };
    const Case cases[] = {
        {0.0, 1.0, 1.0, 1.0 + 1e-6, true, false},  // 12 eps = 1.43e-6; float only below FLT_MIN
        {0.0, 1.0, 1.0, 1.0 + 2e-6, false, false},
        {0.0, 1.0, 0.0, 1e-39, true, true},        // below FLT_MIN in both
        {-10.0, 1.0, 5.0, 5.0 + 2.5e-5, false, true}, // float: 24 eps 10 = 2.86e-5
        {-10.0, 1.0, 5.0, 5.0 + 1.5e-5, true, true},  // double: 12 eps 11 = 1.57e-5
        {-10.0, 1.0, 5.0, 5.0 + 3.5e-5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << " " << c.a << " " << c.b);
        meshCoordLow = c.low;
        meshCoordHigh = c.high;
        EXPECT_EQ(isEqual(c.a, c.b), c.doubleAgrees);
        EXPECT_EQ(isEqual(float(c.a), float(c.b)), c.floatAgrees);
    }
    meshCoordLow = 0.0;
    meshCoordHigh = 1.0;
    EXPECT_DOUBLE_EQ(meshTolerance(), 12.0 / 8388608.0);
}

TEST_F(MeshToleranceTest, TrianglesCompareCornersWithinTheTolerance)
{
    using V = Vec3<double>;
    const V A(0, 0, 0), B(1, 0, 0), C(0, 1, 0);
    const Triangle<double> t(A, B, C);
    EXPECT_TRUE(t.sameAs(Triangle<double>(C, A, B)));
    EXPECT_TRUE(t.sameAs(Triangle<double>(A, C, B)));
    EXPECT_TRUE(t.sameAs(Triangle<double>(A, B, V(0, 1 + 1e-7, 0))));
    EXPECT_FALSE(t.sameAs(Triangle<double>(A, B, V(0, 1.001, 0))));
    EXPECT_TRUE(t.hasPoints(A, A));
    EXPECT_FALSE(t.hasPoints(A, V(2, 0, 0)));
}

// normalize scales in place and returns the former length; a vector without
// a positive length becomes zero. normalized leaves its vector as it was.
TEST_F(MeshToleranceTest, VectorsNormalizeInPlaceOrAsACopy)
{
    Vec3<float> f(3, 0, 4);
    EXPECT_FLOAT_EQ(f.normalize(), 5.0f);
    EXPECT_FLOAT_EQ(f.x, 0.6f);
    EXPECT_FLOAT_EQ(f.z, 0.8f);
    for (Vec3<double> degenerate : {Vec3<double>(), Vec3<double>(std::nan(""), 1, 1)}) {
        EXPECT_EQ(degenerate.normalize(), 0.0);
        EXPECT_EQ(degenerate, Vec3<double>());
    }
    const Vec3<double> v(0, -2, 0);
    EXPECT_EQ(v.normalized(), Vec3<double>(0, -1, 0));
    EXPECT_EQ(v, Vec3<double>(0, -2, 0));
    EXPECT_EQ(Triangle<double>(Vec3<double>(0, 0, 0), Vec3<double>(0, 1, 0), Vec3<double>(1, 0, 0)).normal(),
              Vec3<double>(0, 0, -1));
}

TEST_F(MeshToleranceTest, ShortEdgeIsTheFirstSideBelowTheShare)
{
    using V = Vec3<double>;
    V a(9, 9, 9), b(9, 9, 9);
    const Triangle<double> t(V(0, 0, 0), V(1, 0, 0), V(0, 10, 0));
    EXPECT_FALSE(t.shortEdge(0.0, a, b));
    EXPECT_EQ(a, V(9, 9, 9));
    ASSERT_TRUE(t.shortEdge(0.1, a, b));  // p0p1 has a share of 0.048
    EXPECT_EQ(a, V(0, 0, 0));
    EXPECT_EQ(b, V(1, 0, 0));
    // Above 1/3 some side always qualifies: here p0p1 again, not the longest.
    ASSERT_TRUE(t.shortEdge(0.4, a, b));
    EXPECT_EQ(b, V(1, 0, 0));
    const Triangle<double> sliver(V(0, 0, 0), V(1, 0, 0), V(1, 0, 0));
    ASSERT_TRUE(sliver.shortEdge(0.1, a, b));
    EXPECT_EQ(a, V(1, 0, 0));
    EXPECT_EQ(b, V(1, 0, 0));
    const Triangle<double> point(V(1, 1, 1), V(1, 1, 1), V(1, 1, 1));
    EXPECT_FALSE(point.shortEdge(0.5, a, b));
}

}  // namespace
}  // namespace tessaro
