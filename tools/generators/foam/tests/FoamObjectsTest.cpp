/*
 * Checks the geometry built by makeStrutObjects, makeKelvinFaceObject and makeFaceTriangles
 * without starting the generator program. Each test takes its parameters from strutParameters,
 * calls a builder directly and casts the returned objects to their concrete class to compare
 * radii, end points and corners with values worked out by hand. Constant distributions keep the
 * sizes predictable; the test on random draws seeds the shared generator and replays its sequence.
 */
#include "tools/generators/foam/FoamObjects.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/TriangleTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace tessaro::foam {
namespace {

using V = Vec3<double>;

double distance(const V& a, const V& b)
{
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

FoamParameters strutParameters(double diameter, double wall, double thinning, const char* shape)
{
    FoamParameters p;
    p.diameter.setConstant(diameter);
    p.edgeWallThickness.setConstant(wall);
    p.cellWallThickness.setConstant(0.1);
    p.edgeThinning = thinning;
    p.profileShape = shape;
    return p;
}

// The reference cast throws std::bad_cast for any other profile, which fails the test instead of
// reading a wrong type.
const CircularFiberProfile& circular(const FiniteFiberTAD& f)
{
    return dynamic_cast<const CircularFiberProfile&>(f.profile());
}

TEST(FoamObjectsTest, ThinnedStrutTapersWithTheSquareOfThePosition)
{
    FoamParameters p = strutParameters(2.0, 0.0, 1.0, "Solid");
    std::vector<int> kinds;
    const V offset(1, 2, 3);
    const ObjectList objects = makeStrutObjects(p, V(0, 0, 0), V(10, 0, 0), offset, kinds);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(kinds, std::vector<int>{StrutOuter});
    const auto& fibre = dynamic_cast<const GeneralFiberTAD&>(*objects[0]);
    ASSERT_EQ(fibre.numberOfSegments(), 10);
    for (int s = 0; s < 10; ++s) {
        const FiniteFiberTAD& segment = fibre.segment(s);
        // q runs from -1 at the strut's start to 1 at its end in steps of 0.2. For s = 2, q0 =
        // -0.6 and q1 = -0.4, so the radii are 0.36 and 0.16.
        const double q0 = 0.2 * s - 1.0;
        const double q1 = 0.2 * (s + 1) - 1.0;
        // r (1 - (1 - q^2) t) with r = 1, t = 1: q^2; never 0, which the
        // object reader refuses.
        EXPECT_NEAR(circular(segment).radius1(), q0 * q0, 1e-11) << s;
        EXPECT_NEAR(circular(segment).radius2(), q1 * q1, 1e-11) << s;
        EXPECT_GT(circular(segment).radius1(), 0.0) << s;
        EXPECT_GT(circular(segment).radius2(), 0.0) << s;
        // The offset moves both ends: segment s runs from x = 1 + s to x = 2 + s at y = 2 and z =
        // 3.
        EXPECT_NEAR(distance(segment.getStartPoint(), V(1 + s, 2, 3)), 0.0, 1e-12) << s;
        EXPECT_NEAR(distance(segment.getEndPoint(), V(2 + s, 2, 3)), 0.0, 1e-12) << s;
    }
    // Segment 5 starts at the strut's middle, q = 0, and segment 6 at q = 0.2, whose square is
    // 0.04.
    EXPECT_NEAR(circular(fibre.segment(5)).radius1(), 0.0, 1e-11);
    EXPECT_NEAR(circular(fibre.segment(6)).radius1(), 0.04, 1e-12);
}

TEST(FoamObjectsTest, OnlyTheExactTextGivesHollowStrutsAndTheirCavities)
{
    struct Case
    {
        const char* shape;
        double thinning;
        double wall;
        std::size_t objects;
        double cavityRadius;  // at the strut's start
    };
    // The outer radius is 1, so a wall of 0.3 leaves a cavity of 0.7 and a wall of 2.5 leaves
    // none; that cavity is still returned, with a tiny positive radius, and the count stays 2.
    // Thinning does not change the radius at the strut's start.
    for (const Case& c : {Case{"Hollow", 0.0, 0.3, 2, 0.7}, Case{"Hollow", 0.0, 2.5, 2, 0.0},
                          Case{"Hollow", 0.5, 0.3, 2, 0.7}, Case{"hollow", 0.0, 0.3, 1, 0.0},
                          Case{"Solid", 0.5, 0.3, 1, 0.0}}) {
        FoamParameters p = strutParameters(2.0, c.wall, c.thinning, c.shape);
        std::vector<int> kinds;
        const ObjectList objects = makeStrutObjects(p, V(0, 0, 0), V(0, 0, 4), V(), kinds);
        ASSERT_EQ(objects.size(), c.objects) << c.shape << " " << c.wall;
        ASSERT_EQ(kinds.size(), c.objects);
        EXPECT_EQ(kinds[0], StrutOuter);
        // Solid struts have no second object, so objects[1] below must not be touched.
        if (c.objects == 1)
            continue;
        EXPECT_EQ(kinds[1], StrutCavity);
        // An unthinned strut is a single fibre; a thinned one is a chain whose first segment holds
        // the start radius.
        const FiniteFiberTAD* start = c.thinning == 0.0
                                          ? &dynamic_cast<const FiniteFiberTAD&>(*objects[1])
                                          : &dynamic_cast<const GeneralFiberTAD&>(*objects[1]).segment(0);
        EXPECT_NEAR(circular(*start).radius1(), c.cavityRadius, 1e-11) << c.shape << " " << c.wall;
        EXPECT_GT(circular(*start).radius1(), 0.0) << c.shape << " " << c.wall;
    }
}

TEST(FoamObjectsTest, EveryStrutDrawsDiameterAndWallOnce)
{
    FoamParameters p = strutParameters(1.0, 0.1, 0.0, "Solid");
    // Both sizes are uniform so that each draw advances the generator. The wall is drawn even for
    // a solid strut, and a missing or extra draw would shift the numbers of all later struts.
    p.diameter.setUniform(1.0, 2.0);
    p.edgeWallThickness.setUniform(0.0, 0.1);
    seedRandom(17, true);
    std::vector<int> kinds;
    const ObjectList objects = makeStrutObjects(p, V(0, 0, 0), V(1, 0, 0), V(), kinds);
    const double next = randomUnit();
    // Replays the sequence: the diameter takes the first number, the wall the second, and the
    // third must equal the one seen after the call.
    seedRandom(17, true);
    const double d = randomUniform(1.0, 2.0);
    randomUnit();
    EXPECT_EQ(next, randomUnit());
    EXPECT_DOUBLE_EQ(objects[0]->radius(), d / 2.0);
}

TEST(FoamObjectsTest, ZeroLengthThinnedStrutGivesTenSegmentsAtItsStart)
{
    FoamParameters p = strutParameters(2.0, 0.0, 0.5, "Solid");
    std::vector<int> kinds;
    const ObjectList objects = makeStrutObjects(p, V(3, 3, 3), V(3, 3, 3), V(), kinds);
    const auto& fibre = dynamic_cast<const GeneralFiberTAD&>(*objects[0]);
    ASSERT_EQ(fibre.numberOfSegments(), 10);
    for (int s = 0; s < 10; ++s) {
        // Exact comparison also catches a NaN from dividing by the zero length, since NaN equals
        // nothing.
        EXPECT_EQ(fibre.segment(s).getStartPoint(), V(3, 3, 3));
        EXPECT_EQ(fibre.segment(s).getEndPoint(), V(3, 3, 3));
    }
}

TEST(FoamObjectsTest, KelvinFacePlateHasThePolygonsCornersAfterTheShift)
{
    FoamParameters p = strutParameters(1.0, 0.0, 0.0, "Solid");
    const Polyline square{{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
    // The builder gets a copy; the expected corners below come from the untouched square.
    Polyline polygon = square;
    const V offset(10, 20, 30);
    const auto plate = makeKelvinFaceObject(p, polygon, offset);
    const auto& pp = dynamic_cast<const PlanarPolyhedronTAD&>(*plate);
    EXPECT_DOUBLE_EQ(pp.thickness(), 0.1);
    ASSERT_EQ(pp.corners().size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(distance(pp.corners()[i], V(square[i].x + 10, square[i].y + 20, square[i].z + 30)), 0.0, 1e-12)
            << i;
}

FoamFace faceOf(const std::vector<V>& centres)
{
    FoamFace face;
    for (const V& c : centres) {
        FoamNode node;
        node.centre = c;
        face.nodes.push_back(node);
    }
    return face;
}

TEST(FoamObjectsTest, FaceTrianglesFanAroundTheCentroidAcrossThePeriodicBoundary)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, true, true});
    FoamParameters p = strutParameters(1.0, 0.0, 0.0, "Solid");

    struct Case
    {
        std::vector<V> centres;  // in face order, not angle order
        bool accepted;
    };
    const double s = std::sqrt(3.0) / 2.0;
    // A hexagon around (0.2, 5, 5) in the plane x = 0.2, its corners split by
    // the boundary x = 0; a triangle; a square with two corners folded up by 90
    // degrees, whose steepest triangle stands 66 degrees off the mean normal.
    const std::vector<Case> cases = {
        {{{0.2, 6, 5}, {0.2, 4, 5}, {0.2, 5.5, 5 + s}, {0.2, 4.5, 5 - s}, {0.2, 4.5, 5 + s}, {0.2, 5.5, 5 - s}}, true},
        {{{9.5, 1, 1}, {0.5, 1, 1}, {0.0, 2, 1}}, true},
        {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 4, 4}, {4, 4, 4}}, false},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        const ObjectList triangles = makeFaceTriangles(p, faceOf(c.centres), domain, accepted);
        EXPECT_EQ(accepted, c.accepted);
        // There is one triangle per corner, also for a refused face: the verdict is in accepted,
        // not in the list's size.
        ASSERT_EQ(triangles.size(), c.centres.size());
        if (!c.accepted)
            continue;
        // Each triangle's corners lie at a node centre (some periodic image)
        // or at the face's centroid; neighbouring triangles share a corner.
        for (const auto& object : triangles) {
            const auto& t = dynamic_cast<const TriangleTAD&>(*object);
            EXPECT_DOUBLE_EQ(t.thickness(), 0.1);
            // A corner left at the wrong periodic image would stretch its triangle over most of
            // the box of 10.
            EXPECT_LT(t.radius(), 2.0);
            for (const V& corner : t.corners()) {
                // Corners are stored relative to the triangle's position.
                V q(t.position().x + corner.x, t.position().y + corner.y, t.position().z + corner.z);
                double nearest = 1e9;
                for (V cand : c.centres) {
                    nearestImage(cand, q, domain);
                    nearest = std::min(nearest, distance(cand, q));
                }
                V centroid;
                for (V cand : c.centres) {
                    // Averages the images nearest to the first centre. In the second case x = 9.5,
                    // 0.5 and 0 become 9.5, 10.5 and 10 with mean 10, while the plain mean 3.33
                    // would lie far from the face.
                    nearestImage(cand, c.centres[0], domain);
                    centroid = V(centroid.x + cand.x / c.centres.size(), centroid.y + cand.y / c.centres.size(),
                                 centroid.z + cand.z / c.centres.size());
                }
                nearestImage(centroid, q, domain);
                nearest = std::min(nearest, distance(centroid, q));
                EXPECT_LT(nearest, 1e-9);
            }
        }
    }
}

// Two corners on one ray from the centroid keep their face order in the fan:
// the second of them pairs with the corner that follows.
TEST(FoamObjectsTest, FaceCornersAtEqualAnglesKeepTheirFaceOrder)
{
    Domain domain;
    domain.setByVoxelNumber(V(0, 0, 0), 10, 10, 10, 1.0, {true, true, true});
    FoamParameters p = strutParameters(1.0, 0.0, 0.0, "Solid");
    // Centroid (5.4, 5, 5); corners (0.6, 0, 0) and (1.6, 0, 0) share an angle.
    bool accepted = true;
    const ObjectList triangles =
        makeFaceTriangles(p, faceOf({{5, 6, 5}, {6, 5, 5}, {7, 5, 5}, {4, 5, 5}, {5, 4, 5}}), domain, accepted);
    EXPECT_FALSE(accepted) << "the triangle between the two corners on the ray is degenerate";
    // Each entry is the sum of a triangle's two outer corners relative to the centroid; the third
    // corner is the centroid itself and adds nothing, so a third of the sum is the triangle's
    // centre. The first is (-0.4, 1) + (0.6, 0) = (0.2, 1); with the two tied corners swapped it
    // would be (1.2, 1).
    const V expected[] = {{0.2, 1, 0}, {2.2, 0, 0}, {1.2, -1, 0}, {-1.8, -1, 0}, {-1.8, 1, 0}};
    ASSERT_EQ(triangles.size(), std::size(expected));
    for (std::size_t k = 0; k < triangles.size(); ++k) {
        const V at = triangles[k]->position();
        EXPECT_NEAR(distance(at, V(5.4 + expected[k].x / 3, 5 + expected[k].y / 3, 5)), 0.0, 1e-12) << k;
    }
}

}  // namespace
}  // namespace tessaro::foam
