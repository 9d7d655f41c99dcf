/*
 * Checks the image kernels for block down-sampling, rescaling, cropping or embedding, and
 * reduction to 8 bits against stored tables and closed formulas. The kernels take no image
 * argument: loadImage fills the static GrayValueImage, the kernel replaces its content, and the
 * test reads the result back through GrayValueImage and currentValues. A load must therefore come
 * before each group of checks, and the expected input has to be copied out before the kernel runs.
 * Besides the values, the tests pin what a refused or cancelled call leaves behind: the old
 * voxels, no previous image and a fixed message.
 */
#include "modules/imageprocessing/ImageResampling.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace tessaro {
namespace {

using namespace imagetest;

// Made once with numpy 1.24 / scipy 1.10 on the 7 x 6 x 5 pattern8 image
// a[z, y, x], x fastest:
// - kBlockMean, kBlockMedian (factor 2): the 2 x 2 x 2 blocks of
//   a[:4, :6, :6].reshape(2, 2, 3, 2, 3, 2), np.trunc of their mean and
//   np.sort(...)[..., 4]; the same on pattern16 for the *16 tables;
// - kTriLinear (old 1, 1, 1 to new 0.5, 14 x 12 x 10): numpy transcription of the
//   cell-centred rule; in the interior it is within one grey value of
//   scipy.ndimage.zoom(a, 2, order=1, grid_mode=True, mode='nearest');
// - kNearest and kTriLinearAnisotropic (old 1, 1.5, 0.8 to new 1.2, 6 x 8 x 3):
//   numpy transcriptions, old(floor(x' h / o)) and the cell-centred rule.
const std::vector<int> kBlockMean = {
    45, 142, 144, 106, 186, 105, 168, 101, 131, 74, 154, 105, 150, 107, 129, 129, 125, 120,
};
// The first block holds 0, 47, 29, 76, 13, 60, 42 and 96. Their sum 363 / 8 = 45.375 truncates to
// the 45 that opens kBlockMean. Sorted they are 0, 13, 29, 42, 47, 60, 76, 96, and index 4 gives
// the 47 here: with eight values the median is the upper of the two middle ones, not their
// average.
const std::vector<int> kBlockMedian = {
    47, 150, 201, 105, 199, 116, 163, 98, 124, 73, 177, 104, 159, 108, 164, 155, 149, 145,
};
// A new voxel x' samples old coordinate (x' + 0.5) h / o - 0.5. On the outer layers the sample
// leaves the old grid and the floor voxel is taken without a blend: the first row samples x =
// -0.25, 0.25, 0.75, 1.25, 1.75 and reads 0, 0, 0, 47, 47. One layer further in, voxel (3, 1, 1)
// samples (1.25, 0.25, 0.25); the blend is about 69.8 and the table holds 69, so results are
// truncated, not rounded.
const std::vector<int> kTriLinear = {
    0, 0, 0, 47, 47, 94, 94, 141, 141, 188, 188, 235, 235, 26, 0, 0, 0, 47, 47, 94, 94, 141, 141, 188,
    188, 235, 235, 26, 0, 0, 0, 47, 47, 94, 94, 141, 141, 188, 188, 235, 235, 26, 29, 29, 29, 76, 76, 123,
    123, 170, 170, 217, 217, 8, 8, 55, 29, 29, 29, 76, 76, 123, 123, 170, 170, 217, 217, 8, 8, 55, 58, 58,
    58, 105, 105, 152, 152, 199, 199, 246, 246, 37, 37, 84, 58, 58, 58, 105, 105, 152, 152, 199, 199, 246, 246, 37,
    37, 84, 87, 87, 87, 134, 134, 181, 181, 228, 228, 19, 19, 66, 66, 113, 87, 87, 87, 134, 134, 181, 181, 228,
    228, 19, 19, 66, 66, 113, 116, 116, 116, 163, 163, 210, 210, 1, 1, 48, 48, 95, 95, 142, 116, 116, 116, 163,
    163, 210, 210, 1, 1, 48, 48, 95, 95, 142, 145, 145, 145, 192, 192, 239, 239, 30, 30, 77, 77, 124, 124, 171,
    0, 0, 0, 47, 47, 94, 94, 141, 141, 188, 188, 235, 235, 26, 0, 22, 46, 69, 93, 117, 140, 160, 176, 184,
    183, 147, 75, 26, 0, 37, 61, 85, 109, 133, 157, 170, 170, 146, 98, 70, 62, 26, 29, 51, 76, 100, 125, 150,
    174, 183, 175, 136, 65, 41, 66, 55, 29, 66, 91, 116, 141, 166, 191, 200, 193, 154, 83, 60, 85, 55, 58, 81,
    106, 132, 157, 179, 196, 194, 171, 136, 90, 79, 105, 84, 58, 95, 121, 147, 173, 187, 189, 163, 109, 83, 85, 99,
    124, 84, 87, 110, 137, 159, 177, 176, 154, 120, 75, 65, 91, 114, 132, 113, 87, 125, 152, 166, 169, 144, 91, 66,
    68, 83, 110, 125, 127, 113, 116, 140, 167, 178, 173, 136, 68, 47, 74, 97, 117, 128, 131, 142, 116, 154, 182, 194,
    189, 153, 85, 64, 92, 108, 111, 123, 143, 142, 145, 145, 145, 192, 192, 239, 239, 30, 30, 77, 77, 124, 124, 171,
    0, 0, 0, 47, 47, 94, 94, 141, 141, 188, 188, 235, 235, 26, 0, 29, 53, 77, 101, 125, 149, 162, 162, 170,
    186, 158, 86, 26, 0, 44, 69, 95, 120, 146, 171, 161, 114, 91, 93, 90, 84, 26, 29, 59, 86, 112, 139, 166,
    193, 172, 102, 65, 60, 71, 97, 55, 29, 74, 102, 130, 158, 186, 215, 195, 127, 91, 87, 99, 127, 55, 58, 89,
    119, 148, 177, 195, 200, 178, 127, 104, 110, 127, 157, 84, 58, 104, 135, 166, 197, 191, 150, 121, 103, 106, 129, 156,
    186, 84, 87, 120, 152, 172, 180, 160, 112, 92, 100, 120, 152, 172, 180, 113, 87, 135, 168, 165, 127, 100, 85, 91,
    116, 145, 179, 176, 137, 113, 116, 150, 184, 171, 110, 80, 83, 102, 136, 159, 170, 156, 119, 142, 116, 165, 201, 189,
    129, 101, 105, 125, 161, 161, 125, 113, 125, 142, 145, 145, 145, 192, 192, 239, 239, 30, 30, 77, 77, 124, 124, 171,
    13, 13, 13, 60, 60, 107, 107, 154, 154, 201, 201, 248, 248, 39, 13, 35, 60, 84, 109, 134, 158, 167, 159, 156,
    157, 133, 86, 39, 13, 51, 78, 104, 131, 158, 185, 164, 94, 69, 88, 99, 101, 39, 42, 66, 95, 124, 153, 178,
    199, 164, 73, 42, 71, 96, 117, 110, 42, 82, 113, 144, 176, 195, 202, 169, 96, 75, 106, 126, 133, 110, 71, 98,
    131, 160, 186, 191, 176, 150, 111, 104, 130, 147, 156, 181, 71, 113, 149, 172, 184, 167, 123, 106, 118, 130, 141, 161,
    188, 181, 100, 129, 167, 176, 158, 132, 97, 95, 125, 147, 160, 174, 188, 252, 100, 144, 184, 172, 108, 84, 100, 116,
    132, 156, 188, 188, 155, 252, 129, 156, 190, 168, 90, 68, 103, 129, 147, 165, 183, 173, 135, 67, 129, 164, 184, 164,
    104, 85, 105, 133, 170, 174, 146, 130, 127, 67, 158, 158, 158, 240, 240, 66, 66, 148, 148, 230, 230, 56, 56, 138,
    13, 13, 13, 60, 60, 107, 107, 154, 154, 201, 201, 248, 248, 39, 13, 42, 67, 92, 117, 142, 167, 176, 169, 142,
    95, 72, 73, 39, 13, 58, 86, 114, 142, 170, 199, 179, 111, 79, 83, 95, 115, 39, 42, 74, 105, 136, 168, 187,
    194, 161, 88, 67, 98, 118, 125, 110, 42, 90, 124, 159, 193, 191, 153, 123, 102, 108, 142, 140, 103, 110, 71, 106,
    143, 169, 182, 167, 125, 110, 123, 136, 150, 139, 104, 181, 71, 122, 163, 167, 135, 116, 108, 120, 153, 153, 121, 114,
    130, 181, 100, 138, 182, 173, 112, 92, 111, 131, 150, 145, 117, 120, 156, 252, 100, 154, 201, 187, 114, 96, 135, 141,
    116, 114, 136, 159, 181, 252, 129, 158, 184, 169, 115, 100, 126, 127, 105, 115, 156, 178, 179, 67, 129, 150, 131, 119,
    116, 105, 85, 90, 118, 147, 176, 176, 149, 67, 158, 158, 158, 240, 240, 66, 66, 148, 148, 230, 230, 56, 56, 138,
    26, 26, 26, 73, 73, 120, 120, 167, 167, 214, 214, 5, 5, 52, 26, 49, 74, 100, 125, 147, 164, 174, 175, 140,
    70, 47, 73, 52, 26, 65, 95, 124, 153, 171, 176, 158, 115, 92, 90, 103, 133, 52, 55, 82, 115, 144, 170, 175,
    160, 134, 95, 88, 114, 131, 140, 165, 55, 98, 135, 161, 174, 159, 117, 102, 115, 128, 142, 131, 96, 165, 84, 115,
    156, 169, 154, 131, 101, 102, 135, 148, 142, 119, 80, 22, 84, 131, 176, 169, 111, 92, 113, 134, 155, 148, 113, 95,
    92, 22, 113, 144, 185, 170, 99, 84, 125, 146, 147, 132, 101, 98, 124, 135, 113, 152, 181, 170, 119, 108, 137, 138,
    111, 100, 105, 130, 175, 135, 142, 152, 153, 146, 131, 124, 125, 114, 91, 96, 129, 158, 183, 248, 142, 145, 102, 99,
    136, 133, 89, 74, 87, 120, 173, 182, 147, 248, 171, 171, 171, 32, 32, 149, 149, 10, 10, 127, 127, 244, 244, 105,
    26, 26, 26, 73, 73, 120, 120, 167, 167, 214, 214, 5, 5, 52, 26, 55, 81, 107, 133, 147, 149, 159, 177, 151,
    81, 59, 84, 52, 26, 72, 103, 134, 165, 159, 118, 101, 107, 110, 109, 124, 154, 52, 55, 89, 125, 148, 160, 143,
    99, 82, 94, 106, 117, 137, 164, 165, 55, 106, 147, 151, 119, 100, 92, 104, 137, 137, 105, 98, 114, 165, 84, 123,
    168, 161, 103, 84, 105, 126, 147, 140, 105, 87, 84, 22, 84, 140, 190, 180, 110, 96, 138, 148, 126, 116, 118, 104,
    74, 22, 113, 145, 176, 166, 117, 108, 139, 142, 116, 107, 114, 109, 91, 135, 113, 138, 125, 121, 125, 120, 108, 107,
    119, 115, 94, 102, 137, 135, 142, 139, 99, 100, 140, 140, 101, 89, 106, 110, 102, 115, 147, 248, 142, 148, 97, 102,
    163, 168, 118, 87, 76, 93, 139, 148, 121, 248, 171, 171, 171, 32, 32, 149, 149, 10, 10, 127, 127, 244, 244, 105,
    39, 39, 39, 86, 86, 133, 133, 180, 180, 227, 227, 18, 18, 65, 39, 62, 89, 115, 141, 152, 146, 156, 183, 161,
    91, 66, 84, 65, 39, 80, 112, 144, 176, 160, 96, 80, 112, 128, 128, 132, 140, 65, 68, 97, 135, 156, 162, 136,
    77, 63, 93, 115, 128, 142, 156, 220, 68, 114, 158, 153, 100, 80, 91, 107, 126, 121, 93, 96, 132, 220, 97, 128,
    169, 154, 83, 68, 109, 130, 131, 116, 85, 82, 108, 119, 97, 137, 168, 158, 109, 100, 131, 134, 108, 99, 106, 101,
    83, 119, 126, 138, 143, 139, 128, 124, 129, 121, 102, 98, 110, 107, 87, 18, 126, 132, 94, 96, 138, 140, 102, 93,
    111, 113, 99, 101, 119, 18, 155, 137, 81, 85, 148, 156, 108, 92, 108, 112, 104, 107, 123, 173, 155, 154, 104, 105,
    159, 172, 146, 119, 93, 95, 124, 126, 99, 173, 184, 184, 184, 80, 80, 232, 232, 128, 128, 24, 24, 176, 176, 72,
    39, 39, 39, 86, 86, 133, 133, 180, 180, 227, 227, 18, 18, 65, 39, 69, 96, 122, 149, 160, 155, 166, 192, 171,
    102, 69, 71, 65, 39, 87, 120, 153, 187, 172, 109, 95, 128, 145, 147, 128, 89, 65, 68, 104, 144, 168, 176, 152,
    96, 76, 92, 116, 148, 148, 115, 220, 68, 122, 169, 167, 118, 100, 115, 109, 84, 82, 104, 127, 149, 220, 97, 128,
    157, 146, 95, 84, 113, 114, 87, 76, 81, 106, 151, 119, 97, 122, 109, 105, 109, 104, 92, 91, 103, 99, 78, 86,
    121, 119, 126, 124, 86, 88, 130, 132, 94, 85, 103, 105, 91, 93, 111, 18, 126, 133, 86, 95, 160, 168, 121, 94,
    86, 95, 120, 129, 121, 18, 155, 147, 98, 102, 157, 172, 148, 123, 98, 101, 133, 136, 111, 173, 155, 165, 123, 109,
    122, 144, 174, 172, 138, 124, 130, 115, 81, 173, 184, 184, 184, 80, 80, 232, 232, 128, 128, 24, 24, 176, 176, 72,
    52, 52, 52, 99, 99, 146, 146, 193, 193, 240, 240, 31, 31, 78, 52, 52, 52, 99, 99, 146, 146, 193, 193, 240,
    240, 31, 31, 78, 52, 52, 52, 99, 99, 146, 146, 193, 193, 240, 240, 31, 31, 78, 81, 81, 81, 156, 156, 231,
    231, 50, 50, 125, 125, 200, 200, 19, 81, 81, 81, 156, 156, 231, 231, 50, 50, 125, 125, 200, 200, 19, 110, 110,
    110, 213, 213, 60, 60, 163, 163, 10, 10, 113, 113, 216, 110, 110, 110, 213, 213, 60, 60, 163, 163, 10, 10, 113,
    113, 216, 139, 139, 139, 14, 14, 145, 145, 20, 20, 151, 151, 26, 26, 157, 139, 139, 139, 14, 14, 145, 145, 20,
    20, 151, 151, 26, 26, 157, 168, 168, 168, 71, 71, 230, 230, 133, 133, 36, 36, 195, 195, 98, 168, 168, 168, 71,
    71, 230, 230, 133, 133, 36, 36, 195, 195, 98, 197, 197, 197, 128, 128, 59, 59, 246, 246, 177, 177, 108, 108, 39,
};
const std::vector<int> kNearest = {
    0, 47, 94, 141, 188, 26, 0, 47, 94, 141, 188, 26, 29, 76, 123, 170, 217, 55, 58, 105, 152, 199, 246, 84,
    87, 134, 181, 228, 19, 113, 87, 134, 181, 228, 19, 113, 116, 163, 210, 1, 48, 142, 145, 192, 239, 30, 77, 171,
    13, 60, 107, 154, 201, 39, 13, 60, 107, 154, 201, 39, 42, 96, 150, 204, 2, 110, 71, 132, 193, 254, 59, 181,
    100, 168, 236, 48, 116, 252, 100, 168, 236, 48, 116, 252, 129, 204, 23, 98, 173, 67, 158, 240, 66, 148, 230, 138,
    26, 73, 120, 167, 214, 52, 26, 73, 120, 167, 214, 52, 55, 116, 177, 238, 43, 165, 84, 159, 234, 53, 128, 22,
    113, 202, 35, 124, 213, 135, 113, 202, 35, 124, 213, 135, 142, 245, 92, 195, 42, 248, 171, 32, 149, 10, 127, 105,
};
// Each axis has its own ratio h / o, here 1.2, 0.8 and 1.5. Voxel (1, 1, 0) samples (1.3, 0.7,
// 0.25), where the blend is about 86.2, stored as 86. Row 0 samples y = -0.1 and row 7 samples y =
// 5.5, both off the old grid, so these rows hold unblended voxels.
const std::vector<int> kTriLinearAnisotropic = {
    0, 47, 94, 141, 188, 26, 28, 86, 144, 170, 94, 26, 51, 111, 170, 185, 53, 55, 75, 136, 187, 167, 77, 84,
    98, 159, 179, 82, 94, 113, 121, 169, 103, 65, 124, 113, 145, 192, 117, 87, 113, 142, 145, 192, 239, 30, 77, 171,
    13, 60, 107, 154, 201, 39, 48, 115, 181, 123, 84, 39, 72, 151, 181, 100, 130, 110, 96, 169, 142, 125, 149, 181,
    121, 163, 97, 157, 98, 252, 145, 184, 119, 109, 154, 252, 156, 124, 97, 115, 183, 67, 158, 240, 66, 148, 230, 138,
    39, 86, 133, 180, 227, 65, 68, 144, 130, 116, 122, 65, 93, 152, 96, 107, 108, 220, 116, 147, 91, 129, 79, 119,
    135, 149, 128, 102, 120, 18, 145, 89, 120, 110, 89, 18, 168, 109, 156, 97, 130, 173, 184, 80, 232, 128, 24, 72,
};

const std::vector<int> kBlockMean16 = {
    11348, 35729, 36110, 26729, 46610, 26491, 42110, 25491, 32872, 18729, 38610, 26491, 37610, 26991, 32372, 32491, 31372, 30253,
};
// Entries such as 50265 lie above 32767, so a kernel that passed 16-bit voxels through a signed
// 16-bit type would not match.
const std::vector<int> kBlockMedian16 = {
    11753, 37512, 50265, 26259, 49765, 29024, 40765, 24524, 31030, 18259, 44265, 26024, 39765, 27024, 41033, 38771, 37277, 36283,
};

// The image is static and would outlive a test, so every test that uses this fixture ends by
// clearing it.
class ImageResamplingTest : public ::testing::Test
{
protected:
    // GoogleTest runs this also after a failed ASSERT has left the test body early, so a broken
    // case does not hand its image to the next test.
    void TearDown() override { GrayValueImage::clear(); }
};

// Order is x, y, z, the reverse of the numpy shapes behind the tables. Returning an array lets one
// EXPECT_EQ compare all three extents and print them on failure.
std::array<int, 3> extents()
{
    return {GrayValueImage::nx(), GrayValueImage::ny(), GrayValueImage::nz()};
}

// Covers the reductions at both voxel depths, then extents that do not divide evenly, then an
// image too thin to reduce.
TEST_F(ImageResamplingTest, DownsamplingEqualsNumpyBlockReductions)
{
    struct Case
    {
        bool wide;
        int mode;
        // A reference, so copying a Case in the loop does not copy its table; the tables have
        // static lifetime and outlast it.
        const std::vector<int>& expected;
    };
    // Mode 0 takes the mean and mode 1 the median. Mode 7 is expected to match the median table
    // too, so the median also answers for a mode value other than 0 and 1.
    for (const Case c : {Case{false, 0, kBlockMean}, Case{false, 1, kBlockMedian}, Case{false, 7, kBlockMedian},
                         Case{true, 0, kBlockMean16}, Case{true, 1, kBlockMedian16}}) {
        loadImage(7, 6, 5, c.wide, c.wide ? Pattern(pattern16) : Pattern(pattern8), 2.0);
        QString error;
        ASSERT_TRUE(downsampleImage(2, c.mode, error));
        // 7 x 6 x 5 divided by 2 gives 3 x 3 x 2 in integers: the last column in x and the last
        // slice in z belong to no complete block and are dropped.
        EXPECT_EQ(extents(), (std::array<int, 3>{3, 3, 2}));
        // The length 2.0 given to loadImage grows by the factor 2, so the voxels keep their
        // physical scale.
        EXPECT_DOUBLE_EQ(GrayValueImage::voxelLength(), 4.0);
        EXPECT_EQ(currentValues(), c.expected) << c.mode << " " << c.wide;
    }
    loadImage(5, 5, 5, false, pattern8);
    QString error;
    ASSERT_TRUE(downsampleImage(2, 1, error));
    EXPECT_EQ(extents(), (std::array<int, 3>{2, 2, 2}));
    // With one slice, 1 / 2 is 0 slices, so the kernel must refuse.
    loadImage(5, 5, 1, false, pattern8);
    const std::vector<int> input = currentValues();
    EXPECT_FALSE(downsampleImage(2, 0, error));
    EXPECT_EQ(error, QStringLiteral("not possible to downsample: image gets to small"));
    // The refusal has to come before anything is written: the old voxels are still there, and no
    // previous image has been kept that an undo could return to.
    EXPECT_EQ(currentValues(), input);
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

// Runs the table cases first, then the identity, then the refusal of both kernels.
TEST_F(ImageResamplingTest, ScalingEqualsItsNumpyReference)
{
    struct Case
    {
        bool nearest;
        double h;
        std::array<double, 3> old;
        // Old voxel lengths in x, y, z. The new extent is n * old / h rounded to the nearest
        // integer: 7 * 1.0 / 1.2 = 5.83 gives 6, 6 * 1.5 / 1.2 = 7.5 gives 8, and 5 * 0.8 / 1.2 =
        // 3.33 gives 3.
        std::array<int, 3> extents;
        const std::vector<int>& expected;
    };
    const Case cases[] = {
        {false, 0.5, {1.0, 1.0, 1.0}, {14, 12, 10}, kTriLinear},
        {true, 1.2, {1.0, 1.5, 0.8}, {6, 8, 3}, kNearest},
        {false, 1.2, {1.0, 1.5, 0.8}, {6, 8, 3}, kTriLinearAnisotropic},
    };
    for (const Case& c : cases) {
        // The stored length 9.0 matches none of the lengths passed below. The extents can
        // therefore come out right only from the arguments, and the later check of voxelLength
        // shows that the kernel has set it to h.
        loadImage(7, 6, 5, false, pattern8, 9.0);
        QString error;
        const bool ok = c.nearest ? scaleImageNearest(c.h, c.old[0], c.old[1], c.old[2], error)
                                  : scaleImageTriLinear(c.h, c.old[0], c.old[1], c.old[2], error);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(extents(), c.extents);
        EXPECT_DOUBLE_EQ(GrayValueImage::voxelLength(), c.h);
        EXPECT_EQ(currentValues(), c.expected) << c.nearest << " " << c.h;
    }
    // Equal lengths reproduce the image with both kernels.
    for (const bool nearest : {false, true})
        for (const double length : {1.0, 3.5}) {
            // With h equal to the old length, the cell-centred coordinate (x' + 0.5) - 0.5 is x'
            // itself, so the trilinear blend puts its whole weight on one voxel. Length 3.5 shows
            // that the ratio counts, not the length.
            loadImage(7, 6, 5, true, pattern16);
            const std::vector<int> input = currentValues();
            QString error;
            ASSERT_TRUE(nearest ? scaleImageNearest(length, length, length, length, error)
                                : scaleImageTriLinear(length, length, length, length, error));
            EXPECT_EQ(currentValues(), input) << nearest << " " << length;
        }
    // 3 * 1.0 / 10.0 = 0.3 rounds to 0 voxels, which both kernels refuse.
    loadImage(3, 3, 3, false, pattern8);
    QString error;
    EXPECT_FALSE(scaleImageTriLinear(10.0, 1.0, 1.0, 1.0, error));
    EXPECT_EQ(error, QStringLiteral("not possible to scale: image gets to small"));
    // Uses the image loaded for the trilinear call, which that refusal must have left in place.
    EXPECT_FALSE(scaleImageNearest(10.0, 1.0, 1.0, 1.0, error));
    EXPECT_EQ(error, QStringLiteral("Nearest Neighbour not possible to scale: image gets to small"));
    EXPECT_FALSE(GrayValueImage::hasPrevious());
}

// Cropping and embedding are one operation: a window of the given length is laid over the old
// image, and whatever lies outside that image is filled with 0.
TEST_F(ImageResamplingTest, CropEmbedAndEightBitSampling)
{
    // The value spells out the voxel's coordinates, so a mix-up of axes shows up in the number.
    // The smallest is 1000, so no old voxel can be taken for the 0 of the fill, and the values
    // need 16 bits.
    loadImage(4, 3, 2, true, [](int x, int y, int z) { return 1000 * (x + 1) + 100 * y + 10 * z; });
    // Old coordinate of the new voxel 0 on each axis; a negative start adds a border. With the
    // lengths below, x runs from -1 to 4 and gains an empty column on both sides, y runs from 1 to
    // 2 and loses row 0, and z runs from 0 to 2 and gains an empty slice at the end.
    const int start[3] = {-1, 1, 0};
    const int length[3] = {6, 2, 3};
    QString error;
    ASSERT_TRUE(changeImageSize(start, length, error));
    EXPECT_EQ(extents(), (std::array<int, 3>{6, 2, 3}));
    EXPECT_TRUE(GrayValueImage::is16Bit());
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x) {
                const int ox = x - 1, oy = y + 1, oz = z;
                // oy is at least 1 and oz at least 0 here, so their lower bounds need no test.
                const bool inside = ox >= 0 && ox < 4 && oy < 3 && oz < 2;
                EXPECT_EQ(GrayValueImage::value(x, y, z), inside ? 1000 * (ox + 1) + 100 * oy + 10 * oz : 0)
                    << x << " " << y << " " << z;
            }

    // Traced through the formula below: 2001 in the window 1000 to 3000 gives 1001 * 255 / 2000 =
    // 127.6, hence 127, and 2010 gives 128.8, hence 128. For a window of zero width the division
    // has no meaning: the minimum itself maps to 0 and anything above it to 255.
    struct Case
    {
        int value;
        std::uint16_t minimum, maximum;
        int expected;
    };
    // out = trunc((clamp(v) - m) 255 / (M - m)); a window upside down gives 255.
    const Case cases[] = {{1000, 1000, 3000, 0}, {900, 1000, 3000, 0},   {3000, 1000, 3000, 255},
                          {4000, 1000, 3000, 255}, {2000, 1000, 3000, 127}, {2001, 1000, 3000, 127},
                          {2010, 1000, 3000, 128}, {50, 3000, 1000, 255}, {1500, 1500, 1500, 0},
                          {1501, 1500, 1500, 255}};
    for (const Case& c : cases) {
        // All voxels are equal, so the check of the last one, (1, 1, 1), stands for the result.
        loadImage(2, 2, 2, true, [&](int, int, int) { return c.value; });
        ASSERT_TRUE(sampleTo8Bit(c.minimum, c.maximum, error));
        EXPECT_FALSE(GrayValueImage::is16Bit());
        EXPECT_EQ(GrayValueImage::value(1, 1, 1), c.expected) << c.value << " " << c.minimum << " " << c.maximum;
        // A successful call keeps the image it replaced, with its old depth, although the current
        // one now has 8 bits.
        EXPECT_TRUE(GrayValueImage::previousIs16Bit());
    }
}

// Each kernel must notice a cancel, report it in its own words and leave the image as it was.
TEST_F(ImageResamplingTest, CancelRestoresTheImage)
{
    const int start[3] = {0, 0, 0};
    const int length[3] = {2, 2, 2};
    struct Case
    {
        std::function<bool(QString&)> kernel;
        const char* message;
    };
    // All of these calls have valid arguments for a 4 x 4 x 4 image; down-sampling by 2, for
    // example, would give 2 x 2 x 2. A false result thus comes from the cancel and not from a
    // refused size, which the message confirms.
    const Case cases[] = {
        {[&](QString& e) { return changeImageSize(start, length, e); }, "change size was cancelled"},
        {[](QString& e) { return sampleTo8Bit(0, 100, e); }, "image sampling was cancelled"},
        {[](QString& e) { return downsampleImage(2, 0, e); }, "down-sampling was cancelled"},
        {[](QString& e) { return scaleImageNearest(0.5, 1, 1, 1, e); }, "Nearest neighbour scaling was cancelled"},
        {[](QString& e) { return scaleImageTriLinear(0.5, 1, 1, 1, e); }, "TriLinear scaling was cancelled"},
    };
    for (const Case& c : cases) {
        // Loaded with 16 bits so that a half-finished reduction to 8 bits would show in the depth
        // as well as in the values.
        loadImage(4, 4, 4, true, pattern16);
        const std::vector<int> input = currentValues();
        QString error;
        {
            // Lives just for the kernel call; the block ends before the checks and before the next
            // case loads its image.
            PressedCancel cancel;
            EXPECT_FALSE(c.kernel(error));
        }
        EXPECT_EQ(error, QString::fromLatin1(c.message));
        EXPECT_EQ(currentValues(), input);
        EXPECT_TRUE(GrayValueImage::is16Bit());
        // A kernel that sets the old image aside before it works has to move it back on cancel,
        // not copy it, or a previous image would remain.
        EXPECT_FALSE(GrayValueImage::hasPrevious());
    }
}

}  // namespace
}  // namespace tessaro
