/*
 * Checks curved fibres whose cross-section has an orientation of its own, built as chains of
 * segments in the modes "Random", "Sine" and "Spiral". A segment has a direction and one
 * perpendicular at its start and one at its end; the angle between these two is the twist, and
 * comparing an end with the next start shows what happens at a joint. Expected centres are found
 * by resetting the shared random stream and repeating the draws in the generator's order, with the
 * margin the generator reports after creation. The last test covers settings, placing and
 * refusals.
 */
#include "generators/objectgenerators/GeneralCurvedFiberGenerator.h"

#include "core/TSUtilityLib/RandomNumberGenerator.h"
#include "core/results/Release.h"
#include "core/settings/SettingsMap.h"
#include "generators/objectgenerators/tests/GeneratorTestSupport.h"
#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/FiberProfile.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace tessaro {
namespace {

using namespace vecops;
using testing::cubeDomain;
using testing::objectText;

// Hands the object over under its concrete type. The cast comes first and release() after it, so
// that ownership passes to the returned pointer and the object is deleted once. A non-fatal EXPECT
// is used because fatal assertions of the test library need a function returning void.
std::unique_ptr<GeneralFiberTAD> general(std::unique_ptr<BaseTAD> object)
{
    auto* f = dynamic_cast<GeneralFiberTAD*>(object.get());
    EXPECT_NE(f, nullptr);
    object.release();
    return std::unique_ptr<GeneralFiberTAD>(f);
}

double angleDegrees(const V3& a, const V3& b)
{
    // Rounding can push the product of two parallel unit vectors slightly beyond 1, where acos
    // gives NaN; the clamp prevents that. The result lies between 0 and 180 and carries no sign of
    // rotation.
    return std::acos(std::clamp(dot(normalized(a), normalized(b)), -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

TEST(GeneralCurvedFiberGeneratorTest, DefaultEllipseStaysAcrossTheFibreAndSeedsRepeat)
{
    const Domain domain = cubeDomain(200, 1e-5, false);
    GeneralCurvedFiberGenerator g(QStringLiteral("Elliptical"));
    EXPECT_EQ(g.name(), QStringLiteral("GeneralCurvedEllipticalFiberGenerator"));
    seedRandom(12);
    auto fibre = general(g.createObject(domain));
    ASSERT_EQ(fibre->numberOfSegments(), 102);
    const auto dirs = fibre->getDirections();
    const auto starts = fibre->getStartPerpendiculars();
    const auto ends = fibre->getEndPerpendiculars();
    for (int i = 0; i < fibre->numberOfSegments(); ++i) {
        EXPECT_NEAR(dot(starts[i], dirs[i]), 0.0, 1e-12) << i;
        // No twist: a segment's cross-section does not turn along it.
        EXPECT_LT(length(starts[i] - ends[i]), 1e-12) << i;
        EXPECT_NEAR(fibre->segment(i).profile().maxRadius(), 5e-6, 1e-15);
    }

    // One seed serves all three modes in turn, so a mode that used a different number of draws
    // would also change the fibres after it. The runs share no generator, only the stream.
    auto run = [&](std::uint64_t seed) {
        seedRandom(seed);
        GeneralCurvedFiberGenerator h(QStringLiteral("Cellulose"));
        h.torsionMaxChange = 20.0;
        h.length.setUniform(1e-4, 3e-4);
        QStringList texts;
        for (const char* mode : {"Random", "Sine", "Spiral"}) {
            h.curlMode = QLatin1String(mode);
            texts << objectText(*h.createObject(domain));
        }
        return texts;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST(GeneralCurvedFiberGeneratorTest, TwistPerSegmentIsClampedTo45Degrees)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    // Pairs of the start angle and the expected turn per segment. 10 stays 10 and 60 is cut to 45;
    // -60 is cut as well, and +45 is expected because angleDegrees() measures only the size of the
    // turn.
    for (const auto& [start, perSegment] : {std::pair{10.0, 10.0}, std::pair{60.0, 45.0}, std::pair{-60.0, 45.0}}) {
        GeneralCurvedFiberGenerator g(QStringLiteral("Rectangular"));
        // Together with the zero deviation below this keeps the axis from bending, so twist is the
        // only thing left that can turn the cross-section.
        g.localStraightness = {1, 1, 1};
        g.standardDeviation = {0, 0, 0};
        g.orientation.setGivenDirection({0, 0, 1});
        g.length.setConstant(2e-4);
        g.torsionStartAngle.setConstant(start);
        seedRandom(4);
        auto fibre = general(g.createObject(domain));
        const int n = fibre->numberOfSegments();
        ASSERT_EQ(n, 22);
        const auto starts = fibre->getStartPerpendiculars();
        const auto ends = fibre->getEndPerpendiculars();
        // The forward half: segments 11 to 21, each turned further.
        for (int i = 11; i < n; ++i) {
            EXPECT_NEAR(angleDegrees(starts[i], ends[i]), perSegment, 1e-9) << i;
            // Segment 11 is the first of the forward half and its predecessor belongs to the other
            // half. Only from segment 12 on does a section have to start exactly where the
            // previous one ended.
            if (i > 11) {
                EXPECT_LT(length(starts[i] - ends[i - 1]), 1e-12) << i;
            }
        }
    }
}

TEST(GeneralCurvedFiberGeneratorTest, SpiralIsOnePassCentredOnTheDrawnCentre)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    GeneralCurvedFiberGenerator g(QStringLiteral("Elliptical"));
    g.curlMode = QStringLiteral("Spiral");
    g.length.setConstant(3e-4);
    g.orientation.setGivenDirection({0, 1, 0});
    seedRandom(7);
    auto fibre = general(g.createObject(domain));
    seedRandom(7);
    GeneralCurvedFiberGenerator copy(QStringLiteral("Elliptical"));
    // The results are dropped; the calls only move the stream on to where the centre is drawn. The
    // orientation is not repeated because the generator was given a fixed direction.
    copy.diameter.draw();
    copy.length.draw();
    copy.center.setDomain(&domain, g.lastMargin());
    const V3 c = copy.center.draw();
    const double R = 1.25e-5;
    // R/16 is about 0.78 micrometres and 4r is 20, so the smaller one falls below the voxel length
    // and 1 micrometre is used. That makes 12.5 segments per turn; n need not be a whole number.
    const double s = 1e-6;  // min(R/16, 4r) below the voxel length
    const double n = R / s;
    const auto points = fibre->getPoints();
    const int K = fibre->numberOfSegments();
    // Chord 2 R sin(pi/n) with the axial advance; the pass reaches L.
    const double chord = std::hypot(2 * R * std::sin(std::numbers::pi / n), 5e-5 / n);
    // The chord is the hypotenuse of about 6.22 across and 4 along the axis, about 7.39
    // micrometres. 300 / 7.39 is about 40.6, so 41 segments are needed. Subtracting 1e-9 keeps
    // rounding from adding a segment when the quotient is a whole number.
    EXPECT_EQ(K, int(std::ceil(3e-4 / chord - 1e-9)));
    for (int k = 0; k <= K; ++k) {
        const V3 d = points[k] - c;
        // K / 2.0 must be a real division: with 41 segments the points run from -20.5 to +20.5
        // steps of 4 micrometres, that is from -82 to +82, evenly about the centre. An integer
        // division would shift them by half a step.
        EXPECT_NEAR(d.y, (k - K / 2.0) * 5e-5 / n, 1e-12) << k;
        EXPECT_NEAR(std::hypot(d.x, d.z), R, 1e-12) << k;
    }
    const auto dirs = fibre->getDirections();
    const auto starts = fibre->getStartPerpendiculars();
    for (int k = 0; k < K; ++k)
        EXPECT_NEAR(dot(dirs[k], starts[k]), 0.0, 1e-12);
}

// Rodrigues' rotation of a about the unit vector t by psi radians.
V3 turned(const V3& a, const V3& t, double psi)
{
    // t must have length 1, or the rotation would also stretch a. A positive angle turns
    // right-handed: a = (1,0,0) about t = (0,0,1) by 90 degrees gives (0,1,0).
    return a * std::cos(psi) + cross(t, a) * std::sin(psi) + t * (dot(t, a) * (1.0 - std::cos(psi)));
}

// A start twist of 10 degrees without change: in every mode each segment's
// section turns by +10 degrees about the segment's own direction (a backward
// segment runs from the new point to the old one). In a spiral the twist
// accumulates on the reference axis chord x radius: segment k starts turned
// by (k + 1) * 10 degrees.
TEST(GeneralCurvedFiberGeneratorTest, SectionsTurnAboutTheSegmentDirection)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    const double step = 10.0 * std::numbers::pi / 180.0;
    for (const char* mode : {"Random", "Sine", "Spiral"}) {
        GeneralCurvedFiberGenerator g(QStringLiteral("Elliptical"));
        g.curlMode = QLatin1String(mode);
        g.length.setConstant(3e-4);
        g.orientation.setGivenDirection({0, 1, 0});
        g.torsionStartAngle.setConstant(10.0);
        seedRandom(7);
        auto fibre = general(g.createObject(domain));
        const auto dirs = fibre->getDirections();
        const auto starts = fibre->getStartPerpendiculars();
        const auto ends = fibre->getEndPerpendiculars();
        // Guards the loops below, which would pass without checking anything on a fibre with
        // hardly any segments.
        ASSERT_GT(fibre->numberOfSegments(), 10) << mode;
        // Unlike angleDegrees(), this comparison of vectors also notices a twist in the wrong
        // sense.
        for (int i = 0; i < fibre->numberOfSegments(); ++i)
            EXPECT_LT(length(turned(starts[i], normalized(dirs[i]), step) - ends[i]), 1e-9) << mode << " " << i;
        if (std::string(mode) != "Spiral")
            continue;
        seedRandom(7);
        GeneralCurvedFiberGenerator copy(QStringLiteral("Elliptical"));
        copy.diameter.draw();
        copy.length.draw();
        copy.center.setDomain(&domain, g.lastMargin());
        const V3 c = copy.center.draw();
        const auto points = fibre->getPoints();
        for (int k = 0; k < fibre->numberOfSegments(); ++k) {
            // Uses the end point of segment k, not its start. Dropping the y component below
            // leaves the radius, because the spiral runs around the y axis through c.
            const V3 d = points[k + 1] - c;
            const V3 t = normalized(dirs[k]);
            // The order of the factors matters: radius x chord would give the opposite axis.
            // Segment 0 already starts turned by 10 degrees from this reference, segment 2 by 30.
            const V3 a = normalized(cross(t, V3{d.x, 0.0, d.z}));
            EXPECT_LT(length(turned(a, t, (k + 1) * step) - starts[k]), 1e-9) << k;
        }
    }
}

TEST(GeneralCurvedFiberGeneratorTest, SineSectionsStayAcrossTheCurve)
{
    const Domain domain = cubeDomain(100, 1e-6, false);
    GeneralCurvedFiberGenerator g(QStringLiteral("Cellulose"));
    g.curlMode = QStringLiteral("Sine");
    g.sineAmplitude1.setConstant(3e-5);
    g.length.setConstant(4e-4);
    seedRandom(8);
    auto fibre = general(g.createObject(domain));
    EXPECT_DOUBLE_EQ(g.segmentLength, 1e-5);
    const auto dirs = fibre->getDirections();
    const auto starts = fibre->getStartPerpendiculars();
    const auto ends = fibre->getEndPerpendiculars();
    // Largest turn found at a joint, in degrees. Inside this test the name hides the function
    // turned().
    double turned = 0.0;
    int exceeding = 0;
    for (int i = 0; i < fibre->numberOfSegments(); ++i) {
        EXPECT_NEAR(dot(dirs[i], starts[i]), 0.0, 1e-12);
        EXPECT_NEAR(dot(dirs[i], ends[i]), 0.0, 1e-12);
        if (i > 0) {
            // Carried over a joint by projection, the axis turns by asin(|o.t2|)
            // with |o.t2| = |o.(t2 - t1)| <= 2 sin(bend/2).
            const double turn = angleDegrees(starts[i], ends[i - 1]);
            // The bend is converted to radians for std::sin, while turn stays in degrees until it
            // is compared. For a bend of 20 degrees the bound is 2 sin(10 degrees), about 0.347,
            // which allows a turn of about 20.3 degrees.
            const double bend = angleDegrees(dirs[i], dirs[i - 1]) * std::numbers::pi / 180.0;
            // Only the start joint, where both passes project the frame's
            // second vector, may exceed it.
            if (std::sin(turn * std::numbers::pi / 180.0) > 2.0 * std::sin(bend / 2.0) + 1e-9)
                ++exceeding;
            turned = std::max(turned, turn);
        }
    }
    EXPECT_LE(exceeding, 1);
    // At least one joint must turn the section noticeably; on a nearly straight fibre the bound
    // above would hold without testing anything.
    EXPECT_GT(turned, 1.0);
}

TEST(GeneralCurvedFiberGeneratorTest, SettingsPlacingAndChecks)
{
    const Domain domain = cubeDomain(100, 1e-5, false);
    for (const char* type : {"GeneralCurvedEllipticalFiberGenerator", "GeneralCurvedCelluloseFiberGenerator",
                             "GeneralCurvedRectangularFiberGenerator"}) {
        for (const char* mode : {"Random", "Sine", "Spiral"}) {
            SettingsMap in;
            in.put(QStringLiteral("Type"), QString::fromLatin1(type));
            in.put(QStringLiteral("Curl:CurlMode"), QString::fromLatin1(mode));
            in.put(QStringLiteral("TorsionMaxChange"), 7.5);
            auto first = TADGenerator::create(in, PresentRelease, 2);
            ASSERT_NE(first, nullptr) << type;
            EXPECT_EQ(first->name(), QString::fromLatin1(type));
            // The input holds only three keys, so it cannot be compared directly. Instead the
            // first generator's full output is read by a second one, and both must write the same
            // text; a key that is written but not read back shows up once its value differs from
            // the default.
            SettingsMap written;
            first->writeToMap(written);
            EXPECT_DOUBLE_EQ(written.getDouble(QStringLiteral("TorsionMaxChange")), 7.5) << mode;
            EXPECT_TRUE(written.toText(false, true).contains(QStringLiteral("TorsionStartAngleDistribution:")));
            auto second = TADGenerator::create(written, PresentRelease, 2);
            SettingsMap again;
            second->writeToMap(again);
            EXPECT_EQ(again.toText(false, true), written.toText(false, true)) << type << mode;
        }
    }
    // Torsion keys are read for older releases too.
    SettingsMap old;
    // No curl record is given, so the mode must stay at its default "Random" while the torsion key
    // is taken.
    old.put(QStringLiteral("TorsionMaxChange"), 3.0);
    GeneralCurvedFiberGenerator g(QStringLiteral("Elliptical"));
    g.readFromMap(old, Release2013);
    EXPECT_DOUBLE_EQ(g.torsionMaxChange, 3.0);
    EXPECT_EQ(g.curlMode, QStringLiteral("Random"));

    GeneralCurvedFiberGenerator h(QStringLiteral("Cellulose"));
    EXPECT_TRUE(h.hasInnerMaterial());
    // Assigning an unknown mode has no effect by itself; prepareDomain() is the step that refuses
    // it.
    h.curlMode = QStringLiteral("Helix");
    EXPECT_FALSE(h.prepareDomain(domain));
    EXPECT_EQ(h.errorText, QStringLiteral("The CurlMode must be 'Random', 'Sine' or 'Spiral'."));

    h.curlMode = QStringLiteral("Random");
    h.length.setConstant(1e-4);
    seedRandom(1);
    // An object has to be created before placing, since the replay below relies on the margin that
    // this call leaves in lastMargin().
    auto fibre = h.createObject(domain);
    CurvedFiberTAD other(QStringLiteral("Circular"));
    EXPECT_FALSE(h.placeObject(other, domain));
    seedRandom(30);
    // A copy of the centre distribution predicts the target from the same seed. The second
    // seedRandom(30) rewinds the stream, so the match shows that placeObject() draws the centre
    // first and with the last margin.
    CenterDistribution replay = h.center;
    replay.setDomain(&domain, h.lastMargin());
    const V3 target = replay.draw();
    seedRandom(30);
    ASSERT_TRUE(h.placeObject(*fibre, domain));
    EXPECT_LT(length(fibre->position() - target), 1e-12);
}

}  // namespace
}  // namespace tessaro
