#include "modules/statistics/commands/FiberOrientationMath.h"

#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"
#include "structure/mesh/STLmesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

namespace tessaro {
namespace {

// |a . b| for unit vectors: 1 when parallel whatever the sign.
double alignment(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::abs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

TEST(FiberOrientationMathTest, SplitEvenlyGivesTheLongerPartsFirst)
{
    EXPECT_EQ(splitEvenly(10, 3), (std::vector<std::uint64_t>{0, 4, 7, 10}));
    EXPECT_EQ(splitEvenly(9, 3), (std::vector<std::uint64_t>{0, 3, 6, 9}));
    EXPECT_EQ(splitEvenly(2, 3), (std::vector<std::uint64_t>{0, 1, 2, 2}));
    EXPECT_THROW(splitEvenly(5, 0), std::invalid_argument);
}

TEST(FiberOrientationMathTest, PrincipalAxisOfPointsFollowsTheLine)
{
    const double r = 1.0 / std::sqrt(2.0);
    const struct
    {
        const char* name;
        std::vector<VoxelCoord> points;
        std::array<double, 3> axis;
    } cases[] = {
        {"x", {{0, 3, 3}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3}}, {1, 0, 0}},
        {"z", {{5, 5, 0}, {5, 5, 1}, {5, 5, 2}}, {0, 0, 1}},
        {"diagonal", {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 2}, {4, 4, 2}}, {r, r, 0}},
        // Covariance 0: the x axis by definition.
        {"single voxel", {{7, 8, 9}}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const PrincipalAxes p = principalAxesOfPoints(c.points);
        EXPECT_NEAR(alignment(p.axes[0], c.axis), 1.0, 1e-12) << c.name;
    }
    // A 4 x 2 rectangle: variances 1.25 and 0.25, axes x then y.
    const PrincipalAxes rect = principalAxesOfPoints(
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
    EXPECT_NEAR(rect.singularValues[0], 1.25, 1e-12);
    EXPECT_NEAR(rect.singularValues[1], 0.25, 1e-12);
    EXPECT_NEAR(rect.singularValues[2], 0.0, 1e-12);
    EXPECT_NEAR(alignment(rect.axes[1], {0, 1, 0}), 1.0, 1e-12);
}

TEST(FiberOrientationMathTest, PrincipalAxesOfTensorComeByDecreasingValue)
{
    // diag(1, 3, 2): y, then z, then x.
    const PrincipalAxes p = principalAxesOfTensor({1, 0, 0, 3, 0, 2});
    EXPECT_NEAR(alignment(p.axes[0], {0, 1, 0}), 1.0, 1e-12);
    EXPECT_NEAR(alignment(p.axes[1], {0, 0, 1}), 1.0, 1e-12);
    EXPECT_NEAR(alignment(p.axes[2], {1, 0, 0}), 1.0, 1e-12);
    // The dyad of (1, 1, 1).
    const double r = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(alignment(principalAxesOfTensor({1, 1, 1, 1, 1, 1}).axes[0], {r, r, r}), 1.0, 1e-7);
}

// IDs 1 and 3 flagged on a row of IDs 0..4: the flagged IDs, or all the
// others, become 1 and the rest 0, with the statistics gathered anew.
TEST(FiberOrientationMathTest, MarkingSetsTheFlaggedOrTheOtherIdsToOne)
{
    const struct
    {
        const char* name;
        void (*mark)(const VGOperations&, VG&, const std::array<bool, 16>&);
        bool flaggedBecomeOne;
    } cases[] = {{"markMaterial", markMaterial, true}, {"markOtherMaterials", markOtherMaterials, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VG vg;
        vg.resize(5, 1, 1);
        for (int x = 0; x < 5; ++x)
            vg.set(x, 0, 0, static_cast<unsigned char>(x));
        std::array<bool, 16> flags{};
        flags[1] = flags[3] = true;
        c.mark(VGOperations(true), vg, flags);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(vg.get(x, 0, 0), ((x == 1 || x == 3) == c.flaggedBecomeOne) ? 1 : 0) << x;
        EXPECT_DOUBLE_EQ(vg.volumeFraction(1), c.flaggedBecomeOne ? 0.4 : 0.6);
        EXPECT_DOUBLE_EQ(vg.volumeFraction(0), c.flaggedBecomeOne ? 0.6 : 0.4);
    }
}

// Signed volume by the divergence theorem; positive for outward facets.
double volume(const STLmesh<float>& mesh)
{
    double v = 0.0;
    for (const Triangle<float>& t : mesh.triangles)
        v += (double(t.p0.x) * (double(t.p1.y) * t.p2.z - double(t.p1.z) * t.p2.y)
              - double(t.p0.y) * (double(t.p1.x) * t.p2.z - double(t.p1.z) * t.p2.x)
              + double(t.p0.z) * (double(t.p1.x) * t.p2.y - double(t.p1.y) * t.p2.x))
             / 6.0;
    return v;
}

TEST(FiberOrientationMathTest, ArrowGlyphIsAClosedDoubleArrowOfItsLength)
{
    // Area of the 16-gon of radius R: 8 R^2 sin(pi / 8).
    const auto polygon = [](double radius) { return 8.0 * radius * radius * std::sin(M_PI / 8.0); };
    for (const double r : {1.0, 0.5, 0.0}) {
        const auto glyph = makeArrowGlyph(r, 77);
        ASSERT_EQ(glyph->triangles.size(), 160u) << r;
        const double a = 0.8 * r + 0.2;
        const double b = 0.8 * r;
        EXPECT_NEAR(glyph->getMin().x, -a, 1e-6) << r;
        EXPECT_NEAR(glyph->getMax().x, a, 1e-6) << r;
        EXPECT_NEAR(glyph->getMax().y, 0.2, 1e-6) << r;
        EXPECT_NEAR(glyph->getMin().z, -0.2, 1e-6) << r;
        // Two shafts of length b and two cones of height 0.2.
        const double expected = 2.0 * (polygon(0.1) * b + polygon(0.2) * 0.2 / 3.0);
        EXPECT_NEAR(std::abs(volume(*glyph)), expected, 1e-6) << r;
        std::set<std::uint16_t> labels;
        for (std::size_t i = 0; i < glyph->triangles.size(); ++i)
            labels.insert(glyph->getLabel(i));
        EXPECT_EQ(labels, std::set<std::uint16_t>{77}) << r;
    }
}

TEST(FiberOrientationMathTest, GlyphTurnsToItsAxesThenScalesAndMoves)
{
    auto glyph = makeArrowGlyph(1.0, 0);
    const double before = volume(*glyph);
    // The arrow along z.
    rotateMeshToAxes(*glyph, {0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    scaleAndMoveMesh(*glyph, 5.0f, {10, 20, 30});
    EXPECT_NEAR(glyph->getMin().z, 25.0, 1e-5);
    EXPECT_NEAR(glyph->getMax().z, 35.0, 1e-5);
    EXPECT_NEAR(glyph->getMin().x, 9.0, 1e-5);
    EXPECT_NEAR(glyph->getMax().y, 21.0, 1e-5);
    // Turning keeps the facets' orientation; scaling by 5 multiplies by 125
    // (the move changes nothing for a closed mesh).
    EXPECT_NEAR(volume(*glyph), before * 125.0, 1e-3);
    for (std::size_t i = 0; i < glyph->triangles.size(); ++i) {
        const Vec3<float> n = glyph->triangles[i].normal();
        const Vec3<float>& stored = glyph->getNormal(i);
        EXPECT_NEAR(n.x * stored.x + n.y * stored.y + n.z * stored.z, 1.0, 1e-4) << i;
    }
}

}  // namespace
}  // namespace tessaro
