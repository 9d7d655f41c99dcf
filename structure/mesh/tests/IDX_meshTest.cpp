/*
 * Checks how an indexed triangle mesh is built from loose triangles, read from OFF files and
 * written as STL. An STLmesh soup goes through buildByHashing, which joins corners of identical
 * coordinates, or buildByMerging, which joins corners within a tolerance, and the resulting point
 * order, faces, normals and bounding box are compared with hand-worked values. File tests write
 * their input into the test directory through offPath and read results back from there.
 * Diagnostics are part of the tested behaviour, so a LogCapture has to be constructed before the
 * call whose messages it counts.
 */
#include "structure/mesh/IDX_mesh.h"

#include "structure/mesh/tests/MeshTestSupport.h"

#include <gtest/gtest.h>

#include "core/testsupport/TestDir.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro {
namespace {

using V = Vec3<double>;
using testing::LogCapture;

// Splits the unit square along the diagonal from (1,0,0) to (0,1,0), both halves
// counter-clockwise. Only the second triangle's copy of (1,0,0) moves by wobble along x. With 0
// the six corners have four distinct positions; with any wobble that changes the stored value
// there are five, unless a tolerance joins the two copies.
STLmesh<double> twoTrianglesSharingAnEdge(double wobble)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(1 + wobble, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    return soup;
}

// On input whose shared corners are bit-identical the two builders must agree in full, including
// the numbering, so one set of expectations serves both.
TEST(IDX_meshTest, SharedCornersBecomeOnePointInOrderOfFirstAppearance)
{
    for (bool merging : {false, true}) {
        IDX_mesh<double> idx;
        const STLmesh<double> soup = twoTrianglesSharingAnEdge(0.0);
        // A negative tolerance selects the relative bound, which scales with the coordinates; a
        // positive one is an absolute distance.
        if (merging)
            idx.buildByMerging(soup, -1.0);
        else
            idx.buildByHashing(soup);
        ASSERT_EQ(idx.pointCount(), 4u) << merging;
        ASSERT_EQ(idx.faceCount(), 2u);
        // The second triangle reuses point 1 for (1,0,0), adds (1,1,0) as point 3 and reuses point
        // 2 for (0,1,0), which gives 1, 3, 2.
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
    // With coordinates near 1 the relative bound is about 1.19e-6. A wobble of 1e-9 therefore
    // merges to 4 points but hashes to 5, while 1e-4 stays at 5 even when merging.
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

// Calls samePoint directly, so the limit can be probed from both sides without a grid search in
// between. The last argument is the factor K of the bound: 5 for double, 10 for float.
TEST(IDX_meshTest, RelativeBoundIsFiveUlpsForDoubleAndTenForFloat)
{
    // Bound per coordinate: (|u| + |v|) * 2^-23 * K, about 1.19e-6 (double) and
    // 2.38e-6 (float) for values near 1.
    IDX_mesh<double> d;
    d.tolerance = -1.0;
    // The limit is 2 * 5 / 8388608, about 1.192e-6, so an offset of 1.1e-6 is accepted and 1.3e-6
    // is refused.
    EXPECT_TRUE(d.samePoint(V(1, 0, 0), V(1 + 1.1e-6, 0, 0), 5));
    EXPECT_FALSE(d.samePoint(V(1, 0, 0), V(1 + 1.3e-6, 0, 0), 5));
    // Next to zero a relative bound shrinks with the value itself: for 1e-30 it is about 6e-37, so
    // the two points stay distinct.
    EXPECT_FALSE(d.samePoint(V(0, 0, 0), V(0, 1e-30, 0), 5));
    // The product alone would also refuse 1e-40 against 0, so this case pins a tiny floor below
    // which a difference counts as none. It also requires -0.0 and 0.0 to match.
    EXPECT_TRUE(d.samePoint(V(0, -0.0, 0), V(0, 0, 1e-40), 5));
    IDX_mesh<float> f;
    f.tolerance = -1.0;
    EXPECT_TRUE(f.samePoint(Vec3<float>(1, 0, 0), Vec3<float>(1.0000022f, 0, 0), 10));
    EXPECT_FALSE(f.samePoint(Vec3<float>(1, 0, 0), Vec3<float>(1.000003f, 0, 0), 10));
    // A positive tolerance replaces the relative bound, and K no longer sets the limit. The limit
    // is inclusive: 1 against 1.5 differs by exactly 0.5 and matches, while 2 against 2.6 does
    // not.
    f.tolerance = 0.5;
    EXPECT_TRUE(f.samePoint(Vec3<float>(1, 2, 3), Vec3<float>(1.5f, 2, 3), 10));
    EXPECT_FALSE(f.samePoint(Vec3<float>(1, 2, 3), Vec3<float>(1, 2.6f, 3), 10));
}

// Merging moves corners, so a thin triangle can end up facing the other way. The builder must then
// swap corners so that the face still agrees with its original normal, and report this on standard
// output, not in the log.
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
    // Pushes buffered C stdio output into the capture before it is read.
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "orientation flipped! \n");
    ASSERT_EQ(idx.faceCount(), 2u);
    // Both triangles map to points 0, 1, 2, because (0.5, 0.01, 0) lies 0.02 from point 2, inside
    // the 0.05 tolerance. The first triangle faces -z and keeps that order; the second faced +z,
    // so it is stored as 0, 2, 1.
    EXPECT_EQ(idx.faces, (std::vector<std::int64_t>{0, 1, 2, 0, 2, 1}));
    EXPECT_EQ(idx.normal(1), V(0, 0, 1));
    EXPECT_EQ(idx.getTolerance(), 0.05);
}

// Triangles whose corners all fall on one point leave that point behind but no face. Skipped faces
// are numbered from 0 by their place in the input, so the second one is reported as no 1.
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
    // The same capture still holds the messages of the merging run. The two builders differ by a
    // space before the colon, and that keeps this count at 1.
    EXPECT_EQ(log.count("Attention: IDX_mesh: Degenerate face no 0 in input file skipped\n"), 1);
    EXPECT_EQ(log.count("number of vertices after hashing: 1\n"), 1);
}

// Exact hashing compares bit patterns through the key: a corner at -0.0
// equals one at 0.0 but lands in another bucket and stays a point of its
// own. An empty soup is logged as no vertices and leaves the mesh empty.
TEST(IDX_meshTest, HashingKeepsSignedZerosApartAndLogsAnEmptySoup)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(-0.0, 0, 0), V(0, 1, 0), V(0, 0, 1)), -1);
    IDX_mesh<double> hashed;
    hashed.buildByHashing(soup);
    EXPECT_EQ(hashed.pointCount(), 5u);
    // The corner (-0.0, 0, 0) becomes point 3 instead of reusing point 0; (0,1,0) is found again
    // as point 2, and (0,0,1) is new as point 4.
    EXPECT_EQ(hashed.faces, (std::vector<std::int64_t>{0, 1, 2, 3, 2, 4}));
    // Comparing with == cannot tell -0.0 from 0.0, so the sign bit is read to show that the stored
    // corner keeps its sign.
    EXPECT_TRUE(std::signbit(hashed.point(3).x));
    IDX_mesh<double> merged;
    merged.buildByMerging(soup, -1.0);
    // The tolerance comparison treats both zeros as equal, so the same soup gives one point fewer
    // here.
    EXPECT_EQ(merged.pointCount(), 4u);

    LogCapture log;
    IDX_mesh<double> empty;
    empty.buildByHashing(STLmesh<double>());
    EXPECT_EQ(log.count("number of vertices before hashing: 0\n"), 1);
    EXPECT_EQ(log.count("number of vertices after hashing: 0\n"), 1);
    EXPECT_EQ(empty.pointCount(), 0u);
    EXPECT_EQ(empty.faceCount(), 0u);
    // The box of a mesh without points is inverted, with min at the largest double and max at its
    // negative, so the first point taken in by a min/max update sets both ends.
    EXPECT_EQ(empty.getMin().x, std::numeric_limits<double>::max());
    EXPECT_EQ(empty.getMax().x, -std::numeric_limits<double>::max());
}

// An empty soup makes the merge return before it stores anything: even the requested tolerance of
// 0.25 is not taken over, and getTolerance still gives 0.
TEST(IDX_meshTest, EmptySoupLeavesMergedMeshUntouched)
{
    STLmesh<double> soup;
    IDX_mesh<double> idx;
    idx.buildByMerging(soup, 0.25);
    EXPECT_EQ(idx.pointCount(), 0u);
    EXPECT_EQ(idx.getTolerance(), 0.0);
    EXPECT_EQ(idx.getMin().x, std::numeric_limits<double>::max());
}

// Converting a NaN or an out-of-range floating value to an integer is undefined in C++, so the
// cell search has to handle such corners before it computes a cell index.
TEST(IDX_meshTest, NonFiniteCornersDoNotLeaveTheGrid)
{
    STLmesh<double> soup;
    const double nan = std::nan("");
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    // Triangles and normals are parallel arrays. This pair is pushed by hand instead of through
    // addTriangle, so both pushes are needed to keep them the same length.
    soup.triangles.push_back(Triangle<double>(V(nan, 0, 0), V(1, nan, 0), V(5e9, 0, -7e9)));
    soup.normals.push_back(V());
    IDX_mesh<double> idx;
    idx.buildByMerging(soup, -1.0);
    // NaN equals nothing, itself included, so the two NaN corners stay points of their own, and
    // the far corner matches no other: 3 + 3 points, and both faces survive.
    EXPECT_EQ(idx.pointCount(), 6u);
    EXPECT_EQ(idx.faceCount(), 2u);
}

std::string offPath(const char* name)
{
    return (tessaro::testing::testDir() / name).string();
}

// The reader works on tokens, not lines: the counts are split over two lines, two points share a
// line, a face runs across a line break, and # starts a comment anywhere. The header word need not
// be plain OFF.
TEST(IDX_meshTest, ReadsTrianglesOfAnOffFileWhateverItsLayout)
{
    tessaro::testing::writeFile(offPath("tet.off"),
                                "NOFF # any word\n4 4\n 6\n# a comment line\n0 0 0  1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3 3\n0 3 2 3 1 2 3\n");
    IDX_mesh<float> idx;
    ASSERT_TRUE(idx.readOFF(offPath("tet.off")));
    ASSERT_EQ(idx.pointCount(), 4u);
    ASSERT_EQ(idx.faceCount(), 4u);
    EXPECT_EQ(idx.faces, (std::vector<std::int64_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));
    EXPECT_EQ(idx.point(3), Vec3<float>(0, 0, 1));
    // Reading an OFF file does not compute face normals; each face gets a default vector, which
    // keeps the normals in step with the faces.
    EXPECT_EQ(idx.normal(2), Vec3<float>());
    EXPECT_EQ(idx.getMax(), Vec3<float>(1, 1, 1));

    // Header and counts may share one line, and zero counts are a successful read, not an error.
    tessaro::testing::writeFile(offPath("empty.off"), "OFF 0 0 0");
    IDX_mesh<double> empty;
    EXPECT_TRUE(empty.readOFF(offPath("empty.off")));
    EXPECT_EQ(empty.pointCount(), 0u);
}

TEST(IDX_meshTest, MalformedOffFilesFailNamingTheLineAndLeaveTheMesh)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "line 1: the file is empty"},
        {"OFF\n3 1", "line 2: the file ends before the counts"},
        {"OFF\n3 x 0\n", "line 2: a count is not an integer"},
        {"OFF\n-3 1 0\n", "line 2: a count is negative"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n", "line 4: the file ends inside the points"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 zero\n", "line 5: a coordinate is not a number"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 nan 0\n", "line 5: a coordinate is not finite"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1e999 0\n3 0 1 2\n", "line 5: a coordinate is not finite"},
        {"OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "line 6: the file ends inside the faces"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2.5\n", "line 6: a face entry is not an integer"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n", "line 6: a face index lies outside the points"},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 -1 2\n", "line 6: a face index lies outside the points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tessaro::testing::writeFile(offPath("bad.off"), c.text);
        IDX_mesh<double> idx;
        // A point already in the mesh shows whether a failed read leaves traces: the count, the
        // faces and the box must all be as they were before.
        idx.addPoint(V(5, 5, 5));
        LogCapture log;
        EXPECT_FALSE(idx.readOFF(offPath("bad.off")));
        EXPECT_EQ(log.count(c.message), 1);
        EXPECT_EQ(idx.pointCount(), 1u);
        EXPECT_EQ(idx.faceCount(), 0u);
        EXPECT_EQ(idx.getMax(), V(5, 5, 5));
    }
    IDX_mesh<double> idx;
    LogCapture log;
    EXPECT_FALSE(idx.readOFF(offPath("missing.off")));
    EXPECT_EQ(log.count("Could not open off file"), 1);
}

// The two STL forms treat normals differently: text writes them as stored, here with length 2,
// while binary writes unit normals. Points are scaled in both, so 0.001 times 1000 is written as
// 1.
TEST(IDX_meshTest, WritesStlFromTheSharedPoints)
{
    IDX_mesh<double> idx;
    idx.addPoint(V(0.001, 0, 0));
    idx.addPoint(V(0, 0.002, 0));
    idx.addPoint(V(0, 0, 0.003));
    idx.addFace(0, 1, 2, V(0, 0, 2), -1);
    idx.addFace(2, 1, 0, V(0, 0, 0), -1);
    // The last argument is the complete closing line of the text form; the binary form does not
    // use it.
    ASSERT_TRUE(idx.writeSTL(offPath("a.stl"), true, 1000.0, "endsolid 0 written by Tessaro"));
    EXPECT_EQ(tessaro::testing::readFile(offPath("a.stl")),
              "solid 0\n"
              "  facet normal 0.000000e+00 0.000000e+00 2.000000e+00\n"
              "    outer loop\n"
              "      vertex 1.000000e+00 0.000000e+00 0.000000e+00\n"
              "      vertex 0.000000e+00 2.000000e+00 0.000000e+00\n"
              "      vertex 0.000000e+00 0.000000e+00 3.000000e+00\n"
              "    endloop\n"
              "  endfacet\n"
              "  facet normal 0.000000e+00 0.000000e+00 0.000000e+00\n"
              "    outer loop\n"
              "      vertex 0.000000e+00 0.000000e+00 3.000000e+00\n"
              "      vertex 0.000000e+00 2.000000e+00 0.000000e+00\n"
              "      vertex 1.000000e+00 0.000000e+00 0.000000e+00\n"
              "    endloop\n"
              "  endfacet\n"
              "endsolid 0 written by Tessaro\n");

    ASSERT_TRUE(idx.writeSTL(offPath("b.stl"), false, 1000.0, "unused"));
    const std::string bin = tessaro::testing::readFile(offPath("b.stl"));
    // Binary STL is an 80-byte header, a 4-byte count and 50 bytes per facet: twelve floats and a
    // 2-byte attribute.
    ASSERT_EQ(bin.size(), 84u + 2 * 50u);
    EXPECT_EQ(std::string(bin.data(), 20), "STL file by Tessaro ");
    EXPECT_EQ(bin.substr(20, 60), std::string(60, '\0'));
    // Copies the bytes instead of casting the pointer, because facets of 50 bytes leave many
    // floats unaligned. The value is read in the host's byte order.
    const auto f32 = [&bin](std::size_t at) {
        float f;
        std::memcpy(&f, bin.data() + at, 4);
        return f;
    };
    std::uint32_t count = 0;
    std::memcpy(&count, bin.data() + 80, 4);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(f32(84 + 8), 1.0f);          // unit normal
    EXPECT_EQ(f32(84 + 12), 1.0f);         // point 0 scaled
    EXPECT_EQ(f32(84 + 50 + 8), 0.0f);     // zero normal stays zero
    // Skips the first facet and the second one's normal, then takes z of its first corner: point
    // 2, 0.003 scaled to 3.
    EXPECT_EQ(f32(84 + 50 + 12 + 8), 3.0f);
    EXPECT_EQ(bin.substr(84 + 48, 2), std::string(2, '\0'));

    // A folder that does not exist cannot take the file.
    LogCapture log;
    EXPECT_FALSE(idx.writeSTL(offPath("no/such/folder.stl"), true, 1.0, ""));
    EXPECT_EQ(log.count("Couldn't open output file"), 1);
}

// Unlike a malformed file, a face without three corners fails only after data has been taken over:
// the read returns false, yet all points of the file and the triangles before that face stay in
// the mesh.
TEST(IDX_meshTest, APolygonEndsTheReadKeepingTheTrianglesBeforeIt)
{
    struct Case
    {
        const char* text;
        std::size_t points;
        std::vector<std::int64_t> faces;
    };
    // Expected indices are shifted by one, because the mesh already holds a point when the file is
    // read: the file's 0, 1, 2 become 1, 2, 3.
    const Case cases[] = {
        {"OFF\n4 2 0\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n3 0 1 2\n4 0 1 3 2\n", 4, {1, 2, 3}},
        // A colour after the indices is read as the next corner count.
        {"OFF\n3 2 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 255\n3 0 2 1\n", 3, {1, 2, 3}},
        {"OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n4 0 1 2 2\n", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        tessaro::testing::writeFile(offPath("poly.off"), c.text);
        IDX_mesh<double> idx;
        idx.addPoint(V(-1, -1, -1));
        LogCapture log;
        EXPECT_FALSE(idx.readOFF(offPath("poly.off")));
        EXPECT_EQ(log.count("only triangles supported in .off files!"), 1);
        // All points of the file are kept, even when no face uses them, as in the last case.
        EXPECT_EQ(idx.pointCount(), 1 + c.points);
        EXPECT_EQ(idx.faces, c.faces);
        EXPECT_EQ(idx.normals.size(), c.faces.size() / 3);
        EXPECT_EQ(idx.getMax(), V(1, 1, 0));
    }
}

// The coordinates are short binary fractions such as 3.125, so they pass through text and 32-bit
// floats without rounding and can be compared exactly.
TEST(IDX_meshTest, FilesAgreeWithMeshio)
{
    if (!tessaro::testing::pythonHas("meshio"))
        GTEST_SKIP() << "meshio is not available to " << TESSARO_PYTHON;
    // meshio writes an OFF file and an ASCII and binary STL of one mesh;
    // the OFF file is read here and written back as STL, which meshio reads
    // with the same points and triangles after merging.
    const std::string make = R"(
import sys, meshio, numpy as np
pts = np.array([[0,0,0],[1.5,0,0],[0,2.25,0],[0,0,3.125],[1,1,1]], dtype=float)
tri = np.array([[0,2,1],[0,1,3],[0,3,2],[1,2,4],[2,3,4],[3,1,4]])
m = meshio.Mesh(pts, [("triangle", tri)])
meshio.write(sys.argv[1], m, file_format="off")
meshio.write(sys.argv[2], m, file_format="stl", binary=False)
meshio.write(sys.argv[3], m, file_format="stl", binary=True)
)";
    bool ok = false;
    tessaro::testing::runPython(make, {QString::fromStdString(offPath("m.off")), QString::fromStdString(offPath("ma.stl")),
                     QString::fromStdString(offPath("mb.stl"))},
              ok);
    ASSERT_TRUE(ok);
    const std::vector<std::int64_t> expected{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 4, 2, 3, 4, 3, 1, 4};
    IDX_mesh<double> idx;
    ASSERT_TRUE(idx.readOFF(offPath("m.off")));
    ASSERT_EQ(idx.pointCount(), 5u);
    EXPECT_EQ(idx.point(3), V(0, 0, 3.125));
    EXPECT_EQ(idx.faces, expected);
    // Hashing numbers points by first appearance, and the first face is 0, 2, 1, so the indices
    // differ from those of the OFF file. The corners are therefore compared by position.
    for (const char* name : {"ma.stl", "mb.stl"}) {
        SCOPED_TRACE(name);
        STLmesh<double> soup;
        ASSERT_TRUE(soup.readSTL(QString::fromStdString(offPath(name))));
        IDX_mesh<double> merged;
        merged.buildByHashing(soup);
        ASSERT_EQ(merged.pointCount(), 5u);
        ASSERT_EQ(merged.faces.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(merged.point(std::size_t(merged.faces[k])), idx.point(std::size_t(expected[k]))) << k;
    }

    // Each triangle as its corners in quarter units, turned so that the
    // smallest corner leads (the winding stays), the list sorted.
    std::vector<std::string> rows;
    for (std::size_t f = 0; f < idx.faceCount(); ++f) {
        std::vector<std::vector<long>> c;
        for (int k = 0; k < 3; ++k) {
            const V p = idx.point(std::size_t(idx.corner(f, k)));
            // The STL is written at scale 2 and the script multiplies by 4, so 8 is the matching
            // factor for the unscaled points: 3.125 gives 25 here, and 6.25 * 4 gives 25 there.
            c.push_back({std::lround(8 * p.x), std::lround(8 * p.y), std::lround(8 * p.z)});
        }
        // Vectors compare element by element, just as the script's tuples do, so both sides choose
        // the same leading corner. The rows are then sorted as text on both sides.
        std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
        std::string row;
        for (const auto& q : c)
            for (long v : q)
                row += (row.empty() ? "" : ",") + std::to_string(v);
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // The leading number is the count of distinct points. The script has to compute it with
    // np.unique, because STL repeats the corners for each facet.
    std::string expectedRows = "5|";
    for (const std::string& r : rows)
        expectedRows += r + ";";
    const std::string check = R"(
import sys, meshio, numpy as np
m = meshio.read(sys.argv[1], file_format="stl")
q = np.rint(m.points * 4).astype(int)
rows = []
for t in m.cells_dict["triangle"]:
    c = [tuple(q[i]) for i in t]
    k = c.index(min(c))
    c = c[k:] + c[:k]
    rows.append(",".join(str(v) for p in c for v in p))
print("%d|%s" % (len(np.unique(q, axis=0)), "".join(r + ";" for r in sorted(rows))))
)";
    for (bool ascii : {true, false}) {
        SCOPED_TRACE(ascii);
        ASSERT_TRUE(idx.writeSTL(offPath("out.stl"), ascii, 2.0, "endsolid 0 written by Tessaro"));
        const std::string out = tessaro::testing::runPython(check, {QString::fromStdString(offPath("out.stl"))}, ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(QString::fromStdString(out).trimmed().toStdString(), expectedRows);
    }
}

// Labels appear with the first labelled face: earlier faces get 0, and so do
// later unlabelled ones. Flipping reverses corners and normals, not labels.
TEST(IDX_meshTest, LabelsFillWithZerosAndSurviveAFlip)
{
    IDX_mesh<double> idx;
    // Faces can be added without any points present, which is enough here because labels and
    // flipping work on the face arrays alone. A label of -1 means unlabelled, and the label array
    // stays empty until a real one arrives.
    idx.addFace(0, 1, 2, V(0, 0, 1), -1);
    idx.addFace(1, 2, 3, V(0, 1, 0), -1);
    EXPECT_FALSE(idx.labelsInUse());
    EXPECT_TRUE(idx.labels.empty());
    idx.addFace(2, 3, 4, V(1, 0, 0), 7);
    idx.addFace(3, 4, 5, V(0, 0, -2), -1);
    EXPECT_EQ(idx.labels, (std::vector<std::uint16_t>{0, 0, 7, 0}));
    idx.addFace(4, 5, 6, V(0, 0, 1), 0x10009);  // only the low 16 bits are kept
    EXPECT_TRUE(idx.labelsInUse());
    EXPECT_EQ(idx.labels, (std::vector<std::uint16_t>{0, 0, 7, 0, 9}));

    idx.flipOrientation();
    // A flip swaps the first and third corner of each face and negates its normal without changing
    // the length, so (0, 0, -2) becomes (0, 0, 2).
    EXPECT_EQ(idx.faces, (std::vector<std::int64_t>{2, 1, 0, 3, 2, 1, 4, 3, 2, 5, 4, 3, 6, 5, 4}));
    EXPECT_EQ(idx.normal(1), V(0, -1, 0));
    EXPECT_EQ(idx.normal(3), V(0, 0, 2));
    EXPECT_EQ(idx.labels, (std::vector<std::uint16_t>{0, 0, 7, 0, 9}));
}

// NaN compares false with everything, so it would pass as neither negative nor positive and needs
// a check of its own. The indexed mesh stays empty and logs the refusal, while STMesh::build
// returns false.
TEST(IDX_meshTest, NanMergeToleranceIsRefused)
{
    IDX_mesh<double> idx;
    LogCapture log;
    idx.buildByMerging(twoTrianglesSharingAnEdge(0.0), std::nan(""));
    EXPECT_EQ(idx.pointCount(), 0u);
    EXPECT_EQ(idx.faceCount(), 0u);
    EXPECT_EQ(log.count("merge tolerance that is not a number is refused"), 1);
    STMesh<double> mesh;
    EXPECT_FALSE(mesh.build(twoTrianglesSharingAnEdge(0.0), true, std::nan("")));
    EXPECT_EQ(mesh.faceCount(), 0u);
    // The same mesh object can still be built after the refusal.
    EXPECT_TRUE(mesh.build(twoTrianglesSharingAnEdge(0.0), false, std::nan("")));  // exact hashing has no tolerance
}

}  // namespace
}  // namespace tessaro
