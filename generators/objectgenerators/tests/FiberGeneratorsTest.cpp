/*
 * Checks the generators of short and of infinite fibres with fixed random seeds, partly against
 * exact replays and partly against statistics of many objects. The draws come from one shared
 * random stream that seedRandom() resets, so a replay must draw size, frame and position in the
 * generator's own order to meet the same numbers. For short fibres, createObject() also leaves a
 * margin behind in lastMargin(), which placeObject() uses later. Further cases cover the settings
 * keys by profile, variant and release, and the error texts of the domain and size checks. Lengths
 * are in metres.
 */
#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/fibresizes/FiberSizes.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "generators/objectgenerators/ShortFiberGenerator.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
#include "structure/objects/SphereTAD.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tessaro {
namespace {

using testing::cubeDomain;
using testing::objectText;

double dot(const Vec3<double>& a, const Vec3<double>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance of point c from the line through p along the unit vector a.
double lineDistance(const Vec3<double>& c, const Vec3<double>& p, const Vec3<double>& a)
{
    const Vec3<double> d{c.x - p.x, c.y - p.y, c.z - p.z};
    // The projection needs a to have length 1; a longer vector would scale t and leave a false
    // remainder. With p = (0,0,0), a = (0,0,1) and c = (3,4,7), t is 7, perp is (3,4,0) and the
    // distance is 5.
    const double t = dot(d, a);
    const Vec3<double> perp{d.x - t * a.x, d.y - t * a.y, d.z - t * a.z};
    return std::sqrt(dot(perp, perp));
}

TEST(ShortFiberGeneratorTest, DefaultCircularFibresAndSeededReproduction)
{
    const Domain domain = cubeDomain(50, 1e-6, false);
    ShortFiberGenerator g(QStringLiteral("Circular"), 0);
    EXPECT_EQ(g.name(), QStringLiteral("ShortCircularFiberGenerator"));
    seedRandom(31);
    auto fibre = g.createObject(domain);
    auto& f = dynamic_cast<FiniteFiberTAD&>(*fibre);
    EXPECT_EQ(f.typeName(), QStringLiteral("ShortCircularFiber"));
    EXPECT_DOUBLE_EQ(f.profile().maxRadius(), 6e-6);
    EXPECT_DOUBLE_EQ(f.axialExtent(), 5e-5);
    // The margin is the radius of the sphere around the centre that holds the cylinder in any
    // orientation: half the length and the radius as the legs of a right triangle. Here sqrt(25^2
    // + 6^2) is about 25.7 micrometres.
    EXPECT_DOUBLE_EQ(g.lastMargin(), std::sqrt(2.5e-5 * 2.5e-5 + 6e-6 * 6e-6));
    EXPECT_EQ(f.endType1(), Flat);
    EXPECT_EQ(f.endType2(), Flat);
    // The flag is read when an object is created, so the same generator can switch between flat
    // and rounded ends without being rebuilt.
    g.isRounded = true;
    auto rounded = g.createObject(domain);
    EXPECT_EQ(dynamic_cast<FiniteFiberTAD&>(*rounded).endType1(), Rounded);
    EXPECT_EQ(dynamic_cast<FiniteFiberTAD&>(*rounded).endType2(), Rounded);

    // Each run builds a new generator, so two runs share nothing but the random stream. Equal
    // texts then show that the seed alone fixes the sizes, frames and centres of the four fibres.
    auto run = [&](std::uint64_t seed) {
        seedRandom(seed);
        ShortFiberGenerator h(QStringLiteral("Elliptical"), 0);
        h.diameter.setUniform(5e-6, 1e-5);
        h.length.setUniform(2e-5, 6e-5);
        QStringList texts;
        for (int i = 0; i < 4; ++i)
            texts << objectText(*h.createObject(domain));
        return texts;
    };
    EXPECT_EQ(run(3), run(3));
    EXPECT_NE(run(3), run(4));
}

TEST(ShortFiberGeneratorTest, DrawsSizeFrameThenCentre)
{
    const Domain domain = cubeDomain(50, 1e-6, false);
    ShortFiberGenerator g(QStringLiteral("Rectangular"), 2);
    g.diameter.setUniform(5e-6, 1e-5);
    g.length.setUniform(2e-5, 6e-5);
    seedRandom(8);
    auto fibre = g.createObject(domain);
    // The next number of the stream shows how far createObject() has advanced it. The replay below
    // must arrive at exactly this number, which reveals an extra or a missing draw even where the
    // geometry agrees.
    const double next = randomUnit();

    seedRandom(8);
    ShortFiberGenerator copy(QStringLiteral("Rectangular"), 2);
    // The sizes are drawn from g because only g has the uniform ranges; orientation and centre
    // come from copy, whose defaults equal those of g. Swapping any two of these draws would hand
    // the numbers to the wrong quantity.
    const double r = g.diameter.draw() / 2.0;
    const double L = g.length.draw();
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    // Rectangular: largest profile radius sqrt(F^2 r^2 + r^2), F = 0.5.
    const double e = std::sqrt(0.25 * r * r + r * r);
    // The domain and margin have to be set before the centre is drawn, since the region for the
    // centre depends on them. For L = 40 and r = 4 micrometres, e^2 is 20 and the margin is
    // sqrt(400 + 20), about 20.5 micrometres.
    copy.center.setDomain(&domain, std::sqrt(L * L / 4.0 + e * e));
    const Vec3<double> c = copy.center.draw();
    EXPECT_EQ(randomUnit(), next);
    auto& f = dynamic_cast<FiniteFiberTAD&>(*fibre);
    EXPECT_NEAR(f.position().x, c.x, 1e-18);
    EXPECT_NEAR(f.position().y, c.y, 1e-18);
    EXPECT_NEAR(f.position().z, c.z, 1e-18);
    // The dot product of two unit vectors is 1 only if they agree in sense too, so a reversed
    // fibre would fail here.
    EXPECT_NEAR(dot(f.direction(), a1), 1.0, 1e-12);
    EXPECT_NEAR(f.axialExtent(), L, 1e-18);
    EXPECT_DOUBLE_EQ(g.lastMargin(), std::sqrt(L * L / 4.0 + e * e));
}

TEST(ShortFiberGeneratorTest, LengthsAndDirectionsFollowTheirDistributions)
{
    const Domain domain = cubeDomain(50, 1e-6, true);
    ShortFiberGenerator g(QStringLiteral("Circular"), 0);
    g.length.setUniform(2e-5, 6e-5);
    seedRandom(13);
    const int n = 20000;
    double sum = 0.0;
    double sum2 = 0.0;
    // Collects the mean of the products a[p] * a[q]. Directions spread evenly over the sphere give
    // 1/3 on the diagonal, because the three squares add up to 1, and 0 elsewhere. The sum does
    // not depend on the sign of a direction.
    double t[3][3] = {};
    for (int i = 0; i < n; ++i) {
        auto object = g.createObject(domain);
        auto& f = dynamic_cast<FiniteFiberTAD&>(*object);
        const double L = f.axialExtent();
        sum += L;
        sum2 += L * L;
        const Vec3<double> a = f.direction();
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q)
                t[p][q] += a[p] * a[q] / n;
    }
    const double mean = sum / n;
    const double var = sum2 / n - mean * mean;
    // Width of the uniform length range, 6e-5 - 2e-5. A uniform distribution has the variance
    // w^2/12, so the mean of 20000 lengths scatters by about 8.2e-8; the tolerance for the mean is
    // four times that, about 3.3e-7.
    const double w = 4e-5;
    EXPECT_NEAR(mean, 4e-5, 4.0 * w / std::sqrt(12.0 * n));
    EXPECT_NEAR(var, w * w / 12.0, 0.03 * w * w / 12.0);
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(t[p][q], p == q ? 1.0 / 3.0 : 0.0, 0.01);
}

TEST(ShortFiberGeneratorTest, DtexSizesAndTheRecordsThatAreRead)
{
    const Domain domain = cubeDomain(50, 1e-6, false);
    // 1.549 dtex of a circular fibre of 1.37 g/cm^3 is 12 micrometres thick.
    ShortFiberGenerator g(QStringLiteral("Circular"), 0);
    g.useDtex = true;
    auto fibre = g.createObject(domain);
    // One dtex is one gram per 10000 metres. The cross-section is therefore 1.549 / (10000 *
    // 1.37e6), about 1.13e-10 square metres, which gives a radius of about 5.999e-6, inside the
    // tolerance of 0.005e-6.
    EXPECT_NEAR(dynamic_cast<FiniteFiberTAD&>(*fibre).profile().maxRadius(), 6e-6, 0.005e-6);

    SettingsMap map;
    map.put(QStringLiteral("UseDTex"), true);
    map.put(QStringLiteral("DiameterLengthCoupling"), true);
    map.put(QStringLiteral("SpecificWeight"), 2.0);
    map.put(QStringLiteral("DTexLengthDistribution:Probability"), std::vector<double>{1.0});
    // Plain length and diameter records are put next to the coupled dtex table. With both switches
    // on they are not in use, so their value 1e-3 must not reach the generator.
    map.put(QStringLiteral("LengthDistribution:Type"), 0);
    map.put(QStringLiteral("LengthDistribution:Value"), 1e-3);
    map.put(QStringLiteral("DiameterDistribution:Type"), 0);
    map.put(QStringLiteral("DiameterDistribution:Value"), 1e-3);
    ShortFiberGenerator h(QStringLiteral("Circular"), 0);
    h.readFromMap(map, PresentRelease);
    EXPECT_TRUE(h.useDtex);
    EXPECT_TRUE(h.coupled);
    EXPECT_EQ(h.specificWeight, 2.0);
    // Both values are still the defaults of a new generator, which proves that the two plain
    // records were skipped.
    EXPECT_EQ(h.length.value, 5e-5);
    EXPECT_EQ(h.diameter.value, 1.2e-5);
}

TEST(ShortFiberGeneratorTest, CoupledRowsGiveTheirDiameterWithTheirLength)
{
    const Domain domain = cubeDomain(50, 1e-6, true);
    ShortFiberGenerator g(QStringLiteral("Circular"), 0);
    g.coupled = true;
    // The first list holds the probabilities, the second one column per quantity: diameters, then
    // lengths. Row one is thus a fibre 4 micrometres thick and 20 long with probability 0.25, row
    // two one 8 thick and 40 long with probability 0.75.
    g.diameterLength.setTable({0.25, 0.75}, {{4e-6, 8e-6}, {2e-5, 4e-5}});
    seedRandom(27);
    int thin = 0;
    const int n = 8000;
    for (int i = 0; i < n; ++i) {
        auto object = g.createObject(domain);
        auto& f = dynamic_cast<FiniteFiberTAD&>(*object);
        const double r = f.profile().maxRadius();
        // Exact comparison works here because halving a double loses no digits: 4e-6 / 2 is the
        // same number as 2e-6. The radius tells the row, and the length must then come from that
        // same row.
        if (r == 2e-6) {
            ++thin;
            EXPECT_DOUBLE_EQ(f.axialExtent(), 2e-5);
        } else {
            EXPECT_DOUBLE_EQ(r, 4e-6);
            EXPECT_DOUBLE_EQ(f.axialExtent(), 4e-5);
        }
    }
    // Binomial: 2000 expected, standard deviation about 39.
    EXPECT_NEAR(thin, n / 4, 160);
}

TEST(ShortFiberGeneratorTest, KeysFollowProfileVariantAndRelease)
{
    // The rosette's shape fraction lives under "AmplitudeFraction".
    ShortFiberGenerator rosette(QStringLiteral("Rosetta"), 0);
    rosette.profile.fraction = 0.3;
    SettingsMap out;
    rosette.writeToMap(out);
    EXPECT_EQ(out.getDouble(QStringLiteral("AmplitudeFraction")), 0.3);
    EXPECT_FALSE(out.contains(QStringLiteral("Fraction")));
    // A decoy under the other key: a reader that took "Fraction" for the rosette would return 0.9
    // instead of 0.3.
    out.put(QStringLiteral("Fraction"), 0.9);
    ShortFiberGenerator back(QStringLiteral("Rosetta"), 0);
    back.readFromMap(out, PresentRelease);
    EXPECT_EQ(back.profile.fraction, 0.3);

    SettingsMap map;
    map.put(QStringLiteral("CenterDistribution:Type"), 2);
    map.put(QStringLiteral("IsRounded"), true);
    // Variant 4 still takes the centre record from settings of Release2014 but ignores it from
    // Release2015 on, where the mode stays at its default 0. Variant 2 reads the same record for
    // Release2015 as well.
    for (int release : {Release2014, Release2015}) {
        ShortFiberGenerator paper(QStringLiteral("Circular"), 4);
        paper.readFromMap(map, release);
        EXPECT_EQ(paper.center.mode, release == Release2014 ? 2 : 0);
    }
    ShortFiberGenerator fibreModule(QStringLiteral("Circular"), 2);
    fibreModule.readFromMap(map, Release2015);
    EXPECT_EQ(fibreModule.center.mode, 2);
    SettingsMap paperOut;
    ShortFiberGenerator(QStringLiteral("Circular"), 4).writeToMap(paperOut);
    EXPECT_FALSE(paperOut.contains(QStringLiteral("CenterDistribution:Type")));

    // "IsRounded" depends on profile and release together: the hollow profile ignores it for
    // Release2012R1 and reads it for Release2012R2, while the circular profile already reads it
    // for the older one.
    ShortFiberGenerator hollowOld(QStringLiteral("Hollow"), 0);
    hollowOld.readFromMap(map, Release2012R1);
    EXPECT_FALSE(hollowOld.isRounded);
    ShortFiberGenerator circularOld(QStringLiteral("Circular"), 0);
    circularOld.readFromMap(map, Release2012R1);
    EXPECT_TRUE(circularOld.isRounded);
    ShortFiberGenerator hollowNew(QStringLiteral("Hollow"), 0);
    hollowNew.readFromMap(map, Release2012R2);
    EXPECT_TRUE(hollowNew.isRounded);
    EXPECT_TRUE(hollowNew.hasInnerMaterial());
    EXPECT_FALSE(circularOld.hasInnerMaterial());
}

// The top-level keys in the order they are written: the switches, the size
// records in use, the type, the frame, the centre only for the grain and
// fibre modules, the profile type's own parameters, the ends.
TEST(ShortFiberGeneratorTest, WritesItsKeysInOrder)
{
    const struct
    {
        const char* profile;
        int variant;
        // The four cases go through the four combinations of these switches once. Each combination
        // selects other size records, and "SpecificWeight" appears only together with dtex.
        bool dtex, coupled;
        QStringList keys;
    } cases[] = {
        {"Hollow", 0, false, false,
         {"DiameterLengthCoupling", "UseDTex", "DiameterDistribution", "LengthDistribution", "Type",
          "OrientationDistribution", "CenterDistribution", "InnerDiameterFraction", "IsRounded"}},
        {"Rosetta", 4, true, true,
         {"DiameterLengthCoupling", "UseDTex", "SpecificWeight", "DTexLengthDistribution", "Type",
          "OrientationDistribution", "AmplitudeFraction", "NumberOfLeaves", "IsRounded"}},
        {"Cellulose", 2, true, false,
         {"DiameterLengthCoupling", "UseDTex", "SpecificWeight", "DTexDistribution", "LengthDistribution", "Type",
          "OrientationDistribution", "CenterDistribution", "Fraction", "InnerDiameterFraction", "IsRounded"}},
        {"Arbitrary", 4, false, true,
         {"DiameterLengthCoupling", "UseDTex", "DiameterLengthDistribution", "Type", "OrientationDistribution",
          "Angles", "Values", "IsRounded"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        ShortFiberGenerator g(QString::fromLatin1(c.profile), c.variant);
        g.useDtex = c.dtex;
        g.coupled = c.coupled;
        SettingsMap map;
        EXPECT_TRUE(g.writeToMap(map));
        // Comparing the lists checks the order as well as the presence of the keys, so a new key
        // must be added here at the position where it is written.
        EXPECT_EQ(map.childNames(false), c.keys);
        EXPECT_EQ(map.getString(QStringLiteral("Type")), g.name());
    }
}

TEST(ShortFiberGeneratorTest, EmptyArbitraryProfileLeavesHalfTheLengthAsMargin)
{
    const Domain domain = cubeDomain(50, 1e-6, false);
    ShortFiberGenerator g(QStringLiteral("Arbitrary"), 0);
    g.profile.values.clear();
    // Called only for its effect on lastMargin(). Without profile values there is no radius to
    // add, so sqrt(L^2/4 + 0) leaves half of the default length of 5e-5.
    g.createObject(domain);
    EXPECT_DOUBLE_EQ(g.lastMargin(), 2.5e-5);

    // Placing uses the last margin and refuses objects that are no fibres.
    SphereTAD sphere({0, 0, 0}, 1e-6);
    EXPECT_FALSE(g.placeObject(sphere, domain));
    ShortFiberGenerator circular(QStringLiteral("Circular"), 0);
    auto fibre = circular.createObject(domain);
    for (int i = 0; i < 200; ++i) {
        // The fibre comes from the other generator, whose margin is about 25.7 micrometres, but g
        // places it with its own 25. The centre must therefore stay between -25 and 75 micrometres
        // on each axis of the 50 micrometre cube.
        ASSERT_TRUE(g.placeObject(*fibre, domain));
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(fibre->position()[a], -2.5e-5);
            EXPECT_LE(fibre->position()[a], 5e-5 + 2.5e-5);
        }
    }
}

TEST(ShortFiberGeneratorTest, ChecksReportTheSharedFibreMessages)
{
    const Domain domain = cubeDomain(50, 1e-6, false);
    ShortFiberGenerator g(QStringLiteral("Hollow"), 0);
    g.profile.innerDiameterFraction = 1.5;
    QString expected;
    // The expected text is taken from the shared check itself, so the test holds the generator to
    // the same message without repeating its wording.
    ASSERT_FALSE(checkProfileParameters(QStringLiteral("Hollow"), 1.5, 0.5, expected));
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, expected);

    // The profile must be valid again first; otherwise its error could hide the one of the
    // diameter table that follows.
    g.profile.innerDiameterFraction = 0.5;
    EXPECT_TRUE(g.prepareDomain(domain)) << g.errorText.toStdString();
    g.diameter.setTable({0.0, 0.0}, {1e-5, 2e-5});
    EXPECT_FALSE(g.prepareDomain(domain));
    EXPECT_EQ(g.errorText, QStringLiteral("Diameter: The probabilities must have a positive sum"));

    const Domain coarse = cubeDomain(50, 1e-5, false);
    ShortFiberGenerator circular(QStringLiteral("Circular"), 0);
    QString message;
    QString shared;
    FiberShape shape;
    shape.type = QStringLiteral("Circular");
    // The range is built from the distributions of the generator under test, so that the shared
    // check and checkMinimalSize() judge the same sizes. A fibre 12 micrometres thick is refused
    // at a voxel length of 10 micrometres and accepted at 1.
    const FiberSizeRange range = fiberSizeRange(1.0, false, false, circular.diameter, circular.length, circular.dtex,
                                                circular.diameterLength, circular.dtexLength);
    ASSERT_FALSE(checkMinimalFiberSize(FiberKind::Short, shape, range, coarse, shared));
    EXPECT_FALSE(circular.checkMinimalSize(coarse, message));
    EXPECT_EQ(message, shared);
    EXPECT_TRUE(circular.checkMinimalSize(domain, message));
}

TEST(InfFiberGeneratorTest, AxesMeetADiscAroundTheDomainCentre)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 40, 30, 20, 1e-6, {false, false, false});
    const double diagonal = std::sqrt(40.0 * 40.0 + 30.0 * 30.0 + 20.0 * 20.0) * 1e-6;
    EXPECT_DOUBLE_EQ(InfFiberGenerator::domainDiagonal(domain), diagonal);
    // Half the diagonal is the radius of the sphere around the domain; an axis farther away than
    // that plus the fibre radius cannot touch the domain. The diagonal is sqrt(2900), about 53.9
    // micrometres, so R is about 32.9.
    const double R = 6e-6 + diagonal / 2.0;

    InfFiberGenerator g(QStringLiteral("Circular"));
    EXPECT_EQ(g.name(), QStringLiteral("InfiniteCircularFiberGenerator"));
    seedRandom(19);
    const int n = 20000;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        auto object = g.createObject(domain);
        auto& f = dynamic_cast<InfiniteFiberTAD&>(*object);
        ASSERT_DOUBLE_EQ(f.profile().maxRadius(), 6e-6);
        // The distance belongs to the whole axis, so it does not matter which point of it the
        // fibre stores as its position.
        const double d = lineDistance(domain.center(), f.position(), f.direction());
        ASSERT_LE(d, R * (1.0 + 1e-12));
        sum += d * d;
    }
    // Uniform in the disc: mean squared distance R^2/2.
    EXPECT_NEAR(sum / n, R * R / 2.0, 0.02 * R * R / 2.0);
}

TEST(InfFiberGeneratorTest, DrawsSizeFrameThenOffsetAndPlacesAlongTheSameDirection)
{
    const Domain domain = cubeDomain(30, 1e-6, false);
    InfFiberGenerator g(QStringLiteral("Elliptical"));
    g.diameter.setUniform(4e-6, 8e-6);
    seedRandom(23);
    auto object = g.createObject(domain);
    const double next = randomUnit();

    seedRandom(23);
    InfFiberGenerator copy(QStringLiteral("Elliptical"));
    const double r = g.diameter.draw() / 2.0;
    Vec3<double> a1, a2, a3;
    copy.orientation.draw(a1, a2, a3);
    // The offset lies in a disc across a1 and is drawn last, after diameter and frame. The disc
    // radius needs r, so the size has to be known by then.
    const Vec3<double> offset = randomOffsetInDisc(a1, r + InfFiberGenerator::domainDiagonal(domain) / 2.0);
    EXPECT_EQ(randomUnit(), next);
    auto& f = dynamic_cast<InfiniteFiberTAD&>(*object);
    const Vec3<double> c = domain.center();
    // An infinite fibre may be stored with any point of its axis and with either sense of
    // direction. Hence the test asks for the distance of the expected point from the axis, and
    // below for the absolute value of the dot product.
    EXPECT_NEAR(lineDistance({c.x + offset.x, c.y + offset.y, c.z + offset.z}, f.position(), f.direction()), 0.0,
                1e-15);
    EXPECT_NEAR(std::abs(dot(f.direction(), a1)), 1.0, 1e-12);

    // Copies are taken because placeObject() changes f itself. It may move the axis but must keep
    // the direction, unlike a newly created fibre.
    const Vec3<double> direction = f.direction();
    const Vec3<double> before = f.position();
    ASSERT_TRUE(g.placeObject(f, domain));
    EXPECT_EQ(f.direction(), direction);
    EXPECT_FALSE(f.position() == before);
    SphereTAD sphere({0, 0, 0}, 1e-6);
    EXPECT_FALSE(g.placeObject(sphere, domain));

    // The generator has already created and placed a fibre here. Repeating the seed still repeats
    // the object, so no earlier call influences a later one.
    seedRandom(2);
    const QString first = objectText(*g.createObject(domain));
    seedRandom(2);
    EXPECT_EQ(objectText(*g.createObject(domain)), first);
}

TEST(InfFiberGeneratorTest, PeriodicDomainsAreRefusedBeforeProfileChecks)
{
    Domain periodicZ;
    periodicZ.setByVoxelNumber({0, 0, 0}, 30, 30, 30, 1e-6, {false, false, true});
    InfFiberGenerator g(QStringLiteral("Hollow"));
    // Domain and profile are both invalid now, and the message shows which check comes first. One
    // periodic direction, here z, is enough for the refusal.
    g.profile.innerDiameterFraction = 2.0;
    EXPECT_FALSE(g.prepareDomain(periodicZ));
    EXPECT_EQ(g.errorText, QStringLiteral("Infinite fibers cannot be generated in periodic domain."));
    EXPECT_FALSE(g.prepareDomain(cubeDomain(30, 1e-6, false)));
    EXPECT_NE(g.errorText, QStringLiteral("Infinite fibers cannot be generated in periodic domain."));
    g.profile.innerDiameterFraction = 0.5;
    EXPECT_TRUE(g.prepareDomain(cubeDomain(30, 1e-6, false))) << g.errorText.toStdString();

    // This generator keeps the rosette fraction under "Fraction".
    InfFiberGenerator rosette(QStringLiteral("Rosetta"));
    rosette.profile.fraction = 0.2;
    SettingsMap out;
    rosette.writeToMap(out);
    EXPECT_EQ(out.getDouble(QStringLiteral("Fraction")), 0.2);
    EXPECT_FALSE(out.contains(QStringLiteral("AmplitudeFraction")));

    QString message;
    // The default diameter of 12 micrometres fits into a domain of 30 micrometres but not into one
    // of 10.
    EXPECT_TRUE(InfFiberGenerator(QStringLiteral("Circular")).checkMaximalSize(cubeDomain(30, 1e-6, false), false, 0,
                                                                               message));
    EXPECT_FALSE(InfFiberGenerator(QStringLiteral("Circular")).checkMaximalSize(cubeDomain(10, 1e-6, false), false, 0,
                                                                                message));
    EXPECT_EQ(message, QStringLiteral("An infinite fiber of maximal diameter might fill the complete domain."));
}

TEST(InfFiberGeneratorTest, DiagonalOfADomainGivenByLengthsRoundsTheCounts)
{
    struct Case {
        double length;
        int count;
    };
    // The diagonal follows from whole voxels, not from the given length: 100.4 becomes 100 voxels
    // and 173.2 micrometres, 100.5 becomes 101 voxels and 174.9. Using the length directly would
    // give 173.9 for the first case, far outside the tolerance.
    for (const Case& c : {Case{100.4e-6, 100}, Case{100.5e-6, 101}}) {
        Domain d;
        d.setByLength({0, 0, 0}, {c.length, c.length, c.length}, 1e-6, {false, false, false});
        EXPECT_NEAR(InfFiberGenerator::domainDiagonal(d), std::sqrt(3.0) * c.count * 1e-6, 1e-15) << c.length;
    }
}

}  // namespace
}  // namespace tessaro
