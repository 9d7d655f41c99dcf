/*
 * Checks hysteresisThreshold and phansalkarThreshold against stored reference tables, small rows
 * worked out by hand, and a pressed Cancel. Both take a parameter object whose flag selects the
 * output: either a separate structure of 0 and 1 handed back in the parameters, or the current
 * image overwritten with 0 and the foreground value. The image is shared by all tests, so each one
 * loads its own field first and the fixture clears it afterwards. The tables are laid out with x
 * fastest, and the helpers that flatten images and structures must keep that order.
 */
#include "modules/imageprocessing/LocalThresholds.h"

#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tessaro {
namespace {

using namespace imagetest;

// A scattered 8-bit field, so that hysteresis regions stay apart.
int hashPattern(int x, int y, int z)
{
    // The products wrap modulo 2^32, which is well defined for unsigned types, so the field is the
    // same on every platform. The tables below depend on these exact factors; the remainder keeps
    // the values in 0 to 250.
    const std::uint32_t h = (std::uint32_t(x) * 73856093u) ^ (std::uint32_t(y) * 19349663u) ^
                            (std::uint32_t(z) * 83492791u);
    return int(h % 251u);
}

// Made once with scipy 1.10 on hashPattern:
// - kHysteresis (8 x 7 x 6, lower 225, upper 245): numpy isin of the labels of
//   scipy.ndimage.label(a >= 225, structure=np.ones((3, 3, 3))) that hold a
//   voxel > 245; 10 strong and 31 weak voxels give 36 foreground voxels;
// - kPhansalkar (6 x 5 x 4, radius 1, k 0.3, R 0.4): numpy transcription of
//   T = m M (1 + 2 exp(-10 m) + k (s / R - 1)) over the in-image ball, np.std
//   as s; foreground where T < g.
const std::vector<int> kHysteresis = {
    0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1,
    0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
    0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
};
// 6 * 5 * 4 = 120 entries, used for both depths.
const std::vector<int> kPhansalkar = {
    0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0,
    0, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1,
    1, 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0,
    1, 1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1,
    0, 1, 1, 0, 0, 0, 1, 1,
};

class LocalThresholdsTest : public ::testing::Test
{
protected:
    // The image is static and would otherwise stay loaded after the test that made it, also when
    // an ASSERT ends that test early.
    void TearDown() override { GrayValueImage::clear(); }
};

// Flattens a structure in the order of currentValues, so that both can be compared with the same
// table.
std::vector<int> structureValues(const VG& g)
{
    std::vector<int> v;
    for (int z = 0; z < g.nz(); ++z)
        for (int y = 0; y < g.ny(); ++y)
            for (int x = 0; x < g.nx(); ++x)
                v.push_back(g.get(x, y, z));
    return v;
}

TEST_F(LocalThresholdsTest, HysteresisEqualsTheTwentySixConnectedLabelReference)
{
    // The thresholds are compared with the raw grey values: the field and the limits 225 and 245
    // are the same at both depths, so one table serves both.
    for (const bool wide : {false, true}) {
        loadImage(8, 7, 6, wide, hashPattern);
        const std::vector<int> input = currentValues();
        // Structure mode: IDs 0 and 1 only, the store untouched.
        HysteresisParameters toStructure(225, 245, true);
        QString error;
        ASSERT_TRUE(hysteresisThreshold(toStructure, error));
        ASSERT_TRUE(toStructure.result);
        EXPECT_EQ(structureValues(*toStructure.result), kHysteresis) << wide;
        // This also protects the second half of the loop, which thresholds the same loaded image
        // without loading it again.
        EXPECT_EQ(currentValues(), input);
        EXPECT_FALSE(GrayValueImage::hasPrevious());

        // Image mode: the foreground value of the depth, the input kept as previous.
        HysteresisParameters toImage(225, 245, false);
        EXPECT_EQ(toImage.strongValue, wide ? 65535 : 255);
        // Half the strong value, rounded down: 255 / 2 = 127 and 65535 / 2 = 32767. The result
        // compared below holds only 0 and the strong value, so no weak mark may remain in it.
        EXPECT_EQ(toImage.weakValue, wide ? 32767 : 127);
        ASSERT_TRUE(hysteresisThreshold(toImage, error));
        std::vector<int> expected = kHysteresis;
        for (int& v : expected)
            v *= wide ? 65535 : 255;
        EXPECT_EQ(currentValues(), expected) << wide;
        EXPECT_EQ(previousValues(), input);
    }
}

TEST_F(LocalThresholdsTest, HysteresisGrowsOnlyFromVoxelsAboveTheUpperThreshold)
{
    // Row: 120 | 60 80 100 | 30 | 60 60 | 50 40 ; lower 50, upper 100.
    const std::vector<int> row = {120, 60, 80, 100, 30, 60, 60, 50, 40};
    // 60, 80 and 100 are weak and hang together with the strong 120. The 30 breaks the chain, so
    // the later 60, 60, 50 reach the lower threshold but touch no strong voxel, and 40 is below
    // it.
    const std::vector<int> expected = {255, 255, 255, 255, 0, 0, 0, 0, 0};
    loadImage(9, 1, 1, false, [&](int x, int, int) { return row[x]; });
    HysteresisParameters params(50, 100, false);
    QString error;
    ASSERT_TRUE(hysteresisThreshold(params, error));
    EXPECT_EQ(currentValues(), expected);
    // Lower = upper: a voxel at that value is weak and survives next to a higher one.
    loadImage(4, 1, 1, false, [](int x, int, int) { return x == 0 ? 90 : x == 1 ? 70 : 70 - x; });
    // The row is 90, 70, 68, 67: 90 is above 70 and strong, 70 is only equal and needs its
    // neighbour, the rest fall below.
    HysteresisParameters equal(70, 70, false);
    ASSERT_TRUE(hysteresisThreshold(equal, error));
    EXPECT_EQ(currentValues(), (std::vector<int>{255, 255, 0, 0}));
    // Corner contact counts: (1,1,1) touches the strong (0,0,0) by a corner only.
    loadImage(2, 2, 2, false, [](int x, int y, int z) { return x + y + z == 0 ? 200 : x + y + z == 3 ? 80 : 0; });
    HysteresisParameters corner(50, 100, true);
    ASSERT_TRUE(hysteresisThreshold(corner, error));
    EXPECT_EQ(corner.result->get(1, 1, 1), 1);
}

TEST_F(LocalThresholdsTest, PhansalkarEqualsItsNumpyTranscription)
{
    // This threshold works on grey values relative to the range of the depth, unlike the
    // hysteresis limits. Since 255 * 257 = 65535, the factor 257 maps one range exactly onto the
    // other, and the largest value becomes 250 * 257 = 64250.
    for (const bool wide : {false, true}) {
        // 16 bit: the same field scaled to the wider range keeps m and s.
        loadImage(6, 5, 4, wide, [&](int x, int y, int z) { return hashPattern(x, y, z) * (wide ? 257 : 1); });
        PhansalkarParameters params(1, 0.3, 0.4, true);
        QString error;
        ASSERT_TRUE(phansalkarThreshold(params, error));
        EXPECT_EQ(structureValues(*params.result), kPhansalkar) << wide;
    }
}

TEST_F(LocalThresholdsTest, PhansalkarWorkedExampleSplitsAt54)
{
    // At radius 0 the ball is the voxel alone, so s = 0 and R drops out of the formula; two very
    // different values of R must therefore give the same split.
    for (const double R : {0.5, 3.0}) {
        loadImage(256, 1, 1, false, [](int x, int, int) { return x; });
        PhansalkarParameters params(0, 0.25, R, false);
        QString error;
        ASSERT_TRUE(phansalkarThreshold(params, error));
        // With s = 0 and k = 0.25 the threshold is g (0.75 + 2 exp(-10 m)), which is below g once
        // m > ln(8) / 10 = 0.2079. For m = g / 255 that means g > 53.03, so 54 is the first
        // foreground value. At g = 0 the threshold is 0 as well, and the strict comparison leaves
        // it background.
        for (int g = 0; g < 256; ++g)
            ASSERT_EQ(GrayValueImage::value(g, 0, 0), g >= 54 ? 255 : 0) << g << " R " << R;
        EXPECT_EQ(GrayValueImage::previousValue(200, 0, 0), 200);
    }
}

TEST_F(LocalThresholdsTest, CancelLeavesTheImageAndGivesAOneVoxelStructure)
{
    struct Case
    {
        bool toStructure;
        bool hysteresis;
        const char* message;
    };
    // The messages are compared literally, and only the Phansalkar one ends with a full stop.
    for (const Case c : {Case{false, true, "hysteresis filter was cancelled"},
                         Case{true, true, "hysteresis filter was cancelled"},
                         Case{false, false, "Phansalkar filter was cancelled."},
                         Case{true, false, "Phansalkar filter was cancelled."}}) {
        loadImage(8, 7, 6, false, hashPattern);
        const std::vector<int> input = currentValues();
        QString error;
        // Starts as true so that the check below passes only if the filter itself reported the
        // failure.
        bool ok = true;
        // The parameter objects live only inside their branch, so the structure is moved out here
        // to be examined once Cancel is released.
        std::unique_ptr<VG> result;
        {
            PressedCancel cancel;
            if (c.hysteresis) {
                HysteresisParameters p(225, 245, c.toStructure);
                ok = hysteresisThreshold(p, error);
                result = std::move(p.result);
            } else {
                PhansalkarParameters p(1, 0.3, 0.4, c.toStructure);
                ok = phansalkarThreshold(p, error);
                result = std::move(p.result);
            }
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, QString::fromLatin1(c.message));
        EXPECT_EQ(currentValues(), input);
        EXPECT_FALSE(GrayValueImage::hasPrevious());
        if (c.toStructure) {
            // In structure mode a cancelled run still hands over an object, a single voxel instead
            // of a null pointer.
            ASSERT_TRUE(result);
            EXPECT_EQ(result->nx() * result->ny() * result->nz(), 1);
        }
    }
}

}  // namespace
}  // namespace tessaro
