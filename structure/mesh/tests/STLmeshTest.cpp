#include "structure/mesh/STLmesh.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaro {
namespace {

using V = Vec3<double>;

TEST(STLmeshTest, NewSoupIsEmptyWithInvertedBoxAndMicronUnit)
{
    STLmesh<float> soup;
    const float M = std::numeric_limits<float>::max();
    EXPECT_TRUE(soup.triangles.empty());
    EXPECT_EQ(soup.getMin(), Vec3<float>(M, M, M));
    EXPECT_EQ(soup.getMax(), Vec3<float>(-M, -M, -M));
    EXPECT_EQ(soup.getUnit(), QStringLiteral("micron"));
    EXPECT_FALSE(soup.labelsInUse());
}

TEST(STLmeshTest, AddTriangleStoresUnitNormalAndGrowsBox)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(0, 2, 0), V(0, 0, 3)), -1);
    soup.addTriangle(Triangle<double>(V(5, 5, 5), V(5, 5, 5), V(6, 5, 5)), -1);
    ASSERT_EQ(soup.normals.size(), 3u);
    EXPECT_EQ(soup.getNormal(0), V(0, 0, 1));
    EXPECT_EQ(soup.getNormal(1), V(1, 0, 0));
    EXPECT_EQ(soup.getNormal(2), V(0, 0, 0));
    EXPECT_EQ(soup.getMin(), V(0, 0, 0));
    EXPECT_EQ(soup.getMax(), V(6, 5, 5));
    EXPECT_TRUE(soup.labels.empty());
}

TEST(STLmeshTest, FirstLabelGivesEarlierTrianglesZeroAndKeepsLow16Bits)
{
    STLmesh<double> soup;
    const Triangle<double> t(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    for (int i = 0; i < 3; ++i)
        soup.addTriangle(t, -1);
    soup.addTriangle(t, 5);
    soup.addTriangle(t, -1);
    soup.addTriangle(t, 70000);
    EXPECT_TRUE(soup.labelsInUse());
    EXPECT_EQ(soup.labels, (std::vector<std::uint16_t>{0, 0, 0, 5, 0, 4464}));
}

}  // namespace
}  // namespace tessaro
