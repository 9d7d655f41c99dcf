/*
 * Exercises an ellipsoid built either from a centre, two axis directions and three semi-axes, or
 * from settings text. Its shape is probed from outside: one point on or just within the surface
 * and one just beyond it show where a semi-axis ends, so turning, scaling, growing and reading are
 * all judged through contains(). The shared constants and along() turn distances in the
 * ellipsoid's own frame into world points. Writing is judged by comparing the complete output
 * text.
 */
#include "structure/objects/EllipsoidTAD.h"

#include "core/settings/SettingsMap.h"

#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tessaro {
namespace {

using testing::mapAtBlock;
using V = Vec3<double>;

// The steps are true distances only because the axes passed in have unit length. From centre
// (1,2,3), s1 = 4 along a1 = y gives (1,6,3).
V along(const V& c, const V& a1, double s1, const V& a2, double s2, const V& a3, double s3)
{
    return {c.x + s1 * a1.x + s2 * a2.x + s3 * a3.x, c.y + s1 * a1.y + s2 * a2.y + s3 * a3.y,
            c.z + s1 * a1.z + s2 * a2.z + s3 * a3.z};
}

// Semi-axes 4, 2, 1 along A1 = y, A2 = -x, A3 = z (a quarter turn about z).
const V centre(1, 2, 3);
const V a1(0, 1, 0), a2(-1, 0, 0), a3(0, 0, 1);

TEST(EllipsoidTAD, InsideTestFollowsTheTurnedSemiAxes)
{
    // Neither direction is ready for use: the first has length 5 and the second is not
    // perpendicular to it. Normalising gives (0,1,0), and removing that part from (-1,1,0) leaves
    // (-1,0,0), which are the a1 and a2 the cases step along.
    const EllipsoidTAD e(centre, V(0, 5, 0), V(-1, 1, 0), 4.0, 2.0, 1.0);
    struct Case
    {
        double s1, s2, s3;
        bool inside;
    } cases[] = {{4, 0, 0, true},   {-4, 0, 0, true},    {4.0001, 0, 0, false}, {0, 2, 0, true},
                 {0, 2.0001, 0, false}, {0, 0, 1, true}, {0, 0, 1.0001, false},
                 // (2/4)^2 + (1/2)^2 + (0.5/1)^2 = 0.75; scaled by 1.2 it is 1.08.
                 {2, 1, 0.5, true}, {2.4, 1.2, 0.6, false}};
    for (const Case& c : cases)
        EXPECT_EQ(e.contains(along(centre, a1, c.s1, a2, c.s2, a3, c.s3)), c.inside)
            << c.s1 << " " << c.s2 << " " << c.s3;
    EXPECT_EQ(e.radius(), 4.0);
}

TEST(EllipsoidTAD, OrientationIsThatOfItsAxes)
{
    const EllipsoidTAD e(centre, a1, a2, 4.0, 2.0, 1.0);
    // Starting at -1 makes an answer of 0 distinguishable from an angle that was left unwritten.
    double phi = -1, theta = -1, psi = -1;
    ASSERT_TRUE(e.orientationAt(centre, phi, theta, psi));
    EXPECT_NEAR(phi, std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(theta, 0.0);
    EXPECT_EQ(psi, 0.0);
    // A point outside must also reset the angles: phi still holds pi/2 here, so the 0 below proves
    // it was overwritten.
    EXPECT_FALSE(e.orientationAt(V(10, 10, 10), phi, theta, psi));
    EXPECT_EQ(phi, 0.0);
}

TEST(EllipsoidTAD, RotationTurnsAxesAndOptionallyTheCentre)
{
    EllipsoidTAD e(V(2, 0, 0), V(1, 0, 0), V(0, 1, 0), 4.0, 2.0, 1.0);
    // Turning in place keeps the centre at (2,0,0) and moves the long axis from x to y. The point
    // (5.9,0,0) is 3.9 away along x, where the semi-axis is now 2.
    e.rotate(a1, a2, a3, true, V(0, 0, 0));
    EXPECT_EQ(e.position(), V(2, 0, 0));
    EXPECT_TRUE(e.contains(V(2, 3.9, 0)));
    EXPECT_FALSE(e.contains(V(5.9, 0, 0)));
    // Without the in-place flag the centre turns about the given point as well, so (2,0,0) goes to
    // (0,2,0).
    e.rotate(a1, a2, a3, false, V(0, 0, 0));
    EXPECT_EQ(e.position(), V(0, 2, 0));
    // Two quarter turns: the long axis lies along x again.
    EXPECT_TRUE(e.contains(V(-3.9, 2, 0)));
}

TEST(EllipsoidTAD, ReadingNeedsEveryKeyNonNegativeRadiiAndIndependentAxes)
{
    // Diameter2 4 stands for a semi-axis of 2, so radius and diameter keys can be mixed within one
    // object.
    const char* base = "Object1:Position 1,2,3\nObject1:Radius1 4\nObject1:Diameter2 4\nObject1:Radius3 1\n";
    struct Case
    {
        QString text;
        bool ok;
        // The whole message is compared, including its leading blank. The case with Radius2 -1
        // also lacks Radius3 and both axes, so it fixes which problem is reported first.
        const char* error;
    } cases[] = {
        {QString::fromUtf8(base) + "Object1:Axis1 0,5,0\nObject1:Axis2 -1,1,0\n", true, ""},
        {"Object1:Position 1,2,3\nObject1:Radius1 4\nObject1:Radius3 1\n", false, " Radius2/Diameter2 is missing"},
        {"Object1:Position 1,2,3\nObject1:Radius1 4\nObject1:Radius2 -1\n", false,
         " Radius2/Diameter2 must not be negative"},
        {QString::fromUtf8(base) + "Object1:Axis2 0,1,0\n", false, " Axis1 is missing"},
        {QString::fromUtf8(base) + "Object1:Axis1 1,0,0\n", false, " Axis2 is missing"},
        {QString::fromUtf8(base) + "Object1:Axis1 1,0,0\nObject1:Axis2 2,0,0\n", false,
         " Can not create orthonormal axis"},
        {QString::fromUtf8(base) + "Object1:Axis1 1,0\nObject1:Axis2 0,1,0\n", false,
         " Can not create orthonormal axis"},
    };
    for (const Case& c : cases) {
        auto map = mapAtBlock(c.text);
        EllipsoidTAD e;
        QString error;
        EXPECT_EQ(e.readFromMap(*map, error), c.ok) << c.text.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text.toStdString();
        if (c.ok) {
            // The accepted text uses the same unnormalised axes as the constructor test, so these
            // points check both the axes and the halved diameter.
            EXPECT_TRUE(e.contains(along(centre, a1, 4, a2, 0, a3, 0)));
            EXPECT_TRUE(e.contains(along(centre, a1, 0, a2, 2, a3, 0)));
            EXPECT_FALSE(e.contains(along(centre, a1, 0, a2, 2.01, a3, 0)));
        }
    }
    // A zero semi-axis is read as it stands.
    auto map = mapAtBlock(QStringLiteral("Object1:Position 1,2,3\nObject1:Radius1 4\nObject1:Radius2 0\n"
                                         "Object1:Radius3 1\nObject1:Axis1 1,0,0\nObject1:Axis2 0,1,0\n"));
    EllipsoidTAD flat;
    QString error;
    EXPECT_TRUE(flat.readFromMap(*map, error)) << error.toStdString();
    EXPECT_EQ(flat.radius(), 4.0);
}

TEST(EllipsoidTAD, WritesItsKeysInFileOrder)
{
    const EllipsoidTAD e(centre, a1, a2, 4, 2, 1);
    const testing::DiameterFlagScope flag(false);
    SettingsMap map;
    e.writeToMap(map);
    // Comparing the full text makes the order of the keys part of what must be kept, not just
    // their values.
    EXPECT_EQ(map.toText(false, false).toStdString(),
              "Type Ellipsoid\nPosition 1,2,3\nAxis1 0,1,0\nAxis2 -1,0,0\nRadius1 4\nRadius2 2\nRadius3 1\n");
}

TEST(EllipsoidTAD, ScalingAndGrowingChangeEverySemiAxis)
{
    EllipsoidTAD e(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 4.0, 2.0, 1.0);
    // Scaling multiplies, so 4, 2, 1 become 2, 1, 0.5.
    e.scale(0.5);
    EXPECT_TRUE(e.contains(V(0, 0, 0.5)));
    EXPECT_FALSE(e.contains(V(0, 0, 0.51)));
    // Growing adds the same length to the semi-axes, giving 3, 2, 1.5. Multiplying instead would
    // miss the boundary at y = 2.
    e.grow(1.0);
    EXPECT_EQ(e.radius(), 3.0);
    EXPECT_TRUE(e.contains(V(0, 2, 0)));
    EXPECT_FALSE(e.contains(V(0, 2.01, 0)));
}

}  // namespace
}  // namespace tessaro
