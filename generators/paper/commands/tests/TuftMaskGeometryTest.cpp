#include "generators/paper/commands/PatternMaskCmd2.h"

#include "core/settings/SettingsMap.h"
#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"
#include "structure/objects/TriangleTAD.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace tessaro {
namespace {

using V3 = Vec3<double>;
constexpr double kPi = std::numbers::pi;

Domain cellDomain(double L, double W, double H, double h)
{
    Domain d;
    d.setByVoxelNumber(V3(0, 0, 0), int(std::lround(L / h)), int(std::lround(W / h)), int(H / h) + 1, h,
                       {true, true, false});
    return d;
}

// A mask command of 2 x 3 cells of L x W with the pattern, the element
// shape, the corner radius and the voxel length.
std::unique_ptr<PatternMaskCmd2> command(const char* pattern, const char* element = "Ellipse",
                                         double cornerRadius = 0.0, double voxelLength = 1e-4, double L = 0.008,
                                         double W = 0.006)
{
    SettingsMap map;
    map.put(QStringLiteral("Pattern"), QString::fromLatin1(pattern));
    map.put(QStringLiteral("ElementShape"), QString::fromLatin1(element));
    map.put(QStringLiteral("CornerRadius"), cornerRadius);
    map.put(QStringLiteral("VoxelLength"), voxelLength);
    map.put(QStringLiteral("Length"), L);
    map.put(QStringLiteral("Width"), W);
    map.put(QStringLiteral("NumberSymCellsX"), 2);
    map.put(QStringLiteral("NumberSymCellsY"), 3);
    auto cmd = std::make_unique<PatternMaskCmd2>();
    cmd->readParameters(map);
    return cmd;
}

TEST(TuftMaskGeometryTest, TuftHeightIsTheLargerMaximumOfTheOuterCurves)
{
    const auto cmd = command("Regular");
    const BezierCurve low = makeTuftCurve(1.0, {0.2, 0.1}, {0.0, 1.0}, 3);
    const BezierCurve high = makeTuftCurve(1.0, {0.2, 0.1}, {0.0, 2.0}, 3);
    const double h = cmd->tuftHeight(low, high);
    EXPECT_EQ(h, cmd->tuftHeight(high, low));
    double largest = 0.0;
    for (int i = 0; i <= 1000; ++i)
        largest = std::max(largest, high.point(0.3 + 0.7 * i / 1000.0).y);
    EXPECT_NEAR(h, largest, 1e-6);
    EXPECT_GT(h, cmd->tuftHeight(low, low));
}

TEST(TuftMaskGeometryTest, OutlinePointsLieOnTheirOutlines)
{
    const auto sharp = command("Regular", "Rectangle");
    const auto round = command("Regular", "Rectangle", 1.0);
    const double a = 3.0, b = 2.0;
    for (int i = 0; i <= 72; ++i) {
        const double theta = 2 * kPi * i / 72.0;
        SCOPED_TRACE(theta);
        // Sharp rectangle: on one of its sides, in the angle's quadrant.
        const V3 r = sharp->rectanglePoint(a, b, theta);
        EXPECT_NEAR(std::max(std::abs(r.x) / a, std::abs(r.y) / b), 1.0, 1e-9);
        EXPECT_GE(r.x * std::cos(theta), -1e-9);
        EXPECT_GE(r.y * std::sin(theta), -1e-9);
        // The ray from the centre at theta meets the outline.
        EXPECT_NEAR(std::atan2(r.y, r.x), std::atan2(std::sin(theta), std::cos(theta)), 1e-9);
        // Sharp diamond: |x|/a + |y|/b = 1.
        const V3 d = sharp->diamondPoint(a, b, theta);
        EXPECT_NEAR(std::abs(d.x) / a + std::abs(d.y) / b, 1.0, 1e-9);
        // Stadium (r = 1): within the rectangle; the round ends are half circles
        // of radius b about (+-(a - b), 0).
        const V3 s = round->rectanglePoint(a, b, theta);
        EXPECT_LE(std::abs(s.x), a + 1e-9);
        EXPECT_LE(std::abs(s.y), b + 1e-9);
        if (std::abs(s.x) > a - b + 1e-9) {
            EXPECT_NEAR(std::hypot(std::abs(s.x) - (a - b), s.y), b, 1e-9);
        }
    }
    // Equal half sizes and r = 1: the diamond's corners round to the circle
    // inscribed in its sides (radius a / sqrt 2).
    for (double theta : {0.0, 0.1, kPi / 2, 3.0}) {
        const V3 c = round->diamondPoint(1.0, 1.0, theta);
        EXPECT_NEAR(std::hypot(c.x, c.y), 1.0 / std::sqrt(2.0), 1e-9) << theta;
    }
}

TEST(TuftMaskGeometryTest, SurfacesAreBuiltPerPatternInsideTheDomain)
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004}, {0.0, 0.002}, 2);
    const BezierCurve length = makeTuftCurve(0.008, {0.006, 0.006}, {0.0, 0.002}, 2);
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const std::vector<MaskTriangle> ridge = command("Ridge")->createMaskTriangles(width, length, domain);
    EXPECT_GT(ridge.size(), 0u);
    EXPECT_LE(ridge.size(), 20000u);
    for (const MaskTriangle& t : ridge)
        EXPECT_TRUE(triangleTouchesDomain(t, domain));
    // The ridge runs along x: a vertex's height depends on its y alone.
    std::map<double, double> heightAt;
    for (const MaskTriangle& t : ridge)
        for (const V3& v : t.v) {
            EXPECT_GE(v.x, 0.0);
            EXPECT_LE(v.x, 0.008 + 1e-12);
            const auto [it, fresh] = heightAt.emplace(v.y, v.z);
            EXPECT_EQ(it->second, v.z);
        }

    const std::vector<MaskTriangle> tuft = command("Regular")->createMaskTriangles(width, length, domain);
    EXPECT_GT(tuft.size(), 0u);
    EXPECT_LE(tuft.size(), 50u * 90 * 2 - 90);
    // The element is centred: its highest vertex lies over the cell centre.
    const MaskTriangle* top = &tuft.front();
    for (const MaskTriangle& t : tuft)
        if (t.v[1].z > top->v[1].z)
            top = &t;
    EXPECT_NEAR(top->v[1].x, 0.004, 2e-4);
    EXPECT_NEAR(top->v[1].y, 0.003, 2e-4);
    EXPECT_TRUE(command("SmallCircle")->createMaskTriangles(width, length, domain).empty());
}

// Outside the cell border (curve parameter below 1/3) every ring lies at the
// border height and its triangles face up, whatever way the shape's angle
// turns. Equal height lists give the width and length curves one height.
TEST(TuftMaskGeometryTest, FlatRimLiesAtTheBorderHeightAndFacesUp)
{
    const BezierCurve width = makeTuftCurve(0.006, {0.005, 0.003}, {0.0, 0.002}, 2);
    const BezierCurve length = makeTuftCurve(0.008, {0.007, 0.004}, {0.0, 0.002}, 2);
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const double h0 = width.point(1.0 / 3.0).y;
    ASSERT_DOUBLE_EQ(h0, length.point(1.0 / 3.0).y);
    // Beyond 1/3 the curve rises again: flattening is visible.
    ASSERT_GT(width.point(0.3).y, h0 * 1.05);
    const struct {
        const char* shape;
        double cornerRadius;
        bool cornerIsRim;  // only rim rings cross the domain's corner square
    } shapes[] = {{"Ellipse", 0.0, true}, {"Diamond", 0.0, true}, {"Rectangle", 0.5, false}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.shape);
        const std::vector<MaskTriangle> tuft =
            command("Regular", s.shape, s.cornerRadius)->createMaskTriangles(width, length, domain);
        const auto flat = [h0](const V3& v) { return std::abs(v.z - h0) <= 1e-9 * h0; };
        int rim = 0, corner = 0;
        for (const MaskTriangle& t : tuft) {
            if (flat(t.v[0]) || flat(t.v[1]) || flat(t.v[2])) {
                ++rim;
                EXPECT_GT(t.normal().z, 0.0);
            }
            for (const V3& v : t.v)
                if (s.cornerIsRim && v.x < 5e-4 && v.y < 5e-4) {
                    ++corner;
                    EXPECT_TRUE(flat(v)) << v.x << " " << v.y << " " << v.z;
                }
        }
        EXPECT_GT(rim, 0);
        EXPECT_EQ(corner > 0, s.cornerIsRim);
    }
}

// The command's plates are 2 voxel lengths thick, its seams of radius one
// voxel length.
TEST(TuftMaskGeometryTest, CommandPlatesAreTwoVoxelLengthsThick)
{
    const std::vector<MaskTriangle> triangles = {
        {{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}},
        {{V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)}},
    };
    const auto cmd = command("Regular", "Ellipse", 0.0, 0.05);
    const auto objects = createTriangleObjects(*cmd, triangles);
    const auto expected = createTriangleObjects(triangles, {0.1, 0.1});
    ASSERT_EQ(objects.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->typeName(), expected[i]->typeName());
        EXPECT_EQ(objects[i]->radius(), expected[i]->radius()) << i;
        EXPECT_EQ(objects[i]->position(), expected[i]->position()) << i;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* plate = dynamic_cast<const TriangleTAD*>(objects[i].get());
        ASSERT_NE(plate, nullptr);
        EXPECT_DOUBLE_EQ(plate->thickness(), 0.1);
    }
}

// The vertex index gives the seams of comparing all pairs, in the same order.
TEST(TuftMaskGeometryTest, SeamSearchMatchesAllPairsOnARidge)
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004}, {0.0, 0.002}, 2);
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const auto cmd = command("Ridge", "Ellipse", 0.0, 1e-4);
    std::vector<MaskTriangle> ridge = cmd->createMaskTriangles(width, width, domain);
    ridge.resize(std::min<std::size_t>(ridge.size(), 800));
    std::vector<V3> expected;
    for (std::size_t k = 0; k < ridge.size(); ++k)
        for (std::size_t l = k + 1; l < ridge.size(); ++l) {
            std::vector<V3> shared;
            for (const V3& v : ridge[k].v)
                if (v == ridge[l].v[0] || v == ridge[l].v[1] || v == ridge[l].v[2])
                    shared.push_back(v);
            if (shared.size() == 2)
                expected.push_back(V3((shared[0].x + shared[1].x) / 2, (shared[0].y + shared[1].y) / 2,
                                      (shared[0].z + shared[1].z) / 2));
        }
    const auto objects = createTriangleObjects(*cmd, ridge);
    ASSERT_EQ(objects.size(), ridge.size() + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const V3 p = objects[ridge.size() + i]->position();
        EXPECT_NEAR(p.x, expected[i].x, 1e-15);
        EXPECT_NEAR(p.y, expected[i].y, 1e-15);
        EXPECT_NEAR(p.z, expected[i].z, 1e-15);
    }
    EXPECT_GT(expected.size(), ridge.size() / 2);
}

TEST(TuftMaskGeometryTest, ElementIndexWrapsAndSplitsStaggeredCells)
{
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const struct {
        const char* pattern;
        double x, y;
        int ix, iy;
    } cases[] = {
        {"Regular", 0.004, 0.003, 0, 0},
        {"Regular", 0.012, 0.003, 1, 0},
        {"Regular", -0.004, -0.003, 1, 2},   // one cell left and below: the last cells
        {"Regular", -0.020, 0.003, 1, 0},    // three cells left: -3 + 2 + 2 = 1
        {"Staggered", 0.004, 0.003, 0, 0},   // the centre element
        {"Staggered", 0.0005, 0.0005, 2, 0}, // lower left corner
        {"Staggered", 0.0005, 0.0055, 2, 1}, // upper left: next row
        {"Staggered", 0.0075, 0.0055, 3, 1}, // upper right: next column and row
        {"Staggered", 0.0075, 0.0005, 3, 0}, // lower right: next column
        {"Staggered", 0.002, 0.0015, 0, 0},  // on the lower left edge: inside
    };
    for (const auto& c : cases) {
        V3 p(c.x, c.y, 0.001);
        int ix = -1, iy = -1;
        command(c.pattern)->elementIndex(p, domain, ix, iy);
        EXPECT_EQ(ix, c.ix) << c.pattern << " " << c.x << " " << c.y;
        EXPECT_EQ(iy, c.iy) << c.pattern << " " << c.x << " " << c.y;
        EXPECT_GE(p.x, 0.0);
        EXPECT_LT(p.x, 0.008);
        EXPECT_GE(p.y, 0.0);
        EXPECT_LT(p.y, 0.006);
    }
}

// A 40 x 30 voxel cell with a tuft 1.4 mm high: every column runs from
// below the inner surface (1) through the paper layer (0) to above the outer
// surface (2), never back.
TEST(TuftMaskGeometryTest, MaskGridSeparatesBelowFromAboveByThePaperLayer)
{
    const double h = 1e-4;
    const double L = 0.004, W = 0.003;
    const auto cmd = command("Regular", "Ellipse", 0.0, h, L, W);
    const BezierCurve innerWidth = makeTuftCurve(W, {0.0016, 0.0016}, {0.0, 0.001}, 3);
    const BezierCurve outerWidth = makeTuftCurve(W, {0.002, 0.002}, {0.0004, 0.0014}, 3);
    const BezierCurve innerLength = makeTuftCurve(L, {0.0024, 0.0024}, {0.0, 0.001}, 3);
    const BezierCurve outerLength = makeTuftCurve(L, {0.0028, 0.0028}, {0.0004, 0.0014}, 3);
    const double H = cmd->tuftHeight(outerWidth, outerLength);
    Domain domain;
    domain.setByVoxelNumber(V3(0, 0, 0), 40, 30, int((h + H) / h), h, {true, true, false});
    const std::unique_ptr<VG> mask = cmd->createMaskGrid(domain, innerWidth, innerLength, outerWidth, outerLength);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(mask->nx(), 40);
    ASSERT_EQ(mask->nz(), domain.getNZ());
    const auto rank = [](int v) { return v == 1 ? 0 : (v == 0 ? 1 : 2); };
    std::uint64_t layer = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            EXPECT_EQ(mask->get(x, y, 0), 1);
            EXPECT_EQ(mask->get(x, y, mask->nz() - 1), 2);
            for (int z = 1; z < mask->nz(); ++z) {
                ASSERT_LE(mask->get(x, y, z), 2);
                EXPECT_LE(rank(mask->get(x, y, z - 1)), rank(mask->get(x, y, z))) << x << " " << y << " " << z;
            }
            for (int z = 0; z < mask->nz(); ++z)
                layer += mask->get(x, y, z) == 0;
        }
    // The layer is about 4 voxels thick over the whole cell.
    EXPECT_GT(layer, 40u * 30 * 2);
    // The tuft rises in the middle: the layer sits higher at the centre than at the border.
    const auto layerBottom = [&](int x, int y) {
        int z = 0;
        while (z < mask->nz() && mask->get(x, y, z) == 1)
            ++z;
        return z;
    };
    EXPECT_GT(layerBottom(20, 15), layerBottom(0, 0) + 2);

    // Equal surfaces leave no layer between them: no mask.
    EXPECT_EQ(cmd->createMaskGrid(domain, outerWidth, outerLength, outerWidth, outerLength), nullptr);
}
}  // namespace
}  // namespace tessaro
