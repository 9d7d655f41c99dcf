/*
 * Checks the Euler conversion and the saved form of a camera and a light, including how the
 * version passed to read() changes what is taken from the map. The state tests fill or write a
 * SettingsMap directly, so they pin the key names as well as the values.
 */
#include "view/scene/GLMovableState.h"

#include "core/settings/SettingsMap.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

TEST(QuaternionTest, EulerAnglesMatchKnownRotations)
{
    // A heading of 90 degrees turns about y: (cos 45°, 0, sin 45°, 0).
    const Quaternion heading = Quaternion::fromEuler(std::numbers::pi / 2.0, 0.0, 0.0);
    EXPECT_NEAR(heading.w, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(heading.x, 0.0, 1e-15);
    EXPECT_NEAR(heading.y, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(heading.z, 0.0, 1e-15);
    // An attitude of 90 degrees turns about z: (cos 45°, 0, 0, sin 45°).
    const Quaternion attitude = Quaternion::fromEuler(0.0, std::numbers::pi / 2.0, 0.0);
    EXPECT_NEAR(attitude.w, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(attitude.x, 0.0, 1e-15);
    EXPECT_NEAR(attitude.y, 0.0, 1e-15);
    EXPECT_NEAR(attitude.z, std::sqrt(0.5), 1e-15);
    // A bank of 90 degrees turns about x.
    const Quaternion bank = Quaternion::fromEuler(0.0, 0.0, std::numbers::pi / 2.0);
    EXPECT_NEAR(bank.x, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(bank.y, 0.0, 1e-15);

    double h = 0.0, a = 0.0, b = 0.0;
    // Angles away from the poles must come back separately, which they do only if both directions
    // use the same axis order.
    Quaternion::toEuler(Quaternion::fromEuler(0.5, -0.2, -0.5), h, a, b);
    EXPECT_NEAR(h, 0.5, 1e-12);
    EXPECT_NEAR(a, -0.2, 1e-12);
    EXPECT_NEAR(b, -0.5, 1e-12);
    // At the pole heading and bank are one turn: bank goes to 0.
    Quaternion::toEuler(Quaternion::fromEuler(0.3, std::numbers::pi / 2.0, 0.0), h, a, b);
    // The heading comes back because bank was 0 on the way in; otherwise the sum of both would
    // appear here.
    EXPECT_NEAR(h, 0.3, 1e-9);
    EXPECT_NEAR(a, std::numbers::pi / 2.0, 1e-12);
    // Compared exactly, since the pole branch assigns 0 instead of computing it.
    EXPECT_EQ(b, 0.0);
    // The other pole.
    Quaternion::toEuler(Quaternion::fromEuler(-0.4, -std::numbers::pi / 2.0, 0.0), h, a, b);
    EXPECT_NEAR(h, -0.4, 1e-9);
    EXPECT_NEAR(a, -std::numbers::pi / 2.0, 1e-12);
    EXPECT_EQ(b, 0.0);
}

TEST(GLMovableStateTest, CameraWritesDegreesTranslationAndLocalRotation)
{
    GLMovableState camera(QStringLiteral("Camera"));
    // A quarter turn about y, so heading alone should be 90 in the map.
    camera.setOrientation({std::sqrt(0.5), 0.0, std::sqrt(0.5), 0.0});
    camera.setTranslation({1.5f, -2.0f, 0.25f});
    camera.setLocalRotation({0.0f, 360.0f, 45.0f});
    SettingsMap map;
    camera.write(map);
    EXPECT_NEAR(map.getDouble(QStringLiteral("Camera:HDG")), 90.0, 1e-9);
    EXPECT_NEAR(map.getDouble(QStringLiteral("Camera:ATT")), 0.0, 1e-9);
    EXPECT_NEAR(map.getDouble(QStringLiteral("Camera:BNK")), 0.0, 1e-9);
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Camera:TransposeX")), 1.5);
    // A full turn is stored as 360, not wrapped to 0.
    EXPECT_DOUBLE_EQ(map.getDouble(QStringLiteral("Camera:LocalRotationY")), 360.0);

    GLMovableState copy(QStringLiteral("Camera"));
    // changed is overloaded; qOverload<>() picks the form without arguments.
    QSignalSpy changes(&copy, qOverload<>(&VarBase::changed));
    copy.read(map, 5);
    EXPECT_NEAR(copy.getOrientation().w, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(copy.getOrientation().y, std::sqrt(0.5), 1e-9);
    EXPECT_EQ(copy.getTranslation(), camera.getTranslation());
    EXPECT_EQ(copy.getLocalRotation(), camera.getLocalRotation());
    // Orientation, translation and local rotation all differ from a new object's defaults, and
    // each setter reports once.
    EXPECT_EQ(changes.count(), 3);
    changes.clear();
    copy.read(map, 5);
    // The same map yields exactly the same numbers again, so the setters see no difference.
    EXPECT_EQ(changes.count(), 0);
}

TEST(GLMovableStateTest, LightKeepsOnlyItsOrientationInPresentMaps)
{
    SettingsMap map;
    map.put(QStringLiteral("Light:TransposeX"), 3.0);
    map.put(QStringLiteral("Light:LocalRotationX"), 10.0);
    map.put(QStringLiteral("Light:HDG"), 90.0);
    GLMovableState light(QStringLiteral("Light"));
    // Translation and local rotation are in the map, yet version 5 takes only the angles for a
    // light.
    light.read(map, 5);
    EXPECT_EQ(light.getTranslation()[0], 0.0f);
    EXPECT_EQ(light.getLocalRotation()[0], 0.0f);
    EXPECT_NEAR(light.getOrientation().y, std::sqrt(0.5), 1e-12);
    // Maps of older releases held the light's translation too.
    light.read(map, 4);
    // Version 4 does take the translation, while the local rotation in the map is still passed
    // over and set to 0.
    EXPECT_EQ(light.getTranslation()[0], 3.0f);
    EXPECT_EQ(light.getLocalRotation()[0], 0.0f);
    SettingsMap moved;
    moved.put(QStringLiteral("Light:TransposeX"), 7.0);
    // The map offers 7, but the 3 from the previous read has to stay. With no angles in it, this
    // map also returns the orientation to identity.
    light.read(moved, 5);
    EXPECT_EQ(light.getTranslation()[0], 3.0f) << "left untouched from version 5 on";

    SettingsMap written;
    light.write(written);
    // The light still holds a translation of 3, so a missing key shows that write() leaves it out
    // by role, not because it is zero.
    EXPECT_FALSE(written.contains(QStringLiteral("Light:TransposeX")));
    EXPECT_FALSE(written.contains(QStringLiteral("Light:LocalRotationX")));
    EXPECT_TRUE(written.contains(QStringLiteral("Light:BNK")));

    // A camera of an older release has no local rotation.
    map.put(QStringLiteral("Camera:LocalRotationX"), 10.0);
    GLMovableState camera(QStringLiteral("Camera"));
    // The value 10 is in the map and must be ignored because of the version alone.
    camera.read(map, 4);
    EXPECT_EQ(camera.getLocalRotation()[0], 0.0f);
}

}  // namespace
}  // namespace tessaro
