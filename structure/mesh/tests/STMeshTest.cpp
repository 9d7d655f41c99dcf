/*
 * Builds half-edge meshes from triangle soups, indexed meshes and hand-made records, and checks
 * their links, measures, edits, conversions and file output. Most inputs are the unit tetrahedron
 * or a few hand-placed triangles, so expected indices and values can be worked out on paper.
 * Points, directed edges and faces refer to one another by index, with -1 for none, and reach
 * their mesh through an owner pointer. Face curvature reads the validity flags of the point
 * curvature, so the point step or a hand-set flag array comes first. Merging also sets the globals
 * meshCoordLow and meshCoordHigh, which feed later tolerances, so several tests put them back to 0
 * and 1.
 */
#include "structure/mesh/STMesh.h"

#include "structure/mesh/IDX_mesh.h"
#include "structure/mesh/MeshFactory.h"

#include "structure/mesh/tests/MeshTestSupport.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include "core/errors/Error.h"
#include "structure/mesh/MeshTolerance.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <thread>
#include <sstream>
#include <stdexcept>
#include <memory>

namespace tessaro {
namespace {

using V = Vec3<double>;
using testing::LogCapture;
using namespace meshvec;

constexpr double pi = 3.14159265358979323846;

// The unit tetrahedron, every face counter-clockwise seen from outside.
STLmesh<double> tetrahedron(const V& x = V(1, 0, 0))
{
    // The parameter x replaces the corner (1, 0, 0) in the second triangle alone; the first and
    // fourth keep the exact corner. A caller passing a slightly moved x therefore gets two nearly
    // equal corners to weld or to keep apart. Face order matters to the tests: 0 has normal -z, 1
    // has -y, 2 has -x and 3 is the slanted face.
    const V o(0, 0, 0), y(0, 1, 0), z(0, 0, 1);
    STLmesh<double> soup;
    // A label of -1 adds the triangle unlabelled; a mesh built from this soup reports hasLabels as
    // false.
    soup.addTriangle(Triangle<double>(o, y, V(1, 0, 0)), -1);
    soup.addTriangle(Triangle<double>(o, x, z), -1);
    soup.addTriangle(Triangle<double>(o, z, y), -1);
    soup.addTriangle(Triangle<double>(V(1, 0, 0), y, z), -1);
    return soup;
}

// Counts the half-edges that have a twin and halves the number, since a joined side contributes
// two of them. The result is a pair count only while twins point at each other; an odd total would
// be rounded down.
int twinPairs(const STMesh<double>& mesh)
{
    int n = 0;
    for (const auto& e : mesh.edges)
        n += e.twin != -1 ? 1 : 0;
    return n / 2;
}

// Four faces with three directed edges each give 12 edges on 6 sides, and a closed surface pairs
// all of them. The last argument of build, -1.0, selects the automatic relative tolerance, and the
// flag before it turns on welding within that tolerance.
TEST(STMeshTest, ClosedTetrahedronPairsEveryEdge)
{
    LogCapture log;
    STMesh<double> mesh;
    EXPECT_TRUE(mesh.build(tetrahedron(), true, -1.0));
    EXPECT_EQ(mesh.pointCount(), 4u);
    EXPECT_EQ(mesh.edgeCount(), 12u);
    EXPECT_EQ(mesh.faceCount(), 4u);
    testing::expectClosedSphereTopology(mesh);
    EXPECT_EQ(log.count("repeating edges"), 0);
    for (const auto& p : mesh.points)
        EXPECT_NE(p.edge, -1);
    // The corner at the origin: its three faces' normals weighted by right angles.
    const double s = 1.0 / std::sqrt(3.0);
    // The face normals at the origin are -z, -y and -x, each weighted by an angle of pi/2. Their
    // sum is -(pi/2)(1, 1, 1), which normalises to -1/sqrt(3), about -0.577, in each coordinate.
    EXPECT_NEAR(mesh.points[0].normal.x, -s, 1e-12);
    EXPECT_NEAR(mesh.points[0].normal.y, -s, 1e-12);
    EXPECT_NEAR(mesh.points[0].normal.z, -s, 1e-12);
    EXPECT_FALSE(mesh.hasLabels);
}

// When the moved corner is not welded, face 1 gets a point of its own. Its two sides at that
// corner then find no partner, and neither do the matching sides of faces 0 and 3, so 4 of the 6
// pairs remain and the point count rises to 5.
TEST(STMeshTest, CornersMergeWithinTheToleranceOnly)
{
    const struct {
        double wobble;
        double tolerance;
        std::size_t points;
        bool closed;
    } cases[] = {
        {1e-12, -1.0, 4, true},  // inside the automatic relative bound
        {1e-4, -1.0, 5, false},  // outside it
        {1e-4, 1e-3, 4, true},   // inside an explicit tolerance
    };
    for (const auto& c : cases) {
        STMesh<double> mesh;
        mesh.build(tetrahedron(V(1 + c.wobble, 0, 0)), true, c.tolerance);
        EXPECT_EQ(mesh.pointCount(), c.points) << c.wobble << " " << c.tolerance;
        EXPECT_EQ(twinPairs(mesh) == 6, c.closed);
    }
}

// The edges of face f sit at 3f, 3f + 1 and 3f + 2 in corner order. Edge 1 runs (1,0,0) to (0,1,0)
// and edge 5, the third edge of face 1, runs back, so these two are the one pair; the other four
// edges are borders.
TEST(STMeshTest, TwoTrianglesOnOneSideGiveOneTwinPair)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh(soup);
    EXPECT_EQ(mesh.pointCount(), 4u);
    EXPECT_EQ(mesh.edgeCount(), 6u);
    EXPECT_EQ(mesh.faceCount(), 2u);
    EXPECT_EQ(twinPairs(mesh), 1);
    // Side (0,1,0)-(1,0,0): edge2 of the first face, edge3 of the second.
    EXPECT_EQ(mesh.edges[1].twin, 5);
    EXPECT_EQ(mesh.edges[5].twin, 1);
}

// The first face uses the side a to b, the second b to a, and the third b to a once more. A
// half-edge has room for a single twin, so the extra side adds to repeatedEdgeCount and yields no
// second pair, but its face is still kept.
TEST(STMeshTest, ThirdFaceOnASideIsCountedAndReported)
{
    const V a(0, 0, 0), b(1, 0, 0);
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(a, b, V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(b, a, V(0, -1, 0)), -1);
    soup.addTriangle(Triangle<double>(b, a, V(0, 0, 1)), -1);
    LogCapture log;
    STMesh<double> mesh(soup);
    EXPECT_EQ(mesh.faceCount(), 3u);
    EXPECT_EQ(mesh.repeatedEdgeCount, 1u);
    EXPECT_EQ(log.count("WARNING: 1 repeating edges detected!\n"), 1);
    EXPECT_EQ(twinPairs(mesh), 1);
}

// Each skipped edge and face is reported on a line of its own, from a soup
// and from another mesh alike.
// Indexed triangles: 0 (0,1,2); 1 degenerate; 2 (1,0,3) pairs with 0 on
// side 0-1; 3 repeats 2, whose side 1->0 finds edge 0 already paired; 4
// repeats 0 and pairs with the copy 3, which replaced 2 in the edge map.
TEST(STMeshTest, IndexedBuildSkipsDegenerateTrianglesAndCountsRepeatedSides)
{
    IDX_mesh<double> idx;
    for (const V& p : {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, -1, 0)})
        idx.addPoint(p);
    const V up(0, 0, 1), down(0, 0, -1);
    // The indices refer to the points in the order added above, and the normals are passed in by
    // hand. The normal stored for (1,0,3) is -z although its corner order gives +z, so the check
    // on faces[1] further down shows that the build takes the indexed face's normal over as it is.
    idx.addFace(0, 1, 2, up, -1);
    idx.addFace(0, 0, 1, up, -1);
    idx.addFace(1, 0, 3, down, -1);
    idx.addFace(1, 0, 3, down, -1);
    idx.addFace(0, 1, 2, up, -1);
    LogCapture log;
    STMesh<double> mesh;
    mesh.createFromIDX(idx);
    EXPECT_EQ(log.count("Attention: ST_mesh: Degenerate face no 1 in input file skipped\n"), 1);
    EXPECT_EQ(log.count("WARNING: 1 repeating edges detected!\n"), 1);
    // The copy repeats the directed sides 0->3 and 3->1 as well, yet the count is 1: a repeated
    // side is counted here when the opposite edge it finds is already paired, and those two sides
    // have no opposite edge.
    EXPECT_EQ(mesh.repeatedEdgeCount, 1u);
    // Dropping input triangle 1 closes the gap, so input triangles 2, 3 and 4 become mesh faces 1,
    // 2 and 3. That is why the copies pair as edges 6 and 9, the first edges of faces 2 and 3, and
    // not under their input numbers.
    ASSERT_EQ(mesh.faceCount(), 4u);
    ASSERT_EQ(mesh.edgeCount(), 12u);
    for (std::int64_t f = 0; f < 4; ++f) {
        EXPECT_EQ(mesh.faces[f].edge1, 3 * f);
        EXPECT_EQ(mesh.faces[f].edge2, 3 * f + 1);
        EXPECT_EQ(mesh.faces[f].edge3, 3 * f + 2);
        for (std::int64_t k = 0; k < 3; ++k)
            EXPECT_EQ(mesh.edges[3 * f + k].face, f);
    }
    EXPECT_EQ(mesh.faces[1].normal, down);
    EXPECT_EQ(twinPairs(mesh), 2);
    EXPECT_EQ(mesh.edges[0].twin, 3);
    EXPECT_EQ(mesh.edges[3].twin, 0);
    EXPECT_EQ(mesh.edges[6].twin, 9);
    EXPECT_EQ(mesh.edges[9].twin, 6);
}

// Merging reports a bad side and then the face that depended on it, each as a separate line. In
// the first part (a, a, b) has a side from a to itself; in the second the source mesh is damaged
// after it was built, so 3 of its 4 faces arrive. The inner scope ends the first capture before
// the second part logs.
TEST(STMeshTest, DegeneratedEdgesAndFacesAreLoggedLineByLine)
{
    const V a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(a, b, c), -1);
    soup.addTriangle(Triangle<double>(a, a, b), -1);
    {
        LogCapture log;
        STMesh<double> mesh;
        mesh.merge(soup);
        EXPECT_EQ(mesh.faceCount(), 1u);
        EXPECT_EQ(log.count("Error: degenerated edge!\n"), 1);
        EXPECT_EQ(log.count("Error: degenerated face!\n"), 1);
    }
    STMesh<double> other(tetrahedron());
    other.edges[0].start = -1;  // its face maps to a missing edge
    LogCapture log;
    STMesh<double> mesh;
    mesh.merge(other);
    EXPECT_EQ(mesh.faceCount(), 3u);
    EXPECT_EQ(log.count("Error: degenerated face!\n"), 1);
}

// An empty soup is a successful build, not a failure. The box is taken from the soup as it stands,
// so both corners are compared with the soup's own values instead of with a fixed box.
TEST(STMeshTest, EmptySoupGivesEmptyMeshWithTheSoupsBox)
{
    STLmesh<float> soup;
    STMesh<float> mesh;
    EXPECT_TRUE(mesh.build(soup, true, -1.0));
    EXPECT_EQ(mesh.pointCount() + mesh.edgeCount() + mesh.faceCount(), 0u);
    EXPECT_EQ(mesh.getMin(), soup.getMin());
    EXPECT_EQ(mesh.getMax(), soup.getMax());
}

TEST(STMeshTest, LabelsOfTheSoupFollowTheFaces)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), 3);
    soup.addTriangle(Triangle<double>(V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)), 7);
    // The flag is handed over negated: the first pass welds within the tolerance and the second
    // compares corners exactly. Labels must come out in soup order on both routes, and maxLabel is
    // the largest one, 7, not the number of labels.
    for (bool exact : {false, true}) {
        STMesh<double> mesh;
        mesh.build(soup, !exact, -1.0);
        EXPECT_TRUE(mesh.hasLabels);
        EXPECT_EQ(mesh.labels, (std::vector<std::uint16_t>{3, 7}));
        EXPECT_EQ(mesh.maxLabel, 7);
    }
}

TEST(STMeshTest, TransformsMoveThePointsAndOnlyScaleTouchesTheBox)
{
    STMesh<double> mesh(tetrahedron());
    const V low = mesh.getMin(), high = mesh.getMax();
    const V normal = mesh.faces[3].normal;
    const double area = mesh.faces[3].area;
    mesh.translate(V(1, 2, 3));
    // The corner (0, 0, 1) moved by (1, 2, 3) is (1, 2, 4), found again by position. The box is
    // meant to stay where it was, so after translate it no longer encloses the points.
    EXPECT_EQ(mesh.points[static_cast<std::size_t>(mesh.findPoint(V(1, 2, 4)))].pos, V(1, 2, 4));
    EXPECT_EQ(mesh.findPoint(V(0, 0, 1)), -1);
    EXPECT_EQ(mesh.getMin(), low);
    EXPECT_EQ(mesh.getMax(), high);
    // Moving back by the same whole numbers restores the corners exactly, so the scaling below
    // starts from the original tetrahedron.
    mesh.translate(V(-1, -2, -3));
    mesh.scale(V(2, 1, 1));
    EXPECT_NE(mesh.findPoint(V(2, 0, 0)), -1);
    EXPECT_EQ(mesh.findPoint(V(1, 0, 0)), -1);
    EXPECT_DOUBLE_EQ(mesh.getMax().x - mesh.getMin().x, 2 * (high.x - low.x));
    EXPECT_EQ(mesh.getMax().y, high.y);
    // scale multiplies positions and box corners but leaves the stored normal and area alone. The
    // slanted face now really measures 1.5, while its area field still holds about 0.866; a caller
    // that needs current values must recompute them.
    EXPECT_EQ(mesh.faces[3].normal, normal);
    EXPECT_EQ(mesh.faces[3].area, area);
    // A negative factor leaves the corners as multiplied, min above max.
    mesh.scale(V(-1, 1, 1));
    // The factors accumulate: 2 and then -1 make -2 on x. The former minimum and maximum are
    // multiplied in place and not swapped, which a caller reading the box after a mirroring scale
    // has to allow for.
    EXPECT_EQ(mesh.getMin().x, -2 * low.x);
    EXPECT_EQ(mesh.getMax().x, -2 * high.x);
    EXPECT_NE(mesh.findPoint(V(-2, 0, 0)), -1);
}

TEST(STMeshTest, LabelledPointNormalsCountOnlyFacesOfThatLabel)
{
    // The tetrahedron with its bottom face (normal -z) labelled 3, the rest 7.
    STLmesh<double> soup;
    const STLmesh<double> plain = tetrahedron();
    for (std::size_t i = 0; i < plain.triangles.size(); ++i)
        soup.addTriangle(plain.triangles[i], i == 0 ? 3 : 7);
    STMesh<double> mesh(soup);
    ASSERT_TRUE(mesh.hasLabels);
    const auto at = [&mesh](const V& p) { return mesh.points[static_cast<std::size_t>(mesh.findPoint(p))].normal; };
    const auto near = [](const V& a, const V& b) { return length(a - b) < 1e-15; };
    const double r2 = 1 / std::sqrt(2.0), r3 = 1 / std::sqrt(3.0);
    // With a label given, faces of other labels are left out of the sum. The corners on the bottom
    // face get exactly its normal, while (0, 0, 1), which has no face labelled 3, is set to the
    // zero vector and does not keep an older normal.
    mesh.computePointNormals(3);
    EXPECT_EQ(at(V(0, 0, 0)), V(0, 0, -1));
    EXPECT_EQ(at(V(0, 1, 0)), V(0, 0, -1));
    EXPECT_EQ(at(V(0, 0, 1)), V());
    // At the origin the two side faces -y and -x, at equal angles.
    mesh.computePointNormals(7);
    EXPECT_TRUE(near(at(V(0, 0, 0)), V(-r2, -r2, 0)));
    // No face carries label 5, so every point normal is cleared. The call without an argument
    // below counts all faces again and brings back the value of the plain tetrahedron.
    mesh.computePointNormals(5);
    for (const auto& p : mesh.points)
        EXPECT_EQ(p.normal, V());
    mesh.computePointNormals();
    EXPECT_TRUE(near(at(V(0, 0, 0)), V(-r3, -r3, -r3)));
}

// Fixes the slot convention the other tests rely on: point1, point2 and point3 are the starts of
// edge1, edge2 and edge3, and edge1 runs from point1 to point2. The edge opposite point 0 is
// therefore edge2, between points 1 and 2.
TEST(STMeshTest, FaceQueriesOfARightTriangle)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh(soup);
    ST_Face<double>& f = mesh.faces[0];
    EXPECT_EQ(f.point1(), 0);
    EXPECT_EQ(f.point2(), 1);
    EXPECT_EQ(f.point3(), 2);
    // The normal is cleared first, so the check below can pass only if computeNormal writes the
    // field from the corners.
    f.normal = V();
    f.computeNormal();
    EXPECT_EQ(f.normal, V(0, 0, 1));
    EXPECT_DOUBLE_EQ(f.computeArea(), 0.5);
    EXPECT_DOUBLE_EQ(f.area, 0.5);
    EXPECT_NEAR(f.angleAt(0), pi / 2, 1e-15);
    EXPECT_NEAR(f.angleAt(1), pi / 4, 1e-15);
    EXPECT_NEAR(f.angleAt(2), pi / 4, 1e-15);
    EXPECT_EQ(f.findoppEd(0), f.edge2);
    V a, b, c;
    // corners hands out point3, point1, point2, not 1, 2, 3. The orientation is the same because
    // this is a cyclic turn, but code that matches corners with slots must allow for the shift;
    // the writers and the indexed form use the same order.
    f.corners(a, b, c);
    EXPECT_EQ(a, V(0, 1, 0));
    EXPECT_EQ(b, V(0, 0, 0));
    EXPECT_EQ(c, V(1, 0, 0));
    // Side normals point into the face.
    EXPECT_NEAR(mesh.edges[0].sideNormal.y, 1.0, 1e-15);
    EXPECT_NEAR(mesh.edges[2].sideNormal.x, 1.0, 1e-15);
}

TEST(STMeshTest, FaceSideNormalsUseTheStoredNormalAndComeOutUnit)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh(soup);
    ST_Face<double>& f = mesh.faces[0];
    // The impossible side normal (7, 7, 7) marks the edges, so a value that was not rewritten
    // shows up in the checks.
    for (ST_Edge<double>& e : mesh.edges)
        e.sideNormal = V(7, 7, 7);
    // Not recomputed from the corners: a longer stored normal still gives unit
    // side normals, and the opposite one turns them outward.
    f.normal = V(0, 0, 2);
    // The side normal is the stored face normal crossed with the edge direction, then normalised.
    // For edge1 that is (0, 0, 2) x (1, 0, 0) = (0, 2, 0), giving y = 1; edge2 runs along (-1, 1,
    // 0) and gives (-0.707, -0.707, 0), which points into the face.
    f.computeSideNormals();
    EXPECT_NEAR(mesh.edges[std::size_t(f.edge1)].sideNormal.y, 1.0, 1e-15);
    EXPECT_NEAR(mesh.edges[std::size_t(f.edge3)].sideNormal.x, 1.0, 1e-15);
    const V s2 = mesh.edges[std::size_t(f.edge2)].sideNormal;
    EXPECT_NEAR(s2.x, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(s2.y, -std::sqrt(0.5), 1e-15);
    f.normal = V(0, 0, -1);
    f.computeSideNormals();
    EXPECT_NEAR(mesh.edges[std::size_t(f.edge1)].sideNormal.y, -1.0, 1e-15);
    // A zero face normal gives a zero cross product. The side normal must then be the zero vector,
    // not the NaN that dividing by its length would produce.
    f.normal = V();
    f.computeSideNormals();
    EXPECT_EQ(mesh.edges[std::size_t(f.edge1)].sideNormal, V());
}

STMesh<double> oneTriangle(const V& p1, const V& p2, const V& p3)
{
    // Returns the mesh as a temporary, which the language constructs directly in the caller's
    // object, so the owner pointers of its records stay right. Callers that want a degenerate face
    // start from a sound triangle and move its points afterwards, because equal corners in the
    // soup could be welded.
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(p1, p2, p3), -1);
    return STMesh<double>(soup);
}

TEST(STMeshTest, MeshSideNormalsFallBackToTheRightFaceAndAreasFollowTheFace)
{
    // A unit square in z = 0 split along its diagonal: both faces have normal +z.
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh(soup);
    ASSERT_EQ(mesh.faceCount(), 2u);
    std::size_t shared = mesh.edges.size(), boundary = mesh.edges.size();
    // The conditional chooses which of the two variables receives i, so each ends at the last edge
    // of its kind. Both start at edges.size(), one past the end, and the assertions below catch
    // the case that no such edge was found.
    for (std::size_t i = 0; i < mesh.edges.size(); ++i)
        (mesh.edges[i].twin != -1 ? shared : boundary) = i;
    ASSERT_LT(shared, mesh.edges.size());
    ASSERT_LT(boundary, mesh.edges.size());
    const V inward = mesh.edges[shared].sideNormal;
    EXPECT_NEAR(length(inward), 1.0, 1e-15);
    // Coplanar faces: the right face's normal crossed with the edge's own
    // direction gives the side normal the left face gave.
    mesh.edges[shared].face = -1;
    mesh.edges[shared].sideNormal = V(7, 7, 7);
    // This border edge now has neither a face of its own nor one across a twin. computeSideNormals
    // has nothing to derive a value from, and the marker must survive untouched.
    mesh.edges[boundary].face = -1;
    mesh.edges[boundary].sideNormal = V(7, 7, 7);
    mesh.computeSideNormals();
    EXPECT_NEAR(length(mesh.edges[shared].sideNormal - inward), 0.0, 1e-15);
    EXPECT_EQ(mesh.edges[boundary].sideNormal, V(7, 7, 7));

    // A face slot holding the twin of its edge still measures that face.
    STMesh<double> tet(tetrahedron());
    for (std::size_t i = 0; i < tet.faces.size(); ++i) {
        ST_Face<double>& f = tet.faces[i];
        // Three faces are half unit squares with area 0.5. The slanted face has side vectors (-1,
        // 1, 0) and (-1, 0, 1), whose cross product (1, 1, 1) has length sqrt(3), so its area is
        // sqrt(3)/2.
        const double expected = i == 3 ? std::sqrt(3.0) / 2 : 0.5;
        f.edge1 = tet.edges[std::size_t(f.edge1)].twin;
        f.area = -1;
        tet.computeFaceAreas();
        EXPECT_NEAR(f.area, expected, 1e-15) << "face " << i;
    }
    // Collinear corners: area 0.
    STMesh<double> flat = oneTriangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    // The points become (0,0,0), (1,0,0), (2,0,0). They are moved after the build, so the face
    // still exists with three distinct points and its links remain intact.
    flat.points[std::size_t(flat.faces[0].point3())].pos = V(2, 0, 0);
    flat.computeFaceAreas();
    EXPECT_EQ(flat.faces[0].area, 0.0);
}

TEST(STMeshTest, OppositeEdgesAndCornersFollowTheSlots)
{
    STMesh<double> mesh = oneTriangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    const ST_Face<double>& f = mesh.faces[0];
    const std::int64_t p1 = f.point1(), p2 = f.point2(), p3 = f.point3();
    // findoppEd returns the first slot, in the order edge1, edge2, edge3, that does not touch the
    // point. For p2 that is edge3, since edge1 and edge2 both meet there; for the unrelated number
    // 42 the very first slot already qualifies. The result is thus no proof that the point belongs
    // to the face.
    EXPECT_EQ(f.findoppEd(p2), f.edge3);
    EXPECT_EQ(f.findoppEd(p3), f.edge1);
    EXPECT_EQ(f.findoppEd(42), f.edge1) << "a point off the face touches no edge";
    EXPECT_EQ(f.findoppPt(f.edge1), p3);
    EXPECT_EQ(f.findoppPt(f.edge2), p1);
    EXPECT_EQ(f.findoppPt(f.edge3), p2);
    LogCapture log;
    EXPECT_EQ(f.findoppPt(99), -1);
    EXPECT_EQ(log.count("ST_Face::findoppPt:  edge no 99 not in face\n"), 1);
    // A degenerate face whose three slots all touch p1: no opposite edge, and
    // no angle there.
    ST_Face<double> folded(f.edge1, f.edge3, f.edge1, &mesh);
    // The slots hold p1->p2, p3->p1 and p1->p2 again, so all of them touch p1. The search runs out
    // and returns -1 with a log line, and angleAt answers 0 for that corner instead of failing.
    EXPECT_EQ(folded.findoppEd(p1), -1);
    EXPECT_EQ(log.count("ST_Face::findoppEd:  point no " + std::to_string(p1) + " not in face\n"), 1);
    EXPECT_EQ(folded.angleAt(p1), 0.0);

    ST_Face<double> empty(-1, -1, -1, &mesh);
    EXPECT_EQ(empty.point1(), -1);
    EXPECT_EQ(empty.point2(), -1);
    EXPECT_EQ(empty.point3(), -1);
}

TEST(STMeshTest, ObtuseTestAndDegenerateFaceMeasures)
{
    // A right angle is not above pi/2; the obtuse angle is at point3.
    EXPECT_TRUE(oneTriangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)).faces[0].isNotObtuse());
    // At (1, 1, 0) the sides lead along (-1, -1) and (3, -1). Their dot product is -3 + 1 = -2,
    // below zero, so the angle there is above pi/2, roughly 117 degrees.
    EXPECT_FALSE(oneTriangle(V(0, 0, 0), V(4, 0, 0), V(1, 1, 0)).faces[0].isNotObtuse());

    // Two corners at one place: no normal, no area, and a right angle at the
    // corner whose one side has no length.
    STMesh<double> mesh = oneTriangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    ST_Face<double>& f = mesh.faces[0];
    // point3 is laid on point1 while the two remain separate records. This yields a face with
    // valid indices but no extent, which a soup with equal corners would not.
    mesh.points[std::size_t(f.point3())].pos = mesh.points[std::size_t(f.point1())].pos;
    f.computeNormal();
    EXPECT_EQ(f.normal, V());
    EXPECT_EQ(f.computeArea(), 0.0);
    // The shortest side has length 0 here, and sideRatio answers with the fixed value 1e10 instead
    // of dividing by it.
    EXPECT_EQ(f.sideRatio(), 1e10);
    // A side of no length contributes a zero vector, so the dot product is 0 and the angle is
    // acos(0) = pi/2. At point2 both sides lead to the same place, so the directions agree and the
    // angle is 0.
    EXPECT_NEAR(f.angleAt(f.point1()), pi / 2, 1e-15);
    EXPECT_EQ(f.angleAt(f.point2()), 0.0);

    // Collinear corners: the two unit vectors along (1, 1, 1) have a rounded
    // dot product of 1 + 2^-52, which must give the angle 0, not NaN.
    STMesh<double> line = oneTriangle(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0));
    ST_Face<double>& g = line.faces[0];
    line.points[std::size_t(g.point2())].pos = V(1, 1, 1);
    line.points[std::size_t(g.point3())].pos = V(2, 2, 2);
    EXPECT_EQ(g.angleAt(g.point1()), 0.0);
    // The margin is much wider than elsewhere because acos is steep near -1: an error of 2e-16 in
    // the dot product can move the angle by about sqrt(4e-16), or 2e-8.
    EXPECT_NEAR(g.angleAt(g.point2()), pi, 1e-7);
    EXPECT_FALSE(g.isNotObtuse());
}

TEST(STMeshTest, OutOfBoundAccessIsLoggedAndYieldsNothing)
{
    STMesh<double> mesh(tetrahedron());
    LogCapture log;
    // The indices 4, 12 and 4 are the first ones past the end of the three lists. The accessors
    // report them and return a null pointer, while the last valid face, 3, is still reached.
    EXPECT_EQ(mesh.point(4), nullptr);
    EXPECT_EQ(mesh.edge(12), nullptr);
    EXPECT_EQ(mesh.face(4), nullptr);
    EXPECT_NE(mesh.face(3), nullptr);
    EXPECT_EQ(log.count("index out of bound when accessing ST_Points\n"), 1);
    EXPECT_EQ(log.count("index out of bound when accessing ST_Edges\n"), 1);
    EXPECT_EQ(log.count("index out of bound when accessing ST_Faces\n"), 1);

    // Slot 99 is out of range and is logged when point1 looks it up. Slot -1 means no edge and is
    // skipped silently, so the count stays at 2 after point2. Slot 5 is valid and still gives its
    // start point, yet the area is 0 because the other two corners are missing.
    ST_Face<double> broken(99, -1, 5, &mesh);
    EXPECT_EQ(broken.point1(), -1);
    EXPECT_EQ(log.count("index out of bound when accessing ST_Edges\n"), 2);
    EXPECT_EQ(broken.point2(), -1);
    EXPECT_EQ(log.count("index out of bound when accessing ST_Edges\n"), 2);
    EXPECT_EQ(broken.point3(), mesh.edges[5].start);
    EXPECT_EQ(broken.computeArea(), 0.0);
}

TEST(STMeshTest, CopyOwnsItsRecordsAndOutlivesTheSource)
{
    auto source = std::make_unique<STMesh<double>>(tetrahedron());
    source->material = 9;
    STMesh<double> copy(*source);
    // The source is destroyed before the checks. A record that still pointed at it would be caught
    // by the owner comparison, and the angle query at the end has to reach edges and points
    // through the copy's own pointers.
    source.reset();
    EXPECT_EQ(copy.material, 9);
    for (const auto& p : copy.points)
        EXPECT_EQ(p.owner, &copy);
    for (const auto& e : copy.edges)
        EXPECT_EQ(e.owner, &copy);
    for (const auto& f : copy.faces)
        EXPECT_EQ(f.owner, &copy);
    testing::expectClosedSphereTopology(copy);
    EXPECT_NEAR(copy.faces[3].angleAt(copy.faces[3].point1()), pi / 3, 1e-12);
}

// The expected values fix the exact hash, so a change in how the two indices are mixed will show.
// Order counts: (1, 2) and (2, 1) hash differently, as suits keys for directed sides.
TEST(STMeshTest, EdgeKeyHashIsFoldedFnv1aOfBothIndices)
{
    EXPECT_EQ(edgeKeyHash(0, 0), 0xf948085781664219ull);
    EXPECT_EQ(edgeKeyHash(1, 2), 0x44b63da0226d4e0bull);
    EXPECT_EQ(edgeKeyHash(2, 1), 0xf527e417f28af559ull);
}

TEST(STMeshTest, WritesVrmlShapeWithScaledPointsAndFaceCornersThreeOneTwo)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 1, 0), V(0, 1, 0.5)), -1);
    STMesh<double> mesh(soup);
    const auto path = tessaro::testing::testDir() / "shape.wrl";
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // The arguments after the file are red, green, blue and a scale factor. The fourth point (0,
    // 1, 0.5) is therefore written as (0, 2, 1). The faces have points 0, 1, 2 and 0, 2, 3; listed
    // as point3, point1, point2 they become 2, 0, 1 and 3, 0, 2, with -1 closing each face.
    EXPECT_TRUE(mesh.writeVrml(file, 1.0, 0.5, 0.25, 2.0));
    std::fclose(file);
    EXPECT_EQ(tessaro::testing::readFile(path),
              "Shape {\n"
              "  appearance Appearance {\n"
              "    material Material { diffuseColor 1.000000e+00 5.000000e-01 2.500000e-01 }\n"
              "  }\n"
              "  geometry IndexedFaceSet {\n"
              "    coord Coordinate {\n"
              "      point [\n"
              "        0.000000e+00 0.000000e+00 0.000000e+00\n"
              "        2.000000e+00 0.000000e+00 0.000000e+00\n"
              "        2.000000e+00 2.000000e+00 0.000000e+00\n"
              "        0.000000e+00 2.000000e+00 1.000000e+00\n"
              "      ]\n"
              "    }\n"
              "    coordIndex [\n"
              "      2, 0, 1, -1,\n"
              "      3, 0, 2, -1,\n"
              "    ]\n"
              "  }\n"
              "}\n"
              "\n");
}

TEST(STMeshTest, VrmlWriterReportsAFailedWrite)
{
    STMesh<double> mesh(tetrahedron());
    const auto path = tessaro::testing::testDir() / "readonly.wrl";
    // The file has to exist before it can be opened for reading. Writing to a read-only stream
    // then fails, and the writer must pass that on as false.
    tessaro::testing::writeFile(path, "");
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(mesh.writeVRML(file, 1, 1, 1, 1));
    std::fclose(file);
}

// Runs one stream writer on a fresh file and returns what it wrote.
template <typename Write>
std::string writtenBy(Write write)
{
    // One file name serves every call, and opening it for writing empties it, so the returned text
    // comes from this call alone. Binary mode keeps line ends as written. If the file cannot be
    // opened the result is an empty string, which fails the comparisons below.
    const auto path = tessaro::testing::testDir() / "stream.txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return {};
    write(file);
    std::fclose(file);
    return tessaro::testing::readFile(path);
}

TEST(STMeshTest, ObjObjectIsTheFirstLabelAndAsciiStlRecomputesTheNormal)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), 9);
    STMesh<double> mesh(soup);
    mesh.material = 4;
    // The second argument shifts the vertex numbers so that several objects can share one file.
    // Indices are 1-based, so point i is written as 10 + i + 1: point3, point1, point2 appear as
    // 13, 11, 12. The label 9 names the object while the material 4 appears on its own line, and
    // the last argument doubles the coordinates.
    EXPECT_EQ(writtenBy([&](std::FILE* f) { mesh.writeOBJ(f, 10, 2.0); }),
              "o 9\nusemtl 4\n"
              "v 0.000000e+00 0.000000e+00 0.000000e+00\n"
              "v 2.000000e+00 0.000000e+00 0.000000e+00\n"
              "v 0.000000e+00 2.000000e+00 0.000000e+00\n"
              "f 13, 11, 12\n");

    // A stored normal against the corner order does not matter in ASCII:
    // it is recomputed, so the corners stay point3, point1, point2.
    mesh.faces[0].normal = V(0, 0, -1);
    EXPECT_EQ(writtenBy([&](std::FILE* f) { mesh.writeSTL(f, 5, true, 1.0, "end\n"); }),
              "solid 5\n"
              "  facet normal +0.000000e+00 +0.000000e+00 +1.000000e+00\n    outer loop\n"
              "      vertex 0.000000e+00 1.000000e+00 0.000000e+00\n"
              "      vertex 0.000000e+00 0.000000e+00 0.000000e+00\n"
              "      vertex 1.000000e+00 0.000000e+00 0.000000e+00\n"
              "    endloop\n  endfacet\n"
              "endsolid 5 end\n");
    // Writing ASCII also changes the mesh: the recomputed normal is stored back into the face,
    // replacing the reversed one set above.
    EXPECT_EQ(mesh.faces[0].normal, V(0, 0, 1));

    // Without faces the object number is the material, even with labels on.
    STMesh<double> empty;
    empty.material = 4;
    empty.hasLabels = true;
    EXPECT_EQ(writtenBy([&](std::FILE* f) { empty.writeOBJ(f, 0, 1.0); }), "o 4\nusemtl 4\n");
    EXPECT_EQ(writtenBy([&](std::FILE* f) { empty.writeSTL(f, 2, true, 1.0, "x"); }), "solid 2\nendsolid 2 x");
}

TEST(STMeshMeasuresTest, QualityIsOneForEquilateralAndZeroForDegenerateFaces)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0.5, std::sqrt(3.0) / 2, 0)), -1);
    soup.addTriangle(Triangle<double>(V(5, 0, 0), V(6, 0, 0), V(7, 0, 0)), -1);
    // A right isosceles triangle: 4*sqrt(3)*0.5 / (1 + 1 + 2).
    soup.addTriangle(Triangle<double>(V(10, 0, 0), V(11, 0, 0), V(10, 1, 0)), -1);
    STMesh<double> mesh;
    mesh.build(soup, false, -1.0);
    mesh.computeFaceQuality();
    ASSERT_EQ(mesh.faceCount(), 3u);
    ASSERT_EQ(mesh.faceQuality.size(), 3u);
    EXPECT_NEAR(mesh.faceQuality[0], 1.0, 1e-12);
    EXPECT_NEAR(mesh.faceQuality[1], 0.0, 1e-12);
    EXPECT_NEAR(mesh.faceQuality[2], std::sqrt(3.0) / 2, 1e-12);
    // A second run appends: face i keeps its value at index i.
    mesh.computeFaceQuality();
    // faceQuality is not cleared between runs, so three faces give six entries. Code that reads
    // the list by face index gets the values of the first run, even if the points have moved
    // since.
    ASSERT_EQ(mesh.faceQuality.size(), 6u);
    EXPECT_NEAR(mesh.faceQuality[3], 1.0, 1e-12);
}

TEST(STMeshMeasuresTest, ComponentsJoinFacesThatShareASide)
{
    // Two tetrahedra apart and one lone triangle: three components.
    STLmesh<double> soup = tetrahedron();
    for (const Triangle<double>& t : tetrahedron().triangles)
        soup.addTriangle(Triangle<double>(V(t.p0.x + 5, t.p0.y, t.p0.z), V(t.p1.x + 5, t.p1.y, t.p1.z), V(t.p2.x + 5, t.p2.y, t.p2.z)), -1);
    soup.addTriangle(Triangle<double>(V(9, 0, 0), V(10, 0, 0), V(9, 1, 0)), -1);
    STMesh<double> mesh;
    mesh.build(soup, true, -1.0);
    ASSERT_EQ(mesh.faceCount(), 9u);
    EXPECT_EQ(mesh.labelComponents(), 3u);
    // A component's label is the lowest face index in it, so labels have gaps: 0, 4 and 8 for
    // three components. They cannot serve as positions; groupFacesByComponent turns them into
    // consecutive groups in order of first face.
    EXPECT_EQ(mesh.componentLabels, (std::vector<std::int32_t>{0, 0, 0, 0, 4, 4, 4, 4, 8}));
    mesh.groupFacesByComponent();
    ASSERT_EQ(mesh.faceGroups.size(), 3u);
    EXPECT_EQ(mesh.faceGroups[0], (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.faceGroups[1], (std::vector<std::int32_t>{4, 5, 6, 7}));
    EXPECT_EQ(mesh.faceGroups[2], (std::vector<std::int32_t>{8}));
    std::int64_t across[3];
    // faceNeighbours fills the caller's array of three and returns how many faces lie across a
    // side: none for the lone triangle, three for a face of a closed tetrahedron.
    EXPECT_EQ(mesh.faceNeighbours(8, across), 0);
    EXPECT_EQ(mesh.faceNeighbours(0, across), 3);
    EXPECT_EQ(STMesh<double>().labelComponents(), 0u);
}

TEST(STMeshMeasuresTest, FacesJoinedThroughAThirdShareItsComponent)
{
    // Faces 0 and 1 touch only face 2: the later link joins the two roots.
    STLmesh<double> soup;
    // Faces 0 and 1 meet in the single corner (0, 1, 0), which does not join them. Face 2 shares a
    // full side with each, so both have already started as separate components when it connects
    // them, and the label of face 1 has to drop to 0.
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(1, 1, 0), V(0, 2, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh;
    mesh.build(soup, true, -1.0);
    ASSERT_EQ(mesh.faceCount(), 3u);
    EXPECT_EQ(mesh.labelComponents(), 1u);
    EXPECT_EQ(mesh.componentLabels, (std::vector<std::int32_t>{0, 0, 0}));
}

TEST(STMeshMeasuresTest, CopiesAndConversionsKeepRecordsButNoDerivedArrays)
{
    STLmesh<double> soup;
    using D = Vec3<double>;
    soup.addTriangle(Triangle<double>(D(0, 0, 0), D(1, 0, 0), D(0, 1, 0)), 7);
    soup.addTriangle(Triangle<double>(D(1, 0, 0), D(1, 1, 0.1), D(0, 1, 0)), 3);
    auto source = std::make_unique<STMesh<double>>(soup);
    STMesh<double>& mesh = *source;
    mesh.material = 4;
    mesh.updateNormals();
    // These fields are set by hand after updateNormals, which would otherwise overwrite the point
    // normal. Each tells apart a copy from a conversion: positions beyond single precision, a
    // point normal, tags on points, edges and faces, and a face mark.
    mesh.points[0].normal = D(0, 0, 1);
    mesh.points[1].pos.x = 1.0 + 1e-12;  // not a float
    mesh.points[2].tag = 11;
    mesh.edges[3].tag = -5;
    mesh.faces[1].tag = 9;
    mesh.faces[1].mark = 2;
    mesh.labelComponents();
    mesh.groupFacesByComponent();
    mesh.computeFaceQuality();
    mesh.computePointCurvature();
    ASSERT_FALSE(mesh.componentLabels.empty());
    ASSERT_FALSE(mesh.faceQuality.empty());

    // Derived arrays are not carried over by a copy or a conversion, so the new mesh must compute
    // them again before they are read. The lambda is generic because it checks both a double and a
    // float mesh.
    const auto expectNoDerived = [](const auto& m) {
        EXPECT_TRUE(m.componentLabels.empty());
        EXPECT_TRUE(m.faceGroups.empty());
        EXPECT_TRUE(m.faceQuality.empty());
        EXPECT_TRUE(m.meanCurvature.empty());
        EXPECT_TRUE(m.curvatureValid.empty());
        EXPECT_EQ(m.repeatedEdgeCount, 0u);
    };

    auto copy = std::make_unique<STMesh<double>>(mesh);
    std::unique_ptr<STMesh<float>> single = STMesh<float>::convertFromDouble(mesh);
    source.reset();
    expectNoDerived(*copy);
    expectNoDerived(*single);
    EXPECT_TRUE(copy->check());
    EXPECT_TRUE(single->check());
    EXPECT_EQ(copy->faces[1].mark, 2);
    EXPECT_EQ(copy->points[0].normal, D(0, 0, 1));
    for (const auto& p : single->points)
        EXPECT_EQ(p.owner, single.get());
    for (const auto& f : single->faces) {
        EXPECT_EQ(f.owner, single.get());
        // A conversion resets the mark to 0, whereas the plain copy above keeps the value 2. Point
        // normals behave alike: kept in a copy, zero after a conversion.
        EXPECT_EQ(f.mark, 0);
    }
    // 1e-12 is far below the spacing of floats near 1, so the position rounds to exactly 1. The
    // way back cannot restore it, and the widened mesh also holds 1.0.
    EXPECT_EQ(single->points[1].pos.x, 1.0f);
    EXPECT_EQ(single->material, 4);

    std::unique_ptr<STMesh<double>> back = STMesh<double>::convertFromFloat(*single);
    ASSERT_EQ(back->edgeCount(), copy->edgeCount());
    for (std::size_t i = 0; i < copy->edgeCount(); ++i) {
        EXPECT_EQ(back->edges[i].start, copy->edges[i].start);
        EXPECT_EQ(back->edges[i].next, copy->edges[i].next);
        EXPECT_EQ(back->edges[i].twin, copy->edges[i].twin);
        EXPECT_EQ(back->edges[i].face, copy->edges[i].face);
        EXPECT_EQ(back->edges[i].tag, copy->edges[i].tag);
    }
    for (std::size_t i = 0; i < copy->pointCount(); ++i) {
        EXPECT_EQ(back->points[i].edge, copy->points[i].edge);
        EXPECT_EQ(back->points[i].tag, copy->points[i].tag);
        EXPECT_EQ(back->points[i].normal, D());
        EXPECT_EQ(back->points[i].pos.y, static_cast<double>(static_cast<float>(copy->points[i].pos.y)));
    }
    EXPECT_EQ(back->points[1].pos.x, 1.0);
    EXPECT_EQ(back->faces[1].tag, 9);
    EXPECT_EQ(back->faces[1].mark, 0);
    EXPECT_EQ(back->labels, copy->labels);
    EXPECT_EQ(back->hasLabels, copy->hasLabels);
    EXPECT_EQ(back->maxLabel, copy->maxLabel);
    EXPECT_EQ(back->material, 4);
    // The corner 0.1 passed through single precision on the way, so it comes back as the widened
    // value of 0.1f, which differs from the double 0.1 in about the ninth decimal.
    EXPECT_EQ(back->getMax(), D(1, 1, static_cast<double>(0.1f)));

    // An empty mesh converts to the other type's own empty box.
    std::unique_ptr<STMesh<float>> empty = STMesh<float>::convertFromDouble(STMesh<double>());
    // An empty double mesh has a box at the limits of double, which no float can hold. The result
    // must equal the box of a newly made float mesh instead of converted extremes.
    EXPECT_EQ(empty->pointCount(), 0u);
    EXPECT_EQ(empty->getMin(), STMesh<float>().getMin());
    EXPECT_EQ(empty->getMax(), STMesh<float>().getMax());

    // The conversion is also a constructor of the other type, in both directions.
    const STMesh<float> constructed(*copy);
    ASSERT_EQ(constructed.faceCount(), copy->faceCount());
    EXPECT_EQ(constructed.faces[1].owner, &constructed);
    EXPECT_EQ(constructed.faces[1].tag, 9);
    EXPECT_EQ(constructed.faces[1].mark, 0);
    EXPECT_EQ(constructed.points[0].normal, Vec3<float>());
    EXPECT_EQ(constructed.material, 4);
    const STMesh<double> wide(constructed);
    EXPECT_EQ(wide.edges[3].twin, copy->edges[3].twin);
    EXPECT_EQ(wide.edges[3].owner, &wide);
    EXPECT_EQ(wide.labels, copy->labels);
}

TEST(STMeshMeasuresTest, FloatMeshConvertsWithItsLinksLabelsAndOwners)
{
    STLmesh<float> soup;
    using F = Vec3<float>;
    soup.addTriangle(Triangle<float>(F(0, 0, 0), F(1, 0, 0), F(0, 1, 0)), 7);
    soup.addTriangle(Triangle<float>(F(1, 0, 0), F(1, 1, 0), F(0, 1, 0)), 3);
    STMesh<float> mesh(soup);
    mesh.material = 4;
    // Widening a float to a double is exact, so the positions here can be compared without a
    // margin, unlike in a round trip that starts from double.
    std::unique_ptr<STMesh<double>> copy = STMesh<double>::convertFromFloat(mesh);
    ASSERT_EQ(copy->pointCount(), mesh.pointCount());
    ASSERT_EQ(copy->edgeCount(), mesh.edgeCount());
    ASSERT_EQ(copy->faceCount(), mesh.faceCount());
    for (std::size_t i = 0; i < mesh.edgeCount(); ++i) {
        EXPECT_EQ(copy->edges[i].twin, mesh.edges[i].twin);
        EXPECT_EQ(copy->edges[i].next, mesh.edges[i].next);
        EXPECT_EQ(copy->edges[i].owner, copy.get());
    }
    for (std::size_t i = 0; i < mesh.pointCount(); ++i)
        EXPECT_EQ(copy->points[i].pos.y, static_cast<double>(mesh.points[i].pos.y));
    EXPECT_EQ(copy->faces[1].point2(), mesh.faces[1].point2());
    EXPECT_EQ(copy->labels, mesh.labels);
    EXPECT_EQ(copy->hasLabels, mesh.hasLabels);
    EXPECT_EQ(copy->maxLabel, mesh.maxLabel);
    EXPECT_EQ(copy->material, 4);
    EXPECT_TRUE(copy->check());
}

TEST(STMeshCurvatureTest, EigenVectorOfTheLargerEigenvalue)
{
    // [[2, 1], [1, 2]]: eigenvalue 3 along (1, 1).
    const V v = eigenVector2x2(2.0, 1.0, 2.0);
    // The vector is not normalised: the expected result is (1, 1), of length sqrt(2). The three
    // arguments are the first diagonal entry, the off-diagonal entry and the second diagonal entry
    // of a symmetric matrix.
    EXPECT_DOUBLE_EQ(v.x, 1.0);
    EXPECT_DOUBLE_EQ(v.y, 1.0);
    EXPECT_DOUBLE_EQ(v.z, 0.0);
    // [[1, 2], [2, -2]]: eigenvalue 2 along (2, 1).
    EXPECT_DOUBLE_EQ(eigenVector2x2(1.0, 2.0, -2.0).x, 2.0);
    EXPECT_DOUBLE_EQ(eigenVector2x2(3.0, 0.0, 1.0).x, 0.0);
    EXPECT_DOUBLE_EQ(eigenVector2x2(3.0, 0.0, 1.0).y, 1.0);
}

TEST(STMeshCurvatureTest, RegularTetrahedronHasItsKnownCurvature)
{
    // Corners of a regular tetrahedron about the origin, edge L = 2*sqrt(2).
    const V a(1, 1, 1), b(1, -1, -1), c(-1, 1, -1), d(-1, -1, 1);
    STLmesh<double> soup;
    for (const Triangle<double>& t : {Triangle<double>(a, b, c), Triangle<double>(a, c, d), Triangle<double>(a, d, b),
                                      Triangle<double>(b, d, c)})
        soup.addTriangle(t, -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    // Make the face normals point outwards, whichever winding the soup had.
    bool outward = true;
    // The solid is centred on the origin, so a face normal points outwards when its dot product
    // with the sum of the three corners is positive. One face failing the test makes outward
    // false, and that decides the sign expected for the mean curvature.
    for (const ST_Face<double>& f : mesh.faces) {
        Vec3<double> p, q, r;
        f.corners(p, q, r);
        outward = outward && f.normal.x * (p.x + q.x + r.x) + f.normal.y * (p.y + q.y + r.y) +
                                     f.normal.z * (p.z + q.z + r.z) > 0;
    }
    LogCapture log;
    mesh.computePointCurvature();
    EXPECT_EQ(log.count("checking surface consistency"), 1);
    const double L = 2 * std::sqrt(2.0);
    // Mixed area: a third of each of the three equilateral faces, one face
    // area sqrt(3)/4 L^2; angle sum pi; |H| = 8 R / (3 L^2) with
    // R = L sqrt(3/8) the distance of a corner from the centre.
    const double area = std::sqrt(3.0) / 4 * L * L;
    // With L^2 = 8 the area is 2 sqrt(3), about 3.464, and R is sqrt(3), the length of (1, 1, 1).
    // That gives h = 8 sqrt(3) / 24, about 0.577, and a Gaussian curvature of pi / 3.464, about
    // 0.907. Since h^2 = 0.333 is smaller, H^2 - K is negative and must not reach a square root.
    const double h = 8 * L * std::sqrt(3.0 / 8) / (3 * L * L);
    ASSERT_EQ(mesh.curvatureValid.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.curvatureValid[i], 1) << i;
        EXPECT_NEAR(mesh.pointArea[i], area, 1e-9);
        EXPECT_NEAR(mesh.gaussCurvature[i], pi / area, 1e-9);
        EXPECT_NEAR(mesh.meanCurvature[i], outward ? h : -h, 1e-9);
        // H^2 is below the Gaussian curvature here: both principal values are H.
        EXPECT_NEAR(mesh.principalCurvature1[i], mesh.meanCurvature[i], 1e-9);
    }
    EXPECT_NEAR(mesh.getPointArea(2), area, 1e-9);
    EXPECT_NEAR(mesh.getGaussCurvature(2), pi / area, 1e-9);
    EXPECT_NEAR(mesh.getPrincipalCurvature1(2), mesh.meanCurvature[2], 1e-9);
    EXPECT_NEAR(mesh.getPrincipalCurvature2(2), mesh.meanCurvature[2], 1e-9);
    EXPECT_EQ(mesh.getCurvatureNormal(3), mesh.curvatureNormal[3]);
    // With two equal principal values no direction stands out, and both principal directions are
    // the zero vector. Code that draws them must expect vectors of no length.
    EXPECT_EQ(mesh.getPrincipalDirection1(1), V());
    EXPECT_EQ(mesh.getPrincipalDirection2(1), V());
    // Equilateral faces have quality 1.
    EXPECT_NEAR(mesh.getFaceQuality(3), 1.0, 1e-12);
}

TEST(STMeshCurvatureTest, FlatInteriorHasNoCurvature)
{
    STLmesh<double> soup;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Both triangles of a cell wind the same way and share the diagonal from (x, y) to (x
            // + 1, y + 1). The grid has 25 points, and the separate triangle added later brings 3
            // more, which makes the 28 points in the log line.
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y, 0), V(x + 1, y + 1, 0)), -1);
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y + 1, 0), V(x, y + 1, 0)), -1);
        }
    soup.addTriangle(Triangle<double>(V(10, 0, 0), V(11, 0, 0), V(10, 1, 0)), -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    LogCapture log;
    mesh.computePointCurvature();
    int interior = 0;
    for (std::size_t i = 0; i < mesh.pointCount(); ++i) {
        const V& p = mesh.points[i].pos;
        // A lone triangle's corners have no face across any edge.
        if (p.x >= 10) {
            EXPECT_EQ(mesh.curvatureValid[i], 0);
        }
        if (!(p.x > 0 && p.x < 4 && p.y > 0 && p.y < 4))
            continue;
        // Counting the points guards against a filter that matches nothing, which would let the
        // loop pass without a check. A grid of 4 by 4 cells has 3 by 3 inner points, hence the 9
        // below.
        ++interior;
        EXPECT_EQ(mesh.curvatureValid[i], 1);
        EXPECT_NEAR(mesh.meanCurvature[i], 0.0, 1e-12);
        EXPECT_NEAR(mesh.gaussCurvature[i], 0.0, 1e-12);
        EXPECT_NEAR(mesh.principalCurvature1[i], 0.0, 1e-12);
        EXPECT_NEAR(mesh.principalCurvature2[i], 0.0, 1e-12);
    }
    EXPECT_EQ(interior, 9);
    EXPECT_EQ(log.count("edges  without rface"), 1);
    EXPECT_EQ(log.count("calculating curvature for 28 points"), 1);
}

// A point without edges is invalid and counted; an empty mesh still writes the
// whole summary with zero counts.
TEST(STMeshCurvatureTest, PointsWithoutEdgesAreCountedAndAnEmptyMeshGivesZeroSummary)
{
    {
        STMesh<double> mesh;
        LogCapture log;
        mesh.computePointCurvature();
        EXPECT_TRUE(mesh.curvatureValid.empty());
        EXPECT_EQ(log.count("calculating curvature for 0 points"), 1);
        EXPECT_EQ(log.count("average curvature        : 0.000"), 1);
        EXPECT_EQ(log.count("points without edges     : 0"), 1);
        EXPECT_EQ(log.count("edges  without rface     : 0"), 1);
    }
    STLmesh<double> soup;
    const V a(1, 1, 1), b(1, -1, -1), c(-1, 1, -1), d(-1, -1, 1);
    for (const Triangle<double>& t : {Triangle<double>(a, b, c), Triangle<double>(a, c, d), Triangle<double>(a, d, b),
                                      Triangle<double>(b, d, c)})
        soup.addTriangle(t, -1);
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    // The point goes straight into the record list after the build, so no edge starts there and
    // its edge field is -1. It lands at index 4, behind the four corners, and must not disturb
    // their results.
    mesh.points.emplace_back(V(5, 5, 5), &mesh);
    LogCapture log;
    mesh.computePointCurvature();
    ASSERT_EQ(mesh.curvatureValid.size(), 5u);
    EXPECT_EQ(mesh.curvatureValid[4], 0);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(mesh.curvatureValid[i], 1) << i;
    EXPECT_EQ(log.count("points without edges     : 1"), 1);
    EXPECT_EQ(log.count("points without opp e     : 0"), 1);
}

// Log texts with the thread that wrote them.
class ThreadLogCapture : public ILogCall
{
public:
    // Registration passes this object's own address, and the returned id is needed to withdraw it.
    // That is why copying is deleted: a copy would hold the same id and withdraw the callback a
    // second time.
    ThreadLogCapture()
    {
        m_id = addLogCallback(this);
        setLogCallbacksEnabled(true);
    }
    ThreadLogCapture(const ThreadLogCapture&) = delete;
    ThreadLogCapture& operator=(const ThreadLogCapture&) = delete;
    ~ThreadLogCapture()
    {
        // Callbacks are switched off before the entry is removed, the reverse of the constructor's
        // order. Disabling is global, so another capture that is still alive would also stop
        // receiving text.
        setLogCallbacksEnabled(false);
        removeLogCallback(m_id);
    }
    void call(const char* text) override { lines.emplace_back(std::this_thread::get_id(), text); }

    std::vector<std::pair<std::thread::id, std::string>> lines;

private:
    int m_id = 0;
};

// The point loop runs on the worker threads; every point's results are those
// of one thread, and every progress dot comes from the calling thread.
TEST(STMeshTest, PointCurvatureOnSeveralThreadsEqualsOneThreadAndLogsFromTheCaller)
{
    // Runs the same computation with a given thread count and hands back the mesh and the log. The
    // capture sits in an inner scope around computePointCurvature, so text from building the
    // sphere is not recorded.
    const auto compute = [](int threads, std::vector<std::pair<std::thread::id, std::string>>& lines) {
        auto mesh = createSphereMesh<double>(0.5, -1.0, 2.0, 1.5, 4);
        mesh->updateNormals();
        const int before = omp_get_max_threads();
        omp_set_num_threads(threads);
        {
            ThreadLogCapture log;
            mesh->computePointCurvature();
            lines = log.lines;
        }
        // The thread limit is a setting of the running program, not of this mesh. Leaving it
        // changed would alter how later tests run.
        omp_set_num_threads(before);
        return mesh;
    };
    std::vector<std::pair<std::thread::id, std::string>> oneLines, manyLines;
    const auto one = compute(1, oneLines);
    const auto many = compute(4, manyLines);
    const std::size_t n = one->pointCount();
    ASSERT_GT(n, 1000u);
    // The values are compared exactly, without a margin. That holds only if one thread does a
    // point's whole sum in a fixed order; splitting such a sum across threads would change the
    // rounding.
    EXPECT_EQ(one->curvatureValid, many->curvatureValid);
    EXPECT_EQ(one->meanCurvature, many->meanCurvature);
    EXPECT_EQ(one->gaussCurvature, many->gaussCurvature);
    EXPECT_EQ(one->principalCurvature1, many->principalCurvature1);
    EXPECT_EQ(one->pointArea, many->pointArea);
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_EQ(one->curvatureNormal[i], many->curvatureNormal[i]) << "point " << i;

    // Counts the progress dots, which may arrive bare or with the debug prefix, and at the same
    // time checks that every captured line, not just the dots, came from the calling thread.
    const auto dotsOf = [](const std::vector<std::pair<std::thread::id, std::string>>& lines) {
        std::size_t dots = 0;
        for (const auto& [thread, text] : lines) {
            EXPECT_EQ(thread, std::this_thread::get_id()) << text;
            dots += text == "." || text == "[DEBUG] .";
        }
        return dots;
    };
    // One dot is due per step points, with step at least 1 so that fewer than 80 points cannot
    // cause a division by zero. With 2562 points, for example, the step would be 32 and 2562 / 32
    // gives 80 dots.
    const std::size_t step = std::max<std::size_t>(1, n / 80);
    EXPECT_EQ(dotsOf(oneLines), n / step);
    EXPECT_EQ(dotsOf(manyLines), n / step);
}

TEST(STMeshTest, FindPointTakesTheLowestMatchWithinTheTolerance)
{
    // The points are appended by hand because a build could weld those that lie so close together.
    // They get indices 0 to 3 in list order, and the last three differ in z alone, by 1e-7 and
    // 1e-12.
    STMesh<double> mesh;
    for (const V& p : {V(0, 0, 0), V(1, 2, 3), V(1, 2, 3 + 1e-7), V(1, 2, 3 + 1e-12)})
        mesh.points.emplace_back(p, &mesh);
    // Point 2 matches exactly, but point 1 is close enough and comes first, so 1 is returned. The
    // search stops at the first match and does not look for the nearest one.
    EXPECT_EQ(mesh.findPoint(V(1, 2, 3 + 1e-7)), 1);  // 1e-7 is within 12 eps
    EXPECT_EQ(mesh.findPoint(V(1, 2, 3.001)), -1);
    LogCapture log;
    // In spite of its name this search is the stricter one here: the gap of 1e-7 rules out point 1
    // and the exact point 2 is found. The next two checks place the limit near zero: 5e-10 still
    // matches, 1e-9 does not.
    EXPECT_EQ(mesh.findPointCoarse(V(1, 2, 3 + 1e-7)), 2);
    EXPECT_EQ(mesh.findPointCoarse(V(0, 0, 1e-9)), -1);
    EXPECT_EQ(mesh.findPointCoarse(V(0, 0, 5e-10)), 0);
    EXPECT_EQ(log.count("using coars seach\n"), 3);

    // The float mesh compares with 24 eps |meshCoordLow|: at 0 only exact.
    STMesh<float> floats;
    floats.points.emplace_back(Vec3<float>(1, 1, 1), &floats);
    // The tolerance scales with the global meshCoordLow, which is 0 at this point, so even the
    // next float above 1 is refused. The outcome depends on earlier tests having reset that
    // global.
    EXPECT_EQ(floats.findPoint(Vec3<float>(1, 1, 1.0000001f)), -1);
    EXPECT_EQ(floats.findPoint(Vec3<float>(1, 1, 1)), 0);
}

TEST(STMeshTest, BuildFromIndexedMeshCopiesBoxMaterialAndOptionallyLinks)
{
    IDX_mesh<double> idx;
    idx.buildByMerging(tetrahedron(), -1.0);
    idx.setMaterial(7);
    STMesh<double> bare;
    // Without linking, the call still succeeds and takes over the box and the material, but makes
    // no faces. A caller cannot tell from the return value that the mesh is unlinked.
    EXPECT_TRUE(bare.buildFromIDX(idx, false));
    EXPECT_EQ(bare.faceCount(), 0u);
    EXPECT_EQ(bare.material, 7);
    EXPECT_EQ(bare.getMin(), idx.getMin());
    EXPECT_EQ(bare.getMax(), idx.getMax());
    STMesh<double> linked;
    EXPECT_TRUE(linked.buildFromIDX(idx, true));
    EXPECT_EQ(linked.faceCount(), 4u);
    EXPECT_EQ(twinPairs(linked), 6);
    // The volume is positive when faces are counter-clockwise seen from outside: 1/6 for the unit
    // tetrahedron. The reversed mesh below must give -1/6, so orientation is tested as well as
    // size.
    EXPECT_NEAR(testing::signedVolume(linked), 1.0 / 6.0, 1e-15);

    // The reversed indexed mesh builds the inside-out tetrahedron.
    const std::vector<std::int64_t> before = idx.faces;
    EXPECT_EQ(idx.normal(0), V(0, 0, -1));
    // Reversal exchanges the first and third corner of each face and leaves the middle one, and it
    // also negates the stored normal. A normal left as it was would contradict the new winding.
    idx.flipOrientation();
    for (std::size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(idx.corner(f, 0), before[3 * f + 2]);
        EXPECT_EQ(idx.corner(f, 1), before[3 * f + 1]);
        EXPECT_EQ(idx.corner(f, 2), before[3 * f]);
    }
    EXPECT_EQ(idx.normal(0), V(0, 0, 1));
    STMesh<double> flipped;
    flipped.buildFromIDX(idx, true);
    EXPECT_EQ(twinPairs(flipped), 6);
    EXPECT_NEAR(testing::signedVolume(flipped), -1.0 / 6.0, 1e-15);
}

TEST(STMeshTest, LabelGroupsCoverEveryLabelValueAndSkipUngroupedFaces)
{
    STLmesh<double> soup = tetrahedron();
    soup.labels = {2, 0, 2, 0};
    soup.hasLabels = true;
    STMesh<double> mesh(soup);
    ASSERT_EQ(mesh.maxLabel, 2);
    mesh.groupFacesByLabel();
    // There is one group per label value from 0 to the highest, so labels 0 and 2 give 3 groups,
    // with the unused 1 left empty. A group can therefore be looked up by its label.
    ASSERT_EQ(mesh.faceGroups.size(), 3u);
    EXPECT_EQ(mesh.faceGroups[0], (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(mesh.faceGroups[1].empty());
    EXPECT_EQ(mesh.faceGroups[2], (std::vector<std::int32_t>{0, 2}));

    // The label is overwritten directly while maxLabel stays 2. A face marked noLabel has no group
    // to go to; it is left out and counted in a single log line instead of causing an access past
    // the end.
    mesh.labels[3] = STMesh<double>::noLabel;
    LogCapture log;
    mesh.groupFacesByLabel();
    EXPECT_EQ(mesh.faceGroups[0], (std::vector<std::int32_t>{1}));
    EXPECT_EQ(log.count("1 faces without a label group left out"), 1);

    STMesh<double> unlabelled(tetrahedron());
    // The odd group is a marker: on a mesh without labels the call returns without touching
    // faceGroups, so a grouping made earlier remains.
    unlabelled.faceGroups = {{9}};
    unlabelled.groupFacesByLabel();
    EXPECT_EQ(unlabelled.faceGroups, (std::vector<std::vector<std::int32_t>>{{9}}));
}

TEST(STMeshTest, LabelAccessorsAnswerForLabelledAndUnlabelledMeshes)
{
    STLmesh<double> soup = tetrahedron();
    soup.labels = {2, 0, 2, 0};
    soup.hasLabels = true;
    STMesh<double> mesh(soup);
    mesh.setMaterial(7);
    EXPECT_TRUE(mesh.labelsInUse());
    EXPECT_EQ(mesh.getMaxLabel(), 2);
    // The count is the highest label plus one, here 2 + 1, and includes label 1 although no face
    // uses it. An unlabelled mesh has 0 as its highest label and so reports 1.
    EXPECT_EQ(mesh.labelValueCount(), 3u);
    EXPECT_EQ(mesh.getLabel(0), 2);
    EXPECT_EQ(mesh.getLabel(1), 0);
    EXPECT_EQ(mesh.getMaterial(), 7);

    STMesh<double> unlabelled(tetrahedron());
    EXPECT_FALSE(unlabelled.labelsInUse());
    EXPECT_EQ(unlabelled.getLabel(3), STMesh<double>::noLabel);
    EXPECT_EQ(unlabelled.labelValueCount(), 1u);
}

TEST(STMeshTest, FlipTurnsEveryFaceAndKeepsOrderLabelsAndMaterial)
{
    STLmesh<double> soup = tetrahedron();
    soup.labels = {3, 1, 4, 1};
    soup.hasLabels = true;
    STMesh<double> mesh(soup);
    mesh.material = 5;
    const std::vector<std::uint16_t> labels = mesh.labels;
    std::vector<std::vector<V>> cycles;
    for (std::size_t i = 0; i < mesh.faceCount(); ++i) {
        V a, b, c;
        mesh.getTriangle(i, a, b, c);
        cycles.push_back({a, b, c});
    }
    // Keeps the faces by value, since the flip rewrites the records of the mesh in place. Just the
    // normals of this copy are read later.
    const std::vector<ST_Face<double>> before = mesh.faces;

    mesh.flipOrientation();
    ASSERT_EQ(mesh.faceCount(), 4u);
    EXPECT_EQ(mesh.labels, labels);
    EXPECT_EQ(mesh.material, 5);
    EXPECT_EQ(twinPairs(mesh), 6);
    EXPECT_NEAR(testing::signedVolume(mesh), -1.0 / 6.0, 1e-15);
    for (std::size_t i = 0; i < 4; ++i) {
        const V n = before[i].normal;
        // The normal is expected to be the exact negation of the old one, with no rounding
        // difference, so that a second flip brings back the original bits.
        EXPECT_EQ(mesh.faces[i].normal, V(-n.x, -n.y, -n.z));
        V a, b, c;
        mesh.getTriangle(i, a, b, c);
        // The reversed cycle of the same corners.
        const std::vector<V> reversed{cycles[i][2], cycles[i][1], cycles[i][0]};
        bool found = false;
        // A face has no fixed first corner, so the flipped one may start anywhere. The three turns
        // r = 0, 1, 2 of the reversed cycle are accepted, but not the old direction.
        for (int r = 0; r < 3; ++r)
            found = found || (a == reversed[r] && b == reversed[(r + 1) % 3] && c == reversed[(r + 2) % 3]);
        EXPECT_TRUE(found) << i;
    }

    mesh.flipOrientation();
    EXPECT_EQ(mesh.labels, labels);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mesh.faces[i].normal, before[i].normal);
        V a, b, c;
        mesh.getTriangle(i, a, b, c);
        // After two flips the corners are back in the same order with the same first corner, a
        // stricter demand than the cyclic comparison used after a single flip.
        EXPECT_EQ(std::vector<V>({a, b, c}), cycles[i]);
    }
}

TEST(STMeshTest, IndexedFormAndTriangleListsKeepPointsFacesAndLabels)
{
    STLmesh<double> soup = tetrahedron();
    STMesh<double> plain(soup);
    plain.material = 9;
    const auto idx = plain.toIDX_mesh();
    EXPECT_FALSE(idx->labelsInUse());
    EXPECT_EQ(idx->getMaterial(), 9);
    ASSERT_EQ(idx->pointCount(), plain.pointCount());
    for (std::size_t f = 0; f < plain.faceCount(); ++f) {
        // The indexed form lists the corners as point3, point1, point2, the same turn as the file
        // writers use. Corner k of the indexed mesh is thus not point k + 1 of the linked one.
        EXPECT_EQ(idx->corner(f, 0), plain.faces[f].point3());
        EXPECT_EQ(idx->corner(f, 1), plain.faces[f].point1());
        EXPECT_EQ(idx->corner(f, 2), plain.faces[f].point2());
        EXPECT_EQ(idx->normal(f), plain.faces[f].normal);
    }
    soup.labels = {0, 6, 2, 6};
    soup.hasLabels = true;
    STMesh<double> labelled(soup);
    EXPECT_EQ(labelled.toIDX_mesh()->labels, soup.labels);
    EXPECT_EQ(labelled.toSTLmesh().labels, soup.labels);
    EXPECT_FALSE(plain.toSTLmesh().labelsInUse());
    // Faces past the end of a short label list carry none in either form.
    STMesh<double> short2(soup);
    // Leaves labels for two of the four faces. Both exports fill the rest with 0, so their lists
    // match the number of triangles and agree with each other.
    short2.labels.resize(2);
    EXPECT_EQ(short2.toSTLmesh().labels, (std::vector<std::uint16_t>{0, 6, 0, 0}));
    EXPECT_EQ(short2.toSTLmesh().labels, short2.toIDX_mesh()->labels);

    // A soup of the mesh builds the same faces with the same corner cycles.
    STMesh<double> again(plain.toSTLmesh());
    ASSERT_EQ(again.faceCount(), plain.faceCount());
    for (std::size_t f = 0; f < plain.faceCount(); ++f) {
        V a, b, c, p, q, r;
        plain.getTriangle(f, a, b, c);
        again.getTriangle(f, p, q, r);
        // A cyclic turn of the same corners.
        EXPECT_TRUE((a == p && b == q && c == r) || (a == q && b == r && c == p) || (a == r && b == p && c == q))
            << f;
    }

    EXPECT_EQ(createSTMesh<float>({})->pointCount(), 0u);
    std::vector<TriangleListEntry> list;
    // An entry holds nine coordinates, corner after corner, followed by a normal, which is zero
    // here. The list is then moved into createSTMesh and not used again; the twelve corners must
    // weld to 4 points.
    for (const auto& t : soup.triangles)
        list.push_back({{t.p0.x, t.p0.y, t.p0.z, t.p1.x, t.p1.y, t.p1.z, t.p2.x, t.p2.y, t.p2.z}, V()});
    const auto listed = createSTMesh<float>(std::move(list));
    EXPECT_EQ(listed->pointCount(), 4u);
    EXPECT_EQ(listed->faceCount(), 4u);
    EXPECT_TRUE(STMesh<double>().isEmpty());
    STMesh<double> pointsOnly;
    pointsOnly.points.emplace_back(V(), &pointsOnly);
    // Emptiness is decided by faces: a mesh that holds a point but no face still counts as empty.
    EXPECT_TRUE(pointsOnly.isEmpty());
    EXPECT_FALSE(plain.isEmpty());
}

// An empty fixture whose tests run once per type in CoordinateTypes, so one body covers both the
// float and the double mesh. TypeParam is the coordinate type inside the test.
template <typename T>
class SphereCurvatureTest : public ::testing::Test
{
};

using CoordinateTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(SphereCurvatureTest, CoordinateTypes);

template <typename T>
class MeshRecordTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(MeshRecordTest, CoordinateTypes);

// The box of a new mesh is inverted by the largest finite value, so the first
// point taken in sets both corners.
TYPED_TEST(MeshRecordTest, NewMeshAndRecordsStartEmptyAndAssignmentKeepsWhatItShould)
{
    using T = TypeParam;
    using P = Vec3<T>;
    STMesh<T> mesh;
    EXPECT_EQ(mesh.pointCount() + mesh.edgeCount() + mesh.faceCount(), 0u);
    const P top = [] {
        if constexpr (std::is_same_v<T, float>)
            return P(std::bit_cast<float>(0x7F7FFFFFu), std::bit_cast<float>(0x7F7FFFFFu),
                     std::bit_cast<float>(0x7F7FFFFFu));
        else
            return P(std::bit_cast<double>(0x7FEFFFFFFFFFFFFFull), std::bit_cast<double>(0x7FEFFFFFFFFFFFFFull),
                     std::bit_cast<double>(0x7FEFFFFFFFFFFFFFull));
    }();
    EXPECT_EQ(mesh.getMin(), top);
    EXPECT_EQ(mesh.getMax(), P(-top.x, -top.y, -top.z));
    EXPECT_FALSE(mesh.hasLabels);
    EXPECT_EQ(mesh.maxLabel, 0);
    EXPECT_EQ(mesh.material, 0);
    EXPECT_TRUE(mesh.meanCurvature.empty());
    EXPECT_TRUE(mesh.faceCurvature.empty());

    const ST_Point<T> bare(&mesh);
    EXPECT_EQ(bare.edge, -1);
    EXPECT_EQ(bare.pos, P());
    EXPECT_EQ(bare.tag, 0);
    EXPECT_EQ(bare.normal, P());
    EXPECT_EQ(ST_Point<T>(P(1, 2, 3), &mesh).edge, -1);
    EXPECT_EQ(ST_Point<T>(P(1, 2, 3), 5, &mesh).edge, 5);

    // The constructor arguments are the start point and then the face; whatever is not given
    // remains -1. Links to the next edge and the twin start unset in each form, because they
    // depend on other edges.
    for (const ST_Edge<T>& e : {ST_Edge<T>(&mesh), ST_Edge<T>(4, &mesh), ST_Edge<T>(4, 6, &mesh)}) {
        EXPECT_EQ(e.next, -1);
        EXPECT_EQ(e.twin, -1);
        EXPECT_EQ(e.tag, 0);
        EXPECT_EQ(e.sideNormal, P());
    }
    EXPECT_EQ(ST_Edge<T>(&mesh).start, -1);
    EXPECT_EQ(ST_Edge<T>(&mesh).face, -1);
    EXPECT_EQ(ST_Edge<T>(4, &mesh).face, -1);
    EXPECT_EQ(ST_Edge<T>(4, 6, &mesh).face, 6);

    const ST_Face<T> face(&mesh);
    EXPECT_EQ(face.edge1, -1);
    EXPECT_EQ(face.edge2, -1);
    EXPECT_EQ(face.edge3, -1);
    for (const ST_Face<T>& f : {face, ST_Face<T>(1, 2, 3, &mesh)}) {
        EXPECT_EQ(f.mark, 0);
        EXPECT_EQ(f.tag, 0);
        EXPECT_EQ(f.area, T(0));
        EXPECT_EQ(f.normal, P());
    }

    STMesh<T> other;
    ST_Point<T> source(P(1, 2, 3), 7, &other);
    source.tag = 3;
    source.normal = P(0, 0, 1);
    ST_Point<T> target(&mesh);
    target.normal = P(1, 0, 0);
    // Assigning a point takes over the owner, edge, position and tag, but the target keeps its own
    // normal. After copying records between meshes, the owner has to be set again and the normals
    // recomputed.
    target = source;
    EXPECT_EQ(target.owner, &other);
    EXPECT_EQ(target.edge, 7);
    EXPECT_EQ(target.pos, P(1, 2, 3));
    EXPECT_EQ(target.tag, 3);
    EXPECT_EQ(target.normal, P(1, 0, 0));

    ST_Edge<T> from(2, 3, &other);
    from.next = 4;
    from.twin = 5;
    from.tag = -2;
    from.sideNormal = P(0, 1, 0);
    ST_Edge<T> to(&mesh);
    // Assigning an edge does the opposite with the owner: the target stays with its own mesh,
    // while all links, the tag and the side normal are copied. The indices then refer to the
    // target's mesh, where they need not fit.
    to = from;
    EXPECT_EQ(to.owner, &mesh);
    EXPECT_EQ(to.start, 2);
    EXPECT_EQ(to.face, 3);
    EXPECT_EQ(to.next, 4);
    EXPECT_EQ(to.twin, 5);
    EXPECT_EQ(to.tag, -2);
    EXPECT_EQ(to.sideNormal, P(0, 1, 0));
}

TYPED_TEST(SphereCurvatureTest, PointAndFaceCurvatureOfAFineSphereAreOneOverTheRadius)
{
    using T = TypeParam;
    // Scaling by 1e-4 changes only the units inside the fit.
    for (const double r : {2.5, 2.5e-4}) {
        SCOPED_TRACE(r);
        auto mesh = createSphereMesh<T>(T(1 * r), T(-2 * r), T(0.5 * r), T(r), 4);
        mesh->updateNormals();
        mesh->bbMax = Vec3<T>(T(3.5 * r), T(0.5 * r), T(3 * r));
        mesh->computePointCurvature();
        // Must follow the point step, because a face is given a curvature only if its three
        // corners have a valid one.
        mesh->computeFaceCurvature();
        double pointSum = 0, faceSum = 0;
        int points = 0, faces = 0;
        for (std::size_t i = 0; i < mesh->pointCount(); ++i)
            if (mesh->curvatureValid[i]) {
                // The point sum uses magnitudes, so it does not depend on which way the sphere is
                // oriented. Face values keep their sign and are required to be negative on this
                // mesh.
                pointSum += std::abs(double(mesh->meanCurvature[i]));
                ++points;
            }
        for (std::size_t i = 0; i < mesh->faceCount(); ++i)
            if (mesh->faceCurvatureIsValid(i)) {
                EXPECT_LT(mesh->faceCurvature[i], T(0));
                faceSum += double(mesh->faceCurvature[i]);
                ++faces;
            }
        EXPECT_GT(points, int(mesh->pointCount()) * 9 / 10);
        EXPECT_EQ(faces, int(mesh->faceCount()));
        // Curvature has the unit 1/length, so multiplying by r makes the same limits fit both
        // radii. The mesh is made of flat faces, hence the margin of 2 percent; its area falls
        // slightly short of 4 pi r^2 for the same reason.
        EXPECT_NEAR(pointSum / points * r, 1.0, 0.02);
        EXPECT_NEAR(faceSum / faces * r, -1.0, 0.02);
        double area = 0, mixed = 0, gauss = 0;
        for (T a : mesh->faceArea)
            area += double(a);
        EXPECT_NEAR(area / (4 * pi * r * r), 1.0, 0.01);
        // The points' mixed areas tile the surface; Gauss-Bonnet over them.
        for (std::size_t i = 0; i < mesh->pointCount(); ++i) {
            mixed += double(mesh->pointArea[i]);
            // Gaussian curvature times area, summed over a closed surface of sphere type, is 4 pi
            // whatever the shape. The margin can be far tighter than for the averages, since the
            // angle defects of a faceted mesh also add up to 4 pi.
            gauss += double(mesh->gaussCurvature[i]) * double(mesh->pointArea[i]);
        }
        EXPECT_NEAR(mixed / area, 1.0, 1e-4);
        EXPECT_NEAR(gauss, 4 * pi, 1e-3);
    }
}

TEST(STMeshCurvatureTest, FlatFacesHaveNoCurvatureAndRimFacesNone)
{
    STLmesh<double> soup;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y, 0), V(x + 1, y + 1, 0)), -1);
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y + 1, 0), V(x, y + 1, 0)), -1);
        }
    STMesh<double> mesh(soup);
    mesh.updateNormals();
    mesh.computePointCurvature();
    LogCapture log;
    mesh.computeFaceCurvature();
    EXPECT_EQ(log.count("calculating curvature for 32 faces\n"), 1);
    EXPECT_EQ(log.count("done\n"), 1);
    int valid = 0;
    for (std::size_t i = 0; i < mesh.faceCount(); ++i) {
        const ST_Face<double>& f = mesh.faces[i];
        // A face counts as inner when its three corners have valid point curvature. The nine inner
        // points span 2 by 2 cells with two faces each, which gives the 8 required below.
        const bool inner = mesh.curvatureValid[std::size_t(f.point1())] && mesh.curvatureValid[std::size_t(f.point2())] &&
                           mesh.curvatureValid[std::size_t(f.point3())];
        EXPECT_EQ(mesh.faceCurvatureIsValid(i), inner) << i;
        if (inner) {
            ++valid;
            EXPECT_NEAR(mesh.getFaceCurvature(i), 0.0, 1e-9);
            EXPECT_NEAR(mesh.getFaceArea(i), 0.5, 1e-12);
        }
    }
    EXPECT_GE(valid, 8);  // at least the faces among the inner points

    // Two triangles: four points around each, too few for the fit, even
    // with every point curvature taken as valid.
    STLmesh<double> two;
    two.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)), -1);
    two.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 1, 0), V(0, 1, 0)), -1);
    STMesh<double> pair(two);
    // The flags are set by hand and the point step is skipped, so the validity of corners cannot
    // be the reason for refusal; the small number of points is.
    pair.curvatureValid.assign(pair.pointCount(), 1);
    pair.computeFaceCurvature();
    EXPECT_FALSE(pair.faceCurvatureIsValid(0));
    EXPECT_FALSE(pair.faceCurvatureIsValid(1));
}

// A face with a corner on the line through the other two has no frame
// across it: every solve of the fit meets a zero pivot, says so on the
// standard output, and the face is left without a curvature.
TEST(STMeshCurvatureTest, DegenerateFaceReportsEachSingularSolveAndStaysInvalid)
{
    STLmesh<double> soup;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y, 0), V(x + 1, y + 1, 0)), -1);
            soup.addTriangle(Triangle<double>(V(x, y, 0), V(x + 1, y + 1, 0), V(x, y + 1, 0)), -1);
        }
    STMesh<double> mesh(soup);
    mesh.curvatureValid.assign(mesh.pointCount(), 1);
    // This first run on the undamaged grid serves to find a face that does get a curvature. The
    // loop below stops at the first such face, and the assertion fails if there is none.
    mesh.computeFaceCurvature();
    std::size_t face = mesh.faceCount();
    for (std::size_t i = 0; i < mesh.faceCount() && face == mesh.faceCount(); ++i)
        if (mesh.faceCurvatureIsValid(i))
            face = i;
    ASSERT_LT(face, mesh.faceCount());
    const ST_Face<double>& f = mesh.faces[face];
    // The reference changes the point inside the mesh. Moving it to the middle between the other
    // two corners leaves the face without area, and it affects the neighbouring faces that use the
    // same point as well.
    V& p2 = mesh.points[std::size_t(f.point2())].pos;
    p2 = (mesh.points[std::size_t(f.point1())].pos + mesh.points[std::size_t(f.point3())].pos) * 0.5;

    ::testing::internal::CaptureStdout();
    mesh.computeFaceCurvature();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(mesh.faceCurvatureIsValid(face));
    std::size_t lines = 0;
    for (std::size_t at = out.find(" LSE has no solution\n"); at != std::string::npos;
         at = out.find(" LSE has no solution\n", at + 1))
        ++lines;
    EXPECT_GE(lines, 7u);
    // Each affected face reports seven failed solves, so the total must be a multiple of 7. The
    // comparison of sizes below also makes sure that nothing else was printed.
    EXPECT_EQ(lines % 7, 0u) << out;
    EXPECT_EQ(out.size(), lines * std::string(" LSE has no solution\n").size()) << out;
}

// Seen along the normal of one of its faces, a regular octahedron is a
// regular hexagon: the six points of every face's neighbourhood lie on one
// circle and fit a conic exactly, so the quadratic fit has no unique
// solution. Rounding keeps the pivots off zero, and only the condition
// check refuses the faces. A longer lower half makes every fit sound.
TEST(STMeshCurvatureTest, FitOfSixPointsOnACircleIsIllConditioned)
{
    for (const double bottom : {-1.0, -1.5}) {
        SCOPED_TRACE(bottom);
        const V shift(5, 5, 5);
        const V top = V(0, 0, 1) + shift, low = V(0, 0, bottom) + shift;
        const V ring[4] = {V(1, 0, 0) + shift, V(0, 1, 0) + shift, V(-1, 0, 0) + shift, V(0, -1, 0) + shift};
        STLmesh<double> soup;
        for (int k = 0; k < 4; ++k) {
            // Each step adds an upper face to the top and the matching lower face with the ring
            // side reversed, so the two pair along it. The result is closed, with 8 faces on 6
            // points.
            soup.addTriangle(Triangle<double>(ring[k], ring[(k + 1) % 4], top), -1);
            soup.addTriangle(Triangle<double>(ring[(k + 1) % 4], ring[k], low), -1);
        }
        STMesh<double> mesh(soup);
        ASSERT_EQ(mesh.pointCount(), 6u);
        // The point flags are forced to 1 so that the outcome rests on the fit alone. With the
        // lower tip at -1 all eight faces are refused, with -1.5 all are accepted.
        mesh.curvatureValid.assign(mesh.pointCount(), 1);
        ::testing::internal::CaptureStdout();
        mesh.computeFaceCurvature();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // no zero pivot
        for (std::size_t i = 0; i < mesh.faceCount(); ++i)
            EXPECT_EQ(mesh.faceCurvatureIsValid(i), bottom != -1.0) << i;
    }
}

TEST(STMeshCurvatureTest, SmoothingAveragesValidNeighboursByArea)
{
    auto mesh = createSphereMesh<double>(0, 0, 0, 1, 2);
    const std::size_t n = mesh->pointCount();
    // A weighted average of equal values is that value whatever the weights, so smoothing a
    // constant field must change nothing. The areas 1, 2 and 3 make sure that weights which do not
    // add up properly would show.
    mesh->meanCurvature.assign(n, 0.7);
    mesh->curvatureValid.assign(n, 1);
    mesh->pointArea.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        mesh->pointArea[i] = 1.0 + double(i % 3);
    mesh->smoothPointCurvature();
    for (double h : mesh->meanCurvature)
        EXPECT_NEAR(h, 0.7, 1e-12);

    // Point 0 keeps its value when invalid and does not reach its neighbours.
    mesh->meanCurvature[0] = 100.0;
    mesh->curvatureValid[0] = 0;
    const std::int64_t neighbour = mesh->edges[std::size_t(mesh->points[0].edge)].endPoint();
    mesh->meanCurvature[std::size_t(neighbour)] = 1.0;
    // The averages are formed from the values before the call. The copy stands for that state;
    // reading already smoothed neighbours would make the result depend on the order of the points.
    std::vector<double> before = mesh->meanCurvature;
    mesh->smoothPointCurvature();
    EXPECT_EQ(mesh->meanCurvature[0], 100.0);
    // Rebuilds the expected value by hand: the point's own area and value come first, then those
    // of its neighbours, reached through the edges that leave it. Point 0 is skipped in both sums,
    // as an invalid point must add neither value nor weight.
    double s = mesh->pointArea[std::size_t(neighbour)] * 1.0, a = mesh->pointArea[std::size_t(neighbour)];
    for (std::int64_t e : mesh->points[std::size_t(neighbour)].edgeStar(true)) {
        const std::size_t j = std::size_t(mesh->edges[std::size_t(e)].endPoint());
        if (j == 0)
            continue;
        s += mesh->pointArea[j] * before[j];
        a += mesh->pointArea[j];
    }
    EXPECT_NEAR(mesh->meanCurvature[std::size_t(neighbour)], s / a, 1e-12);
}

TEST(STMeshTest, EdgeNavigationQueries)
{
    STMesh<double> mesh(tetrahedron());
    const ST_Edge<double>& e = mesh.edges[0];
    const std::int64_t end = e.endPoint();
    EXPECT_EQ(e.otherPoint(e.start), end);
    EXPECT_EQ(e.otherPoint(end), e.start);
    EXPECT_EQ(e.otherFace(e.face), e.twinFace());
    EXPECT_EQ(e.otherFace(e.twinFace()), e.face);
    EXPECT_TRUE(e.hasPoint(end));
    EXPECT_FALSE(e.isBorder());
    EXPECT_EQ(e.twinSideNormal(), mesh.edges[std::size_t(e.twin)].sideNormal);
    const V a = mesh.points[std::size_t(e.start)].pos, b = mesh.points[std::size_t(end)].pos;
    EXPECT_DOUBLE_EQ(e.length(), std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)));
    // Finds one of the two corners that the edge does not touch. otherPoint must answer -1 for it
    // and not return one of the two ends.
    std::int64_t off = -1;
    for (std::int64_t q = 0; q < 4 && off == -1; ++q)
        if (q != e.start && q != end)
            off = q;
    EXPECT_EQ(e.otherPoint(off), -1);
    EXPECT_EQ(e.otherFace(99), -1);
    const ST_Point<double>& p = mesh.points[std::size_t(e.start)];
    // edgeTo gives an edge that leaves this point and ends at the other; edgeWith accepts an edge
    // between the two in either direction.
    ASSERT_NE(p.edgeTo(end), -1);
    EXPECT_EQ(mesh.edges[std::size_t(p.edgeTo(end))].endPoint(), end);
    EXPECT_TRUE(p.isLinkedTo(end));
    EXPECT_NE(p.edgeWith(end), -1);
    EXPECT_FALSE(p.isLinkedTo(e.start + 10));
    ST_Edge<double> copy = e;
    // The old face must match, otherwise nothing is replaced and the result is false. The work is
    // done on a copy of the record, so the mesh keeps its links.
    EXPECT_FALSE(copy.replaceFace(7, 8));
    EXPECT_TRUE(copy.replaceFace(copy.face, 8));
    EXPECT_EQ(copy.face, 8);
    copy = e;
    copy.next = -1;
    // Even with next cleared, the reversed copy starts at the far end and takes over the side
    // normal of the twin.
    copy.reverse();
    EXPECT_EQ(copy.start, end);
    EXPECT_EQ(copy.sideNormal, e.twinSideNormal());

    STMesh<double> single;
    // The immediately called lambda builds the soup in place. The lone triangle has no twins, so
    // there is no face across the edge, and the missing side normal comes back as the zero vector.
    single.build([] {
        STLmesh<double> one;
        one.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
        return one;
    }(), true, -1.0);
    EXPECT_TRUE(single.edges[0].isBorder());
    EXPECT_EQ(single.edges[0].otherFace(0), -1);
    EXPECT_EQ(single.edges[0].twinSideNormal(), V());
}

// The float mesh measures in single precision: a square past the float
// range overflows, where a double detour would give the finite distance.
TEST(STMeshTest, FloatEdgeLengthStaysInSinglePrecision)
{
    std::unique_ptr<STMesh<float>> mesh = STMesh<float>::convertFromDouble(STMesh<double>(tetrahedron()));
    ST_Edge<float>& e = mesh->edges[0];
    mesh->points[std::size_t(e.start)].pos = Vec3<float>(0.0f, 0.0f, 0.0f);
    mesh->points[std::size_t(e.endPoint())].pos = Vec3<float>(2e19f, 0.0f, 0.0f);
    // The square of 2e19 is 4e38, above the largest float of about 3.4e38, so the sum becomes
    // infinite before the root is taken. The 3-4-5 triangle then shows that ordinary lengths are
    // exact.
    EXPECT_TRUE(std::isinf(e.length()));
    mesh->points[std::size_t(e.endPoint())].pos = Vec3<float>(3.0f, 4.0f, 0.0f);
    EXPECT_EQ(e.length(), 5.0f);
}

TEST(STMeshTest, EdgeStarTurnsAroundThePointAndStopsAtABrokenLink)
{
    // Inner point of a closed mesh: every incident edge once, outgoing and
    // incoming alternating, starting at the point's edge and its twin.
    STMesh<double> mesh(tetrahedron());
    for (const ST_Point<double>& p : mesh.points) {
        // With false the star holds both half-edges of each of the three sides at the point, so 6
        // entries; with true it holds just the 3 that leave the point.
        const std::vector<std::int64_t> full = p.edgeStar(false);
        ASSERT_EQ(full.size(), 6u);
        EXPECT_EQ(full[0], p.edge);
        EXPECT_EQ(full[1], mesh.edges[std::size_t(p.edge)].twin);
        std::vector<std::int64_t> sorted = full;
        // Sorting brings equal indices together, so adjacent_find reaches the end only if no edge
        // is listed twice. The sort works on a copy because the order of the star itself is
        // checked too.
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        const std::int64_t self = mesh.edges[std::size_t(p.edge)].start;
        for (std::size_t i = 0; i < full.size(); ++i)
            EXPECT_EQ(mesh.edges[std::size_t(full[i])].start == self, i % 2 == 0);
        EXPECT_EQ(p.edgeStar(true).size(), 3u);
    }

    // A twin whose next link is missing ends the walk there: nothing more
    // is appended (the edge it came from was listed once already).
    const std::int64_t E = mesh.points[0].edge;
    const std::int64_t T0 = mesh.edges[std::size_t(E)].twin;
    // The walk goes from an outgoing edge to its twin and from there along next to the following
    // outgoing edge. Cutting next at the first twin leaves just the starting edge and that twin.
    mesh.edges[std::size_t(T0)].next = -1;
    EXPECT_EQ(mesh.points[0].edgeStar(false), (std::vector<std::int64_t>{E, T0}));

    ST_Point<double> lonely(&mesh);
    lonely.edge = -1;
    EXPECT_TRUE(lonely.edgeStar(false).empty());
    EXPECT_EQ(lonely.edgeTo(1), -1);
    EXPECT_EQ(lonely.edgeWith(1), -1);
    EXPECT_FALSE(lonely.isLinkedTo(1));
}

// A border point whose edge has no twin: the star starts at the edge of the
// same face that ends at the point, turns the other way and leaves the
// point's own edge out.
TEST(STMeshTest, EdgeStarOfABorderPointTurnsBackwardsWithoutItsOwnEdge)
{
    const V p(0, 0, 0), a(1, 0, 0), b(0, 1, 0), c(-1, 0, 0);
    STLmesh<double> fan;
    fan.addTriangle(Triangle<double>(p, a, b), -1);
    fan.addTriangle(Triangle<double>(p, b, c), -1);
    STMesh<double> mesh;
    ASSERT_TRUE(mesh.build(fan, true, -1.0));
    // Looks points up by exact position, as the index given to a corner depends on the build. Both
    // helpers return -1 when nothing fits, which the assertions below check before the values are
    // used as indices.
    auto pointAt = [&](const V& v) {
        for (std::size_t i = 0; i < mesh.points.size(); ++i)
            if (mesh.points[i].pos == v)
                return std::int64_t(i);
        return std::int64_t(-1);
    };
    auto edgeFrom = [&](const V& from, const V& to) {
        for (std::size_t i = 0; i < mesh.edges.size(); ++i)
            if (mesh.edges[i].start == pointAt(from) && mesh.edges[i].endPoint() == pointAt(to))
                return std::int64_t(i);
        return std::int64_t(-1);
    };
    const std::int64_t pa = edgeFrom(p, a), bp = edgeFrom(b, p), pb = edgeFrom(p, b), cp = edgeFrom(c, p);
    ASSERT_TRUE(pa != -1 && bp != -1 && pb != -1 && cp != -1);
    ASSERT_EQ(mesh.edges[std::size_t(pa)].twin, -1);
    ST_Point<double>& centre = mesh.points[std::size_t(pointAt(p))];
    // Forces the starting edge to pa, the border edge without a twin, so the walk cannot turn in
    // its usual direction.
    centre.setEdge(pa);
    EXPECT_EQ(centre.edgeStar(false), (std::vector<std::int64_t>{bp, pb, cp}));
    // The walk enters at bp in the first face, crosses to its twin pb and ends at cp, which has no
    // twin. Of these, pb alone leaves the point; pa leaves it too but is not in the list, so
    // edgeTo of a finds nothing below.
    EXPECT_EQ(centre.edgeStar(true), (std::vector<std::int64_t>{pb}));
    // Only the star is searched: the point's own edge is not found.
    EXPECT_EQ(centre.edgeTo(pointAt(b)), pb);
    EXPECT_EQ(centre.edgeTo(pointAt(a)), -1);
    EXPECT_EQ(centre.edgeWith(pointAt(c)), cp);
}

TEST(STMeshMergeTest, MeshMergeWeldsPointsAndSharesEdges)
{
    STMesh<double> source(tetrahedron());
    STMesh<double> target;
    target.merge(source);
    EXPECT_EQ(target.pointCount(), 4u);
    EXPECT_EQ(target.faceCount(), 4u);
    EXPECT_EQ(target.edgeCount(), 12u);
    EXPECT_EQ(twinPairs(target), 6);
    target.updateNormals();
    EXPECT_NEAR(testing::signedVolume(target), 1.0 / 6.0, 1e-15);
    // A copy of itself adds nothing.
    target.merge(source);
    // The corners weld to existing points and the faces are recognised as already present, so a
    // repeated merge leaves all three counts as they were.
    EXPECT_EQ(target.pointCount(), 4u);
    EXPECT_EQ(target.faceCount(), 4u);
    EXPECT_EQ(target.edgeCount(), 12u);
    // An empty source changes nothing.
    target.merge(STMesh<double>());
    EXPECT_EQ(target.faceCount(), 4u);
}

TEST(STMeshMergeTest, SoupMergeAddsFacesSetsTheRangeAndRefusesConflicts)
{
    STMesh<double> mesh(tetrahedron());
    const STLmesh<double> soup = tetrahedron();
    // Every existing face again, in another cyclic order: nothing added.
    STLmesh<double> turned;
    // Starts each triangle at its second corner. The orientation is unchanged, so the merge has to
    // recognise a face by its cycle of corners and not by the first one.
    for (const auto& t : soup.triangles)
        turned.addTriangle(Triangle<double>(t.p1, t.p2, t.p0), -1);
    mesh.merge(turned);
    EXPECT_EQ(mesh.faceCount(), 4u);
    EXPECT_EQ(mesh.pointCount(), 4u);
    // The merge writes the coordinate range of the data into these two globals, 0 and 1 for the
    // unit tetrahedron. Later tolerance checks, on other meshes as well, read them.
    EXPECT_EQ(meshCoordLow, 0.0);
    EXPECT_EQ(meshCoordHigh, 1.0);

    // A face over a side of an existing face in the same direction.
    std::filesystem::remove("error.stl");
    STLmesh<double> clash;
    // A directed side can belong to one face. This triangle runs along the first side of face 0 in
    // the same direction, so it cannot be linked, and the merge throws after writing error.stl to
    // the working directory.
    clash.addTriangle(Triangle<double>(soup.triangles[0].p0, soup.triangles[0].p1, V(-1, -1, -1)), -1);
    EXPECT_THROW(mesh.merge(clash), Error);
    EXPECT_TRUE(std::filesystem::exists("error.stl"));
    // The same clash on the triangle's second side throws without a dump.
    std::filesystem::remove("error.stl");
    STLmesh<double> secondSide;
    secondSide.addTriangle(Triangle<double>(V(-2, -2, -2), soup.triangles[0].p0, soup.triangles[0].p1), -1);
    EXPECT_THROW(mesh.merge(secondSide), Error);
    EXPECT_FALSE(std::filesystem::exists("error.stl"));

    // Two coinciding corners: logged and skipped.
    STMesh<double> open;
    STLmesh<double> degenerate;
    degenerate.addTriangle(Triangle<double>(V(0, 0, 0), V(0, 0, 0), V(1, 0, 0)), -1);
    LogCapture log;
    open.merge(degenerate);
    EXPECT_EQ(open.faceCount(), 0u);
    // Its welded corner and its other two sides, twinned and faceless, stay.
    ASSERT_EQ(open.pointCount(), 2u);
    // The triangle's sides are a->a, which is refused, then a->b and b->a, which are twins of each
    // other. They stay behind without a face, so a skipped triangle can still leave points and
    // edges in the mesh.
    ASSERT_EQ(open.edgeCount(), 2u);
    EXPECT_EQ(open.edges[0].twin, 1);
    EXPECT_EQ(open.edges[1].twin, 0);
    EXPECT_EQ(open.edges[0].face, -1);
    EXPECT_EQ(open.edges[1].face, -1);
    EXPECT_EQ(log.count("Error: degenerated edge!"), 1);
    EXPECT_EQ(log.count("Error: degenerated face!"), 1);

    STMesh<double> nan;
    // A coordinate that is not a number compares equal to nothing and could not be welded. It is
    // refused with an exception, and the point list stays unchanged.
    EXPECT_THROW(nan.addPoint(V(0, std::nan(""), 0)), Error);
    EXPECT_EQ(nan.pointCount(), 0u);
    // Puts the range back to the unit box, as the clashing corners at -1 and -2 lie outside it and
    // later tests read these globals.
    meshCoordLow = 0.0;
    meshCoordHigh = 1.0;
}

TEST(STMeshMergeTest, LabelsAfterAMergeEndAtTheHighestInUse)
{
    STLmesh<double> soup = tetrahedron();
    soup.labels = {2, 5, 2, 5};
    soup.hasLabels = true;
    STMesh<double> mesh(soup);
    STLmesh<double> more;
    more.addTriangle(Triangle<double>(V(5, 0, 0), V(6, 0, 0), V(5, 1, 0)), 3);
    mesh.merge(more);
    ASSERT_EQ(mesh.labels.size(), 5u);
    EXPECT_EQ(mesh.labels[4], 3);
    // The added label 3 is lower than the highest one, so maxLabel stays 5; it reflects all the
    // faces of the merged mesh, not those added last.
    EXPECT_EQ(mesh.maxLabel, 5);
    // An unlabelled mesh merged in gives noLabel faces, which are no label
    // in use.
    STMesh<double> plain(createBoxMesh<double>(10, 10, 10, 1, 1, 1)->toSTLmesh());
    mesh.merge(plain);
    // A box has 12 triangles, two on each side, so 5 + 12 = 17 labels. The new entries are
    // noLabel, which must not be taken for the highest label even though it is a possible value of
    // the same type.
    EXPECT_EQ(mesh.labels.size(), 17u);
    EXPECT_EQ(mesh.labels.back(), STMesh<double>::noLabel);
    EXPECT_EQ(mesh.maxLabel, 5);
    meshCoordLow = 0.0;
    meshCoordHigh = 1.0;
}

TEST(STMeshTest, FaceSideQueriesAndEdits)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(5, 0, 0), V(7, 0, 0), V(6, 3, 0)), -1);
    STMesh<double> mesh(soup);
    const ST_Face<double>& right = mesh.faces[0];
    // GetEdge takes the two points in either order, unlike findEdge further down, which looks for
    // a side in one direction.
    EXPECT_EQ(right.GetEdge(right.point2(), right.point1()), right.edge1);
    EXPECT_EQ(right.GetEdge(right.point3(), right.point1()), right.edge3);
    EXPECT_EQ(right.GetEdge(right.point2(), right.point3()), right.edge2);
    LogCapture log;
    // Points that do not form a side of the face end in an exception as well as a log line, so a
    // caller gets no -1 to test for here.
    EXPECT_THROW(right.GetEdge(right.point1(), 99), std::runtime_error);
    EXPECT_EQ(log.count("ERROR: Unkown Points for this Edge\n"), 1);
    // point1 = (0,0,0): the hypotenuse is edge2, the side ratio |P1-P2| / 1.
    EXPECT_EQ(mesh.points[std::size_t(right.point1())].pos, V(0, 0, 0));
    EXPECT_EQ(right.longestEdge(), right.edge2);
    EXPECT_DOUBLE_EQ(right.sideRatio(), 1.0);
    const ST_Face<double>& isosceles = mesh.faces[1];
    // The sides from the apex (6, 3, 0) both have length sqrt(10), against 2 for edge1. The tie
    // goes to the earlier slot, edge2.
    EXPECT_EQ(isosceles.longestEdge(), isosceles.edge2);  // edge2 and edge3 tie
    EXPECT_DOUBLE_EQ(isosceles.sideRatio(), 1.0);          // |P1-P2| is the shortest

    ST_Face<double> copy = mesh.faces[0];
    EXPECT_TRUE(copy.replaceEdge(copy.edge2, 40));
    EXPECT_EQ(copy.edge2, 40);
    // Index 41 is in none of the three slots, so the face stays as it is and the call returns
    // false.
    EXPECT_FALSE(copy.replaceEdge(41, 42));

    const ST_Edge<double>& e = mesh.edges[0];
    EXPECT_EQ(mesh.findEdge(e.start, e.endPoint()), 0);
    EXPECT_EQ(mesh.findEdge(e.endPoint(), e.start), -1);  // no twin on an open triangle

    mesh.setAllLabels(7);
    EXPECT_EQ(mesh.labels, std::vector<std::uint16_t>(mesh.faceCount(), 7));
    EXPECT_EQ(mesh.maxLabel, 7);
    mesh.groupFacesByLabel();
    // Labels run from 0 to 7, so there are 8 groups; the first seven are empty and the last one
    // holds all the faces.
    EXPECT_EQ(mesh.faceGroups.size(), 8u);
    EXPECT_EQ(mesh.faceGroups[7].size(), mesh.faceCount());
    mesh.setMaterial(12);
    EXPECT_EQ(mesh.toIDX_mesh()->getMaterial(), 12);
}

// The export's labelling of a double mesh: every face, old labels replaced;
// a mesh without faces is still marked with the label as its highest.
TEST(STMeshTest, LabelFacesGivesEveryFaceTheLabel)
{
    STMesh<double> empty;
    empty.labelFaces(9);
    EXPECT_TRUE(empty.labels.empty());
    EXPECT_TRUE(empty.labelsInUse());
    EXPECT_EQ(empty.getMaxLabel(), 9);

    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    soup.addTriangle(Triangle<double>(V(5, 0, 0), V(7, 0, 0), V(6, 3, 0)), -1);
    STMesh<double> mesh(soup);
    ASSERT_EQ(mesh.faceCount(), 2u);
    mesh.labelFaces(40);
    // The second call lowers the highest label from 40 to 3, so getMaxLabel follows the labels now
    // in use and not the largest one ever set.
    mesh.labelFaces(3);
    EXPECT_EQ(mesh.labels, std::vector<std::uint16_t>(mesh.faceCount(), 3));
    EXPECT_TRUE(mesh.labelsInUse());
    EXPECT_EQ(mesh.getMaxLabel(), 3);
}

TEST(STMeshTest, InsertedEdgeIsTwinnedThroughTheStars)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    STMesh<double> mesh(soup);
    const std::int64_t a = mesh.edges[0].endPoint(), b = mesh.edges[0].start;
    // The arguments are the face, the start and the end. Edge 0 runs from b to a, so the new edge
    // from a to b is its reverse and the two become twins; the return value is the new edge's
    // index. Face 1 does not exist yet: the edge only records the number.
    const std::uint32_t n = mesh.insertEdge(1, std::int32_t(a), std::int32_t(b));
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(mesh.edges[3].start, a);
    EXPECT_EQ(mesh.edges[3].face, 1);
    EXPECT_EQ(mesh.edges[3].twin, 0);
    EXPECT_EQ(mesh.edges[0].twin, 3);
    EXPECT_EQ(mesh.edges[3].next, -1);  // face 1 has no other edge yet
    EXPECT_EQ(mesh.points[std::size_t(a)].edge, 3);

    // A second copy of the side b -> a of face 0 follows the face's edge
    // that ends at b.
    STMesh<double> open(soup);
    // The edge from the third corner into b is the third edge of face 0. Its next link used to
    // lead to edge 0 and must now lead to the inserted edge 3, which leaves b in the same face.
    const std::int64_t into = open.findEdge(open.edges[2].start, b);
    open.insertEdge(0, std::int32_t(b), std::int32_t(a));
    EXPECT_EQ(open.edges[std::size_t(into)].next, 3);

    // On a closed surface, swapped end points find the twin; a repeated
    // directed side is counted and takes the reverse side as its twin.
    STMesh<double> closed(tetrahedron());
    for (std::size_t i = 0; i < closed.edgeCount(); ++i) {
        const ST_Edge<double>& e = closed.edges[i];
        EXPECT_EQ(closed.findEdge(e.endPoint(), e.start), e.twin) << i;
    }
    // Copies the record by value, because insertEdge appends to the edge list, and a growing
    // vector can move its elements and leave a reference invalid.
    const ST_Edge<double> e0 = closed.edges[0];
    const std::uint32_t m = closed.insertEdge(e0.face, std::int32_t(e0.start), std::int32_t(e0.endPoint()));
    EXPECT_EQ(closed.repeatedEdgeCount, 1u);
    // The reverse side drops its old partner and pairs with the newly inserted edge m. Edge 0
    // still names that reverse side as its twin, so after a repeated side the twin links are no
    // longer mutual.
    EXPECT_EQ(closed.edges[m].twin, e0.twin);
    EXPECT_EQ(closed.edges[std::size_t(e0.twin)].twin, std::int64_t(m));
}

TEST(STMeshTest, DebugDumpListsPointsEdgesAndFaces)
{
    STLmesh<double> soup;
    soup.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 2, 0)), -1);
    STMesh<double> mesh(soup);
    const auto path = testing::testDir() / "dump.txt";
    // An edge line holds the start, the end, the face and the face across. The last field is -1
    // for all three edges because a single triangle has no neighbours.
    ASSERT_TRUE(mesh.writeDebugFile(QString::fromStdString(path.string())));
    EXPECT_EQ(testing::readFile(path),
              "Typ STL\n[Vertecies]\n"
              "{0.000000e+00;0.000000e+00;0.000000e+00}\n"
              "{1.000000e+00;0.000000e+00;0.000000e+00}\n"
              "{0.000000e+00;2.000000e+00;0.000000e+00}\n"
              "[/Vertecies]\n[Edges]\n"
              "{0;1;0;-1}\n{1;2;0;-1}\n{2;0;0;-1}\n"
              "[/Edges]\n[Faces]\n{0;1;2}\n[/Faces]\n");
    // A closed mesh has a right face for every edge.
    const STMesh<double> closed(tetrahedron());
    ASSERT_TRUE(closed.writeDebugFile(QString::fromStdString(path.string())));
    const std::string dump = testing::readFile(path);
    EXPECT_EQ(dump.find(";-1}"), std::string::npos);
    EXPECT_NE(dump.find("[/Faces]\n"), std::string::npos);
    // The directory "no" was not created, so the file cannot be opened and the call returns false
    // without throwing.
    EXPECT_FALSE(mesh.writeDebugFile(QString::fromStdString((testing::testDir() / "no" / "dump.txt").string())));
}

// The unit tetrahedron with curvature data set by hand: point i has area
// i + 1, H = 0.5 i, K = i; face i has curvature i - 1 and area 2.
STMesh<double> tetrahedronWithCurvature()
{
    STMesh<double> mesh(tetrahedron());
    const std::size_t n = mesh.pointCount();
    mesh.curvatureValid.assign(n, 1);
    // Point 3, and further down face 3, are marked invalid while still holding values. A mean that
    // includes them by mistake therefore comes out visibly different.
    mesh.curvatureValid[3] = 0;
    mesh.pointArea = {1, 2, 3, 4};
    mesh.meanCurvature = {0, 0.5, 1, 1.5};
    mesh.gaussCurvature = {0, 1, 2, 3};
    mesh.curvatureNormal.assign(n, V(0, 0, 1));
    mesh.principalCurvature1.assign(n, 2);
    mesh.principalCurvature2.assign(n, -2);
    mesh.principalDirection1.assign(n, V(1, 0, 0));
    mesh.principalDirection2.assign(n, V(0, 1, 0));
    mesh.faceCurvature = {-1, 0, 1, 2};
    mesh.faceArea = {2, 2, 2, 2};
    mesh.faceCurvatureValid = {1, 1, 1, 0};
    return mesh;
}

TEST(STMeshCurvatureTest, CurvatureFilesHoldTheWeightedMeansAndEveryRecord)
{
    const STMesh<double> mesh = tetrahedronWithCurvature();
    const auto dir = testing::testDir();
    ASSERT_TRUE(mesh.writePointCurvatureData(QString::fromStdString((dir / "p.txt").string())));
    const std::string points = testing::readFile(dir / "p.txt");
    // Means over the valid points 0..2: (0 + 1 + 3) / 6 and (0 + 2 + 6) / 6.
    EXPECT_EQ(points.substr(0, points.find('\n', 2) + 1), "4\n0.666667 1.33333 6\n");
    // A point line gives position, area, validity flag, mean curvature, curvature normal, Gaussian
    // curvature, the two principal values and their directions. The invalid point, with flag 0, is
    // written as well, and the number of faces follows the last point.
    EXPECT_NE(points.find("\n0 1 0 2 1 0.5 0 0 1 1 2 -2 1 0 0 0 1 0\n"), std::string::npos) << points;
    EXPECT_NE(points.find("\n0 0 1 4 0 1.5 0 0 1 3 2 -2 1 0 0 0 1 0\n4\n"), std::string::npos) << points;
    // Every face of a tetrahedron has the fourth point as its only neighbour.
    for (const auto& f : mesh.faces) {
        // The four point indices add up to 0 + 1 + 2 + 3 = 6, so subtracting a face's three
        // corners leaves the fourth point.
        const std::int64_t other = 6 - f.point1() - f.point2() - f.point3();
        const std::string line = std::to_string(f.point3()) + " " + std::to_string(f.point1()) + " " +
                                 std::to_string(f.point2()) + " " + std::to_string(other) + " \n";
        EXPECT_NE(points.find(line), std::string::npos) << line;
    }

    ASSERT_TRUE(mesh.writeFaceCurvatureData(QString::fromStdString((dir / "f.txt").string())));
    // The file begins with the weighted mean (-2 + 0 + 2) / 6 = 0 and the valid area 6, then the
    // number of faces. A face line holds curvature, area and their product; the invalid face keeps
    // its place as "0.0 0.0", so line numbers still match face numbers.
    EXPECT_EQ(testing::readFile(dir / "f.txt"), "0 6\n4\n-1 2 -2\n0 2 0\n1 2 2\n0.0 0.0\n");

    STMesh<double> none = tetrahedronWithCurvature();
    // With no valid face the area sum is 0 and the mean becomes 0 / 0. The file is written all the
    // same and the call succeeds, so a reader must be ready for text that is not a number.
    none.faceCurvatureValid.assign(4, 0);
    ASSERT_TRUE(none.writeFaceCurvatureData(QString::fromStdString((dir / "n.txt").string())));
    EXPECT_EQ(testing::readFile(dir / "n.txt").substr(0, 4), "-nan");
    EXPECT_FALSE(mesh.writeFaceCurvatureData(QString::fromStdString((dir / "no" / "f.txt").string())));
}

// The fields of line `row` (0-based after "sep=,") of a comma table.
std::vector<double> csvRow(const std::string& text, int row)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    for (int r = 0; r <= row; ++r)
        std::getline(in, line);
    std::vector<double> out;
    std::istringstream fields(line);
    std::string field;
    // Splitting at commas yields no extra field for a comma at the very end of the line, so the
    // size of the result counts the real values.
    while (std::getline(fields, field, ','))
        out.push_back(std::stod(field));
    return out;
}

TEST(STMeshCurvatureTest, DistributionIsAnAreaWeightedHistogramOverNineSigma)
{
    STMesh<double> mesh = tetrahedronWithCurvature();
    const auto prefix = testing::testDir() / "faces";
    // Face curvatures -1, 0, 1 with equal weight: mu 0, sigma sqrt(2/3).
    ASSERT_TRUE(mesh.writeFaceCurvatureDistribution(QString::fromStdString(prefix.string())));
    const double sigma = std::sqrt(2.0 / 3.0);
    EXPECT_EQ(testing::readFile(prefix.string() + "_distr.txt"), "mu = 0.000000\nsigma = 0.816497\n");
    const std::string prob = testing::readFile(prefix.string() + "_prob.csv");
    ASSERT_EQ(prob.rfind("sep=,\n", 0), 0u);
    // Row 0 is the grid of 64 values from -9 to +9 sigma. Row 1 has the share below the grid as
    // its first field, followed by 63 bins, so bin k stands in field k + 1.
    const std::vector<double> grid = csvRow(prob, 0), bins = csvRow(prob, 1);
    ASSERT_EQ(grid.size(), 64u);
    ASSERT_EQ(bins.size(), 64u);
    EXPECT_NEAR(grid[0], -9 * sigma, 1e-6);
    EXPECT_NEAR(grid[63], 9 * sigma, 1e-6);
    // Maps a value to its field. A bin is 18 sigma / 63, about 0.233 wide, so 0 falls at 31.5 and
    // lands in bin 31, field 32, while -1 and 1 land in fields 28 and 36.
    const auto bin = [sigma](double v) { return 1 + int((v + 9 * sigma) / (18 * sigma) * 63); };  // after the underflow
    EXPECT_NEAR(bins[std::size_t(bin(-1))], 1.0 / 3, 1e-6);
    EXPECT_NEAR(bins[std::size_t(bin(0))], 1.0 / 3, 1e-6);
    EXPECT_NEAR(bins[std::size_t(bin(1))], 1.0 / 3, 1e-6);
    EXPECT_EQ(bins[0], 0.0);
    const std::vector<double> cumulative = csvRow(testing::readFile(prefix.string() + "_dens.csv"), 1);
    ASSERT_EQ(cumulative.size(), 64u);
    EXPECT_NEAR(cumulative[std::size_t(bin(0) - 1)], 1.0 / 3, 1e-6);  // below the bin of 0: only -1
    EXPECT_NEAR(cumulative[63], 1.0, 1e-6);

    // One value: sigma 0, everything in bin 31.
    mesh.curvatureValid = {0, 1, 0, 0};
    const auto single = testing::testDir() / "points";
    ASSERT_TRUE(mesh.writePointCurvatureDistribution(QString::fromStdString(single.string())));
    const std::vector<double> one = csvRow(testing::readFile(single.string() + "_prob.csv"), 1);
    EXPECT_EQ(one[32], 1.0);
    // The valid point has a mean curvature of 0.5, but the mean written is -0.5: point values
    // enter the distribution with their sign reversed, while the face values above keep theirs.
    EXPECT_EQ(testing::readFile(single.string() + "_distr.txt"), "mu = -0.500000\nsigma = 0.000000\n");

    // No sample: true and no file.
    mesh.curvatureValid.assign(4, 0);
    EXPECT_TRUE(mesh.writePointCurvatureDistribution(QString::fromStdString((testing::testDir() / "empty").string())));
    EXPECT_FALSE(std::filesystem::exists(testing::testDir() / "empty_prob.csv"));
}

TEST(STMeshCurvatureTest, DistributionTailsGoToTheUnderflowOrAreDropped)
{
    // Two light samples at -100 and +100 beside a heavy 0: mu 0, sigma^2 =
    // 2 * 0.001 * 100^2 = 20, so the range +-9 sigma (about 40.25) leaves both
    // outside.
    STMesh<double> mesh = tetrahedronWithCurvature();
    // The weights are the face areas and add up to 1: 0.001 at each tail and 0.499 + 0.499 = 0.998
    // at 0. This lets the bins be compared with the weights directly.
    mesh.faceCurvature = {-100, 0, 100, 0};
    mesh.faceArea = {0.001, 0.499, 0.001, 0.499};
    mesh.faceCurvatureValid = {1, 1, 1, 1};
    const auto prefix = testing::testDir() / "tails";
    ASSERT_TRUE(mesh.writeFaceCurvatureDistribution(QString::fromStdString(prefix.string())));
    EXPECT_EQ(testing::readFile(prefix.string() + "_distr.txt"), "mu = 0.000000\nsigma = 4.472136\n");

    const std::string prob = testing::readFile(prefix.string() + "_prob.csv");
    const std::vector<double> bins = csvRow(prob, 1);
    ASSERT_EQ(bins.size(), 64u);
    // The underflow field is printed with %g, the bins with %f.
    EXPECT_EQ(prob.substr(prob.rfind('\n', prob.size() - 2) + 1, 16), "0.001,0.000000,0");
    double inBins = 0;
    for (std::size_t k = 1; k < 64; ++k)
        inBins += bins[k];
    EXPECT_NEAR(bins[32], 0.998, 1e-9);  // 0 lies in bin 31
    EXPECT_NEAR(inBins, 0.998, 1e-9);    // +100 is counted nowhere

    const std::vector<double> cumulative = csvRow(testing::readFile(prefix.string() + "_dens.csv"), 1);
    ASSERT_EQ(cumulative.size(), 64u);
    for (std::size_t j = 0; j < 32; ++j)
        EXPECT_NEAR(cumulative[j], 0.001, 1e-9) << j;
    // From field 32 on the sum is 0.001 + 0.998 = 0.999 and it stays there. The share above the
    // range is not added, so a cumulative row need not end at 1.
    for (std::size_t j = 32; j < 64; ++j)
        EXPECT_NEAR(cumulative[j], 0.999, 1e-9) << j;
}

TEST(STMeshTest, ConsistencyCheckCountsLinkErrorsAndDumpsOpenMeshes)
{
    // The check writes NonClosed.stl to the working directory, so a file left by an earlier run is
    // removed first; otherwise the test that a closed mesh writes none could fail.
    std::filesystem::remove("NonClosed.stl");
    {
        STMesh<double> closed(tetrahedron());
        LogCapture log;
        EXPECT_TRUE(closed.checkConsistency());
        EXPECT_EQ(log.count("TwinErrors: 0\nLFaceErrors: 0\nNextErrors: 0\nPrefErrors: 0\n"), 1);
        EXPECT_FALSE(std::filesystem::exists("NonClosed.stl"));
    }
    STLmesh<double> two;
    two.addTriangle(Triangle<double>(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)), -1);
    two.addTriangle(Triangle<double>(V(5, 0, 0), V(6, 0, 0), V(0, 1, 1e-7)), -1);
    STMesh<double> open;
    // Corners are compared exactly here, so the pair that lies 1e-7 apart stays as two points and
    // leaves something for the consistency check to report.
    open.build(two, false, -1.0);
    LogCapture log;
    EXPECT_FALSE(open.checkConsistency());
    // The two triangles share no side, so all 6 edges lack a twin, while faces and next links are
    // in order. The message is expected as one piece with all four counts, including the zeros.
    EXPECT_EQ(log.count("TwinErrors: 6\nLFaceErrors: 0\nNextErrors: 0\nPrefErrors: 0\n"), 1);
    // (0, 1, 0) and (0, 1, 1e-7): both orders, within 1e-6 and within the tolerance.
    EXPECT_EQ(log.count("maybe equal but not matched"), 2);
    EXPECT_EQ(log.count("nearly but not matched"), 2);
    {
        // A box a thousandth wide shrinks the tolerance below the 1e-7 gap:
        // the pair is still maybe equal, but no longer nearly matched.
        const double low = meshCoordLow, high = meshCoordHigh;
        meshCoordLow = 0.0;
        meshCoordHigh = 1e-3;
        LogCapture small;
        EXPECT_FALSE(open.checkConsistency());
        // The globals are restored before the expectations, so later tests see the former range
        // whatever the checks below report.
        meshCoordLow = low;
        meshCoordHigh = high;
        EXPECT_EQ(small.count("maybe equal but not matched"), 2);
        EXPECT_EQ(small.count("nearly but not matched"), 0);
    }
    EXPECT_TRUE(std::filesystem::exists("NonClosed.stl"));
    STLmesh<double> dumped;
    // Reading the dump back shows that it is a usable STL file with both triangles, not just that
    // a file of that name exists.
    EXPECT_TRUE(dumped.readSTL(QStringLiteral("NonClosed.stl")));
    EXPECT_EQ(dumped.triangles.size(), 2u);
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A tetrahedron whose base A, B, C is a sliver (or of no area): the base's
// corners are left out of the curvature under the first test their star
// fails; the apex, whose star does not touch the base, stays in.
TEST(STMeshCurvatureTest, PointsBesideABadBaseAreCountedUnderTheirFirstFailure)
{
    struct Case
    {
        // The height of C above the line from A to B. At 0.001 the base has a quality of about
        // 0.002 but still some area; at 0 it has none, so an earlier test rejects its corners.
        double cy;
        std::vector<std::string> lines;  // one of them shows the three base corners
    };
    const Case cases[] = {
        {0.001, {"points with low tri qual.: 3"}},
        {0.0, {"points with small lfaces : 3", "points with small rfaces : 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cy);
        const V A(0, 0, 0), B(1, 0, 0), C(0.5, c.cy, 0), D(0.5, 0.5, 1);
        STLmesh<double> soup;
        // The base is wound A, C, B so that its normal points down, away from D. Its three sides
        // then run against those of the upper faces, the mesh is closed, and no edge lacks a face
        // across it.
        soup.addTriangle(Triangle<double>(A, C, B), -1);
        soup.addTriangle(Triangle<double>(A, B, D), -1);
        soup.addTriangle(Triangle<double>(B, C, D), -1);
        soup.addTriangle(Triangle<double>(C, A, D), -1);
        STMesh<double> mesh(soup);
        mesh.updateNormals();
        LogCapture log;
        mesh.computePointCurvature();
        ASSERT_EQ(mesh.pointCount(), 4u);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(mesh.curvatureValid[i], mesh.points[i].pos == D ? 1 : 0) << "point " << i;
        int shown = 0;
        for (const std::string& line : c.lines)
            shown += log.count(line);
        // The bad base may be met as the left or as the right face of an edge, so either line can
        // show the three corners, but not both: a point is counted once, under its first failure.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(log.count("edges  without rface     : 0"), 1);
    }
}

}  // namespace
}  // namespace tessaro
