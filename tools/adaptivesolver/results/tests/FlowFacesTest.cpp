#include "tools/adaptivesolver/results/FlowFaces.h"

#include "tools/adaptivesolver/setup/Conversions.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

// A 3 x 2 x 2 block grid off the origin: the end layers along each axis,
// as block numbers x fastest, with one slot per block.
TEST(FlowFacesTest, InletAndOutletLayersOfTheBlockGrid)
{
    const Box grid = fromString<Box>("(1,0,2)(4,2,4)");
    struct Case {
        std::uint64_t axis;
        std::vector<std::uint64_t> inlet;
        std::vector<std::uint64_t> outlet;
    };
    const Case cases[] = {
        {0, {0, 3, 6, 9}, {2, 5, 8, 11}},
        {1, {0, 1, 2, 6, 7, 8}, {3, 4, 5, 9, 10, 11}},
        {2, {0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        const FlowFaces faces(grid, c.axis);
        EXPECT_EQ(faces.inletBlocks, c.inlet) << c.axis;
        EXPECT_EQ(faces.outletBlocks, c.outlet) << c.axis;
        EXPECT_EQ(faces.inletValues.size(), c.inlet.size());
        EXPECT_EQ(faces.outletValues.size(), c.outlet.size());
        EXPECT_EQ(faces.blockValues.size(), 12u);
    }
    // One layer along the axis: inlet and outlet are the same blocks.
    const FlowFaces thin(fromString<Box>("(0,0,0)(1,2,1)"), 0);
    EXPECT_EQ(thin.inletBlocks, thin.outletBlocks);
}

}  // namespace
}  // namespace tessaro::Ramix
