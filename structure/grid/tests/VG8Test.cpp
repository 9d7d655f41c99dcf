/*
 * Checks the two converting constructors of VG8, from a 16-bit grid and from the packed structure
 * grid VG. Both must keep each value at its coordinates, though the source layouts differ.
 */
#include "structure/grid/VG8.h"

#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

TEST(VG8Test, TakesTheLowByteOfSixteenBitValues)
{
    VG16 wide(2, 2, 1);
    wide.set(0, 0, 0, 0x1234);
    wide.set(1, 1, 0, 0x00FF);
    // The low byte is zero, so this nonzero value narrows to 0.
    wide.set(0, 1, 0, 0xAB00);
    const VG8 narrow(wide);
    ASSERT_EQ(narrow.size(), 4);
    EXPECT_EQ(narrow.get(0, 0, 0), 0x34);
    EXPECT_EQ(narrow.get(1, 1, 0), 0xFF);
    EXPECT_EQ(narrow.get(0, 1, 0), 0x00);
}

TEST(VG8Test, CopiesTheMaterialIdsOfAStructureGrid)
{
    VG structure;
    structure.resize(3, 2, 2);
    structure.set(1, 0, 0, 5);
    structure.set(2, 1, 1, 15);
    const VG8 bytes(structure);
    ASSERT_EQ(bytes.nx(), 3);
    ASSERT_EQ(bytes.nz(), 2);
    EXPECT_EQ(bytes.data()[1], 5);
    // VG8 has no row padding: (2, 1, 1) is byte (1 * 2 + 1) * 3 + 2 = 11, whereas VG packs and
    // pads its rows.
    EXPECT_EQ(bytes.data()[bytes.index(2, 1, 1)], 15);
    EXPECT_EQ(bytes.get(0, 0, 0), 0);
}

}  // namespace
}  // namespace tessaro
