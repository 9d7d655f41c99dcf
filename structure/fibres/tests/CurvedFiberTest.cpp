/*
 * Builds fibres bent along a chain of points and checks the geometry, bending energy, text form
 * and editing of that chain. Neighbouring segments share a point and normally meet in a joint cut
 * by a common plane, while the two outer ends carry end types and planes that belong to the fibre.
 * Whatever adds, drops, splits or merges segments has to hand those end values to the segment that
 * is outermost afterwards, so several tests read them back from the segments. Text goes through a
 * map to createTAD, and writing the result must give the same block again.
 */
#include "structure/fibres/CurvedFiberTAD.h"

#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/VectorOps.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;
using namespace vecops;

// Turns n points into n - 1 segments, so the inner points become joints. A caller that passes no
// profile gets a circle of radius 0.5, the number behind the inside tests that name no other size.
std::unique_ptr<CurvedFiberTAD> chain(const std::vector<V>& points, int end1 = Flat, int end2 = Flat,
                                      std::unique_ptr<FiberProfile> profile = nullptr)
{
    auto fibre = std::make_unique<CurvedFiberTAD>(end1, end2,
                                                  profile ? std::move(profile)
                                                          : std::make_unique<CircularFiberProfile>(0.5));
    // Written as i + 1 < size because size() - 1 would wrap to a huge number for an empty list. No
    // point or a single point gives a fibre without segments, which the filling test uses to set
    // cut planes first.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        fibre->addSegment(points[i], points[i + 1]);
    return fibre;
}

// Compares by component with an absolute tolerance. The checks are EXPECT, so a mismatch in x
// still reports y and z and the calling test goes on.
void expectNear(const V& a, const V& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(CurvedFiber, ChainOfSegmentsWithMitredJoints)
{
    const auto fibre = chain({V(0, 0, 0), V(4, 0, 0), V(4, 4, 0)}, Rounded, Flat);
    EXPECT_EQ(fibre->typeName(), QStringLiteral("CurvedCircularFiber"));
    ASSERT_EQ(fibre->numberOfSegments(), 2);
    EXPECT_TRUE(fibre->isJointed());
    // The fibre's own end types show up at the outside, and the joint turns the two inner ends
    // into cut ends.
    EXPECT_EQ(fibre->segment(0).endType1(), Rounded);
    EXPECT_EQ(fibre->segment(0).endType2(), CuttingPlane);
    EXPECT_EQ(fibre->segment(1).endType1(), CuttingPlane);
    EXPECT_EQ(fibre->segment(1).endType2(), Flat);
    // The joint plane is the mean direction; the outer corner of the joint
    // belongs to exactly one segment, the fibre holds it.
    expectNear(fibre->segment(0).getCuttingPlane2(), V(std::sqrt(0.5), std::sqrt(0.5), 0));
    // The point is 0.4 past the first segment's end and 0.4 below the second one's start. Its
    // offset (0.4, -0.4, 0) has dot product 0 with the joint normal, so up to rounding it lies on
    // the plane itself. Flat ends at the joint would leave it out.
    EXPECT_TRUE(fibre->contains(V(4.4, -0.4, 0)));
    // The rounded cap reaches to x = -0.5 and takes in -0.4, whereas the flat end at y = 4 leaves
    // out 4.1.
    EXPECT_TRUE(fibre->contains(V(-0.4, 0, 0)));
    EXPECT_FALSE(fibre->contains(V(4, 4.1, 0)));
    EXPECT_FALSE(fibre->contains(V(2, 0.6, 0)));
    // Two segments give three points: the shared one is listed once.
    EXPECT_EQ(fibre->getPoints(), (std::vector<V>{V(0, 0, 0), V(4, 0, 0), V(4, 4, 0)}));
}

TEST(CurvedFiber, MovingAPointDragsTheChainWithUnchangedLengths)
{
    auto fibre = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)});
    // The vector is a displacement: point 1 goes from (1,0,0) to (1,0.5,0). Its neighbours are
    // then pulled towards it along the line from their old places until the segments have their
    // old lengths again.
    fibre->movePoint(1, V(0, 0.5, 0));
    // Distance from the moved point to a neighbour's old place. Point 2 lands at (1,0.5,0) +
    // (1,-0.5,0) / r, about (1.894, 0.053, 0), and point 0 mirrors it.
    const double r = std::sqrt(1.25);
    expectNear(fibre->getPoints()[2], V(1 + 1 / r, 0.5 - 0.5 / r, 0));
    expectNear(fibre->getPoints()[0], V(1 - 1 / r, 0.5 - 0.5 / r, 0));
    EXPECT_NEAR(fibre->segment(0).length(), 1.0, 1e-12);
    EXPECT_NEAR(fibre->segment(1).length(), 1.0, 1e-12);
    // The mean of the two unit directions is not normalised: it is (1/r, 0, 0), about 0.894 long,
    // and the plane after a move is expected to have that length too. The joint made by adding
    // segments in the first test has a unit normal.
    const V mean = (fibre->segment(0).direction() + fibre->segment(1).direction()) * 0.5;
    // Start planes point away from their segment, against the mean.
    expectNear(fibre->segment(1).getCuttingPlane1(), mean * -1.0);

    auto three = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)});
    // Moving the last point passes the pull down the chain, one neighbour at a time: point 2 goes
    // to about (2.293, 0.293, 0), point 1 follows it, and point 0 follows point 1.
    three->movePoint(3, V(0, 1, 0));
    EXPECT_NE(three->getPoints()[0], V(0, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(three->segment(i).length(), 1.0, 1e-12);
}

TEST(CurvedFiber, CoarseningMergesCollinearOrShortSegments)
{
    auto fibre = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(4, 0, 0)}, Flat, Rounded);
    // The chain is straight, yet nothing merges: this call switches on the length test but not the
    // angle test, and segments of length 1 are not short against 0.5.
    EXPECT_FALSE(fibre->coarsen(0.5, 5, true, false));
    // One pass merges neighbours in pairs, from four segments to two of length 2 and not straight
    // down to one. The second pass leaves a single segment of length 4, and the third returns
    // false because no joint is left.
    EXPECT_TRUE(fibre->coarsen(0, 5, false, true));
    ASSERT_EQ(fibre->numberOfSegments(), 2);
    EXPECT_NEAR(fibre->segment(0).length(), 2.0, 1e-12);
    EXPECT_TRUE(fibre->coarsen(0, 5, false, true));
    ASSERT_EQ(fibre->numberOfSegments(), 1);
    EXPECT_FALSE(fibre->coarsen(0, 5, false, true));
    EXPECT_NEAR(fibre->segment(0).length(), 4.0, 1e-12);
    // The last segment took the fibre's end type.
    EXPECT_EQ(fibre->segment(0).endType2(), Rounded);
    // A bend at least maxAngle is kept.
    auto bent = chain({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    // The limit is in degrees: the bend of 90 is above 45, so both segments stay.
    EXPECT_FALSE(bent->coarsen(0, 45, false, true));
    // The unit directions along (1, 1, 1) have a dot product just above 1:
    // its arc cosine is no angle at all and never reaches maxAngle, even 0.
    auto diagonal = chain({V(0, 0, 0), V(1, 1, 1), V(2, 2, 2)});
    // Guards the premise of the next lines. If the product rounded to 1 or less, the arc cosine
    // would be an ordinary number and the merge would no longer depend on how NaN, which compares
    // false with any limit, is treated.
    ASSERT_GT(dot(diagonal->segment(0).direction(), diagonal->segment(1).direction()), 1.0);
    EXPECT_TRUE(diagonal->coarsen(0, 0, false, true));
    EXPECT_EQ(diagonal->numberOfSegments(), 1);

    // A chain cut at its end: the merged last segment takes the fibre's end
    // plane, not the joint plane it ended in.
    auto cut = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0)}, Flat, CuttingPlane);
    cut->setCuttingPlane2(normalized(V(1, 0, 1)));
    // Taken from the last segment before merging. The first segment ends in the joint plane
    // (1,0,0), so a merge that merely stretched it would leave the tilted end plane behind.
    const V endPlane = cut->segment(1).getCuttingPlane2();
    EXPECT_TRUE(cut->coarsen(0, 5, false, true));
    ASSERT_EQ(cut->numberOfSegments(), 1);
    EXPECT_EQ(cut->segment(0).endType2(), CuttingPlane);
    expectNear(cut->segment(0).getCuttingPlane2(), endPlane);
}

TEST(CurvedFiber, BendingEnergyAgainstRestAngles)
{
    const double angle = std::numbers::pi / 6;
    auto fibre = chain({V(0, 0, 0), V(1, 0, 0), V(1 + std::cos(angle), std::sin(angle), 0)});
    fibre->setBendStiffness(2.0);
    bool ok = false;
    // Half the stiffness times the squared deviation in radians: with stiffness 2 and one joint of
    // 30 degrees that is 2 * 0.5 * 0.5236^2, about 0.274.
    EXPECT_NEAR(fibre->bendingEnergy(ok), 2.0 * 0.5 * angle * angle, 1e-12);
    EXPECT_TRUE(ok);
    // The limit is given in degrees, whereas rest angles and the energy formula use radians. The
    // bend of 30 exceeds 29.9, which the call reports through ok.
    fibre->setMaxBendAngle(29.9);
    fibre->bendingEnergy(ok);
    EXPECT_FALSE(ok);
    fibre->storeRestAngles();
    ASSERT_EQ(fibre->restAngles().size(), 1u);
    EXPECT_NEAR(fibre->restAngles()[0], angle, 1e-12);
    auto straight = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)});
    // The one value set here must not survive: storing measures the chain anew and keeps an angle
    // per joint, two zeros for three collinear segments.
    straight->setRestAngles({1.0});
    straight->storeRestAngles();
    EXPECT_EQ(straight->restAngles(), (std::vector<double>{0.0, 0.0}));
    auto single = chain({V(0, 0, 0), V(1, 0, 0)});
    // The setter keeps the list as given even though one segment has no joint. Storing then cuts
    // it to the number of joints, which is none.
    single->setRestAngles({1.0, 2.0});
    EXPECT_EQ(single->restAngles(), (std::vector<double>{1.0, 2.0}));
    single->storeRestAngles();
    EXPECT_TRUE(single->restAngles().empty());
    // The limit is still 29.9 degrees, but the joint now sits at its stored rest angle of 30.
    // Energy and limit both look at the deviation from rest, so the energy vanishes and ok is
    // true.
    EXPECT_NEAR(fibre->bendingEnergy(ok), 0.0, 1e-20);
    EXPECT_TRUE(ok);
    // Minus the heights of the segment midpoints plus the bending energy.
    auto high = chain({V(0, 0, 2), V(0, 0, 4)});
    // The midpoint height is (2 + 4) / 2 = 3, and without a joint there is no bending term to add.
    EXPECT_DOUBLE_EQ(high->deformationEnergy(ok), -3.0);
    EXPECT_TRUE(ok);
    // With no segments there is neither a midpoint nor a joint, so the energy is exactly 0 and
    // counts as allowed.
    CurvedFiberTAD empty(Flat, Flat, std::make_unique<CircularFiberProfile>(1));
    EXPECT_EQ(empty.deformationEnergy(ok), 0.0);
    EXPECT_TRUE(ok);
}

TEST(CurvedFiber, ReadsWritesAndRefusesIncompleteChains)
{
    const auto fibre = chain({V(0, 0, 0), V(4, 0, 0), V(4, 4, 1)}, CuttingPlane, Rounded);
    // The plane already has length 1 (0.36 + 0.64), so normalising it on reading does not change
    // the text compared below.
    fibre->setCuttingPlane1(V(-0.6, 0.8, 0));
    const QString text = blockText(*fibre);
    auto map = mapAtBlock(text);
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(blockText(*back), text);
    EXPECT_EQ(blockText(*fibre->clone()), text);

    // A failed read names the first thing it lacks: oneEndType has no radius or points either, but
    // the message stops at the end type, for which FiberEndType1 alone is not enough. Two segments
    // need three points. Type names are matched with case, and that refusal has no parameter
    // prefix.
    const struct
    {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"noCount", "Object1:Type CurvedCircularFiber\nObject1:FiberEndType Flat\nObject1:Radius 1\n",
         "Object parameters error: NumberOfSegments is missing"},
        {"oneEndType", "Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 1\nObject1:FiberEndType1 Flat\n",
         "Object parameters error: FiberEndType is missing"},
        {"noPoint", "Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 2\nObject1:FiberEndType Flat\n"
                    "Object1:Radius 1\nObject1:Point1 0,0,0\nObject1:Point2 1,0,0\n",
         "Object parameters error: Point3 is missing"},
        {"lower", "Object1:Type curvedCircularFiber\n", "The object type curvedCircularFiber is not supported"},
    };
    for (const auto& c : cases) {
        auto m = mapAtBlock(QString::fromUtf8(c.text));
        EXPECT_FALSE(createTAD(*m, error)) << c.name;
        // The string still holds the text of the previous case, so the exact comparison also shows
        // that createTAD replaces the message and does not append to it.
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }
    // Coinciding points are no error: a segment of length 0 along x.
    auto same = mapAtBlock(QStringLiteral("Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 2\n"
                                          "Object1:FiberEndType Flat\nObject1:Radius 1\nObject1:Point1 1,0,0\n"
                                          "Object1:Point2 1,0,0\nObject1:Point3 1,2,0\n"));
    const auto stub = createTAD(*same, error);
    ASSERT_TRUE(stub) << error.toStdString();
    // The segment of length 0 is kept and counted. The point tested next lies on the axis of the
    // second segment, which runs from y = 0 to y = 2.
    EXPECT_EQ(dynamic_cast<const CurvedFiberTAD&>(*stub).numberOfSegments(), 2);
    EXPECT_TRUE(stub->contains(V(1, 1, 0)));
    // FiberEndType stands for both ends and wins over FiberEndType1: the start comes out as
    // Rounded, the meaning of 2, and not as Flat. With a count of 0 no point is required on
    // reading and none is written.
    auto empty = mapAtBlock(QStringLiteral("Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 0\n"
                                           "Object1:FiberEndType 2\nObject1:FiberEndType1 Flat\nObject1:Radius 1\n"));
    const auto none = createTAD(*empty, error);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->isJointed());
    EXPECT_EQ(dynamic_cast<const CurvedFiberTAD&>(*none).endType1(), Rounded);
    EXPECT_FALSE(blockText(*none).contains(QStringLiteral("Point1")));
}

// End-type texts read by name or number, anything else as Flat, and are
// written by name; a cut end's plane is read normalised, a plane of another
// end type is ignored.
TEST(CurvedFiber, ReadsEndTypesByNameOrNumberAndNormalisesCutPlanes)
{
    // The text goes into the common key, next to a FiberEndType2 of Rounded that it has to
    // override. The blocks with a cut end give no plane and must still read.
    const struct
    {
        const char* text;
        const char* written;
    } types[] = {{"1", "CuttingPlane"}, {"CuttingPlane", "CuttingPlane"}, {"2", "Rounded"}, {"Rounded", "Rounded"},
                 {"0", "Flat"},         {"Flat", "Flat"},                 {"Round", "Flat"}};
    for (const auto& t : types) {
        auto map = mapAtBlock(QStringLiteral("Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 1\n"
                                             "Object1:FiberEndType %1\nObject1:FiberEndType2 Rounded\n"
                                             "Object1:Radius 1\nObject1:Point1 0,0,0\nObject1:Point2 0,0,2\n")
                                  .arg(QString::fromUtf8(t.text)));
        QString error;
        const auto fibre = createTAD(*map, error);
        ASSERT_TRUE(fibre) << t.text << ": " << error.toStdString();
        SettingsMap written;
        fibre->writeToMap(written);
        EXPECT_EQ(written.getString(QStringLiteral("FiberEndType1")), QString::fromUtf8(t.written)) << t.text;
        EXPECT_EQ(written.getString(QStringLiteral("FiberEndType2")), QString::fromUtf8(t.written)) << t.text;
    }

    // Only the end is cut, with a plane of length 3. The start is Flat but names a plane as well,
    // which must be dropped.
    auto map = mapAtBlock(QStringLiteral("Object1:Type CurvedCircularFiber\nObject1:NumberOfSegments 1\n"
                                         "Object1:FiberEndType1 Flat\nObject1:FiberEndType2 CuttingPlane\n"
                                         "Object1:CuttingPlane1 0,3,0\nObject1:CuttingPlane2 0,0,3\n"
                                         "Object1:Radius 1\nObject1:Point1 0,0,0\nObject1:Point2 0,0,2\n"));
    QString error;
    auto object = createTAD(*map, error);
    ASSERT_TRUE(object) << error.toStdString();
    auto& fibre = dynamic_cast<CurvedFiberTAD&>(*object);
    expectNear(fibre.segment(0).getCuttingPlane2(), V(0, 0, 1));
    // Switched to a cut end afterwards, the start shows the plane it kept.
    fibre.setEndType1(CuttingPlane);
    SettingsMap written;
    fibre.writeToMap(written);
    // Had the block's (0,3,0) been stored, the start would show (0,1,0) here.
    expectNear(written.getVec3(QStringLiteral("CuttingPlane1")), V(-1, 0, 0));
    expectNear(written.getVec3(QStringLiteral("CuttingPlane2")), V(0, 0, 1));
}

// A joint may deviate from its rest angle by exactly the largest bend; a
// chain turning back on itself has no joint plane; rest angles are padded
// with zeros and extra ones are ignored.
TEST(CurvedFiber, JointLimitsRestAnglesAndAFoldedChain)
{
    auto corner = chain({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    corner->setBendStiffness(1.0);
    corner->setMaxBendAngle(90.0);
    bool ok = false;
    EXPECT_NEAR(corner->bendingEnergy(ok), 0.5 * std::pow(std::numbers::pi / 2, 2), 1e-12);
    // The comparison with the limit is inclusive: a deviation equal to it still passes, and
    // lowering the limit by 0.001 degrees is enough to fail.
    EXPECT_TRUE(ok) << "a right angle is at the limit of 90 degrees";
    corner->setMaxBendAngle(89.999);
    corner->bendingEnergy(ok);
    EXPECT_FALSE(ok);
    // The single joint uses the first entry, which cancels its bend, so the limit of 89.999 no
    // longer matters. The entries 5.0 and 7.0 add no energy but stay stored, as the size of 3
    // shows.
    corner->setRestAngles({std::numbers::pi / 2, 5.0, 7.0});
    EXPECT_NEAR(corner->bendingEnergy(ok), 0.0, 1e-20);
    EXPECT_TRUE(ok);
    EXPECT_EQ(corner->restAngles().size(), 3u);

    auto three = chain({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(2, 1, 0)});
    three->setBendStiffness(1.0);
    // The list is emptied on purpose. Evaluating the energy pads it to one zero per joint and
    // keeps the result, so the call changes the fibre. The straight joint adds nothing and the
    // right angle adds about 1.234.
    three->setRestAngles({});
    EXPECT_NEAR(three->bendingEnergy(ok), 0.5 * std::pow(std::numbers::pi / 2, 2), 1e-12);
    EXPECT_EQ(three->restAngles(), (std::vector<double>{0.0, 0.0}));

    // The directions (1,0,0) and (-1,0,0) add up to zero. The plane has to stay the zero vector
    // and not turn into NaN through a division by its length.
    auto folded = chain({V(0, 0, 0), V(2, 0, 0), V(0, 0, 0)});
    EXPECT_EQ(folded->segment(0).getCuttingPlane2(), V(0, 0, 0));
    EXPECT_EQ(folded->segment(1).getCuttingPlane1(), V(0, 0, 0));
}

TEST(CurvedFiber, TransformedFibreReadsBackTransformed)
{
    auto fibre = chain({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0)}, Flat, Flat,
                       std::make_unique<EllipticalFiberProfile>(0.6, 0.3, V(0, 0, 1)));
    fibre->scale(2.0);
    // The three vectors are the images of the x, y and z axes: x goes to y and y to -x, a quarter
    // turn about z.
    fibre->rotate(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), false, V(0, 0, 0));
    auto map = mapAtBlock(blockText(*fibre));
    QString error;
    const auto back = createTAD(*map, error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->radius(), fibre->radius());
    EXPECT_DOUBLE_EQ(back->radius(), 1.2);
    // The fibres are compared with each other and not with known answers. An ellipse of semi-axes
    // 1.2 and 0.6 answers differently when turned about its axis, so a perpendicular lost in the
    // text would show.
    for (const V& p : {V(0.5, 1, 0.5), V(-1, 3, 0), V(-3, 3, 0), V(0.2, 1, 1.1), V(-3, 2.5, 0.55)})
        EXPECT_EQ(back->contains(p), fibre->contains(p)) << p.x << "," << p.y << "," << p.z;
}

TEST(CurvedFiber, SplittingGrowingAndFilling)
{
    auto single = chain({V(0, 0, 0), V(4, 0, 0)}, Flat, Rounded);
    // Splitting a lone segment gives Rounded ends on both sides of the new joint, matching the
    // fibre's second end. In the longer chain below, a split gives cut ends.
    single->splitSegment(0, V(1, 0, 0));
    ASSERT_EQ(single->numberOfSegments(), 2);
    EXPECT_EQ(single->segment(0).endType2(), Rounded);
    EXPECT_EQ(single->segment(1).endType1(), Rounded);
    auto longer = chain({V(0, 0, 0), V(4, 0, 0), V(8, 0, 0)});
    longer->splitSegment(1, V(6, 0, 0));
    ASSERT_EQ(longer->numberOfSegments(), 3);
    EXPECT_EQ(longer->segment(1).endType1(), CuttingPlane);
    EXPECT_EQ(longer->segment(1).endType2(), CuttingPlane);
    EXPECT_EQ(longer->getPoints()[2], V(6, 0, 0));

    // Growing moves the two outer points out by 0.5 and adds 0.5 to the radius of 0.5. The
    // segments must take the new radius along with the fibre.
    longer->grow(0.5);
    EXPECT_EQ(longer->getPoints().front(), V(-0.5, 0, 0));
    EXPECT_EQ(longer->getPoints().back(), V(8.5, 0, 0));
    EXPECT_EQ(longer->radius(), 1.0);
    EXPECT_EQ(longer->segment(1).radius(), 1.0);

    auto tube = chain({V(0, 0, 0), V(3, 0, 0), V(3, 3, 0)}, Flat, Flat, std::make_unique<HollowFiberProfile>(1, 0.5));
    EXPECT_TRUE(tube->isHollow());
    // The copy swaps the hollow profile for a circle. The point (1.5, 0, 0) on the axis tells them
    // apart, since it is in the tube's cavity. A fibre that is not hollow yields a null pointer.
    const auto filled = tube->makeFilledObject();
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->typeName(), QStringLiteral("CurvedCircularFiber"));
    EXPECT_TRUE(filled->contains(V(1.5, 0, 0)));
    EXPECT_FALSE(tube->contains(V(1.5, 0, 0)));
    EXPECT_FALSE(longer->makeFilledObject());
    // Cut ends across x: the filled copy ends where the tube ends.
    auto cut = chain({}, CuttingPlane, CuttingPlane, std::make_unique<HollowFiberProfile>(1, 0.5));
    // The planes are set while the chain is empty, so adding segments has to hand them to the
    // first and last one. They are not of unit length, which leaves the sign of the side test
    // unchanged.
    cut->setCuttingPlane1(V(0, 0.5, -1));
    cut->setCuttingPlane2(V(0, 0.5, 1));
    cut->addSegment(V(0, 0, 0), V(0, 0, 5));
    cut->addSegment(V(0, 0, 5), V(0, 0, 10));
    const auto plug = cut->makeFilledObject();
    ASSERT_TRUE(plug);
    // The side of the cut follows from the offset to the end point: (0,0.9,0.3) times (0,0.5,1) is
    // 0.75, beyond the plane, while (0,-0.9,0.3) gives -0.15 and is inside. The start mirrors
    // this.
    const struct
    {
        V p;
        bool inside;
    } ends[] = {{V(0, 0, 9), true},         {V(0, 0, 15), false},        {V(0, 0, -5), false},
                {V(0, 0.9, 10.3), false},   {V(0, -0.9, 10.3), true},    {V(0, 0.9, -0.3), false},
                {V(0, -0.9, -0.3), true}};
    for (const auto& e : ends) {
        EXPECT_EQ(plug->contains(e.p), e.inside) << e.p.y << "," << e.p.z;
        // At 0.9 from the axis a point is within the wall between 0.5 and 1, so tube and filled
        // copy must agree. Points on the axis lie in the tube's cavity and are skipped.
        if (e.p.y != 0) {
            EXPECT_EQ(cut->contains(e.p), e.inside) << e.p.y << "," << e.p.z;
        }
    }
    EXPECT_EQ(tube->clone()->typeName(), QStringLiteral("CurvedHollowFiber"));
}

TEST(CurvedFiber, OrientationIsCarriedAlongTheChain)
{
    auto fibre = chain({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0), V(2, 2, 2)}, Flat, Flat,
                       std::make_unique<EllipticalFiberProfile>(0.6, 0.3, V(0, 1, 0)));
    const auto starts = fibre->getStartPerpendiculars();
    ASSERT_EQ(starts.size(), 3u);
    expectNear(starts[0], V(0, 1, 0));
    // Along y the y part is removed: the zero vector, carried on.
    expectNear(starts[1], V(0, 0, 0));
    // The third segment runs along z, to which the profile's (0,1,0) is perpendicular. The vector
    // is still zero because a segment takes it from the one before and not from the profile.
    expectNear(starts[2], V(0, 0, 0));
    auto tilted = chain({V(0, 0, 0), V(2, 0, 0), V(2, 2, 0)}, Flat, Flat,
                        std::make_unique<EllipticalFiberProfile>(0.6, 0.3, V(0, 0, 1)));
    expectNear(tilted->getStartPerpendiculars()[1], V(0, 0, 1));
}

TEST(CurvedFiber, PrependingAndRemovingKeepTheChainEnds)
{
    CurvedFiberTAD fibre(CuttingPlane, Rounded, std::make_unique<EllipticalFiberProfile>(0.6, 0.3, V(0, 0, 1)));
    fibre.setCuttingPlane1(V(-0.6, 0.8, 0));
    fibre.addSegment(V(2, 0, 0), V(4, 0, 0));
    // Along z the start perpendicular (0,0,1) loses everything: the fibre's
    // profile takes the zero vector and carries it down the chain.
    fibre.prependSegment(V(2, 0, -2), V(2, 0, 0));
    ASSERT_EQ(fibre.numberOfSegments(), 2);
    EXPECT_EQ(fibre.getPoints(), (std::vector<V>{V(2, 0, -2), V(2, 0, 0), V(4, 0, 0)}));
    EXPECT_EQ(fibre.segment(0).endType1(), CuttingPlane);
    EXPECT_EQ(fibre.segment(0).endType2(), CuttingPlane);
    EXPECT_EQ(fibre.segment(1).endType1(), CuttingPlane);
    EXPECT_EQ(fibre.segment(1).endType2(), Rounded);
    const double h = std::sqrt(0.5);
    // The directions z and x average to (h,0,h). The two sides of the joint hold opposite normals,
    // each pointing out of its own segment.
    expectNear(fibre.segment(0).getCuttingPlane2(), V(h, 0, h));
    expectNear(fibre.segment(1).getCuttingPlane1(), V(-h, 0, -h));
    // The chain's start plane moved to the new first segment.
    expectNear(fibre.segment(0).getCuttingPlane1(), V(-0.6, 0.8, 0));
    expectNear(fibre.profile().perpendicular1(), V(0, 0, 0));
    for (const V& p : fibre.getStartPerpendiculars())
        expectNear(p, V(0, 0, 0));

    fibre.addSegment(V(4, 0, 0), V(4, 3, 0));
    // The segment that becomes last had a cut end at the joint and must get the fibre's Rounded
    // end back.
    fibre.removeLastSegment();
    ASSERT_EQ(fibre.numberOfSegments(), 2);
    EXPECT_EQ(fibre.segment(1).endType2(), Rounded);
    // Likewise at the start: the remaining segment swaps its joint plane for the fibre's own start
    // plane.
    fibre.removeFirstSegment();
    ASSERT_EQ(fibre.numberOfSegments(), 1);
    EXPECT_EQ(fibre.segment(0).endType1(), CuttingPlane);
    expectNear(fibre.segment(0).getCuttingPlane1(), V(-0.6, 0.8, 0));
    fibre.removeFirstSegment();
    EXPECT_EQ(fibre.numberOfSegments(), 0);
    // Removing from a chain that is already empty is allowed. The end types belong to the fibre
    // and outlast its segments.
    fibre.removeLastSegment();
    EXPECT_EQ(fibre.endType1(), CuttingPlane);
    EXPECT_EQ(fibre.endType2(), Rounded);
}

}  // namespace
}  // namespace tessaro
