#include "tools/fftsolver/kernels/FilesystemImage.h"

#include "tools/fftsolver/kernels/ParallelLoops.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace tessaro::fft {
namespace {

void writeDoubles(const std::string& name, const std::vector<double>& values)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(double)));
}

std::vector<double> ramp(std::size_t n, double scale)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = scale * double(i);
    return v;
}

// P 8, C 6, 2 x 2 x 4 voxels: value (p, c) of voxel (x, y, z) lies at
// c + 6 (p + 8 (z + 4 (y + 2 x))).
const FilesystemImage::Layout kLayout{8, 6, 2, 2, 4, 0};

TEST(FilesystemImageTest, ReadsByTheStorageOrderAndSubtractsTheSecondFile)
{
    const std::size_t n = 2 * 2 * 4 * 8 * 6;
    writeDoubles("first.raw", ramp(n, 3.0));
    writeDoubles("second.raw", ramp(n, 1.0));

    FilesystemImage image("first.raw", kLayout);
    EXPECT_EQ(image.index(1, 0, 2, 3, 5), 503u);
    EXPECT_EQ(image.read(0, 0, 0, 0, 1), 3.0);
    EXPECT_EQ(image.subtrahendFileName(), "");
    image.openSubtrahend("second.raw");
    // Both files advance together from the position reached.
    EXPECT_EQ(image.read(0, 0, 0, 1, 0), 2.0 * 6.0);
    EXPECT_EQ(image.read(1, 0, 2, 3, 5), 2.0 * 503.0);

    // A copy reads on its own from the start, with both files.
    FilesystemImage copy(image);
    EXPECT_EQ(copy.subtrahendFileName(), "second.raw");
    EXPECT_EQ(copy.read(0, 0, 0, 0, 2), 4.0);
    EXPECT_EQ(image.read(1, 1, 3, 7, 5), 2.0 * double(n - 1));

    // Out of order: a read behind the previous one finds its own value in
    // both files.
    EXPECT_EQ(image.read(0, 1, 0, 0, 0), 2.0 * 192.0);
    EXPECT_EQ(image.read(0, 0, 0, 0, 4), 2.0 * 4.0);
    EXPECT_EQ(image.read(0, 0, 0, 0, 5), 2.0 * 5.0);
}

TEST(FilesystemImageTest, ValueAtTakesTheVoxelAfterThePointAndComponent)
{
    const std::size_t n = 2 * 2 * 4 * 8 * 6;
    writeDoubles("values.raw", ramp(n, 1.0));
    FilesystemImage image("values.raw", 8, 6, 2, 2, 4, 0);
    EXPECT_EQ(image.valueAt(0, 1, 0), 192.0);
    EXPECT_EQ(image.valueAt(20, 0, 1, 1), 48.0 * 5 + 20);
    EXPECT_EQ(image.valueAt(3, 5, 1, 0, 2), 503.0);
}

TEST(FilesystemImageTest, MissingOrShortFilesFailTheKernel)
{
    writeDoubles("short.raw", ramp(10, 1.0));
    FilesystemImage image("short.raw", kLayout);
    EXPECT_EQ(image.read(0, 0, 0, 1, 3), 9.0);
    try {
        image.read(0, 0, 0, 1, 4);
        FAIL() << "read past the end";
    } catch (const KernelFailure& e) {
        EXPECT_STREQ(e.what(), "Failed to read the file short.raw");
    }
    try {
        image.openSubtrahend("absent.raw");
        FAIL() << "opened a missing file";
    } catch (const KernelFailure& e) {
        EXPECT_STREQ(e.what(), "Could not open the image file absent.raw");
    }
}

}  // namespace
}  // namespace tessaro::fft
