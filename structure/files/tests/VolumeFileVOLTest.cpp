/*
 * Checks the reader and writer for headerless or header-prefixed files of 32-bit floats, stored
 * with x running fastest. On reading, floats are mapped linearly onto 0 .. 65535 over a value
 * range; the result goes to a 16-bit grid or histogram, or is compared with thresholds to give
 * material IDs. The range comes from the data unless a usable user range is set, and the order of
 * the setter calls matters, since setting thresholds clears that range. Input files are produced
 * partly by numpy, and tests that depend on it are skipped without it.
 */
#include "structure/files/VolumeFileVOL.h"

#include "FileTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

#include <limits>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;
using testing::writeFile;

// One call of toSixteenBit: v is mapped from min .. max, and values outside that interval are
// clamped to its ends.
struct ConversionCase
{
    double v;
    double min;
    double max;
    std::uint16_t expected;
};

class VolumeFileVOLConversionTest : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(VolumeFileVOLConversionTest, MapsFloatsLinearlyOntoSixteenBitsRoundingHalvesAway)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(VolumeFileVOL::toSixteenBit(c.v, c.min, c.max), c.expected);
}

// The middle of -1 .. 3 gives 0.5 * 65535 = 32767.5, which rounds up to 32768. -2 and 4 lie
// outside and are clamped to 0 and 65535. In the last case min equals max, where a plain division
// would be by zero; the result is defined as 0.
INSTANTIATE_TEST_SUITE_P(Values, VolumeFileVOLConversionTest,
                         ::testing::Values(ConversionCase{1.0, -1.0, 3.0, 32768}, ConversionCase{-1.0, -1.0, 3.0, 0},
                                           ConversionCase{3.0, -1.0, 3.0, 65535}, ConversionCase{-2.0, -1.0, 3.0, 0},
                                           ConversionCase{4.0, -1.0, 3.0, 65535},
                                           ConversionCase{1.0, 0.0, 2.0, 32768}, ConversionCase{2.5, 0.0, 2.0, 65535},
                                           ConversionCase{-0.5, 0.0, 2.0, 0}, ConversionCase{5.0, 5.0, 5.0, 0}));

// Floats -1, 1, 2.5, 3 and -0.5 (x fastest over a 5 x 1 x 1 grid), made by numpy.
void writeFloats(const char* name, const char* values, int header = 0)
{
    // The type '<f4' fixes four little-endian bytes per value whatever the host. The tests open
    // the result through pathOf(name), so the script has to run in the test directory.
    const QString problem = runPython(QStringLiteral(R"(
import sys, numpy as np
with open(sys.argv[1], 'wb') as f:
    f.write(b'\0' * int(sys.argv[3]))
    f.write(np.array(eval(sys.argv[2]), dtype='<f4').tobytes())
)"),
                                      {QString::fromLatin1(name), QString::fromLatin1(values), QString::number(header)});
    // ASSERT_TRUE requires a function returning void and leaves this helper alone; the calling
    // test carries on.
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// Equal bounds 0 and 0 stand for no user range. thresholdsAfter asks for a setThresholds call
// following setValueRange.
struct RangeCase
{
    const char* name;
    double rangeMin;
    double rangeMax;
    bool thresholdsAfter;
    std::vector<std::uint16_t> expected;
};

class VolumeFileVOLRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(VolumeFileVOLRangeTest, ConvertsOverTheDataRangeOrAUserRangeInsideIt)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const RangeCase& c = GetParam();
    // 12 header bytes and five floats make 32 bytes; the header length set below must agree, as
    // the file length is checked against it.
    writeFloats("range.vol", "[-1, 1, 2.5, 3, -0.5]", 12);
    VolumeFileVOL file(pathOf("range.vol"));
    file.setHeaderLength(12);
    file.setExtents(5, 1, 1);
    file.setValueRange(c.rangeMin, c.rangeMax);
    // Even empty threshold lists clear the user range, so a caller who wants both must set the
    // range last.
    if (c.thresholdsAfter)
        file.setThresholds({}, {});
    int bits = 0;
    auto grid = file.readVG16(bits);
    ASSERT_TRUE(grid);
    // The reported width is that of the converted values, not of the 32-bit floats in the file.
    EXPECT_EQ(bits, 16);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(grid->get(x, 0, 0), c.expected[x]) << x;
}

// Over the data range -1 .. 3 the value 2.5 gives 3.5 / 4 * 65535 = 57343.1, stored as 57343. Over
// 0 .. 2 it is clamped to 65535. The range 0 .. 4 exceeds the data maximum 3 and is ignored as a
// whole, not cut to 0 .. 3, where 1 would give 21845 instead of 32768.
INSTANTIATE_TEST_SUITE_P(
    Ranges, VolumeFileVOLRangeTest,
    ::testing::Values(RangeCase{"DataRange", 0, 0, false, {0, 32768, 57343, 65535, 8192}},
                      RangeCase{"UserRangeInside", 0.0, 2.0, false, {0, 32768, 65535, 65535, 0}},
                      RangeCase{"UserRangeReachingOutside", 0.0, 4.0, false, {0, 32768, 57343, 65535, 8192}},
                      RangeCase{"ThresholdsClearTheUserRange", 0.0, 2.0, true, {0, 32768, 57343, 65535, 8192}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VolumeFileVOLTest, ThresholdsComparedWithTheSixteenBitValueGiveMaterialIDs)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // Over the range 0 .. 65535 a float converts to itself.
    writeFloats("classes.vol", "[0, 1000, 1001, 65535, 20000, 999, 1000.4, 1000.6]");
    VolumeFileVOL file(pathOf("classes.vol"));
    file.setExtents(2, 2, 2);
    // Each threshold is the inclusive upper bound of its class: 1000 gets ID 0 and 1001 gets ID 1.
    // Comparison follows rounding, so 1000.4 becomes 1000 and stays in class 0, while 1000.6
    // becomes 1001 and falls in class 1.
    file.setThresholds({1000, 65535}, {0, 1});
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    const unsigned char expected[8] = {0, 0, 1, 1, 1, 0, 0, 1};
    // Unfolds the file index with x fastest, then y, then z; i = 5 is voxel (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grid->get(i % 2, (i / 2) % 2, i / 4), expected[i]) << i;
    // The limits stay in the units of the file's floats.
    EXPECT_DOUBLE_EQ(file.minValue(), 0.0);
    EXPECT_DOUBLE_EQ(file.maxValue(), 65535.0);

    VolumeFileVOL narrow(pathOf("classes.vol"));
    narrow.setExtents(2, 2, 2);
    // The only class ends at 1000, so 1001 has nowhere to go and the whole read fails rather than
    // inventing an ID.
    narrow.setThresholds({1000}, {0});
    LogCapture log;
    EXPECT_FALSE(narrow.readVG());
    EXPECT_TRUE(log.contains("falls in no threshold class"));
}

TEST(VolumeFileVOLTest, SubBoxRangeStartsAtZeroUnlessTheBoxHoldsTheFirstValue)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // In the 2 x 1 x 3 grid, 100 and -50 form the slice z = 0, which the first sub-box leaves out.
    writeFloats("box.vol", "[100, -50, 2, 4, 6, 8]");
    VolumeFileVOL file(pathOf("box.vol"));
    file.setExtents(2, 1, 3);
    file.setSubBox(0, 0, 1, 2, 1, 2);
    auto histogram = file.readHistogram();
    ASSERT_TRUE(file.lastReadSucceeded());
    // The smallest value in the box is 2, yet the minimum is 0, because the file's first value
    // lies outside the box. The bins below depend on this: 2 / 8 * 65535 = 16383.75 goes to bin
    // 16384.
    EXPECT_DOUBLE_EQ(file.minValue(), 0.0);
    EXPECT_DOUBLE_EQ(file.maxValue(), 8.0);
    // 2, 4, 6, 8 over [0, 8].
    for (int bin : {16384, 32768, 49151, 65535})
        EXPECT_EQ(histogram->fineCount(bin), 1u) << bin;
    EXPECT_EQ(histogram->coarseShift(), 8);

    VolumeFileVOL whole(pathOf("box.vol"));
    whole.setExtents(2, 1, 3);
    // Takes z = 0 and 1, so the first value, 100, is included and the limits are the true ones of
    // 100, -50, 2 and 4.
    whole.setSubBox(0, 0, 0, 2, 1, 2);
    ASSERT_TRUE(whole.readHistogram());
    EXPECT_DOUBLE_EQ(whole.minValue(), -50.0);
    EXPECT_DOUBLE_EQ(whole.maxValue(), 100.0);
}

TEST(VolumeFileVOLTest, FileOfTheWrongLengthShowsTheWarningAndReadsNothing)
{
    // Six floats need 24 bytes; the extra one makes the length 25.
    writeFile(testDir() / "long.vol", std::string(4 * 6 + 1, '\0'));
    VolumeFileVOL file(pathOf("long.vol"));
    file.setExtents(1, 2, 3);
    // Must exist before the read, whose message it records.
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    const std::string expected = "Input file " + pathOf("long.vol").toStdString() +
                                 "\n file length 25 does not agree with your header 0 and edge lengths 1,2, and 3.\n"
                                 "Expected file size (floats): 24.\nTry reading the file as int by renaming to .raw "
                                 "format\n";
    EXPECT_TRUE(log.contains(expected)) << log.text();

    VolumeFileVOL missing(pathOf("missing.vol"));
    missing.setExtents(1, 1, 1);
    EXPECT_FALSE(missing.readVG());
    // Without extents there is no expected size, and the read must fail as well.
    VolumeFileVOL noExtents(pathOf("long.vol"));
    EXPECT_FALSE(noExtents.readVG());
}

// One inf would make the range infinite and put every finite voxel into class 0;
// NaN has no 16-bit value at all.
TEST(VolumeFileVOLTest, NonFiniteValuesAreRefusedWithTheirPosition)
{
    for (const float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        // The bad value sits in the middle, so the reported position (1, 0, 0) cannot be mistaken
        // for a default of zeros.
        const float values[3] = {1.0f, bad, 2.0f};
        writeFile(testDir() / "bad.vol", std::string(reinterpret_cast<const char*>(values), sizeof values));
        VolumeFileVOL file(pathOf("bad.vol"));
        file.setExtents(3, 1, 1);
        LogCapture log;
        int bits = 0;
        EXPECT_EQ(file.readVG16(bits), nullptr) << bad;
        EXPECT_TRUE(log.contains("is not a finite number.")) << log.text();
        EXPECT_TRUE(log.contains("at (1, 0, 0) of '" + pathOf("bad.vol").toStdString() + "'")) << log.text();
        // The histogram path needs its own check, and the outcome is asked from
        // lastReadSucceeded().
        VolumeFileVOL histogram(pathOf("bad.vol"));
        histogram.setExtents(3, 1, 1);
        histogram.readHistogram();
        EXPECT_FALSE(histogram.lastReadSucceeded()) << bad;
    }
}

TEST(VolumeFileVOLTest, WritesEachMaterialIDAsAFloatThatNumpyReads)
{
    VG grid;
    grid.resize(3, 2, 2);
    // The IDs run from 3 to 14, within the four bits of a VG voxel, and differ from each other, so
    // a swapped axis would show.
    for (int i = 0; i < 12; ++i)
        grid.set(i % 3, (i / 3) % 2, i / 6, static_cast<unsigned char>(i + 3));
    VolumeFileVOL file(pathOf("out.vol"));
    ASSERT_TRUE(file.writeStructure(grid, 1.0));
    // 12 voxels of 4 bytes and no header. This holds without numpy; the values themselves are
    // compared only where it is available.
    EXPECT_EQ(readFile(testDir() / "out.vol").size(), 48u);
    if (TESSARO_PYTHON_HAS_NUMPY) {
        const QString problem = runPython(QStringLiteral(R"(
import numpy as np
v = np.fromfile('out.vol', dtype='<f4')
assert (v == np.arange(12) + 3).all(), v
)"));
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
}

}  // namespace
}  // namespace tessaro
