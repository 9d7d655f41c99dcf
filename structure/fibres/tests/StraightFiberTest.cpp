/*
 * Checks straight fibres, finite ones with flat, rounded or cut ends and infinite ones, with
 * several kinds of profile. Most tests build a fibre directly, or from a text block through
 * createTAD, and then compare points, lengths or axes with values worked out by hand. A finite
 * fibre is defined by two end points, from which its centre, length and direction follow; an
 * infinite one has a position and a direction. Cutting planes are set after construction, and
 * their normals are kept pointing out of the fibre.
 */
#include "structure/fibres/CelluloseFiberProfile.h"
#include "structure/fibres/CircularFiberProfile.h"
#include "structure/fibres/EllipticalFiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/HollowFiberProfile.h"
#include "structure/fibres/InfiniteFiberTAD.h"

#include "core/settings/SettingsMap.h"
#include "structure/objectfactory/ObjectFactory.h"
#include "structure/objects/TadGeometry.h"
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
using vecops::operator*;

std::unique_ptr<FiberProfile> circle(double r)
{
    return std::make_unique<CircularFiberProfile>(r);
}

TEST(StraightFiber, FiniteInsideTestAtFlatCutAndRoundedEnds)
{
    const FiniteFiberTAD flat(V(0, 0, 0), V(10, 0, 0), Flat, Flat, circle(1));
    EXPECT_TRUE(flat.contains(V(5, 0.5, 0)));
    // This point lies both on the end plane and on the surface, so the boundary counts as inside.
    EXPECT_TRUE(flat.contains(V(10, 1, 0)));
    EXPECT_FALSE(flat.contains(V(10.5, 0, 0)));
    EXPECT_FALSE(flat.contains(V(-0.1, 0, 0)));

    const FiniteFiberTAD rounded(V(0, 0, 0), V(10, 0, 0), Flat, Rounded, circle(1));
    // The cap of radius 1 reaches to x = 11, which lies between the two probes.
    EXPECT_TRUE(rounded.contains(V(10.9, 0, 0)));
    EXPECT_FALSE(rounded.contains(V(11.1, 0, 0)));
    // Cap factor 0.75 at 0.5 beyond the end: 0.81 > 0.75.
    EXPECT_FALSE(rounded.contains(V(10.5, 0.9, 0)));
    // The squared distance 0.86 * 0.86 = 0.7396 is just below the limit of 0.75.
    EXPECT_TRUE(rounded.contains(V(10.5, 0.86, 0)));

    FiniteFiberTAD cut(V(0, 0, 0), V(10, 0, 0), Flat, CuttingPlane, circle(1));
    // The normal at 45 degrees puts the cut where (x - 10) + y = 0: the point (10.5, -0.9) gives
    // -0.4 and is inside, (10.5, 0.5) gives 1 and is outside.
    cut.setCuttingPlane2(V(1, 1, 0) * (1 / std::sqrt(2.0)));
    EXPECT_TRUE(cut.contains(V(10.5, -0.9, 0)));
    EXPECT_FALSE(cut.contains(V(10.5, 0.5, 0)));
    // A normal across the axis sets no limit.
    FiniteFiberTAD open(V(0, 0, 0), V(10, 0, 0), CuttingPlane, Flat, circle(1));
    open.setCuttingPlane1(V(0, 0, 1));
    // The axis never meets a plane parallel to it, so the start is open and a point 50 units
    // before it is inside as long as it is within the radius.
    EXPECT_TRUE(open.contains(V(-50, 0.5, 0)));
    // Normals set against the axis are turned away from the fibre.
    FiniteFiberTAD turned(V(0, 0, 0), V(10, 0, 0), CuttingPlane, CuttingPlane, circle(1));
    turned.setCuttingPlane1(V(1, 0, 0));
    turned.setCuttingPlane2(V(-1, 0, 0));
    // Outwards means against the axis at the start and along it at the end, so both normals, given
    // the wrong way round, come back with their signs changed.
    EXPECT_EQ(turned.getCuttingPlane1(), V(-1, 0, 0));
    EXPECT_EQ(turned.getCuttingPlane2(), V(1, 0, 0));
}

// A circle that counts how often it is asked for its mean radius.
class CountingCircle : public CircularFiberProfile
{
public:
    // The counter is a reference to the caller's variable, because the fibre takes ownership of
    // the profile and the test can't reach it afterwards. The variable must therefore outlive the
    // fibre.
    explicit CountingCircle(int& calls) : CircularFiberProfile(1.0), m_calls(calls) {}
    // The method can count although it is const: constness covers the reference itself, not the
    // integer it refers to.
    double meanRadius() const override
    {
        ++m_calls;
        return CircularFiberProfile::meanRadius();
    }

private:
    int& m_calls;
};

TEST(StraightFiber, InsideTestAsksForTheMeanRadiusOnlyWithARoundedEnd)
{
    struct Case
    {
        int end1;
        int end2;
        bool asks;
    };
    for (const Case& c : {Case{Flat, Flat, false}, Case{CuttingPlane, Flat, false},
                          Case{Flat, CuttingPlane, false}, Case{Rounded, Flat, true}, Case{Flat, Rounded, true}}) {
        // Declared before the fibre so that it is destroyed after the profile that refers to it.
        int calls = 0;
        const FiniteFiberTAD fibre(V(0, 0, 0), V(10, 0, 0), c.end1, c.end2, std::make_unique<CountingCircle>(calls));
        // Building the fibre may already ask for the mean radius; resetting here leaves just the
        // calls made by the inside tests.
        calls = 0;
        // One point inside and one outside, so that neither outcome asks for the mean radius
        // needlessly.
        EXPECT_TRUE(fibre.contains(V(5, 0.5, 0)));
        EXPECT_FALSE(fibre.contains(V(5, 1.5, 0)));
        // Checks whether there was a call at all, not how many, which leaves the inside test free
        // to ask more than once.
        EXPECT_EQ(calls > 0, c.asks) << c.end1 << " " << c.end2;
    }
}

TEST(StraightFiber, AxialExtentCountsTheEndCaps)
{
    // The overhang of the second end counts twice. A cap of radius 1 gives 10 + 2 * 1 = 12, and a
    // cut at 45 degrees reaches radius * tan(45) = 1 further and gives 12 too. For a normal almost
    // across the axis the cosine is held at 0.1, which limits the overhang to sqrt(1 - 0.01) /
    // 0.1, about 9.95, and the extent to about 29.9.
    const struct
    {
        int end1, end2;
        V plane2;
        double extent;
    } cases[] = {
        {Flat, Flat, V(1, 0, 0), 10.0},
        {Flat, Rounded, V(1, 0, 0), 12.0},
        {Flat, CuttingPlane, V(1, 1, 0), 12.0},
        {Flat, CuttingPlane, V(0.001, 1, 0), 10 + 2 * std::sqrt(0.99) / 0.1},
    };
    for (const auto& c : cases) {
        FiniteFiberTAD fibre(V(0, 0, 0), V(10, 0, 0), c.end1, c.end2, circle(1));
        // Scales the normal to unit length; x and y are enough, as z is 0 in each row.
        fibre.setCuttingPlane2(c.plane2 * (1 / std::sqrt(c.plane2.x * c.plane2.x + c.plane2.y * c.plane2.y)));
        EXPECT_NEAR(fibre.axialExtent(), c.extent, 1e-12);
    }
    // An infinite fibre has no length to give and answers with -1, which callers must not use as a
    // size.
    EXPECT_EQ(InfiniteFiberTAD(V(0, 0, 0), V(0, 1, 0), circle(1)).axialExtent(), -1.0);
}

TEST(StraightFiber, DegenerateFibresReadAsTheyStand)
{
    // Coinciding end points: length 0, axis x; with rounded ends a ball,
    // whatever the profile's sizes along the fibre.
    for (const char* text :
         {"Object1:Type ShortCircularFiber\nObject1:Radius 1\n",
          "Object1:Type GeneralShortCircularFiber\nObject1:Radius1 1\nObject1:Radius2 1\n"}) {
        // Both types share these lines; only the radius keys differ, one for the plain profile and
        // two for the tapered one.
        auto map = mapAtBlock(QString::fromUtf8(text) +
                              QStringLiteral("Object1:Point1 1,1,1\nObject1:Point2 1,1,1\n"
                                             "Object1:FiberEndType1 Rounded\nObject1:FiberEndType2 Rounded\n"));
        QString error;
        const auto object = createTAD(*map, error);
        ASSERT_TRUE(object) << text << error.toStdString();
        const auto& fibre = dynamic_cast<const FiniteFiberTAD&>(*object);
        EXPECT_EQ(fibre.length(), 0.0);
        EXPECT_EQ(fibre.direction(), V(1, 0, 0));
        // Distances from the centre (1,1,1) are 0.9, about 0.71 and about 1.03, so the first two
        // points are in the ball of radius 1 and the third is not, though each of its offsets is
        // below 1.
        EXPECT_TRUE(fibre.contains(V(1, 1.9, 1))) << text;
        EXPECT_TRUE(fibre.contains(V(1.5, 1.5, 1))) << text;
        EXPECT_FALSE(fibre.contains(V(1.5, 1.9, 1))) << text;
    }
    // A zero direction stays zero.
    auto map = mapAtBlock(QStringLiteral("Object1:Type InfiniteCircularFiber\nObject1:Position 0,0,0\n"
                                         "Object1:Direction 0,0,0\nObject1:Radius 1\n"));
    QString error;
    const auto object = createTAD(*map, error);
    ASSERT_TRUE(object) << error.toStdString();
    EXPECT_EQ(dynamic_cast<const InfiniteFiberTAD&>(*object).direction(), V(0, 0, 0));
}

TEST(StraightFiber, ReadsKeysWithTheStatedMessages)
{
    // Each row has one fault and the exact message it must give. The last two rows hold nothing
    // but a type, which shows that an unknown type is refused before any other key is missed. Type
    // names are case-sensitive, so a small first letter is enough to fail.
    const struct
    {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"noPoint2", "Object1:Type ShortCircularFiber\nObject1:Point1 0,0,0\nObject1:FiberEndType1 Flat\n"
                     "Object1:FiberEndType2 Flat\nObject1:Radius 1\n",
         "Object parameters error: Point2 is missing"},
        {"noDirection", "Object1:Type InfiniteCircularFiber\nObject1:Position 0,0,0\nObject1:Radius 1\n",
         "Object parameters error: Direction is missing"},
        {"badRadius", "Object1:Type ShortHollowFiber\nObject1:Point1 0,0,0\nObject1:Point2 1,0,0\n"
                      "Object1:FiberEndType1 Flat\nObject1:FiberEndType2 Flat\nObject1:Radius -1\n"
                      "Object1:InnerRadius 0.5\n",
         "Object parameters error: Radius/Diameter must not be negative"},
        {"unknownProfile", "Object1:Type ShortSquareFiber\n", "The object type ShortSquareFiber is not supported"},
        {"lowerCase", "Object1:Type shortCircularFiber\n", "The object type shortCircularFiber is not supported"},
    };
    for (const auto& c : cases) {
        auto map = mapAtBlock(QString::fromUtf8(c.text));
        QString error;
        // A failed read returns null and puts the reason in error; both parts are checked, since
        // callers rely on either.
        EXPECT_FALSE(createTAD(*map, error)) << c.name;
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.name;
    }

    // An end type may be given as a word or as a number, 2 standing for Rounded, and a size as a
    // radius or a diameter, so Diameter 2 reads as radius 1.
    auto map = mapAtBlock(QStringLiteral("Object1:Type ShortCircularFiber\nObject1:Point1 0,0,0\n"
                                         "Object1:Point2 0,0,4\nObject1:FiberEndType1 Rounded\n"
                                         "Object1:FiberEndType2 2\nObject1:Diameter 2\n"));
    QString error;
    const auto object = createTAD(*map, error);
    ASSERT_TRUE(object) << error.toStdString();
    const auto& fibre = dynamic_cast<const FiniteFiberTAD&>(*object);
    EXPECT_EQ(fibre.endType1(), Rounded);
    EXPECT_EQ(fibre.endType2(), Rounded);
    // The position is the midpoint of the two end points, not the first of them.
    EXPECT_EQ(fibre.position(), V(0, 0, 2));
    EXPECT_EQ(fibre.direction(), V(0, 0, 1));
    EXPECT_EQ(fibre.radius(), 1.0);
    // Text that is no known end type falls back to Flat without an error; a word must match in
    // full, so "Rounder" is not taken for Rounded.
    for (const char* text : {"Flat", "0", "flat", "", "Rounder"})
        EXPECT_EQ(fiberEndTypeFromText(QLatin1String(text)), Flat) << text;

    // A cutting end without its plane takes the default, turned against the axis.
    auto cutMap = mapAtBlock(QStringLiteral("Object1:Type ShortCircularFiber\nObject1:Point1 5,0,0\n"
                                            "Object1:Point2 0,0,0\nObject1:FiberEndType1 CuttingPlane\n"
                                            "Object1:FiberEndType2 Flat\nObject1:Radius 1\n"));
    const auto cutObject = createTAD(*cutMap, error);
    ASSERT_TRUE(cutObject);
    // The fibre runs from x = 5 to x = 0, so its axis is -x and the outward normal at the start is
    // +x.
    EXPECT_EQ(dynamic_cast<const FiniteFiberTAD&>(*cutObject).getCuttingPlane1(), V(1, 0, 0));
}

TEST(StraightFiber, TypeNamesAndRoundTripsOfEveryForm)
{
    // One fibre for each form: constant, tapered, hollow and infinite. The order must match the
    // names below, and the first one must stay the fibre with two cutting ends, as it is fetched
    // by index.
    std::vector<std::unique_ptr<BaseTAD>> fibres;
    fibres.push_back(std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(10, 0, 0), CuttingPlane, CuttingPlane, circle(1)));
    fibres.push_back(std::make_unique<FiniteFiberTAD>(V(1, 2, 3), V(1, 2, 9), Rounded, Flat,
                                                      std::make_unique<CircularFiberProfile>(1, 2)));
    fibres.push_back(std::make_unique<FiniteFiberTAD>(V(0, 0, 0), V(0, 5, 0), Flat, Flat,
                                                      std::make_unique<HollowFiberProfile>(2, 1)));
    fibres.push_back(std::make_unique<InfiniteFiberTAD>(
        V(1, 1, 1), V(0, 0, 2), std::make_unique<EllipticalFiberProfile>(2, 1, V(1, 0, 0))));
    const char* names[] = {"ShortCircularFiber", "GeneralShortCircularFiber", "ShortHollowFiber",
                           "InfiniteEllipticalFiber"};
    auto& cut = dynamic_cast<FiniteFiberTAD&>(*fibres[0]);
    // Unit normals whose normalisation on reading changes no bit.
    cut.setCuttingPlane1(V(-0.6, 0.8, 0));
    // Both normals already point outwards, x being negative at the start and positive at the end,
    // so the setters have no sign to change.
    cut.setCuttingPlane2(V(0.8, 0, 0.6));
    for (std::size_t i = 0; i < fibres.size(); ++i) {
        EXPECT_EQ(fibres[i]->typeName(), QLatin1String(names[i]));
        const QString text = blockText(*fibres[i]);
        auto map = mapAtBlock(text);
        QString error;
        const auto back = createTAD(*map, error);
        ASSERT_TRUE(back) << names[i] << ": " << error.toStdString();
        // Comparing whole blocks covers every written key at once, so a value lost or rounded on
        // reading shows up as different text.
        EXPECT_EQ(blockText(*back).toStdString(), text.toStdString()) << names[i];
        EXPECT_EQ(blockText(*fibres[i]->clone()), text) << names[i];
    }
}

TEST(StraightFiber, TransformsGrowthAndFilledObjects)
{
    FiniteFiberTAD fibre(V(0, 0, 0), V(10, 0, 0), CuttingPlane, Flat, circle(1));
    fibre.setCuttingPlane1(V(-1, 1, 0) * (1 / std::sqrt(2.0)));
    fibre.grow(0.5);
    // Growing by 0.5 adds 0.5 to the radius but also 0.5 to the whole length, a quarter at each
    // end, so the centre stays at x = 5.
    EXPECT_EQ(fibre.length(), 10.5);
    EXPECT_EQ(fibre.radius(), 1.5);
    EXPECT_EQ(fibre.position(), V(5, 0, 0));
    // 90 degrees about z, in place: along y, same centre, the cut turned too.
    fibre.rotate(V(0, 1, 0), V(-1, 0, 0), V(0, 0, 1), true, V(100, 0, 0));
    // The first three vectors are the images of x, y and z. With the flag set the fibre turns
    // about its own centre, so the point (100,0,0) has no effect.
    EXPECT_EQ(fibre.position(), V(5, 0, 0));
    EXPECT_NEAR(fibre.direction().y, 1.0, 1e-15);
    // The normal (-1, 1, 0) / sqrt(2) becomes -1 times the image of x plus 1 times the image of y,
    // which is (-1, -1, 0) / sqrt(2).
    EXPECT_NEAR(fibre.getCuttingPlane1().x, -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(fibre.getCuttingPlane1().y, -std::sqrt(0.5), 1e-15);
    // The centre is at y = 0 and half the length is 5.25. Scaling by 2 then moves the far end from
    // 5.25 to 10.5 and the radius from 1.5 to 3.
    EXPECT_NEAR(fibre.getStartPoint().y, -5.25, 1e-12);
    fibre.scale(2);
    EXPECT_NEAR(fibre.getEndPoint().y, 10.5, 1e-12);
    EXPECT_EQ(fibre.radius(), 3.0);

    // A fibre that is already solid has nothing to fill and returns null, so callers must check
    // the result.
    EXPECT_FALSE(FiniteFiberTAD(V(0, 0, 0), V(1, 0, 0), Flat, Flat, circle(1)).makeFilledObject());
    FiniteFiberTAD tube(V(0, 0, 0), V(6, 0, 0), CuttingPlane, Rounded, std::make_unique<HollowFiberProfile>(2, 1));
    tube.setCuttingPlane1(V(-1, 0.5, 0));
    EXPECT_TRUE(tube.isHollow());
    // Filling drops the inner radius and keeps the rest: the outer radius, length, end types and
    // cutting plane carry over to the solid fibre.
    const auto filled = tube.makeFilledObject();
    ASSERT_TRUE(filled);
    const auto& solid = dynamic_cast<const FiniteFiberTAD&>(*filled);
    EXPECT_EQ(solid.typeName(), QStringLiteral("ShortCircularFiber"));
    EXPECT_EQ(solid.radius(), 2.0);
    EXPECT_EQ(solid.length(), 6.0);
    EXPECT_EQ(solid.endType2(), Rounded);
    EXPECT_EQ(solid.getCuttingPlane1(), tube.getCuttingPlane1());
    // At 0.5 from the axis the point is in the bore of radius 1, so it belongs to the solid copy
    // and not to the tube.
    EXPECT_TRUE(solid.contains(V(3, 0.5, 0)));
    EXPECT_FALSE(tube.contains(V(3, 0.5, 0)));
    const InfiniteFiberTAD pipe(V(0, 0, 0), V(0, 0, 1), std::make_unique<HollowFiberProfile>(2, 1));
    EXPECT_EQ(pipe.makeFilledObject()->typeName(), QStringLiteral("InfiniteCircularFiber"));
    V x(1, 0, 0), y(0, 1, 0);
    // The perpendicular turns from x to y along the fibre. The probe at z = 0.1 sits close to the
    // start, where it has hardly turned, and lies in the lumen.
    const FiniteFiberTAD cellulose(V(0, 0, 0), V(0, 0, 5), Flat, Flat,
                                   std::make_unique<CelluloseFiberProfile>(2, 1, 2, 1, 1, 0.5, 1, 0.5, x, y));
    const auto lumenFilled = cellulose.makeFilledObject();
    EXPECT_EQ(lumenFilled->typeName(), QStringLiteral("GeneralShortEllipticalFiber"));
    EXPECT_TRUE(lumenFilled->contains(V(0.5, 0, 0.1)));
    EXPECT_FALSE(cellulose.contains(V(0.5, 0, 0.1)));
}

TEST(StraightFiber, OrientationAlongTheAxis)
{
    const FiniteFiberTAD fibre(V(0, 0, 0), V(0, 0, 4), Flat, Flat, circle(1));
    double phi, theta, psi;
    // Outside the fibre there is no orientation: the call returns false and still sets phi to 0.
    EXPECT_FALSE(fibre.orientationAt(V(3, 0, 0), phi, theta, psi));
    EXPECT_EQ(phi, 0.0);
    ASSERT_TRUE(fibre.orientationAt(V(0, 0, 1), phi, theta, psi));
    // The expected frame has the fibre axis first, a unit vector across it second and their cross
    // product third, which makes it right-handed.
    V e1(0, 0, 1), e2 = perpendicularUnitVector(V(0, 0, 1)), e3(e1.y * e2.z - e1.z * e2.y,
                                                             e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    double ephi, etheta, epsi;
    ASSERT_TRUE(axesToEulerAngles(e1, e2, e3, ephi, etheta, epsi));
    EXPECT_DOUBLE_EQ(phi, ephi);
    EXPECT_DOUBLE_EQ(theta, etheta);
    EXPECT_DOUBLE_EQ(psi, epsi);
    // An oriented infinite fibre turns with its perpendicular.
    InfiniteFiberTAD flatFibre(V(0, 0, 0), V(1, 0, 0), std::make_unique<EllipticalFiberProfile>(2, 1, V(0, 1, 0)));
    ASSERT_TRUE(flatFibre.orientationAt(V(5, 0, 0), phi, theta, psi));
    V u, v, w;
    // Turns the angles back into axes, since vectors can be compared directly while different
    // angles may describe the same frame.
    eulerAnglesToAxes(phi, theta, psi, u, v, w);
    EXPECT_NEAR(v.y, 1.0, 1e-12);

    // A finite fibre turns its perpendicular from the start's to the end's
    // about the axis, in proportion to the axial position (not clamped past
    // a rounded end); the turn from y to -z is three quarters, not one.
    const double h = std::sqrt(0.5);
    const struct
    {
        V end;
        double x;
        V expected;
    } cases[] = {
        {V(0, 0, 1), 5.0, V(0, h, h)},
        {V(0, 0, -1), 5.0, V(0, -h, h)},
        {V(0, 0, 1), 11.0, V(0, -std::sin(0.05 * std::numbers::pi), std::cos(0.05 * std::numbers::pi))},
    };
    for (const auto& c : cases) {
        // The second end is rounded so that the probe at x = 11, past the end point, still counts
        // as inside and gets an orientation.
        const FiniteFiberTAD twisted(V(0, 0, 0), V(10, 0, 0), Flat, Rounded,
                                     std::make_unique<EllipticalFiberProfile>(2, 1, 2, 1, V(0, 1, 0), c.end));
        ASSERT_TRUE(twisted.orientationAt(V(c.x, 0, 0), phi, theta, psi)) << c.x;
        eulerAnglesToAxes(phi, theta, psi, u, v, w);
        EXPECT_NEAR(u.x, 1.0, 1e-12);
        EXPECT_NEAR(v.x, c.expected.x, 1e-12) << c.end.z << " " << c.x;
        EXPECT_NEAR(v.y, c.expected.y, 1e-12) << c.end.z << " " << c.x;
        EXPECT_NEAR(v.z, c.expected.z, 1e-12) << c.end.z << " " << c.x;
    }
}

}  // namespace
}  // namespace tessaro
