#include "generators/weaves/commands/WeaveInstall.h"

#include "core/startup/NumberOfThreads.h"
#include "structure/grid/VG.h"
#include "structure/grid/ops/VGOperations.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessaro {
namespace {

// Cutting the weave's slices out and embedding them gives what cropping and
// then embedding with the grid operations gives, voxel for voxel and byte
// for byte (padding included), on any thread count: odd rows end in half a
// byte, rows and planes are padded, and the kept slices may touch either end
// of the grid.
TEST(WeaveSlices, EqualCroppingThenEmbedding)
{
    const struct
    {
        int nx, ny, nz, bottom, top, below, above;
    } cases[] = {
        {8, 6, 9, 2, 6, 3, 1},
        {7, 5, 9, 1, 7, 0, 2},  // odd rows
        {33, 3, 6, 0, 5, 2, 0}, // all slices kept
        {5, 1, 4, 3, 3, 0, 0},  // one slice, nothing around it
    };
    for (const auto& c : cases) {
        VG grid;
        grid.resize(c.nx, c.ny, c.nz);
        std::uint32_t state = 12345u + std::uint32_t(c.nx);
        for (int z = 0; z < c.nz; ++z)
            for (int y = 0; y < c.ny; ++y)
                for (int x = 0; x < c.nx; ++x) {
                    state = state * 1664525u + 1013904223u;
                    grid.set(x, y, z, static_cast<unsigned char>(state >> 28));
                }
        // Bytes outside the voxels hold rubbish: they must not be copied.
        const std::int64_t rowBytes = grid.rowStride() / 2, planeBytes = grid.planeStride() / 2;
        for (std::int64_t b = 0; b < grid.byteCount(); ++b) {
            const std::int64_t z = b / planeBytes, y = (b % planeBytes) / rowBytes, x = b % planeBytes % rowBytes;
            if (z >= c.nz || y >= c.ny || x > c.nx / 2 || (x == c.nx / 2 && c.nx % 2 == 0))
                grid.data()[b] = 0xEE;
            else if (x == c.nx / 2)
                grid.data()[b] |= 0xE0;
        }
        VG expected(grid);
        VGOperations operations(true);
        ASSERT_TRUE(operations.crop(&expected, 0, 0, 0, 0, c.bottom, c.nz - c.top - 1));
        ASSERT_TRUE(operations.embed(&expected, 0, 0, 0, 0, c.below, c.above, 0));
        for (const int threads : {1, 3}) {
            setNumberOfThreads(threads);
            const auto window = Textavo::weaveSlices(grid, c.bottom, c.top, c.below, c.above);
            ASSERT_EQ(window->nz(), expected.nz()) << c.nx;
            ASSERT_EQ(window->byteCount(), expected.byteCount()) << c.nx;
            EXPECT_EQ(window->dataHash(), expected.dataHash()) << c.nx << " on " << threads;
            int differing = 0;
            for (int z = 0; z < expected.nz(); ++z)
                for (int y = 0; y < c.ny; ++y)
                    for (int x = 0; x < c.nx; ++x)
                        differing += window->get(x, y, z) != expected.get(x, y, z);
            EXPECT_EQ(differing, 0) << c.nx << " on " << threads;
        }
        setNumberOfThreads(1);
    }
}

// A slice holds solid exactly when its counted solid voxels are not zero:
// single voxels at the row ends (an odd row's last voxel in the lower half
// of its byte) and in the middle of 8-byte words, with rubbish in the
// padding and in the unused upper half of an odd row's last byte.
TEST(WeaveSlices, SolidSlicesAreThoseWithCountedSolidVoxels)
{
    const struct
    {
        int nx, ny, nz;
        int x, y, z;
    } cases[] = {
        {7, 3, 5, 6, 2, 3},    // last voxel of an odd row
        {7, 3, 5, 0, 0, 0},    // first voxel
        {40, 2, 4, 39, 1, 1},  // even row, last byte of a word-aligned run
        {41, 4, 6, 17, 3, 5},  // inside a word
        {130, 1, 3, 128, 0, 2},  // in the bytes after the last whole word
    };
    for (const auto& c : cases) {
        VG grid;
        grid.resize(c.nx, c.ny, c.nz);
        const std::int64_t rowBytes = grid.rowStride() / 2, planeBytes = grid.planeStride() / 2;
        for (std::int64_t b = 0; b < grid.byteCount(); ++b) {
            const std::int64_t y = (b % planeBytes) / rowBytes, x = b % planeBytes % rowBytes;
            if (y >= c.ny || x > c.nx / 2 || (x == c.nx / 2 && c.nx % 2 == 0))
                grid.data()[b] = 0xEE;
            else if (x == c.nx / 2)
                grid.data()[b] = 0xE0;
        }
        grid.set(c.x, c.y, c.z, 5);
        grid.gatherStatistics();
        for (int z = 0; z < c.nz; ++z)
            EXPECT_EQ(Textavo::sliceHasSolid(grid, z), grid.sliceCount('Z', z, -1) != 0)
                << c.nx << " x " << c.ny << ", slice " << z;
        EXPECT_TRUE(Textavo::sliceHasSolid(grid, c.z)) << c.nx;
    }
}

}  // namespace
}  // namespace tessaro
