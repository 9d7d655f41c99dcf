#include "view/raycaster/SRBitField.h"
#include "view/raycaster/SRCellWalk.h"
#include "view/raycaster/SRRectilinearGrid.h"
#include "view/raycaster/SRMat4.h"
#include "view/raycaster/SRRenderer.h"
#include "view/raycaster/SRRndr.h"
#include "view/raycaster/SRScalarsField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

namespace tessaro {
namespace {

// Labels packed 4 bits each, x fastest, as the bit field reads them.
std::vector<std::uint32_t> pack4(const std::vector<int>& labels)
{
    std::vector<std::uint32_t> words((labels.size() * 4 + 31) / 32, 0u);
    for (std::size_t v = 0; v < labels.size(); ++v)
        words[v / 8] |= std::uint32_t(labels[v]) << (4 * (v % 8));
    return words;
}

std::vector<float> grayTable(int n)
{
    std::vector<float> table;
    for (int i = 0; i < n; ++i)
        for (float c : {float(i) / float(n), 0.5f, 1.0f, 0.5f})
            table.push_back(c);
    return table;
}

TEST(SRMathTest, RayBoxIntervals)
{
    struct Case
    {
        SRVec3 origin;
        SRVec3 direction;
        bool hits;
        float t0;
        float t1;
    };
    const Case cases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, true, 1.0f, 2.0f},
        {{-1, -1, -1}, {1, 1, 1}, true, 1.0f, 2.0f},
        {{0.5f, 0.5f, 0.5f}, {0, 0, -1}, true, -0.5f, 0.5f},
        {{-1, 0.5f, 0.5f}, {2, 0, 0}, true, 0.5f, 1.0f},
        {{-1, 1.5f, 0.5f}, {1, 0, 0}, false, 0, 0},
        {{-1, -1, 0.5f}, {1, 3, 0}, false, 0, 0},
    };
    for (const Case& c : cases) {
        float t0 = 0.0f;
        float t1 = 0.0f;
        ASSERT_EQ(intersectBox(c.origin, c.direction, {0, 0, 0}, {1, 1, 1}, t0, t1), c.hits);
        if (c.hits) {
            EXPECT_FLOAT_EQ(t0, c.t0);
            EXPECT_FLOAT_EQ(t1, c.t1);
        }
    }
    EXPECT_EQ(entryAxis({0.5f, -1, 0.5f}, {0, 1, 0}, {0, 0, 0}, {1, 1, 1}), 1);
}

TEST(SRMathTest, InverseTimesMatrixIsIdentity)
{
    const SRMatrix m{2, 0, 0, 0, 0, 1, 1, 0, 0, -1, 1, 0, 3, 4, 5, 1};
    SRMatrix inv{};
    ASSERT_TRUE(invert(m, inv));
    const SRMatrix id = multiply(m, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(id[std::size_t(i)], i % 5 == 0 ? 1.0f : 0.0f, 1e-6f);
    EXPECT_FALSE(invert(SRMatrix{}, inv));
}

TEST(SRCellWalkTest, VisitsCellsInOrderWithEntryParameters)
{
    const int lo[3] = {0, 0, 0};
    const int hi[3] = {2, 2, 1};
    std::vector<std::array<int, 4>> seen;
    std::vector<float> enters;
    // Up and right from (0.5, 0.25): x face at t = 0.5, y face at t = 0.75.
    walkCells({0.5f, 0.25f, 0.5f}, {1, 1, 0}, 0.0f, 10.0f, lo, hi, {1, 1, 1}, 0,
              [&](const int c[3], float enter, float, int axis) {
                  seen.push_back({c[0], c[1], c[2], axis});
                  enters.push_back(enter);
                  return false;
              });
    const std::vector<std::array<int, 4>> expected{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 1}};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(enters.size(), 3u);
    EXPECT_FLOAT_EQ(enters[1], 0.5f);
    EXPECT_FLOAT_EQ(enters[2], 0.75f);
}

TEST(SRBitFieldTest, FirstSolidLabelAlongTheRay)
{
    const std::vector<std::uint32_t> words = pack4({0, 5, 0});
    const std::vector<float> table = grayTable(16);
    SRBitField field;
    const int dims[3] = {3, 1, 1};
    ASSERT_TRUE(field.setData(dims, words.data(), 4));
    field.setIndexedColors(true);
    field.setColorTable(table.data(), 16);
    EXPECT_EQ(field.label(1, 0, 0), 5);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_FLOAT_EQ(rgb[0], 5.0f / 16.0f);
    EXPECT_EQ(n.x, -1.0f);
    // From the other side the same voxel shows its +x face.
    ASSERT_TRUE(field.castRay({4, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_EQ(n.x, 1.0f);
    // The limit in front of the voxel hides it.
    EXPECT_FALSE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 1.5f, rgb, n, t));
    // All solid: label 0 is drawn too.
    field.setAllSolid(true);
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // The clip box cuts the first voxel away.
    field.setClipBox(2, 0, 0, 3, 1, 1);
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(t, 3.0f);
    // Without a table every voxel takes the uniform colour.
    field.setColorTable(nullptr, 0);
    field.setColor(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_EQ(field.renderKernel()->uniformColor[2], 0.75f);
    ASSERT_TRUE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_FLOAT_EQ(rgb[0], 0.25f);
    EXPECT_FLOAT_EQ(rgb[2], 0.75f);
}

TEST(SRBitFieldTest, RefusesBadData)
{
    const std::vector<std::uint32_t> words = pack4({1});
    SRBitField field;
    EXPECT_FALSE(field.setData(1, 1, 1, nullptr, 4));
    EXPECT_FALSE(field.setData(1, 1, 1, words.data(), 3));
    EXPECT_FALSE(field.setData(0, 1, 1, words.data(), 4));
    EXPECT_FALSE(field.setData(32768, 1, 1, words.data(), 4));
    EXPECT_FALSE(field.setSpacing(1, 1, 1));
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    EXPECT_FALSE(field.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
}

TEST(SRBitFieldTest, TransparencyOpacityFollowsPathLength)
{
    // One material, alpha 0.5 over an opacity distance of 0.5.
    const std::vector<std::uint32_t> words = pack4({1, 1, 2});
    std::vector<float> table(16 * 4, 0.0f);
    for (int i : {1, 2}) {
        table[std::size_t(4 * i)] = 1.0f;
        table[std::size_t(4 * i + 3)] = 0.5f;
    }
    SRBitField field;
    ASSERT_TRUE(field.setData(3, 1, 1, words.data(), 4));
    field.setIndexedColors(true);
    field.setColorTable(table.data(), 16);
    field.setOpacityDistance(0.5f);
    field.setTransparencyMethod(false);
    ASSERT_TRUE(field.isTransparent());
    float rgba[4] = {0, 0, 0, 0};
    // One voxel of length 1: 1 - 0.5^(1 / 0.5), through the fast power.
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 2.0f, rgba);
    EXPECT_NEAR(rgba[3], 0.75f, 2e-3f);
    EXPECT_NEAR(rgba[0], 0.75f, 2e-3f);
    // Surfaces: a layer where the first material begins, one where the
    // second begins, and one where the run leaves into empty space.
    field.setTransparencyMethod(true);
    float surf[4] = {0, 0, 0, 0};
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, surf);
    EXPECT_NEAR(surf[3], 0.875f, 1e-5f);
    // Cut inside the run of the first material: its entry and the end.
    float one[4] = {0, 0, 0, 0};
    field.composite({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 2.5f, one);
    EXPECT_NEAR(one[3], 0.75f, 1e-5f);
}

TEST(SRRectilinearGridTest, IsosurfaceOfALinearFieldAndItsSides)
{
    // Node values 1000 x on 4 x 1 x 1 cells: the isovalue 2500 lies at x = 2.5.
    std::vector<std::uint16_t> nodes;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                nodes.push_back(std::uint16_t(1000 * x));
    SRRectilinearGrid grid(4, 1, 1);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    EXPECT_FLOAT_EQ(grid.isoValueAt(1.25f, 0.5f, 0.5f), 1250.0f);
    grid.setIsovalue(2500.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.5f, 1e-3f);
    EXPECT_NEAR(n.x, -1.0f, 1e-5f);
    // Solid above and entering from the high side: solid at once, on the face.
    ASSERT_TRUE(grid.castRay({5, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 1.0f, 1e-5f);
    // Solid below: the low side is solid, so the ray from the high side
    // stops at the isosurface.
    grid.setSolidAbove(false);
    grid.setSolidBelow(true);
    ASSERT_TRUE(grid.castRay({5, 0.5f, 0.5f}, {-1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 2.5f, 1e-3f);
    EXPECT_NEAR(n.x, 1.0f, 1e-5f);
    // Neither side: only the surface, from either side.
    grid.setSolidBelow(false);
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.5f, 1e-3f);
    EXPECT_FALSE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 3.0f, rgb, n, t));
}

TEST(SRRectilinearGridTest, MaskHidesCellsAndColourFollowsTheTable)
{
    // Cell values: 0, 0, 65535, 65535; the mask drops cell 2.
    const std::vector<std::uint16_t> cells{0, 0, 65535, 65535};
    SRRectilinearGrid grid(4, 1, 1);
    ASSERT_TRUE(grid.setIsoData(cells.data(), 16, 1));
    ASSERT_TRUE(grid.setColorData(cells.data(), 16, 1));
    const std::vector<float> table = grayTable(4);
    grid.setColorTable(table.data(), 4);
    grid.setIsovalue(30000.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(rgb[0], 3.0f / 4.0f);
    const std::uint32_t mask[2] = {0b1011u, 0u};
    ASSERT_TRUE(grid.setMask(mask, 1));
    ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 4.0f, 1e-3f);
    // Inverted, only the masked-out cell shows; without the surface bit
    // the mask does not decide.
    struct Mode
    {
        int mode;
        float t;
    };
    for (const Mode m : {Mode{5, 3.0f}, Mode{2, 3.0f}, Mode{3, 4.0f}}) {
        grid.setMaskMode(m.mode);
        ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t)) << m.mode;
        EXPECT_NEAR(t, m.t, 1e-3f) << m.mode;
    }
    const float red[3] = {1.0f, 0.0f, 0.0f};
    grid.setLineColor(red);
    EXPECT_EQ(grid.kernel().lineColour[0], 1.0f);
    EXPECT_FALSE(grid.setIsoData(cells.data(), 1, 1));
    EXPECT_FALSE(grid.setColorData(cells.data(), 1, 1));
    EXPECT_FALSE(grid.setLineData(cells.data(), 3));
    // Counts out of 1 .. 32767 empty the grid, also those whose low 16 bits
    // would lie in range.
    for (const auto& [nx, ny, nz] : {std::array<int, 3>{32768, 1, 1}, std::array<int, 3>{65540, 2, 2},
                                     std::array<int, 3>{2, 65537, 2}, std::array<int, 3>{2, 2, -65535},
                                     std::array<int, 3>{0, 2, 2}}) {
        SRRectilinearGrid bad(nx, ny, nz);
        EXPECT_TRUE(bad.isEmpty()) << nx << " " << ny << " " << nz;
        EXPECT_FALSE(bad.setIsoData(cells.data(), 16, 1)) << nx << " " << ny << " " << nz;
    }
    SRRectilinearGrid largest(32767, 1, 1);
    EXPECT_FALSE(largest.isEmpty());
}

TEST(SRRectilinearGridTest, LineSettingsCoordinatesAndTheEmptyGrid)
{
    SRRectilinearGrid empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.isoMask(), 0);

    SRRectilinearGrid grid(4, 1, 2);
    const std::vector<std::uint16_t> cells(8, 100);
    ASSERT_TRUE(grid.setIsoData(cells.data(), 16, 1));
    EXPECT_EQ(grid.isoMask(), 65535);
    const SRRectGrid& k = grid.kernel();
    // Absolute values are kept, with the reciprocal of the second.
    grid.setLineSpacing(-5.0f, -10.0f);
    EXPECT_EQ(k.lineOffset, 5.0f);
    EXPECT_EQ(k.lineSpacing, 10.0f);
    EXPECT_FLOAT_EQ(k.lineFrequency, 0.1f);
    grid.setLineWidth(-0.1f, 0.25f);
    EXPECT_FLOAT_EQ(k.lineWidth, 0.1f);
    EXPECT_FLOAT_EQ(k.invLineFade, 4.0f);

    ASSERT_TRUE(grid.setLineData(cells.data(), 16));
    const float levels[2] = {100.0f, 200.0f};
    grid.setLineTable(levels, 2);
    ASSERT_EQ(k.contourLevelCount, 4u);
    EXPECT_EQ(k.contourLevels[6], 2.0f * 65535.0f - 200.0f);
    grid.setLineTable(nullptr, 0);
    EXPECT_EQ(k.contourLevels, nullptr);

    // Cell boundaries set the bounds; a ray along x meets the solid first
    // cell at the first boundary.
    const float x[5] = {-2.0f, 0.0f, 1.0f, 3.0f, 4.0f};
    const float y[2] = {0.0f, 0.5f};
    const float z[3] = {1.0f, 2.0f, 4.0f};
    grid.setCoordinates(x, y, z);
    float b[6];
    grid.bounds(b);
    const float expected[6] = {-2.0f, 0.0f, 1.0f, 4.0f, 0.5f, 4.0f};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[i], expected[i]) << i;
    grid.setIsovalue(50.0f);
    float rgb[3];
    SRVec3 n;
    float t = 0.0f;
    ASSERT_TRUE(grid.castRay({-5, 0.25f, 3.0f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
    EXPECT_NEAR(t, 3.0f, 1e-5f);
    grid.setSpacing(0.5, 0.5, 0.5);
    grid.bounds(b);
    EXPECT_EQ(b[0], 0.0f);
    EXPECT_EQ(b[5], 1.0f);
}

TEST(SRRectilinearGridTest, PackedWidthsGiveTheSameHitAndColour)
{
    // Cells 0, 0, max, max of each width, packed least significant first;
    // with 4 bits element 9 would sit in bits 4 to 7 of word 1.
    for (int bits : {2, 4, 8, 16}) {
        SCOPED_TRACE(bits);
        const std::uint32_t mask = (1u << bits) - 1u;
        std::uint32_t words[2] = {0u, 0u};
        for (std::uint32_t g = 2; g < 4; ++g)
            words[g * std::uint32_t(bits) / 32] |= mask << (g * std::uint32_t(bits) % 32);
        SRRectilinearGrid grid(4, 1, 1);
        ASSERT_TRUE(grid.setIsoData(words, bits, 1));
        ASSERT_TRUE(grid.setColorData(words, bits, 1));
        const std::vector<float> table = grayTable(4);
        grid.setColorTable(table.data(), 4);
        grid.setIsovalue(float(mask) / 2.0f);
        float rgb[3];
        SRVec3 n;
        float t = 0.0f;
        ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
        EXPECT_NEAR(t, 3.0f, 1e-3f);
        EXPECT_FLOAT_EQ(rgb[0], 3.0f / 4.0f);
        EXPECT_FLOAT_EQ(grid.isoValueAt(2.5f, 0.5f, 0.5f), float(mask));
        // Contour lines at every value: the hit point is on one, in black.
        ASSERT_TRUE(grid.setLineData(words, bits));
        ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
        EXPECT_EQ(rgb[0], 0.0f);
    }
}

// A view that asks for 0 lines over the 16-bit range passes 65536 / 0 as
// spacing and half of it as offset: no line is drawn, also where the spacing
// before put one; a spacing of 0 keeps the one before.
TEST(SRRectilinearGridTest, AnInfiniteLineSpacingDrawsNoLines)
{
    const std::vector<std::uint16_t> cells = {0, 0, 65535, 65535};
    SRRectilinearGrid grid(4, 1, 1);
    ASSERT_TRUE(grid.setIsoData(cells.data(), 16, 1));
    ASSERT_TRUE(grid.setColorData(cells.data(), 16, 1));
    ASSERT_TRUE(grid.setLineData(cells.data(), 16));
    const std::vector<float> table = grayTable(4);
    grid.setColorTable(table.data(), 4);
    grid.setIsovalue(32767.5f);
    const float infinite = 65536.0f / 0.0f;
    struct Case
    {
        float offset, spacing;
        float red;
    };
    // The default spacing 1 puts a line at every value: black.
    for (const Case& c : {Case{infinite * 0.5f, infinite, 3.0f / 4.0f}, Case{0.0f, infinite, 3.0f / 4.0f},
                          Case{0.0f, 1.0f, 0.0f}, Case{0.0f, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.spacing);
        grid.setLineSpacing(c.offset, c.spacing);
        float rgb[3];
        SRVec3 n;
        float t = 0.0f;
        ASSERT_TRUE(grid.castRay({-1, 0.5f, 0.5f}, {1, 0, 0}, 0.0f, 100.0f, rgb, n, t));
        EXPECT_NEAR(t, 3.0f, 1e-3f);
        EXPECT_EQ(rgb[0], c.red);
    }
}

// glFrustum(-s n, s n, -s n, s n, n, f): s is the slope of the view's edges.
std::array<float, 16> frustum(float s, float n, float f)
{
    return {1 / s, 0, 0, 0, 0, 1 / s, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
}

std::array<float, 16> shifted(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// The window depth of view distance d, as OpenGL's depth range gives it.
float windowDepth(float d, float n, float f) { return (f / (f - n)) * (1.0f - n / d); }

// Packets shade with the reciprocal square-root estimate and convert depths
// through the refined reciprocal: the single rays' picture within a byte a
// channel, the same coverage, depths within 1e-6 relative.
void expectSinglePicture(const std::vector<unsigned char>& packed, const std::vector<unsigned char>& single,
                         const std::vector<float>& packedDepth = {}, const std::vector<float>& singleDepth = {})
{
    ASSERT_EQ(packed.size(), single.size());
    for (std::size_t i = 0; i < single.size(); ++i) {
        if (i % 4 == 3)
            ASSERT_EQ(packed[i], single[i]) << "pixel " << i / 4;
        else
            ASSERT_NEAR(int(packed[i]), int(single[i]), 1) << "pixel " << i / 4 << " channel " << i % 4;
    }
    ASSERT_EQ(packedDepth.size(), singleDepth.size());
    for (std::size_t p = 0; p < singleDepth.size(); ++p)
        ASSERT_NEAR(packedDepth[p], singleDepth[p], 1e-6f * singleDepth[p]) << "pixel " << p;
}

int toByte(float v) { return int(v * 255.0f + 0.5f); }

// Slope of the centre of pixel i of w across a view of edge slope s.
float pixelSlope(int i, int w, float s) { return -s + (float(i) + 0.5f) * 2.0f * s / float(w); }

// A slab of label 8 (0.5, 0.5, 1) of 8 x 8 x 1 voxels whose top face lies
// 9 in front of the eye and fills the view; specular off, the light at the
// eye unless a test moves it.
struct SlabScene
{
    static constexpr float kSlope = 0.1f;
    static constexpr float kNear = 1.0f;
    static constexpr float kFar = 100.0f;
    std::vector<std::uint32_t> words = pack4(std::vector<int>(64, 8));
    std::vector<float> table = grayTable(16);
    SRBitField field;
    SRRenderer renderer;

    explicit SlabScene(int w = 16, int h = 8)
    {
        field.setThreadCount(4);
        field.setData(8, 8, 1, words.data(), 4);
        field.setIndexedColors(true);
        field.setColorTable(table.data(), 16);
        renderer.setProjectionMatrix(frustum(kSlope, kNear, kFar).data());
        SRKernel* list[] = {&field};
        renderer.setKernels(list, 1);
        renderer.setModelViewMatrix(shifted(-4, -4, -10).data());
        renderer.setViewport(std::array<int, 4>{0, 0, w, h}.data());
        renderer.setSpecular(0.0f);
        renderer.setAmbient(0.2f);
    }
};

TEST(SRRendererTest, SurfaceDepthAndLightFromTheEye)
{
    const int w = 16;
    const int h = 8;
    SlabScene scene(w, h);
    for (int threads : {1, 3}) {
        scene.renderer.setThreadCount(threads);
        ASSERT_TRUE(scene.renderer.render());
        const unsigned char* colour = scene.renderer.colorBuffer();
        const float* depth = scene.renderer.depthBuffer();
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const std::size_t p = std::size_t(j * w + i);
                const float x = pixelSlope(i, w, SlabScene::kSlope);
                const float y = pixelSlope(j, h, SlabScene::kSlope);
                // The face normal against the direction to the eye.
                const float q = 0.2f + 0.8f / std::sqrt(x * x + y * y + 1.0f);
                EXPECT_NEAR(colour[4 * p], toByte(0.5f * q), 1) << i << " " << j;
                EXPECT_NEAR(colour[4 * p + 2], toByte(q), 1) << i << " " << j;
                EXPECT_EQ(colour[4 * p + 3], 255);
                EXPECT_NEAR(depth[p], windowDepth(9.0f, SlabScene::kNear, SlabScene::kFar), 1e-6f);
            }
    }
    // Head on, the half vector is the normal and the power of 1 is 1: the
    // highlight adds k (1 - c) to each channel.
    SlabScene one(1, 1);
    one.renderer.setSpecular(0.5f);
    ASSERT_TRUE(one.renderer.render());
    EXPECT_EQ(one.renderer.colorBuffer()[0], toByte(0.75f));
    EXPECT_EQ(one.renderer.colorBuffer()[2], 255);
}

TEST(SRRendererTest, SceneDepthLimitsTheRaysAndBackgroundFillsMisses)
{
    struct Case
    {
        float sceneDepth;
        bool drawn;
        float expectedDepth;
    };
    const float slab = windowDepth(9.0f, SlabScene::kNear, SlabScene::kFar);
    const Case cases[] = {
        {1.0f, true, slab},
        {0.0f, false, 0.0f},
        {windowDepth(5.0f, SlabScene::kNear, SlabScene::kFar), false,
         windowDepth(5.0f, SlabScene::kNear, SlabScene::kFar)},
        {windowDepth(20.0f, SlabScene::kNear, SlabScene::kFar), true, slab},
    };
    for (const Case& c : cases) {
        SlabScene scene(1, 1);
        unsigned char* colour = scene.renderer.colorBuffer();
        colour[0] = 10;
        colour[1] = 20;
        colour[2] = 30;
        colour[3] = 40;
        scene.renderer.depthBuffer()[0] = c.sceneDepth;
        ASSERT_TRUE(scene.renderer.render());
        if (c.drawn) {
            EXPECT_EQ(colour[0], toByte(0.5f)) << c.sceneDepth;
            EXPECT_EQ(colour[3], 255);
        } else {
            EXPECT_EQ(colour[0], 10) << c.sceneDepth;
            EXPECT_EQ(colour[2], 30);
            EXPECT_EQ(colour[3], 40);
        }
        EXPECT_NEAR(scene.renderer.depthBuffer()[0], c.expectedDepth, 1e-6f) << c.sceneDepth;
    }
    // Scene buffers off: the slab moved out of sight leaves the background.
    SlabScene scene(2, 2);
    scene.renderer.setUseSceneBuffers(false);
    scene.renderer.setBackgroundColor(0.0f, 1.0f, 0.0f, 1.0f);
    scene.renderer.setModelViewMatrix(shifted(50, 0, -10).data());
    ASSERT_TRUE(scene.renderer.render());
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(scene.renderer.colorBuffer()[4 * p], 0);
        EXPECT_EQ(scene.renderer.colorBuffer()[4 * p + 1], 255);
        EXPECT_FLOAT_EQ(scene.renderer.depthBuffer()[p], 1.0f);
    }
}

TEST(SRRendererTest, OverlayBlendsOverTheScene)
{
    // One red voxel of alpha 0.5, a path of its opacity distance on axis.
    std::vector<float> red(16 * 4, 0.0f);
    red[4] = 1.0f;
    red[7] = 0.5f;
    const std::vector<std::uint32_t> one = pack4({1});
    SRBitField overlay;
    ASSERT_TRUE(overlay.setData(1, 1, 1, one.data(), 4));
    overlay.setIndexedColors(true);
    overlay.setColorTable(red.data(), 16);
    overlay.setOpacityDistance(1.0f);
    overlay.setTransparencyMethod(false);
    SRRenderer renderer;
    renderer.setProjectionMatrix(frustum(0.01f, 1.0f, 100.0f).data());
    EXPECT_FLOAT_EQ(renderer.setKernel(&overlay), std::sqrt(3.0f));
    renderer.setModelViewMatrix(shifted(-0.5f, -0.5f, -5.0f).data());
    renderer.setViewport(std::array<int, 4>{0, 0, 1, 1}.data());
    renderer.colorBuffer()[2] = 200;
    ASSERT_TRUE(renderer.render());
    EXPECT_EQ(renderer.colorBuffer()[0], 128);
    EXPECT_EQ(renderer.colorBuffer()[2], 100);
    EXPECT_EQ(renderer.colorBuffer()[3], 128);
    EXPECT_FLOAT_EQ(renderer.depthBuffer()[0], 1.0f);
}

// The bit field with surface transparency as the overlay: its entry and
// exit layers are lit by the renderer, with the light fixed at 45 degrees
// in view coordinates, and blended as their opacity-weighted mean.
TEST(SRRendererTest, ShadedLayersOfAnOverlayAreLitByTheRenderer)
{
    std::vector<float> red(16 * 4, 0.0f);
    red[4] = 1.0f;
    red[7] = 0.5f;
    const std::vector<std::uint32_t> one = pack4({1});
    SRBitField overlay;
    ASSERT_TRUE(overlay.setData(1, 1, 1, one.data(), 4));
    overlay.setIndexedColors(true);
    overlay.setColorTable(red.data(), 16);
    overlay.setTransparencyMethod(true);
    SRRenderer renderer;
    renderer.setProjectionMatrix(frustum(0.01f, 1.0f, 100.0f).data());
    renderer.setKernel(&overlay);
    const float light[3] = {1.0f, 0.0f, 1.0f};
    renderer.setLightDirection(light);
    renderer.setModelViewMatrix(shifted(-0.5f, -0.5f, -5.0f).data());
    renderer.setViewport(std::array<int, 4>{0, 0, 1, 1}.data());
    renderer.setAmbient(0.2f);
    renderer.setSpecular(0.0f);
    renderer.colorBuffer()[2] = 200;
    ASSERT_TRUE(renderer.render());
    // Two layers of alpha 0.5 give 0.75; each is lit by a + (1 - a) cos 45.
    const float q = 0.2f + 0.8f * std::sqrt(0.5f);
    EXPECT_NEAR(renderer.colorBuffer()[0], toByte(0.75f * q), 1);
    EXPECT_NEAR(renderer.colorBuffer()[2], toByte(0.25f * 200.0f / 255.0f), 1);
    EXPECT_NEAR(renderer.colorBuffer()[3], toByte(0.75f), 1);
}

// Lights the point (0, 0, -10) seen along -z from the eye at the origin,
// where the light sits (no offset).
TEST(SRRendererTest, ShadeFollowsTheLightingFormula)
{
    struct Case
    {
        float ambient;
        float specular;
        bool shadows;
        float normal[4];
        float lit;
        float shadowed;
        float back;
    };
    const float s60 = std::sqrt(3.0f) / 2.0f;
    const float c = 0.5f;
    const Case cases[] = {
        // D = 0.5: q = 0.2 + 0.8 * 0.5, q' = 0.2 + 0.8 * 0.2 * 0.5.
        {0.2f, 0.0f, true, {0, s60, 0.5f, 1}, 0.6f * c, 0.28f * c, 0.0f},
        // Facing away: ambient only, and the shadowed side with shadows on.
        {0.2f, 0.0f, true, {0, 0, -1, 1}, 0.2f * c, 0.2f * c, 1.0f},
        {0.2f, 0.0f, false, {0, 0, -1, 1}, 0.2f * c, 9.0f, 0.0f},
        // No surface: nothing changes.
        {0.2f, 0.0f, true, {0, 0, 1, 0}, 9.0f, 9.0f, 0.0f},
        // Ambient 1 without highlight: the colour itself on both sides.
        {1.0f, 0.0f, true, {0, s60, 0.5f, 1}, c, c, 0.0f},
        // Head on with k = 0.5: c + (1 - c) k lit, q' c + (1 - q' c) s k shadowed.
        {0.2f, 0.5f, true, {0, 0, 1, 1}, c + (1 - c) * 0.5f, 0.36f * c + (1 - 0.36f * c) * 0.1f, 0.0f},
    };
    for (const Case& k : cases) {
        SRRndr r;
        r.setProjectionMatrix(frustum(0.1f, 1.0f, 100.0f).data());
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        r.setModelViewMatrix(identity);
        r.setAmbient(k.ambient);
        r.setSpecular(k.specular);
        r.setShadows(k.shadows);
        const float dir[3] = {0, 0, -1};
        const float p[3] = {0, 0, -10};
        const float colour[4] = {c, c, c, 0.7f};
        float lit[4] = {9, 9, 9, 9};
        float shadowed[4] = {9, 9, 9, 9};
        EXPECT_EQ(r.shade(dir, p, k.normal, colour, lit, shadowed), k.back);
        EXPECT_NEAR(lit[0], k.lit, 1e-6f) << k.ambient << " " << k.normal[2];
        EXPECT_NEAR(shadowed[1], k.shadowed, 1e-6f) << k.ambient << " " << k.normal[2];
        EXPECT_FLOAT_EQ(lit[3], k.normal[3] == 0.0f ? 9.0f : 0.7f);
        // The 4- and 8-lane forms: the case in the even lanes, no surface in
        // the odd ones, which keep their colours. The estimates give 12 bits.
        const auto lanes = [&](auto tag) {
            using F = decltype(tag);
            constexpr int n = SRLanes<F>::count;
            alignas(16) float on[8];
            for (int l = 0; l < n; ++l)
                on[l] = l % 2 == 0 ? 1.0f : 0.0f;
            const F surface = SRLanes<F>::load(on) == F(1.0f);
            F d[3], q[3], nl[4], cl[4], litL[4], shadowedL[4];
            for (int a = 0; a < 3; ++a) {
                d[a] = F(dir[a]);
                q[a] = F(p[a]);
            }
            for (int ch = 0; ch < 4; ++ch) {
                nl[ch] = ch == 3 ? (surface & F(k.normal[3])) : F(k.normal[ch]);
                cl[ch] = F(colour[ch]);
                litL[ch] = shadowedL[ch] = F(9.0f);
            }
            alignas(16) float back[8], litRow[4][8], shadowedRow[4][8];
            SRLanes<F>::store(r.shade(d, q, nl, cl, litL, shadowedL), back);
            for (int ch = 0; ch < 4; ++ch) {
                SRLanes<F>::store(litL[ch], litRow[ch]);
                SRLanes<F>::store(shadowedL[ch], shadowedRow[ch]);
            }
            for (int l = 0; l < n; ++l) {
                SCOPED_TRACE(::testing::Message() << n << " lanes, lane " << l << ", normal z " << k.normal[2]);
                if (l % 2 == 1 || k.normal[3] == 0.0f) {
                    EXPECT_EQ(back[l], 0.0f);
                    EXPECT_EQ(litRow[0][l], 9.0f);
                    EXPECT_EQ(litRow[3][l], 9.0f);
                    EXPECT_EQ(shadowedRow[1][l], 9.0f);
                    continue;
                }
                EXPECT_EQ(back[l], k.back);
                EXPECT_NEAR(litRow[0][l], k.lit, 2e-3f);
                EXPECT_NEAR(shadowedRow[1][l], k.shadowed, 2e-3f);
                EXPECT_FLOAT_EQ(litRow[3][l], 0.7f);
            }
        };
        lanes(SRFloat4());
        lanes(SRFloat8());
    }
}

// Packet shading against the single form at random points, normals and
// view directions, with a light beside the eye and a fixed direction: each
// lane within what the 12-bit estimates allow (the highlight's power
// multiplies the half vector's error by the shininess).
TEST(SRRendererTest, PacketShadingAnswersAsTheSingleForm)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const auto unit = [&](float v[3]) {
        float len = 0.0f;
        do {
            for (int a = 0; a < 3; ++a)
                v[a] = u(rng);
            len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        } while (len < 0.1f);
        for (int a = 0; a < 3; ++a)
            v[a] /= len;
    };
    int compared = 0;
    for (bool fixed : {false, true})
        for (float shininess : {8.0f, 32.0f}) {
            SRRndr r;
            r.setProjectionMatrix(frustum(0.3f, 1.0f, 100.0f).data());
            r.setLightOffset(1.0f, 0.5f);
            r.setLightDistance(0.3f);
            r.setModelViewMatrix(shifted(-4, -3, -20).data());
            const float toward[3] = {0.3f, 0.4f, 1.0f};
            r.setLightDirection(fixed ? toward : nullptr);
            r.setShadows(true);
            r.setSpecular(0.5f);
            r.setShininess(shininess);
            r.setAmbient(0.25f);
            const float bound = 1e-3f + 0.5f * shininess * 1.2e-3f;
            for (int trial = 0; trial < 500; ++trial) {
                float dir[8][3], p[8][3], n[8][4], c[8][4];
                for (int l = 0; l < 8; ++l) {
                    unit(dir[l]);
                    dir[l][2] = -std::fabs(dir[l][2]) - 0.5f;
                    unit(n[l]);
                    // Some normals face the eye, as the kernels' do.
                    if (l % 3 == 0 && n[l][0] * dir[l][0] + n[l][1] * dir[l][1] + n[l][2] * dir[l][2] > 0.0f)
                        for (int a = 0; a < 3; ++a)
                            n[l][a] = -n[l][a];
                    n[l][3] = l == 5 ? 0.0f : 1.0f;
                    for (int a = 0; a < 3; ++a)
                        p[l][a] = 4.0f * u(rng) + (a == 2 ? -5.0f : 0.0f);
                    for (int ch = 0; ch < 4; ++ch)
                        c[l][ch] = 0.5f + 0.5f * u(rng);
                }
                const auto lanes = [&](auto tag) {
                    using F = decltype(tag);
                    constexpr int w = SRLanes<F>::count;
                    alignas(16) float row[8];
                    const auto load = [&](auto at) {
                        for (int l = 0; l < w; ++l)
                            row[l] = at(l);
                        return SRLanes<F>::load(row);
                    };
                    F d[3], q[3], nl[4], cl[4], lit[4], shadowed[4];
                    for (int a = 0; a < 3; ++a) {
                        d[a] = load([&](int l) { return dir[l][a]; });
                        q[a] = load([&](int l) { return p[l][a]; });
                    }
                    for (int ch = 0; ch < 4; ++ch) {
                        nl[ch] = load([&](int l) { return n[l][ch]; });
                        cl[ch] = load([&](int l) { return c[l][ch]; });
                        lit[ch] = load([&](int l) { return 0.1f * float(l); });
                        shadowed[ch] = load([&](int l) { return 0.05f * float(l); });
                    }
                    alignas(16) float back[8], litRow[4][8], shadowedRow[4][8];
                    SRLanes<F>::store(r.shade(d, q, nl, cl, lit, shadowed), back);
                    for (int ch = 0; ch < 4; ++ch) {
                        SRLanes<F>::store(lit[ch], litRow[ch]);
                        SRLanes<F>::store(shadowed[ch], shadowedRow[ch]);
                    }
                    for (int l = 0; l < w; ++l) {
                        float litOne[4], shadowedOne[4];
                        for (int ch = 0; ch < 4; ++ch) {
                            litOne[ch] = 0.1f * float(l);
                            shadowedOne[ch] = 0.05f * float(l);
                        }
                        const float b = r.shade(dir[l], p[l], n[l], c[l], litOne, shadowedOne);
                        ASSERT_EQ(back[l], b) << w << " lanes, lane " << l;
                        for (int ch = 0; ch < 4; ++ch) {
                            ASSERT_NEAR(litRow[ch][l], litOne[ch], bound) << w << " lanes, lane " << l;
                            ASSERT_NEAR(shadowedRow[ch][l], shadowedOne[ch], bound) << w << " lanes, lane " << l;
                        }
                        ++compared;
                    }
                };
                lanes(SRFloat4());
                lanes(SRFloat8());
                if (HasFatalFailure())
                    return;
            }
        }
    EXPECT_EQ(compared, 2 * 2 * 500 * 12);
}

TEST(SRRendererTest, LightSettingsAndTheirVectors)
{
    SRRndr r;
    EXPECT_FLOAT_EQ(r.setShadowFactor(0.5f), 0.8f * 0.5f);
    r.setAmbient(0.25f);
    EXPECT_FLOAT_EQ(r.litAmbient()[0], 0.25f);
    EXPECT_FLOAT_EQ(r.litDiffuse()[1], 0.75f);
    EXPECT_FLOAT_EQ(r.shadowDiffuse()[2], 0.75f * 0.5f);
    EXPECT_FLOAT_EQ(r.shadowSpecular()[0], 0.5f);
    EXPECT_FLOAT_EQ(r.litDiffuse()[3], 1.0f);
    r.setSpecular(0.3f);
    EXPECT_FLOAT_EQ(r.specular4()[2], 0.3f);
    r.setShininess(128.0f);
    EXPECT_FLOAT_EQ(r.shininess(), 128.0f);
    r.setShininess(128.5f);
    r.setShininess(-1.0f);
    EXPECT_FLOAT_EQ(r.shininess(), 128.0f);

    // The light: offset (1, 0) by distance factor 0.5 of the box's middle
    // depth 20 stands at x = 10 of the camera; turned by the camera.
    const float box[6] = {-0.1f, -0.1f, -30.0f, 0.1f, 0.1f, -10.0f};
    r.setSceneBounds(box);
    r.setProjectionMatrix(frustum(0.1f, 1.0f, 100.0f).data());
    const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};  // view = world turned about y
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    r.setModelViewMatrix(identity);
    EXPECT_NEAR(r.sceneBoxNear(), 10.0f, 1e-4f);
    EXPECT_NEAR(r.sceneBoxFar(), 30.0f, 1e-4f);
    r.setLightOffset(1.0f, 0.0f);
    r.setLightDistance(0.5f);
    EXPECT_NEAR(r.lightPosition()[0], 10.0f, 1e-4f);
    EXPECT_NEAR(r.lightPosition()[1], 0.0f, 1e-6f);
    EXPECT_NEAR(r.lightPosition()[2], 0.0f, 1e-6f);
    // The light's view puts the light at its origin.
    float at[4];
    SRMat4::transform(r.lightViewMatrix(), r.lightPosition(), at);
    EXPECT_NEAR(at[0], 0.0f, 1e-4f);
    EXPECT_NEAR(at[2], 0.0f, 1e-4f);
    r.setModelViewMatrix(turned);
    // The box lies beside the eye in this view, so the projection's depths
    // place the light, and the light turns with the camera.
    float inverse[16];
    SRMat4::invert(turned, inverse);
    const float offset[4] = {0.5f * 0.5f * (1.0f + 100.0f), 0, 0, 1};
    float expected[4];
    SRMat4::transform(inverse, offset, expected);
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(r.lightPosition()[a], expected[a], 1e-3f) << a;
    r.setLightOffset(0.0f, 0.0f);
    EXPECT_NEAR(r.lightPosition()[2], 0.0f, 1e-6f);
    EXPECT_NEAR(r.lightPosition()[0], 0.0f, 1e-6f);
}

TEST(SRRendererTest, ACopyTakesTheSettingsButNotTheMatricesOrPlanes)
{
    SRRndr r;
    r.setAmbient(0.4f);
    r.setShininess(64.0f);
    r.setThreadCount(3);
    r.setShadows(true);
    r.setShadeOverlay(true);
    const int vp[4] = {0, 0, 8, 4};
    r.setViewport(vp);
    r.setProjectionMatrix(frustum(0.1f, 1.0f, 100.0f).data());
    r.setModelViewMatrix(shifted(1, 2, 3).data());
    r.colorBuffer()[0] = 9;
    SRRndr copy(r);
    SRRndr assigned;
    assigned = r;
    for (SRRndr* c : {&copy, &assigned}) {
        EXPECT_FLOAT_EQ(c->litAmbient()[0], 0.4f);
        EXPECT_FLOAT_EQ(c->shininess(), 64.0f);
        EXPECT_EQ(c->threadCount(), 3);
        EXPECT_TRUE(c->shadows());
        EXPECT_EQ(c->capacity(), 32);
        EXPECT_EQ(c->viewport()[2], 8);
        EXPECT_EQ(c->modelViewMatrix()[12], 0.0f);
        ASSERT_NE(c->colorBuffer(), nullptr);
        EXPECT_NE(c->colorBuffer(), r.colorBuffer());
        EXPECT_EQ(c->colorBuffer()[0], 0);
    }
    assigned = assigned;
    EXPECT_EQ(assigned.capacity(), 32);
}

TEST(SRRendererTest, SceneDepthRangeOfTheVisiblePartOfTheBox)
{
    struct Case
    {
        float box[6];
        float near;
        float far;
    };
    const Case cases[] = {
        {{-0.1f, -0.1f, -30, 0.1f, 0.1f, -10}, 10, 30},
        // Through the near plane.
        {{-0.01f, -0.01f, -5, 0.01f, 0.01f, 0.5f}, 1, 5},
        // Wider than the view at every depth.
        {{-100, -100, -20, 100, 100, -10}, 10, 20},
        // Beside the view axis: seen from depth 10 on, where x = 0.1 d.
        {{1, -0.1f, -30, 2, 0.1f, -5}, 10, 30},
        // Outside the view, behind the far plane, empty.
        {{5, -0.1f, -30, 6, 0.1f, -5}, 1, 100},
        {{-1, -1, -300, 1, 1, -200}, 1, 100},
        {{1, 1, 1, -1, -1, -1}, 1, 100},
    };
    const std::array<float, 16> p = frustum(0.1f, 1.0f, 100.0f);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (const Case& c : cases) {
        float near = 0.0f;
        float far = 0.0f;
        SRRndr::sceneDepthRange(c.box, identity, p.data(), near, far);
        EXPECT_NEAR(near, c.near, 1e-3f * c.near) << c.box[0] << " " << c.box[2];
        EXPECT_NEAR(far, c.far, 1e-3f * c.far) << c.box[0] << " " << c.box[2];
    }
}

// A floor of 16 x 16 voxels (top at z = 1) and a 2 x 2 block on its middle
// (z = 2..3), seen from z = 20 down the z axis; the light stands 3.7 to +x
// of the eye, so the block's shadow falls on the floor to its -x side.
struct ShadowScene
{
    static constexpr float kSlope = 0.3f;
    std::vector<std::uint32_t> words;
    std::vector<float> table = grayTable(16);
    SRBitField field;
    SRRenderer renderer;

    ShadowScene()
    {
        std::vector<int> labels(16 * 16 * 3, 0);
        for (int v = 0; v < 256; ++v)
            labels[std::size_t(v)] = 8;
        for (int y : {7, 8})
            for (int x : {7, 8})
                labels[std::size_t((2 * 16 + y) * 16 + x)] = 8;
        words = pack4(labels);
        field.setThreadCount(4);
        field.setData(16, 16, 3, words.data(), 4);
        field.setIndexedColors(true);
        field.setColorTable(table.data(), 16);
        renderer.setProjectionMatrix(frustum(kSlope, 1.0f, 100.0f).data());
        SRKernel* list[] = {&field};
        renderer.setKernels(list, 1);
        renderer.setModelViewMatrix(shifted(-8, -8, -20).data());
        // Three rows: the shadow map reads two rows of texels.
        renderer.setViewport(std::array<int, 4>{0, 0, 64, 3}.data());
        renderer.setSpecular(0.0f);
        renderer.setAmbient(0.2f);
        renderer.setShadowFactor(0.2f);
        // The box is seen from depth 17 to 20: the light stands 0.2 * 18.5 aside.
        renderer.setLightOffset(1.0f, 0.0f);
        renderer.setLightDistance(0.2f);
        renderer.setShadows(true);
    }

    // Red of the floor pixel i lit, or in shadow, by the light's direction.
    static float floorRed(int i, bool inShadow)
    {
        const float x = 8.0f + 19.0f * pixelSlope(i, 64, kSlope);
        const float l[3] = {8.0f + 3.7f - x, 0.0f, 19.0f};
        const float d = l[2] / std::sqrt(l[0] * l[0] + l[2] * l[2]);
        return 0.5f * (0.2f + 0.8f * (inShadow ? 0.2f : 1.0f) * d);
    }
};

TEST(SRRendererTest, ShadowRaysAndTheShadowPlanes)
{
    // Row 1 looks along y = 8. Pixel 24 sees the floor at x = 6.66, behind the block from the light;
    // pixel 9 sees it at x = 4.0 and pixel 50 at 13.5, both in the light.
    ShadowScene scene;
    EXPECT_NEAR(scene.renderer.lightPosition()[0], 8.0f + 3.7f, 1e-3f);
    ASSERT_TRUE(scene.renderer.render());
    const unsigned char* colour = scene.renderer.colorBuffer();
    EXPECT_NEAR(colour[4 * (64 + 24)], toByte(ShadowScene::floorRed(24, true)), 1);
    EXPECT_NEAR(colour[4 * (64 + 9)], toByte(ShadowScene::floorRed(9, false)), 1);
    EXPECT_NEAR(colour[4 * (64 + 50)], toByte(ShadowScene::floorRed(50, false)), 1);
    // 2x2 packets shade four lanes at once and cast their four shadow rays
    // from the light as one packet: the same picture, the shadow where it was.
    const std::vector<unsigned char> single(colour, colour + 4 * 3 * 64);
    scene.renderer.setPackets(true);
    ASSERT_TRUE(scene.renderer.render());
    expectSinglePicture(std::vector<unsigned char>(colour, colour + 4 * 3 * 64), single);
    EXPECT_NEAR(colour[4 * (64 + 24)], toByte(ShadowScene::floorRed(24, true)), 1);
    scene.renderer.setPackets(false);
    scene.renderer.setShadows(false);
    ASSERT_TRUE(scene.renderer.render());
    EXPECT_NEAR(colour[4 * (64 + 24)], toByte(ShadowScene::floorRed(24, false)), 1);

    // The shadow depth plane starts at 1 and casts no shadow; filled with
    // depths at the light's near plane it shadows everything in view. A
    // pixel that the kernels leave to the scene then takes the scene's
    // colour in shadow, which is the scene colour while the client has not
    // filled the shadow colour plane.
    ShadowScene mapped;
    float* shadowDepth = mapped.renderer.shadowDepthBuffer();
    ASSERT_NE(shadowDepth, nullptr);
    EXPECT_EQ(shadowDepth[3 * 64 - 1], 1.0f);
    std::fill(shadowDepth, shadowDepth + 3 * 64, 0.0f);
    unsigned char* scene0 = mapped.renderer.colorBuffer();
    // In front of the floor, within the light's depth range.
    const float front = windowDepth(18.0f, 1.0f, 100.0f);
    mapped.renderer.depthBuffer()[64 + 40] = front;
    scene0[4 * (64 + 40)] = 77;
    ASSERT_TRUE(mapped.renderer.render());
    EXPECT_NEAR(scene0[4 * (64 + 9)], toByte(ShadowScene::floorRed(9, true)), 1);
    EXPECT_EQ(scene0[4 * (64 + 40)], 77);
    // Filled by the client, the shadow colour plane is the scene in shadow.
    ShadowScene filled;
    std::fill(filled.renderer.shadowDepthBuffer(), filled.renderer.shadowDepthBuffer() + 3 * 64, 0.0f);
    filled.renderer.depthBuffer()[64 + 40] = front;
    filled.renderer.colorBuffer()[4 * (64 + 40)] = 77;
    filled.renderer.shadowColorBuffer()[4 * (64 + 40)] = 33;
    ASSERT_TRUE(filled.renderer.render());
    EXPECT_EQ(filled.renderer.colorBuffer()[4 * (64 + 40)], 33);
    // With a fixed light direction there are no shadows at all.
    ShadowScene fixed;
    const float down[3] = {0.0f, 0.0f, 1.0f};
    fixed.renderer.setLightDirection(down);
    fixed.renderer.setModelViewMatrix(shifted(-8, -8, -20).data());
    ASSERT_TRUE(fixed.renderer.render());
    EXPECT_NEAR(fixed.renderer.colorBuffer()[4 * (64 + 24)], toByte(0.5f), 1);
}

// The shadow plane's share of a point: the bilinear weights of the texels
// nearer the light. Row 0 of the plane at the light's near plane, row 1 and
// beyond at 1, a point a fraction fv above row 0's centre line: a share of
// 1 - fv, which counts as full shadow once it passes 0.996.
TEST(SRRendererTest, ShadowPlaneShareIsFullAbove0996)
{
    ShadowScene scene;
    ASSERT_TRUE(scene.renderer.render());
    SRRndr& r = scene.renderer.implementation();
    // Only the plane decides: no shadow rays through the kernels.
    r.setDrawKernels(false);
    float* plane = r.shadowDepthBuffer();
    std::fill(plane, plane + 64, 0.0f);
    static constexpr float kBias[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    float lightPV[16], shadow[16], inverse[16];
    SRMat4::multiply(r.lightProjectionMatrix(), r.lightViewMatrix(), lightPV);
    SRMat4::multiply(kBias, lightPV, shadow);
    SRMat4::invert(shadow, inverse);
    // The light's depth of the floor's middle keeps the point in the box.
    const float floorMiddle[4] = {8.0f, 8.0f, 1.0f, 1.0f};
    float mapped[4];
    SRMat4::transform(shadow, floorMiddle, mapped);
    const float z = mapped[2] / mapped[3];
    const float eye[3] = {8.0f, 8.0f, 20.0f};
    float box[6];
    r.sceneBounds(box);
    const float bias = 0.002f * std::sqrt((box[3] - box[0]) * (box[3] - box[0]) +
                                          (box[4] - box[1]) * (box[4] - box[1]) +
                                          (box[5] - box[2]) * (box[5] - box[2]));
    const struct
    {
        float fv;
        float share;
    } cases[] = {{0.25f, 0.75f}, {0.0045f, 0.9955f}, {0.0035f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& c : cases) {
        const float target[4] = {30.5f / 64.0f, c.fv / 3.0f, z, 1.0f};
        float h[4];
        SRMat4::transform(inverse, target, h);
        float dir[3];
        // The view looks down -z from z = 20: the point's view depth.
        const float depth = eye[2] - h[2] / h[3];
        for (int a = 0; a < 3; ++a)
            dir[a] = (h[a] / h[3] - eye[a]) / depth;
        EXPECT_NEAR(r.shadowFactor(eye, dir, depth + bias, 0.0f), c.share, 1e-4f) << c.fv;
    }
}

// The overlay of a 2x2 packet goes as one 4-ray cast: a translucent bar
// over the floor and block of the shadow scene, composited, and hit and lit
// by the renderer with shade overlay on, draws the single rays' picture.
TEST(SRRendererTest, PacketOverlaysDrawTheSingleRayPicture)
{
    std::vector<float> colours(16 * 4, 0.0f);
    for (int v = 1; v < 16; ++v) {
        colours[4 * v] = 0.2f + 0.05f * float(v);
        colours[4 * v + 1] = 0.9f - 0.05f * float(v);
        colours[4 * v + 2] = 0.4f;
        colours[4 * v + 3] = 0.3f + 0.04f * float(v);
    }
    // A bar of labels 1 to 6 above the floor, 16 x 4 x 2 voxels at z 4..6.
    std::vector<int> labels(16 * 4 * 2);
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i] = 1 + int(i % 6);
    const std::vector<std::uint32_t> words = pack4(labels);
    SRBitField bar;
    ASSERT_TRUE(bar.setData(16, 4, 2, words.data(), 4));
    bar.setIndexedColors(true);
    bar.setColorTable(colours.data(), 16);
    bar.setOpacityDistance(1.5f);
    bar.setTransparencyMethod(false);
    // Over rows 6 to 9 of the floor, lifted to z = 4.
    float xs[17], ys[5], zs[3];
    for (int i = 0; i <= 16; ++i)
        xs[i] = float(i);
    for (int i = 0; i <= 4; ++i)
        ys[i] = 6.0f + float(i);
    for (int i = 0; i <= 2; ++i)
        zs[i] = 4.0f + float(i);
    bar.setCoordinates(xs, ys, zs);
    for (bool shadeOverlay : {false, true}) {
        SCOPED_TRACE(shadeOverlay ? "shaded overlay" : "composited overlay");
        const auto draw = [&](bool packets) {
            ShadowScene scene;
            scene.renderer.setKernel(&bar);
            scene.renderer.setShadeOverlay(shadeOverlay);
            scene.renderer.setSpecular(0.4f);
            scene.renderer.setViewport(std::array<int, 4>{0, 0, 40, 30}.data());
            scene.renderer.setThreadCount(2);
            scene.renderer.setPackets(packets);
            EXPECT_TRUE(scene.renderer.render());
            const std::size_t n = 40 * 30;
            return std::make_pair(
                std::vector<unsigned char>(scene.renderer.colorBuffer(), scene.renderer.colorBuffer() + 4 * n),
                std::vector<float>(scene.renderer.depthBuffer(), scene.renderer.depthBuffer() + n));
        };
        const auto single = draw(false);
        const auto packed = draw(true);
        expectSinglePicture(packed.first, single.first, packed.second, single.second);
        // The overlay shows: some pixels are not the floor's grey.
        int tinted = 0;
        for (std::size_t p = 0; p < single.second.size(); ++p)
            tinted += single.first[4 * p] != single.first[4 * p + 1];
        EXPECT_GT(tinted, 40);
    }
}

// The scene box is the overlay's bounds merged with the list's; emptying
// the list keeps it, taking the overlay away recomputes it from the list.
// The box projection is glFrustum of the view's edges at the box's depths.
TEST(SRRendererTest, SceneBoundsFollowTheKernelsAndTheBoxProjectionItsDepths)
{
    const std::vector<std::uint32_t> small = pack4(std::vector<int>(2 * 3 * 4, 1));
    const std::vector<std::uint32_t> wide = pack4(std::vector<int>(8 * 1 * 2, 1));
    SRBitField a;
    a.setData(2, 3, 4, small.data(), 4);
    SRBitField b;
    b.setData(8, 1, 2, wide.data(), 4);
    b.setSpacing(1.0f, 1.0f, 1.0f);
    SRRenderer r;
    const auto boundsOf = [&r] {
        std::array<float, 6> out{};
        r.sceneBounds(out.data());
        return out;
    };
    SRKernel* list[] = {&a};
    r.setKernels(list, 1);
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 2, 3, 4}));
    EXPECT_FLOAT_EQ(r.setKernel(&b), std::sqrt(8.0f * 8.0f + 3.0f * 3.0f + 4.0f * 4.0f));
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 8, 3, 4}));
    r.setKernels(nullptr, 1);
    EXPECT_TRUE(r.kernels().empty());
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 8, 3, 4}));
    r.setKernels(list, 1);
    r.setKernels(list, 0);
    EXPECT_TRUE(r.kernels().empty());
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 8, 3, 4}));
    // The client's call for an empty scene.
    r.setKernels(list, 1);
    r.setKernels(nullptr, 0);
    EXPECT_TRUE(r.kernels().empty());
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 8, 3, 4}));
    r.setKernels(list, 1);
    EXPECT_FLOAT_EQ(r.setKernel(nullptr), std::sqrt(2.0f * 2.0f + 3.0f * 3.0f + 4.0f * 4.0f));
    EXPECT_EQ(boundsOf(), (std::array<float, 6>{0, 0, 0, 2, 3, 4}));
    EXPECT_EQ(r.kernel(), nullptr);
    const float box345[6] = {1, 1, 1, 4, 5, 13};
    EXPECT_FLOAT_EQ(r.setSceneBounds(box345), 13.0f);

    // glFrustum(-0.2, 0.1, -0.05, 0.15, 2, 50): edge slopes -0.1, 0.05,
    // -0.025, 0.075. A box from 10 to 30 in front of the eye gives
    // glFrustum(-1, 0.5, -0.25, 0.75, 10, 30).
    const float l = -0.2f, rt = 0.1f, bt = -0.05f, tp = 0.15f, n = 2.0f, f = 50.0f;
    const float projection[16] = {2 * n / (rt - l), 0, 0, 0, 0, 2 * n / (tp - bt), 0, 0, (rt + l) / (rt - l),
                                  (tp + bt) / (tp - bt), -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    r.setProjectionMatrix(projection);
    const float box[6] = {-0.1f, -0.1f, -30.0f, 0.1f, 0.1f, -10.0f};
    r.setSceneBounds(box);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    r.setModelViewMatrix(identity);
    float m[16];
    r.boxProjectionMatrix(m);
    const float expected[16] = {20.0f / 1.5f, 0, 0, 0, 0, 20.0f, 0, 0, -0.5f / 1.5f, 0.5f, -2.0f, -1, 0, 0, -30.0f, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-4f * std::max(1.0f, std::abs(expected[i]))) << i;
}

TEST(SRRendererTest, PlanesAndFramesThatCannotBeDrawn)
{
    SRRenderer renderer;
    EXPECT_EQ(renderer.reserve(0), -1);
    EXPECT_EQ(renderer.reserve(-3), -1);
    renderer.setViewport(std::array<int, 4>{0, 0, 0, 5}.data());
    EXPECT_EQ(renderer.colorBuffer(), nullptr);
    EXPECT_FALSE(renderer.render());

    SlabScene scene(8, 8);
    unsigned char* colour = scene.renderer.colorBuffer();
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(colour) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scene.renderer.depthBuffer()) % 16, 0u);
    // A smaller viewport keeps the planes.
    scene.renderer.setViewport(std::array<int, 4>{0, 0, 4, 4}.data());
    EXPECT_EQ(scene.renderer.colorBuffer(), colour);
    // A singular model-view draws nothing and says so.
    colour[0] = 42;
    const float zero[16] = {};
    scene.renderer.setModelViewMatrix(zero);
    EXPECT_FALSE(scene.renderer.render());
    EXPECT_EQ(colour[0], 42);
    EXPECT_FLOAT_EQ(scene.renderer.depthBuffer()[0], 1.0f);
    // A viewport beyond what the planes can hold draws nothing either.
    scene.renderer.setModelViewMatrix(shifted(-4, -4, -10).data());
    scene.renderer.setViewport(std::array<int, 4>{0, 0, 65536, 65536}.data());
    EXPECT_FALSE(scene.renderer.render());
    EXPECT_EQ(colour[0], 42);
}

TEST(SRRendererTest, ViewportIsXYWidthHeight)
{
    SRRenderer r;
    const int vp[4] = {3, 5, 8, 4};
    r.setViewport(vp);
    EXPECT_EQ(r.viewportX(), 3);
    EXPECT_EQ(r.viewportY(), 5);
    EXPECT_EQ(r.width(), 8);
    EXPECT_EQ(r.height(), 4);
    EXPECT_EQ(r.implementation().capacity(), 32);
}

TEST(SRRendererTest, MatrixGettersPointIntoTheDisplayedSlot)
{
    SlabScene scene;
    SRRenderer& r = scene.renderer;
    const auto same = [](const float* p, const std::array<float, 16>& m) {
        return std::equal(m.begin(), m.end(), p);
    };
    const std::array<float, 16> projection = frustum(SlabScene::kSlope, SlabScene::kNear, SlabScene::kFar);
    const float* p0 = r.projectionMatrix();
    const float* m0 = r.modelViewMatrix();
    const float* lightView0 = r.lightViewMatrix();
    const float* lightProjection0 = r.lightProjectionMatrix();
    const float* light0 = r.lightPosition();
    EXPECT_TRUE(same(p0, projection));
    EXPECT_TRUE(same(m0, shifted(-4, -4, -10)));
    // Not a copy: the next setter shows through.
    r.setModelViewMatrix(shifted(-4, -4, -12).data());
    EXPECT_TRUE(same(m0, shifted(-4, -4, -12)));

    // Asynchronous: the other slot is displayed until swapBuffers.
    r.setAsynchronous(true);
    EXPECT_NE(r.projectionMatrix(), p0);
    EXPECT_NE(r.modelViewMatrix(), m0);
    EXPECT_NE(r.lightViewMatrix(), lightView0);
    EXPECT_NE(r.lightProjectionMatrix(), lightProjection0);
    EXPECT_NE(r.lightPosition(), light0);
    r.setProjectionMatrix(projection.data());
    r.setModelViewMatrix(shifted(-4, -4, -20).data());
    EXPECT_TRUE(same(r.modelViewMatrix(), shifted(-4, -4, -20)));
    EXPECT_TRUE(same(m0, shifted(-4, -4, -12)));
    r.swapBuffers();
    EXPECT_EQ(r.projectionMatrix(), p0);
    EXPECT_EQ(r.modelViewMatrix(), m0);
    EXPECT_EQ(r.lightViewMatrix(), lightView0);
    EXPECT_EQ(r.lightProjectionMatrix(), lightProjection0);
    EXPECT_EQ(r.lightPosition(), light0);
    r.setAsynchronous(false);
}

TEST(SRRendererTest, TilesOnAnyThreadCountGiveTheOneThreadPicture)
{
    struct Picture
    {
        std::vector<unsigned char> color;
        std::vector<float> depth;
        int edge;
    };
    auto draw = [](int threads, int w, int h, bool packets) {
        ShadowScene scene;
        scene.renderer.setViewport(std::array<int, 4>{0, 0, w, h}.data());
        scene.renderer.setThreadCount(threads);
        scene.renderer.setPackets(packets);
        EXPECT_TRUE(scene.renderer.render());
        const std::size_t n = std::size_t(w) * std::size_t(h);
        return Picture{{scene.renderer.colorBuffer(), scene.renderer.colorBuffer() + 4 * n},
                       {scene.renderer.depthBuffer(), scene.renderer.depthBuffer() + n},
                       scene.renderer.tileEdge()};
    };
    const Picture one = draw(1, 100, 100, false);
    EXPECT_EQ(one.edge, 0);
    // 100 x 100 on 2 workers: edge 32 is the first with fewer than 32 tiles.
    const Picture two = draw(2, 100, 100, false);
    EXPECT_EQ(two.edge, 32);
    EXPECT_EQ(two.color, one.color);
    EXPECT_EQ(two.depth, one.depth);
    for (int threads : {7, 64}) {
        const Picture many = draw(threads, 100, 100, false);
        EXPECT_EQ(many.color, one.color) << threads;
        EXPECT_EQ(many.depth, one.depth) << threads;
    }
    // Packets: every tile of 100 x 100 is even, so all threads trace the
    // same packets and give the one-thread packet picture exactly.
    const Picture packets = draw(1, 100, 100, true);
    expectSinglePicture(packets.color, one.color, packets.depth, one.depth);
    for (int threads : {3, 7}) {
        const Picture many = draw(threads, 100, 100, true);
        EXPECT_EQ(many.color, packets.color) << threads;
        EXPECT_EQ(many.depth, packets.depth) << threads;
    }
    // A count below 1 keeps the count set before.
    {
        ShadowScene scene;
        scene.renderer.setViewport(std::array<int, 4>{0, 0, 100, 100}.data());
        scene.renderer.setThreadCount(2);
        scene.renderer.setThreadCount(0);
        scene.renderer.setThreadCount(-3);
        EXPECT_TRUE(scene.renderer.render());
        EXPECT_EQ(scene.renderer.tileEdge(), 32);
    }
    // 10 x 10 on 4 workers: 25 tiles of edge 2 are already fewer than 64.
    EXPECT_EQ(draw(4, 10, 10, false).edge, 2);
    // An odd viewport has partial tiles at its right and top, and blocks of
    // packets cut at the tiles' edges.
    const Picture odd = draw(5, 37, 23, true);
    const Picture oddSingle = draw(1, 37, 23, false);
    expectSinglePicture(odd.color, oddSingle.color, odd.depth, oddSingle.depth);
}

TEST(SRRendererTest, AsynchronousFramesDrawThePreparedSlot)
{
    SlabScene sync(16, 8);
    ASSERT_TRUE(sync.renderer.render());
    const std::vector<unsigned char> expected(sync.renderer.colorBuffer(), sync.renderer.colorBuffer() + 4 * 128);

    SlabScene scene(16, 8);
    SRRenderer& r = scene.renderer;
    r.setAsynchronous(true);
    // The other slot is prepared while nothing runs, then shown to the frame.
    r.setProjectionMatrix(frustum(SlabScene::kSlope, SlabScene::kNear, SlabScene::kFar).data());
    r.setModelViewMatrix(shifted(-4, -4, -10).data());
    std::fill(r.depthBuffer(), r.depthBuffer() + 128, 1.0f);
    std::fill(r.colorBuffer(), r.colorBuffer() + 4 * 128, 0);
    r.swapBuffers();
    r.start();
    // Two starts in a row: the second joins the first.
    r.start();
    r.wait();
    r.swapBuffers();
    EXPECT_EQ(std::vector<unsigned char>(r.colorBuffer(), r.colorBuffer() + 4 * 128), expected);
    EXPECT_TRUE(r.render());
    r.setAsynchronous(false);
}

// The ball r0 - |x - c| of 16-bit node data on 64^3 cells, centred in a
// perspective view at distance 150: it covers pi rho^2 pixels, and its
// depth is that of the ray-sphere hit.
TEST(SRRendererTest, BallOfNodesAndOfVoxelsHasItsAreaAndDepth)
{
    const int n = 64;
    const float r0 = 20.0f;
    const float c[3] = {31.3f, 32.6f, 30.9f};
    std::vector<std::uint16_t> nodes;
    for (int z = 0; z <= n; ++z)
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x) {
                const float r = std::sqrt((x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) + (z - c[2]) * (z - c[2]));
                nodes.push_back(std::uint16_t(std::clamp(32768.0f + 1000.0f * (r0 - r), 0.0f, 65535.0f)));
            }
    SRRectilinearGrid grid(n, n, n);
    grid.setThreadCount(3);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    grid.setIsovalue(32768.0f);
    const float slope = std::tan(10.0f * 3.14159265f / 180.0f);
    const float d = 150.0f;
    const float near = 100.0f;
    const float far = 250.0f;
    SRRenderer renderer;
    renderer.setProjectionMatrix(frustum(slope, near, far).data());
    SRKernel* list[] = {&grid};
    renderer.setKernels(list, 1);
    renderer.setModelViewMatrix(shifted(-c[0], -c[1], -c[2] - d).data());
    const int w = 128;
    renderer.setViewport(std::array<int, 4>{0, 0, w, w}.data());
    renderer.setThreadCount(3);
    renderer.setPackets(true);
    ASSERT_TRUE(renderer.render());
    const unsigned char* colour = renderer.colorBuffer();
    const float* depth = renderer.depthBuffer();
    const float a = far * near / (near - far);
    const float b = far / (far - near);
    int covered = 0;
    float worst = 0.0f;
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i) {
            const std::size_t p = std::size_t(j) * w + i;
            if (colour[4 * p + 3] != 255)
                continue;
            ++covered;
            // Ray (x, y, -1) against the sphere at (0, 0, -d): t^2 |v|^2 - 2 t d + d^2 - r0^2 = 0.
            const float x = pixelSlope(i, w, slope);
            const float y = pixelSlope(j, w, slope);
            const float vv = x * x + y * y + 1.0f;
            const float disc = d * d - vv * (d * d - r0 * r0);
            // Away from the rim, where the depth is steep.
            if (disc < 0.2f * r0 * r0 * vv)
                continue;
            const float t = (d - std::sqrt(disc)) / vv;
            const float measured = a / (depth[p] - b);
            worst = std::max(worst, std::abs(measured - t) * std::sqrt(vv));
        }
    const float rho = 0.5f * float(w) * (r0 / std::sqrt(d * d - r0 * r0)) / slope;
    const float area = 3.14159265f * rho * rho;
    EXPECT_NEAR(float(covered), area, 0.02f * area);
    EXPECT_LT(worst, 0.05f) << "largest depth error in voxels";

    // The voxel kernel of the same ball voxelised (a voxel is solid when its
    // centre lies inside) covers pi rho^2 within 3 %. Seen from d = 150 the
    // side faces of the rim voxels add 3.5 %, so the camera backs off to
    // 300 (on 256 pixels, for the same rim resolution): a march in steps of
    // 0.02 voxel along every pixel's ray (numpy) finds 7537 pixels there,
    // 2.0 % above pi rho^2.
    std::vector<int> labels;
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = float(x) + 0.5f - c[0];
                const float dy = float(y) + 0.5f - c[1];
                const float dz = float(z) + 0.5f - c[2];
                labels.push_back(dx * dx + dy * dy + dz * dz < r0 * r0 ? 1 : 0);
            }
    const std::vector<std::uint32_t> words = pack4(labels);
    const std::vector<float> table = grayTable(16);
    SRBitField voxels;
    voxels.setThreadCount(3);
    ASSERT_TRUE(voxels.setData(n, n, n, words.data(), 4));
    voxels.setIndexedColors(true);
    voxels.setColorTable(table.data(), 16);
    SRKernel* voxelList[] = {&voxels};
    renderer.setKernels(voxelList, 1);
    const float farD = 300.0f;
    const int farW = 256;
    renderer.setProjectionMatrix(frustum(slope, 200.0f, 400.0f).data());
    renderer.setModelViewMatrix(shifted(-c[0], -c[1], -c[2] - farD).data());
    renderer.setViewport(std::array<int, 4>{0, 0, farW, farW}.data());
    ASSERT_TRUE(renderer.render());
    int voxelCovered = 0;
    for (int p = 0; p < farW * farW; ++p)
        voxelCovered += renderer.colorBuffer()[4 * p + 3] == 255;
    const float farRho = 0.5f * float(farW) * (r0 / std::sqrt(farD * farD - r0 * r0)) / slope;
    const float farArea = 3.14159265f * farRho * farRho;
    EXPECT_NEAR(float(voxelCovered), farArea, 0.03f * farArea);
    EXPECT_NEAR(voxelCovered, 7537, 8) << "pixels of the marched voxels";
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A perspective view of a grid of random node values, drawn with and
// without 2x2 packets, on an even and an odd viewport.
TEST(SRRendererTest, PacketsDrawTheSingleRayPicture)
{
    const int n = 12;
    std::vector<std::uint16_t> nodes;
    std::uint32_t state = 7;
    for (int i = 0; i < (n + 1) * (n + 1) * (n + 1); ++i) {
        state = state * 1664525u + 1013904223u;
        nodes.push_back(std::uint16_t(state >> 16));
    }
    SRRectilinearGrid grid(n, n, n);
    ASSERT_TRUE(grid.setIsoData(nodes.data(), 16, 2));
    grid.setIsovalue(50000.0f);
    const std::vector<float> table = grayTable(8);
    grid.setColorData(nodes.data(), 16, 2);
    grid.setColorTable(table.data(), 8);
    // The scalar field of the same points: its 2x2 packets take the scalar
    // kernel's four-ray iso-surface walk.
    SRScalarsField field(n + 1, n + 1, n + 1);
    ASSERT_TRUE(field.setData(16, nodes.data()));
    field.setIsovalue(50000.0f);
    ASSERT_TRUE(field.setColorData(16, nodes.data()));
    field.setColorTable(table.data(), 8);
    SRKernel* kernel = &grid;
    auto draw = [&](bool packets, int w, int h) {
        SRRenderer renderer;
        // glFrustum(-1, 1, -1, 1, 1, 100) looking down -z at the grid.
        const float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -101.0f / 99.0f, -1, 0, 0, -200.0f / 99.0f, 0};
        const float modelView[16] = {1, 0, 0, 0, 0, 0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, -6.1f, -4.0f, -25.0f, 1};
        renderer.setProjectionMatrix(projection);
        renderer.setModelViewMatrix(modelView);
        renderer.setViewport(std::array<int, 4>{0, 0, w, h}.data());
        SRKernel* list[] = {kernel};
        renderer.setKernels(list, 1);
        renderer.setThreadCount(3);
        renderer.setPackets(packets);
        EXPECT_TRUE(renderer.render());
        const std::size_t size = std::size_t(w) * std::size_t(h);
        return std::make_pair(std::vector<unsigned char>(renderer.colorBuffer(), renderer.colorBuffer() + 4 * size),
                              std::vector<float>(renderer.depthBuffer(), renderer.depthBuffer() + size));
    };
    for (const auto& [w, h, k] : {std::tuple{64, 48, 0}, std::tuple{37, 23, 0}, std::tuple{64, 48, 1}, std::tuple{37, 23, 1}}) {
        SCOPED_TRACE(k ? "scalar field" : "rectilinear grid");
        kernel = k ? static_cast<SRKernel*>(&field) : &grid;
        const auto single = draw(false, w, h);
        const auto packed = draw(true, w, h);
        int covered = 0;
        for (std::size_t p = 0; p < single.second.size(); ++p) {
            ASSERT_EQ(single.first[4 * p + 3], packed.first[4 * p + 3]) << "pixel " << p;
            covered += single.first[4 * p + 3] == 255;
            EXPECT_NEAR(single.second[p], packed.second[p], 1e-6f * single.second[p]) << "pixel " << p;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(int(single.first[4 * p + c]), int(packed.first[4 * p + c]), 1) << "pixel " << p;
        }
        EXPECT_GT(covered, int(single.second.size() / 10));
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// A handle's settings reach the kernel it owns, and a given opacity
// distance survives a change of spacing.
TEST(SRRectilinearGridTest, SettingsReachTheKernel)
{
    SRRectilinearGrid grid(4, 4, 4);
    EXPECT_FLOAT_EQ(grid.kernel().opacityDistance, 0.1f * std::sqrt(48.0f));
    grid.setOpacityDistance(1.0f);
    grid.setSpacing(2.0f, 2.0f, 2.0f);
    EXPECT_FLOAT_EQ(grid.kernel().opacityDistance, 1.0f);
    EXPECT_FLOAT_EQ(grid.kernel().bounds[3], 8.0f);
    grid.setThreadCount(3);
    EXPECT_EQ(grid.kernel().threadCount, 3);
    // A count below 1 leaves the one set before.
    for (int bad : {0, -2}) {
        grid.setThreadCount(bad);
        EXPECT_EQ(grid.threadCount(), 3) << bad;
        EXPECT_EQ(grid.kernel().threadCount, 3) << bad;
    }
    const std::vector<float> table = grayTable(4);
    grid.setColorTable(table.data(), 4);
    EXPECT_EQ(grid.kernel().colorCount, 4);
    EXPECT_NE(grid.kernel().preintegrationTable, nullptr);
    grid.setClipBox(1.0f, -5.0f, 2.0f, 6.0f, 3.0f, 50.0f);
    const float clipped[6] = {1, 0, 2, 6, 3, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(grid.kernel().clippedBounds[i], clipped[i]) << i;
    // The box as one array of lower x, y, z and upper x, y, z.
    const float box[6] = {-1.0f, 2.0f, 0.5f, 7.0f, 9.0f, 4.0f};
    grid.setClipBox(box);
    const float boxed[6] = {0, 2, 0.5f, 7, 8, 4};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(grid.kernel().clippedBounds[i], boxed[i]) << i;
    grid.setColorTable(nullptr, 0);
    EXPECT_EQ(grid.kernel().preintegrationTable, nullptr);
}

}  // namespace
}  // namespace tessaro
