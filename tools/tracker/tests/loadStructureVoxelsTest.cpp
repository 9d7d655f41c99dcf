/*
 * Checks that loadStructureVoxels decodes run-length coded voxel lines and gives each process its
 * own slab. The helpers build complete files in memory from one voxel formula, with
 * interchangeable encoders for the lines, so different codings of the same structure must load to
 * the same grid. Rank 0 writes and reads the files, and the other processes receive their lines
 * from it. A second test damages such files and compares the exact error messages.
 */
#include "tools/tracker/loadStructureVoxels.h"

#include "core/testsupport/TestDir.h"
#include "structure/grid/VG.h"
#include "tools/tracker/Error.h"
#include "tools/tracker/LocalWorld.h"
#include "tools/tracker/tests/TestCommunicator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tessaro::tracker {
namespace {

constexpr int slabNx = 12;
constexpr int slabNy = 5;
constexpr int slabNz = 7;

// Values stay within 0 to 3. Along z they step by 3 modulo 4, so the line at x = 0, y = 0 reads 0,
// 3, 2, 1, 0, 3, 2.
unsigned char structureVoxel(int x, int y, int z)
{
    return static_cast<unsigned char>((x + 2 * y + 3 * z) % 4);
}

// 20 header bytes the reader skips, then one line per (x, y); encode gives
// the bytes of one line.
std::string structureFile(const std::function<std::string(int, int)>& encode)
{
    std::string bytes(20, '\x55');
    // Lines follow each other with y running faster than x, and each line covers the whole z
    // extent.
    for (int x = 0; x < slabNx; ++x)
        for (int y = 0; y < slabNy; ++y)
            bytes += encode(x, y);
    return bytes;
}

// Equal neighbours merged into one run each.
std::string mergedRuns(int x, int y)
{
    std::string line;
    int z = 0;
    while (z < slabNz) {
        int end = z;
        while (end < slabNz && structureVoxel(x, y, end) == structureVoxel(x, y, z))
            ++end;
        // A run is two bytes, the number of voxels and then their value.
        line += static_cast<char>(end - z);
        line += static_cast<char>(structureVoxel(x, y, z));
        z = end;
    }
    return line;
}

// One run per voxel, with empty runs in between.
std::string singleRuns(int x, int y)
{
    std::string line;
    for (int z = 0; z < slabNz; ++z) {
        // The explicit length is needed because the string starts with a zero byte, which would
        // otherwise end it at once. The empty run carries 9, a value the structure never has, so a
        // reader that stores it anyway fails the comparison.
        line += std::string("\x00\x09", 2);
        line += '\x01';
        line += static_cast<char>(structureVoxel(x, y, z));
    }
    return line;
}

TEST(loadStructureVoxelsTest, EveryProcessHoldsItsSlabWhateverTheRunsOfALine)
{
    auto comm = makeTestCommunicator();
    const LocalWorld world(slabNx, slabNy, slabNz, 1e-6, 2, 0.0, comm->rank(), comm->size());
    // Several processes must really hold slabs.
    EXPECT_EQ(world.isCut(), comm->size() > 1);
    if (comm->rank() == 0) {
        testing::writeFile("merged.gdt", structureFile(mergedRuns));
        // Four bytes per voxel make 28 bytes for a line of 7, so a reader cannot rely on a fixed
        // line length and has to count voxels until the line is full.
        testing::writeFile("single.gdt", structureFile(singleRuns));
        // One run for a whole line of one value.
        testing::writeFile("uniform.gdt", structureFile([](int, int) { return std::string("\x07\x03", 2); }));
    }
    for (const char* name : {"merged.gdt", "single.gdt"}) {
        VG grid;
        loadStructureVoxels(grid, name, world, *comm);
        ASSERT_EQ(grid.nx(), world.localWorld.getNX());
        ASSERT_EQ(grid.nz(), slabNz);
        int checked = 0;
        for (int x = 0; x < slabNx; ++x)
            for (int y = 0; y < slabNy; ++y)
                for (int z = 0; z < slabNz; ++z) {
                    std::int32_t lx = 0, ly = 0, lz = 0;
                    // Global voxels outside this process's slab are skipped; the others are
                    // compared at their local indices.
                    if (world.localIndexX(x, lx) && world.localIndexY(y, ly) && world.localIndexZ(z, lz)) {
                        EXPECT_EQ(grid.get(lx, ly, lz), structureVoxel(x, y, z)) << name << " " << x << y << z;
                        ++checked;
                    }
                }
        // Guards against a loop that passes because it compared nothing. Up to the overlap width
        // may lack a global counterpart on both x sides, and each such layer counts 5 * 7 = 35
        // voxels.
        EXPECT_GE(checked, world.localWorld.getNX() * slabNy * slabNz - 2 * world.overlap * slabNy * slabNz);
    }
    VG uniform;
    loadStructureVoxels(uniform, "uniform.gdt", world, *comm);
    EXPECT_EQ(uniform.get(0, 0, 0), 3);
    // With one value everywhere, the first and last local voxel are enough to show that the lines
    // filled the slab from end to end.
    EXPECT_EQ(uniform.get(uniform.nx() - 1, slabNy - 1, slabNz - 1), 3);
}

TEST(loadStructureVoxelsTest, BrokenFilesAreRefusedNamingThem)
{
    auto comm = makeTestCommunicator();
    if (comm->size() > 1) {
        GTEST_SKIP() << "only rank 0 reads, the others would wait for its lines";
    }
    const LocalWorld world(slabNx, slabNy, slabNz, 1e-6, 2, 0.0, 0, 1);
    std::string tooLong = structureFile(mergedRuns);
    // The first run becomes 8 voxels in a line of 7.
    tooLong[20] = '\x08';
    // Offsets 20 and 21, right after the header, are the count and value of the first run.
    tooLong[21] = '\x01';
    testing::writeFile("tooLong.gdt", tooLong);
    const std::string whole = structureFile(mergedRuns);
    // Dropping the last byte cuts the final run between its count and its value, so the file ends
    // in the middle of the last line.
    testing::writeFile("short.gdt", whole.substr(0, whole.size() - 1));

    struct Case
    {
        const char* file;
        std::string message;
    };
    // The first two cases fail on opening and on reading, the third on the content: 8 voxels do
    // not fit into slabNz = 7. Each message has to repeat the file name as it was passed in.
    for (const Case& c : {Case{"missing.gdt", "Could not open file 'missing.gdt' for reading."},
                          Case{"short.gdt", "Error while reading file 'short.gdt'."},
                          Case{"tooLong.gdt", "Error while reading file 'tooLong.gdt': a line's runs exceed 7 voxels."}}) {
        VG grid;
        try {
            loadStructureVoxels(grid, c.file, world, *comm);
            ADD_FAILURE() << c.file << " was read";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace tessaro::tracker
