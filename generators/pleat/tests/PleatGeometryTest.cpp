/*
 * Checks the pleat geometry against closed formulas for arcs, flanks and periods instead of stored
 * output. The profile tests compare the sample arrays filled by computePleatProfile with those
 * formulas and with the voxel count of computePleatNX, and the layer test turns such a profile
 * into a band and probes single points. Supports are made in two stages: placePleatSupport derives
 * a placement from the parameters, then generatePleatSupport takes it together with a frame and
 * hands each finished wire to a callback. The tests share only constants and the generate helper,
 * so they can run in any order.
 */
#include "generators/pleat/PleatGeometry.h"
#include "generators/pleat/PleatSupport.h"

#include "structure/fibres/CurvedFiberTAD.h"
#include "structure/fibres/GeneralFiberTAD.h"
#include "structure/objects/BaseTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tessaro {
namespace {

// The profile and voxel count functions take their angle in radians, while the support placement
// reports beta1, beta2 and tau in degrees, so this factor must not be applied to tau.
constexpr double kDeg = M_PI / 180.0;

struct ShapeCase
{
    const char* label;
    double a, b, L, d, fDegrees;
    int Ns;
    // Expected sample count. The arcs contribute 51 and 50 points per half and the flank 20, so
    // without a top length it is 2 (51 + 20 + 50) - 1 = 241. With Ns = 20 two straight parts join
    // each half: 2 (20 + 51 + 20 + 50 + 20) - 1 = 321. The apex is shared by both halves, hence
    // the -1.
    std::size_t points;
};

const ShapeCase kShapes[] = {
    {"near-vertical flanks, no top length", 2e-4, 2e-4, 0.0, 1e-3, 0.5e-5, 0, 241},
    {"top length", 2e-4, 3e-4, 1e-4, 1e-3, 0.5e-5, 20, 321},
    {"open pleat", 1e-4, 5e-4, 0.0, 2e-3, 20.0, 0, 241},
    {"open pleat with top length", 3e-4, 1e-4, 2e-4, 1.5e-3, 35.0, 20, 321},
};

TEST(PleatGeometryTest, ProfileSpansOnePeriodSymmetricAboutTheApex)
{
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.label);
        const double f = c.fDegrees * kDeg;
        // Only places the apex and is not derived from the shape. The open pleats are wider than 2
        // * halfWidth, so their profiles start at negative x, which the checks below allow.
        const double halfWidth = 7e-4;
        PleatProfile p;
        ASSERT_TRUE(computePleatProfile(c.a, c.b, c.L, c.d, f, 50, 50, 20, c.Ns, p, halfWidth, false));
        ASSERT_EQ(p.size(), c.points);
        // The count is odd, so integer division hits the middle sample: 241 / 2 = 120 leaves 120
        // samples on either side.
        const std::size_t n = p.size(), apex = n / 2;
        EXPECT_NEAR(p.x[apex], halfWidth, 1e-15);
        EXPECT_NEAR(p.z[apex], c.d, 1e-12);
        EXPECT_NEAR(p.z.front(), 0.0, 1e-15);
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_NEAR(p.x[i] + p.x[n - 1 - i], 2 * halfWidth, 1e-12) << i;
            EXPECT_NEAR(p.z[i], p.z[n - 1 - i], 1e-12) << i;
            EXPECT_NEAR(std::hypot(p.nx[i], p.nz[i]), 1.0, 1e-12) << i;
            EXPECT_GE(p.z[i], -1e-15);
            EXPECT_LE(p.z[i], c.d + 1e-12);
        }
        // The normal is perpendicular to the profile and points into the
        // medium: upwards at the bottom and at the apex.
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const double tx = p.x[i + 1] - p.x[i - 1], tz = p.z[i + 1] - p.z[i - 1];
            // The dot product with the unit chord is the sine of the angular error. The tolerance
            // is wide because the chord spans two steps that may differ in length where an arc
            // meets a flank, and one arc step turns by up to (pi / 2) / 50 = 0.031.
            EXPECT_NEAR((tx * p.nx[i] + tz * p.nz[i]) / std::hypot(tx, tz), 0.0, 0.05) << i;
        }
        EXPECT_EQ(p.nz.front(), 1.0);
        EXPECT_NEAR(p.nz[apex], 1.0, 1e-12);
        // Arc length of straight parts, arcs and flanks.
        const double K = (c.d - (1 - std::sin(f)) * (c.a + c.b)) / std::cos(f);
        const double half = c.L + (c.a + c.b) * (M_PI / 2 - f) + K;
        const double expectedLength = c.Ns ? 2 * half : 2 * (half - c.L);
        EXPECT_NEAR(p.s.back() / expectedLength, 1.0, 1e-4);
        // The period agrees with the voxel count across it.
        for (double v : {1e-5, 3e-5}) {
            const int nx = computePleatNX(c.d, 0.0, v, c.a, c.b, f, c.L);
            EXPECT_EQ(nx, std::lround((p.x.back() - p.x.front()) / v)) << v;
        }
    }
}

TEST(PleatGeometryTest, NearlyParallelFlanksGiveThePeriodOfTheTwoFolds)
{
    // R1 = R2 = 20 voxels, thickness 5 voxels, opening angle 1e-5 degrees.
    const double v = 1e-5, t = 5e-5, R = 2e-4;
    for (double L : {0.0, 1e-4}) {
        SCOPED_TRACE(L);
        // The two radii passed add up to 2 R whatever the thickness, so the result is 2 * 4e-4 /
        // 1e-5 = 80 voxels without a top length and 100 with one of 1e-4.
        EXPECT_EQ(computePleatNX(1e-3, t, v, R - t / 2, R + t / 2, 0.5e-5 * kDeg, L), std::lround(2 * (2 * R + L) / v));
    }
}

TEST(PleatGeometryTest, LeadInContinuesTheProfileStraightBeyondBothEnds)
{
    PleatProfile p;
    computePleatProfile(1e-4, 2e-4, 0.0, 1e-3, 10 * kDeg, 100, 100, 200, 0, p, 5e-4, true);
    ASSERT_EQ(p.size(), 2 * (50 + 101 + 200 + 100) - 1);
    EXPECT_NEAR(p.x[50] - p.x[0], 3e-4, 1e-15) << "a + b before the bottom fold";
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(p.z[i], 0.0);
        EXPECT_EQ(p.z[p.size() - 1 - i], 0.0);
    }
}

TEST(PleatGeometryTest, LayerBandFollowsTheProfileAtItsOffset)
{
    PleatProfile p;
    computePleatProfile(2e-4, 2e-4, 0.0, 1e-3, 0.5e-5 * kDeg, 50, 50, 20, 0, p, 4e-4, false);
    // Offset 3e-5 and thickness 4e-5 along the normal, then depth 1e-4 centred at y = 5e-5, so the
    // band fills y from 0 to 1e-4.
    const std::unique_ptr<CurvedFiberTAD> band = makePleatLayer(p, 3e-5, 4e-5, 1e-4, 5e-5);
    ASSERT_EQ(band->numberOfSegments(), int(p.size()) - 1);
    // Bottom of the left fold: the band spans z 1e-5 .. 5e-5 over the depth.
    const double x = p.x.front() + 1e-6;
    EXPECT_TRUE(band->contains(Vec3<double>(x, 1e-6, 3e-5)));
    EXPECT_TRUE(band->contains(Vec3<double>(x, 9.9e-5, 1.1e-5)));
    EXPECT_FALSE(band->contains(Vec3<double>(x, 5e-5, 0.9e-5)));
    EXPECT_FALSE(band->contains(Vec3<double>(x, 5e-5, 5.1e-5)));
    EXPECT_FALSE(band->contains(Vec3<double>(x, 1.01e-4, 3e-5)));
    // Apex: the medium lies above the profile, the flank bands towards the folds.
    EXPECT_TRUE(band->contains(Vec3<double>(4e-4, 5e-5, 1e-3 + 3e-5)));
    EXPECT_FALSE(band->contains(Vec3<double>(4e-4, 5e-5, 1e-3 - 3e-5)));
    // The left flank stands at x = 2e-4 and its normal points to smaller x, so the band fills
    // 1.5e-4 to 1.9e-4 there. The point at 2.2e-4 lies on the other side, under the apex.
    EXPECT_TRUE(band->contains(Vec3<double>(1.7e-4, 5e-5, 5e-4)));
    EXPECT_FALSE(band->contains(Vec3<double>(2.2e-4, 5e-5, 5e-4)));
    double phi, theta, psi;
    EXPECT_TRUE(band->orientationAt(Vec3<double>(x, 5e-5, 3e-5), phi, theta, psi));
    EXPECT_FALSE(band->orientationAt(Vec3<double>(4e-4, 5e-5, 5e-4), phi, theta, psi)) << "between the flanks";
}

TEST(PleatGeometryTest, WeaveWavesFollowTheirPatterns)
{
    // Type 0 is a plain sine. Type 1 repeats after 3 pi, so 4 pi gives the value at pi and -0.5 pi
    // the value at 2.5 pi. Type 2 repeats after 4 pi, so 7 pi gives the value at 3 pi. The sample
    // of type 3 sits where a sine would be 1 and expects 0.
    struct Case
    {
        int type;
        double c;  // 2 pi s / period
        double value;
    } cases[] = {
        {0, M_PI / 3, std::sin(M_PI / 3)}, {0, -M_PI / 2, -1.0},
        {1, M_PI / 4, std::sin(M_PI / 4)}, {1, M_PI, 1.0},  {1, 2 * M_PI, 0.0}, {1, 2.5 * M_PI, -1.0},
        {1, 3 * M_PI + M_PI, 1.0},         {1, -0.5 * M_PI, -1.0},
        {2, M_PI, 1.0},                    {2, 2 * M_PI, 0.0},  {2, 3 * M_PI, -1.0}, {2, 3.75 * M_PI, std::sin(3.75 * M_PI)},
        {2, 4 * M_PI + 3 * M_PI, -1.0},
        {3, M_PI / 2, 0.0},
    };
    const double period = 2e-3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " at " << c.c / M_PI << " pi");
        EXPECT_NEAR(weaveWave(c.type, c.c * period / (2 * M_PI), period), c.value, 1e-12);
    }
    // Every pattern is continuous: no jump between neighbouring samples.
    for (int type : {0, 1, 2}) {
        double previous = weaveWave(type, -period, period);
        for (int i = 1; i <= 4000; ++i) {
            const double value = weaveWave(type, -period + i * 5 * period / 4000, period);
            // One step is period / 800, or 0.00785 in the sine's argument, and a sine changes by
            // no more than that. The bound of 0.01 therefore passes smooth parts and catches a
            // jump. The samples run from -period to 4 periods, which covers the longest pattern
            // more than twice.
            EXPECT_LT(std::abs(value - previous), 0.01) << type << " " << i;
            previous = value;
        }
    }
}

TEST(PleatGeometryTest, SupportsLieAgainstTheMediumOnTheirSides)
{
    // Distances against the profile normal: positive is the inflow side, the
    // medium fills -t .. 0. The first family's axis lies
    // at g + rb D, a netting's second family at g - (1 - rb) D.
    const double t = 4e-4;
    for (double rb : {0.0, 0.3, 1.0}) {
        SCOPED_TRACE(rb);
        PleatSupportParams p;
        p.b1 = 2e-4;
        p.b2 = 1.6e-4;
        p.w = 2e-5;
        p.e = 1e-5;
        p.rb = rb;
        p.p1 = p.p2 = 1e-3;
        p.inner = true;
        p.weave = false;
        PleatSupportPlacement s = placePleatSupport(p, t);
        // With these parameters the expected value is 8e-5 - 1e-5 = 7e-5 for each rb: rb may shift
        // g, but not the wires that touch the medium.
        EXPECT_NEAR(s.g - (1 - rb) * s.D, p.b2 / 2 - p.e, 1e-15) << "inner outward wires touch the medium";
        EXPECT_NEAR(s.D, p.b1 / 2 + p.b2 / 2 - p.w, 1e-15);
        p.inner = false;
        s = placePleatSupport(p, t);
        EXPECT_NEAR(s.g + rb * s.D, -t - p.b1 / 2 + p.e, 1e-15) << "outer inward wires touch the medium";
        p.weave = true;
        const double outerWeave = placePleatSupport(p, t).g + rb * s.D;
        p.inner = true;
        // D still comes from the outer placement without weave. The expected 1.6e-4 does not
        // depend on rb, so the weave's g has to move by rb times that D.
        const double innerWeave = placePleatSupport(p, t).g + rb * s.D;
        EXPECT_NEAR(innerWeave, p.b1 / 2 + p.b2 / 2 - p.w / 2 - p.e, 1e-15);
        // Both values lie 3.6e-4 from the medium's middle at -t / 2 = -2e-4: 1.6e-4 above it and
        // -5.6e-4 below.
        EXPECT_NEAR(outerWeave, -t - innerWeave, 1e-15) << "the weaves mirror each other about the medium";
    }
}

TEST(PleatGeometryTest, SupportAnglesFollowAngleAndTilt)
{
    PleatSupportParams p;
    p.p1 = 1e-3;
    p.p2 = 2e-3;
    p.sx = 1e-4;
    PleatSupportPlacement s = placePleatSupport(p, 0.0);
    EXPECT_DOUBLE_EQ(s.beta1, 45.0);
    EXPECT_DOUBLE_EQ(s.beta2, 45.0);
    EXPECT_NEAR(s.A, 1e-3 * std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(s.B, 2e-3 * std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(s.C, 1e-4 * std::sqrt(2.0), 1e-15);
    // A tilt of half the angle would lay the second family along the folds.
    p.tau = 45.0;
    s = placePleatSupport(p, 0.0);
    // The placement stops 1e-6 degrees short of the limit, which keeps beta2 above zero and B very
    // large but finite. The negative tilt is held back in the same way for A.
    EXPECT_NEAR(s.tau, 45.0 - 1e-6, 1e-12);
    EXPECT_GT(s.beta2, 0.0);
    EXPECT_TRUE(std::isfinite(s.B));
    EXPECT_GT(s.B, 1.0);
    p.tau = -45.0;
    s = placePleatSupport(p, 0.0);
    EXPECT_NEAR(s.tau, -45.0 + 1e-6, 1e-12);
    EXPECT_TRUE(std::isfinite(s.A));
}

// What one generator run delivered: wires[i] belongs to family families[i], so both vectors must
// grow together.
struct WireRun
{
    std::vector<std::unique_ptr<BaseTAD>> wires;
    std::vector<int> families;
};

WireRun generate(bool weave, double a1, double b1)
{
    PleatFrame fr;
    fr.H = 2e-3;
    fr.t = 2e-4;
    fr.v = 5e-5;
    fr.r1 = 4e-4;
    fr.r2 = 2e-4;
    fr.f = 5 * kDeg;
    fr.depth = 1e-3;
    fr.z0 = 2e-4;
    fr.NX = computePleatNX(fr.H, fr.t, fr.v, fr.r2, fr.r1, fr.f, 0.0);
    // 20 voxels of 5e-5 make up the depth of 1e-3; the two must be changed together.
    fr.NY = 20;
    fr.NZ = 56;
    PleatSupportParams p;
    p.weave = weave;
    p.p1 = 4e-4;
    p.p2 = 6e-4;
    p.a1 = a1;
    p.b1 = b1;
    p.a2 = p.b2 = 1e-4;
    p.rb = 0.5;
    WireRun run;
    // The callback receives ownership of each wire and has to store it, or the wire is gone when
    // the call returns.
    generatePleatSupport(fr, p, placePleatSupport(p, fr.t), [&](std::unique_ptr<BaseTAD> w, int family) {
        run.wires.push_back(std::move(w));
        run.families.push_back(family);
    });
    return run;
}

TEST(PleatGeometryTest, SupportWiresCrossThePeriodAtTheirAngles)
{
    const WireRun run = generate(false, 1e-4, 1e-4);
    ASSERT_GT(run.wires.size(), 4u);
    int first = 0, second = 0, straight = 0;
    for (std::size_t i = 0; i < run.wires.size(); ++i) {
        // The reference cast throws for any other wire type, which ends the test with a failure.
        const auto& wire = dynamic_cast<const FiberChainTAD&>(*run.wires[i]);
        EXPECT_NE(dynamic_cast<const CurvedFiberTAD*>(&wire), nullptr) << "equal diameters: a round curved fibre";
        const std::vector<Vec3<double>> pts = wire.getPoints();
        ASSERT_GE(pts.size(), 2u);
        // At 45 degrees to the folds y advances by the arc length in x-z on
        // the straight parts (where the wire and its bend line run parallel),
        // forwards for the first family and backwards for the second.
        const double sign = run.families[i] == 0 ? 1.0 : -1.0;
        for (std::size_t j = 2; j < pts.size(); ++j) {
            const double ax = pts[j - 1].x - pts[j - 2].x, az = pts[j - 1].z - pts[j - 2].z;
            const double bx = pts[j].x - pts[j - 1].x, bz = pts[j].z - pts[j - 1].z;
            const double ds = std::hypot(bx, bz);
            // The cross product of two successive steps, relative to their lengths, is the sine of
            // the bend between them. Only steps that continue the previous direction are compared.
            if (std::abs(ax * bz - az * bx) > 1e-9 * std::hypot(ax, az) * ds)
                continue;
            ++straight;
            EXPECT_NEAR(pts[j].y - pts[j - 1].y, sign * ds, 1e-12);
        }
        (run.families[i] == 0 ? first : second)++;
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // Guards against a loop that skipped nearly everything and so checked nothing.
    EXPECT_GT(straight, 100);
    // Only the first family gets unequal diameters here; a2 and b2 stay equal, so the second must
    // not become a GeneralFiberTAD.
    const WireRun flat = generate(true, 2e-4, 1e-4);
    ASSERT_FALSE(flat.wires.empty());
    for (std::size_t i = 0; i < flat.wires.size(); ++i)
        EXPECT_EQ(dynamic_cast<const GeneralFiberTAD*>(flat.wires[i].get()) != nullptr, flat.families[i] == 0)
            << "a flat warp has elliptical segments";
}

}  // namespace
}  // namespace tessaro
