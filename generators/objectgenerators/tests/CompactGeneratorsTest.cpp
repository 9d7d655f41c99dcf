/*
 * Tests the generators of compact solids, from spheres to planar polyhedra, through the interface
 * they share: creating, placing, checking and storing settings. Several tests replay a creation by
 * hand after seeding with the same value, and then compare both the object and the next random
 * number. The order of draws is part of what they pin down and differs between shapes: a box draws
 * its centre before its frame, a pyramid the other way round. The remaining tests measure
 * distributions over many objects, read settings as different releases, and run parameter sets
 * against the exact error messages.
 */
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/BoxGenerator.h"
#include "generators/objectgenerators/EllipsoidGenerator.h"
#include "generators/objectgenerators/HollowSphereGenerator.h"
#include "generators/objectgenerators/PlanarPolyhedronGenerator.h"
#include "generators/objectgenerators/PyramidGenerator.h"
#include "generators/objectgenerators/SphereGenerator.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/objects/BoxTAD.h"
#include "structure/objects/EllipsoidTAD.h"
#include "structure/objects/HollowSphereTAD.h"
#include "structure/objects/PlanarPolyhedronTAD.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tessaro {
namespace {

using testing::cubeDomain;
using testing::objectText;

// Compares component by component; a tolerance of 0 demands exactly equal values. Failures are
// reported at the lines of this helper, so the calling test has to be found by its name.
void expectNear(const Vec3<double>& a, const Vec3<double>& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CompactGeneratorTest, SameSeedGivesSameObjects)
{
    const Domain domain = cubeDomain(40, 1e-6, false);
    // Functions that make a generator are kept instead of generators, so each run starts with a
    // fresh one and no state is left over from the run before.
    const std::function<std::unique_ptr<TADGenerator>()> makers[] = {
        [] { return std::make_unique<SphereGenerator>(0); },
        [] { return std::make_unique<HollowSphereGenerator>(0); },
        [] { return std::make_unique<EllipsoidGenerator>(0); },
        [] { return std::make_unique<BoxGenerator>(0); },
        [] { return std::make_unique<PyramidGenerator>(0); },
        [] { return std::make_unique<PlanarPolyhedronGenerator>(0); },
    };
    for (const auto& make : makers) {
        auto run = [&](std::uint64_t seed) {
            seedRandom(seed);
            auto g = make();
            QStringList texts;
            for (int i = 0; i < 4; ++i)
                texts << objectText(*g->createObject(domain));
            // A fifth object is created and then moved, which brings the draws of placeObject into
            // the comparison as well.
            auto moved = g->createObject(domain);
            EXPECT_TRUE(g->placeObject(*moved, domain));
            texts << objectText(*moved);
            return texts;
        };
        const QStringList first = run(17);
        EXPECT_EQ(run(17), first);
        EXPECT_NE(run(18), first);
        // Guards against a generator that repeats one object: successive objects of a single run
        // must differ.
        EXPECT_NE(first[0], first[1]);
    }
}

// The generator consumes exactly the draws of its records, in the fixed order;
// the hand-made sequence with copies of the records ends in the same state.
TEST(CompactGeneratorTest, SphereDrawsDiameterCentreThenOrientationAngles)
{
    const Domain domain = cubeDomain(20, 1e-6, false);
    SphereGenerator g(0);
    ValueDistribution d;
    d.setUniform(2e-6, 4e-6);
    g.setDiameterDistribution(d);

    seedRandom(5);
    auto sphere = g.createObject(domain);
    // Reading one more number records where the sequence stands after the creation, for comparison
    // with the replay.
    const double next = randomUnit();

    seedRandom(5);
    ValueDistribution dc = g.diameterDistribution();
    CenterDistribution cc = g.centerDistribution();
    const double r = dc.draw() / 2.0;
    // The radius serves as the margin, so the diameter has to be drawn before the centre's range
    // can be set.
    cc.setDomain(&domain, r);
    const Vec3<double> c = cc.draw();
    // A sphere looks the same in any orientation, but the generator still takes the angles.
    // Without this call the next number would not match.
    drawOrientationAngles();
    EXPECT_EQ(randomUnit(), next);
    EXPECT_DOUBLE_EQ(sphere->radius(), r);
    expectNear(sphere->position(), c, 0.0);
    EXPECT_EQ(sphere->typeName(), QStringLiteral("Sphere"));
}

TEST(CompactGeneratorTest, BoxDrawsSizesCentreThenFrame)
{
    const Domain domain = cubeDomain(20, 1e-6, false);
    BoxGenerator g(0);
    g.sizes[0].setUniform(2e-6, 3e-6);
    g.sizes[1].setUniform(4e-6, 5e-6);
    g.sizes[2].setUniform(6e-6, 7e-6);

    seedRandom(9);
    auto box = g.createObject(domain);
    const double next = randomUnit();

    seedRandom(9);
    BoxGenerator copy(0);
    // The copy takes over the sizes and keeps the default centre and orientation, which g has not
    // changed either.
    copy.sizes = g.sizes;
    const double s1 = copy.sizes[0].draw();
    const double s2 = copy.sizes[1].draw();
    const double s3 = copy.sizes[2].draw();
    // Half the space diagonal is both the margin and the radius of the box. Sides of 2, 4 and 6 um
    // give sqrt(56) / 2, about 3.74 um.
    const double m = std::sqrt(s1 * s1 + s2 * s2 + s3 * s3) / 2.0;
    copy.center.setDomain(&domain, m);
    const Vec3<double> c = copy.center.draw();
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    EXPECT_EQ(randomUnit(), next);
    EXPECT_DOUBLE_EQ(box->radius(), m);
    expectNear(box->position(), c, 0.0);
    // The first side lies along the drawn first axis.
    const Vec3<double> inside{c.x + a1.x * 0.49 * s1, c.y + a1.y * 0.49 * s1, c.z + a1.z * 0.49 * s1};
    // The face lies at half the side, so the two probes sit just on either side of it: for a side
    // of 2 um at 0.98 and 1.02 um, with the face at 1 um.
    const Vec3<double> outside{c.x + a1.x * 0.51 * s1, c.y + a1.y * 0.51 * s1, c.z + a1.z * 0.51 * s1};
    EXPECT_TRUE(box->contains(inside));
    EXPECT_FALSE(box->contains(outside));
}

// Default diameters 2e-5, 2e-5 and 1e-5 m: semi-axes 1e-5, 1e-5 and 5e-6 m
// along the drawn first, second and third axis, the centre drawn before the
// frame.
TEST(CompactGeneratorTest, EllipsoidDrawsCentreThenFrameWithHalfDiameters)
{
    const Domain domain = cubeDomain(40, 1e-6, false);
    EllipsoidGenerator g(0);
    seedRandom(5);
    auto e = g.createObject(domain);
    const double next = randomUnit();

    seedRandom(5);
    EllipsoidGenerator copy(0);
    // The margin is the largest semi-axis. The default sizes are constants, so the replay starts
    // directly with the centre.
    copy.center.setDomain(&domain, 1e-5);
    const Vec3<double> c = copy.center.draw();
    Vec3<double> a[3];
    copy.orientation.draw(a[0], a[1], a[2]);
    EXPECT_EQ(randomUnit(), next);
    expectNear(e->position(), c, 0.0);
    const double semi[3] = {1e-5, 1e-5, 5e-6};
    for (int i = 0; i < 3; ++i)
        for (double f : {0.98, 1.02}) {
            // The probes lie 2 percent inside and outside the surface on each axis, 4.9 and 5.1 um
            // on the third. As that semi-axis is half the others, exchanging it with one of them
            // would fail.
            const double r = f * semi[i];
            const Vec3<double> p{c.x + a[i].x * r, c.y + a[i].y * r, c.z + a[i].z * r};
            EXPECT_EQ(e->contains(p), f < 1.0) << "axis " << i << " at " << f;
        }
}

// The corner settings travel through the settings map into every box: a
// point just inside a sharp corner lies outside the rounded one.
TEST(CompactGeneratorTest, BoxCornerSettingsReachTheSettingsAndTheObject)
{
    BoxGenerator rounded(0);
    rounded.cornerRadius = 1e-6;
    rounded.cornerMode = 2;
    SettingsMap map;
    rounded.writeToMap(map);
    // The settings are read back into a new generator, so the boxes below depend on what the map
    // carried.
    BoxGenerator read(0);
    read.readFromMap(map, PresentRelease);
    EXPECT_EQ(read.cornerRadius, 1e-6);
    EXPECT_EQ(read.cornerMode, 2);

    const Domain domain = cubeDomain(20, 1e-6, false);
    // Both modes keep the corner radius of 1 um. Mode 0 has to ignore it, while mode 2 has to
    // apply it.
    for (const int mode : {0, 2}) {
        read.cornerMode = mode;
        // Seeding again with the same value gives both modes the same centre and frame, so the
        // corner is the only difference.
        seedRandom(3);
        auto box = read.createObject(domain);
        seedRandom(3);
        BoxGenerator copy(0);
        // The margin is half the space diagonal of the default cube with sides of 5 um, about 4.33
        // um.
        copy.center.setDomain(&domain, std::sqrt(3.0) * 5e-6 / 2);
        const Vec3<double> c = copy.center.draw();
        Vec3<double> a1, a2, a3;
        copy.orientation.draw(a1, a2, a3);
        // The probe lies 2.45 um along each axis, 0.05 um short of the faces. A corner sphere of 1
        // um radius is centred at 1.5 um on each axis, and the probe is 0.95 * sqrt(3), about 1.65
        // um, away from it, hence outside.
        const double h = 0.49 * 5e-6;
        const Vec3<double> corner{c.x + h * (a1.x + a2.x + a3.x), c.y + h * (a1.y + a2.y + a3.y),
                                  c.z + h * (a1.z + a2.z + a3.z)};
        EXPECT_EQ(box->contains(corner), mode == 0) << "mode " << mode;
    }
}

TEST(CompactGeneratorTest, PyramidDrawsSizesFrameThenCentre)
{
    const Domain domain = cubeDomain(20, 1e-6, true);
    PyramidGenerator g(0);
    g.diameter.setUniform(4e-6, 6e-6);
    g.length.setUniform(8e-6, 9e-6);

    seedRandom(3);
    auto pyramid = g.createObject(domain);
    const double next = randomUnit();

    seedRandom(3);
    PyramidGenerator copy(0);
    // The sizes are drawn from the records of g, which hold the changed ranges; frame and centre
    // come from a generator with default records.
    const double r = g.diameter.draw() / 2.0;
    const double h = g.length.draw();
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    // The margin reaches from the middle of the axis to the rim of the base. A height of 8 um and
    // a radius of 3 um give sqrt(16 + 9) = 5 um.
    copy.center.setDomain(&domain, std::sqrt(h * h / 4.0 + r * r));
    const Vec3<double> c = copy.center.draw();
    EXPECT_EQ(randomUnit(), next);
    EXPECT_DOUBLE_EQ(g.lastMargin(), std::sqrt(h * h / 4.0 + r * r));
    // A pyramid is represented as a finite fibre with an angular profile, which is why the cast
    // below asks for the fibre type.
    EXPECT_EQ(pyramid->typeName(), QStringLiteral("GeneralShortAngularFiber"));
    expectNear(pyramid->position(), c, 1e-18);
    auto* fibre = dynamic_cast<FiniteFiberTAD*>(pyramid.get());
    ASSERT_NE(fibre, nullptr);
    expectNear(fibre->direction(), a1, 1e-12);
    // The base at the start, the apex at the end of the direction.
    const auto at = [&](double along, double aside) {
        return Vec3<double>{c.x + a1.x * along * h + a2.x * aside * r, c.y + a1.y * along * h + a2.y * aside * r,
                            c.z + a1.z * along * h + a2.z * aside * r};
    };
    // The cross-section has 95 percent of its base size at -0.45 and 5 percent at 0.45. A point
    // 0.3 r off the axis is therefore inside near the base and outside near the apex, and a
    // reversed pyramid would fail both checks.
    EXPECT_TRUE(fibre->contains(at(-0.45, 0.3)));
    EXPECT_FALSE(fibre->contains(at(0.45, 0.3)));
}

TEST(CompactGeneratorTest, PlanarPolyhedronDrawsThicknessCountRaysCentreThenFrame)
{
    // Open, so that the centre's range shows the margin.
    const Domain domain = cubeDomain(20, 1e-6, false);
    PlanarPolyhedronGenerator g(0);
    g.thickness.setUniform(1e-6, 2e-6);
    g.numberOfEdges.setUniform(3, 6);
    g.rayLength.setUniform(3e-6, 4e-6);

    seedRandom(21);
    auto plate = g.createObject(domain);
    const double next = randomUnit();

    seedRandom(21);
    PlanarPolyhedronGenerator copy(0);
    copy.thickness = g.thickness;
    copy.numberOfEdges = g.numberOfEdges;
    copy.rayLength = g.rayLength;
    const double t = copy.thickness.draw();
    // The count decides how many ray lengths follow, so it has to be drawn before them.
    const int n = copy.numberOfEdges.draw();
    double rmax = 0.0;
    // Only the longest ray enters the margin, but all of them must be drawn to keep the sequence
    // in step.
    for (int i = 0; i < n; ++i)
        rmax = std::max(rmax, copy.rayLength.draw());
    copy.center.setDomain(&domain, std::sqrt(t * t + rmax * rmax) / 2.0);
    const Vec3<double> c = copy.center.draw();
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    EXPECT_EQ(randomUnit(), next);
    expectNear(plate->position(), c, 1e-18);
}

TEST(CompactGeneratorTest, DefaultSizesAndMargins)
{
    const Domain domain = cubeDomain(20, 1e-6, false);
    EXPECT_DOUBLE_EQ(SphereGenerator(0).createObject(domain)->radius(), 5e-6);
    EXPECT_NEAR(BoxGenerator(0).createObject(domain)->radius(), 4.3301e-6, 1e-10);
    EXPECT_DOUBLE_EQ(EllipsoidGenerator(0).createObject(domain)->radius(), 1e-5);
    PyramidGenerator pyramid(0);
    pyramid.createObject(domain);
    // The margin is known only after a pyramid has been created, so the object itself is dropped
    // and the generator is asked.
    EXPECT_NEAR(pyramid.lastMargin(), 1.1662e-5, 1e-9);
    auto plate = PlanarPolyhedronGenerator(0).createObject(domain);
    EXPECT_EQ(plate->typeName(), QStringLiteral("PlanarPolyhedron"));
    // Five rays of 5e-6 m, 72 degrees apart: a regular pentagon.
    const auto& corners = dynamic_cast<PlanarPolyhedronTAD&>(*plate).corners();
    ASSERT_EQ(corners.size(), 5u);
    const Vec3<double> c = plate->position();
    // The side of a regular pentagon is 2 r sin(36 degrees), here about 5.88 um.
    const double side = 2.0 * 5e-6 * std::sin(M_PI / 5.0);
    for (std::size_t i = 0; i < 5; ++i) {
        const Vec3<double>& p = corners[i];
        // The index wraps round, so the last side runs from corner 4 back to corner 0.
        const Vec3<double>& q = corners[(i + 1) % 5];
        EXPECT_NEAR(std::hypot(p.x - c.x, p.y - c.y, p.z - c.z), 5e-6, 1e-15) << i;
        EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), side, 1e-15) << i;
    }

    // A wall thicker than the radius leaves no cavity.
    HollowSphereGenerator hollow(0);
    auto shell = hollow.createObject(domain);
    // The default wall leaves a cavity, so the centre of the sphere does not belong to its
    // material.
    EXPECT_FALSE(shell->contains(shell->position()));
    ValueDistribution wall;
    // A wall of 15 um exceeds the radius of 10 um. The outer radius stays as it was and the sphere
    // becomes solid, its centre included.
    wall.setConstant(1.5e-5);
    hollow.setWallThicknessDistribution(wall);
    auto full = hollow.createObject(domain);
    EXPECT_DOUBLE_EQ(full->radius(), 1e-5);
    EXPECT_TRUE(full->contains(full->position()));
    // The inner material is a property of the generator's kind: it is still reported with the wall
    // that has just filled the cavity.
    EXPECT_TRUE(hollow.hasInnerMaterial());
    EXPECT_FALSE(SphereGenerator(0).hasInnerMaterial());
}

TEST(CompactGeneratorTest, GaussianDiametersFollowTheirDistributionClampedAtZero)
{
    const Domain domain = cubeDomain(20, 1e-6, true);
    SphereGenerator g(0);
    ValueDistribution d;
    d.setGaussian(1e-5, 1e-6, 10.0);
    g.setDiameterDistribution(d);
    seedRandom(1);
    const int n = 20000;
    double sum = 0.0;
    double sum2 = 0.0;
    for (int i = 0; i < n; ++i) {
        // The object gives its radius, so doubling it recovers the drawn diameter.
        const double x = 2.0 * g.createObject(domain)->radius();
        sum += x;
        sum2 += x * x;
    }
    const double mean = sum / n;
    const double sd = std::sqrt(sum2 / n - mean * mean);
    // The allowed deviation is four standard errors: 1 um / sqrt(20000) is about 7 nm, which makes
    // 28 nm.
    EXPECT_NEAR(mean, 1e-5, 4.0 * 1e-6 / std::sqrt(double(n)));
    // The standard error of the deviation is about 0.5 percent for this many samples, so 3 percent
    // leaves ample room.
    EXPECT_NEAR(sd, 1e-6, 0.03e-6);

    // Half of a centred gaussian is negative: those spheres get radius 0.
    d.setGaussian(0.0, 1e-6, 10.0);
    g.setDiameterDistribution(d);
    int zero = 0;
    for (int i = 0; i < 4000; ++i) {
        const double r = g.createObject(domain)->radius();
        EXPECT_GE(r, 0.0);
        // The comparison adds 1 for each sphere of radius exactly 0. The test is exact because
        // negative diameters are clamped and not merely small.
        zero += r == 0.0;
    }
    // The count of negative draws has a standard deviation of sqrt(4000 / 4), about 32, so 150 is
    // more than four of them.
    EXPECT_NEAR(zero, 2000, 150);
}

TEST(CompactGeneratorTest, CentresUniformInTheDomainWidenedByTheMargin)
{
    const double L = 2e-5;
    struct Case {
        bool periodic;
        double lo;
        double hi;
    };
    // Spheres of radius 5e-6 may stick out by their margin on open axes.
    for (const Case& c : {Case{true, 0.0, L}, Case{false, -5e-6, L + 5e-6}}) {
        const Domain domain = cubeDomain(20, 1e-6, c.periodic);
        SphereGenerator g(0);
        seedRandom(2);
        const int n = 20000;
        double sum = 0.0;
        double sum2 = 0.0;
        // Positions are of the order of 1e-5 m, so starting the minimum at 1 and the maximum at -1
        // lets the first sample replace both.
        double lo = 1.0;
        double hi = -1.0;
        for (int i = 0; i < n; ++i) {
            const double x = g.createObject(domain)->position().y;
            sum += x;
            sum2 += x * x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        const double w = c.hi - c.lo;
        const double mean = sum / n;
        // A uniform variable of width w has the standard deviation w / sqrt(12). For the periodic
        // case with 20 um, four standard errors of the mean are about 0.16 um.
        EXPECT_NEAR(mean, (c.lo + c.hi) / 2.0, 4.0 * w / std::sqrt(12.0 * n));
        EXPECT_NEAR(sum2 / n - mean * mean, w * w / 12.0, 0.03 * w * w / 12.0);
        EXPECT_GE(lo, c.lo);
        EXPECT_LE(hi, c.hi);
        // Among 20000 samples some must fall into the outermost hundredth at each end. This
        // catches a range that is too narrow, which the two bounds before it would let pass.
        EXPECT_LT(lo, c.lo + 0.01 * w);
        EXPECT_GT(hi, c.hi - 0.01 * w);
    }
}

// Averages the products of the direction components. They stay the same when a direction is
// reversed, so the test measures the spread over axes and not a preference for one of the two
// ends.
TEST(CompactGeneratorTest, IsotropicFramesGiveAnIsotropicOrientationTensor)
{
    const Domain domain = cubeDomain(20, 1e-6, true);
    // The pyramid serves as the probe because its fibre type gives access to the drawn direction.
    PyramidGenerator g(0);
    seedRandom(4);
    const int n = 20000;
    double t[3][3] = {};
    for (int i = 0; i < n; ++i) {
        auto object = g.createObject(domain);
        const Vec3<double> a = dynamic_cast<FiniteFiberTAD&>(*object).direction();
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
                t[p][q] += a[p] * a[q] / n;
    }
    // The squares of a unit vector's components add up to 1, so isotropy leaves 1/3 on the
    // diagonal and 0 elsewhere. The sampling error here is about 0.002, well under the tolerance.
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(t[p][q], p == q ? 1.0 / 3.0 : 0.0, 0.01) << p << q;
}

TEST(CompactGeneratorTest, PlacingRefusesOtherKindsWithoutDrawing)
{
    const Domain domain = cubeDomain(20, 1e-6, false);
    HollowSphereTAD hollow({0, 0, 0}, 2e-6, 1e-6);
    SphereTAD sphere({0, 0, 0}, 2e-6);
    seedRandom(8);
    // Notes the first number of the sequence and then seeds again. If it is still the next number
    // after the refused placements, none of them has drawn anything.
    const double first = randomUnit();
    seedRandom(8);
    // A hollow sphere does not pass as a sphere, nor a sphere as a hollow one, although both are
    // round.
    EXPECT_FALSE(SphereGenerator(0).placeObject(hollow, domain));
    EXPECT_FALSE(HollowSphereGenerator(0).placeObject(sphere, domain));
    EXPECT_FALSE(EllipsoidGenerator(0).placeObject(sphere, domain));
    EXPECT_FALSE(BoxGenerator(0).placeObject(sphere, domain));
    EXPECT_FALSE(PyramidGenerator(0).placeObject(sphere, domain));
    EXPECT_FALSE(PlanarPolyhedronGenerator(0).placeObject(sphere, domain));
    EXPECT_EQ(randomUnit(), first);

    // The pyramid is moved with the margin of this generator's last pyramid.
    PyramidGenerator small(0);
    // A height and a diameter of 2 um give a margin of sqrt(1 + 1), about 1.41 um.
    small.diameter.setConstant(2e-6);
    small.length.setConstant(2e-6);
    small.createObject(domain);
    auto big = PyramidGenerator(0).createObject(domain);
    const double margin = small.lastMargin();
    for (int i = 0; i < 200; ++i) {
        // The larger pyramid is moved by the generator of the small one. Its own margin of about
        // 11.7 um would let many of the 200 centres fall outside the limits checked here.
        ASSERT_TRUE(small.placeObject(*big, domain));
        const Vec3<double> p = big->position();
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(p[a], -margin);
            EXPECT_LE(p[a], 2e-5 + margin);
        }
    }
}

TEST(CompactGeneratorTest, CentreBlockFollowsVariantAndRelease)
{
    for (int release : {Release2014, Release2015}) {
        SettingsMap map;
        map.put(QStringLiteral("CenterDistribution:Type"), 2);
        map.put(QStringLiteral("CenterDistribution:XMax"), 1.0);
        SphereGenerator g(2);
        g.readFromMap(map, release);
        // Variant 2 takes the centre block from a set of Release2014 but ignores it from
        // Release2015 on, where the mode stays 0. Variant 0, below, reads it from both.
        EXPECT_EQ(g.centerDistribution().mode, release == Release2014 ? 2 : 0) << release;
        SphereGenerator g0(0);
        g0.readFromMap(map, release);
        EXPECT_EQ(g0.centerDistribution().mode, 2);
    }
    // Writing matches the newer reading: variant 2 leaves the centre block out, variant 0 includes
    // it.
    SettingsMap out2;
    SphereGenerator(2).writeToMap(out2);
    EXPECT_FALSE(out2.contains(QStringLiteral("CenterDistribution:Type")));
    SettingsMap out0;
    SphereGenerator(0).writeToMap(out0);
    EXPECT_TRUE(out0.contains(QStringLiteral("CenterDistribution:Type")));
}

TEST(CompactGeneratorTest, KeysAddedLaterReadAsZeroFromOlderSets)
{
    // A set written before corner radii and pyramid edge counts existed.
    BoxGenerator box(0);
    // Values other than zero are written first, so the zeros read later cannot come from these
    // settings.
    box.cornerRadius = 1e-6;
    box.cornerMode = 1;
    SettingsMap boxMap;
    box.writeToMap(boxMap);
    boxMap.remove(QStringLiteral("CornerRadius"));
    boxMap.remove(QStringLiteral("CornerMode"));
    BoxGenerator readBox(0);
    readBox.readFromMap(boxMap, Release2015);
    // A missing key must count as an older set and not as a faulty one, so the map may hold no
    // error after reading.
    EXPECT_FALSE(boxMap.hasError()) << boxMap.errorText().toStdString();
    EXPECT_EQ(readBox.cornerRadius, 0.0);
    EXPECT_EQ(readBox.cornerMode, 0);

    SettingsMap pyramidMap;
    PyramidGenerator(0).writeToMap(pyramidMap);
    pyramidMap.remove(QStringLiteral("NumberOfEdges"));
    PyramidGenerator readPyramid(0);
    readPyramid.readFromMap(pyramidMap, Release2015);
    EXPECT_FALSE(pyramidMap.hasError()) << pyramidMap.errorText().toStdString();
    EXPECT_EQ(readPyramid.numberOfEdges, 0);
}

TEST(CompactGeneratorTest, CouplingReadOnlyFromLaterReleasesAndOnlyRecordsInUse)
{
    // The map holds both the coupled and the single diameter settings, so the result shows which
    // of them a given release picks.
    SettingsMap map;
    map.put(QStringLiteral("DiameterCoupling"), true);
    map.put(QStringLiteral("Diameter1Distribution:Type"), 0);
    map.put(QStringLiteral("Diameter1Distribution:Value"), 3e-6);
    map.put(QStringLiteral("CoupledDiameterDistribution:Probability"), std::vector<double>{1.0});
    EllipsoidGenerator old(0);
    old.readFromMap(map, Release2012R1);
    // Read as an older set, the coupling flag is ignored and the single diameter of 3 um is taken.
    EXPECT_FALSE(old.coupled);
    EXPECT_DOUBLE_EQ(old.diameterDistribution1().value, 3e-6);

    EllipsoidGenerator now(0);
    now.readFromMap(map, Release2014);
    EXPECT_TRUE(now.coupled);
    // With coupling on, the single diameters are not read: the value stays at the default of 20
    // um, not the 3 um in the map.
    EXPECT_DOUBLE_EQ(now.diameterDistribution1().value, 2e-5);

    // The coupled table's minima decide; the unused block does not.
    const Domain domain = cubeDomain(20, 1e-6, false);
    now.coupledSizes.setTable({1.0}, {{5e-6}, {5e-6}, {5e-6}});
    // This size of 0.1 um lies far below the limit of about 1.73 um. The check passes all the
    // same, because the coupled table is in use.
    now.sizes[0].setConstant(1e-7);
    QString message;
    EXPECT_TRUE(now.checkMinimalSize(domain, message));
    // One entry of 1 um in the second size is enough to fail, even though the other row of sizes
    // is large enough.
    now.coupledSizes.setTable({0.5, 0.5}, {{5e-6, 5e-6}, {1e-6, 5e-6}, {5e-6, 5e-6}});
    EXPECT_FALSE(now.checkMinimalSize(domain, message));
    EXPECT_EQ(message, QStringLiteral("The diameter of an ellipsoid must be at least sqrt(3)*voxel-length."));
}

// One row of the table of bad parameter sets: how to make the generator, the domain to try it in,
// the check to run and the exact message it must give.
struct CheckCase {
    const char* label;
    std::function<std::unique_ptr<TADGenerator>()> make;
    Domain domain;
    // 0 prepare (error text), 1 minimal size, 2 maximal size (message),
    // 3 distributions (error text).
    int check;
    // The text is compared in full, including the line break that some of the messages end with.
    const char* expected;
};

TEST(CompactGeneratorTest, BadParameterSetsGiveTheirMessages)
{
    const Domain open = cubeDomain(20, 1e-6, false);
    // At a voxel length of 6 um the limit is about 10.4 um, just above the default sphere diameter
    // of 10 um. The hollow sphere with 20 um passes it, so its wall is what gets refused.
    const Domain coarse = cubeDomain(20, 6e-6, false);
    Domain thin;
    // Periodic only along x, where the domain measures 10 um, so an object that is too large for
    // that one direction must be refused.
    thin.setByVoxelNumber({0, 0, 0}, 10, 100, 100, 1e-6, {true, false, false});
    // The diagonal of this 4 um cube is about 6.9 um, less than the diameter of a default sphere,
    // which can therefore cover the whole domain.
    const Domain small = cubeDomain(4, 1e-6, false);
    auto uniformInt = [](int lo, int hi) {
        IntValueDistribution d;
        d.setUniform(lo, hi);
        return d;
    };
    const CheckCase cases[] = {
        {"sphere coarse", [] { return std::make_unique<SphereGenerator>(0); }, coarse, 1,
         "The minimal diameter of a sphere must be at least sqrt(3)*voxel-length."},
        {"sphere periodic",
         [] {
             auto g = std::make_unique<SphereGenerator>(0);
             ValueDistribution d;
             // The largest diameter counts: 20 um does not fit the periodic 10 um, although the
             // range starts at 1 um.
             d.setUniform(1e-6, 2e-5);
             g->setDiameterDistribution(d);
             return g;
         },
         thin, 2, "A sphere of maximal size might overlap with itself in a periodic domain."},
        {"sphere fills", [] { return std::make_unique<SphereGenerator>(0); }, small, 2,
         "A sphere of maximal size might fill the complete domain."},
        {"hollow coarse", [] { return std::make_unique<HollowSphereGenerator>(0); }, cubeDomain(20, 1.2e-5, false), 1,
         "The diameter of a sphere must be at least sqrt(3)*voxel-length."},
        {"hollow wall", [] { return std::make_unique<HollowSphereGenerator>(0); }, coarse, 1,
         "The wall thickness must be at least one voxel-length."},
        {"hollow periodic", [] { return std::make_unique<HollowSphereGenerator>(0); }, thin, 2,
         "A hollow sphere of maximal size might overlap with itself in a periodic domain."},
        {"ellipsoid fills", [] { return std::make_unique<EllipsoidGenerator>(0); }, cubeDomain(5, 1e-6, false), 2,
         "An ellipsoid of maximal size might fill the complete domain.\n"},
        {"ellipsoid periodic", [] { return std::make_unique<EllipsoidGenerator>(0); }, thin, 2,
         "An ellipsoid of maximal size might overlap with itself in a periodic domain.\n"},
        {"box coarse", [] { return std::make_unique<BoxGenerator>(0); }, cubeDomain(20, 3e-6, false), 1,
         "The side length of a box must be at least sqrt(3)*voxel-length."},
        {"box fills", [] { return std::make_unique<BoxGenerator>(0); }, small, 2,
         "A box of maximal size might fill the complete domain."},
        {"box coupled table",
         [] {
             auto g = std::make_unique<BoxGenerator>(0);
             g->coupled = true;
             // The table gives two columns of sizes, while a box needs three.
             g->coupledSizes.setTable({1.0}, {{5e-6}, {5e-6}});
             return g;
         },
         open, 0, "CoupledLengthDistribution needs three columns of sizes."},
        {"ellipsoid orientation type",
         [] {
             auto g = std::make_unique<EllipsoidGenerator>(0);
             g->orientation.type = 7;
             return g;
         },
         open, 3,
         "The 'Type' of the orientation-distribution must be 'Isotropic', 'AnisotropicDirection', "
         "'AnisotropicOrientation', 'GivenDirection' or 'InXYPlane'."},
        {"pyramid edges",
         [] {
             auto g = std::make_unique<PyramidGenerator>(0);
             g->numberOfEdges = 2;
             return g;
         },
         open, 0, "The number of edges of a pyramid must be larger than 2."},
        {"pyramid diameter", [] { return std::make_unique<PyramidGenerator>(0); }, cubeDomain(20, 8e-6, false), 1,
         "The diameter of a pyramid must be at least sqrt(3)*voxel-length."},
        {"pyramid height",
         [] {
             auto g = std::make_unique<PyramidGenerator>(0);
             // The height of 1 um is below the limit of about 1.73 um; the default diameter
             // passes, so the message is about the height.
             g->length.setConstant(1e-6);
             return g;
         },
         open, 1, "The height of a pyramid must be at least sqrt(3)*voxel-length."},
        {"pyramid periodic", [] { return std::make_unique<PyramidGenerator>(0); }, thin, 2,
         "A pyramid of maximal size might overlap with itself in a periodic domain.\n"},
        {"planar rays",
         [uniformInt] {
             auto g = std::make_unique<PlanarPolyhedronGenerator>(0);
             // A range from 2 to 6 is refused because of its lower end alone.
             g->numberOfEdges = uniformInt(2, 6);
             // Refused before the centre distribution is looked at.
             g->center.mode = CenterDistribution::OnStructure;
             return g;
         },
         open, 0, "The number of rays of a planar polyhedron must be at least 3."},
        {"planar thickness", [] { return std::make_unique<PlanarPolyhedronGenerator>(0); }, cubeDomain(20, 3e-6, false),
         1, "The thickness of a planar polyhedron must be atleast sqrt(3)*voxel-length."},
        {"planar rays short",
         [] {
             auto g = std::make_unique<PlanarPolyhedronGenerator>(0);
             g->rayLength.setConstant(0.5e-6);
             return g;
         },
         open, 1, "The ray-length of a planar polyhedron must be at least sqrt(3.0)*voxel-length."},
        {"planar fills", [] { return std::make_unique<PlanarPolyhedronGenerator>(0); }, cubeDomain(4, 1e-6, false), 2,
         "A planar polyhedron of maximal size might fill the complete domain."},
        {"sphere table probabilities",
         [] {
             auto g = std::make_unique<SphereGenerator>(0);
             ValueDistribution d;
             // The probabilities add up to 1, so it is the negative entry that must be noticed,
             // not the sum.
             d.setTable({-0.5, 1.5}, {1e-5, 2e-5});
             g->setDiameterDistribution(d);
             return g;
         },
         open, 0, "Diameter: The probabilities must not be negative"},
        {"hollow log-normal bounds",
         [] {
             auto g = std::make_unique<HollowSphereGenerator>(2);
             ValueDistribution d;
             // The last two values are the bounds, given here in the wrong order: 20 um as the
             // lower and 10 um as the upper one.
             d.setLogNormal(1e-5, 1e-6, 2e-5, 1e-5);
             g->setWallThicknessDistribution(d);
             return g;
         },
         open, 0, "WallThickness: The lower bound must not be larger than the upper bound"},
    };
    // Each case makes its own generator, so an error text cannot carry over from one case to the
    // next.
    for (const CheckCase& c : cases) {
        auto g = c.make();
        QString message;
        bool ok = true;
        switch (c.check) {
        case 0:
            ok = g->prepareDomain(c.domain);
            // Preparing the domain and checking the distributions leave their text in the
            // generator; the two size checks write into the message passed to them.
            message = g->errorText;
            break;
        case 1:
            ok = g->checkMinimalSize(c.domain, message);
            break;
        case 2:
            ok = g->checkMaximalSize(c.domain, false, 0, message);
            break;
        default:
            ok = g->checkDistributions();
            message = g->errorText;
            break;
        }
        EXPECT_FALSE(ok) << c.label;
        EXPECT_EQ(message, QString::fromLatin1(c.expected)) << c.label;
    }
}

// The counterpart of the table above: it would catch a check that refuses everything, which the
// bad sets alone could not show.
TEST(CompactGeneratorTest, DefaultsPassEveryCheckInAFittingDomain)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    const std::function<std::unique_ptr<TADGenerator>()> makers[] = {
        [] { return std::make_unique<SphereGenerator>(0); },
        [] { return std::make_unique<HollowSphereGenerator>(0); },
        [] { return std::make_unique<EllipsoidGenerator>(0); },
        [] { return std::make_unique<BoxGenerator>(0); },
        [] { return std::make_unique<PyramidGenerator>(0); },
        [] {
            // The fewest edges a pyramid may have.
            auto g = std::make_unique<PyramidGenerator>(0);
            g->numberOfEdges = 3;
            return g;
        },
        [] { return std::make_unique<PlanarPolyhedronGenerator>(0); },
    };
    for (const auto& make : makers) {
        auto g = make();
        QString message;
        EXPECT_TRUE(g->checkDistributions()) << g->name().toStdString();
        EXPECT_TRUE(g->prepareDomain(domain)) << g->name().toStdString() << g->errorText.toStdString();
        EXPECT_TRUE(g->checkMinimalSize(domain, message)) << g->name().toStdString() << message.toStdString();
        EXPECT_TRUE(g->checkMaximalSize(domain, false, 0, message)) << g->name().toStdString() << message.toStdString();
    }
    // Boxes up to 2e-4 x 2e-4 x 5e-5 in a 1e-4 cube: the smallest largest side fits.
    BoxGenerator box(0);
    // The first two sides may reach 200 um, twice the length of the cube, but all three may also
    // be as small as 10 um, and that is enough for the check to pass.
    box.sizes[0].setUniform(1e-5, 2e-4);
    box.sizes[1].setUniform(1e-5, 2e-4);
    box.sizes[2].setUniform(1e-5, 5e-5);
    QString message;
    EXPECT_TRUE(box.checkMaximalSize(domain, false, 0, message));
}

}  // namespace
}  // namespace tessaro
