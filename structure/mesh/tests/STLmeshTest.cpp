#include "structure/mesh/STLmesh.h"

#include "structure/mesh/tests/MeshTestSupport.h"

#include "core/results/BuildInfo.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
    // Nothing to enclose: the tight box is the empty box again.
    soup.computeBoundingBox();
    EXPECT_EQ(soup.getMin(), Vec3<float>(M, M, M));
    EXPECT_EQ(soup.getMax(), Vec3<float>(-M, -M, -M));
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
    EXPECT_EQ(testing::floatAt(bytes, 84 + 8), 1.0f);         // normal z of the first triangle
    EXPECT_EQ(testing::floatAt(bytes, 84 + 24), 2.0f);        // second corner x, scaled
    EXPECT_EQ(testing::floatAt(bytes, 134 + 8), -1.0f);       // the second triangle faces down
    EXPECT_EQ(testing::floatAt(bytes, 134 + 12 + 8), 2.0f);   // first corner z, scaled
    EXPECT_EQ(std::uint8_t(bytes[84 + 48]), 2);
    EXPECT_EQ(std::uint8_t(bytes[134 + 48]), 7);

    // Fewer than four records are refused; four are read back with the
    // written normals, labels and unit.
    STLmesh<float> back;
    testing::LogCapture log;
    EXPECT_FALSE(back.readSTL(QString::fromStdString(path)));
    EXPECT_EQ(log.count("The file has size 184.\n"), 1);
    EXPECT_TRUE(back.triangles.empty());
    soup.addTriangle(Triangle<float>(F(5, 0, 0), F(6, 0, 0), F(5, 1, 0)), 9);
    soup.addTriangle(Triangle<float>(F(5, 0, 3), F(6, 0, 3), F(5, 1, 3)), -1);
    soup.normals[3] = F(0, 0, 5);
    soup.unit = QStringLiteral("mm");
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(path), false, 2.0f, QStringLiteral("ignored")));
    ASSERT_TRUE(back.readSTL(QString::fromStdString(path)));
    ASSERT_EQ(back.triangles.size(), 4u);
    EXPECT_EQ(back.getMax().y, 4.0f);
    EXPECT_TRUE(back.writtenBySystem);
    EXPECT_EQ(back.unit, QStringLiteral("mm"));
    EXPECT_EQ(back.labels, (std::vector<std::uint16_t>{2, 7, 9, 0}));
    EXPECT_EQ(back.normals[3], F(0, 0, 1));  // written as a unit vector
    EXPECT_EQ(back.triangles[2].p1, F(12, 0, 0));
}

TEST(STLmeshTest, AsciiFileEndsWithTheCommentAndUnwritableFileFails)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    const std::string path = (testing::testDir() / "soup_ascii.stl").string();
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(path), true, 1.0, QStringLiteral("written by Tessaro")));
    EXPECT_EQ(testing::readFile(path),
              "solid 0\n  facet normal 0.000000e+000 0.000000e+000 1.000000e+000\n    outer loop\n"
              "      vertex 0.000000e+000 0.000000e+000 0.000000e+000\n"
              "      vertex 1.000000e+000 0.000000e+000 0.000000e+000\n"
              "      vertex 0.000000e+000 1.000000e+000 0.000000e+000\n"
              "    endloop\n  endfacet\nendsolid 0 written by Tessaro");
    EXPECT_FALSE(soup.writeSTL(QString::fromStdString((testing::testDir() / "no/such/folder.stl").string()), false,
                               1.0, QString()));
}

// A single-precision soup is scaled in double, then rounded once: products
// formed in float would miss the last digit of 8357.8157... (8.357815e+03)
// and the float nearest 0.0083578157...
TEST(STLmeshTest, SinglePrecisionCornersAreScaledInDouble)
{
    const float x = 8.357815742492676f;
    STLmesh<float> soup;
    soup.addTriangle(Triangle<float>(Vec3<float>(x, 0, 0), Vec3<float>(0, 1, 0), Vec3<float>(0, 0, 1)), -1);
    const std::string ascii = (testing::testDir() / "single_ascii.stl").string();
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(ascii), true, 1000.0, QString()));
    EXPECT_NE(testing::readFile(ascii).find("      vertex 8.357816e+003 0.000000e+000 0.000000e+000\n"), std::string::npos);
    const std::string binary = (testing::testDir() / "single_binary.stl").string();
    ASSERT_TRUE(soup.writeSTL(QString::fromStdString(binary), false, 0.001, QString()));
    const std::string data = testing::readFile(binary);
    ASSERT_EQ(data.size(), 134u);
    EXPECT_EQ(testing::floatAt(data, 84 + 12), static_cast<float>(double(x) * 0.001));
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

// A binary STL of count records with the given header text, stored count and
// per-record corner value.
std::string binaryStl(const std::string& header, std::uint32_t stored, int records, float corner, float normal)
{
    std::string bytes(84 + 50 * std::size_t(records), '\0');
    std::memcpy(bytes.data(), header.data(), std::min<std::size_t>(header.size(), 80));
    std::memcpy(bytes.data() + 80, &stored, 4);
    for (int i = 0; i < records; ++i) {
        const float v[12] = {0, 0, normal, corner, 0, 0, 1, 0, 0, 0, 1, float(i)};
        std::memcpy(bytes.data() + 84 + 50 * i, v, sizeof v);
        bytes[std::size_t(84 + 50 * i + 48)] = char(i + 1);
    }
    return bytes;
}

TEST(STLmeshTest, MalformedFilesFailWithAMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* message;
        std::size_t triangles;  // left in the soup
    };
    const Case cases[] = {
        {"three records", binaryStl("other", 3, 3, 0.5f, 1), "The file has size 234.\n", 0},
        {"truncated", binaryStl("other", 5, 5, 0.5f, 1).substr(0, 84 + 50 * 5 - 7), "modulo 50 = 43", 0},
        {"bad count", binaryStl("other", 9, 5, 0.5f, 1), "Warning: File size doesn't match", 0},
        {"count above the size", binaryStl("other", 0xFFFFFFFFu, 5, 0.5f, 1), "Warning: File size doesn't match", 0},
        {"NaN corner", binaryStl("other", 4, 4, nan, 1), "File contains 4 not finite vertex positions and 0", 4},
        {"NaN normal", binaryStl("other", 4, 4, 0.5f, nan), "File contains 0 not finite vertex positions and 4", 4},
        {"short binary", std::string(100, '\xff'), "The file has size 100.\n", 0},
        {"short text", "solid x\n", "", 0},
        {"ASCII cut inside a facet", "solid a\n facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 0 0\n",
         "the file ends inside a facet", 0},
        {"ASCII non-number", "solid a\n facet normal 0 0 1\n outer loop\n vertex 0 0 0\n vertex 1 x 0\n",
         "a vertex coordinate is not a number", 0},
        {"not STL", "hello world", "Couldn't open the input Stl file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = testing::testDir() / "bad.stl";
        testing::writeFile(path, c.bytes);
        STLmesh<double> soup;
        testing::LogCapture log;
        const bool read = soup.readSTL(QString::fromStdString(path.string()));
        if (std::string(c.name) == "short text") {
            EXPECT_TRUE(read);  // an ASCII file without facets
            EXPECT_TRUE(soup.triangles.empty());
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_EQ(log.count(c.message), 1);
        EXPECT_EQ(soup.triangles.size(), c.triangles);
    }
}

// The type is judged from the 128 bytes after the count: all-zero records
// read as text although the count's own byte is above 127.
TEST(STLmeshTest, ZeroRecordsAfterTheCountAreTakenForText)
{
    std::string bytes(84 + 50 * 128, '\0');
    bytes[80] = char(128);
    const auto path = testing::testDir() / "zeros.stl";
    testing::writeFile(path, bytes);
    STLmesh<float> soup;
    testing::LogCapture log;
    soup.readSTL(QString::fromStdString(path.string()));
    EXPECT_EQ(log.count("THE INPUT FILE TYPE IS STL-ASCII \n"), 1);
    EXPECT_EQ(log.count("STL-BINARY"), 0);
    EXPECT_TRUE(soup.triangles.empty());
}

TEST(STLmeshTest, BinaryHeaderOfAnotherProgramGivesItsUnitAndFreshNormals)
{
    const auto path = testing::testDir() / "other.stl";
    testing::writeFile(path, binaryStl("made elsewhere, unit = mm , scaled", 4, 4, 0.5f, -7));
    STLmesh<float> soup;
    ASSERT_TRUE(soup.readSTL(QString::fromStdString(path.string())));
    EXPECT_FALSE(soup.writtenBySystem);
    EXPECT_EQ(soup.unit, QStringLiteral("mm"));
    EXPECT_EQ(soup.labels, (std::vector<std::uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(soup.normals[0], Vec3<float>(0, 0, 1));  // computed, not the -7 stored

    // A header of 80 bytes without a zero byte ends at byte 80.
    testing::writeFile(path, binaryStl(std::string(74, 'x') + "unit = metres-and-more", 4, 4, 0.5f, 1));
    ASSERT_TRUE(soup.readSTL(QString::fromStdString(path.string())));
    EXPECT_EQ(soup.unit, QStringLiteral(""));  // "unit = " is cut off at byte 80

    // An ASCII file written here names the unit after the product word.
    STLmesh<double> ascii;
    ascii.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    ascii.normals[0] = V(0, 0, 3);
    const auto text = testing::testDir() / "unit.stl";
    ASSERT_TRUE(ascii.writeSTL(QString::fromStdString(text.string()), true, 1000.0,
                               QStringLiteral("written by Tessaro 2017 build 1, unit = mm\n")));
    STLmesh<double> back;
    ASSERT_TRUE(back.readSTL(QString::fromStdString(text.string())));
    EXPECT_TRUE(back.writtenBySystem);
    EXPECT_EQ(back.unit, QStringLiteral("mm"));
    EXPECT_FALSE(back.labelsInUse());
    EXPECT_EQ(back.normals[0], V(0, 0, 1));
    EXPECT_EQ(back.triangles[0].p1, V(1000, 0, 0));
}

TEST(STLmeshTest, FilesWrittenHereAreReadByMeshio)
{
    if (!testing::pythonHas("meshio"))
        GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
    STLmesh<double> soup;
    const V c[5] = {V(0, 0, 0), V(1.5, 0, 0), V(0, 2.25, 0), V(0, 0, 3.125), V(1, 1, 1)};
    const int tri[6][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 4}, {2, 3, 4}, {3, 1, 4}};
    for (int t = 0; t < 6; ++t)
        soup.addTriangle(Triangle<double>(c[tri[t][0]], c[tri[t][1]], c[tri[t][2]]), t);
    // meshio merges nothing; the points are compared as the sorted set of
    // corners of every triangle, in eighths.
    const std::string check = R"(
import sys, meshio, numpy as np
m = meshio.read(sys.argv[1], file_format="stl")
q = np.rint(m.points * 8).astype(int)
rows = []
for t in m.cells_dict["triangle"]:
    c = [tuple(q[i]) for i in t]
    k = c.index(min(c))
    rows.append(",".join(str(v) for p in c[k:] + c[:k] for v in p))
print(len(np.unique(q, axis=0)), " ".join(sorted(rows)))
)";
    std::vector<std::string> rows;
    for (const auto& t : soup.triangles) {
        std::vector<std::array<long, 3>> k;
        for (const V& p : {t.p0, t.p1, t.p2})
            k.push_back({std::lround(8 * p.x), std::lround(8 * p.y), std::lround(8 * p.z)});
        std::rotate(k.begin(), std::min_element(k.begin(), k.end()), k.end());
        std::string row;
        for (const auto& p : k)
            for (long v : p)
                row += (row.empty() ? "" : ",") + std::to_string(v);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    std::string expected = "5";
    for (const std::string& r : rows)
        expected += " " + r;
    for (bool ascii : {true, false}) {
        SCOPED_TRACE(ascii);
        const auto path = testing::testDir() / "peer.stl";
        ASSERT_TRUE(soup.writeSTL(QString::fromStdString(path.string()), ascii, 1.0, QStringLiteral("written by Tessaro")));
        bool ok = false;
        const std::string out = testing::runPython(check, {QString::fromStdString(path.string())}, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(QString::fromStdString(out).trimmed().toStdString(), expected);
    }
}

}  // namespace
}  // namespace tessaro
