#include "tools/adaptivesolver/results/InterpolationTable.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using Block = std::array<double, 4>;

std::size_t positionOf(int x, int y, int z)
{
    const auto& table = relativePositionTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].x == x && table[i].y == y && table[i].z == z) {
            return i;
        }
    }
    ADD_FAILURE() << "no position " << x << " " << y << " " << z;
    return 0;
}

TEST(InterpolationTableTest, EntriesOfTheFaceCasesAndPositions)
{
    const auto plain = makeInterpolationTable(false);
    const auto brinkman = makeInterpolationTable(true);
    struct Case {
        std::size_t faceCase;
        std::array<int, 3> offset;
        double weight;
        Block x, y, z;
    };
    const Block faces{1, 1, 0, 0};
    const Case cases[] = {
        {0, {0, 0, 0}, 1.0, faces, faces, faces},
        {0, {1, 0, 0}, 0.5, {0.75, 0.75, -0.25, -0.25}, {0.5, 0.5, 0, 0}, {0.5, 0.5, 0, 0}},
        {1, {-1, 0, 0}, 1.0, faces, faces, faces},
        {2, {-1, 0, 0}, 1.0, faces, faces, faces},
        {0, {-2, 0, 0}, 1.0, {1, 0.5, 0, 0.5}, faces, faces},
        {0, {0, 2, 0}, 1.0, faces, {0.5, 1, 0.5, 0}, faces},
        // Half steps on two axes halve the weight twice and cross each other.
        {5, {1, -1, 2}, 0.25, {0.375, 0.375, -0.125, -0.125}, {0.375, 0.375, -0.125, -0.125}, {0.25, 0.25, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::size_t p = positionOf(c.offset[0], c.offset[1], c.offset[2]);
        const InterpolationEntry& e = plain->at(c.faceCase, p);
        EXPECT_EQ(e.weight, c.weight) << c.faceCase << " " << p;
        EXPECT_EQ(e.weight2, 0.0);
        EXPECT_EQ(e.xBlock, c.x) << c.faceCase << " " << p;
        EXPECT_EQ(e.yBlock, c.y) << c.faceCase << " " << p;
        EXPECT_EQ(e.zBlock, c.z) << c.faceCase << " " << p;
        EXPECT_EQ(brinkman->at(c.faceCase, p).weight2, c.weight);
    }
    // Only whether a case has a component counts, not its sign.
    for (std::size_t p = 0; p < InterpolationTable::kPositions; ++p) {
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const InterpolationEntry& low = plain->at(1 + 2 * axis, p);
            const InterpolationEntry& high = plain->at(2 + 2 * axis, p);
            EXPECT_EQ(low.weight, high.weight);
            EXPECT_EQ(low.xBlock, high.xBlock);
            EXPECT_EQ(low.yBlock, high.yBlock);
            EXPECT_EQ(low.zBlock, high.zBlock);
        }
    }
}

TEST(InterpolationTableTest, NeighbourWeightsAreTheSharesTowardEachDirection)
{
    NeighbourWeightTable table;
    buildNeighbourWeights(table);
    const NeighbourWeight& px = table[neighbourIndex({1, 0, 0, 0})];
    EXPECT_EQ(px.xPair, (std::array<double, 2>{0.0, 1.0}));
    EXPECT_EQ(px.yPair, (std::array<double, 2>{0.5, 0.5}));
    EXPECT_EQ(px.zPair, (std::array<double, 2>{0.5, 0.5}));
    EXPECT_EQ(px.weight, 0.5);
    const NeighbourWeight& own = table[0];
    EXPECT_EQ(own.xPair, (std::array<double, 2>{1.0, 1.0}));
    EXPECT_EQ(own.weight, 1.0);
    const NeighbourWeight& corner = table[neighbourIndex({-1, 1, -1, 0})];
    EXPECT_EQ(corner.xPair, (std::array<double, 2>{0.25, 0.0}));
    EXPECT_EQ(corner.yPair, (std::array<double, 2>{0.0, 0.25}));
    EXPECT_EQ(corner.weight, 0.125);
    // The weights of the 27 places are (1 + 0.5 + 0.5)^3.
    double sum = 0.0;
    for (const NeighbourWeight& w : table) {
        sum += w.weight;
    }
    EXPECT_EQ(sum, 8.0);
}

TEST(InterpolationTableTest, CornersOfCellEdgesOnTwoDomainFaces)
{
    const Box domain = fromString<Box>("(0,0,0)(8,8,8)");
    struct Case {
        const char* cell;
        std::uint16_t before;
        std::uint16_t after;
    };
    const Case cases[] = {
        // The edge of -x and -y: corners 0 and 4 (low x, low y).
        {"(0,0,2)(2,2,4)", 0, 2u << 0 | 2u << 8},
        // A corner already marked 1 keeps it.
        {"(0,0,2)(2,2,4)", 1u << 8, 2u << 0 | 1u << 8},
        // One domain face only: no edge.
        {"(0,2,2)(2,4,4)", 0, 0},
        // The cell in the corner (+x, +y, +z): the three edges there.
        {"(6,6,6)(8,8,8)", 0, 2u << 6 | 2u << 10 | 2u << 12 | 2u << 14},
    };
    for (const Case& c : cases) {
        std::uint16_t corners = c.before;
        markDomainEdgeCorners(fromString<Box>(c.cell), domain, corners);
        EXPECT_EQ(corners, c.after) << c.cell;
    }
}

}  // namespace
}  // namespace tessaro::Ramix
