/*
 * Checks a generator of paper fibres, from its settings to the geometry that comes out. For short
 * fibres the oscillation mode decides the type returned: modes 0 and 1 walk and give segmented
 * fibres, mode 2 gives a straight one. The geometry tests seed the shared random generator, call
 * createObject() and compare points or averages with computed values. One test repeats the draws
 * by hand and so depends on their order. The last tests cover error messages, size limits, and
 * settings that are written and read again.
 */
#include "generators/objectgenerators/PaperFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/distributions/OrientationDistribution.h"
#include "generators/objectgenerators/InfFiberGenerator.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/FiniteFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/fibres/InfiniteFiberTAD.h"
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

// Hands ownership from the base pointer to a typed one: release() gives the object up without
// deleting it, and the returned unique_ptr owns the same object. EXPECT_NE records a wrong type,
// since ASSERT_NE cannot be used in a function that returns a value.
template <typename T>
std::unique_ptr<T> as(std::unique_ptr<BaseTAD> object)
{
    auto* f = dynamic_cast<T*>(object.get());
    EXPECT_NE(f, nullptr);
    object.release();
    return std::unique_ptr<T>(f);
}

const QString kShort = QStringLiteral("Short");
const QString kInfinite = QStringLiteral("Infinite");

TEST(PaperFiberGeneratorTest, DefaultShortFibreWalksInItsBand)
{
    // 2 mm wide, 0.5 mm high.
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 200, 200, 50, 1e-5, {false, false, false});
    PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 4);
    EXPECT_EQ(g.name(), QStringLiteral("ShortCircularPaperFiberGenerator"));
    const double H = 5e-4;
    int lower = 0;
    const int n = 300;
    seedRandom(14);
    for (int i = 0; i < n; ++i) {
        auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
        // 25 um first step, then 10 steps of 50 um reach 0.5 mm per half.
        ASSERT_EQ(fibre->numberOfSegments(), 22);
        EXPECT_EQ(fibre->endType1(), 2);
        EXPECT_NEAR(fibre->segment(0).profile().maxRadius(), 1.25e-5, 1e-15);
        // 22 segments have 23 points, so index 11 is the middle one, where the two halves meet at
        // the drawn centre. The band is H / 2 plus or minus 50 um, and 1e-12 absorbs rounding.
        const double z = fibre->getPoints()[11].z;
        EXPECT_GE(z, H / 2 - 5e-5 - 1e-12);
        EXPECT_LE(z, H / 2 + 5e-5 + 1e-12);
        lower += z < H / 2;
    }
    // Uniform in the band: half below the middle, standard error ~0.029.
    EXPECT_NEAR(double(lower) / n, 0.5, 0.1);
}

TEST(PaperFiberGeneratorTest, ShortFibreOfNoLengthHasNoSegments)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 100, 100, 50, 1e-5, {false, false, false});
    // Mode 2 is left out because it builds a straight fibre without segments.
    for (unsigned mode : {0u, 1u}) {
        for (double L : {0.0, -1e-4}) {
            PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 4);
            // A zero or negative length must end the walk before its first step in both halves and
            // yield an empty fibre.
            g.length.setConstant(L);
            g.oscillationMode = mode;
            seedRandom(3);
            auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
            EXPECT_EQ(fibre->numberOfSegments(), 0) << "mode " << mode << ", length " << L;
        }
        // A positive length still walks both halves.
        PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 4);
        g.length.setConstant(1e-4);
        g.oscillationMode = mode;
        auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
        EXPECT_GE(fibre->numberOfSegments(), 2) << "mode " << mode;
    }
}

TEST(PaperFiberGeneratorTest, FibresStayInTheirPlaneWithoutVerticalNoise)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Elliptical"), kShort, 0);
    // Without perpendicular noise z does not change along the walk, so the points agree exactly;
    // the sine mode below gets a small tolerance for rounding.
    g.randomnessPerpendicular = 0.0;
    seedRandom(3);
    for (int i = 0; i < 20; ++i) {
        auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
        const auto points = fibre->getPoints();
        for (const V3& p : points)
            EXPECT_EQ(p.z, points.front().z);
    }
    // The sine mode has a vertical wave; without it the fibre is planar too.
    g.oscillationMode = 1;
    g.verticalAmplitude.setConstant(0.0);
    auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
    const auto points = fibre->getPoints();
    for (const V3& p : points)
        EXPECT_NEAR(p.z, points.front().z, 1e-15);
}

TEST(PaperFiberGeneratorTest, StraightFibreReplaysItsDraws)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Rectangular"), kShort, 0);
    g.oscillationMode = 2;
    g.anisotropy = 3.0;
    g.size1.setUniform(2e-5, 3e-5);
    g.length.setUniform(2e-4, 4e-4);
    g.rotationAngle.setUniform(0, 30);
    g.torsionStartAngle.setUniform(0, 10);
    seedRandom(23);
    auto fibre = as<FiniteFiberTAD>(g.createObject(domain));
    // The number that follows the fibre's draws. If the replay below arrives at the same number,
    // it has consumed as many as createObject().
    const double next = randomUnit();

    seedRandom(23);
    // A second generator with the same settings serves as a set of distributions. The draws must
    // come in the order size1, size2, wall thickness, length, centre, orientation, rotation,
    // torsion; swapping two that vary would give them each other's numbers.
    PaperFiberGenerator c(QStringLiteral("Rectangular"), kShort, 0);
    c.size1.setUniform(2e-5, 3e-5);
    c.length.setUniform(2e-4, 4e-4);
    c.rotationAngle.setUniform(0, 30);
    c.torsionStartAngle.setUniform(0, 10);
    const double s1 = c.size1.draw();
    const double s2 = c.size2.draw();
    c.wallThickness.draw();
    const double L = c.length.draw();
    // The margin is the distance from the centre to the fibre's end at half its cross size, the
    // root of (L / 2)^2 + (s1 / 2)^2. It depends on the drawn sizes, so these come before the
    // centre.
    EXPECT_DOUBLE_EQ(g.lastMargin(), std::sqrt(L * L / 4 + s1 * s1 / 4));
    CenterDistribution band;
    band.setDomain(&domain, g.lastMargin());
    // A constant density between the relative heights 0.45 and 0.55 along z; in this 1 mm cube the
    // band reaches from 0.45 mm to 0.55 mm.
    band.setDensityFunction(2, {{0.45, 1.0}, {0.55, 1.0}}, true);
    const V3 centre = band.draw();
    OrientationDistribution o;
    o.setAnisotropicDirection(1000000.0, 3.0, {0, 0, 0});
    V3 a, b, w;
    o.draw(a, b, w);
    const V3 d = normalized(V3{a.x, a.y, 0});
    // The offset of 90 degrees makes the first axis horizontal at a rotation of 0: sin(beta) is 1
    // and cos(beta) is 0 in the lateral formula below, which leaves cross(d, z).
    const double beta = (c.rotationAngle.draw() + 90.0) * std::numbers::pi / 180.0;
    // A straight fibre shows no twist, yet its start angle is drawn; without this line the next
    // random number would not match.
    c.torsionStartAngle.draw();
    EXPECT_DOUBLE_EQ(randomUnit(), next);
    EXPECT_LT(length(fibre->position() - centre), 1e-12);
    EXPECT_LT(length(fibre->direction() - d), 1e-12);
    EXPECT_NEAR(fibre->length(), L, 1e-15);
    EXPECT_EQ(s2, 1e-5);
    const V3 lateral = normalized(std::sin(beta) * cross(d, {0, 0, 1}) + std::cos(beta) * V3{0, 0, 1});
    EXPECT_LT(length(fibre->profile().perpendicular1() - lateral), 1e-12);

    // One generator and one random sequence run through all three modes, so a mode that draws a
    // different amount also shifts the fibres after it.
    auto run = [&](std::uint64_t seed) {
        seedRandom(seed);
        PaperFiberGenerator h(QStringLiteral("Cellulose"), kShort, 0);
        h.torsionMaxChange = 5;
        QStringList texts;
        for (unsigned mode : {0u, 1u, 2u}) {
            h.oscillationMode = mode;
            texts << objectText(*h.createObject(domain));
        }
        return texts;
    };
    EXPECT_EQ(run(8), run(8));
    EXPECT_NE(run(8), run(9));
}

TEST(PaperFiberGeneratorTest, CrossSectionTurnAndGivenAngle)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Elliptical"), kShort, 0);
    g.oscillationMode = 2;
    g.orientationMode = 1;
    g.orientationAngle.setConstant(90.0);
    seedRandom(5);
    auto flat = as<FiniteFiberTAD>(g.createObject(domain));
    EXPECT_NEAR(flat->direction().x, 0.0, 1e-15);
    EXPECT_NEAR(std::abs(flat->direction().y), 1.0, 1e-15);
    // First semi-axis horizontal across the fibre, second vertical.
    const V3 p1 = flat->profile().perpendicular1();
    EXPECT_NEAR(p1.z, 0.0, 1e-15);
    EXPECT_NEAR(dot(p1, flat->direction()), 0.0, 1e-15);
    // Another 90 degrees turn the first axis from horizontal to vertical; it may point up or down,
    // hence the absolute value.
    g.rotationAngle.setConstant(90.0);
    auto turned = as<FiniteFiberTAD>(g.createObject(domain));
    EXPECT_NEAR(std::abs(turned->profile().perpendicular1().z), 1.0, 1e-12);
}

TEST(PaperFiberGeneratorTest, TwistTurnsEachSegmentFurther)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Cellulose"), kShort, 0);
    // With both kinds of noise off the fibre runs straight, so the angle between a segment's start
    // and end perpendicular comes from the twist alone, here 10 degrees per segment.
    g.randomnessInPlane = 0;
    g.randomnessPerpendicular = 0;
    g.torsionStartAngle.setConstant(10.0);
    g.length.setConstant(5e-4);
    seedRandom(6);
    auto fibre = as<GeneralFiberTAD>(g.createObject(domain));
    const auto starts = fibre->getStartPerpendiculars();
    const auto ends = fibre->getEndPerpendiculars();
    for (int i = 0; i < fibre->numberOfSegments(); ++i) {
        // Rounding can push the dot product of two unit vectors just past 1, where acos returns
        // NaN and the check would fail; the clamp prevents that.
        const double angle = std::acos(std::clamp(dot(starts[i], ends[i]), -1.0, 1.0)) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(angle, 10.0, 1e-9) << i;
    }
}

TEST(PaperFiberGeneratorTest, InfiniteFibresCrossTheDomainThroughItsCentreDisc)
{
    const Domain domain = cubeDomain(40, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Circular"), kInfinite, 0);
    EXPECT_EQ(g.name(), QStringLiteral("InfiniteCircularPaperFiberGenerator"));
    EXPECT_FALSE(g.prepareDomain(cubeDomain(40, 1e-5, true)));
    EXPECT_EQ(g.errorText, QStringLiteral("Infinite fibers cannot be generated in periodic domain."));
    EXPECT_TRUE(g.prepareDomain(domain));
    g.oscillationMode = 2;
    // Radius of the disc through the domain centre, perpendicular to the fibre: fibre radius plus
    // half the diagonal. A fibre whose axis passes farther out cannot touch the domain.
    const double R = 1.25e-5 + InfFiberGenerator::domainDiagonal(domain) / 2.0;
    const V3 mid = domain.center();
    double sum = 0.0;
    const int n = 2000;
    seedRandom(11);
    for (int i = 0; i < n; ++i) {
        auto fibre = as<InfiniteFiberTAD>(g.createObject(domain));
        const V3 d = fibre->direction();
        EXPECT_EQ(d.z, 0.0);
        const V3 off = fibre->position() - mid;
        // The position is the foot of the perpendicular from the domain centre to the fibre, so
        // the length of the offset is the fibre's distance from the centre.
        EXPECT_NEAR(dot(off, d), 0.0, 1e-15);
        // Over 2000 fibres the standard error of this mean is about 0.0065, so the tolerance of
        // 0.02 below is three of them.
        sum += lengthSquared(off) / (R * R);
    }
    // Uniform over a disc: the mean squared radius is R^2/2.
    EXPECT_NEAR(sum / n, 0.5, 0.02);

    // A walking infinite fibre ends once it has left the enlarged domain. The
    // centre margin counts the (unused) length setting: keep it small.
    g.oscillationMode = 0;
    g.length.setConstant(1e-5);
    auto walk = as<GeneralFiberTAD>(g.createObject(domain));
    const auto points = walk->getPoints();
    // With fewer than three points, points[1] would be an end point or missing, and the checks
    // below could not all hold.
    ASSERT_GE(points.size(), 3u);
    const double r = walk->segment(0).profile().maxRadius();
    EXPECT_FALSE(g.isNearDomain(r, points.front(), domain));
    EXPECT_FALSE(g.isNearDomain(r, points.back(), domain));
    EXPECT_TRUE(g.isNearDomain(r, points[1], domain));
}

TEST(PaperFiberGeneratorTest, BandDensityOfVariantFourWhateverItsAxis)
{
    Domain domain;
    domain.setByVoxelNumber({0, 0, 0}, 100, 100, 100, 1e-5, {false, false, false});
    PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 4);
    g.oscillationMode = 2;
    g.length.setConstant(1e-4);
    g.layerHeight = 4e-4;
    // The density is given for axis 0, yet it must act along z: its relative positions 0 and 1 are
    // stretched over the band from 0.3 mm to 0.7 mm.
    g.center.setDensityFunction(0, {{0.0, 1.0}, {1.0, 0.0}}, true);
    seedRandom(2);
    int lower = 0;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        auto fibre = g.createObject(domain);
        const double z = fibre->position().z;
        EXPECT_GE(z, 3e-4 - 1e-12);
        EXPECT_LE(z, 7e-4 + 1e-12);
        lower += z < 5e-4;
    }
    // Density 2(1 - x) over the band: 3/4 of the centres in its lower half.
    EXPECT_NEAR(double(lower) / n, 0.75, 0.03);

    // A layer higher than the domain reaches beyond the relative heights 0 and 1.
    g.layerHeight = 2e-3;
    // Drops the falling density for the default, so the table holds just the two ends of the band.
    // Half the layer is 1 mm, one full domain height, which gives 0.5 - 1 = -0.5 and 0.5 + 1 =
    // 1.5.
    g.center = CenterDistribution();
    g.createObject(domain);
    const auto table = g.placement().densityFunction.getTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_DOUBLE_EQ(table[0].first, -0.5);
    EXPECT_DOUBLE_EQ(table[1].first, 1.5);
}

TEST(PaperFiberGeneratorTest, PlacingByFibreKind)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 0);
    auto fibre = g.createObject(domain);
    SphereTAD sphere({0, 0, 0}, 1e-5);
    EXPECT_FALSE(g.placeObject(sphere, domain));
    seedRandom(50);
    // Repeats the placing on a copy: with the same density, domain, margin and seed, the first
    // centre drawn must be the place where placeObject() puts the fibre.
    CenterDistribution replay = g.placement();
    replay.setDomain(&domain, g.lastMargin());
    const V3 target = replay.draw();
    seedRandom(50);
    ASSERT_TRUE(g.placeObject(*fibre, domain));
    EXPECT_LT(length(fibre->position() - target), 1e-12);
    EXPECT_GE(target.z, 4.5e-4 - 1e-12);
    EXPECT_LE(target.z, 5.5e-4 + 1e-12);
}

TEST(PaperFiberGeneratorTest, BadSettingsAndSizesGiveTheirMessages)
{
    // One row per setup. h is the voxel length of a 100-voxel cube, and a null prepare or minimal
    // means that this check must pass.
    struct Case {
        const char* profile;
        const char* kind;
        double h;
        std::function<void(PaperFiberGenerator&)> set;
        const char* prepare;
        const char* minimal;
    };
    const auto none = [](PaperFiberGenerator&) {};
    const Case cases[] = {
        {"Circular", "Short", 1e-6, none, nullptr, nullptr},
        {"Circular", "Short", 1e-6,
         [](PaperFiberGenerator& g) {
             g.oscillationMode = 1;
             // A range that starts at 0 is refused, even though its upper end is positive.
             g.verticalLength.setUniform(0, 1e-4);
         },
         "The vertical sine length of a sine-fiber must be larger than 0.", nullptr},
        {"Circular", "Short", 1e-6,
         [](PaperFiberGenerator& g) {
             g.oscillationMode = 1;
             g.lateralLength.setConstant(-1e-4);
         },
         "The lateral sine length of a sine-fiber must be larger than 0.", nullptr},
        {"Circular", "Short", 1e-6, [](PaperFiberGenerator& g) { g.segmentLength = 0; },
         "The segment-length of a paper fiber must be larger than 0.",
         "The segment-length of a curved fiber must be at least one voxel-length."},
        {"Elliptical", "Short", 8e-6, none, nullptr,
         "The diameter of a paper fiber must be at least sqrt(2)*voxel-length."},
        {"Circular", "Infinite", 1e-6, [](PaperFiberGenerator& g) { g.length.setConstant(1e-6); }, nullptr,
         "The length of a paper fiber must be at least sqrt(3)*voxel-length."},
        {"Circular", "Short", 1e-6, [](PaperFiberGenerator& g) { g.length.setConstant(-1.0); }, nullptr, nullptr},
        {"Circular", "Short", 6e-5, [](PaperFiberGenerator& g) { g.size1.setConstant(1e-4); }, nullptr,
         "The segment-length of a curved fiber must be at least one voxel-length."},
        {"Circular", "Short", 6e-5,
         [](PaperFiberGenerator& g) {
             // 1e-4 clears the diameter limit sqrt(2) * 6e-5 = 8.5e-5, which leaves the segment
             // length as the one thing too small for the voxel. Mode 2 has no segments and passes
             // where the row above fails.
             g.size1.setConstant(1e-4);
             g.oscillationMode = 2;
         },
         nullptr, nullptr},
        {"Cellulose", "Short", 5e-6, none, nullptr, "The fiber wall thickness must be at least one voxel-length."},
    };
    for (const Case& c : cases) {
        PaperFiberGenerator g(QString::fromLatin1(c.profile), QString::fromLatin1(c.kind), 0);
        c.set(g);
        const Domain domain = cubeDomain(100, c.h, false);
        EXPECT_EQ(g.prepareDomain(domain), c.prepare == nullptr) << c.profile << c.h;
        if (c.prepare) {
            EXPECT_EQ(g.errorText, QString::fromLatin1(c.prepare));
        }
        QString message;
        EXPECT_EQ(g.checkMinimalSize(domain, message), c.minimal == nullptr) << c.profile << c.h;
        EXPECT_EQ(message, c.minimal ? QString::fromLatin1(c.minimal) : QString());
    }
    PaperFiberGenerator g(QStringLiteral("Circular"), kShort, 0);
    QString message;
    // The default fibre is 1 mm long and the periodic cube 0.5 mm wide, so the fibre could meet
    // its own image.
    EXPECT_FALSE(g.checkMaximalSize(cubeDomain(50, 1e-5, true), false, 0, message));
    EXPECT_EQ(message, QStringLiteral("A paper-fiber of maximal size might overlap with itself in a periodic domain."));
    EXPECT_FALSE(g.checkMaximalSize(cubeDomain(5, 1e-6, false), false, 0, message));
    EXPECT_EQ(message, QStringLiteral("An paper-fiber of maximal size might fill the complete domain."));
    EXPECT_TRUE(g.checkMaximalSize(cubeDomain(100, 1e-5, false), false, 0, message));
    EXPECT_TRUE(g.checkDistributions());
    EXPECT_TRUE(PaperFiberGenerator(QStringLiteral("Cellulose"), kShort, 0).hasInnerMaterial());
    EXPECT_FALSE(PaperFiberGenerator(QStringLiteral("Elliptical"), kShort, 0).hasInnerMaterial());
}

TEST(PaperFiberGeneratorTest, SettingsRoundTripAndCentreByRelease)
{
    for (int variant : {0, 4}) {
        for (const char* kind : {"Short", "Infinite"}) {
            for (const char* profile : {"Circular", "Elliptical", "Cellulose", "Rectangular"}) {
                for (unsigned mode : {0u, 1u, 2u}) {
                    const QString type = QLatin1String(kind) + QLatin1String(profile) + "PaperFiberGenerator";
                    SettingsMap in;
                    in.put(QStringLiteral("Type"), type);
                    in.put(QStringLiteral("OscillationMode"), mode);
                    in.put(QStringLiteral("OrientationMode"), mode);
                    auto first = TADGenerator::create(in, PresentRelease, variant);
                    ASSERT_NE(first, nullptr) << type.toStdString();
                    EXPECT_EQ(first->name(), type);
                    SettingsMap written;
                    first->writeToMap(written);
                    const QString text = written.toText(false, true);
                    // The centre block belongs to variant 4 and the segment length to the two
                    // walking modes; the comparison also fails if either is written where it
                    // should be absent.
                    EXPECT_EQ(text.contains(QStringLiteral("CenterDistribution:")), variant == 4);
                    EXPECT_EQ(text.contains(QStringLiteral("SegmentLength")), mode < 2);
                    auto second = TADGenerator::create(written, PresentRelease, variant);
                    SettingsMap again;
                    second->writeToMap(again);
                    EXPECT_EQ(again.toText(false, true), text) << type.toStdString() << mode;
                }
            }
        }
    }
    // Release 2014 reads the centre block in any variant; earlier ones never.
    PaperFiberGenerator source(QStringLiteral("Circular"), kShort, 4);
    // A box differs from the default InDomain, which makes it visible whether the block was read.
    // The source has variant 4 because variant 0 would not write the block.
    source.center.setBox(0, 1, 0, 1, 0, 1);
    SettingsMap map;
    source.writeToMap(map);
    PaperFiberGenerator read2014(QStringLiteral("Circular"), kShort, 0);
    read2014.readFromMap(map, Release2014);
    EXPECT_EQ(read2014.center.mode, CenterDistribution::InBox);
    PaperFiberGenerator read2013(QStringLiteral("Circular"), kShort, 4);
    read2013.readFromMap(map, Release2013);
    EXPECT_EQ(read2013.center.mode, CenterDistribution::InDomain);
    PaperFiberGenerator read2017(QStringLiteral("Circular"), kShort, 0);
    read2017.readFromMap(map, PresentRelease);
    EXPECT_EQ(read2017.center.mode, CenterDistribution::InDomain);
}

}  // namespace
}  // namespace tessaro
