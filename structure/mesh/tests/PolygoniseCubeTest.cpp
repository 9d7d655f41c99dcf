#include "structure/mesh/PolygoniseCube.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaro {
namespace {

const float kUnitCube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

std::vector<int> row(int index)
{
    std::vector<int> edges;
    for (const signed char* r = cubeTriangleRow(index); *r != -1; ++r)
        edges.push_back(*r);
    return edges;
}

TEST(PolygoniseCubeTest, TablesStartAsThePublishedOnes)
{
    EXPECT_EQ(cubeEdgeMask(0), 0x0);
    EXPECT_EQ(cubeEdgeMask(1), 0x109);
    EXPECT_EQ(cubeEdgeMask(2), 0x203);
    EXPECT_EQ(cubeEdgeMask(3), 0x30a);
    EXPECT_EQ(row(1), (std::vector<int>{0, 8, 3}));
    EXPECT_EQ(row(2), (std::vector<int>{0, 1, 9}));
    EXPECT_TRUE(row(0).empty());
    EXPECT_TRUE(row(255).empty());
    for (int index = 0; index < 256; ++index) {
        EXPECT_EQ(cubeEdgeMask(index), cubeEdgeMask(255 - index)) << index;
        EXPECT_LE(row(index).size(), 15u) << index;
    }
}

// Corner 0 above the iso-value: one triangle around it, facing corner 0;
// orient reverses it.
TEST(PolygoniseCubeTest, TriangleFacesTheCornersAboveTheIsoValueUnlessOriented)
{
    const double values[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    CubeTriangle out[5];
    for (bool orient : {false, true}) {
        ASSERT_EQ(polygoniseCube(orient, values, kUnitCube, 0.5, out), 1);
        const float* a = out[0].p[0];
        const float* b = out[0].p[1];
        const float* c = out[0].p[2];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const float towardsCorner0 = -(n[0] + n[1] + n[2]);
        EXPECT_EQ(towardsCorner0 > 0, !orient);
        for (const float* p : {a, b, c})
            EXPECT_FLOAT_EQ(p[0] + p[1] + p[2], 0.5f);
    }
}

TEST(PolygoniseCubeTest, EdgeVertexRules)
{
    struct Case
    {
        double first, second, iso;
        float x;
    } cases[] = {
        {1.0, 0.0, 0.25, 0.75f},          // interpolated
        {0.5 + 5e-6, 0.0, 0.5, 0.0f},     // iso at the first value
        {1.0, 0.5 - 5e-6, 0.5, 1.0f},     // iso at the second value
    };
    for (const Case& c : cases) {
        // Only corner 0 differs from the others, so edge 0 runs from corner 0 to 1.
        double values[8] = {c.first, c.second, c.second, c.second, c.second, c.second, c.second, c.second};
        CubeTriangle out[5];
        ASSERT_EQ(polygoniseCube(false, values, kUnitCube, c.iso, out), 1);
        // Row 0, 8, 3: the first vertex lies on edge 0.
        EXPECT_FLOAT_EQ(out[0].p[0][0], c.x) << c.first << " " << c.second << " " << c.iso;
    }
}

}  // namespace
}  // namespace tessaro
