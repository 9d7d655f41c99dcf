#include "generators/paper/TuftGeometry.h"

#include "structure/grid/VG.h"
#include "structure/objects/BaseTAD.h"
#include "structure/objects/Domain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace tessaro {
namespace {

using V3 = Vec3<double>;
constexpr double kPi = std::numbers::pi;

// With weight 1 the control polygon of one flank point per side is
// (-s,0), three times (c-w/2,h),(c+w/2,h), (2s,0): the plain Bezier curve.
TEST(TuftGeometryTest, CurveIsTheBezierCurveOfTheThreeCellPolygon)
{
    const double s = 2.0;
    const BezierCurve curve = makeTuftCurve(s, {1.0}, {3.0}, 1);
    const BezierCurve plain({{-s, 0}, {-s / 2 - 0.5, 3}, {-s / 2 + 0.5, 3}, {s / 2 - 0.5, 3}, {s / 2 + 0.5, 3},
                             {3 * s / 2 - 0.5, 3}, {3 * s / 2 + 0.5, 3}, {2 * s, 0}});
    for (double t : {0.0, 0.1, 1.0 / 3.0, 0.5, 0.77, 1.0}) {
        EXPECT_DOUBLE_EQ(curve.point(t).x, plain.point(t).x) << t;
        EXPECT_DOUBLE_EQ(curve.point(t).y, plain.point(t).y) << t;
    }
    // Symmetric polygon: the middle cell's centre at t = 0.5.
    EXPECT_NEAR(curve.point(0.5).x, s / 2, 1e-12);
    // A larger weight pulls the curve towards the flank points' height.
    const BezierCurve heavy = makeTuftCurve(s, {1.0}, {3.0}, 5);
    EXPECT_GT(heavy.point(0.5).y, curve.point(0.5).y);
    EXPECT_LT(heavy.point(0.5).y, 3.0);
    // Weight 0 leaves the end points only.
    EXPECT_NEAR(makeTuftCurve(s, {1.0}, {3.0}, 0).point(0.5).x, s / 2, 1e-12);
    EXPECT_EQ(makeTuftCurve(s, {1.0}, {3.0}, 0).point(0.5).y, 0.0);
}

TEST(TuftGeometryTest, TuftHeightIsTheLargerMaximumOfTheOuterCurves)
{
    const BezierCurve low = makeTuftCurve(1.0, {0.2, 0.1}, {0.0, 1.0}, 3);
    const BezierCurve high = makeTuftCurve(1.0, {0.2, 0.1}, {0.0, 2.0}, 3);
    const double h = tuftHeight(low, high);
    EXPECT_EQ(h, tuftHeight(high, low));
    double largest = 0.0;
    for (int i = 0; i <= 1000; ++i)
        largest = std::max(largest, high.point(0.3 + 0.7 * i / 1000.0).y);
    EXPECT_NEAR(h, largest, 1e-6);
    EXPECT_GT(h, tuftHeight(low, low));
}

TEST(TuftGeometryTest, OutlinePointsLieOnTheirOutlines)
{
    const double a = 3.0, b = 2.0;
    for (int i = 0; i <= 72; ++i) {
        const double theta = 2 * kPi * i / 72.0;
        SCOPED_TRACE(theta);
        // Sharp rectangle: on one of its sides, in the angle's quadrant.
        const V3 r = rectanglePoint(a, b, theta, 0.0);
        EXPECT_NEAR(std::max(std::abs(r.x) / a, std::abs(r.y) / b), 1.0, 1e-9);
        EXPECT_GE(r.x * std::cos(theta), -1e-9);
        EXPECT_GE(r.y * std::sin(theta), -1e-9);
        // The ray from the centre at theta meets the outline.
        EXPECT_NEAR(std::atan2(r.y, r.x), std::atan2(std::sin(theta), std::cos(theta)), 1e-9);
        // Sharp diamond: |x|/a + |y|/b = 1.
        const V3 d = diamondPoint(a, b, theta, 0.0);
        EXPECT_NEAR(std::abs(d.x) / a + std::abs(d.y) / b, 1.0, 1e-9);
        // Stadium (r = 1): within the rectangle; the round ends are half circles
        // of radius b about (+-(a - b), 0).
        const V3 s = rectanglePoint(a, b, theta, 1.0);
        EXPECT_LE(std::abs(s.x), a + 1e-9);
        EXPECT_LE(std::abs(s.y), b + 1e-9);
        if (std::abs(s.x) > a - b + 1e-9) {
            EXPECT_NEAR(std::hypot(std::abs(s.x) - (a - b), s.y), b, 1e-9);
        }
    }
    // Equal half sizes and r = 1: the diamond's corners round to the circle
    // inscribed in its sides (radius a / sqrt 2).
    for (double theta : {0.0, 0.1, kPi / 2, 3.0}) {
        const V3 c = diamondPoint(1.0, 1.0, theta, 1.0);
        EXPECT_NEAR(std::hypot(c.x, c.y), 1.0 / std::sqrt(2.0), 1e-9) << theta;
    }
}

Domain cellDomain(double L, double W, double H, double h)
{
    Domain d;
    d.setByVoxelNumber(V3(0, 0, 0), int(std::lround(L / h)), int(std::lround(W / h)), int(H / h) + 1, h,
                       {true, true, false});
    return d;
}

TuftShape shape(const char* pattern, const char* element = "Ellipse")
{
    TuftShape s;
    s.pattern = QString::fromLatin1(pattern);
    s.elementShape = QString::fromLatin1(element);
    s.length = 0.008;
    s.width = 0.006;
    s.cellsX = 2;
    s.cellsY = 3;
    return s;
}

// A triangle misses the domain only when all three corners lie beyond the
// same face; corners outside on different faces still touch it.
TEST(TuftGeometryTest, TriangleTouchesDomainUnlessWhollyBeyondOneFace)
{
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const struct {
        V3 a, b, c;
        bool touches;
    } cases[] = {
        {{0.001, 0.001, 0.001}, {0.002, 0.001, 0.001}, {0.001, 0.002, 0.001}, true},
        {{0.004, 0.003, 0.001}, {-0.01, 0.003, 0.001}, {0.02, 0.003, 0.001}, true},
        {{-0.001, 0.001, 0.001}, {-0.002, 0.005, 0.002}, {-0.0001, 0.003, 0.0}, false},
        {{0.001, 0.001, 0.003}, {0.002, 0.001, 0.004}, {0.001, 0.002, 0.0028}, false},
        {{-0.001, 0.001, 0.001}, {0.001, -0.001, 0.001}, {0.001, 0.001, 0.003}, true},
        {{0.0, 0.001, 0.001}, {-0.001, 0.001, 0.001}, {-0.002, 0.002, 0.001}, true},  // a corner on the face
    };
    for (const auto& c : cases) {
        MaskTriangle t;
        t.v[0] = c.a;
        t.v[1] = c.b;
        t.v[2] = c.c;
        EXPECT_EQ(triangleTouchesDomain(t, domain), c.touches) << c.a.x << " " << c.b.x << " " << c.c.z;
    }
}

TEST(TuftGeometryTest, SurfacesAreBuiltPerPatternInsideTheDomain)
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004}, {0.0, 0.002}, 2);
    const BezierCurve length = makeTuftCurve(0.008, {0.006, 0.006}, {0.0, 0.002}, 2);
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    const std::vector<MaskTriangle> ridge = createMaskTriangles(width, length, domain, shape("Ridge"));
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

    const std::vector<MaskTriangle> tuft = createMaskTriangles(width, length, domain, shape("Regular"));
    EXPECT_GT(tuft.size(), 0u);
    EXPECT_LE(tuft.size(), 50u * 90 * 2 - 90);
    // The element is centred: its highest vertex lies over the cell centre.
    const MaskTriangle* top = &tuft.front();
    for (const MaskTriangle& t : tuft)
        if (t.v[1].z > top->v[1].z)
            top = &t;
    EXPECT_NEAR(top->v[1].x, 0.004, 2e-4);
    EXPECT_NEAR(top->v[1].y, 0.003, 2e-4);
    EXPECT_TRUE(createMaskTriangles(width, length, domain, shape("SmallCircle")).empty());
}

TEST(TuftGeometryTest, SeamsJoinExactlyTheTrianglesSharingAnEdge)
{
    // Two triangles sharing the edge (1,0,0)-(0,1,0), a third sharing a vertex only.
    const std::vector<MaskTriangle> triangles = {
        {{V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}},
        {{V3(1, 0, 0), V3(1, 1, 0), V3(0, 1, 0)}},
        {{V3(1, 1, 0), V3(2, 1, 0), V3(2, 2, 0)}},
    };
    const auto objects = createTriangleObjects(triangles, 0.1);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]->typeName(), "Triangle");
    EXPECT_EQ(objects[3]->typeName(), "ShortCircularFiber");
    EXPECT_NEAR(objects[3]->position().x, 0.5, 1e-12);
    EXPECT_NEAR(objects[3]->position().y, 0.5, 1e-12);
    EXPECT_NEAR(triangles[0].normal().z, 1.0, 1e-12);  // (V2 - V1) x (V0 - V1)
    EXPECT_EQ(MaskTriangle({{V3(0, 0, 0), V3(1, 1, 1), V3(2, 2, 2)}}).normal(), V3(0, 0, 0));
}

// The vertex index gives the seams of comparing all pairs, in the same order.
TEST(TuftGeometryTest, SeamSearchMatchesAllPairsOnARidge)
{
    const BezierCurve width = makeTuftCurve(0.006, {0.004, 0.004}, {0.0, 0.002}, 2);
    const Domain domain = cellDomain(0.008, 0.006, 0.0025, 1e-4);
    std::vector<MaskTriangle> ridge = createMaskTriangles(width, width, domain, shape("Ridge"));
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
    const auto objects = createTriangleObjects(ridge, 1e-4);
    ASSERT_EQ(objects.size(), ridge.size() + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const V3 p = objects[ridge.size() + i]->position();
        EXPECT_NEAR(p.x, expected[i].x, 1e-15);
        EXPECT_NEAR(p.y, expected[i].y, 1e-15);
        EXPECT_NEAR(p.z, expected[i].z, 1e-15);
    }
    EXPECT_GT(expected.size(), ridge.size() / 2);
}

TEST(TuftGeometryTest, ElementIndexWrapsAndSplitsStaggeredCells)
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
        elementIndex(p, domain, shape(c.pattern), ix, iy);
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
TEST(TuftGeometryTest, MaskGridSeparatesBelowFromAboveByThePaperLayer)
{
    const double h = 1e-4;
    const double L = 0.004, W = 0.003;
    TuftShape s = shape("Regular");
    s.length = L;
    s.width = W;
    const BezierCurve innerWidth = makeTuftCurve(W, {0.0016, 0.0016}, {0.0, 0.001}, 3);
    const BezierCurve outerWidth = makeTuftCurve(W, {0.002, 0.002}, {0.0004, 0.0014}, 3);
    const BezierCurve innerLength = makeTuftCurve(L, {0.0024, 0.0024}, {0.0, 0.001}, 3);
    const BezierCurve outerLength = makeTuftCurve(L, {0.0028, 0.0028}, {0.0004, 0.0014}, 3);
    const double H = tuftHeight(outerWidth, outerLength);
    Domain domain;
    domain.setByVoxelNumber(V3(0, 0, 0), 40, 30, int((h + H) / h), h, {true, true, false});
    const std::unique_ptr<VG> mask = createMaskGrid(domain, innerWidth, innerLength, outerWidth, outerLength, s, h);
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
    EXPECT_EQ(createMaskGrid(domain, outerWidth, outerLength, outerWidth, outerLength, s, h), nullptr);
}

}  // namespace
}  // namespace tessaro
