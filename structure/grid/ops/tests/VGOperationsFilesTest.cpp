/*
 * Checks the operations that combine a grid in memory with a structure read from a file: adding,
 * attaching and subtracting. Each test first writes a small structure to the test directory, then
 * applies the operation to a grid and compares voxels with values known from both sources.
 * Offsets, changed extents and refused calls are covered, the last with the demand that the grid
 * stays as it was.
 */
#include "structure/grid/ops/VGOperations.h"

#include "structure/files/VolumeFile.h"
#include "structure/grid/ops/tests/GridTestSupport.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::randomVG;
using testing::voxelBytes;

// Writes the grid to the test directory and returns its path. The check is an EXPECT because a
// fatal ASSERT cannot be used in a function that returns a value.
QString stored(const VG& g, const char* name)
{
    const QString path = QString::fromStdString((testing::testDir() / name).string());
    EXPECT_TRUE(VolumeFile::create(path)->writeStructure(g, 1e-6));
    return path;
}

VG filled(int nx, int ny, int nz, int id)
{
    VG g;
    g.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g.set(x, y, z, static_cast<unsigned char>(id));
    return g;
}

TEST(VGOperationsFilesTest, AddFileOrsIdsOrMarksOverlaps)
{
    const QString ones = stored(filled(3, 2, 2, 1), "ones.tst");
    VGOperations ops(true);
    VG g = filled(3, 2, 2, 2);
    g.set(0, 0, 0, 0);
    ASSERT_TRUE(ops.addFile(&g, ones));
    // The IDs are combined bitwise: 2 | 1 = 3.
    EXPECT_EQ(g.get(1, 1, 1), 3);
    EXPECT_EQ(g.get(0, 0, 0), 1);  // a pore target takes the file's ID
    // Of the 3 * 2 * 2 = 12 voxels, all but the former pore hold both bits.
    EXPECT_EQ(g.voxelCount(3), 11u);

    VG h = filled(3, 2, 2, 2);
    h.set(0, 0, 0, 0);
    // With marking on, a voxel that is solid in both grids becomes 5 instead of 2 | 1; where only
    // the file is solid, its own ID is kept.
    ASSERT_TRUE(ops.addFile(&h, ones, 0, 0, 0, true, 5));
    EXPECT_EQ(h.get(1, 1, 1), 5);
    EXPECT_EQ(h.get(0, 0, 0), 1);
}

TEST(VGOperationsFilesTest, AddFileAtAnOffsetEnlargesTheGrid)
{
    const VG file = randomVG(4, 3, 2, 15, 7);
    const QString path = stored(file, "file.tst");
    VGOperations ops(false);

    // A negative offset shifts the old structure: the file lies at x = 0.
    VG g;
    g.resize(4, 3, 2);
    g.set(3, 2, 1, 6);
    ASSERT_TRUE(ops.addFile(&g, path, -2, 0, 0, false, 0));
    // The union spans x from -2 to 3, which makes 6 voxels, and the old voxel at x = 3 moves to 5.
    ASSERT_EQ(g.nx(), 6);
    ASSERT_EQ(g.ny(), 3);
    EXPECT_EQ(g.get(5, 2, 1), 6);
    EXPECT_EQ(g.get(0, 1, 1), file.get(0, 1, 1));
    // New x = 3 was x = 1 in the old grid, a pore, so the file's value shows unchanged.
    EXPECT_EQ(g.get(3, 2, 1), file.get(3, 2, 1));

    VG small;
    small.resize(2, 2, 2);
    ASSERT_TRUE(ops.addFile(&small, path, 1, 2, 3, false, 0));
    // The extents grow to offset plus file size: 1 + 4, 2 + 3 and 3 + 2 are all 5.
    ASSERT_EQ(small.nx(), 5);
    ASSERT_EQ(small.ny(), 5);
    ASSERT_EQ(small.nz(), 5);
    EXPECT_EQ(small.get(4, 4, 4), file.get(3, 2, 1));
    EXPECT_EQ(small.get(1, 2, 3), file.get(0, 0, 0));
}

TEST(VGOperationsFilesTest, AttachFilePutsTheFileBeforeOrAfterTheGrid)
{
    const VG file = randomVG(3, 4, 2, 15, 1);
    const VG base = randomVG(3, 4, 5, 15, 2);
    const QString path = stored(file, "slab.tst");
    VGOperations ops(true);

    VG after(base);
    ASSERT_TRUE(ops.attachFile(&after, 'z', true, path));
    ASSERT_EQ(after.nz(), 7);
    VG before(base);
    ASSERT_TRUE(ops.attachFile(&before, 'z', false, path));
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 3; ++x) {
                ASSERT_EQ(after.get(x, y, z), z < 5 ? base.get(x, y, z) : file.get(x, y, z - 5));
                ASSERT_EQ(before.get(x, y, z), z < 2 ? file.get(x, y, z) : base.get(x, y, z - 2));
            }
    // An index of -1 counts the voxels of all IDs but 0.
    EXPECT_EQ(after.voxelCount(-1), base.voxelCount(-1) + file.voxelCount(-1));

    VG wrong(base);
    EXPECT_FALSE(ops.attachFile(&wrong, 'Z', true, path));  // lower case only
    EXPECT_FALSE(ops.attachFile(&wrong, 'x', true, path));  // nz differs
    // Both refusals must come before any change, so extents and content are compared.
    EXPECT_EQ(wrong.nz(), 5);
    EXPECT_EQ(wrong.dataHash(), base.dataHash());
}

TEST(VGOperationsFilesTest, SubtractFileClearsTheFilesIdBits)
{
    VG holes;
    holes.resize(3, 3, 3);
    holes.set(0, 0, 0, 1);
    holes.set(2, 2, 2, 1);
    const QString path = stored(holes, "holes.tst");
    VGOperations ops(true);

    VG g = filled(3, 3, 3, 3);
    ASSERT_TRUE(ops.subtractFile(&g, path));
    // Only the file's bits are cleared: 3 without bit 1 leaves 2.
    EXPECT_EQ(g.get(0, 0, 0), 2);
    EXPECT_EQ(g.get(2, 2, 2), 2);
    EXPECT_EQ(g.voxelCount(3), 25u);

    // Offset (-1, -1, -1): the file's voxel (2, 2, 2) lands on (1, 1, 1), its
    // voxel (0, 0, 0) is cut away. At (2, 2, 2) only (0, 0, 0) lies inside.
    VG shifted = filled(3, 3, 3, 1);
    ASSERT_TRUE(ops.subtractFile(&shifted, path, -1, -1, -1));
    EXPECT_EQ(shifted.get(1, 1, 1), 0);
    EXPECT_EQ(shifted.voxelCount(0), 1u);
    VG outside = filled(3, 3, 3, 1);
    ASSERT_TRUE(ops.subtractFile(&outside, path, 2, 2, 2));
    EXPECT_EQ(outside.get(2, 2, 2), 0);
    EXPECT_EQ(outside.voxelCount(0), 1u);
}

TEST(VGOperationsFilesTest, UnreadableFileLeavesTheGridUnchanged)
{
    const VG base = randomVG(3, 3, 3, 15, 4);
    testing::writeFile(testing::testDir() / "broken.tst", "tst1 not a structure");
    const QString missing = QString::fromStdString((testing::testDir() / "missing.tst").string());
    const QString broken = QString::fromStdString((testing::testDir() / "broken.tst").string());
    VGOperations ops(true);
    for (const QString& name : {missing, broken}) {
        VG g(base);
        EXPECT_FALSE(ops.addFile(&g, name));
        EXPECT_FALSE(ops.attachFile(&g, 'z', true, name));
        EXPECT_FALSE(ops.subtractFile(&g, name));
        // One grid goes through all three refused calls, so a change by any of them shows here.
        EXPECT_EQ(voxelBytes(g), voxelBytes(base));
    }
}

}  // namespace
}  // namespace tessaro
