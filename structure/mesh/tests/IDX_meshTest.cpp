#include "structure/mesh/IDX_mesh.h"

#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using V = Vec3<double>;
using testing::LogCapture;

STLmesh<double> twoTrianglesSharingAnEdge(double wobble)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(1 + wobble, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    return soup;
}

TEST(IDX_meshTest, SharedCornersBecomeOnePointInOrderOfFirstAppearance)
{
    for (bool merging : {false, true}) {
        IDX_mesh<double> idx;
        const STLmesh<double> soup = twoTrianglesSharingAnEdge(0.0);
        if (merging)
            idx.buildByMerging(soup, -1.0);
        else
            idx.buildByHashing(soup);
        ASSERT_EQ(idx.pointCount(), 4u) << merging;
        ASSERT_EQ(idx.faceCount(), 2u);
        EXPECT_EQ(idx.faces, (std::vector<std::int64_t>{0, 1, 2, 1, 3, 2}));
        EXPECT_EQ(idx.point(3), V(1, 1, 0));
        EXPECT_EQ(idx.normal(1), V(0, 0, 1));
    }
}

TEST(IDX_meshTest, HashingMergesOnlyExactCoordinatesMergingWithinRelativeTolerance)
{
    // 1e-9 is far inside 5 * 2^-23 of the coordinates' magnitude, 1e-4 far outside.
    const struct {
        double wobble;
        bool merging;
        std::size_t points;
    } cases[] = {{1e-9, false, 5}, {1e-9, true, 4}, {1e-4, true, 5}};
    for (const auto& c : cases) {
        IDX_mesh<double> idx;
        const STLmesh<double> soup = twoTrianglesSharingAnEdge(c.wobble);
        if (c.merging)
            idx.buildByMerging(soup, -1.0);
        else
            idx.buildByHashing(soup);
        EXPECT_EQ(idx.pointCount(), c.points) << c.wobble << " " << c.merging;
    }
}

TEST(IDX_meshTest, RelativeBoundIsFiveUlpsForDoubleAndTenForFloat)
{
    // Bound per coordinate: (|u| + |v|) * 2^-23 * K, about 1.19e-6 (double) and
    // 2.38e-6 (float) for values near 1.
    IDX_mesh<double> d;
    d.tolerance = -1.0;
    EXPECT_TRUE(d.samePoint(V(1, 0, 0), V(1 + 1.1e-6, 0, 0), 5));
    EXPECT_FALSE(d.samePoint(V(1, 0, 0), V(1 + 1.3e-6, 0, 0), 5));
    EXPECT_FALSE(d.samePoint(V(0, 0, 0), V(0, 1e-30, 0), 5));
    EXPECT_TRUE(d.samePoint(V(0, -0.0, 0), V(0, 0, 1e-40), 5));
    IDX_mesh<float> f;
    f.tolerance = -1.0;
    EXPECT_TRUE(f.samePoint(Vec3<float>(1, 0, 0), Vec3<float>(1.0000022f, 0, 0), 10));
    EXPECT_FALSE(f.samePoint(Vec3<float>(1, 0, 0), Vec3<float>(1.000003f, 0, 0), 10));
    f.tolerance = 0.5;
    EXPECT_TRUE(f.samePoint(Vec3<float>(1, 2, 3), Vec3<float>(1.5f, 2, 3), 10));
    EXPECT_FALSE(f.samePoint(Vec3<float>(1, 2, 3), Vec3<float>(1, 2.6f, 3), 10));
}

TEST(IDX_meshTest, MergeThatReversesWindingKeepsItAndSaysSo)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0.5, -0.01, 0)), -1);
    // Its third corner merges into (0.5, -0.01, 0), which would turn it over;
    // the y cells are far narrower than the x cells, so the search must span
    // the tolerance along y on its own.
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0.5, 0.01, 0)), -1);
    IDX_mesh<double> idx;
    ::testing::internal::CaptureStdout();
    idx.buildByMerging(soup, 0.05);
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "orientation flipped! \n");
    ASSERT_EQ(idx.faceCount(), 2u);
    EXPECT_EQ(idx.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 2, 1}));
    EXPECT_EQ(idx.normal(1), V(0, 0, 1));
    EXPECT_EQ(idx.getTolerance(), 0.05);
}

TEST(IDX_meshTest, CollapsedTrianglesAreSkippedAndLogged)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(2, 2, 2), V(2, 2, 2), V(2, 2, 2)), -1);
    soup.addTriangle(Triangle<double>(V(2, 2, 2), V(2, 2, 2), V(2, 2, 2)), -1);
    LogCapture log;
    IDX_mesh<double> merged;
    merged.buildByMerging(soup, -1.0);
    EXPECT_EQ(merged.pointCount(), 1u);
    EXPECT_EQ(merged.faceCount(), 0u);
    EXPECT_EQ(log.count("Attention: IDX_mesh : Degenerate face no 1 in input file skipped\n"), 1);
    // A box of no extent is widened by 1/200 on every side.
    EXPECT_EQ(merged.getMin(), V(2 - 0.005, 2 - 0.005, 2 - 0.005));
    EXPECT_EQ(merged.getMax(), V(2 + 0.005, 2 + 0.005, 2 + 0.005));

    IDX_mesh<double> hashed;
    hashed.buildByHashing(soup);
    EXPECT_EQ(hashed.pointCount(), 1u);
    EXPECT_EQ(log.count("Attention: IDX_mesh: Degenerate face no 0 in input file skipped\n"), 1);
    EXPECT_EQ(log.count("number of vertices after hashing: 1\n"), 1);
}

TEST(IDX_meshTest, EmptySoupLeavesMergedMeshUntouched)
{
    STLmesh<double> soup;
    IDX_mesh<double> idx;
    idx.buildByMerging(soup, 0.25);
    EXPECT_EQ(idx.pointCount(), 0u);
    EXPECT_EQ(idx.getTolerance(), 0.0);
    EXPECT_EQ(idx.getMin().x, std::numeric_limits<double>::max());
}

TEST(IDX_meshTest, NonFiniteCornersDoNotLeaveTheGrid)
{
    STLmesh<double> soup;
    const double nan = std::nan("");
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.triangles.push_back(Triangle<double>(V(nan, 0, 0), V(1, nan, 0), V(5e9, 0, -7e9)));
    soup.normals.push_back(V());
    IDX_mesh<double> idx;
    idx.buildByMerging(soup, -1.0);
    EXPECT_EQ(idx.pointCount(), 6u);
    EXPECT_EQ(idx.faceCount(), 2u);
}

}  // namespace
}  // namespace tessaro
