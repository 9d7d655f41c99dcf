#include "structure/mesh/STLmesh.h"

#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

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

float floatAt(const std::string& bytes, std::size_t offset)
{
    float f = 0.0f;
    std::memcpy(&f, bytes.data() + offset, 4);
    return f;
}

TEST(STLmeshTest, BinaryFileHoldsScaledCornersStoredNormalsAndLabels)
{
    STLmesh<float> soup;
    using F = Vec3<float>;
    soup.addTriangle(Triangle<float>(F(0, 0, 0), F(1, 0, 0), F(0, 1, 0)), 2);
    soup.addTriangle(Triangle<float>(F(0, 0, 1), F(0, 2, 1), F(3, 0, 1)), 7);
    const std::string path = (testing::testDir() / "soup.stl").string();
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(path), false, 2.0f, QStringLiteral("ignored")));
    const std::string bytes = testing::readFile(path);
    ASSERT_EQ(bytes.size(), 84u + 2 * 50u);
    const std::string head = std::string("STL file by Tessaro ") + BuildInfo::releaseText() + ", build " +
                             BuildInfo::revision() + ", unit = micron\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head.substr(0, 80));
    EXPECT_EQ(std::uint8_t(bytes[80]), 2);
    EXPECT_EQ(floatAt(bytes, 84 + 8), 1.0f);         // normal z of the first triangle
    EXPECT_EQ(floatAt(bytes, 84 + 24), 2.0f);        // second corner x, scaled
    EXPECT_EQ(floatAt(bytes, 134 + 8), -1.0f);       // the second triangle faces down
    EXPECT_EQ(floatAt(bytes, 134 + 12 + 8), 2.0f);   // first corner z, scaled
    EXPECT_EQ(std::uint8_t(bytes[84 + 48]), 2);
    EXPECT_EQ(std::uint8_t(bytes[134 + 48]), 7);

    STLmesh<float> back;
    ASSERT_TRUE(back.readSTL(QString::fromStdString(path)));
    EXPECT_EQ(back.triangles.size(), 2u);
    EXPECT_EQ(back.getMax().y, 4.0f);
}

TEST(STLmeshTest, AsciiFileEndsWithTheCommentAndUnwritableFileFails)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    const std::string path = (testing::testDir() / "soup_ascii.stl").string();
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(path), true, 1.0, QStringLiteral("written by Tessaro")));
    EXPECT_EQ(testing::readFile(path),
              "solid 0\n  facet normal 0.000000e+00 0.000000e+00 1.000000e+00\n    outer loop\n"
              "      vertex 0.000000e+00 0.000000e+00 0.000000e+00\n"
              "      vertex 1.000000e+00 0.000000e+00 0.000000e+00\n"
              "      vertex 0.000000e+00 1.000000e+00 0.000000e+00\n"
              "    endloop\n  endfacet\nendsolid 0 written by Tessaro");
    EXPECT_FALSE(soup.writeSTL(QString::fromStdString((testing::testDir() / "no/such/folder.stl").string()), false,
                               1.0, QString()));
}

}  // namespace
}  // namespace tessaro
