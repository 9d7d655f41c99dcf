/*
 * Checks fibres built as a chain of segments, each with its own profile, through the public
 * interface of GeneralFiberTAD. The tests add segments end to start, probe the shape with points
 * just inside and just outside the expected surface, and send it through its text block and
 * createTAD and back. Further tests triangulate a cone with a sharp tip, join and split chains,
 * fill hollow ones and merge neighbouring segments. Joining empties its source, and the segment
 * indices used after a join or split refer to the changed chain.
 */
#include "structure/fibres/GeneralFiberTAD.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;

// Takes the radius at the segment's start and the one at its end; equal values give a cylinder,
// and 0 gives a pointed tip.
std::unique_ptr<FiberProfile> cone(double r1, double r2)
{
    return std::make_unique<CircularFiberProfile>(r1, r2);
}

TEST(GeneralFiber, SegmentsCarryTheirOwnProfiles)
{
    GeneralFiberTAD fibre(Flat, Rounded, std::make_unique<CircularFiberProfile>(1.0));
    // The profile was built from one radius, yet it reports itself as tapered once the fibre holds
    // it.
    EXPECT_EQ(fibre.profile().isTapered(), 1);
    fibre.addSegment(V(0, 0, 0), V(4, 0, 0), cone(0.5, 1.0));
    fibre.addSegment(V(4, 0, 0), V(4, 4, 0), cone(1.0, 2.0));
    EXPECT_EQ(fibre.typeName(), QStringLiteral("GeneralCurvedCircularFiber"));
    // The fibre's radius is the largest among its segments, here the 2.0 at the end of the second,
    // not the 1.0 passed to the constructor.
    EXPECT_EQ(fibre.radius(), 2.0);
    // The radius grows linearly along the first segment: at x = 0.5 of 4 it is 0.5 + 0.5 * 0.125 =
    // 0.5625, so 0.55 is inside and 0.7 outside.
    EXPECT_TRUE(fibre.contains(V(0.5, 0.55, 0)));
    EXPECT_FALSE(fibre.contains(V(0.5, 0.7, 0)));
    EXPECT_TRUE(fibre.contains(V(5.9, 4, 0)));
    // The rounded end uses the mean radius 1.5 of the last profile.
    EXPECT_TRUE(fibre.contains(V(4, 5.4, 0)));
    EXPECT_FALSE(fibre.contains(V(4, 5.6, 0)));

    // The written block serves as the yardstick: the object read back and the clone must both
    // write exactly the same text.
    const QString text = blockText(fibre);
    EXPECT_TRUE(text.contains(QStringLiteral("<Segment2>")));
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);
    EXPECT_EQ(blockText(*fibre.clone()), text);
    EXPECT_EQ(back->radius(), 2.0);

    // A segment block that does not read fails the fibre.
    auto broken = mapAtBlock(QStringLiteral("Object1:Type GeneralCurvedCircularFiber\nObject1:NumberOfSegments 1\n"
                                            "Object1:FiberEndType Flat\nObject1:Point1 0,0,0\nObject1:Point2 1,0,0\n"
                                            "Object1:Segment1:Radius1 1\n"));
    EXPECT_FALSE(createTAD(*broken, error));
    EXPECT_EQ(error, QStringLiteral("Object parameters error: Radius2/Diameter2 is missing"));

    // Coinciding points are no error: a segment of length 0 along x.
    auto same = mapAtBlock(QStringLiteral("Object1:Type GeneralCurvedCircularFiber\nObject1:NumberOfSegments 2\n"
                                          "Object1:FiberEndType Flat\nObject1:Point1 1,0,0\n"
                                          "Object1:Segment1:Radius1 1\nObject1:Segment1:Radius2 1\n"
                                          "Object1:Point2 1,0,0\nObject1:Segment2:Radius1 1\n"
                                          "Object1:Segment2:Radius2 1\nObject1:Point3 1,2,0\n"));
    // Points 1 and 2 coincide, so the first segment has no length but still counts; the probe at y
    // = 1 lies on the second segment, which runs from y = 0 to 2.
    const auto stub = createTAD(*same, error);
    ASSERT_TRUE(stub) << error.toStdString();
    EXPECT_EQ(dynamic_cast<const GeneralFiberTAD&>(*stub).numberOfSegments(), 2);
    EXPECT_TRUE(stub->contains(V(1, 1, 0)));
}

TEST(GeneralFiber, ConeEndingInAPointTriangulatesToFiniteCorners)
{
    GeneralFiberTAD fibre(QStringLiteral("Circular"));
    fibre.addSegment(V(0, 0, 0), V(0, 0, 4), cone(1.0, 1.0));
    fibre.addSegment(V(0, 0, 4), V(0, 0, 6), cone(1.0, 0.0));
    PolygonList polygons;
    fibre.triangulate(polygons, 16);
    ASSERT_FALSE(polygons.empty());
    double top = 0.0;
    for (const Polygon& p : polygons)
        for (const V& c : p.corners) {
            // At the tip the ring of corners shrinks to radius 0, where a division by a length
            // could give NaN. The check must come before std::max, which would keep the old top
            // and hide a NaN.
            ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
            top = std::max(top, c.z);
        }
    EXPECT_EQ(top, 6.0);
}

TEST(GeneralFiber, JoiningSplittingAndFilling)
{
    GeneralFiberTAD first(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    first.addSegment(V(0, 0, 0), V(2, 0, 0), cone(1, 1));
    GeneralFiberTAD second(Flat, Rounded, std::make_unique<CircularFiberProfile>(1.0));
    second.addSegment(V(2, 0, 0), V(2, 2, 0), cone(1, 0.5));
    GeneralFiberTAD empty(Flat, Flat, std::make_unique<CircularFiberProfile>(1.0));
    // Appending a fibre without segments changes nothing, while appending a filled one moves its
    // segments over and leaves the source empty.
    first.appendFibre(empty);
    EXPECT_EQ(first.numberOfSegments(), 1);
    first.appendFibre(second);
    EXPECT_EQ(second.numberOfSegments(), 0);
    ASSERT_EQ(first.numberOfSegments(), 2);
    // The outer end type comes from the appended fibre, and both sides of the joint become cutting
    // planes so that the segments meet without a gap.
    EXPECT_EQ(first.endType2(), Rounded);
    EXPECT_EQ(first.segment(0).endType2(), CuttingPlane);
    EXPECT_EQ(first.segment(1).endType1(), CuttingPlane);
    EXPECT_EQ(first.segment(1).endType2(), Rounded);
    // The plane's normal is the average of the two directions, (1,0,0) and (0,1,0), so x is 0.5; a
    // unit normal would give about 0.707.
    EXPECT_NEAR(first.segment(0).getCuttingPlane2().x, 0.5, 1e-12);

    // Splits halfway along the segment that narrows from 1 to 0.5. The piece at index 1 is the
    // first half and keeps the starting radius 1.
    first.splitSegment(1, V(2, 1, 0));
    ASSERT_EQ(first.numberOfSegments(), 3);
    EXPECT_EQ(first.segment(1).profile().maxRadius(), 1.0);

    GeneralFiberTAD tube(Flat, Flat, std::make_unique<HollowFiberProfile>(1, 0.5));
    tube.addSegment(V(0, 0, 0), V(3, 0, 0), std::make_unique<HollowFiberProfile>(1, 2, 0.5, 1));
    const auto filled = tube.makeFilledObject();
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->typeName(), QStringLiteral("GeneralCurvedCircularFiber"));
    // The outer radius grows from 1 to 2 and the inner from 0.5 to 1, so at x = 3 a distance of
    // 1.9 is within the filled fibre and 0.9 is still in the tube's bore.
    EXPECT_TRUE(filled->contains(V(3, 1.9, 0)));
    EXPECT_FALSE(tube.contains(V(3, 0.9, 0)));
    EXPECT_FALSE(first.makeFilledObject());

    // Cut ends across x: the filled copy ends where the tube ends.
    GeneralFiberTAD cut(CuttingPlane, CuttingPlane, std::make_unique<HollowFiberProfile>(1, 0.5));
    cut.setCuttingPlane1(V(0, 0.5, -1));
    cut.setCuttingPlane2(V(0, 0.5, 1));
    cut.addSegment(V(0, 0, 0), V(0, 0, 10), std::make_unique<HollowFiberProfile>(1, 1, 0.5, 0.5));
    const auto plug = cut.makeFilledObject();
    ASSERT_TRUE(plug);
    EXPECT_TRUE(plug->contains(V(0, 0, 9)));
    EXPECT_FALSE(plug->contains(V(0, 0, 15)));
    EXPECT_FALSE(plug->contains(V(0, 0, -5)));
    // With the normal (0, 0.5, 1) at z = 10 the sign of 0.5 * y + (z - 10) decides: y = 0.9 gives
    // 0.75 and is cut off, y = -0.9 gives -0.15 and stays.
    EXPECT_FALSE(plug->contains(V(0, 0.9, 10.3)));
    EXPECT_TRUE(plug->contains(V(0, -0.9, 10.3)));
    EXPECT_TRUE(cut.contains(V(0, -0.9, 10.3)));
}

TEST(GeneralFiber, CoarseningComparesTheTwist)
{
    const double turn = 30.0 * std::numbers::pi / 180.0;
    // Builds two collinear segments of equal size that differ only in their perpendicular, which
    // is turned by 30 degrees about the x axis in the second. Each call gives a fresh fibre, since
    // coarsening changes the one it works on.
    const auto make = [&] {
        auto f = std::make_unique<GeneralFiberTAD>(Flat, Flat,
                                                   std::make_unique<EllipticalFiberProfile>(1, 0.5, V(0, 1, 0)));
        f->addSegment(V(0, 0, 0), V(1, 0, 0),
                      std::make_unique<EllipticalFiberProfile>(1, 0.5, 1, 0.5, V(0, 1, 0), V(0, 1, 0)));
        const V turned(0, std::cos(turn), std::sin(turn));
        f->addSegment(V(1, 0, 0), V(2, 0, 0),
                      std::make_unique<EllipticalFiberProfile>(1, 0.5, 1, 0.5, turned, turned));
        return f;
    };
    auto stays = make();
    // The twist of 30 degrees is above the limit of 20, so nothing is merged and the call returns
    // false; with 45 below it merges.
    EXPECT_FALSE(stays->coarsen(0, 5, 20, false, true, true));
    EXPECT_EQ(stays->numberOfSegments(), 2);
    auto merges = make();
    EXPECT_TRUE(merges->coarsen(0, 5, 45, false, true, true));
    ASSERT_EQ(merges->numberOfSegments(), 1);
    EXPECT_NEAR(merges->segment(0).length(), 2.0, 1e-12);
    // The merged segment takes its start perpendicular from the first segment and its end
    // perpendicular from the second, so the twist is kept along the new length.
    EXPECT_NEAR(merges->segment(0).profile().perpendicular2().z, std::sin(turn), 1e-12);
    EXPECT_NEAR(merges->segment(0).profile().perpendicular1().y, 1.0, 1e-12);
}

}  // namespace
}  // namespace tessaro
