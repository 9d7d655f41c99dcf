/*
 * Checks the quaternion product, the trackball that turns pointer drags into rotations, pans and
 * dollies, and the light built on the same kind of movable object. The drag tests share one
 * protocol: startDrag sets the anchor in window coordinates from 0 to 1, then each drag call
 * passes an absolute pointer position, not a step. Orientation, translation and the
 * transformChanged signal are the observed results.
 */
#include "view/scene/GLLighting.h"
#include "view/scene/GLMovable.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

constexpr double degree = std::numbers::pi / 180.0;

TEST(QuaternionTest, HamiltonProductOfTheUnitAxes)
{
    const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0}, k{0, 0, 0, 1};
    // The product does not commute: i times j is k, but j times i is minus k, so swapped operands
    // would fail here.
    EXPECT_EQ(quaternionMultiply(i, j), k);
    EXPECT_EQ(quaternionMultiply(j, i), (Quaternion{0, 0, 0, -1}));
    EXPECT_EQ(quaternionMultiply(k, k), (Quaternion{-1, 0, 0, 0}));
    // Two quarter turns about z make a half turn.
    const double h = std::sqrt(0.5);
    // With h = cos 45 = sin 45 degrees, w is h*h - h*h = 0 and z is h*h + h*h = 1.
    const Quaternion half = quaternionMultiply({h, 0, 0, h}, {h, 0, 0, h});
    EXPECT_NEAR(half.w, 0.0, 1e-15);
    EXPECT_NEAR(half.z, 1.0, 1e-15);
}

TEST(GLMovableTest, TrackballMapsOutsideTheCircleOntoTheEquator)
{
    struct Case
    {
        float x, y;
        double px, py, pz;
    };
    const double h = std::sqrt(0.5);
    // Window coordinates map to 2x - 1 and 2y - 1, so the window centre is the pole (0, 0, 1). For
    // (0.5, 0.75) that gives (0, 0.5), and z = sqrt(1 - 0.25). The corner (1, 1) has length
    // sqrt(2) and is scaled back to length 1 with z = 0.
    const Case cases[] = {
        {0.5f, 0.5f, 0, 0, 1},
        {1.0f, 0.5f, 1, 0, 0},   // on the circle: 1 - d = 0
        {1.0f, 1.0f, h, h, 0},   // outside
        {0.0f, 0.5f, -1, 0, 0},
        {0.5f, 0.75f, 0, 0.5, std::sqrt(0.75)},
    };
    for (const Case& c : cases) {
        const std::array<double, 3> p = GLMovable::trackballPoint(c.x, c.y);
        EXPECT_NEAR(p[0], c.px, 1e-7) << c.x << " " << c.y;
        EXPECT_NEAR(p[1], c.py, 1e-7) << c.x << " " << c.y;
        EXPECT_NEAR(p[2], c.pz, 1e-7) << c.x << " " << c.y;
    }
}

TEST(GLMovableTest, RotateTurnsAboutTheAxisAcrossTheDrag)
{
    GLMovable movable(QStringLiteral("Camera"));
    const float start[2] = {0.5f, 0.5f};
    movable.startDrag(start);
    // The centre goes to the sphere point turned 5 degrees about y.
    const float to[2] = {float(0.5 + 0.5 * std::sin(5 * degree)), 0.5f};
    movable.drag(to);
    const Quaternion& q = movable.getOrientation();
    // A unit quaternion holds the cosine and sine of half the angle, so a turn of 5 degrees shows
    // up as 2.5.
    EXPECT_NEAR(q.w, std::cos(2.5 * degree), 1e-6);
    EXPECT_NEAR(q.x, 0.0, 1e-9);
    EXPECT_NEAR(q.y, std::sin(2.5 * degree), 1e-6);
    EXPECT_NEAR(q.z, 0.0, 1e-9);
}

TEST(GLMovableTest, SmallDragBackToItsStartRestoresTheOrientation)
{
    GLMovable movable(QStringLiteral("Camera"));
    const Quaternion initial = Quaternion::fromEuler(0.3, 0.2, -0.1);
    movable.setOrientation(initial);
    const float start[2] = {0.4f, 0.6f};
    movable.startDrag(start);
    // These steps are short enough to leave the anchor at start, which is what lets the return
    // below give the initial orientation exactly, without accumulated rounding.
    for (const float x : {0.42f, 0.45f, 0.43f}) {
        const float p[2] = {x, 0.62f};
        movable.drag(p);
    }
    EXPECT_NE(movable.getOrientation(), initial);
    QSignalSpy spy(&movable, &GLMovableState::transformChanged);
    movable.drag(start);
    EXPECT_EQ(movable.getOrientation(), initial);
    EXPECT_EQ(spy.count(), 1);
    // A step without an axis keeps it and announces nothing.
    movable.drag(start);
    EXPECT_EQ(movable.getOrientation(), initial);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(std::isnan(movable.getOrientation().w));
}

TEST(GLMovableTest, LongStepsReanchorTheDrag)
{
    GLMovable movable(QStringLiteral("Camera"));
    const float start[2] = {0.5f, 0.5f};
    movable.startDrag(start);
    const float far[2] = {0.7f, 0.5f};  // about 23.6 degrees
    movable.drag(far);
    // Held by value, so that the second drag cannot alter what it is compared with.
    const Quaternion afterFar = movable.getOrientation();
    // From the new anchor, a step to the same point is no rotation.
    movable.drag(far);
    EXPECT_EQ(movable.getOrientation(), afterFar);
}

TEST(GLMovableTest, PanAndDollyFollowThePointer)
{
    GLMovable movable(QStringLiteral("Camera"));
    movable.setDragMode(GLMovable::Dolly);
    const float a[2] = {0.3f, 0.5f};
    const float up[2] = {0.8f, 0.6f};  // a tenth of the window up
    movable.startDrag(a);
    movable.drag(up);
    EXPECT_FLOAT_EQ(movable.getTranslation()[0], 0.0f);
    // Only the vertical part counts for a dolly: 0.1 up gives -2, while the 0.5 to the right
    // leaves x at 0.
    EXPECT_NEAR(movable.getTranslation()[2], -2.0f, 1e-5);

    movable.setDragMode(GLMovable::Pan);
    movable.startDrag(a);
    movable.drag(up);
    // Pan scales both directions by 1.5: 0.5 becomes 0.75 and 0.1 becomes 0.15. The depth from the
    // dolly stays.
    EXPECT_NEAR(movable.getTranslation()[0], 0.75f, 1e-6);
    EXPECT_NEAR(movable.getTranslation()[1], 0.15f, 1e-6);
    EXPECT_NEAR(movable.getTranslation()[2], -2.0f, 1e-5);

    QSignalSpy spy(&movable, &GLMovableState::transformChanged);
    movable.reset();
    movable.reset();
    EXPECT_EQ(spy.count(), 2);  // announced even without a change
    EXPECT_EQ(movable.getTranslation(), (std::array<float, 3>{0, 0, 0}));
}

TEST(GLLightingTest, StartsTurnedAndShinesAlongItsZAxis)
{
    GLLighting light;
    EXPECT_EQ(light.name(), QStringLiteral("Light"));
    EXPECT_EQ(light.getOrientation(), Quaternion::fromEuler(0.5, -0.2, -0.5));
    const Quaternion& q = light.getOrientation();
    const std::array<float, 4> p = light.lightPosition();
    // The three sums are the third column of the rotation matrix of q, which is the z axis after
    // the turn.
    EXPECT_NEAR(p[0], 2 * (q.x * q.z + q.w * q.y), 1e-6);
    EXPECT_NEAR(p[1], 2 * (q.y * q.z - q.w * q.x), 1e-6);
    EXPECT_NEAR(p[2], q.z * q.z - q.x * q.x - q.y * q.y + q.w * q.w, 1e-6);
    // In OpenGL a light position with w = 0 is a direction, not a point.
    EXPECT_EQ(p[3], 0.0f);
    EXPECT_NEAR(light.ring()[3][0], 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(light.ring()[3][1], 0.1f);
    EXPECT_FLOAT_EQ(light.ring()[3][2], 1.8f);
}

}  // namespace
}  // namespace tessaro
