/*
 * Checks the triangle meshes that objects produce for a given refinement: how many triangles,
 * whether the mesh is closed, and what volume it encloses. The volume is signed, so it also shows
 * which way the triangles face. Expected counts and volumes follow from the geometry of each
 * shape. Before meshing, canTriangulate tells whether an object is supported and gives the reason
 * if not, and combined objects pass both questions on to their parts.
 */
#include "structure/objects/BoxTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/ConvexPolyhedronTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/IntersectedObjectTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/SurfaceTAD.h"
#include "structure/objects/TriangleTAD.h"
#include "structure/objects/VectorOps.h"
#include "structure/objects/tests/MeshChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

namespace tessaro {
namespace {

using V = Vec3<double>;
using namespace vecops;

using meshchecks::enclosedVolume;
using meshchecks::isClosed;

TEST(Triangulation, SpheresAndEllipsoidsAreClosedRefinedOctahedra)
{
    const SphereTAD sphere(V(1, 2, 3), 2.0);
    QString reason;
    ASSERT_TRUE(sphere.canTriangulate(reason));
    for (const unsigned level : {0u, 2u}) {
        PolygonList list;
        sphere.triangulate(list, level);
        // Each level splits a triangle into four: 8 * 4 * 4 = 128 at level 2.
        EXPECT_EQ(list.size(), level == 0 ? 8u : 128u);
        EXPECT_TRUE(isClosed(list));
        const double exact = 4.0 / 3.0 * std::numbers::pi * 8.0;
        // The corners lie on the sphere, so the mesh stays inside it and its volume approaches the
        // exact one from below. The bare octahedron fills 1 / pi, about 0.318, of the sphere, just
        // above the bound of 0.3.
        EXPECT_GT(enclosedVolume(list), (level == 0 ? 0.3 : 0.85) * exact);
        EXPECT_LT(enclosedVolume(list), exact);
        for (const Polygon& t : list)
            EXPECT_NEAR(length(t.corners[0] - V(1, 2, 3)), 2.0, 1e-12);
    }
    PolygonList shell;
    HollowSphereTAD(V(0, 0, 0), 2.0, 1.0).triangulate(shell, 2);
    ASSERT_EQ(shell.size(), 256u);
    // The outer surface comes first, then the inner one, with 128 triangles each. The inner
    // triangles face the cavity, which makes their volume negative.
    PolygonList outer(shell.begin(), shell.begin() + 128), inner(shell.begin() + 128, shell.end());
    EXPECT_GT(enclosedVolume(outer), 0.0);
    EXPECT_LT(enclosedVolume(inner), 0.0);
    // Both surfaces are the same mesh at radii 2 and 1, so their volumes differ by exactly 2 * 2 *
    // 2 = 8, however coarse the mesh is.
    EXPECT_NEAR(enclosedVolume(outer), -8.0 * enclosedVolume(inner), 1e-9);

    PolygonList ellipsoid;
    // The two directions have length sqrt(2) and must be normalised for the half axes 3, 2 and 1
    // to hold. The volume is then 4/3 * pi * 6 = 8 pi, met here within 5 percent.
    EllipsoidTAD(V(0, 0, 0), V(1, 1, 0), V(-1, 1, 0), 3, 2, 1).triangulate(ellipsoid, 3);
    EXPECT_EQ(ellipsoid.size(), 512u);
    EXPECT_TRUE(isClosed(ellipsoid));
    EXPECT_NEAR(enclosedVolume(ellipsoid), 4.0 / 3.0 * std::numbers::pi * 6.0, 0.05 * 8 * std::numbers::pi);
}

TEST(Triangulation, BoxesSharpAndWithRoundedVerticalEdges)
{
    const BoxTAD sharp(V(1, 1, 1), V(0, 1, 0), V(-1, 0, 0), 2, 4, 6, 0, 0);
    // Flat faces need no refinement, so both resolutions give two triangles for each of the six
    // sides.
    for (const unsigned resolution : {0u, 9u}) {
        PolygonList list;
        sharp.triangulate(list, resolution);
        EXPECT_EQ(list.size(), 12u);
        EXPECT_TRUE(isClosed(list));
        EXPECT_NEAR(enclosedVolume(list), 48.0, 1e-12);
        // Corners about the centre: the first is (-h1, -h2, +h3) in the box's frame.
        V mean;
        // Twelve triangles with three corners each make 36 terms.
        for (const Polygon& t : list)
            mean += (t.corners[0] + t.corners[1] + t.corners[2]) * (1.0 / 36.0);
        EXPECT_NEAR(length(mean - V(1, 1, 1)), 0.0, 1e-12);
        // From the centre (1, 1, 1), go -1 along (0, 1, 0), -2 along (-1, 0, 0) and +3 along z,
        // which gives (3, 0, 4).
        EXPECT_NEAR(length(list[0].corners[0] - V(3, 0, 4)), 0.0, 1e-12);
    }
    const BoxTAD rounded(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 4, 6, 2, 1, 1);
    PolygonList coarse;
    rounded.triangulate(coarse, 1);
    EXPECT_EQ(coarse.size(), 28u);
    PolygonList fine;
    rounded.triangulate(fine, 8);
    // Each rounded edge adds 16 triangles, four for each of its 4 chords.
    EXPECT_EQ(fine.size(), 28u + 4 * 16);
    EXPECT_TRUE(isClosed(fine));
    // The rounded rectangle with each quarter circle as 4 chords, times the height.
    const double area = 24.0 - 4.0 + 4 * 2.0 * std::sin(std::numbers::pi / 8);
    // Four unit squares are cut from the 4 by 6 rectangle. Each is replaced by four triangles of
    // area sin(pi / 8) / 2, together 2 * sin(pi / 8).
    EXPECT_NEAR(enclosedVolume(fine), 2.0 * area, 1e-9);
    // A corner radius of the half length leaves no inner rectangle.
    PolygonList slim;
    BoxTAD(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 6, 2, 1, 1).triangulate(slim, 4);
    EXPECT_EQ(slim.size(), 8u + 4u + 4 * 8);
    EXPECT_TRUE(isClosed(slim));
    QString reason;
    // Support depends on the parameters and not just on the type: the sharp box in the combined
    // object further down is accepted.
    EXPECT_FALSE(BoxTAD(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 2, 2, 0.5, 2).canTriangulate(reason));
}

TEST(Triangulation, PolyhedraAndTriangles)
{
    const ConvexPolyhedronTAD tetra(V(1, 1, 1), {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)});
    PolygonList t;
    tetra.triangulate(t, 0);
    EXPECT_EQ(t.size(), 4u);
    EXPECT_TRUE(isClosed(t));
    // Three perpendicular edges of length 2 at one corner span 2 * 2 * 2 / 6.
    EXPECT_NEAR(enclosedVolume(t), 8.0 / 6.0, 1e-12);
    std::vector<V> cube;
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0})
            for (double z : {-1.0, 1.0})
                cube.emplace_back(x, y, z);
    PolygonList c;
    ConvexPolyhedronTAD(V(0, 0, 0), cube).triangulate(c, 0);
    // A square side has four corners and so four ways to pick three of them, giving 6 * 4 = 24
    // triangles. Double cover turns the volume 8 into 16.
    EXPECT_EQ(c.size(), 24u);
    // Every side is covered twice by its four triangles.
    EXPECT_NEAR(enclosedVolume(c), 16.0, 1e-12);

    PolygonList prism;
    PlanarPolyhedronTAD(V(0, 0, 1), V(0, 0, 1), V(1, 0, 0), 2.0, {1, 1, 1, 1}, {90, 90, 90}).triangulate(prism, 0);
    EXPECT_EQ(prism.size(), 16u);
    EXPECT_TRUE(isClosed(prism));
    // Corners at distance 1 and 90 degrees apart form a square of area 2; times the thickness 2
    // that is 4. The absolute value leaves open which way the triangles face.
    EXPECT_NEAR(std::abs(enclosedVolume(prism)), 4.0, 1e-12);

    PolygonList slab;
    TriangleTAD(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(-1, -1, 0), 0.2, V(0, 0, 1)).triangulate(slab, 0);
    EXPECT_EQ(slab.size(), 8u);
    EXPECT_TRUE(isClosed(slab));
    // The triangle (1, 0), (0, 1), (-1, -1) has area 1.5.
    EXPECT_NEAR(std::abs(enclosedVolume(slab)), 1.5 * 0.2, 1e-12);
}

TEST(Triangulation, CombinedObjectsAndUnsupportedTypes)
{
    CombinedObjectTAD both;
    both.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), true);
    both.addObject(std::make_unique<BoxTAD>(V(5, 0, 0), V(1, 0, 0), V(0, 1, 0), 1, 1, 1, 0, 0), true);
    QString reason;
    ASSERT_TRUE(both.canTriangulate(reason));
    PolygonList list;
    both.triangulate(list, 1);
    // The parts' triangles are simply joined: 8 * 4 for the sphere at level 1 and 12 for the box.
    EXPECT_EQ(list.size(), 32u + 12u);

    CombinedObjectTAD cut;
    cut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0), true);
    // The false flag makes this part a subtraction, which is refused although both spheres could
    // be meshed alone.
    cut.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 0.5), false);
    EXPECT_FALSE(cut.canTriangulate(reason));
    EXPECT_EQ(reason, QStringLiteral("The operation substract is not supported."));
    CombinedObjectTAD withIntersection;
    withIntersection.addObject(std::make_unique<IntersectedObjectTAD>(), true);
    EXPECT_FALSE(withIntersection.canTriangulate(reason));
    // The combined object gives its own general reason, not the one the part itself reports below.
    EXPECT_EQ(reason, QStringLiteral("At least one subobject is not supported."));
    EXPECT_FALSE(IntersectedObjectTAD().canTriangulate(reason));
    EXPECT_EQ(reason, QStringLiteral("Object-type not supported."));
    EXPECT_FALSE(SurfaceTAD().canTriangulate(reason));
}

}  // namespace
}  // namespace tessaro
