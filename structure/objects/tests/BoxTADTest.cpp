/*
 * Checks the box object from outside: which points it holds, how growing, scaling and turning
 * change it, and how it is read from and written to a settings map. Each test builds its own box,
 * so no test needs another to run first. Side lengths and corner settings are checked through the
 * text that blockText returns, the rest through the box's own methods. The constructor takes
 * centre, first axis, second axis, three full side lengths, corner radius and corner mode, in that
 * order.
 */
#include "structure/objects/BoxTAD.h"

#include "core/settings/SettingsMap.h"

#include "structure/objects/tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using testing::blockText;
using testing::mapAtBlock;
using V = Vec3<double>;

struct InsideCase
{
    int cornerMode;
    double cornerRadius;
    V p;
    bool inside;
};

class BoxInside : public ::testing::TestWithParam<InsideCase>
{
};

// Lengths 2, 2, 2 at the origin with the identity axes.
TEST_P(BoxInside, FacesBelongAndRoundedEdgesCutAsTheModeSays)
{
    const InsideCase& c = GetParam();
    const BoxTAD box(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 2, 2, c.cornerRadius, c.cornerMode);
    EXPECT_EQ(box.contains(c.p), c.inside);
}

// With half-length 1 and radius 0.5 the rounding starts 0.5 from the centre, and the squares of
// the excesses over 0.5 are summed and compared with 0.25. In mode 1 the point (0.9, 0, 0.9) has
// only its first-axis excess counted: 0.4^2 = 0.16, so it is inside.
INSTANTIATE_TEST_SUITE_P(
    Corners, BoxInside,
    ::testing::Values(
        // Sharp: faces, edges and corners included, nothing beyond.
        InsideCase{0, 0.5, {1, 0, 0}, true}, InsideCase{0, 0.5, {1, 1, 1}, true},
        InsideCase{0, 0.5, {1.0000001, 0, 0}, false}, InsideCase{0, 0.5, {0.9, 0.9, 0}, true},
        InsideCase{2, 0.0, {1, 1, 1}, true},
        // All rounded: edge cylinder 0.4^2 + 0.4^2 = 0.32 > 0.25, 0.18 inside.
        InsideCase{2, 0.5, {0.9, 0.9, 0}, false}, InsideCase{2, 0.5, {0.8, 0.8, 0}, true},
        InsideCase{2, 0.5, {1, 0, 0}, true}, InsideCase{2, 0.5, {1, 0.5, 0.5}, true},
        // Corner sphere: 3 * 0.35^2 > 0.25, 3 * 0.25^2 inside.
        InsideCase{2, 0.5, {0.85, 0.85, 0.85}, false}, InsideCase{2, 0.5, {0.75, 0.75, 0.75}, true},
        // Only the edges along A3: the A3 band never enters the sum.
        InsideCase{1, 0.5, {0.9, 0.9, 0}, false}, InsideCase{1, 0.5, {0.9, 0, 0.9}, true},
        InsideCase{1, 0.5, {1, 0, 1}, true}, InsideCase{1, 0.5, {0.9, 0.9, 0.9}, false},
        InsideCase{1, 0.5, {0.8, 0.8, 1}, true}));

TEST(BoxTAD, TurnedBoxMeasuresAlongItsAxes)
{
    // The axes are passed with length sqrt(2), so the box must normalize them for these distances
    // to hold. A step of 1.99 * s in both x and y is 1.99 along the first axis, just short of the
    // half-length 2.
    const double s = std::sqrt(0.5);
    const BoxTAD box(V(1, 1, 1), V(1, 1, 0), V(-1, 1, 0), 4, 2, 2, 0, 0);
    EXPECT_TRUE(box.contains(V(1 + 1.99 * s, 1 + 1.99 * s, 1)));
    EXPECT_FALSE(box.contains(V(1 + 2.01 * s, 1 + 2.01 * s, 1)));
    // 0.99 along the second axis is within its half-length 1, and z = 2 lies exactly on the upper
    // face, which belongs to the box.
    EXPECT_TRUE(box.contains(V(1 - 0.99 * s, 1 + 0.99 * s, 2)));
    EXPECT_FALSE(box.contains(V(1 - 1.01 * s, 1 + 1.01 * s, 1)));
    EXPECT_DOUBLE_EQ(box.radius(), std::sqrt(4.0 + 1.0 + 1.0));

    double phi, theta, psi;
    ASSERT_TRUE(box.orientationAt(V(1, 1, 1), phi, theta, psi));
    EXPECT_NEAR(phi, std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(theta, 0.0);
}

TEST(BoxTAD, GrowingAddsTwiceTheThicknessToEachSideButKeepsTheRounding)
{
    BoxTAD box(V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), 2, 4, 6, 0.25, 2);
    box.grow(0.5);
    const QString grown = blockText(box);
    for (const char* line : {"Length1 3\n", "Length2 5\n", "Length3 7\n", "CornerRadius 0.25\n", "CornerMode 2\n"})
        EXPECT_TRUE(grown.contains(QString::fromUtf8(line))) << line << grown.toStdString();
    // Unlike growing, scaling also changes the rounding: 3 becomes 6, 7 becomes 14 and the radius
    // 0.25 becomes 0.5.
    box.scale(2.0);
    const QString scaled = blockText(box);
    for (const char* line : {"Length1 6\n", "Length3 14\n", "CornerRadius 0.5\n"})
        EXPECT_TRUE(scaled.contains(QString::fromUtf8(line))) << line << scaled.toStdString();
}

// A corner mode with a fraction is cut towards zero, 1.9 to 1 and -1.5 to -1. A length of 0 is
// accepted; only a negative one is refused.
TEST(BoxTAD, ReadingChecksLengthsCornerAndAxes)
{
    const QString head = QStringLiteral("Object1:Position 0,0,0\nObject1:Length1 2\nObject1:Length2 2\n");
    const QString axes = QStringLiteral("Object1:Axis1 1,0,0\nObject1:Axis2 0,1,0\n");
    struct Case
    {
        QString text;
        bool ok;
        const char* error;
        int cornerMode;
    } cases[] = {
        {head + "Object1:Length3 2\n" + axes, true, "", 0},
        {head + "Object1:Length3 2\nObject1:CornerRadius 0.5\nObject1:CornerMode 1.9\n" + axes, true, "", 1},
        {head + "Object1:Length3 2\nObject1:CornerRadius 0.5\nObject1:CornerMode -1.5\n" + axes, true, "", -1},
        {head + axes, false, " Length3 is missing", 0},
        {head + "Object1:Length3 0\n" + axes, true, "", 0},
        {head + "Object1:Length3 -2\n" + axes, false, " Length3 must not be negative", 0},
        {head + "Object1:Length3 2\nObject1:CornerRadius -0.1\n" + axes, false, " CornerRadius must not be negative",
         0},
        {head + "Object1:Length3 2\nObject1:Axis1 0,1,0\nObject1:Axis2 0,1,0\n", false,
         " Can not create orthonormal axis", 0},
        {head + "Object1:Length3 2\nObject1:Axis2 0,1,0\n", false, " Axis1 is missing", 0},
    };
    for (const Case& c : cases) {
        auto map = mapAtBlock(c.text);
        BoxTAD box;
        QString error;
        EXPECT_EQ(box.readFromMap(*map, error), c.ok) << c.text.toStdString();
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.text.toStdString();
        if (c.ok) {
            // The newline ends the number, so that a longer value starting with the same digits
            // cannot match.
            EXPECT_TRUE(blockText(box).contains(QStringLiteral("CornerMode ") + QString::number(c.cornerMode) + '\n'));
        }
    }
}

TEST(BoxTAD, BoxTrianglesAreMappedToWorldCoordinates)
{
    const BoxTAD box(V(1, 2, 3), V(0, 1, 0), V(-1, 0, 0), 2, 2, 2, 0, 0);
    PolygonList list;
    V p(1, 0, 0), q(0, 1, 0), s(0, 0, 1);
    // The corners are passed by reference and overwritten: p = (1,0,0) becomes centre plus first
    // axis, (1,2,3) + (0,1,0) = (1,3,3). The third axis is the cross product of the first two,
    // here (0,0,1).
    box.addBoxTriangle(list, p, q, s);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(p, V(1, 3, 3));
    EXPECT_EQ(q, V(0, 2, 3));
    EXPECT_EQ(s, V(1, 2, 4));
    EXPECT_EQ(list[0].corners, (std::vector<V>{p, q, s}));
    EXPECT_EQ(list[0].normal, V(0, 0, 0));
}

TEST(BoxTAD, WritesItsKeysInFileOrder)
{
    const BoxTAD box(V(1, 2, 3), V(0, 1, 0), V(-1, 0, 0), 2, 4, 6, 0.5, 1);
    SettingsMap map;
    box.writeToMap(map);
    EXPECT_EQ(map.toText(false, false).toStdString(),
              "Type Box\nPosition 1,2,3\nLength1 2\nLength2 4\nLength3 6\nCornerRadius 0.5\nCornerMode 1\n"
              "Axis1 0,1,0\nAxis2 -1,0,0\n");
}

TEST(BoxTAD, RotationTurnsTheAxesAboutTheCentreOrAPoint)
{
    BoxTAD box(V(2, 0, 0), V(1, 0, 0), V(0, 1, 0), 4, 2, 2, 0, 0);
    const V a1(0, 1, 0), a2(-1, 0, 0), a3(0, 0, 1);
    // In place means about the box's own centre, so the last argument has no effect. The long
    // side, half-length 2, now lies along y, and 1.9 along x is outside the half-length 1.
    box.rotate(a1, a2, a3, true, V(0, 0, 0));
    EXPECT_EQ(box.position(), V(2, 0, 0));
    EXPECT_TRUE(box.contains(V(2, 1.9, 0)));
    EXPECT_FALSE(box.contains(V(3.9, 0, 0)));
    // About the origin the centre turns too, (2,0,0) to (0,2,0), and the long side comes to lie
    // along x again.
    box.rotate(a1, a2, a3, false, V(0, 0, 0));
    EXPECT_EQ(box.position(), V(0, 2, 0));
    EXPECT_TRUE(box.contains(V(-1.9, 2, 0)));
}

}  // namespace
}  // namespace tessaro
