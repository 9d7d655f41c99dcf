/*
 * Tests the generator of curved fibres, whose centre line is a chain of points made by a random
 * walk, a sine curve or a helix. The curve tests create a fibre, seed the random generator again
 * and repeat the draws with a second generator, in the order size, centre, frame and then whatever
 * the curve needs. That replay takes lastMargin from the first generator, so it can follow only
 * after createObject. The other tests cover placement, refused settings and sizes with their
 * messages, and reading and writing settings in the current and an older layout.
 */
#include "generators/objectgenerators/CurvedFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/objects/SphereTAD.h"
#include "structure/objects/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace tessaro {
namespace {

using namespace vecops;
using testing::cubeDomain;
using testing::objectText;

// Distance of p from the line through c along a, found by removing from d its part along a. The
// direction a must have unit length: for d = (3, 4, 0) and a = (1, 0, 0) the rest is (0, 4, 0), so
// the distance is 4.
double lineDistance(const V3& p, const V3& c, const V3& a)
{
    const V3 d = p - c;
    return length(d - dot(d, a) * a);
}

// Hands the object over to a pointer of the concrete type, as unique_ptr has no downcast of its
// own. Without release() both pointers would delete the same fibre. The check is an EXPECT because
// gtest allows ASSERT only in functions returning void.
std::unique_ptr<CurvedFiberTAD> curved(std::unique_ptr<BaseTAD> object)
{
    auto* f = dynamic_cast<CurvedFiberTAD*>(object.get());
    EXPECT_NE(f, nullptr);
    object.release();
    return std::unique_ptr<CurvedFiberTAD>(f);
}

TEST(CurvedFiberGeneratorTest, DefaultRandomWalkReplaysItsDraws)
{
    const Domain domain = cubeDomain(200, 1e-5, false);
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    EXPECT_EQ(g.name(), QStringLiteral("CurvedCircularFiberGenerator"));
    const CurvedFiberGenerator fresh(QStringLiteral("Circular"));
    seedRandom(17);
    auto fibre = curved(g.createObject(domain));
    // Taken right after the fibre, this number tells whether the replay below used exactly as many
    // draws.
    const double next = randomUnit();

    // Size, centre, frame, then three Gaussian draws per segment.
    seedRandom(17);
    CurvedFiberGenerator copy(QStringLiteral("Circular"));
    const double r = copy.diameter.draw() / 2.0;
    const double L = copy.length.draw();
    EXPECT_DOUBLE_EQ(r, 5e-6);
    EXPECT_DOUBLE_EQ(L, 1e-3);
    // The margin is half the diagonal of the straight fibre: sqrt(5e-4^2 + 5e-6^2), about
    // 5.00025e-4. A fibre centred farther outside the domain could not reach it when straight.
    EXPECT_DOUBLE_EQ(g.lastMargin(), std::sqrt(L * L / 4.0 + r * r));
    copy.center.setDomain(&domain, g.lastMargin());
    const V3 c = copy.center.draw();
    V3 axis, u, w;
    copy.orientation.draw(axis, u, w);
    // Both halves start at the centre c and grow outwards, so c is in both lists.
    std::vector<V3> forward{c}, backward{c};
    // The forward half must be walked completely before the backward one, because both take their
    // noise from one random sequence.
    for (int sign : {1, -1}) {
        const V3 a = double(sign) * axis;
        V3 v = a, previous = a, p = c;
        for (double travelled = 0.0; travelled < L / 2.0;) {
            // The first step of each half is half a segment, so later points lie at 15, 25, 35 um
            // and so on along the path from the centre.
            const double step = travelled == 0.0 ? 5e-6 : 1e-5;
            p = p + step * v;
            (sign > 0 ? forward : backward).push_back(p);
            travelled += step;
            V3 eta;
            // The noise has standard deviation 0.1 and is cut off at three deviations. It is drawn
            // after the last step too; that direction is never walked, but its three draws count
            // in the sequence.
            for (int j = 0; j < 3; ++j)
                eta[j] = std::clamp(distribution::boxMuller() * 0.1, -0.3, 0.3);
            // 2v - previous is v plus its last change, so a bend tends to carry on. At the first
            // step v equals previous, which leaves the axis plus noise. Normalizing keeps the step
            // length independent of the noise.
            const V3 turned = normalized(2.0 * v - previous + eta);
            // The old direction must be saved before v is overwritten, or the next turn would see
            // no change.
            previous = v;
            v = turned;
        }
    }
    EXPECT_DOUBLE_EQ(randomUnit(), next);
    // 5 um plus 50 steps of 10 um reach the half length of 500 um.
    ASSERT_EQ(forward.size(), 52u);
    // Each half has 51 segments, which makes 102 segments and 103 points.
    ASSERT_EQ(fibre->numberOfSegments(), 102);
    // The backward half is reversed to run from its far end to c; the forward half then skips its
    // first point, so c appears once: 52 + 51 = 103.
    std::vector<V3> expected(backward.rbegin(), backward.rend());
    expected.insert(expected.end(), forward.begin() + 1, forward.end());
    const auto points = fibre->getPoints();
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_LT(length(points[i] - expected[i]), 1e-12) << i;
    EXPECT_NEAR(fibre->profile().maxRadius(), 5e-6, 1e-15);
    EXPECT_EQ(fibre->endType1(), 0);
    EXPECT_EQ(fibre->endType2(), 0);

    // Every run seeds and builds new generators, so equal seeds must give equal texts. The uniform
    // size distributions add draws that the constant defaults above do not exercise.
    auto run = [&](std::uint64_t seed) {
        seedRandom(seed);
        CurvedFiberGenerator h(QStringLiteral("Hollow"));
        h.diameter.setUniform(8e-6, 2e-5);
        h.length.setUniform(1e-4, 3e-4);
        QStringList texts;
        for (int i = 0; i < 3; ++i)
            texts << objectText(*h.createObject(domain));
        return texts;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(CurvedFiberGeneratorTest, StraightWalkWithFullDampingAndNoNoise)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    g.localStraightness = {1, 1, 1};
    // Without noise the direction stays on the axis it starts with.
    g.standardDeviation = {0, 0, 0};
    g.orientation.setGivenDirection({0, 0, 1});
    g.length.setConstant(2e-4);
    seedRandom(3);
    auto fibre = curved(g.createObject(domain));
    const auto points = fibre->getPoints();
    // Half the length is 1e-4. After 5e-6 and nine steps of 1e-5 the walk has covered 9.5e-5, so a
    // tenth step follows and ends at 1.05e-4. That is 11 segments per half, hence 22 segments and
    // 23 points.
    ASSERT_EQ(points.size(), 23u);
    const V3 first = points.front();
    const V3 last = points.back();
    EXPECT_NEAR(last.z - first.z, 2.0e-4 + 1e-5, 1e-12);  // two half steps of 5 um, 20 steps of 10 um
    for (const V3& p : points)
        EXPECT_LT(lineDistance(p, first, {0, 0, 1}), 1e-12);
}

// Radius of the circle through the projections of three points on the plane
// x = const.
double circleRadiusYZ(const V3& a, const V3& b, const V3& c)
{
    const double ab = std::hypot(a.y - b.y, a.z - b.z);
    const double bc = std::hypot(b.y - c.y, b.z - c.z);
    const double ca = std::hypot(c.y - a.y, c.z - a.z);
    // This is twice the area of the triangle. The circumradius is the product of the sides over
    // four times the area, hence the factor 2 below. The projected points must not be collinear,
    // since the divisor would be 0. For (0,0), (1,0), (0,1) the result is sqrt(2) / 2.
    const double area2 = std::abs((b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y));
    return ab * bc * ca / (2.0 * area2);
}

TEST(CurvedFiberGeneratorTest, SpiralFollowsItsHelixAndDiameterDistribution)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    g.curlMode = QStringLiteral("Spiral");
    g.length.setConstant(4e-4);
    g.orientation.setGivenDirection({1, 0, 0});
    seedRandom(9);
    auto fibre = curved(g.createObject(domain));
    // R = 12.5 um: step min(R/16, 4r) = 7.8125e-7, raised to h = 1e-6.
    EXPECT_DOUBLE_EQ(g.segmentLength, 1e-6);

    seedRandom(9);
    CurvedFiberGenerator copy(QStringLiteral("Circular"));
    // The values of these two draws are not needed, but they precede the centre and have to be
    // taken in this order.
    copy.diameter.draw();
    copy.length.draw();
    copy.center.setDomain(&domain, g.lastMargin());
    const V3 c = copy.center.draw();
    const V3 axis{1, 0, 0};
    // With n = 12.5 neighbouring points are 5e-5 / 12.5 = 4e-6 apart along the axis.
    const double n = 1.25e-5 / 1e-6;
    const auto points = fibre->getPoints();
    const int K = fibre->numberOfSegments();
    for (int i = 0; i < int(points.size()); ++i) {
        // k counts from the middle of the chain, where k = 0 lies level with c. The centre itself
        // is on the helix axis, not on the fibre.
        const int k = i - K / 2;
        EXPECT_NEAR(lineDistance(points[i], c, axis), 1.25e-5, 1e-12) << i;
        EXPECT_NEAR(dot(points[i] - c, axis), k * 5e-5 / n, 1e-12) << i;
    }

    // Measured helix radii follow a uniform diameter distribution.
    g.spiralDiameter.setUniform(2e-5, 6e-5);
    g.length.setConstant(1e-4);
    // The radii spread over 2e-5, so 400 samples give the mean a standard error of 2e-5 / sqrt(12)
    // / 20. The tolerance used below is about four times that.
    const int count = 400;
    double sum = 0.0, lo = 1.0, hi = 0.0;
    for (int i = 0; i < count; ++i) {
        auto f = curved(g.createObject(domain));
        const auto p = f->getPoints();
        // The fibre axis is x, so the helix projects onto the yz plane as a circle and three
        // points give its radius.
        const double R = circleRadiusYZ(p[0], p[1], p[2]);
        // A second, unevenly spaced triple must lie on a circle of the same size, so the radius
        // does not drift along the fibre.
        EXPECT_NEAR(circleRadiusYZ(p[4], p[6], p[9]), R, 1e-9 * R);
        sum += R;
        lo = std::min(lo, R);
        hi = std::max(hi, R);
    }
    // Mean of U(1e-5, 3e-5) is 2e-5 with a standard error near 2.9e-7.
    EXPECT_NEAR(sum / count, 2e-5, 1.2e-6);
    EXPECT_GE(lo, 1e-5 * (1 - 1e-9));
    EXPECT_LE(hi, 3e-5 * (1 + 1e-9));
}

TEST(CurvedFiberGeneratorTest, SineCurveAndStep)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    g.curlMode = QStringLiteral("Sine");
    g.length.setConstant(4e-4);
    g.diameter.setConstant(1e-5);
    g.orientation.setGivenDirection({0, 1, 0});
    seedRandom(21);
    auto fibre = curved(g.createObject(domain));
    // min(1e-4/10, 2e-4/10, 4r = 2e-5) = 1e-5.
    EXPECT_DOUBLE_EQ(g.segmentLength, 1e-5);
    seedRandom(21);
    CurvedFiberGenerator copy(QStringLiteral("Circular"));
    copy.diameter.draw();
    copy.length.draw();
    copy.center.setDomain(&domain, g.lastMargin());
    const V3 c = copy.center.draw();
    V3 a, u, w;
    // The replay needs the same orientation settings before it draws, or u and w would not match
    // the frame of the fibre.
    copy.orientation = g.orientation;
    copy.orientation.draw(a, u, w);
    // Four value draws lie between frame and phase. Only their place in the sequence matters here,
    // so one distribution stands in for them. The single phase that follows is shared by both
    // waves.
    for (int i = 0; i < 4; ++i)
        copy.sineLength1.draw();
    const double phi = randomUniform(0.0, 2.0 * std::numbers::pi);
    const auto points = fibre->getPoints();
    // The two passes may differ in segment count: their chords differ.
    const V3 start = c + 1e-5 * std::sin(phi) * u + 1e-5 * std::sin(phi) * w;
    // The point at t = 0 is found by distance, because its index cannot be derived from the number
    // of points when the two sides differ in length.
    int i0 = 0;
    for (int i = 1; i < int(points.size()); ++i)
        if (length(points[i] - start) < length(points[i0] - start))
            i0 = i;
    for (int i = 0; i < int(points.size()); ++i) {
        // t advances by 1e-5 along the axis per point, not along the curve. At t = 5e-5 the first
        // wave is half a period past phi and the second a quarter.
        const double t = (i - i0) * 1e-5;
        const V3 expect = c + t * a + 1e-5 * std::sin(2 * std::numbers::pi * t / 1e-4 + phi) * u
                          + 1e-5 * std::sin(2 * std::numbers::pi * t / 2e-4 + phi) * w;
        EXPECT_LT(length(points[i] - expect), 1e-12) << i;
    }
}

TEST(CurvedFiberGeneratorTest, PlacesOnlyCurvedFibresAtANewCentre)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    CurvedFiberGenerator g(QStringLiteral("Angular"));
    g.length.setConstant(1e-4);
    seedRandom(2);
    auto fibre = g.createObject(domain);
    SphereTAD sphere({0, 0, 0}, 1e-5);
    EXPECT_FALSE(g.placeObject(sphere, domain));
    seedRandom(40);
    // Working on a copy leaves the generator's own distribution alone. The margin is the one left
    // by createObject above, and the target is reached only if placing draws its centre first.
    CenterDistribution again = g.center;
    again.setDomain(&domain, g.lastMargin());
    const V3 target = again.draw();
    seedRandom(40);
    ASSERT_TRUE(g.placeObject(*fibre, domain));
    EXPECT_LT(length(fibre->position() - target), 1e-12);
}
TEST(CurvedFiberGeneratorTest, RefusesBadSettingsWithTheirMessages)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    // One refused setting: set spoils an otherwise valid generator. A null message accepts any
    // text that is not empty.
    struct Case {
        const char* profile;
        std::function<void(CurvedFiberGenerator&)> set;
        const char* message;
    };
    const Case cases[] = {
        {"Circular", [](CurvedFiberGenerator& g) { g.localStraightness = {0, 1.5, 0}; },
         "Alpha and Beta must be between 0 and 1."},
        {"Circular", [](CurvedFiberGenerator& g) { g.globalStraightness = {0, 0, -0.1}; },
         "Alpha and Beta must be between 0 and 1."},
        {"Circular", [](CurvedFiberGenerator& g) { g.curlMode = QStringLiteral("random"); },
         "The CurlMode must be 'Random', 'Sine' or 'Spiral'."},
        {"Circular",
         [](CurvedFiberGenerator& g) {
             g.curlMode = QStringLiteral("Sine");
             // A range that starts at exactly 0 is refused although nearly every value drawn from
             // it would be positive.
             g.sineLength2.setUniform(0.0, 1e-4);
         },
         "The sine length of a sine-fiber must be larger than 0."},
        {"Circular",
         [](CurvedFiberGenerator& g) {
             g.curlMode = QStringLiteral("Spiral");
             g.spiralDiameter.setConstant(0.0);
         },
         "The spiral diameter of a spiral-fiber must be larger than 0."},
        {"Circular", [](CurvedFiberGenerator& g) { g.segmentLength = -1e-5; },
         "The segment-length of a curved fiber must be larger than 0."},
        {"Hollow", [](CurvedFiberGenerator& g) { g.profile.innerDiameterFraction = 1.5; }, nullptr},
        {"Circular", [](CurvedFiberGenerator& g) { g.length.setTable({0.0, 0.0}, {1e-5, 2e-5}); },
         "Length: The probabilities must have a positive sum"},
    };
    for (const Case& c : cases) {
        CurvedFiberGenerator g(QString::fromLatin1(c.profile));
        // The untouched generator has to pass first, so that the refusal afterwards can be blamed
        // on c.set.
        ASSERT_TRUE(g.prepareDomain(domain)) << g.errorText.toStdString();
        c.set(g);
        EXPECT_FALSE(g.prepareDomain(domain));
        if (c.message)
            EXPECT_EQ(g.errorText, QString::fromLatin1(c.message));
        else
            EXPECT_FALSE(g.errorText.isEmpty());
    }
    // A spiral draws no chain for a zero diameter instead of dividing by it.
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    g.curlMode = QStringLiteral("Spiral");
    g.spiralDiameter.setConstant(0.0);
    // createObject is called without prepareDomain, which refuses this setting. It still returns a
    // fibre, one with no segments, rather than null.
    EXPECT_EQ(curved(g.createObject(domain))->numberOfSegments(), 0);
}

TEST(CurvedFiberGeneratorTest, SizeChecksGiveTheirMessages)
{
    // One size check at voxel length h; a null message means that the check must pass and leave
    // the text empty.
    struct Case {
        const char* profile;
        double h;
        std::function<void(CurvedFiberGenerator&)> set;
        const char* message;
    };
    const auto none = [](CurvedFiberGenerator&) {};
    // The default diameter 1e-5 passes at h = 1e-6 but fails at 8e-6, where sqrt(2) * h is about
    // 1.13e-5. The length 1.5e-6 lies under sqrt(3) * 1e-6, about 1.73e-6.
    const Case cases[] = {
        {"Circular", 1e-6, none, nullptr},
        {"Circular", 8e-6, none, "The diameter of a short fiber must be at least sqrt(2)*voxel-length."},
        {"Circular", 1e-6, [](CurvedFiberGenerator& g) { g.length.setConstant(1.5e-6); },
         "The length of a short fiber must be at least sqrt(3)*voxel-length."},
        // Wall (1 - 0.5) * 10 um / 2 = 2.5 um.
        {"Hollow", 3e-6, none, "The fiber wall thickness must be at least one voxel-length."},
        {"Hollow", 2e-6, none, nullptr},
        // Passes the size checks, but the step is shorter than a voxel.
        {"Circular", 2e-6, [](CurvedFiberGenerator& g) { g.segmentLength = 1.5e-6; },
         "The segment-length of a curved fiber must be at least one voxel-length."},
        {"Circular", 2e-6,
         [](CurvedFiberGenerator& g) {
             g.curlMode = QStringLiteral("Spiral");
             g.segmentLength = 1.5e-6;
         },
         "The segment-length of a curved fiber must be at least one voxel-length."},
    };
    for (const Case& c : cases) {
        CurvedFiberGenerator g(QString::fromLatin1(c.profile));
        c.set(g);
        const Domain domain = cubeDomain(100, c.h, false);
        QString message;
        EXPECT_EQ(g.checkMinimalSize(domain, message), c.message == nullptr) << c.profile << " " << c.h;
        EXPECT_EQ(message, c.message ? QString::fromLatin1(c.message) : QString());
    }
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    QString message;
    // The default length 1e-3 exceeds the 5e-4 side of this periodic domain but fits into the 2e-3
    // side of the next one.
    EXPECT_FALSE(g.checkMaximalSize(cubeDomain(50, 1e-5, true), false, 0, message));
    EXPECT_EQ(message, QStringLiteral("A short fiber of maximal size might overlap with itself in a periodic domain."));
    EXPECT_TRUE(g.checkMaximalSize(cubeDomain(200, 1e-5, true), false, 0, message));
    g.length.setConstant(1e-5);
    g.diameter.setConstant(5e-6);
    // The domain is 2e-6 wide, so a fibre 1e-5 long and 5e-6 thick can cover it entirely.
    EXPECT_FALSE(g.checkMaximalSize(cubeDomain(2, 1e-6, false), false, 0, message));
    EXPECT_EQ(message, QStringLiteral("A short fiber of maximal size might fill the complete domain."));
}

TEST(CurvedFiberGeneratorTest, SettingsRoundTripAndOlderLayout)
{
    for (const char* type : {"CurvedCircularFiberGenerator", "CurvedHollowFiberGenerator",
                             "CurvedRosettaFiberGenerator", "CurvedAngularFiberGenerator"}) {
        for (const char* mode : {"Random", "Sine", "Spiral"}) {
            SettingsMap in;
            in.put(QStringLiteral("Type"), QString::fromLatin1(type));
            in.put(QStringLiteral("Curl:CurlMode"), QString::fromLatin1(mode));
            in.put(QStringLiteral("Curl:Isotropic"), false);
            in.put(QStringLiteral("Curl:LocalStraightness"), Vec3<double>(0.1, 0.2, 0.3));
            auto first = TADGenerator::create(in, PresentRelease, 2);
            ASSERT_NE(first, nullptr) << type;
            EXPECT_EQ(first->name(), QString::fromLatin1(type));
            SettingsMap written;
            first->writeToMap(written);
            EXPECT_EQ(written.getString(QStringLiteral("Curl:CurlMode")), QString::fromLatin1(mode));
            auto second = TADGenerator::create(written, PresentRelease, 2);
            ASSERT_NE(second, nullptr);
            SettingsMap again;
            second->writeToMap(again);
            // The comparison is between two written maps, not with the input, which names four
            // keys and leaves the rest to defaults. Writing, reading and writing again must change
            // nothing.
            EXPECT_EQ(again.toText(false, true), written.toText(false, true)) << type << mode;
        }
    }
    CurvedFiberGenerator rosetta(QStringLiteral("Rosetta"));
    rosetta.profile.fraction = 0.25;
    rosetta.isotropic = false;
    rosetta.standardDeviation = {0.1, 0.2, 0.3};
    SettingsMap written;
    rosetta.writeToMap(written);
    EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("Fraction")), 0.25);
    EXPECT_EQ(written.getVec3(QStringLiteral("Curl:StandardDeviation")), Vec3<double>(0.1, 0.2, 0.3));
    EXPECT_FALSE(rosetta.hasInnerMaterial());
    EXPECT_TRUE(CurvedFiberGenerator(QStringLiteral("Hollow")).hasInnerMaterial());

    // An isotropic walk keeps one number per parameter for all three axes.
    SettingsMap single;
    single.put(QStringLiteral("Curl:CurlMode"), QStringLiteral("Random"));
    single.put(QStringLiteral("Curl:Isotropic"), true);
    single.put(QStringLiteral("Curl:LocalStraightness"), 0.4);
    single.put(QStringLiteral("Curl:GlobalStraightness"), 0.3);
    single.put(QStringLiteral("Curl:StandardDeviation"), 0.2);
    CurvedFiberGenerator even(QStringLiteral("Circular"));
    // One number per key is spread over the three axes on reading, and further down an isotropic
    // generator writes it back as one number, not as a triple.
    even.readFromMap(single, Release2014);
    EXPECT_EQ(even.localStraightness, Vec3<double>(0.4, 0.4, 0.4));
    EXPECT_EQ(even.globalStraightness, Vec3<double>(0.3, 0.3, 0.3));
    EXPECT_EQ(even.standardDeviation, Vec3<double>(0.2, 0.2, 0.2));
    SettingsMap evenWritten;
    even.writeToMap(evenWritten);
    EXPECT_EQ(evenWritten.getString(QStringLiteral("Curl:StandardDeviation")), QStringLiteral("0.2"));

    // Before 2014 the walk keys lie at the prefix, even beside a Curl block.
    SettingsMap old;
    old.put(QStringLiteral("SegmentLength"), 2e-5);
    old.put(QStringLiteral("Alpha"), Vec3<double>(0.5, 0.6, 0.7));
    old.put(QStringLiteral("Beta"), Vec3<double>(0.1, 0.0, 0.2));
    old.put(QStringLiteral("StandardDeviation"), Vec3<double>(0.3, 0.3, 0.4));
    old.put(QStringLiteral("Curl:CurlMode"), QStringLiteral("Sine"));
    CurvedFiberGenerator g(QStringLiteral("Circular"));
    // Under Release2013 Alpha becomes the local and Beta the global straightness, and the walk
    // counts as not isotropic. The mode in the Curl block is ignored, so it ends as Random and not
    // Sine.
    g.readFromMap(old, Release2013);
    EXPECT_EQ(g.curlMode, QStringLiteral("Random"));
    EXPECT_FALSE(g.isotropic);
    EXPECT_DOUBLE_EQ(g.segmentLength, 2e-5);
    EXPECT_EQ(g.localStraightness, Vec3<double>(0.5, 0.6, 0.7));
    EXPECT_EQ(g.globalStraightness, Vec3<double>(0.1, 0.0, 0.2));
    EXPECT_EQ(g.standardDeviation, Vec3<double>(0.3, 0.3, 0.4));
}

}  // namespace
}  // namespace tessaro
