/*
 * Exercises an object whose inside is the overlap of its parts. Parts are added directly or read
 * from numbered sub-object blocks, and the object's own position, scale and axes then place them.
 * Several checks therefore compare two views: contains() sees the placed parts, while the written
 * text shows the unplaced templates. Orientation is likewise answered only for points in the
 * overlap.
 */
#include "structure/objects/IntersectedObjectTAD.h"

#include "structure/objects/BoxTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;

TEST(IntersectedObjectTAD, HoldsOnlyPointsInsideEveryPart)
{
    IntersectedObjectTAD lens;
    // With no parts there is no condition to fail, so even a far point is inside. Adding parts can
    // only shrink the object.
    EXPECT_TRUE(lens.contains(V(1e9, -3, 2))) << "without parts every point is inside";
    lens.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0));
    lens.addObject(std::make_unique<SphereTAD>(V(1, 0, 0), 1.0));
    struct Case
    {
        V p;
        bool inside;
    } cases[] = {{{0.5, 0, 0}, true}, {{0, 0, 0}, true}, {{1, 0, 0}, true}, {{0.5, 0.85, 0}, true},
                 {{-0.5, 0, 0}, false}, {{1.5, 0, 0}, false}, {{0.5, 0.9, 0}, false}};
    // At x = 0.5 both spheres give the same sum: y = 0.85 yields 0.25 + 0.7225 = 0.9725, which is
    // inside, and y = 0.9 yields 1.06, which is not. Each sphere's centre lies on the other's
    // surface and counts as inside.
    for (const Case& c : cases)
        EXPECT_EQ(lens.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(IntersectedObjectTAD, OrientationOnlyInsideTheIntersection)
{
    IntersectedObjectTAD object;
    // Only the box is given axes, turned a quarter about z, so the phi of pi/2 expected below must
    // come from it.
    object.addObject(std::make_unique<BoxTAD>(V(0, 0, 0), V(0, 1, 0), V(-1, 0, 0), 4, 4, 4, 0, 0));
    object.addObject(std::make_unique<SphereTAD>(V(0, 0, 0), 1.0));
    double phi = -1, theta = -1, psi = -1;
    ASSERT_TRUE(object.orientationAt(V(0.5, 0, 0), phi, theta, psi));
    EXPECT_NEAR(phi, std::numbers::pi / 2, 1e-12);
    // Outside the intersection the angles of the last answer stand.
    const double phiInside = phi, thetaInside = theta, psiInside = psi;
    // The point (1.5,0,0) is within the box's half edge of 2 but beyond the sphere's radius of 1.
    // One matching part is not enough for an answer.
    EXPECT_FALSE(object.orientationAt(V(1.5, 0, 0), phi, theta, psi)) << "in the box only";
    EXPECT_EQ(phi, phiInside);
    EXPECT_EQ(theta, thetaInside);
    EXPECT_EQ(psi, psiInside);
}

TEST(IntersectedObjectTAD, ReadsWithoutOperationsAndWritesTemplates)
{
    const testing::DiameterFlagScope flag(false);
    // The Operation key on the first part must neither make reading fail nor subtract that sphere,
    // and it must not return when the object is written.
    auto map = mapAtBlock(QStringLiteral(
        "Object1:NumberOfSubObjects 2\nObject1:Position 0,0,1\nObject1:ScalingFactor 2\n"
        "Object1:SubObject1:Type Sphere\nObject1:SubObject1:Position 0,0,0\nObject1:SubObject1:Radius 1\n"
        "Object1:SubObject1:Operation subtract\n"
        "Object1:SubObject2:Type Sphere\nObject1:SubObject2:Position 0.5,0,0\nObject1:SubObject2:Radius 1\n"));
    IntersectedObjectTAD object;
    QString error;
    ASSERT_TRUE(object.readFromMap(*map, error)) << error.toStdString();
    // Scaled by 2 about (0,0,1): spheres of radius 2 at (0,0,1) and (1,0,1).
    EXPECT_TRUE(object.contains(V(0.5, 0, 1)));
    // This point is 2 from (1,0,1), exactly on the second sphere; at x = -1.1 the distance is 2.1.
    EXPECT_TRUE(object.contains(V(-1, 0, 1)));
    EXPECT_FALSE(object.contains(V(-1.1, 0, 1)));
    EXPECT_FALSE(object.contains(V(2.1, 0, 1)));

    const QString text = blockText(object);
    EXPECT_FALSE(text.contains(QStringLiteral("Operation"))) << text.toStdString();
    // The second part is written at its original 0.5,0,0 and not at its placed centre (1,0,1).
    // Writing placed values would apply the scale and shift again on the next read.
    EXPECT_TRUE(text.contains(QStringLiteral("    Position 0.5,0,0\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("  Type IntersectedObject\n"))) << text.toStdString();

    auto missing = mapAtBlock(QStringLiteral("Object1:NumberOfSubObjects 1\n"));
    // The string still belongs to the earlier read, and the full message is compared next.
    error.clear();
    EXPECT_FALSE(object.readFromMap(*missing, error));
    EXPECT_EQ(error, QStringLiteral("SubObject1 is missing"));
}

TEST(IntersectedObjectTAD, TransformsReplaceTheParts)
{
    IntersectedObjectTAD object(V(0, 0, 0), 1.0, V(1, 0, 0), V(0, 1, 0));
    object.addObject(std::make_unique<BoxTAD>(V(1, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 1, 1, 0, 0));
    // The turn is about the object's own position (0,0,0), so the point (9,9,9) has no effect. The
    // box centre goes from (1,0,0) to (0,1,0), and its edge of 2 now spans y from 0 to 2.
    object.rotate(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), true, V(9, 9, 9));
    EXPECT_TRUE(object.contains(V(0, 1.9, 0)));
    EXPECT_FALSE(object.contains(V(1.9, 0, 0)));
    // Doubling moves the box centre to (0,2,0) and its long edge to 4, so y reaches 4.
    object.scale(2.0);
    EXPECT_TRUE(object.contains(V(0, 3.9, 0)));
    // The box is now 2 thick around z = 1, so z = -0.1 lies just below it.
    object.translate(V(0, 0, 1));
    EXPECT_TRUE(object.contains(V(0, 3.9, 1)));
    EXPECT_FALSE(object.contains(V(0, 3.9, -0.1)));
    const auto copy = object.clone();
    // Equal text shows that the copy carries the templates together with the accumulated
    // placement.
    EXPECT_EQ(blockText(*copy), blockText(object));
}

}  // namespace
}  // namespace tessaro
