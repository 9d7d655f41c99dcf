#include "generators/randomstructure/TadCreateMaterials.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TadCreateMaterials, MaterialIDModeListsPoreGeneratorsAndORsOverlaps)
{
    const auto s = setUpMaterialIDs({1, 2}, {false, false}, 0, false);
    EXPECT_EQ(s.ids, (std::vector<std::int32_t>{0, 1, 2}));
    ASSERT_EQ(s.materials.size(), 3u);
    EXPECT_EQ(s.materials[0].materialType, 0);
    EXPECT_EQ(s.materials[1].materialType, 1);
    EXPECT_EQ(s.materials[1].solidName, "Manual");
    EXPECT_EQ(s.materials[2].fluidName, "Undefined");
    EXPECT_EQ(s.overlapMode, 0);
    EXPECT_EQ(s.overlapMaterialID, 15);
    EXPECT_EQ(s.hollowMaterialID, 0);
    EXPECT_FALSE(s.hollow);
    EXPECT_FALSE(s.matrixIDFlag);
    EXPECT_TRUE(s.warning.isEmpty());
    // ORed IDs of generators 1 and 2 give 3 on their overlap.
    EXPECT_EQ(s.ids[1] | s.ids[2], 3);
}

TEST(TadCreateMaterials, MatrixIDOtherThanZeroIsAddedAndWarned)
{
    const auto s = setUpMaterialIDs({1}, {true}, 1, true);
    // Kept structure: no pore entry of its own.
    EXPECT_EQ(s.ids, (std::vector<std::int32_t>{1, 1}));
    EXPECT_TRUE(s.hollow);
    EXPECT_TRUE(s.matrixIDFlag);
    EXPECT_EQ(s.hollowMaterialID, 1);
    EXPECT_EQ(s.warning,
              "In this Tessaro version the matrix material ID in a tad-file is always 0.\nThis is not compatible with "
              "your parameters!\n\nTherefore, no analytic data will be availabe after structure creation.");
}

TEST(TadCreateMaterials, SwappingMatrixIDTurnsObjectsIntoPore)
{
    VG grid;
    grid.resize(3, 2, 2);
    grid.set(0, 0, 0, 1);  // an object of the generator with ID 1
    grid.set(1, 1, 1, 2);  // another ID stays
    swapMatrixMaterialID(grid, 1);
    EXPECT_EQ(grid.get(0, 0, 0), 0);
    EXPECT_EQ(grid.get(1, 1, 1), 2);
    int ones = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                ones += grid.get(x, y, z) == 1;
    EXPECT_EQ(ones, 10);
    VG unchanged;
    unchanged.resize(2, 1, 1);
    swapMatrixMaterialID(unchanged, 0);
    EXPECT_EQ(unchanged.get(0, 0, 0), 0);
}

} // namespace
} // namespace tessaro
