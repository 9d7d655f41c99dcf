#include "structure/mesh/STLmesh.h"

#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>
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

// Soup of triangles i = 0.. at x offset 2 i with the given labels (-1 none).
STLmesh<double> labelledSoup(const std::vector<int>& labels)
{
    STLmesh<double> soup;
    double x = 0;
    for (int l : labels) {
        soup.addTriangle(Triangle<double>(V(x, 0, 0), V(x + 1, 0, 0), V(x, 1, 0)), l);
        x += 2;
    }
    return soup;
}

TEST(STLmeshTest, AppendKeepsOrShiftsLabelsAndRecomputesNormals)
{
    struct Case
    {
        std::vector<int> mine, other;
        bool renumber;
        std::vector<std::uint16_t> labels;
    };
    const Case cases[] = {
        {{0, 3}, {0, 1}, true, {0, 3, 4, 5}},
        {{0, 3}, {0, 1}, false, {0, 3, 0, 1}},
        {{0, 3}, {-1, -1}, true, {}},
        {{}, {7, 2}, false, {7, 2}},
        {{}, {7, 2}, true, {7, 2}},
        {{-1}, {7, 2}, false, {}},
        {{65535}, {0, 1}, true, {65535, 0, 1}},
    };
    for (const Case& c : cases) {
        STLmesh<double> soup = labelledSoup(c.mine);
        STLmesh<double> other = labelledSoup(c.other);
        other.normals[0] = V(5, 5, 5);
        other.bbMax = V(100, 1, 0);
        const std::size_t before = soup.triangles.size();
        soup.append(other, c.renumber);
        ASSERT_EQ(soup.triangles.size(), before + 2);
        ASSERT_EQ(soup.normals.size(), before + 2);
        EXPECT_EQ(soup.normals[before], V(0, 0, 1));
        EXPECT_EQ(soup.getMax().x, 100.0);
        EXPECT_EQ(soup.labelsInUse(), !c.labels.empty());
        EXPECT_EQ(soup.labels, c.labels);
    }
}

TEST(STLmeshTest, RemoveScaleFlipAndBoxEdits)
{
    STLmesh<double> soup = labelledSoup({4, 5, 6});
    soup.removeTriangle(0);
    ASSERT_EQ(soup.triangles.size(), 2u);
    EXPECT_EQ(soup.normals.size(), 2u);
    EXPECT_EQ(soup.labels, (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(soup.getMin(), V(0, 0, 0));  // the box keeps its extent
    soup.computeBoundingBox();
    EXPECT_EQ(soup.getMin(), V(2, 0, 0));
    EXPECT_EQ(soup.getMax(), V(5, 1, 0));

    soup.scale(V(2, 1, 1));
    EXPECT_EQ(soup.triangles[0].p1, V(6, 0, 0));
    EXPECT_EQ(soup.getMax(), V(10, 1, 0));
    EXPECT_EQ(soup.normals[0], V(0, 0, 1));

    const Triangle<double> t = soup.triangles[1];
    soup.flip();
    EXPECT_EQ(soup.triangles[1].p1, t.p2);
    EXPECT_EQ(soup.normals[1], V(0, 0, 1));
    soup.flip();
    EXPECT_EQ(soup.triangles[1].p1, t.p1);
    EXPECT_EQ(soup.triangles[1].p2, t.p2);

    soup.clear();
    EXPECT_TRUE(soup.triangles.empty());
    EXPECT_TRUE(soup.labels.empty());
    EXPECT_TRUE(soup.labelsInUse());
    EXPECT_EQ(soup.getMax(), V(10, 1, 0));
    soup.addTriangle(t, -1);
    EXPECT_EQ(soup.labels, (std::vector<std::uint16_t>{0}));
    soup.addTriangle(t, V(0, 0, 3), -1);
    EXPECT_EQ(soup.normals[1], V(0, 0, 3));
}

TEST(STLmeshTest, DuplicateRemovalDropsEveryCopy)
{
    const Triangle<double> A(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    const Triangle<double> B(V(1, 0, 0), V(1, 1, 0), V(0, 1, 0));
    STLmesh<double> soup;
    soup.unit = QStringLiteral("mm");
    soup.addTriangle(A, 3);
    soup.addTriangle(B, 4);
    soup.addTriangle(Triangle<double>(A.p1, A.p2, A.p0), 5);
    soup.normals[1] = V(7, 7, 7);
    const STLmesh<double> clean = soup.removeDuplicateTriangles();
    ASSERT_EQ(clean.triangles.size(), 1u);
    EXPECT_EQ(clean.triangles[0].p1, B.p1);
    EXPECT_EQ(clean.normals[0], V(0, 0, 1));
    EXPECT_FALSE(clean.labelsInUse());
    EXPECT_EQ(clean.unit, QStringLiteral("micron"));
    EXPECT_EQ(soup.triangles.size(), 3u);
}

template <typename T>
class SoupCollapseTest : public ::testing::Test
{
};

using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SoupCollapseTest, CoordinateTypes);

TYPED_TEST(SoupCollapseTest, ShortSideCollapsesIntoItsMidpointAcrossSoups)
{
    using T = TypeParam;
    using W = Vec3<T>;
    const auto makeSoup = [] {
        STLmesh<T> soup;
        soup.addTriangle(Triangle<T>(W(0, 0, 0), W(1, 0, 0), W(0, T(0.01), 0)), -1);
        soup.addTriangle(Triangle<T>(W(1, 0, 0), W(0, T(0.01), 0), W(1, 1, 0)), -1);
        return soup;
    };
    STLmesh<T> soup = makeSoup();
    EXPECT_TRUE(soup.collapseShortEdges(T(0)).empty());
    EXPECT_EQ(soup.triangles.size(), 2u);

    const auto list = soup.collapseShortEdges(T(0.1));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first, W(0, T(0.01), 0));
    EXPECT_EQ(list[0].second, W(0, 0, 0));
    ASSERT_EQ(soup.triangles.size(), 1u);
    EXPECT_EQ(soup.normals.size(), 1u);
    EXPECT_EQ(soup.triangles[0].p0, W(1, 0, 0));
    EXPECT_EQ(soup.triangles[0].p1, W(0, T(0.01) * T(0.5), 0));

    // A neighbouring soup follows the same list.
    STLmesh<T> neighbour = makeSoup();
    neighbour.collapseEdges({});
    EXPECT_EQ(neighbour.triangles.size(), 2u);
    neighbour.collapseEdges(list);
    ASSERT_EQ(neighbour.triangles.size(), 1u);
    EXPECT_EQ(neighbour.triangles[0].p1, soup.triangles[0].p1);

    // A side of length 0 is short: every triangle at that corner goes.
    STLmesh<T> sliver;
    sliver.addTriangle(Triangle<T>(W(0, 0, 0), W(1, 0, 0), W(1, 0, 0)), -1);
    sliver.addTriangle(Triangle<T>(W(1, 0, 0), W(2, 0, 0), W(2, 1, 0)), -1);
    sliver.addTriangle(Triangle<T>(W(3, 0, 0), W(4, 0, 0), W(4, 1, 0)), -1);
    sliver.collapseShortEdges(T(0.1));
    ASSERT_EQ(sliver.triangles.size(), 1u);
    EXPECT_EQ(sliver.triangles[0].p0, W(3, 0, 0));
}

}  // namespace
}  // namespace tessaro
