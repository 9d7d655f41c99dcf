/*
 * These tests check how a random structure gets its material table, either from plain IDs or from
 * a list of materials. In both cases the order of entries carries meaning: matrix or pore first
 * unless an existing structure is kept, then the generators in their given order. Two further
 * groups cover what may follow: exchanging the matrix ID with the pore in a finished grid, and
 * replacing solids that a lookup does not know. Each test builds its own inputs, so they can run
 * in any order.
 */
#include "generators/randomstructure/TadCreateMaterials.h"

#include "structure/grid/VG.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(TadCreateMaterials, MaterialIDModeListsPoreGeneratorsAndORsOverlaps)
{
    // Two generators with IDs 1 and 2, neither hollow, in a matrix with ID 0 and without a kept
    // structure. The pore goes in front, so generator i is found at index i + 1.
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
    // Cavities of hollow objects take the matrix ID, here 1, where the test above has 0.
    EXPECT_EQ(s.hollowMaterialID, 1);
    EXPECT_EQ(s.warning,
              "In this Tessaro version the matrix material ID in a tad-file is always 0.\nThis is not compatible with "
              "your parameters!\n\nTherefore, no analytic data will be availabe after structure creation.");
}

TEST(TadCreateMaterials, SwappingMatrixIDTurnsObjectsIntoPore)
{
    VG grid;
    // The test relies on resize leaving all 12 voxels at 0.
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
    // The swap works both ways: of 12 voxels one held 1 and became 0, one holds 2 and is left
    // alone, and the other 10 went from 0 to 1. A one-way replacement would count 11 or none.
    EXPECT_EQ(ones, 10);
    VG unchanged;
    unchanged.resize(2, 1, 1);
    // ID 0 is the pore already, so the swap has nothing to exchange.
    swapMatrixMaterialID(unchanged, 0);
    EXPECT_EQ(unchanged.get(0, 0, 0), 0);
}

// Builds a new value on each call; two calls with the same name compare equal, which the material
// list test uses to recognise the overlap entry.
ConstituentMaterial solid(const char* name)
{
    ConstituentMaterial m;
    m.makeSolid(QString::fromLatin1(name));
    return m;
}

TEST(TadCreateMaterials, MaterialListGetsPoreEntryOnlyForCavitiesInNonPoreMatrix)
{
    ConstituentMaterial air;
    air.makeFluid(QStringLiteral("Air"));
    ConstituentMaterial porous;
    porous.setManualPorous();
    struct Case {
        const char* what;
        ConstituentMaterial matrix;
        bool keep;
        bool hollow;
        std::size_t size;
    };
    // The second generator is hollow in all three cases, so only the matrix and the keep flag
    // vary. Sizes add up as 1 + 2 + 1 = 4 for the pore matrix, one more for the cavities in the
    // porous one, and 2 + 1 + 1 = 4 when the matrix entry drops out. In a pore matrix a cavity
    // needs no entry, as the matrix itself is pore.
    const Case cases[] = {
        {"pore matrix", air, false, false, 4},        // matrix, two generators, overlap
        {"porous matrix", porous, false, true, 5},    // and a pore entry for the cavities
        {"kept structure", porous, true, true, 4},    // no matrix entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = setUpMaterialList(c.matrix, {solid("Glass"), solid("Steel")}, {false, true}, solid("Glass"),
                                         c.matrix.materialType, c.keep);
        EXPECT_EQ(s.hollow, c.hollow);
        ASSERT_EQ(s.materials.size(), c.size);
        // Without a matrix entry the generators move up by one, so the first of them is at index
        // 0.
        EXPECT_EQ(s.materials[c.keep ? 0 : 1].solidName, "Glass");
        // The cavity entry is appended after the overlap material. The last entry is therefore a
        // pore for hollow results and the overlap solid otherwise.
        if (c.hollow)
            EXPECT_EQ(s.materials.back().materialType, 0);
        else
            EXPECT_EQ(s.materials.back(), solid("Glass"));
    }
    // The matrix's fluid fills every pore and porous entry.
    ConstituentMaterial water;
    water.makeFluid(QStringLiteral("Water"));
    // Entries are water, the porous generator and the glass overlap. The porous one takes over the
    // matrix fluid, while the solid at index 2 stays without any.
    const auto filled = setUpMaterialList(water, {porous}, {false}, solid("Glass"), 0, false);
    EXPECT_EQ(filled.materials[1].fluidName, "Water");
    EXPECT_EQ(filled.materials[1].hasFluid, 1);
    EXPECT_EQ(filled.materials[2].hasFluid, 0);
}

TEST(TadCreateMaterials, UnknownNamedSolidsBecomeManualWithOneWarning)
{
    std::vector<ConstituentMaterial> generators{solid("Glass"), solid("Unobtainium"), solid("Manual")};
    ConstituentMaterial matrix;
    matrix.makeFluid(QStringLiteral("Ether"));  // pore materials are not looked up
    ConstituentMaterial overlap = solid("Mithril");
    // Works in place on all three arguments. The lookup accepts only "Glass", yet the generator
    // already called "Manual" causes no message. The two remaining solids give one line each,
    // followed by a single closing line.
    const QString warning = replaceUnknownMaterials(generators, matrix, overlap,
                                                    [](const QString& name) { return name == "Glass"; });
    EXPECT_EQ(warning, "Object material 'Unobtainium was not found in the selected data-base.\n"
                       "Overlap material 'Mithril was not found in the selected data-base.\n"
                       "Set material(s) to 'Manual'.");
    EXPECT_EQ(generators[0].solidName, "Glass");
    EXPECT_EQ(generators[1].solidName, "Manual");
    EXPECT_EQ(generators[1].materialType, 1);
    EXPECT_EQ(matrix.fluidName, "Ether");
    EXPECT_EQ(overlap.solidName, "Manual");
    std::vector<ConstituentMaterial> known{solid("Glass")};
    // With a lookup that accepts every name nothing is replaced, so passing known[0] a second time
    // as the overlap material has no effect on the list.
    EXPECT_TRUE(replaceUnknownMaterials(known, matrix, known[0], [](const QString&) { return true; }).isEmpty());
}

} // namespace
} // namespace tessaro
