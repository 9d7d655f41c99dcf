/*
 * Checks the cross-sections a fibre is made of: which points they hold, the outline rings they
 * give, how they divide and join between segments, and how they pass through text. A profile has
 * sizes at its start and end, and a position t from 0 to 1 picks the shape between them. Order
 * matters twice: oriented profiles need setAxis before their inside tests, and setTapered comes
 * before reading because it selects plain or numbered keys. Whether radii or diameters are written
 * is a flag shared through BaseTAD, so tests that change it put it back.
 */
#include "structure/fibres/AngularFiberProfile.h"
#include "structure/fibres/ArbitraryFiberProfile.h"
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/RectangularFiberProfile.h"
#include "structure/fibres/RosettaFiberProfile.h"

#include "core/settings/SettingsMap.h"
#include "structure/objects/BaseTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using V = Vec3<double>;
const V zAxis(0, 0, 1);

// Asks whether the offset q from the axis lies in the profile at position t. The factor s acts on
// squared sizes: 0.25 halves a radius and 4 doubles it.
bool inside(const FiberProfile& p, V q, double t = 0, double s = 1)
{
    return p.contains(q, t, s, 0, zAxis);
}

TEST(FiberProfile, FactoryAndFrameHelpers)
{
    // Names are matched with case, and an unknown one gives a null pointer and no default profile.
    EXPECT_FALSE(createFiberProfile(QStringLiteral("circular")));
    const auto hollow = createFiberProfile(QStringLiteral("Hollow"));
    ASSERT_TRUE(hollow);
    EXPECT_EQ(hollow->typeName(), QStringLiteral("Hollow"));
    // A new hollow profile has radii of 0, so even a point 1e-9 off the axis is outside.
    EXPECT_FALSE(inside(*hollow, V(1e-9, 0, 0)));
    const struct
    {
        const char* name;
        bool oriented;
    } names[] = {{"Circular", false},  {"Hollow", false},  {"Elliptical", true}, {"Rectangular", true},
                 {"Angular", true},    {"Rosetta", true},  {"Cellulose", true},  {"Arbitrary", true}};
    for (const auto& n : names) {
        const auto profile = createFiberProfile(QLatin1String(n.name));
        ASSERT_TRUE(profile) << n.name;
        EXPECT_EQ(profile->typeName(), QLatin1String(n.name));
        EXPECT_EQ(profile->isTapered(), 0) << n.name;
        EXPECT_EQ(profile->hasOrientation(), n.oriented) << n.name;
        // Oriented profiles start with z as their perpendicular, while round ones, which need
        // none, report the zero vector.
        EXPECT_EQ(profile->perpendicular1(), n.oriented ? zAxis : V()) << n.name;
        EXPECT_EQ(profile->maxRadius(), 0.0) << n.name;
    }

    // The first argument is the axis, the second the vector to project. (0,0,5) has no part across
    // z, so the fallback (0,1,0) comes back. (1,0,1) loses its z part and leaves (1,0,0).
    EXPECT_EQ(perpendicularPart(V(0, 0, 1), V(0, 0, 5)), V(0, 1, 0));
    EXPECT_EQ(perpendicularPart(V(0, 0, 1), V(1, 0, 1)), V(1, 0, 0));
    // The angle runs counter-clockwise about the axis from the third argument to the second, over
    // the full turn: -y is at three quarters of a turn and not at minus one quarter.
    EXPECT_DOUBLE_EQ(angleAroundAxis(1, V(0, 1, 0), V(1, 0, 0), zAxis), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(angleAroundAxis(1, V(0, -1, 0), V(1, 0, 0), zAxis), 3 * std::numbers::pi / 2);
    // With 0 as first argument the same vector that gave 3 pi / 2 gives angle 0.
    EXPECT_EQ(angleAroundAxis(0, V(0, -1, 0), V(1, 0, 0), zAxis), 0.0);
}

TEST(FiberProfile, CircularAndHollowInsideTests)
{
    const CircularFiberProfile circle(1.0);
    // The outline itself counts as inside.
    EXPECT_TRUE(inside(circle, V(1, 0, 0)));
    EXPECT_FALSE(inside(circle, V(1.0000001, 0, 0)));
    // With s = 0.25 the radius of 1 shrinks to 0.5, so 0.5 is still on the outline and 0.6 is out.
    EXPECT_TRUE(inside(circle, V(0.5, 0, 0), 0, 0.25));
    EXPECT_FALSE(inside(circle, V(0.6, 0, 0), 0, 0.25));
    const CircularFiberProfile cone(1.0, 3.0);
    // Halfway from radius 1 to radius 3 the limit is 2.
    EXPECT_TRUE(inside(cone, V(2, 0, 0), 0.5));
    EXPECT_FALSE(inside(cone, V(2.01, 0, 0), 0.5));

    HollowFiberProfile ring(1.0, 0.5);
    // The wall includes both of its radii: 0.5 and 1 are inside, 0.49 is in the cavity.
    EXPECT_TRUE(inside(ring, V(0.5, 0, 0)));
    EXPECT_TRUE(inside(ring, V(1, 0, 0)));
    EXPECT_FALSE(inside(ring, V(0.49, 0, 0)));
    EXPECT_TRUE(inside(ring, V(0, 0.5, 0), 0, 0.25));
    EXPECT_FALSE(inside(ring, V(0, 0.51, 0), 0, 0.25));
    // Tapered: halfway along, outer radius 2 and inner radius 1.
    const HollowFiberProfile tube(1.0, 3.0, 0.5, 1.5);
    EXPECT_TRUE(inside(tube, V(1.01, 0, 0), 0.5));
    EXPECT_TRUE(inside(tube, V(0, 1.99, 0), 0.5));
    EXPECT_FALSE(inside(tube, V(0.99, 0, 0), 0.5));
    EXPECT_FALSE(inside(tube, V(0, 2.01, 0), 0.5));
    // Growing thickens the wall on both sides: the outer radius gains 0.1 and the inner one loses
    // 0.1.
    ring.grow(0.1);
    EXPECT_DOUBLE_EQ(ring.outerRadius1(), 1.1);
    EXPECT_DOUBLE_EQ(ring.innerRadius2(), 0.4);
    // The second number is the wall thickness, 1.5 - 1 = 0.5, and not the inner radius. Numbers
    // are written with six significant digits, which is why 1234567 appears as 1.23457e+06 below.
    EXPECT_EQ(HollowFiberProfile(1.5, 1).beamSectionData(), QStringLiteral("1.5, 0.5\n"));
    EXPECT_EQ(CircularFiberProfile(0.000125).beamSectionData(), QStringLiteral("0.000125\n"));
    EXPECT_EQ(CircularFiberProfile(1234567).beamSectionData(), QStringLiteral("1.23457e+06\n"));
    EXPECT_EQ(RectangularFiberProfile(2, 1, V(1, 0, 0)).beamSectionType(), QStringLiteral("RECT"));
}

TEST(FiberProfile, OrientedInsideTestsFollowThePerpendicular)
{
    EllipticalFiberProfile ellipse(2, 1, V(1, 0, 0));
    // Fixes the frame in which the inside test measures the two semi-axes, so it has to come
    // first.
    ellipse.setAxis(zAxis);
    EXPECT_TRUE(inside(ellipse, V(2, 0, 0)));
    EXPECT_TRUE(inside(ellipse, V(0, 1, 0)));
    EXPECT_FALSE(inside(ellipse, V(0, 1.01, 0)));
    // Neither coordinate exceeds its semi-axis, but (1.5 / 2)^2 + 0.7^2 is about 1.05 and so above
    // 1.
    EXPECT_FALSE(inside(ellipse, V(1.5, 0.7, 0)));

    // A quarter turn about z moves the first semi-axis onto y, but the inside
    // test keeps the old frame until the fibre sets its axis again.
    EllipticalFiberProfile turned(2, 1, V(1, 0, 0));
    turned.setAxis(zAxis);
    turned.rotate(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1));
    EXPECT_EQ(turned.perpendicular1(), V(0, 1, 0));
    // The profile is not tapered, yet the perpendicular at its end has to turn with the one at its
    // start.
    EXPECT_EQ(turned.perpendicular2(), V(0, 1, 0));
    EXPECT_TRUE(inside(turned, V(2, 0, 0)));
    turned.setAxis(zAxis);
    EXPECT_TRUE(inside(turned, V(0, 2, 0)));
    EXPECT_FALSE(inside(turned, V(2, 0, 0)));

    // The sizes are the same at both ends and only the perpendicular turns, from x to y, so at t =
    // 1 the long semi-axis of 2 lies along y.
    EllipticalFiberProfile twisted(2, 1, 2, 1, V(1, 0, 0), V(0, 1, 0));
    twisted.setAxis(zAxis);
    EXPECT_TRUE(inside(twisted, V(0, 2, 0), 1));
    EXPECT_FALSE(inside(twisted, V(2, 0, 0), 1));
    EXPECT_TRUE(inside(twisted, V(2, 0, 0), 0));

    // Semi-axes 2, 1 at the start and 4, 3 at the end: 3 and 2 halfway.
    EllipticalFiberProfile widening(2, 1, 4, 3, V(1, 0, 0), V(1, 0, 0));
    widening.setAxis(zAxis);
    EXPECT_TRUE(inside(widening, V(2.99, 0, 0), 0.5));
    EXPECT_TRUE(inside(widening, V(0, 1.99, 0), 0.5));
    EXPECT_FALSE(inside(widening, V(3.01, 0, 0), 0.5));
    EXPECT_FALSE(inside(widening, V(0, 2.01, 0), 0.5));

    RectangularFiberProfile rectangle(2, 1, V(1, 0, 0));
    rectangle.setAxis(zAxis);
    // The sizes are full side lengths, so the limits are 1 along the perpendicular and 0.5 across
    // it. Points on an edge count as inside.
    for (const V& p : {V(0.99, 0.49, 0), V(1, 0, 0), V(0, 0.5, 0), V(-0.99, -0.49, 0)})
        EXPECT_TRUE(inside(rectangle, p)) << p.x << "," << p.y;
    for (const V& p : {V(1.01, 0, 0), V(0, 0.51, 0)})
        EXPECT_FALSE(inside(rectangle, p)) << p.x << "," << p.y;
    // The largest side over 1.4143, but never short of the corners: a square
    // reaches its half diagonal.
    EXPECT_DOUBLE_EQ(rectangle.maxRadius(), 2.0 / 1.4143);
    // 2 / 1.4143 is about 1.41412, just short of the half diagonal 1.41421 of a square with side
    // 2, so here the corner distance has to take over. For the 2 by 1 rectangle the half diagonal
    // is 1.118 and the quotient stands.
    EXPECT_GE(RectangularFiberProfile(2, 2, V(1, 0, 0)).maxRadius(), std::sqrt(2.0));
    // Mean of the half sides: (1 + 0.5) / 2.
    EXPECT_DOUBLE_EQ(rectangle.meanRadius(), 0.75);
    // The amount is added once to the full side, 2 to 2.1, so a side moves out by half of it. The
    // end sizes grow with the start sizes.
    rectangle.grow(0.1);
    EXPECT_DOUBLE_EQ(rectangle.startSizes()[0], 2.1);
    EXPECT_DOUBLE_EQ(rectangle.endSizes()[1], 1.1);
}

TEST(FiberProfile, OutlineRings)
{
    RectangularFiberProfile rectangle(2, 1, V(1, 0, 0));
    // The inner list starts with a stray point to show that a solid profile empties it.
    std::vector<V> outer, inner{V(9, 9, 9)};
    // A rectangle gives its four corners whatever number of samples is asked for, here 32.
    rectangle.boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 32, outer, inner);
    EXPECT_TRUE(inner.empty());
    // w = u x axis = (0, -1, 0).
    const V expected[4] = {V(1, -0.5, 0), V(-1, -0.5, 0), V(-1, 0.5, 0), V(1, 0.5, 0)};
    ASSERT_EQ(outer.size(), 4u);
    // The order is part of the expectation: the corners run from +u+w over -u+w and -u-w to +u-w.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(outer[k].x, expected[k].x, 1e-12);
        EXPECT_NEAR(outer[k].y, expected[k].y, 1e-12);
    }
    // An end plane tilted by 45 degrees about w stretches the ring along u.
    const CircularFiberProfile circle(1.0);
    outer.clear();
    const V n(std::sqrt(0.5), 0, std::sqrt(0.5));
    // Points move along the axis until they meet the tilted plane. The sample on u goes from
    // (1,0,0) to (1,0,-1), at distance sqrt(2), while the sample on w already lies in the plane
    // and stays at 1.
    circle.boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, n, 4, outer, inner);
    ASSERT_EQ(outer.size(), 4u);
    const auto dist = [](const V& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); };
    EXPECT_NEAR(dist(outer[0]), std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(dist(outer[1]), 1.0, 1e-12);
    EXPECT_NEAR(dist(outer[2]), std::sqrt(2.0), 1e-12);
    const HollowFiberProfile ring(2, 1);
    outer.clear();
    inner.clear();
    // A hollow profile fills both lists with as many points as asked for, the inner ring at the
    // inner radius 1.
    ring.boundaryPoints(1, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 8, outer, inner);
    EXPECT_EQ(outer.size(), 8u);
    EXPECT_EQ(inner.size(), 8u);
    EXPECT_NEAR(dist(inner[3]), 1.0, 1e-12);
}

TEST(FiberProfile, JoiningNeighbouringSegments)
{
    const CircularFiberProfile one(1.0);
    // Small differences count as continuous: 0.0009 on a radius of 1 passes and 0.0011 does not.
    // Two radii of 0 must pass as well, which a strict comparison scaled by the radius would
    // refuse.
    EXPECT_TRUE(one.isContinuousWith(CircularFiberProfile(1.0009)));
    EXPECT_FALSE(one.isContinuousWith(CircularFiberProfile(1.0011)));
    EXPECT_TRUE(CircularFiberProfile(0.0).isContinuousWith(CircularFiberProfile(0.0)));
    // A tube with the same outer radius is still no continuation of a solid circle, since the
    // types differ.
    EXPECT_FALSE(one.isContinuousWith(HollowFiberProfile(1, 0.5)));

    CircularFiberProfile first(1.0);
    // The two meet at the mean radius (1 + 2) / 2 = 1.5. The first profile stores it as its end
    // value without setting its own tapered flag, and the returned profile leads from 1.5 to 2.
    const auto blended = first.blendWithNext(CircularFiberProfile(2.0));
    ASSERT_TRUE(blended);
    EXPECT_EQ(first.radius2(), 1.5);
    EXPECT_EQ(first.isTapered(), 0);
    const auto& b = dynamic_cast<const CircularFiberProfile&>(*blended);
    EXPECT_EQ(b.isTapered(), 1);
    EXPECT_EQ(b.radius1(), 1.5);
    EXPECT_EQ(b.radius2(), 2.0);
    CircularFiberProfile same(2.0);
    // Equal radii need no transition, so the result is not tapered. Profiles of different types
    // cannot be blended and give null.
    EXPECT_EQ(same.blendWithNext(CircularFiberProfile(2.0))->isTapered(), 0);
    EXPECT_FALSE(same.blendWithNext(HollowFiberProfile(2, 1)));

    CircularFiberProfile fixed(1.0);
    // Unlike the continuity test this allows no tolerance: the next double above 1.0 is already
    // refused.
    EXPECT_FALSE(fixed.extendTo(CircularFiberProfile(std::nextafter(1.0, 2.0))));
    EXPECT_TRUE(fixed.extendTo(CircularFiberProfile(1.0)));

    CircularFiberProfile cone(1.0, 3.0);
    // The profile keeps the part before the cut and returns the rest. A quarter of the way from 1
    // to 3 the radius is 1 + 0.25 * 2 = 1.5, which becomes the end of one and the start of the
    // other.
    const auto rest = cone.split(0.25);
    EXPECT_EQ(cone.radius2(), 1.5);
    const auto& r = dynamic_cast<const CircularFiberProfile&>(*rest);
    EXPECT_EQ(r.radius1(), 1.5);
    EXPECT_EQ(r.radius2(), 3.0);
    CircularFiberProfile plain(1.0);
    const auto copy = plain.split(0.5);
    EXPECT_EQ(dynamic_cast<const CircularFiberProfile&>(*copy).radius1(), 1.0);
    EXPECT_EQ(plain.radius2(), 1.0);

    HollowFiberProfile tube(2, 4, 1, 3);
    // Outer and inner radius are interpolated separately: 2 to 4 gives 3 and 1 to 3 gives 2.
    const auto tail = tube.split(0.5);
    const auto& t = dynamic_cast<const HollowFiberProfile&>(*tail);
    EXPECT_EQ(tube.outerRadius2(), 3.0);
    EXPECT_EQ(tube.innerRadius2(), 2.0);
    EXPECT_EQ(t.outerRadius1(), 3.0);
    EXPECT_EQ(t.outerRadius2(), 4.0);
    EXPECT_EQ(t.innerRadius1(), 2.0);
    EXPECT_EQ(t.innerRadius2(), 3.0);

    // The perpendicular of an oriented profile is split as well.
    EllipticalFiberProfile turning(2, 1, 2, 1, V(1, 0, 0), V(0, 1, 0));
    const auto half = turning.split(0.5);
    // Halfway from x to y the vector points at 45 degrees. It has unit length again, whereas the
    // plain mean (0.5, 0.5, 0) would not.
    EXPECT_NEAR(turning.perpendicular2().x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(half->perpendicular1().y, std::sqrt(0.5), 1e-12);
    EXPECT_EQ(half->perpendicular2(), V(0, 1, 0));
}

// A copy of a profile without the flag is built like one from the
// untapered constructor: its end is its start, whatever a blend or a
// cleared flag left in the end values.
TEST(FiberProfile, CopiesWithoutTheFlagTakeTheStartAtBothEnds)
{
    // The vectors are named variables because the constructors take them by non-const reference
    // and normalise them.
    V p(0, 1, 0);
    AngularFiberProfile square(1.0, 4, p);
    // The blend sets the end radius to 1.5 while the flag stays off. The profile itself reports
    // that 1.5, but its copy and the rest of its split go back to the start radius 1.0.
    ASSERT_TRUE(square.blendWithNext(AngularFiberProfile(2.0, 4, p)));
    EXPECT_EQ(square.maxRadius(), 1.5);
    EXPECT_EQ(square.clone()->maxRadius(), 1.0);
    EXPECT_EQ(square.split(0.5)->meanRadius(), 1.0);

    V p1(0, 1, 0);
    V p2(0, 0, 1);
    RosettaFiberProfile rosette(1.0, 2.0, 0.1, 0.3, 3, p1, p2);
    // Clearing the flag leaves the end values 2.0 and 0.3 in place. The copy uses the start values
    // at both ends, so its largest radius is 1.0 * (1 + 0.1) = 1.1.
    rosette.setTapered(0);
    const auto copy = rosette.clone();
    EXPECT_EQ(copy->isTapered(), 0);
    EXPECT_DOUBLE_EQ(copy->meanRadius(), 1.1);
    EXPECT_DOUBLE_EQ(copy->maxRadius(), 1.1);
    EXPECT_EQ(copy->perpendicular2(), p1);
}

// One reading case, shared by three tests. The text is read into a map, general is the tapered
// flag set before reading, and error is the complete expected message including its leading space.
struct KeyCase
{
    const char* name;
    const char* type;
    int general;
    const char* text;
    bool ok;
    const char* error;
};

TEST(FiberProfile, ReadsItsKeysWithTheStatedMessages)
{
    // The rows also show which keys apply: an untapered circle ignores Radius1. An ellipse stops
    // at the first missing key, while rectangleAll collects a message for each missing side in one
    // string.
    const KeyCase cases[] = {
        {"radius", "Circular", 0, "Radius 1\nDiameter 4\n", true, ""},
        {"diameter", "Circular", 0, "Diameter 3\n", true, ""},
        {"noSize", "Circular", 0, "Radius1 3\n", false, " Radius/Diameter is missing"},
        // Degenerate sizes read as they stand; only negative ones are refused.
        {"zero", "Circular", 0, "Radius 0\n", true, ""},
        {"negative", "Circular", 0, "Radius -1\n", false, " Radius/Diameter must not be negative"},
        {"hollowZero", "Hollow", 0, "Radius 0\nInnerRadius 0\n", true, ""},
        {"ellipseZero", "Elliptical", 0, "Radius1 0\nRadius2 1\nPerpendicular 1,0,0\n", true, ""},
        {"rectangleZero", "Rectangular", 0, "SideLength1 0\nSideLength2 1\nPerpendicular 1,0,0\n", true, ""},
        {"generalEnd", "Circular", 1, "Radius1 1\n", false, " Radius2/Diameter2 is missing"},
        {"hollowInner", "Hollow", 0, "Radius 1\n", false, " InnerRadius/InnerDiameter is missing"},
        {"hollowGeneral", "Hollow", 1, "Radius1 2\nRadius2 2\nInnerRadius1 1\n", false,
         " InnerRadius2/InnerDiameter2 is missing"},
        {"ellipsePerp", "Elliptical", 0, "Radius1 2\nRadius2 1\n", false, " Perpendicular is missing"},
        {"ellipseGeneral", "Elliptical", 1, "Radius1 2\nRadius2 1\nRadius3 2\nRadius4 1\nPerpendicular2 0,1,0\n",
         false, " Perpendicular1 is missing"},
        {"rectangleSides", "Rectangular", 0, "SideLength1 2\nPerpendicular 1,0,0\n", false,
         " SideLength2 is missing"},
        {"rectangleAll", "Rectangular", 1, "SideLength2 2\nPerpendicular1 1,0,0\nPerpendicular2 1,0,0\n", false,
         " SideLength1 is missing SideLength3 is missing SideLength4 is missing"},
        {"rectangleOk", "Rectangular", 0, "SideLength1 2\nSideLength2 1\nPerpendicular 2,0,0\n", true, ""},
    };
    for (const KeyCase& c : cases) {
        auto profile = createFiberProfile(QLatin1String(c.type));
        // Has to precede reading, because it decides between plain keys such as Perpendicular and
        // numbered ones such as Perpendicular1.
        profile->setTapered(c.general);
        SettingsMap map;
        map.readString(QString::fromUtf8(c.text));
        // Declared inside the loop because a profile appends to the string it is given.
        QString error;
        EXPECT_EQ(profile->readFromMap(map, error), c.ok) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }
    // Radius wins over diameter; the diameter is halved.
    auto circle = createFiberProfile(QStringLiteral("Circular"));
    SettingsMap both;
    both.readString(QStringLiteral("Radius 1\nDiameter 4\n"));
    QString error;
    ASSERT_TRUE(circle->readFromMap(both, error));
    // A diameter of 4 would have given 2.
    EXPECT_EQ(circle->maxRadius(), 1.0);
    // The rectangle read without SideLength2 still read its perpendicular.
    auto rectangle = createFiberProfile(QStringLiteral("Rectangular"));
    SettingsMap partial;
    partial.readString(QStringLiteral("SideLength1 2\nPerpendicular 0,3,0\n"));
    EXPECT_FALSE(rectangle->readFromMap(partial, error));
    // The perpendicular (0,3,0) was read and normalised even though the read as a whole failed.
    EXPECT_EQ(rectangle->perpendicular1(), V(0, 1, 0));
    // An ellipse keeps the semi-axis it read before the missing one.
    auto ellipse = createFiberProfile(QStringLiteral("Elliptical"));
    SettingsMap firstOnly;
    firstOnly.readString(QStringLiteral("Radius1 3\n"));
    // Needed because the failed rectangle left its message in the string, and the next read would
    // add to it.
    error.clear();
    EXPECT_FALSE(ellipse->readFromMap(firstOnly, error));
    EXPECT_EQ(error, QStringLiteral(" Radius2/Diameter2 is missing"));
    EXPECT_EQ(ellipse->maxRadius(), 3.0);
    // A tube without its inner key keeps both outer radii it read.
    HollowFiberProfile tube;
    SettingsMap outerOnly;
    outerOnly.readString(QStringLiteral("Radius 2\n"));
    error.clear();
    EXPECT_FALSE(tube.readFromMap(outerOnly, error));
    EXPECT_EQ(tube.outerRadius1(), 2.0);
    // An untapered read sets both ends, so the end radius is stored too, before the missing inner
    // key ends the read.
    EXPECT_EQ(tube.outerRadius2(), 2.0);
}

TEST(FiberProfile, TaperedRectangleReadsItsFourSidesInOrder)
{
    RectangularFiberProfile rectangle;
    // Makes the read use four sides: 1 and 2 belong to the start, 3 and 4 to the end. Four
    // different values would expose a swap.
    rectangle.setTapered(1);
    SettingsMap map;
    map.readString(QStringLiteral("SideLength1 2\nSideLength2 1\nSideLength3 4\nSideLength4 3\n"
                                  "Perpendicular1 1,0,0\nPerpendicular2 0,1,0\n"));
    QString error;
    ASSERT_TRUE(rectangle.readFromMap(map, error)) << error.toStdString();
    EXPECT_EQ(rectangle.sideLength1(), 2.0);
    EXPECT_EQ(rectangle.sideLength2(), 1.0);
    EXPECT_EQ(rectangle.sideLength3(), 4.0);
    EXPECT_EQ(rectangle.sideLength4(), 3.0);
}

TEST(FiberProfile, WritesDiametersWhileTheFlagIsOn)
{
    // The flag outlives the test, so its value is saved and restored at the end. The checks in
    // between are EXPECT, which do not leave the test early.
    const bool saved = BaseTAD::useDiameter();
    BaseTAD::setUseDiameter(true);
    SettingsMap map;
    // A radius of 1.5 is written as diameter 3, in place of the radius key and not next to it.
    CircularFiberProfile(1.5).writeToMap(map);
    EXPECT_EQ(map.getDouble(QStringLiteral("Diameter")), 3.0);
    EXPECT_FALSE(map.contains(QStringLiteral("Radius")));
    BaseTAD::setUseDiameter(false);
    SettingsMap radii;
    // The arguments are outer start, outer end, inner start and inner end, so the keys with number
    // 2 get 4 and 3.
    HollowFiberProfile(2, 4, 1, 3).writeToMap(radii);
    EXPECT_EQ(radii.getDouble(QStringLiteral("Radius2")), 4.0);
    EXPECT_EQ(radii.getDouble(QStringLiteral("InnerRadius2")), 3.0);
    BaseTAD::setUseDiameter(saved);
}

// Gives a point in the plane z = 0, with the angle in radians counter-clockwise from x, the
// perpendicular used by most of the profiles below.
V polar(double r, double angle)
{
    return V(r * std::cos(angle), r * std::sin(angle), 0);
}

TEST(FiberProfile, AngularPolygonsAndTheirTwist)
{
    V x(1, 0, 0), y(0, 1, 0), minusX(-1, 0, 0);
    AngularFiberProfile square(1.0, 4, x);
    square.setAxis(zAxis);
    const double pi = std::numbers::pi;
    // The first corner lies on the perpendicular at radius 1. Between two corners of a square the
    // edge is cos(45 degrees) = 0.707 from the axis, so 0.70 is inside and 0.71 is not.
    EXPECT_TRUE(inside(square, polar(0.99, 0)));
    EXPECT_TRUE(inside(square, polar(0.70, pi / 4)));
    EXPECT_FALSE(inside(square, polar(0.71, pi / 4)));
    EXPECT_TRUE(inside(square, polar(0.99, pi)));
    AngularFiberProfile triangle(1.0, 3, x);
    triangle.setAxis(zAxis);
    // A triangle's edges come as close as cos(60 degrees) = 0.5, so 0.49 is inside in whatever
    // direction. At 60 degrees, the middle of an edge, 0.51 is out.
    for (double angle : {0.3, 1.1, 2.0, 4.4})
        EXPECT_TRUE(inside(triangle, polar(0.49, angle)));
    EXPECT_FALSE(inside(triangle, polar(0.51, pi / 3)));

    // A quarter turn from start to end: half way the corners are turned by
    // 45 degrees and the radius is the mean.
    AngularFiberProfile turning(1.0, 3.0, 4, x, y);
    turning.setAxis(zAxis);
    // At t = 0.5 the radius is 2 with a corner at 45 degrees. Direction 0 is now the middle of an
    // edge at 2 * 0.707 = 1.414, so 1.99 is out there and 1.407 is inside.
    EXPECT_TRUE(inside(turning, polar(1.99, pi / 4), 0.5));
    EXPECT_FALSE(inside(turning, polar(1.99, 0), 0.5));
    EXPECT_TRUE(inside(turning, polar(1.99 * std::sqrt(0.5), 0), 0.5));

    std::vector<V> outer, inner;
    square.boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 99, outer, inner);
    ASSERT_EQ(outer.size(), 4u);
    // The corners replace the 99 samples asked for. The second is at y = -1 because the ring runs
    // from u towards u x axis, which is -y.
    EXPECT_NEAR(outer[1].y, -1.0, 1e-12);

    AngularFiberProfile first(1.0, 4, x);
    const auto blended = first.blendWithNext(AngularFiberProfile(2.0, 4, y));
    // The radii meet at the mean 1.5, but the perpendicular does not blend: the transition takes y
    // from the next profile.
    EXPECT_EQ(first.endSizes()[0], 1.5);
    EXPECT_EQ(blended->isTapered(), 1);
    EXPECT_EQ(blended->perpendicular1(), V(0, 1, 0));
    EXPECT_EQ(dynamic_cast<const AngularFiberProfile&>(*blended).numberOfEdges(), 4u);
    // The radius matches the stored end value of 1.5, so the edge count of 5 against 4 is what
    // refuses both calls.
    EXPECT_FALSE(first.isContinuousWith(AngularFiberProfile(1.5, 5, x)));
    EXPECT_FALSE(first.extendTo(AngularFiberProfile(1.5, 5, x)));

    // From x to -y is three quarter turns counter-clockwise, taken as a
    // quarter turn back: half way a triangle's corner points at -45 degrees.
    V minusY(0, -1, 0);
    // A triangle tells the two ways round apart: with a corner at -45 degrees, the direction 135
    // degrees is the middle of an edge at 0.5. A square looks the same after half a turn.
    AngularFiberProfile back(1.0, 1.0, 3, x, minusY);
    back.setAxis(zAxis);
    EXPECT_TRUE(inside(back, polar(0.99, -pi / 4), 0.5));
    EXPECT_FALSE(inside(back, polar(0.99, 3 * pi / 4), 0.5));

    // Opposite perpendiculars twist by pi, not -pi.
    AngularFiberProfile opposite(1.0, 1.0, 4, x, minusX);
    opposite.setAxis(zAxis);
    EXPECT_TRUE(inside(opposite, polar(0.99, pi), 1));
}

TEST(FiberProfile, RosettePetals)
{
    V x(1, 0, 0), y(0, 1, 0);
    RosettaFiberProfile rosette(1.0, 0.2, 3, x);
    rosette.setAxis(zAxis);
    const double pi = std::numbers::pi;
    // The outline is radius * (1 - 0.2 * sin(3 * angle)): 1 at angle 0, 0.8 at 30 degrees and 1.2
    // at 90 degrees.
    EXPECT_TRUE(inside(rosette, polar(1.0, 0)));
    EXPECT_TRUE(inside(rosette, polar(0.79, pi / 6)));
    EXPECT_FALSE(inside(rosette, polar(0.81, pi / 6)));
    EXPECT_TRUE(inside(rosette, polar(1.19, pi / 2)));
    EXPECT_FALSE(inside(rosette, polar(1.21, pi / 2)));
    EXPECT_DOUBLE_EQ(rosette.maxRadius(), 1.2);
    // Growing adds 0.5 to the base radius and scaling doubles it, so 1 becomes 1.5 and then 3. The
    // amplitude is a fraction of the radius and stays 0.2 in both.
    rosette.grow(0.5);
    EXPECT_EQ(rosette.startSizes()[1], 0.2);
    rosette.scale(2);
    EXPECT_EQ(rosette.startSizes()[0], 3.0);
    EXPECT_EQ(rosette.endSizes()[1], 0.2);

    RosettaFiberProfile tapered(1, 2, 0.1, 0.3, 3, x, x);
    // The arguments are both radii and then both amplitudes. A quarter of the way from 1 to 2 the
    // radius is 1.25, and the rest keeps the number of leaves.
    const auto rest = tapered.split(0.25);
    EXPECT_EQ(tapered.endSizes()[0], 1.25);
    const auto& r = dynamic_cast<const RosettaFiberProfile&>(*rest);
    EXPECT_EQ(r.startSizes()[0], 1.25);
    EXPECT_EQ(r.endSizes()[0], 2.0);
    EXPECT_EQ(r.numberOfLeaves(), 3);

    // The outline samples lie on the outline of the inside test.
    std::vector<V> outer, inner;
    RosettaFiberProfile plain(1.0, 0.2, 3, x);
    plain.setAxis(zAxis);
    plain.boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 8, outer, inner);
    // The number of samples counts per leaf: 8 * 3 = 24.
    ASSERT_EQ(outer.size(), 24u);
    // Shrinking or stretching a sample by a thousandth must carry it to either side of the
    // outline, which ties the drawn shape to the inside test.
    for (const V& p : outer) {
        EXPECT_TRUE(plain.contains(V(p.x * 0.999, p.y * 0.999, 0), 0, 1, 0, zAxis));
        EXPECT_FALSE(plain.contains(V(p.x * 1.001, p.y * 1.001, 0), 0, 1, 0, zAxis));
    }

    RosettaFiberProfile base(1.0, 0.2, 3, x);
    const auto blended = base.blendWithNext(RosettaFiberProfile(2.0, 0.4, 3, y));
    const auto& b = dynamic_cast<const RosettaFiberProfile&>(*blended);
    // The radii meet at 1.5 and end at 2.0, while the amplitude at the far end is expected to be
    // the 0.2 of the first profile and not the 0.4 of the next.
    EXPECT_EQ(b.startSizes()[0], 1.5);
    EXPECT_EQ(b.endSizes()[0], 2.0);
    EXPECT_EQ(b.endSizes()[1], 0.2);
}

TEST(FiberProfile, PolygonAndRosetteKeysAreRangeChecked)
{
    // A polygon needs at least three edges, and an amplitude has to stay below 1, so that the
    // outline cannot shrink to the axis. Radius and diameter may be mixed between the ends, as in
    // taperedAngular.
    const KeyCase cases[] = {
        {"edges2", "Angular", 0, "NumberOfEdges 2\nRadius 1\nPerpendicular 1,0,0\n", false,
         " NumberOfEdges must be larger than 2"},
        {"noEdges", "Angular", 0, "Radius 1\n", false, " NumberOfEdges is missing"},
        {"taperedAngular", "Angular", 1, "NumberOfEdges 5\nDiameter1 4\nRadius2 1\nPerpendicular1 1,0,0\n"
                                        "Perpendicular2 0,1,0\n", true, ""},
        {"noLeaves", "Rosetta", 0, "Radius 1\nAmplitudeFraction 0.2\nPerpendicular 1,0,0\n", false,
         " NumberOfLeaves is missing"},
        {"zeroLeaves", "Rosetta", 0, "NumberOfLeaves 0\nRadius 1\nAmplitudeFraction 0.2\nPerpendicular 1,0,0\n",
         true, ""},
        // A size of 0 reads as it stands; only negative sizes are refused.
        {"zeroAngular", "Angular", 0, "NumberOfEdges 4\nRadius 0\nPerpendicular 1,0,0\n", true, ""},
        {"negativeAngular", "Angular", 1, "NumberOfEdges 4\nRadius1 1\nRadius2 -1\nPerpendicular1 1,0,0\n"
                                         "Perpendicular2 1,0,0\n", false, " Radius2/Diameter2 must not be negative"},
        {"zeroRosette", "Rosetta", 1, "NumberOfLeaves 3\nDiameter1 0\nRadius2 1\nAmplitudeFraction1 0.2\n"
                                     "AmplitudeFraction2 0.2\nPerpendicular1 1,0,0\nPerpendicular2 1,0,0\n",
         true, ""},
        {"negativeRosette", "Rosetta", 0, "NumberOfLeaves 3\nRadius -1\nAmplitudeFraction 0.2\nPerpendicular 1,0,0\n",
         false, " Radius/Diameter must not be negative"},
        {"bigAmplitude", "Rosetta", 0, "NumberOfLeaves 4\nRadius 1\nAmplitudeFraction 1\nPerpendicular 1,0,0\n",
         false, " AmplitudeFraction must be at least 0 and below 1"},
        {"taperedRosette", "Rosetta", 1, "NumberOfLeaves 4\nRadius1 1\nRadius2 1\nAmplitudeFraction1 0.1\n"
                                        "Perpendicular1 1,0,0\nPerpendicular2 1,0,0\n", false,
         " AmplitudeFraction2 is missing"},
    };
    for (const KeyCase& c : cases) {
        auto profile = createFiberProfile(QLatin1String(c.type));
        profile->setTapered(c.general);
        SettingsMap map;
        map.readString(QString::fromUtf8(c.text));
        QString error;
        EXPECT_EQ(profile->readFromMap(map, error), c.ok) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
        // The name is wrapped in a string because comparing two char pointers would compare
        // addresses and not text.
        if (std::string(c.name) == "edges2") {
            // The refused count stays stored and leaves no point inside.
            EXPECT_EQ(dynamic_cast<const AngularFiberProfile&>(*profile).numberOfEdges(), 2u);
            profile->setAxis(zAxis);
            for (const double r : {0.0, 0.1, 0.9})
                EXPECT_FALSE(profile->contains(polar(r, 0.2), 0, 1, 0, zAxis)) << r;
        }
        if (std::string(c.name) == "taperedAngular") {
            // Diameter1 4 is halved to 2 and Radius2 is 1, so the mean is 1.5.
            EXPECT_EQ(profile->maxRadius(), 2.0);
            EXPECT_EQ(profile->meanRadius(), 1.5);
        }
        if (std::string(c.name) == "zeroAngular") {
            // Nothing but the axis itself lies in a profile of radius 0.
            profile->setAxis(zAxis);
            EXPECT_EQ(profile->maxRadius(), 0.0);
            EXPECT_FALSE(profile->contains(polar(1e-9, 0.3), 0, 1, 0, zAxis));
        }
        if (std::string(c.name) == "zeroLeaves") {
            // Without leaves the rosette is its base circle and has no outline samples.
            profile->setAxis(zAxis);
            const double pi = std::numbers::pi;
            // With 0 leaves the sine term is 0 in every direction and the radius stays 1. Samples
            // are counted per leaf, so the outline list stays empty.
            for (const double angle : {0.0, pi / 6, pi / 2, 4.0}) {
                EXPECT_TRUE(profile->contains(polar(0.999, angle), 0, 1, 0, zAxis)) << angle;
                EXPECT_FALSE(profile->contains(polar(1.001, angle), 0, 1, 0, zAxis)) << angle;
            }
            std::vector<V> outer, inner;
            profile->boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 8, outer, inner);
            EXPECT_TRUE(outer.empty());
        }
    }
    // Written with diameters and read back, the radii are the same.
    const bool saved = BaseTAD::useDiameter();
    BaseTAD::setUseDiameter(true);
    SettingsMap map;
    V x(1, 0, 0), y(0, 1, 0);
    RosettaFiberProfile(1.25, 2.5, 0.1, 0.3, 5, x, y).writeToMap(map);
    // Restored before the ASSERT below, which could leave the test early and pass the changed flag
    // on to other tests.
    BaseTAD::setUseDiameter(saved);
    RosettaFiberProfile back;
    // The block has numbered keys, so a default profile must be set to tapered before it can read
    // them.
    back.setTapered(1);
    QString error;
    ASSERT_TRUE(back.readFromMap(map, error)) << error.toStdString();
    EXPECT_EQ(back.startSizes()[0], 1.25);
    EXPECT_EQ(back.endSizes()[0], 2.5);
    EXPECT_EQ(back.endSizes()[1], 0.3);
    EXPECT_EQ(back.numberOfLeaves(), 5);
}

TEST(FiberProfile, CelluloseWallAndLumen)
{
    V x(1, 0, 0), y(0, 1, 0);
    CelluloseFiberProfile solid(2, 1, 0, 0, x);
    solid.setAxis(zAxis);
    // The outer semi-axes are 2 along the perpendicular and 1 across it. Lumen sizes of 0 mean a
    // solid profile, so the axis itself is inside.
    EXPECT_TRUE(inside(solid, V(1.9, 0, 0)));
    EXPECT_FALSE(inside(solid, V(0, 1.1, 0)));
    EXPECT_TRUE(inside(solid, V(0, 0, 0)));
    CelluloseFiberProfile hollow(2, 1, 1, 0.5, x);
    hollow.setAxis(zAxis);
    // The lumen is an ellipse of its own, reaching 1 along x and 0.5 along y.
    EXPECT_FALSE(inside(hollow, V(0.9, 0, 0)));
    EXPECT_TRUE(inside(hollow, V(1.1, 0, 0)));
    EXPECT_FALSE(inside(hollow, V(0, 0.4, 0)));
    EXPECT_TRUE(inside(hollow, V(0, 0.6, 0)));
    // A lumen that closes towards the end: no lumen at t = 1.
    CelluloseFiberProfile closing(2, 1, 2, 1, 1, 0.5, 0, 0, x, x);
    closing.setAxis(zAxis);
    EXPECT_TRUE(inside(closing, V(0.1, 0, 0), 1));
    EXPECT_FALSE(inside(closing, V(0.1, 0, 0), 0));
    // An end lumen grown past 0 is closed there too, not a hole of its size.
    CelluloseFiberProfile shut(2, 1, 2, 1, 1, 0.5, -0.3, -0.3, x, x);
    shut.setAxis(zAxis);
    // If the sign were lost through squaring, -0.3 would act as a hole of 0.3 and leave out the
    // point at 0.2.
    EXPECT_TRUE(inside(shut, V(0.2, 0, 0), 1));
    EXPECT_FALSE(inside(shut, V(0.2, 0, 0), 0));
    // The sizes are listed as two outer and then two lumen semi-axes. The outer ones gain 0.1 and
    // the lumen ones lose it, at both ends.
    hollow.grow(0.1);
    EXPECT_DOUBLE_EQ(hollow.startSizes()[0], 2.1);
    EXPECT_DOUBLE_EQ(hollow.startSizes()[1], 1.1);
    EXPECT_DOUBLE_EQ(hollow.startSizes()[2], 0.9);
    EXPECT_DOUBLE_EQ(hollow.endSizes()[3], 0.4);

    const CelluloseFiberProfile a(1.0, 1, 0.5, 0.5, x);
    // The tolerance is close to that of the circle: a difference of 0.0005 in a semi-axis of 1
    // passes and 0.002 does not.
    EXPECT_TRUE(a.isContinuousWith(CelluloseFiberProfile(1.0005, 1, 0.5, 0.5, x)));
    EXPECT_FALSE(a.isContinuousWith(CelluloseFiberProfile(1.002, 1, 0.5, 0.5, x)));
    CelluloseFiberProfile tapered(2, 1, 4, 1, 1, 0.5, 1, 0.5, x, x);
    const auto rest = tapered.split(0.5);
    EXPECT_EQ(tapered.endSizes()[0], 3.0);
    EXPECT_EQ(dynamic_cast<const CelluloseFiberProfile&>(*rest).startSizes()[0], 3.0);
    EXPECT_EQ(dynamic_cast<const CelluloseFiberProfile&>(*rest).endSizes()[0], 4.0);
    // A lumen grown past 0 is closed; the written block reads back.
    CelluloseFiberProfile narrow(2, 1, 0.05, 0.05, x);
    narrow.grow(0.1);
    SettingsMap map;
    ASSERT_TRUE(narrow.writeToMap(map));
    auto back = createFiberProfile(QStringLiteral("Cellulose"));
    QString error;
    EXPECT_TRUE(back->readFromMap(map, error)) << error.toStdString();
    back->setAxis(zAxis);
    EXPECT_TRUE(inside(*back, V(0, 0, 0)));
    std::vector<V> outer, inner;
    solid.boundaryPoints(0, V(0, 0, 0), V(1, 0, 0), zAxis, zAxis, 6, outer, inner);
    EXPECT_EQ(outer.size(), 6u);
    // A closed lumen gives no inner ring.
    EXPECT_TRUE(inner.empty());
}

TEST(FiberProfile, TaperedCelluloseWritesOuterSizesBeforeLumen)
{
    const bool saved = BaseTAD::useDiameter();
    for (const bool diameter : {true, false}) {
        BaseTAD::setUseDiameter(diameter);
        SettingsMap map;
        V x(1, 0, 0), y(0, 1, 0);
        CelluloseFiberProfile(2, 1, 3, 1.5, 1, 0.5, 1.2, 0.6, x, y).writeToMap(map);
        const QString outer = diameter ? QStringLiteral("Diameter") : QStringLiteral("Radius");
        // Lists the keys in the order wanted: four outer sizes, four lumen sizes, two
        // perpendiculars. Comparing the joined strings checks order as well as names, for
        // diameters and for radii.
        QStringList expected;
        for (const QString& kind : {outer, QStringLiteral("Inner") + outer})
            for (int n = 1; n <= 4; ++n)
                expected << kind + QString::number(n);
        expected << QStringLiteral("Perpendicular1") << QStringLiteral("Perpendicular2");
        EXPECT_EQ(map.keys(false).join(QLatin1Char(' ')), expected.join(QLatin1Char(' '))) << diameter;
    }
    BaseTAD::setUseDiameter(saved);
}

TEST(FiberProfile, PolygonAndRosetteWriteTheirKeysInOrder)
{
    V x(1, 0, 0), y(0, 1, 0);
    // The kinds differ in order: a polygon writes its edge count first, a rosette writes its leaf
    // count after the amplitudes. In both the perpendiculars come last.
    const struct
    {
        const char* name;
        std::unique_ptr<FiberProfile> profile;
        const char* keys;
    } cases[] = {
        {"angular", std::make_unique<AngularFiberProfile>(1.0, 5, x), "NumberOfEdges Diameter Perpendicular"},
        {"taperedAngular", std::make_unique<AngularFiberProfile>(1.0, 2.0, 5, x, y),
         "NumberOfEdges Diameter1 Diameter2 Perpendicular1 Perpendicular2"},
        {"rosette", std::make_unique<RosettaFiberProfile>(1.0, 0.2, 3, x),
         "Diameter AmplitudeFraction NumberOfLeaves Perpendicular"},
        {"taperedRosette", std::make_unique<RosettaFiberProfile>(1.0, 2.0, 0.1, 0.3, 3, x, y),
         "Diameter1 Diameter2 AmplitudeFraction1 AmplitudeFraction2 NumberOfLeaves Perpendicular1 Perpendicular2"},
    };
    const bool saved = BaseTAD::useDiameter();
    BaseTAD::setUseDiameter(true);
    // Taken by reference because the unique_ptr in a case cannot be copied.
    for (const auto& c : cases) {
        SettingsMap map;
        EXPECT_TRUE(c.profile->writeToMap(map));
        EXPECT_EQ(map.keys(false).join(QLatin1Char(' ')).toStdString(), c.keys) << c.name;
    }
    BaseTAD::setUseDiameter(saved);
}

TEST(FiberProfile, OrientedConstructorsNormaliseTheCallersPerpendiculars)
{
    // Each constructor leaves the vectors it was given at unit length; the
    // profile keeps copies of the unit vectors.
    using Make = std::unique_ptr<FiberProfile> (*)(V&, V&);
    const struct
    {
        const char* name;
        Make make;
        // Tells whether the constructor takes a second vector.
        bool two;
    } cases[] = {
        {"angular", [](V& p, V&) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<AngularFiberProfile>(1.0, 4, p);
         }, false},
        {"taperedAngular", [](V& p, V& q) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<AngularFiberProfile>(1.0, 2.0, 4, p, q);
         }, true},
        {"rosette", [](V& p, V&) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<RosettaFiberProfile>(1.0, 0.2, 3, p);
         }, false},
        {"taperedRosette", [](V& p, V& q) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<RosettaFiberProfile>(1.0, 2.0, 0.1, 0.2, 3, p, q);
         }, true},
        {"cellulose", [](V& p, V&) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<CelluloseFiberProfile>(2, 1, 1, 0.5, p);
         }, false},
        {"taperedCellulose", [](V& p, V& q) -> std::unique_ptr<FiberProfile> {
             return std::make_unique<CelluloseFiberProfile>(2, 1, 2, 1, 1, 0.5, 1, 0.5, p, q);
         }, true},
        {"arbitrary", [](V& p, V&) -> std::unique_ptr<FiberProfile> {
             bool ok = false;
             return std::make_unique<ArbitraryFiberProfile>(std::vector<double>{1, 2}, std::vector<double>{},
                                                            std::vector<double>{90}, p, ok);
         }, false},
        {"taperedArbitrary", [](V& p, V& q) -> std::unique_ptr<FiberProfile> {
             bool ok = false;
             return std::make_unique<ArbitraryFiberProfile>(std::vector<double>{1, 2}, std::vector<double>{},
                                                            std::vector<double>{90}, p, q, ok);
         }, true},
    };
    for (const auto& c : cases) {
        // Both vectors have length 2, so normalising them is visible from the outside.
        V p(0, 2, 0);
        V q(0, 0, -2);
        const auto profile = c.make(p, q);
        EXPECT_EQ(p, V(0, 1, 0)) << c.name;
        EXPECT_EQ(profile->perpendicular1(), V(0, 1, 0)) << c.name;
        // A constructor for one perpendicular must leave q alone, and its profile then reports p
        // at the end as well.
        EXPECT_EQ(q, c.two ? V(0, 0, -1) : V(0, 0, -2)) << c.name;
        EXPECT_EQ(profile->perpendicular2(), c.two ? V(0, 0, -1) : V(0, 1, 0)) << c.name;
    }
    // A zero vector stays zero.
    V zero;
    const AngularFiberProfile flat(1.0, 4, zero);
    EXPECT_EQ(zero, V());
    EXPECT_EQ(flat.perpendicular1(), V());
}

TEST(FiberProfile, ArbitraryOutlineBetweenGivenAngles)
{
    V x(1, 0, 0);
    bool ok = false;
    // The first radius sits at angle 0 and the others at the listed angles in degrees, so n radii
    // need n - 1 angles.
    ArbitraryFiberProfile two({1, 2}, {}, {90}, x, ok);
    ASSERT_TRUE(ok);
    two.setAxis(zAxis);
    const double pi = std::numbers::pi;
    const struct
    {
        // Between corners the radius changes linearly with the angle, 1.5 at 45 degrees. After the
        // last corner it runs back to the first one at 360 degrees: 225 is halfway from 90, hence
        // 1.5 again.
        double degrees, radius;
    } outline[] = {{0, 1}, {45, 1.5}, {90, 2}, {225, 1.5}};
    for (const auto& o : outline) {
        EXPECT_TRUE(inside(two, polar(o.radius * 0.999, o.degrees * pi / 180))) << o.degrees;
        EXPECT_FALSE(inside(two, polar(o.radius * 1.001, o.degrees * pi / 180))) << o.degrees;
    }
    // A single radius needs no angle and describes a circle.
    ArbitraryFiberProfile circle({1.5}, {}, {}, x, ok);
    ASSERT_TRUE(ok);
    circle.setAxis(zAxis);
    EXPECT_TRUE(inside(circle, polar(1.49, 2.0)));
    EXPECT_FALSE(inside(circle, polar(1.51, 4.0)));

    // Two corners at one angle make a step in the outline.
    ArbitraryFiberProfile stepped({1, 1, 2}, {}, {90, 90}, x, ok);
    ASSERT_TRUE(ok);
    stepped.setAxis(zAxis);
    // Up to 90 degrees the radius is 1. Just past it, at 91, it starts from 2 and has lost only
    // 1/270 of the way back to 1, so 1.9 is inside.
    EXPECT_FALSE(inside(stepped, polar(1.1, 89 * pi / 180)));
    EXPECT_TRUE(inside(stepped, polar(1.9, 91 * pi / 180)));

    ArbitraryFiberProfile ring({1, 2}, {0.5, 1}, {90}, x, ok);
    // Here the cavity grows with the outline: at angle 0 its radius goes from 0.5 to 0.6, unlike
    // the lumen of the hollow and cellulose profiles, which shrinks.
    ring.grow(0.1);
    ring.setAxis(zAxis);
    EXPECT_FALSE(inside(ring, polar(0.59, 0)));
    EXPECT_TRUE(inside(ring, polar(0.61, 0)));
    EXPECT_DOUBLE_EQ(ring.maxRadius(), 2.1);
    // An arbitrary outline offers no blend, not even with itself.
    EXPECT_FALSE(ring.blendWithNext(ring));

    // The angle key is required even for a single radius, as noAngle shows. The tapered form has
    // one list of radii and differs by its two perpendiculars. For cellulose, outer sizes are
    // refused when negative but may be 0.
    const KeyCase cases[] = {
        {"angleCount", "Arbitrary", 0, "Radius 1,2,3\nAngle 90\nPerpendicular 1,0,0\n", false,
         " The number of angles must be the number of radii-1.\n The number of angles is 1 and the number of radii 3."},
        {"innerCount", "Arbitrary", 0, "Radius 1,2,3\nInnerRadius 0.5,0.5\nAngle 90,180\nPerpendicular 1,0,0\n",
         false, " The number of radii and inner Radii do not match."},
        // Only the counts are checked: any order of angles has sectors of
        // positive width, and a corner may sit on the axis.
        {"descending", "Arbitrary", 0, "Radius 1,2,3\nAngle 180,90\nPerpendicular 1,0,0\n", true, ""},
        {"zeroCorner", "Arbitrary", 0, "Radius 1,0,1\nAngle 90,180\nPerpendicular 1,0,0\n", true, ""},
        {"noAngle", "Arbitrary", 0, "Radius 1\n", false, " Angle is missing"},
        {"valid", "Arbitrary", 1, "Radius 1,2,3\nAngle 90,180\nPerpendicular1 1,0,0\nPerpendicular2 0,1,0\n", true,
         ""},
        {"celluloseInner", "Cellulose", 0, "Radius1 2\nRadius2 1\nInnerRadius1 1\n", false,
         " InnerRadius2/InnerDiameter2 is missing"},
        {"celluloseEnd", "Cellulose", 1, "Radius1 2\nRadius2 1\nInnerRadius1 1\nInnerRadius2 1\nRadius3 2\n",
         false, " Radius4/Diameter4 is missing"},
        // An outer semi-axis of 0 reads as it stands; only a negative one is refused.
        {"celluloseZero", "Cellulose", 1, "Radius1 0\nDiameter2 0\nInnerRadius1 0\nInnerRadius2 0\nRadius3 2\n"
                                         "Radius4 1\nInnerRadius3 0\nInnerRadius4 0\nPerpendicular1 1,0,0\n"
                                         "Perpendicular2 1,0,0\n", true, ""},
        {"celluloseNegative", "Cellulose", 0, "Radius1 2\nRadius2 -1\nInnerRadius1 0\nInnerRadius2 0\n"
                                             "Perpendicular 1,0,0\n", false, " Radius2/Diameter2 must not be negative"},
    };
    for (const KeyCase& c : cases) {
        auto profile = createFiberProfile(QLatin1String(c.type));
        profile->setTapered(c.general);
        SettingsMap map;
        map.readString(QString::fromUtf8(c.text));
        QString error;
        EXPECT_EQ(profile->readFromMap(map, error), c.ok) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }
}

// The size factor widens the cellulose outline but never its lumen; an
// arbitrary outline scales its cavity with it.
TEST(FiberProfile, SizeFactorAndTheCavity)
{
    V x(1, 0, 0);
    const double s = 4;  // radii doubled
    CelluloseFiberProfile hollow(2, 1, 1, 0.5, x);
    CelluloseFiberProfile tapered(2, 1, 2, 1, 1, 0.5, 1, 0.5, x, x);
    // Loops over pointers so that setAxis acts on the profiles themselves and not on copies.
    for (CelluloseFiberProfile* c : {&hollow, &tapered}) {
        c->setAxis(zAxis);
        // The outer semi-axis doubles from 2 to 4, while the lumen edge stays at 1 and does not
        // move to 2: otherwise the point at 1.1 would be in the hole.
        EXPECT_TRUE(inside(*c, V(3.9, 0, 0), 0.5, s)) << c->isTapered();
        EXPECT_FALSE(inside(*c, V(4.1, 0, 0), 0.5, s)) << c->isTapered();
        EXPECT_TRUE(inside(*c, V(1.1, 0, 0), 0.5, s)) << c->isTapered();
        EXPECT_FALSE(inside(*c, V(0.9, 0, 0), 0.5, s)) << c->isTapered();
    }
    bool ok = false;
    ArbitraryFiberProfile ring({1, 2}, {0.5, 1}, {90}, x, ok);
    ASSERT_TRUE(ok);
    ring.setAxis(zAxis);
    // At angle 0 the outline goes from 1 to 2 and the cavity from 0.5 to 1, so the wall is found
    // between 1 and 2.
    EXPECT_TRUE(inside(ring, polar(1.9, 0), 0, s));
    EXPECT_FALSE(inside(ring, polar(2.1, 0), 0, s));
    EXPECT_TRUE(inside(ring, polar(1.1, 0), 0, s));
    EXPECT_FALSE(inside(ring, polar(0.9, 0), 0, s));
}

}  // namespace
}  // namespace tessaro
