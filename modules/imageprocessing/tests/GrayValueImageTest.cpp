/*
 * Exercises the static image store and the statistics computed from it. Images live in a current
 * and a previous slot, each with its own depth and voxel length; tests fill, move and restore them
 * and check that a preview on a crop leaves no trace. The histogram is computed from the current
 * slot and feeds the Otsu threshold, mean, ranges and fraction above a value, so computeHistogram
 * has to run after loading and before those are read.
 */
#include "modules/imageprocessing/GrayValueImage.h"

#include "core/startup/tests/LogCapture.h"
#include "modules/imageprocessing/SmoothingFilters.h"
#include "modules/imageprocessing/tests/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using namespace imagetest;

// Both slots are static, so without the clear a test would inherit the images of the one before
// it.
class GrayValueImageTest : public ::testing::Test
{
protected:
    void TearDown() override { GrayValueImage::clear(); }
};

TEST_F(GrayValueImageTest, SixteenBitDataWithEightSourceBitsKeepsTheLowByte)
{
    struct Case
    {
        int sourceBits;
        bool wide;
    };
    // Only the 8 bit source is stored in bytes. The 12 bit case keeps 0x1234, which is above 4095,
    // so values are not masked to the source depth.
    for (const Case c : {Case{8, false}, Case{12, true}, Case{16, true}}) {
        // Built anew for each case, since loading takes over ownership of the grid.
        auto g = std::make_unique<VG16>(3, 2, 2);
        g->set(1, 1, 1, 0x1234);
        g->set(2, 0, 0, 0x00ff);
        GrayValueImage::loadFromVG16(std::move(g), c.sourceBits, 2.5e-6, QStringLiteral("a.raw"));
        EXPECT_EQ(GrayValueImage::is16Bit(), c.wide) << c.sourceBits;
        EXPECT_EQ(GrayValueImage::value(1, 1, 1), c.wide ? 0x1234 : 0x34) << c.sourceBits;
        EXPECT_EQ(GrayValueImage::value(2, 0, 0), 0xff);
        EXPECT_EQ(GrayValueImage::nx(), 3);
        EXPECT_EQ(GrayValueImage::sourceBits(), c.sourceBits);
        EXPECT_DOUBLE_EQ(GrayValueImage::voxelLength(), 2.5e-6);
        EXPECT_FALSE(GrayValueImage::hasPrevious());
    }
}

TEST_F(GrayValueImageTest, SlotsMoveAndRestoreWithTheirDepthAndVoxelLength)
{
    // The voxel read back later, (3, 2, 1), holds 1000 + 3 + 20 + 100 = 1123, too large for a
    // byte, so a loss of depth in a move would show.
    loadImage(4, 3, 2, true, [](int x, int y, int z) { return 1000 + x + 10 * y + 100 * z; }, 3.0);
    GrayValueImage::moveCurrentToPrevious();
    EXPECT_FALSE(GrayValueImage::hasCurrent());
    EXPECT_EQ(GrayValueImage::nx(), 0);
    EXPECT_EQ(GrayValueImage::previousNx(), 4);
    EXPECT_TRUE(GrayValueImage::previousIs16Bit());
    EXPECT_DOUBLE_EQ(GrayValueImage::previousVoxelLength(), 3.0);
    EXPECT_EQ(GrayValueImage::previousValue(3, 2, 1), 1123);
    // Gives the current slot a new image, so that the restore has to replace something and not
    // just fill an empty slot.
    GrayValueImage::createCurrent(4, 3, 2, 3.0, true);
    GrayValueImage::setValue(0, 0, 0, 70000 % 65536);
    EXPECT_EQ(GrayValueImage::value(0, 0, 0), 70000 % 65536);
    GrayValueImage::restorePrevious();
    EXPECT_FALSE(GrayValueImage::hasPrevious());
    // An empty previous slot reports a voxel length of 0.
    EXPECT_DOUBLE_EQ(GrayValueImage::previousVoxelLength(), 0.0);
    EXPECT_EQ(GrayValueImage::value(3, 2, 1), 1123);
    // 8-bit slots truncate what they are given.
    GrayValueImage::createPrevious(2, 2, 2, 1.0, false);
    GrayValueImage::setPreviousValue(1, 1, 1, 0x1ff);
    EXPECT_EQ(GrayValueImage::previousValue(1, 1, 1), 0xff);
}

// The grid handed back is the previous slot's own, of the depth asked for.
TEST_F(GrayValueImageTest, CreatePreviousReturnsTheNewGrid)
{
    for (const bool wide : {false, true}) {
        GrayValueImage::clear();
        const GrayValueImage::GridPointer grid = GrayValueImage::createPrevious(3, 2, 1, 0.5, wide);
        EXPECT_EQ(std::holds_alternative<VG16*>(grid), wide);
        if (wide) {
            // Comparing pointers shows that the caller gets the slot's grid itself; the write
            // through it below is then visible to previousValue without being handed back.
            ASSERT_EQ(std::get<VG16*>(grid), GrayValueImage::previous16());
            std::get<VG16*>(grid)->set(2, 1, 0, 4000);
            EXPECT_EQ(GrayValueImage::previousValue(2, 1, 0), 4000);
        } else {
            ASSERT_EQ(std::get<VG8*>(grid), GrayValueImage::previous8());
            std::get<VG8*>(grid)->set(2, 1, 0, 200);
            EXPECT_EQ(GrayValueImage::previousValue(2, 1, 0), 200);
        }
        EXPECT_EQ(GrayValueImage::previousNx(), 3);
        EXPECT_EQ(GrayValueImage::previousIs16Bit(), wide);
        EXPECT_DOUBLE_EQ(GrayValueImage::previousVoxelLength(), 0.5);
    }
}

TEST_F(GrayValueImageTest, PreviewWorksOnACropAndEndPreviewPutsEverythingBack)
{
    loadImage(6, 5, 4, false, pattern8);
    QString error;
    // Run for its side effect: the unfiltered image goes to the previous slot, so the preview has
    // two filled slots to put aside.
    ASSERT_TRUE(meanFilter(1, error));
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    const std::vector<int> current = currentValues();
    const std::vector<int> previous = previousValues();
    const auto histogram = GrayValueImage::histogram();
    const double mean = GrayValueImage::meanGrayValue();

    // The bounds come in pairs for x, y and z and include both ends: 1 to 3, 2 to 4 and 1 to 2
    // give a crop of 3 x 3 x 2.
    GrayValueImage::beginPreview(1, 3, 2, 4, 1, 2);
    EXPECT_EQ(GrayValueImage::nx(), 3);
    EXPECT_EQ(GrayValueImage::ny(), 3);
    EXPECT_EQ(GrayValueImage::nz(), 2);
    EXPECT_FALSE(GrayValueImage::hasPrevious());
    // Crop voxel (2, 1, 1) plus the lower bounds (1, 2, 1) is (3, 3, 2) in the full image, at
    // index (2 * 5 + 3) * 6 + 3 = 81.
    EXPECT_EQ(GrayValueImage::value(2, 1, 1), current[(2 * 5 + 3) * 6 + 3]);
    // Filter and histogram overwrite the slots and the statistics on purpose, so endPreview has
    // changes to undo.
    ASSERT_TRUE(medianFilter(1, error));
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    GrayValueImage::endPreview();

    EXPECT_EQ(GrayValueImage::nx(), 6);
    EXPECT_EQ(currentValues(), current);
    EXPECT_EQ(previousValues(), previous);
    EXPECT_EQ(GrayValueImage::histogram(), histogram);
    EXPECT_DOUBLE_EQ(GrayValueImage::meanGrayValue(), mean);
}

// Numbers from a numpy brute force over all thresholds t of the between-class
// variance w0 w1 (m0 - m1)^2 with class 0 = {g <= t}, first maximum.
TEST_F(GrayValueImageTest, OtsuThresholdMatchesTheBetweenClassVarianceMaximum)
{
    // The term (i * 7919) % 31 - 15 spreads each base by 15 to both sides and the middle one gets
    // up to 4 more, so the clusters lie within 25 to 55, 105 to 139 and 185 to 215.
    const int base[3] = {40, 120, 200};
    loadImage(16, 16, 16, false, [&](int x, int y, int z) {
        const int i = (z * 16 + y) * 16 + x;
        return base[i % 3] + (i * 7919) % 31 - 15 + (i % 3 == 1 ? (i * 13) % 5 : 0);
    });
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));
    // Thresholds from 55 up to 104 split the voxels identically, as no grey value lies between the
    // first two clusters. The first maximum is therefore the top value of the lowest cluster.
    EXPECT_EQ(GrayValueImage::otsuThreshold(), 55u);
    EXPECT_NEAR(GrayValueImage::meanGrayValue(), 120.645263671875, 1e-12);

    struct Case
    {
        std::vector<int> levels;
        unsigned int threshold;
    };
    // One grey value: no split, 0. Two levels: the lower one.
    for (const Case& c : {Case{{100}, 0u}, Case{{30, 200}, 30u}, Case{{0, 65535}, 0u}, Case{{1000, 3000}, 1000u}}) {
        // Relies on the levels being listed in ascending order, so the last one decides the depth.
        const bool wide = c.levels.back() > 255;
        loadImage(4, 4, 4, wide, [&](int x, int, int) { return c.levels[x % c.levels.size()]; });
        ASSERT_TRUE(GrayValueImage::computeHistogram(false));
        EXPECT_EQ(GrayValueImage::otsuThreshold(), c.threshold) << c.levels.back();
    }
}

TEST_F(GrayValueImageTest, HistogramStatisticsAndFractionAbove)
{
    struct Case
    {
        int value;
        double grayHigh;
    };
    // A single grey value is the edge case for the ranges. At 0 there is nothing below the upper
    // end to search, and the low count is still 0.
    for (const Case c : {Case{0, 0.0}, Case{100, 100.0}}) {
        loadImage(5, 4, 3, false, [&](int, int, int) { return c.value; });
        ASSERT_TRUE(GrayValueImage::computeHistogram(true));
        const auto h = GrayValueImage::histogram();
        ASSERT_EQ(h.size(), 256u);
        EXPECT_EQ(h[c.value].second, 60.0);
        EXPECT_EQ(h[200].first, 200.0);
        // The range starts at 0 even when the lowest occupied grey value is 100.
        EXPECT_EQ(GrayValueImage::grayRange(), std::make_pair(0.0, c.grayHigh));
        EXPECT_EQ(GrayValueImage::countRange(), std::make_pair(0.0, 60.0));
        EXPECT_DOUBLE_EQ(GrayValueImage::meanGrayValue(), c.value);
        // Strictly above: voxels equal to the limit do not count, so a constant image gives 0 at
        // its own value.
        EXPECT_EQ(GrayValueImage::fractionAbove(c.value), 0.0);
        EXPECT_EQ(GrayValueImage::fractionAbove(255), 0.0);
    }
    // Values x + 10: 12 voxels each at 10 to 14; two of the five lie above 12.
    loadImage(5, 4, 3, true, [](int x, int, int) { return 10 + x; });
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    EXPECT_EQ(GrayValueImage::histogram().size(), 65536u);
    // The values 13 and 14 hold 24 of the 60 voxels.
    EXPECT_DOUBLE_EQ(GrayValueImage::fractionAbove(12), 0.4);
    EXPECT_DOUBLE_EQ(GrayValueImage::meanGrayValue(), 12.0);
    // Below 14 there are empty grey values, so the count range starts at 0.
    EXPECT_EQ(GrayValueImage::grayRange(), std::make_pair(0.0, 14.0));
    EXPECT_EQ(GrayValueImage::countRange(), std::make_pair(0.0, 12.0));
}

// The grey range ends at the last value counted more than N / 1,000,000
// times; the count range's low end looks only below that value.
TEST_F(GrayValueImageTest, HistogramStatisticsFollowTheCountFloorAndAreLogged)
{
    // 2,000,000 voxels: a value needs 3 voxels to count, so 50 (2 voxels) is
    // left out and 30 (3 voxels) ends the range.
    loadImage(200, 100, 100, false, [](int x, int y, int z) {
        // The first row holds the exceptions, 2 voxels at 50 and 3 at 30. The floor is 2,000,000 /
        // 1,000,000 = 2 and must be exceeded, so 3 passes and 2 does not.
        if (z == 0 && y == 0)
            return x < 2 ? 50 : x < 5 ? 30 : 10;
        return 10;
    });
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    EXPECT_EQ(GrayValueImage::grayRange(), std::make_pair(0.0, 30.0));
    EXPECT_EQ(GrayValueImage::countRange(), std::make_pair(0.0, 2000000.0 - 5.0));

    // Counts 3, 2, 1 at 0, 1, 2: the low end is the smallest count below 2.
    testing::LogCapture log;
    // Row 0 gives three voxels of 0; row 1 gives two of 1 and one of 2. With 6 voxels the floor is
    // below 1, so the single voxel at 2 already ends the grey range.
    loadImage(3, 2, 1, false, [](int x, int y, int) { return y == 0 ? 0 : x == 2 ? 2 : 1; });
    ASSERT_TRUE(GrayValueImage::computeHistogram(true));
    EXPECT_EQ(GrayValueImage::grayRange(), std::make_pair(0.0, 2.0));
    // The count 1 belongs to the end value 2 itself and is not looked at, which leaves 2 as the
    // smallest and 3 as the largest count.
    EXPECT_EQ(GrayValueImage::countRange(), std::make_pair(2.0, 3.0));
    // The logged length is the highest index, one less than the 256 entries.
    EXPECT_NE(log.text().find("Histogram length: 255\n"), std::string::npos);
    EXPECT_NE(log.text().find("Histogram: gray   = (0.000000e+00, 2.000000e+00)\n"), std::string::npos);
    EXPECT_NE(log.text().find("           number = (2.000000e+00, 3.000000e+00)\n"), std::string::npos);

    // Without statistics the ranges stay as they were; 16 bit logs 65535.
    log.clear();
    loadImage(2, 2, 2, true, [](int x, int, int) { return 1000 * x; });
    ASSERT_TRUE(GrayValueImage::computeHistogram(false));
    // These are still the ranges of the 3 x 2 x 1 image, although the current one holds 0 and
    // 1000. Code that reads them must have asked for statistics on the same image.
    EXPECT_EQ(GrayValueImage::grayRange(), std::make_pair(0.0, 2.0));
    EXPECT_EQ(GrayValueImage::countRange(), std::make_pair(2.0, 3.0));
    EXPECT_NE(log.text().find("Histogram length: 65535\n"), std::string::npos);
    // Meaningful only because the log was cleared; the earlier run with statistics wrote this
    // line.
    EXPECT_EQ(log.text().find("Histogram: gray"), std::string::npos);
}

TEST_F(GrayValueImageTest, CancelledHistogramReportsItself)
{
    loadImage(4, 4, 8, false, pattern8);
    // Set up before the call, so the histogram meets the cancel from its start and has to report
    // it through its return value.
    PressedCancel cancel;
    EXPECT_FALSE(GrayValueImage::computeHistogram(false));
}

}  // namespace
}  // namespace tessaro
