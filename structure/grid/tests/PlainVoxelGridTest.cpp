/*
 * Runs one set of tests over VG8, VG16 and VG32, which share their interface and differ in the
 * width of a voxel. GridTraits supplies what varies: the value type, the constructor name expected
 * in error messages, a tag for file names and a value that needs the full width. The tests cover
 * the memory order, copying, refused extents and the text written by writeLesFile().
 */
#include "structure/grid/VG16.h"
#include "structure/grid/VG32.h"
#include "structure/grid/VG8.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tessaro {
namespace {

using testing::readFile;
using testing::testDir;
using testing::writeFile;

// The primary template has no definition, so adding a grid type to Grids without a specialization
// here fails to compile.
template <class G>
struct GridTraits;
template <>
struct GridTraits<VG8> {
    using Value = unsigned char;
    static constexpr const char* name = "VG8::VG8()";
    static constexpr const char* tag = "8";
    // The top bit is set in each wide value, so a narrower or signed path on the way in or out
    // changes it.
    static constexpr Value wide = 0xFE;
};
template <>
struct GridTraits<VG16> {
    using Value = unsigned short;
    static constexpr const char* name = "VG16::VG16()";
    static constexpr const char* tag = "16";
    static constexpr Value wide = 0xFEDC;
};
template <>
struct GridTraits<VG32> {
    using Value = unsigned int;
    static constexpr const char* name = "VG32::VG32()";
    static constexpr const char* tag = "32";
    static constexpr Value wide = 0xFEDCBA98u;
};

// Inside a typed test the fixture is a dependent base, so its members have to be reached through
// TestFixture.
template <class G>
class PlainVoxelGridTest : public ::testing::Test {
protected:
    using Value = typename GridTraits<G>::Value;

    static QString pathOf(const std::string& name)
    {
        return QString::fromStdString((testDir() / name).string());
    }
    // The tag keeps the runs for the three grid types from writing to the same file, as in
    // written_8.leS and written_16.leS.
    static std::string uniqueName(const char* stem)
    {
        return std::string(stem) + "_" + GridTraits<G>::tag + ".leS";
    }
};

using Grids = ::testing::Types<VG8, VG16, VG32>;
TYPED_TEST_SUITE(PlainVoxelGridTest, Grids);

TYPED_TEST(PlainVoxelGridTest, StoresVoxelsXFastestInOneZeroedBlock)
{
    using Value = typename TestFixture::Value;
    TypeParam g(4, 3, 2);
    ASSERT_TRUE(g.hasData());
    EXPECT_EQ(g.size(), 24);
    for (std::int64_t i = 0; i < g.size(); ++i)
        ASSERT_EQ(g.data()[i], 0);

    g.set(3, 2, 1, GridTraits<TypeParam>::wide);
    g.set(1, 0, 0, 7);
    // Index (z * ny + y) * nx + x gives (1 * 3 + 2) * 4 + 3 = 23, the last of the 24 voxels.
    EXPECT_EQ(g.data()[(1 * 3 + 2) * 4 + 3], GridTraits<TypeParam>::wide);
    EXPECT_EQ(g.data()[1], Value(7));
    EXPECT_EQ(g.index(3, 2, 1), 23);
    EXPECT_EQ(g.get(3, 2, 1), GridTraits<TypeParam>::wide);

    g.clear();
    EXPECT_EQ(g.get(3, 2, 1), 0);
    EXPECT_EQ(g.get(1, 0, 0), 0);
}

TYPED_TEST(PlainVoxelGridTest, CopiesExtentsAndEveryValue)
{
    // 1 + x + 10y + 100z differs for every voxel and peaks at 113, which still fits the 8-bit
    // grid.
    TypeParam g(3, 2, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                g.set(x, y, z, static_cast<typename TestFixture::Value>(1 + x + 10 * y + 100 * z));
    const TypeParam copy(g);
    // Changing the source after the copy shows that the two do not share a block: the copy must
    // still read 113 here.
    g.set(2, 1, 1, 0);
    ASSERT_EQ(copy.nx(), 3);
    ASSERT_EQ(copy.ny(), 2);
    ASSERT_EQ(copy.nz(), 2);
    EXPECT_EQ(copy.get(2, 1, 1), 1 + 2 + 10 + 100);
    EXPECT_EQ(copy.get(0, 0, 0), 1);
    EXPECT_EQ(copy.get(1, 1, 0), 12);
}

TYPED_TEST(PlainVoxelGridTest, RefusesExtentsNoBlockCanHoldWithTheAllocationMessage)
{
    const std::string prefix = std::string(GridTraits<TypeParam>::name) + " - ERROR - couldn't allocate memory for ";
    struct Case {
        std::int64_t nx, ny, nz;
        std::string extents;
    };
    // The second case has 2^80 voxels, so the product of the extents does not even fit in 64 bits.
    const Case cases[] = {
        {-1, 2, 3, "nx=-1 ny=2 nz=3\n"},
        {std::int64_t(1) << 40, std::int64_t(1) << 40, 1, "nx=1099511627776 ny=1099511627776 nz=1\n"},
    };
    for (const Case& c : cases) {
        try {
            TypeParam g(c.nx, c.ny, c.nz);
            ADD_FAILURE() << "no exception for " << c.extents;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), prefix + c.extents);
        }
    }
}

TYPED_TEST(PlainVoxelGridTest, WritesTheTextLabelFormatOneZRowPerLine)
{
    TypeParam g(2, 1, 3);
    // In the file z runs fastest and x slowest, unlike in memory. The values 1 to 6 are laid out
    // in file order, and the last is then replaced by the wide one, which must appear as a number
    // even for the 8-bit type.
    for (int x = 0; x < 2; ++x)
        for (int z = 0; z < 3; ++z)
            g.set(x, 0, z, static_cast<typename TestFixture::Value>(3 * x + z + 1));
    g.set(1, 0, 2, GridTraits<TypeParam>::wide);
    const std::string name = TestFixture::uniqueName("written");
    ASSERT_TRUE(g.writeLesFile(TestFixture::pathOf(name)));
    EXPECT_EQ(readFile(testDir() / name),
              "2 1 3\n1 2 3 \n4 5 " + std::to_string(GridTraits<TypeParam>::wide) + " \n");
}

TYPED_TEST(PlainVoxelGridTest, WriteFailsWithoutDataOrWritableFolder)
{
    const std::string name = TestFixture::uniqueName("kept");
    // The file exists beforehand so that a refused write can be seen to leave its content alone.
    writeFile(testDir() / name, "previous");
    // A zero extent gives a grid without data and, unlike a negative one, does not throw.
    TypeParam empty(0, 4, 4);
    EXPECT_FALSE(empty.hasData());
    EXPECT_FALSE(empty.writeLesFile(TestFixture::pathOf(name)));
    EXPECT_EQ(readFile(testDir() / name), "previous");

    // This grid has data, so the failure comes from the folder that does not exist.
    TypeParam g(1, 1, 1);
    EXPECT_FALSE(g.writeLesFile(TestFixture::pathOf("no-such-folder/" + name)));
}

}  // namespace
}  // namespace tessaro
