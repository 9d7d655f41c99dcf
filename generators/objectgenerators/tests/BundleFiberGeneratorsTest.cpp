/*
 * Tests the generators that build a bundle of fibres as one combined object, with finite or with
 * infinite fibres. The central technique is replay: a test seeds the random source, creates a
 * bundle, seeds again with the same value and repeats the draws by hand on a second generator, so
 * the expected geometry comes from the same numbers. This holds only while the hand-made draws
 * keep the generator's order: centre, bundle frame, two bundle diameters, fibre count, the sizes
 * of the fibres, then a position and an angle per fibre. Further tests check statistics,
 * separation of crowded fibres, error messages and the settings map.
 */
#include "generators/objectgenerators/BundleInfFiberGenerator.h"
#include "generators/objectgenerators/BundleShortFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/CombinedObjectTAD.h"
#include "structure/objects/FiberBaseTAD.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessaro {
namespace {

using namespace vecops;
using testing::cubeDomain;
using testing::objectText;

// Hands ownership from the base pointer to one of the concrete type, so that callers can reach
// getObjects(). An object of another kind is reported as a test failure and gives a null pointer.
std::unique_ptr<CombinedObjectTAD> combined(std::unique_ptr<BaseTAD> object)
{
    auto* f = dynamic_cast<CombinedObjectTAD*>(object.get());
    EXPECT_NE(f, nullptr);
    // The base pointer must let go before the new owner is made, or both would delete the same
    // object.
    object.release();
    return std::unique_ptr<CombinedObjectTAD>(f);
}

TEST(BundleFiberGeneratorsTest, DefaultShortBundleReplaysItsDraws)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    BundleShortFiberGenerator g(QStringLiteral("Circular"), 0);
    EXPECT_EQ(g.name(), QStringLiteral("BundleShortCircularFiberGenerator"));
    // Separation would move the fibres away from the drawn positions, which the replay below
    // compares exactly.
    g.bundle.removeOverlap = false;
    seedRandom(19);
    auto bundle = combined(g.createObject(domain));
    // The first number after the bundle marks where the random sequence stands. The replay has to
    // arrive at the same number, which shows that it made the same draws.
    const double next = randomUnit();

    seedRandom(19);
    BundleShortFiberGenerator c(QStringLiteral("Circular"), 0);
    // Margin from the largest fibre (4 um radius, 50 um long) and bundle (30 um).
    const double margin = std::sqrt(2.5e-5 * 2.5e-5 + 3.4e-5 * 3.4e-5);
    // The legs are half the fibre length, 25 um, and bundle radius plus fibre radius, 30 + 4 = 34
    // um, which gives a margin of about 42.2 um.
    EXPECT_NEAR(g.lastMargin(), margin, 1e-15);
    // In an open domain the margin widens the range for the centre, so the replay needs the same
    // margin to turn the same random numbers into the same point.
    c.center.setDomain(&domain, g.lastMargin());
    const V3 reference = c.center.draw();
    V3 axis, second, third;
    c.bundle.orientation.draw(axis, second, third);
    // The cross product fixes the sign of the second in-plane direction. With the opposite sign
    // the expected fibres would be mirrored across the first one.
    const V3 z = cross(axis, second);
    const double a = c.bundle.diameter1.draw() / 2.0;
    const double b = c.bundle.diameter2.draw() / 2.0;
    ASSERT_EQ(c.bundle.fiberNumber.draw(), 10);
    for (int i = 0; i < 10; ++i) {
        // The sizes of all fibres are drawn before the first position. Merging this loop with the
        // position loop would change the order of the draws.
        c.diameter.draw();
        c.length.draw();
    }
    ASSERT_EQ(bundle->getObjects().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        double y = 0.0, w = 0.0;
        // Points are drawn in the rectangle around the ellipse and rejected outside it, so the
        // number of draws varies. A point at y = 0.8 a, w = 0.8 b gives 0.64 + 0.64 = 1.28 and is
        // drawn again.
        do {
            y = randomUniform(-a, a);
            w = randomUniform(-b, b);
        } while ((y / a) * (y / a) + (w / b) * (w / b) > 1.0);
        // The angle has no visible effect on a circular profile, but it belongs to the sequence
        // and must be taken before the next fibre's position.
        c.bundle.fiberAngle.draw();
        const auto& fibre = dynamic_cast<const FiniteFiberTAD&>(*bundle->getObjects()[i]);
        EXPECT_LT(length(fibre.position() - (reference + y * second + w * z)), 1e-12) << i;
        // Either sign is accepted, because a fibre along the opposite direction occupies the same
        // line.
        EXPECT_NEAR(std::abs(dot(fibre.direction(), axis)), 1.0, 1e-12);
        EXPECT_NEAR(fibre.profile().maxRadius(), 4e-6, 1e-15);
        EXPECT_NEAR(fibre.length(), 5e-5, 1e-15);
    }
    EXPECT_DOUBLE_EQ(randomUnit(), next);
    // The bundle reports the drawn reference point as its position, not the mean of its fibres.
    EXPECT_LT(length(bundle->position() - reference), 1e-12);

    // Builds three bundles in a row after one seeding. The random fibre count makes the length of
    // each draw sequence vary too, so any state carried over between bundles would show in the
    // texts.
    auto run = [&](std::uint64_t seed) {
        seedRandom(seed);
        BundleShortFiberGenerator h(QStringLiteral("Elliptical"), 0);
        h.bundle.fiberNumber.setUniform(2, 6);
        QStringList texts;
        for (int i = 0; i < 3; ++i)
            texts << objectText(*h.createObject(domain));
        return texts;
    };
    EXPECT_EQ(run(4), run(4));
    EXPECT_NE(run(4), run(5));
}

// The profile angle, in degrees, turns each fibre's profile about the bundle
// axis from the first bundle diameter toward the second.
TEST(BundleFiberGeneratorsTest, ProfileAngleTurnsEachFibreFromTheFirstBundleDiameter)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    BundleShortFiberGenerator g(QStringLiteral("Elliptical"), 0);
    g.bundle.removeOverlap = false;
    g.bundle.fiberNumber.setConstant(6);
    seedRandom(7);
    auto bundle = combined(g.createObject(domain));

    seedRandom(7);
    BundleShortFiberGenerator c(QStringLiteral("Elliptical"), 0);
    // This generator only supplies records to draw from, so it needs the same fibre count but not
    // the overlap switch.
    c.bundle.fiberNumber.setConstant(6);
    c.center.setDomain(&domain, g.lastMargin());
    c.center.draw();
    V3 axis, second, third;
    c.bundle.orientation.draw(axis, second, third);
    const V3 z = cross(axis, second);
    const double a = c.bundle.diameter1.draw() / 2.0;
    const double b = c.bundle.diameter2.draw() / 2.0;
    ASSERT_EQ(c.bundle.fiberNumber.draw(), 6);
    for (int i = 0; i < 6; ++i) {
        c.diameter.draw();
        c.length.draw();
    }
    ASSERT_EQ(bundle->getObjects().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        double y = 0.0, w = 0.0;
        do {
            y = randomUniform(-a, a);
            w = randomUniform(-b, b);
        } while ((y / a) * (y / a) + (w / b) * (w / b) > 1.0);
        const double alpha = c.bundle.fiberAngle.draw() * std::numbers::pi / 180.0;
        // At 0 degrees the expected direction is the first bundle diameter, at 90 degrees the
        // second one.
        const V3 expected = std::cos(alpha) * second + std::sin(alpha) * z;
        const auto& fibre = dynamic_cast<const FiniteFiberTAD&>(*bundle->getObjects()[i]);
        // An ellipse's orientation is a direction; either sign is the same profile.
        EXPECT_NEAR(std::abs(dot(normalized(fibre.profile().perpendicular1()), expected)), 1.0, 1e-9) << i;
    }
}

// Checks the distributions in two passes. The first runs through one random sequence and looks at
// the count and a coarse bound; the second replays the frame of each bundle, which the test of the
// uniform spread over the ellipse needs.
TEST(BundleFiberGeneratorsTest, FibreCountAndPlacementFollowTheirDistributions)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    BundleShortFiberGenerator g(QStringLiteral("Rosetta"), 0);
    // Uniform in the ellipse only without the separation.
    g.bundle.removeOverlap = false;
    g.bundle.fiberNumber.setUniform(5, 15);
    // With the axis fixed along z, the offsets of the fibres must lie in the xy plane, which can
    // be checked without knowing the drawn frame.
    g.bundle.orientation.setGivenDirection({0, 0, 1});
    seedRandom(33);
    double count = 0.0, moment = 0.0;
    int fibres = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        auto bundle = combined(g.createObject(domain));
        count += double(bundle->getObjects().size());
        for (const BaseTAD* object : bundle->getObjects()) {
            const V3 d = object->position() - bundle->position();
            EXPECT_NEAR(d.z, 0.0, 1e-15);
            // Semi-axes 30 and 15 um along the frame's second and third vectors.
            EXPECT_LE(d.x * d.x + d.y * d.y, 3e-5 * 3e-5 * (1 + 1e-12));
            fibres++;
        }
    }
    // Uniform integers 5..15: mean 10.
    EXPECT_NEAR(count / n, 10.0, 0.35);

    // Uniform over the ellipse: (y/a)^2 + (z/b)^2 has mean 1/2. The
    // positions are replayed from the same seed to know the frame.
    fibres = 0;
    // Each bundle has its own seed, set once before creation and once before the replay, so the
    // two start from the same state.
    for (int i = 0; i < 300; ++i) {
        seedRandom(100 + i);
        auto bundle = combined(g.createObject(domain));
        seedRandom(100 + i);
        // Copying the generator takes over the count range and the fixed direction along with the
        // defaults of its type.
        BundleShortFiberGenerator c = g;
        c.center.setDomain(&domain, g.lastMargin());
        const V3 reference = c.center.draw();
        V3 axis, second, third;
        c.bundle.orientation.draw(axis, second, third);
        const V3 z = cross(axis, second);
        const double a = c.bundle.diameter1.draw() / 2.0;
        const double b = c.bundle.diameter2.draw() / 2.0;
        const int n = c.bundle.fiberNumber.draw();
        for (int k = 0; k < n; ++k) {
            c.diameter.draw();
            c.length.draw();
        }
        const auto objects = bundle->getObjects();
        ASSERT_EQ(int(objects.size()), n);
        for (const BaseTAD* object : objects) {
            const V3 d = object->position() - reference;
            // Dividing by the semi-axes turns the ellipse into a unit disc. A fibre halfway along
            // the first semi-axis adds 0.25 to the moment.
            const double y = dot(d, second) / a;
            const double w = dot(d, z) / b;
            EXPECT_LE(y * y + w * w, 1.0 + 1e-12);
            moment += y * y + w * w;
            ++fibres;
        }
    }
    // The squared radius in a uniformly filled disc is itself uniform from 0 to 1, with a standard
    // deviation of about 0.29. For roughly 3000 fibres the standard error is about 0.005, so the
    // tolerance is nearly three of them.
    EXPECT_NEAR(moment / fibres, 0.5, 0.015);
}

// Covers placement before and after a bundle has been created, since placing depends on the axis
// that the last created bundle left in the generator.
TEST(BundleFiberGeneratorsTest, InfiniteBundleCrossesTheDomain)
{
    const Domain domain = cubeDomain(60, 1e-6, false);
    BundleInfFiberGenerator g(QStringLiteral("Hollow"));
    EXPECT_EQ(g.name(), QStringLiteral("BundleInfiniteHollowFiberGenerator"));
    EXPECT_TRUE(g.hasInnerMaterial());
    // Before any bundle the axis is zero: placing moves to the centre, after
    // its two draws.
    SphereTAD sphere({0, 0, 0}, 1e-6);
    seedRandom(1);
    EXPECT_FALSE(g.placeObject(sphere, domain));
    seedRandom(1);
    // Two numbers are skipped by hand, so the third is what has to follow a refused placement. The
    // draws are spent even though the sphere is turned down.
    randomUnit();
    randomUnit();
    const double afterTwo = randomUnit();
    seedRandom(1);
    g.placeObject(sphere, domain);
    EXPECT_DOUBLE_EQ(randomUnit(), afterTwo);
    // The combined object holds no fibres and starts off centre, so ending at the domain's centre
    // proves that it was moved.
    CombinedObjectTAD empty({1e-6, 2e-6, 3e-6}, 1.0, {1, 0, 0}, {0, 1, 0});
    BundleInfFiberGenerator fresh(QStringLiteral("Circular"));
    ASSERT_TRUE(fresh.placeObject(empty, domain));
    EXPECT_LT(length(empty.position() - domain.center()), 1e-15);

    seedRandom(2);
    auto bundle = combined(g.createObject(domain));
    ASSERT_EQ(bundle->getObjects().size(), 10u);
    const V3 axis = g.lastAxis();
    EXPECT_NEAR(length(axis), 1.0, 1e-12);
    // Fibre radius, half the domain diagonal and bundle radius add up to the largest offset from
    // the centre.
    const double R = 4e-6 + InfFiberGenerator::domainDiagonal(domain) / 2.0 + 3e-5;
    const V3 off = bundle->position() - domain.center();
    // Shifting an infinite bundle along its own axis changes nothing, so the offset has no part
    // along the axis.
    EXPECT_NEAR(dot(off, axis), 0.0, 1e-15);
    EXPECT_LE(length(off), R);
    for (const BaseTAD* object : bundle->getObjects()) {
        const auto& fibre = dynamic_cast<const InfiniteFiberTAD&>(*object);
        EXPECT_NEAR(std::abs(dot(fibre.direction(), axis)), 1.0, 1e-12);
        EXPECT_NEAR(fibre.profile().maxRadius(), 4e-6, 1e-15);
    }
    ASSERT_TRUE(g.placeObject(*bundle, domain));
    EXPECT_NEAR(dot(bundle->position() - domain.center(), axis), 0.0, 1e-15);

    // No fibres is a valid count: the result is an empty combined object, not a null pointer.
    g.bundle.fiberNumber.setConstant(0);
    EXPECT_TRUE(combined(g.createObject(domain))->getObjects().empty());
}

TEST(BundleFiberGeneratorsTest, SeparatedFibresStayApartInsideTheEllipse)
{
    // Two voxel lengths per fibre radius and a crowded bundle: the uniform
    // layout overlaps, the separated one does not, up to the voxel grid the
    // separation works on (a voxel diagonal).
    const double h = 1e-6;
    const Domain domain = cubeDomain(100, h, false);
    const double r = 2e-6;
    // One voxel diagonal is about 1.41 um, so centre lines of touching fibres, 4 um apart, may
    // come as close as about 2.59 um.
    const double tolerance = std::sqrt(2.0) * h;
    struct Case
    {
        const char* type;
        bool infinite;
    };
    for (const Case c : {Case{"Circular", false}, Case{"Circular", true}}) {
        SCOPED_TRACE(c.type);
        // Seeds on each call, so two calls with the same seed differ only in the separation and
        // start from the same drawn layout.
        auto make = [&](bool separate, std::uint64_t seed) {
            seedRandom(seed);
            std::unique_ptr<BaseTAD> object;
            if (c.infinite) {
                BundleInfFiberGenerator g(QString::fromLatin1(c.type));
                g.diameter.setConstant(2 * r);
                g.bundle.fiberNumber.setConstant(12);
                // Twelve fibres of 2 um radius cover a third of the circle of 12 um radius. That
                // leaves room to separate them, while a uniform layout easily overlaps.
                g.bundle.diameter1.setConstant(2.4e-5);
                g.bundle.diameter2.setConstant(2.4e-5);
                g.bundle.removeOverlap = separate;
                object = g.createObject(domain);
            } else {
                BundleShortFiberGenerator g(QString::fromLatin1(c.type), 0);
                g.diameter.setConstant(2 * r);
                g.bundle.fiberNumber.setConstant(12);
                g.bundle.diameter1.setConstant(2.4e-5);
                g.bundle.diameter2.setConstant(2.4e-5);
                g.bundle.removeOverlap = separate;
                object = g.createObject(domain);
            }
            return combined(std::move(object));
        };
        // Local bundle coordinates of each fibre's centre line.
        auto sections = [](const CombinedObjectTAD& bundle) {
            // The first fibre stands for the bundle axis, so the bundle must not be empty. That
            // the other fibres are parallel to it is checked further down.
            const V3 axis = normalized(dynamic_cast<const FiberBaseTAD&>(*bundle.getObjects()[0]).direction());
            std::vector<V3> out;
            for (const BaseTAD* o : bundle.getObjects()) {
                V3 d = o->position() - bundle.position();
                // Removing the part along the axis leaves the distance between parallel lines.
                // Without it, two fibres shifted lengthwise would seem to be apart while they
                // overlap.
                d = d - axis * dot(d, axis);
                out.push_back(d);
            }
            return out;
        };
        auto closestPair = [](const std::vector<V3>& p) {
            // The start value is far above any distance here and is returned as it is when there
            // are fewer than two points.
            double best = 1e9;
            for (std::size_t i = 0; i < p.size(); ++i)
                for (std::size_t j = i + 1; j < p.size(); ++j)
                    best = std::min(best, length(p[i] - p[j]));
            return best;
        };
        for (std::uint64_t seed : {3u, 8u}) {
            const auto uniform = make(false, seed);
            const auto separated = make(true, seed);
            ASSERT_EQ(separated->getObjects().size(), 12u);
            // Guards the next check: if the uniform layout were already free of overlap, the
            // separated one would pass without having moved anything.
            EXPECT_LT(closestPair(sections(*uniform)), 2 * r - tolerance) << "the layout must start crowded";
            const std::vector<V3> p = sections(*separated);
            EXPECT_GE(closestPair(p), 2 * r - tolerance) << seed;
            // A round bundle of 12 um radius; the whole cross-section stays inside.
            const CombinedObjectTAD& b = *separated;
            const V3 axis = normalized(dynamic_cast<const FiberBaseTAD&>(*b.getObjects()[0]).direction());
            for (std::size_t i = 0; i < p.size(); ++i) {
                const auto& fibre = dynamic_cast<const FiberBaseTAD&>(*b.getObjects()[i]);
                EXPECT_NEAR(std::abs(dot(normalized(fibre.direction()), axis)), 1.0, 1e-12);
                // The centre line has to keep a fibre radius from the edge: 12 - 2 = 10 um, plus
                // the tolerance about 11.4 um.
                EXPECT_LE(length(p[i]), 1.2e-5 - r + tolerance);
            }
            // Profiles come along unchanged.
            EXPECT_NEAR(dynamic_cast<const FiberBaseTAD&>(*b.getObjects()[0]).radius(), r, 1e-15);
            // Seeded: the same draws give the same bundle.
            EXPECT_EQ(objectText(*make(true, seed)), objectText(*separated));
        }
    }
}

TEST(BundleFiberGeneratorsTest, BadSettingsGiveTheirMessages)
{
    const Domain open = cubeDomain(100, 1e-6, false);
    BundleShortFiberGenerator g(QStringLiteral("Circular"), 0);
    EXPECT_TRUE(g.bundle.removeOverlap);
    EXPECT_TRUE(g.prepareDomain(open)) << g.errorText.toStdString();
    g.bundle.removeOverlap = false;
    // The lower end decides: a range from 0 to 10 um is refused although nearly all of its values
    // are positive.
    g.bundle.diameter2.setUniform(0.0, 1e-5);
    EXPECT_FALSE(g.prepareDomain(open));
    EXPECT_EQ(g.errorText, QStringLiteral("The diameters of a fiber bundle must be larger than 0."));
    // A zero diameter never traps the position draw.
    g.bundle.diameter1.setConstant(0.0);
    auto bundle = combined(g.createObject(open));
    ASSERT_EQ(bundle->getObjects().size(), 10u);
    // The second diameter still ranges up to 10 um, so a single zero diameter is enough to put
    // this fibre on the bundle's reference point.
    EXPECT_LT(length(bundle->getObjects()[0]->position() - bundle->position()), 1e-15);

    BundleInfFiberGenerator h(QStringLiteral("Circular"));
    h.bundle.removeOverlap = false;
    // The same generator is refused in the periodic cube and accepted in the open one, so a failed
    // call does not block a later one.
    EXPECT_FALSE(h.prepareDomain(cubeDomain(100, 1e-6, true)));
    EXPECT_EQ(h.errorText, QStringLiteral("Infinite fibers cannot be generated in periodic domain."));
    EXPECT_TRUE(h.prepareDomain(open));

    QString message;
    BundleShortFiberGenerator s(QStringLiteral("Circular"), 0);
    // With voxels of 10 um the limit is about 14.1 um, above the default fibre diameter of 8 um.
    EXPECT_FALSE(s.checkMinimalSize(cubeDomain(10, 1e-5, false), message));
    EXPECT_EQ(message, QStringLiteral("The diameter of a short fiber must be at least sqrt(2)*voxel-length."));
    // The largest bundle is 50 um long and 68 um across with its fibre radii, too much for a
    // periodic cube of 20 um but not for the one of 100 um below.
    EXPECT_FALSE(s.checkMaximalSize(cubeDomain(20, 1e-6, true), false, 0, message));
    EXPECT_EQ(message,
              QStringLiteral("A short fiber-bundle of maximal size might overlap with itself in a periodic domain."));
    EXPECT_TRUE(s.checkMaximalSize(cubeDomain(100, 1e-6, true), false, 0, message));
}

// Runs both kinds with eight profiles and both values of UseDTex through the factory, then checks
// how the release changes the reading of the same map.
TEST(BundleFiberGeneratorsTest, SettingsRoundTripAndOlderAngles)
{
    const char* profiles[] = {"Circular", "Hollow",  "Elliptical",  "Cellulose",
                              "Rosetta",  "Angular", "Rectangular", "Arbitrary"};
    for (const char* kind : {"BundleShort", "BundleInfinite"}) {
        for (const char* profile : profiles) {
            for (bool dtex : {false, true}) {
                const QString type = QLatin1String(kind) + QLatin1String(profile) + "FiberGenerator";
                SettingsMap in;
                in.put(QStringLiteral("Type"), type);
                in.put(QStringLiteral("UseDTex"), dtex);
                auto first = TADGenerator::create(in, PresentRelease, 2);
                // A type name the factory does not know must stop the test here, since the pointer
                // is used right after.
                ASSERT_NE(first, nullptr) << type.toStdString();
                EXPECT_EQ(first->name(), type);
                SettingsMap written;
                first->writeToMap(written);
                auto second = TADGenerator::create(written, PresentRelease, 2);
                SettingsMap again;
                second->writeToMap(again);
                // The two written maps are compared with each other, not with the input, which
                // holds just two keys and leaves the rest to defaults.
                EXPECT_EQ(again.toText(false, true), written.toText(false, true)) << type.toStdString();
            }
        }
    }
    // Before 2017: no RemoveOverlap, profile angles in radians.
    BundleShortFiberGenerator source(QStringLiteral("Circular"), 0);
    source.bundle.fiberAngle.setUniform(0.0, std::numbers::pi);
    SettingsMap map;
    source.writeToMap(map);
    BundleShortFiberGenerator old(QStringLiteral("Circular"), 0);
    old.readFromMap(map, Release2015);
    // The source had separation switched on, yet reading its map as an older set switches it off.
    EXPECT_FALSE(old.bundle.removeOverlap);
    EXPECT_NEAR(old.bundle.fiberAngle.minValue(), 0.0, 1e-12);
    // The stored pi counts as radians in the older set and becomes 180 degrees. Read as a present
    // set, below, the same 3.14159 stays as it is, in degrees.
    EXPECT_NEAR(old.bundle.fiberAngle.maxValue(), 180.0, 1e-6);
    BundleShortFiberGenerator current(QStringLiteral("Circular"), 0);
    current.readFromMap(map, PresentRelease);
    EXPECT_TRUE(current.bundle.removeOverlap);
    EXPECT_NEAR(current.bundle.fiberAngle.maxValue(), std::numbers::pi, 1e-8);
}

TEST(BundleFiberGeneratorsTest, BundlesHandOutACopyOfTheirOrientation)
{
    BundleShortFiberGenerator shortBundle(QStringLiteral("Circular"), 2);
    BundleInfFiberGenerator infiniteBundle(QStringLiteral("Circular"));
    shortBundle.bundle.orientation.setGivenDirection({1.0, 0.0, 0.0});
    infiniteBundle.bundle.orientation.setAnisotropicDirection(2.0, 0.5, {10.0, 20.0, 30.0});
    OrientationDistribution s = shortBundle.orientationDistribution();
    const OrientationDistribution i = infiniteBundle.orientationDistribution();
    EXPECT_EQ(s.type, int(OrientationDistribution::GivenDirection));
    EXPECT_DOUBLE_EQ(s.givenDirection.x, 1.0);
    EXPECT_EQ(i.type, int(OrientationDistribution::AnisotropicDirection));
    EXPECT_DOUBLE_EQ(i.anisotropy1, 2.0);
    // The third of the three angles passed above ends up in psi.
    EXPECT_DOUBLE_EQ(i.psi, 30.0);
    // A copy: changing it leaves the generator's own.
    s.setGivenDirection({0.0, 1.0, 0.0});
    EXPECT_DOUBLE_EQ(shortBundle.bundle.orientation.givenDirection.x, 1.0);
}

}  // namespace
}  // namespace tessaro
