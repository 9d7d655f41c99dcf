/*
 * Checks two helpers that judge raw data from plain numbers and a few bytes, so no file is needed.
 * One derives the bytes per voxel from file size, header size and voxel counts; the other reads a
 * layer count from the first three 16-bit values.
 */
#include "gui/mainwindow/RawVolumeCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tessaro {
namespace {

TEST(RawVolumeCheckTest, BytesPerVoxelFollowFromSizeHeaderAndCounts)
{
    struct Case
    {
        std::int64_t size, header, nx, ny, nz;
        RawVolumeLayout layout;
    };
    // The layout is (size - header) / (nx * ny * nz). The first case gives 1000000 / 1000000 = 1
    // byte; without the header 100 bytes are left over, a mismatch. 3000000 divides evenly into 3
    // bytes, which is a different result, Unsupported.
    const Case cases[] = {
        {1000100, 100, 100, 100, 100, RawVolumeLayout::OneByte},
        {1000100, 0, 100, 100, 100, RawVolumeLayout::LengthMismatch},
        {3000000, 0, 100, 100, 100, RawVolumeLayout::Unsupported},
        {2000, 0, 10, 10, 10, RawVolumeLayout::TwoBytes},
        {4016, 16, 10, 10, 10, RawVolumeLayout::FourBytes},
        // No voxels, or a header beyond the file: no division by zero.
        {1000, 0, 0, 10, 10, RawVolumeLayout::LengthMismatch},
        {100, 200, 1, 1, 1, RawVolumeLayout::LengthMismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rawVolumeLayout(c.size, c.header, c.nx, c.ny, c.nz), c.layout) << c.size << " " << c.header;
}

TEST(RawVolumeCheckTest, MomentSeriesNeedsThreeValuesAndAPositiveCount)
{
    // Packs three 16-bit values into six bytes in the machine's own byte order; the third is the
    // layer count.
    auto head = [](std::int16_t layers) {
        const std::int16_t values[3] = {8, 8, layers};
        char bytes[6];
        std::memcpy(bytes, values, sizeof bytes);
        return std::string(bytes, sizeof bytes);
    };
    EXPECT_EQ(momentSeriesLayers(head(5).data(), 6), 5);
    EXPECT_EQ(momentSeriesLayers(head(0).data(), 6), 0);
    EXPECT_EQ(momentSeriesLayers(head(-3).data(), 6), 0);
    // The buffer holds six bytes, but the stated length of 4 covers only two values, so the count
    // must not be read.
    EXPECT_EQ(momentSeriesLayers(head(5).data(), 4), 0);
}

}  // namespace
}  // namespace tessaro
