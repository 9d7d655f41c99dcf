/*
 * Checks VG, which packs 4-bit material IDs two to a byte and pads rows and planes: its layout,
 * voxel access, statistics, copies, hashes and log output. Voxels and counts are separate state:
 * set() and fillMaterial1() change only the bytes, and the counts catch up with
 * gatherStatistics(), while the edits named Counted update both. Tests of the counts therefore
 * fill a grid, gather, and compare with numbers from plain loops or a fresh recount. Material 0 is
 * pore, and -1 asks for all other materials together.
 */
#include "structure/grid/VG.h"

#include "core/TSUtilityLib/Logger.h"
#include "structure/grid/MurmurHash3.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tessaro {
namespace {

// Row and plane lengths are the expected ones in bytes, after padding.
struct LayoutCase {
    std::int64_t nx, ny, nz;
    std::int64_t rowBytes, planeBytes;
};

class VGLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Rows are padded first and planes are built from the padded rows. For nx = 130 a row is 65 bytes,
// 65 mod 64 = 1, so it grows to 73; two rows make 146, and 146 mod 64 = 18 leaves the plane as it
// is.
TEST_P(VGLayoutTest, PadsRowsAndPlanesWhoseLengthModulo64IsBelow8)
{
    const LayoutCase& c = GetParam();
    VG g;
    g.resize(c.nx, c.ny, c.nz);
    // Strides are counted in voxels, two per byte, hence the factor.
    EXPECT_EQ(g.rowStride(), 2 * c.rowBytes);
    EXPECT_EQ(g.planeStride(), 2 * c.planeBytes);
    // Without any voxels the strides still carry their 8 pad bytes, but the total is 8 * 0 = 0.
    EXPECT_EQ(g.byteCount(), c.planeBytes * c.nz);
    EXPECT_EQ(g.size(), c.nx * c.ny * c.nz);
}

INSTANTIATE_TEST_SUITE_P(Extents, VGLayoutTest,
    ::testing::Values(LayoutCase{1, 1, 1, 9, 9},        // 1 byte + 8
                      LayoutCase{10, 1, 1, 13, 13},     // 5 + 8
                      LayoutCase{100, 3, 2, 50, 150},   // 50 has bit 4 set: unchanged
                      LayoutCase{128, 1, 1, 72, 72},    // 64 + 8; 72 has bit 3 set
                      LayoutCase{128, 8, 1, 72, 584},   // 576 + 8
                      LayoutCase{130, 2, 3, 73, 146},   // 65 + 8
                      LayoutCase{1, 4, 2, 9, 36},
                      LayoutCase{0, 0, 0, 8, 8}));      // no bytes at all

TEST(VGTest, PacksTwoVoxelsPerByteEvenXInTheLowHalf)
{
    VG g;
    g.resize(4, 2, 2);
    g.set(3, 0, 0, 5);
    g.set(2, 0, 0, 7);
    // Byte 1 holds x = 2 in its low half and x = 3 in its high half: 7 + 5 * 16 = 0x57.
    EXPECT_EQ(g.data()[1], 0x57);
    EXPECT_EQ(g.get(2, 0, 0), 7);
    EXPECT_EQ(g.get(3, 0, 0), 5);

    // With nx = 1 the voxel (0, y, z) is the low half of byte 9y + z * planeBytes.
    VG column;
    column.resize(1, 4, 2);
    column.set(0, 2, 1, 9);
    EXPECT_EQ(column.data()[9 * 2 + 36 * 1], 0x09);
    EXPECT_EQ(column.get(0, 2, 1), 9);
}

TEST(VGTest, SetNeverReachesTheNeighbouringVoxelOfItsByte)
{
    VG g;
    g.resize(2, 1, 1);
    g.set(0, 0, 0, 3);
    g.set(1, 0, 0, 4);
    // The surplus high bits of 0xF7 and 0x2A must be dropped, or the first would spill into x = 1.
    // The old value must also be replaced, not merged: 4 | 10 would give 14 instead of 10.
    g.set(0, 0, 0, 0xF7);
    g.set(1, 0, 0, 0x2A);
    EXPECT_EQ(g.get(0, 0, 0), 7);
    EXPECT_EQ(g.get(1, 0, 0), 10);
    EXPECT_EQ(g.data()[0], 0xA7);
}

// Material of voxel (x, y, z) in the pattern grids below.
int patternMaterial(int x, int y, int z) { return (x + 2 * y + 3 * z) % 16; }

VG patternGrid(int nx, int ny, int nz)
{
    VG g;
    g.resize(nx, ny, nz);
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                g.set(x, y, z, static_cast<unsigned char>(patternMaterial(x, y, z)));
    return g;
}

TEST(VGTest, GatheredStatisticsCountEveryMaterialPerSlice)
{
    // All three extents are odd and differ, so the last byte of a row holds a single voxel and
    // swapped axes cannot go unnoticed.
    const int nx = 37, ny = 23, nz = 19;
    VG g = patternGrid(nx, ny, nz);
    // Reading the pattern back first separates a storage error from a counting error.
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x)
                ASSERT_EQ(g.get(x, y, z), patternMaterial(x, y, z));
    g.gatherStatistics();

    std::vector<std::array<std::uint64_t, 16>> xs(nx), ys(ny), zs(nz);
    std::array<std::uint64_t, 16> total{};
    for (int z = 0; z < nz; ++z)
        for (int y = 0; y < ny; ++y)
            for (int x = 0; x < nx; ++x) {
                const int m = patternMaterial(x, y, z);
                ++xs[x][m];
                ++ys[y][m];
                ++zs[z][m];
                ++total[m];
            }
    std::uint64_t solid = 0;
    for (int m = 0; m < 16; ++m) {
        for (int i = 0; i < nx; ++i)
            ASSERT_EQ(g.sliceCount('X', i, m), xs[i][m]) << "x " << i << " m " << m;
        for (int j = 0; j < ny; ++j)
            ASSERT_EQ(g.sliceCount('Y', j, m), ys[j][m]) << "y " << j << " m " << m;
        for (int k = 0; k < nz; ++k)
            ASSERT_EQ(g.sliceCount('Z', k, m), zs[k][m]) << "z " << k << " m " << m;
        EXPECT_EQ(g.voxelCount(m), total[m]);
        if (m > 0)
            solid += total[m];
    }
    // The total for -1 leaves out material 0, as the sum above does.
    EXPECT_EQ(g.voxelCount(-1), solid);
    EXPECT_EQ(g.sliceCount('Z', 4, -1), std::uint64_t(nx * ny) - zs[4][0]);
}

TEST(VGTest, CountedEditsKeepTheSliceStatisticsOfAFreshRecount)
{
    const int nx = 7, ny = 5, nz = 4;
    VG g = patternGrid(nx, ny, nz);
    g.gatherStatistics();
    // The pattern has 3 + 4 + 3 = 10 here, so the first call moves one voxel from material 10 to 9
    // in its x, y and z slice.
    g.setVoxelCounted(3, 2, 1, 9);
    g.setVoxelCounted(3, 2, 1, 9);  // the same ID again moves nothing
    g.orVoxelCounted(0, 0, 0, 2);
    // 0x16 is cut to 6, and the voxel already holds 23 % 16 = 7, so the OR leaves it at 7 and no
    // count may move.
    g.orVoxelCounted(6, 4, 3, 0x16);  // only the low four bits reach the grid
    // 15 without its lowest bit is 14; the next call clears all four bits of 13 and makes the
    // voxel pore.
    g.clearVoxelBitsCounted(1, 4, 2, 1);
    g.clearVoxelBitsCounted(5, 1, 2, 0xF);
    EXPECT_EQ(g.get(3, 2, 1), 9);
    EXPECT_EQ(g.get(0, 0, 0), patternMaterial(0, 0, 0) | 2);
    EXPECT_EQ(g.get(6, 4, 3), patternMaterial(6, 4, 3) | 6);
    EXPECT_EQ(g.get(1, 4, 2), patternMaterial(1, 4, 2) & ~1);
    EXPECT_EQ(g.get(5, 1, 2), 0);

    // The copy takes the edited voxels and counts them from scratch, which gives the reference for
    // the counts kept up by the edits.
    VG recount(g);
    recount.gatherStatistics();
    for (int m = 0; m < 16; ++m) {
        for (int i = 0; i < nx; ++i)
            ASSERT_EQ(g.sliceCount('X', i, m), recount.sliceCount('X', i, m)) << "x " << i << " m " << m;
        for (int j = 0; j < ny; ++j)
            ASSERT_EQ(g.sliceCount('Y', j, m), recount.sliceCount('Y', j, m)) << "y " << j << " m " << m;
        for (int k = 0; k < nz; ++k)
            ASSERT_EQ(g.sliceCount('Z', k, m), recount.sliceCount('Z', k, m)) << "z " << k << " m " << m;
    }

    // The plain bit clearing leaves the counts behind the voxels.
    const int before = g.get(2, 3, 0);
    // The voxel has to be solid, or clearing it would change nothing and the check below would
    // prove nothing.
    ASSERT_NE(before, 0);
    const std::uint64_t counted = g.sliceCount('Z', 0, before);
    g.clearVoxelBits(2, 3, 0, 0xF);
    EXPECT_EQ(g.get(2, 3, 0), 0);
    EXPECT_EQ(g.sliceCount('Z', 0, before), counted);
}

TEST(VGTest, ResizeAndClearGiveAnAllPoreGridWithMatchingCounts)
{
    VG g = patternGrid(5, 4, 3);
    g.gatherStatistics();
    g.clear();
    EXPECT_EQ(g.get(1, 0, 0), 0);
    EXPECT_EQ(g.voxelCount(0), 60u);
    EXPECT_EQ(g.voxelCount(-1), 0u);
    // Every voxel is pore now, so a slice count is the slice area: 4 * 3 for X, 5 * 3 for Y, 5 * 4
    // for Z.
    EXPECT_EQ(g.sliceCount('X', 2, 0), 12u);
    EXPECT_EQ(g.sliceCount('Y', 1, 0), 15u);
    EXPECT_EQ(g.sliceCount('Z', 0, 0), 20u);

    // resize() resets the counts without a gathering pass: 3 * 2 * 7 = 42 pore voxels.
    g.resize(3, 2, 7);
    EXPECT_EQ(g.voxelCount(0), 42u);
    EXPECT_EQ(g.voxelCount(-1), 0u);
    for (std::int64_t i = 0; i < g.byteCount(); ++i)
        ASSERT_EQ(g.data()[i], 0);

    // The memory a grid gave back and the next one takes again is cleared,
    // padding included, and so is a filled grid; the last size is cleared
    // on several threads, in pieces of which the last is shorter.
    for (const int n : {9, 101, 3001}) {
        const auto nonzero = [&g] {
            std::int64_t count = 0;
            for (std::int64_t i = 0; i < g.byteCount(); ++i)
                count += g.data()[i] != 0;
            return count;
        };
        g.resize(n, n / 2, 3);
        // Filling writes nonzero values into every byte, padding included, so memory reused by the
        // next resize() without clearing would show up in nonzero().
        g.fillMaterial1();
        g.resize(n, n / 2, 3);
        EXPECT_EQ(nonzero(), 0) << n;
        g.fillMaterial1();
        g.clear();
        EXPECT_EQ(nonzero(), 0) << n;
        EXPECT_EQ(g.voxelCount(0), std::uint64_t(n) * (n / 2) * 3) << n;
    }

    g.resize(0, 0, 0);
    EXPECT_EQ(g.byteCount(), 0);
    EXPECT_EQ(g.voxelCount(0), 0u);
    EXPECT_EQ(g.voxelCount(-1), 0u);
    // A grid without voxels gives a fraction of 0 and not the NaN of 0 / 0.
    EXPECT_EQ(g.volumeFraction(0), 0.0);
}

TEST(VGTest, FillMaterial1CountsOnlyAfterGathering)
{
    VG g;
    g.resize(5, 3, 2);
    g.fillMaterial1();
    // 0x11 is material 1 in both halves, and the loop runs over the pad bytes too.
    for (std::int64_t i = 0; i < g.byteCount(); ++i)
        ASSERT_EQ(g.data()[i], 0x11);
    EXPECT_EQ(g.get(4, 2, 1), 1);
    // The counts still describe the all-pore grid left by resize().
    EXPECT_EQ(g.voxelCount(0), 30u);
    EXPECT_EQ(g.voxelCount(1), 0u);
    g.gatherStatistics();
    // Only the 5 * 3 * 2 voxels count, although the unused half byte of each row and the padding
    // hold 1 as well.
    EXPECT_EQ(g.voxelCount(1), 30u);
    EXPECT_EQ(g.voxelCount(0), 0u);
    EXPECT_DOUBLE_EQ(g.volumeFraction(1), 1.0);
}

TEST(VGTest, FractionsDivideBySliceAreaAndVolume)
{
    // 4 x 3 x 2 with the plane z = 1 of material 3.
    VG g;
    g.resize(4, 3, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            g.set(x, y, 1, 3);
    g.gatherStatistics();
    EXPECT_DOUBLE_EQ(g.sliceFraction('Z', 1, 3), 1.0);
    EXPECT_DOUBLE_EQ(g.sliceFraction('Z', 0, 3), 0.0);
    // The slice x = 2 has 3 * 2 = 6 voxels, three of them in the plane z = 1. For Y it is 4 of 4 *
    // 2 = 8.
    EXPECT_DOUBLE_EQ(g.sliceFraction('X', 2, 3), 0.5);
    EXPECT_DOUBLE_EQ(g.sliceFraction('Y', 0, -1), 0.5);
    EXPECT_DOUBLE_EQ(g.volumeFraction(3), 0.5);
    EXPECT_DOUBLE_EQ(g.volumeFraction(-1), 0.5);
    EXPECT_EQ(g.sliceCount('Y', 2, -1), 4u);

    // Only the upper-case axis letters name an axis.
    EXPECT_EQ(g.sliceCount('z', 1, 3), 0u);
    EXPECT_EQ(g.sliceCount('x', 0, 0), 0u);
    EXPECT_EQ(g.sliceFraction('y', 0, 0), 0.0);
    // Indices and materials outside the grid count nothing.
    EXPECT_EQ(g.sliceCount('Z', 2, 3), 0u);
    EXPECT_EQ(g.sliceCount('Z', 1, 16), 0u);
}

TEST(VGTest, GatheringOverABoxDescribesTheBoxAlone)
{
    VG g = patternGrid(6, 5, 4);
    // Both bounds of each axis are inclusive, so six zeros select the single voxel at the origin.
    g.gatherStatistics(0, 0, 0, 0, 0, 0);
    std::uint64_t counted = 0;
    for (int m = 0; m < 16; ++m)
        counted += g.voxelCount(m);
    EXPECT_EQ(counted, 1u);
    EXPECT_EQ(g.sliceCount('X', 0, patternMaterial(0, 0, 0)), 1u);
    EXPECT_EQ(g.sliceCount('Y', 0, patternMaterial(0, 0, 0)), 1u);
    EXPECT_EQ(g.sliceCount('Z', 0, patternMaterial(0, 0, 0)), 1u);
    // Pore plus solid is everything counted in a slice; zero means that slices outside the box are
    // empty, not pore.
    EXPECT_EQ(g.sliceCount('X', 1, 0) + g.sliceCount('X', 1, -1), 0u);

    // Box x 1..3, y 2..4, z 1..2: 3 * 3 * 2 voxels.
    g.gatherStatistics(1, 3, 2, 4, 1, 2);
    std::array<std::uint64_t, 16> expected{};
    for (int z = 1; z <= 2; ++z)
        for (int y = 2; y <= 4; ++y)
            for (int x = 1; x <= 3; ++x)
                ++expected[patternMaterial(x, y, z)];
    for (int m = 0; m < 16; ++m)
        EXPECT_EQ(g.voxelCount(m), expected[m]) << "m " << m;
    EXPECT_EQ(g.sliceCount('Z', 0, 0) + g.sliceCount('Z', 0, -1), 0u);
    // Slices keep their grid coordinates and are not renumbered from the box: y = 2 is the first
    // one inside, with 3 * 2 voxels.
    EXPECT_EQ(g.sliceCount('Y', 2, 0) + g.sliceCount('Y', 2, -1), 6u);

    // Boxes starting and ending on either half of a byte.
    for (const auto& [x0, x1] : {std::pair{1, 3}, std::pair{1, 4}, std::pair{0, 3}, std::pair{2, 2}}) {
        g.gatherStatistics(x0, x1, 0, 3, 0, 2);
        for (int x = 0; x < 5; ++x)
            for (int m = 0; m < 16; ++m) {
                std::uint64_t want = 0;
                // The test on x sits in the loop condition, so a slice outside the box keeps an
                // expected count of 0.
                for (int z = 0; z <= 2 && x >= x0 && x <= x1; ++z)
                    for (int y = 0; y <= 3; ++y)
                        want += patternMaterial(x, y, z) == m;
                ASSERT_EQ(g.sliceCount('X', x, m), want) << x0 << ".." << x1 << " x " << x << " m " << m;
            }
    }
}

TEST(VGTest, CopiesHoldTheSameBytesWithResetStatistics)
{
    VG g = patternGrid(7, 3, 2);
    g.gatherStatistics();
    VG copy(g);
    ASSERT_EQ(copy.byteCount(), g.byteCount());
    EXPECT_EQ(std::vector<unsigned char>(copy.data(), copy.data() + copy.byteCount()),
              std::vector<unsigned char>(g.data(), g.data() + g.byteCount()));
    // The copy counts all 7 * 3 * 2 = 42 voxels as pore whatever they hold, so it needs its own
    // gatherStatistics() before its counts mean anything.
    EXPECT_EQ(copy.voxelCount(0), 42u);
    EXPECT_EQ(copy.voxelCount(-1), 0u);
    EXPECT_EQ(copy.dataHash(), g.dataHash());

    // Adding 1 modulo 16 is sure to give a different material, so the bytes of the two grids
    // differ.
    copy.set(6, 2, 1, static_cast<unsigned char>((g.get(6, 2, 1) + 1) % 16));
    EXPECT_NE(copy.dataHash(), g.dataHash());

    VG other;
    other.copyFrom(g);
    EXPECT_EQ(other.dataHash(), g.dataHash());
    // Copying a grid onto itself must not lose the data it is about to read.
    other.copyFrom(other);
    EXPECT_EQ(other.dataHash(), g.dataHash());
    EXPECT_EQ(other.get(5, 1, 1), g.get(5, 1, 1));
}

TEST(VGTest, DataHashCoversThePaddedBytesWithSeed17)
{
    // Three voxels take 2 bytes, padded to 10 per row; two rows and two planes make 40 bytes, so
    // the last byte is padding.
    VG g = patternGrid(3, 2, 2);
    EXPECT_EQ(g.dataHash(), murmurHash3x86_32(g.data(), static_cast<std::size_t>(g.byteCount()), 17));
    // A change in a pad byte, which no voxel reads, still changes the hash.
    const std::uint32_t before = g.dataHash();
    g.data()[g.byteCount() - 1] ^= 0x40;
    EXPECT_NE(g.dataHash(), before);
}

TEST(VGTest, StructureHashCombinesVoxelLengthAndMiddleSlices)
{
    // 4 x 3 x 2: middle slices x = 2, y = 1, z = 1.
    VG g;
    g.resize(4, 3, 2);
    g.set(0, 1, 0, 1);
    g.set(1, 1, 1, 1);
    g.set(2, 1, 1, 1);
    g.set(2, 0, 1, 2);
    // The hash reads slice counts, so it needs the statistics gathered after the last set().
    g.gatherStatistics();
    // material 1 in y = 1: 3; solid in z = 1: 3; pore in x = 2: 6 - 2 = 4.
    // 2^-20 m gives trunc(953.674...) = 953: 953 + 769*3 + 673*3 + 379*4 = 6795.
    EXPECT_EQ(g.structureHash(1.0 / (1 << 20)), 6795u);
    // 2^-10 m gives 976562: 976562 + 5842 = 982404 = 12 * 81397 + 5640.
    EXPECT_EQ(g.structureHash(1.0 / (1 << 10)), 5640u);

    VG empty;
    // Without voxels the slice terms vanish and only the truncated voxel length remains, already
    // below the modulus 81397.
    EXPECT_EQ(empty.structureHash(1.0 / (1 << 20)), 953u);
}

// Appends each logged piece, so the test does not depend on how the output is split into calls.
class LogRecorder : public ILogCall {
public:
    void call(const char* text) override { recorded += text; }
    std::string recorded;
};

TEST(VGTest, PrintsSixteenCountsOnFourLines)
{
    VG g;
    g.resize(3, 2, 1);
    g.set(0, 0, 0, 5);
    g.set(1, 1, 0, 15);
    g.set(2, 1, 0, 15);
    g.gatherStatistics();

    LogRecorder recorder;
    // The recorder lives on the stack and is registered by address, so it has to be removed before
    // the test returns. Callbacks are enabled only around the one call, which keeps other messages
    // out of the text.
    const int id = addLogCallback(&recorder);
    setLogCallbacksEnabled(true);
    g.printVoxelCountsAfter(QStringLiteral("dilation"));
    setLogCallbacksEnabled(false);
    removeLogCallback(id);

    // Material m stands in row m / 4, column m % 4: material 5 is the second entry of the second
    // row, and 15 closes the table. The pore count is 6 - 3 = 3.
    EXPECT_EQ(recorder.recorded,
              "Voxel counts after dilation:\n"
              "          3           0           0           0 \n"
              "          0           1           0           0 \n"
              "          0           0           0           0 \n"
              "          0           0           0           2 \n");
}

}  // namespace
}  // namespace tessaro
