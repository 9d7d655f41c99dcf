/*
 * Exercises a sphere object on its own: point tests, reading from and writing to settings text,
 * the drawn orientation, and moving, resizing and rotating. The text tests go through a parsed map
 * standing at one object block, so reading is checked against literal blocks and against the
 * sphere's own output. Whether a size is written as radius or diameter hangs on a flag that the
 * tests set through scope objects. Expected values are mostly compared exactly, which works
 * because the chosen numbers give exact results.
 */
#include "structure/objects/SphereTAD.h"

#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::DiameterFlagScope;
using testing::mapAtBlock;
using V = Vec3<double>;

TEST(SphereTAD, ContainsItsBoundaryButNothingBeyond)
{
    const SphereTAD sphere(V(0, 0, 0), 1.0);
    struct Case
    {
        V p;
        bool inside;
    } cases[] = {{{1, 0, 0}, true},          {{0, -1, 0}, true}, {{1.0000001, 0, 0}, false},
                 {{0.6, 0.8, 0}, true},      {{0.6, 0.8, 0.01}, false}, {{0, 0, 0}, true}};
    for (const Case& c : cases)
        EXPECT_EQ(sphere.contains(c.p), c.inside) << c.p.x << "," << c.p.y << "," << c.p.z;
}

struct ReadCase
{
    const char* name;
    const char* text;
    bool ok;
    // Not compared in rows where ok is false, so the 0 there is a filler.
    double radius;
    // The full expected text, including its leading space; an empty string means that reading
    // leaves the error empty.
    const char* error;
};

class SphereReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(SphereReading, ReadsRadiusOrHalvedDiameter)
{
    const ReadCase& c = GetParam();
    auto map = mapAtBlock(QString::fromUtf8(c.text));
    SphereTAD sphere;
    QString error;
    EXPECT_EQ(sphere.readFromMap(*map, error), c.ok);
    EXPECT_EQ(error, QString::fromUtf8(c.error));
    if (c.ok) {
        EXPECT_EQ(sphere.radius(), c.radius);
        EXPECT_EQ(sphere.position(), V(1, 2, 3));
    }
    // Also holds for the refused blocks: a missing or negative value is reported through the error
    // argument and not as an error of the map.
    EXPECT_FALSE(map->hasError()) << map->errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SphereReading,
    ::testing::Values(
        ReadCase{"Radius", "Object1:Position 1,2,3\nObject1:Radius 1.5\n", true, 1.5, ""},
        ReadCase{"Diameter", "Object1:Position 1,2,3\nObject1:Diameter 3\n", true, 1.5, ""},
        ReadCase{"RadiusWins", "Object1:Position 1,2,3\nObject1:Radius 2\nObject1:Diameter 3\n", true, 2.0, ""},
        ReadCase{"NoPosition", "Object1:Radius 1\n", false, 0, " Position is missing"},
        ReadCase{"NoSize", "Object1:Position 1,2,3\n", false, 0, " Radius/Diameter is missing"},
        ReadCase{"ZeroRadius", "Object1:Position 1,2,3\nObject1:Radius 0\n", true, 0, ""},
        ReadCase{"NegativeDiameter", "Object1:Position 1,2,3\nObject1:Diameter -2\n", false, 0,
                 " Radius/Diameter must not be negative"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SphereTAD, WritesDiameterOnlyWhileTheFlagIsOn)
{
    const SphereTAD sphere(V(0, 0, 0), 1.5);
    {
        const DiameterFlagScope flag(true);
        const QString text = blockText(sphere);
        // The diameter is twice the radius, 2 * 1.5 = 3, and reading it back below halves it
        // again.
        EXPECT_EQ(text, QStringLiteral("  <Object1>\n    Diameter 3\n    Position 0,0,0\n    Type Sphere\n  </Object1>\n"));
        auto map = mapAtBlock(text);
        SphereTAD back;
        QString error;
        ASSERT_TRUE(back.readFromMap(*map, error));
        EXPECT_EQ(back.radius(), 1.5);
    }
    // The braces above end the first flag scope before this one starts, so the two settings never
    // overlap.
    const DiameterFlagScope flag(false);
    EXPECT_TRUE(blockText(sphere).contains(QStringLiteral("Radius 1.5")));
}

TEST(SphereTAD, OrientationIsDrawnPerSphereAndAnsweredOnlyInside)
{
    const SphereTAD sphere(V(0, 0, 0), 1.0);
    double phi, theta, psi;
    ASSERT_TRUE(sphere.orientationAt(V(0.5, 0, 0), phi, theta, psi));
    EXPECT_GE(phi, 0.0);
    EXPECT_LT(phi, 2.0 * std::numbers::pi);
    EXPECT_GE(theta, 0.0);
    EXPECT_LE(theta, std::numbers::pi);
    EXPECT_GE(psi, 0.0);
    EXPECT_LT(psi, 2.0 * std::numbers::pi);

    // A clone is the same body with an orientation of its own.
    const auto copy = sphere.clone();
    EXPECT_EQ(blockText(*copy), blockText(sphere));
    double phi2, theta2, psi2;
    ASSERT_TRUE(copy->orientationAt(V(0, 0, 0), phi2, theta2, psi2));
    // One differing angle is enough. The comparison has to come before the query outside the
    // sphere, which overwrites phi, theta and psi.
    EXPECT_TRUE(phi2 != phi || theta2 != theta || psi2 != psi);

    // A point outside gives false and sets the three angles to zero instead of leaving the earlier
    // values.
    EXPECT_FALSE(sphere.orientationAt(V(2, 0, 0), phi, theta, psi));
    EXPECT_EQ(phi, 0.0);
    EXPECT_EQ(theta, 0.0);
    EXPECT_EQ(psi, 0.0);
}

TEST(SphereTAD, TransformsMoveAndResize)
{
    SphereTAD sphere(V(1, 0, 0), 1.0);
    sphere.translate(V(0, 1, 0));
    EXPECT_EQ(sphere.position(), V(1, 1, 0));
    sphere.scale(3.0);
    EXPECT_EQ(sphere.radius(), 3.0);
    EXPECT_EQ(sphere.position(), V(1, 1, 0));
    // Growing adds to the radius where scaling multiplies it: 1 * 3 + 0.5 = 3.5. With the centre
    // at x = 1 the surface then crosses the x direction at 4.5.
    sphere.grow(0.5);
    EXPECT_EQ(sphere.radius(), 3.5);
    EXPECT_TRUE(sphere.contains(V(4.5, 1, 0)));
    EXPECT_FALSE(sphere.contains(V(4.6, 1, 0)));
    sphere.setCenter(V(-1, -1, -1));
    EXPECT_EQ(sphere.position(), V(-1, -1, -1));
}

TEST(SphereTAD, RotatesOnlyItsCentreAboutAPoint)
{
    SphereTAD sphere(V(2, 0, 0), 1.0);
    // The images of the x, y and z axes under a quarter turn about z.
    const V a1(0, 1, 0), a2(-1, 0, 0), a3(0, 0, 1);
    // In place, the centre stays put and the given point has no effect.
    sphere.rotate(a1, a2, a3, true, V(0, 0, 0));
    EXPECT_EQ(sphere.position(), V(2, 0, 0));
    // The centre is offset from the point by (1, 0, 0), which turns into a1 = (0, 1, 0), so it
    // lands on (1, 1, 0).
    sphere.rotate(a1, a2, a3, false, V(1, 0, 0));
    EXPECT_EQ(sphere.position(), V(1, 1, 0));
}

}  // namespace
}  // namespace tessaro
