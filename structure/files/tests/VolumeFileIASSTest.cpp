/*
 * Writes small volumes to the test folder, reads them back through VolumeFileIASS and compares
 * voxels, spacing, header length, histograms and log text with values worked out by hand or by
 * formula. Larger volumes come from numpy, an independent writer, so those tests are skipped where
 * numpy is not available; the others spell out their bytes in C++. Thresholds and sub-boxes are
 * set on the reader before the read that uses them. The parameterised suite at the end feeds
 * damaged files and expects readVG to return null with a matching message.
 */
#include "structure/files/VolumeFileIASS.h"

#include "FileTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::runPython;
using testing::testDir;
using testing::writeFile;

// Grey values (7x + 3y + z) * scale, x slowest, z fastest, behind an iass header, written by numpy.
const QString kMakeIass = QStringLiteral(R"(
import sys, numpy as np
name, kind, nx, ny, nz, scale = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
x, y, z = np.meshgrid(np.arange(nx), np.arange(ny), np.arange(nz), indexing='ij')
v = ((7 * x + 3 * y + z) * scale).astype('<u2' if kind == 'GREY_16' else 'u1')
with open(name, 'wb') as f:
    f.write(b'made by numpy\n# TYPE: %s\n# SPACING: 2.5e-06 2.5e-06 3e-06\n# other\n%d %d %d\n'
            % (kind.encode(), nx, ny, nz))
    f.write(v.tobytes())
)");

// The sub-box starts at (1, 0, 2) and has size 2 x 3 x 3, so grid voxel (0, 0, 0) is file voxel
// (1, 0, 2) with value (7 + 0 + 2) * 1000 = 9000. Values above 255 expose a wrong byte order, and
// the unequal steps 7, 3 and 1 expose swapped axes.
TEST(VolumeFileIASSTest, NumpySixteenBitFileGivesLowByteFirstValuesAndItsSpacing)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const QString problem = runPython(kMakeIass, {"a.iass", "GREY_16", "4", "3", "5", "1000"});
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    VolumeFileIASS file(pathOf("a.iass"));
    file.setSubBox(1, 0, 2, 2, 3, 3);
    int bits = 0;
    auto grid = file.readVG16(bits);
    ASSERT_TRUE(grid);
    EXPECT_EQ(bits, 16);
    // The header's third spacing is 3e-06, so this also shows that the voxel length is not taken
    // from the last number.
    EXPECT_DOUBLE_EQ(file.voxelLength(), 2.5e-6);
    for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 3; ++y)
            for (int z = 0; z < 3; ++z)
                EXPECT_EQ(grid->get(x, y, z), (7 * (x + 1) + 3 * y + z + 2) * 1000);
    double length = 0;
    EXPECT_TRUE(file.readVoxelLength(length));
    EXPECT_DOUBLE_EQ(length, 2.5e-6);
}

TEST(VolumeFileIASSTest, ThresholdsClassGreyValuesAndValuesInNoClassKeepTheGrid)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    const QString problem = runPython(kMakeIass, {"b.iass", "GREY_8", "3", "4", "5", "5"});
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    VolumeFileIASS file(pathOf("b.iass"));
    // Each threshold is the inclusive upper end of its class: voxel (1, 1, 0) has value 50 and
    // becomes 0, voxel (1, 1, 1) has value 55 and becomes 1.
    file.setThresholds({50, 255}, {0, 1});
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 5; ++z)
                EXPECT_EQ(grid->get(x, y, z), (7 * x + 3 * y + z) * 5 <= 50 ? 0 : 1);

    // With a single class ending at 50 the read still succeeds, although larger values belong to
    // no class. VolumeFileRAW differs here: its readVG refuses such a file.
    VolumeFileIASS one(pathOf("b.iass"));
    one.setThresholds({50}, {2});
    auto partial = one.readVG();
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->get(0, 0, 0), 2);
    EXPECT_EQ(partial->get(2, 3, 4), 0);  // 165 lies in no class: the grid keeps its 0
}

TEST(VolumeFileIASSTest, HeaderLengthFollowsFromTheFileSize)
{
    // The header is padded with line feeds to 100 bytes, far beyond its extents line, so its
    // length can only come from the file size: 1100 - 1000 * 1 = 100 for GREY_8 and 2100 - 1000 *
    // 2 = 100 for GREY_16. GREY_80 is expected to read as 8 bits.
    for (const auto& [type, width] : {std::pair{"GREY_8", 1}, std::pair{"GREY_16", 2}, std::pair{"GREY_80", 1}}) {
        std::string text = "first\n# TYPE: " + std::string(type) + "\n10 10 10\n";
        text += std::string(100 - text.size(), '\n');
        writeFile(testDir() / "h.iass", text + std::string(std::size_t(1000 * width), '\x01'));
        VolumeFileIASS file(pathOf("h.iass"));
        int n[3];
        ASSERT_TRUE(file.readFileExtents(n[0], n[1], n[2])) << type;
        EXPECT_EQ(file.headerLength(), 100) << type;
        EXPECT_EQ(file.sourceBits(), 8 * width) << type;
        EXPECT_EQ(n[2], 10);
    }
}

TEST(VolumeFileIASSTest, WithoutSpacingTheVoxelLengthStaysAndWritingFails)
{
    writeFile(testDir() / "n.iass", "x\n# TYPE: GREY_8\n1 1 2\n\x05\x06");
    VolumeFileIASS file(pathOf("n.iass"));
    double length = 7.0;
    // A missing SPACING line is no error: the call returns true and leaves its argument alone, so
    // a caller must set a default first. The reader's own voxel length is 1.0 in that case.
    EXPECT_TRUE(file.readVoxelLength(length));
    EXPECT_DOUBLE_EQ(length, 7.0);
    EXPECT_DOUBLE_EQ(file.voxelLength(), 1.0);
    auto histogram = file.readHistogram();
    EXPECT_TRUE(file.lastReadSucceeded());
    EXPECT_EQ(histogram->coarseCount(5), 1u);
    EXPECT_EQ(histogram->coarseCount(6), 1u);
    VG grid;
    grid.resize(1, 1, 1);
    EXPECT_FALSE(file.writeStructure(grid, 1.0));
}

// The default table has 256 bins: a 16-bit value must land in the 16-bit one.
TEST(VolumeFileIASSTest, SixteenBitValuesFillTheSixteenBitHistogram)
{
    // The explicit length of 30 is 24 header bytes plus three 2-byte values. Without it the string
    // would end before the final zero byte and the last value would be cut in half. Low byte
    // first, 01 02 is 0x0201 and 05 00 is 5.
    writeFile(testDir() / "w.iass", std::string("x\n# TYPE: GREY_16\n1 1 3\n\x01\x02\xff\xff\x05\x00", 30));
    VolumeFileIASS file(pathOf("w.iass"));
    auto histogram = file.readHistogram();
    ASSERT_TRUE(file.lastReadSucceeded());
    ASSERT_TRUE(histogram->fineTableOn());
    EXPECT_EQ(histogram->fineCount(0x0201), 1u);
    EXPECT_EQ(histogram->fineCount(0xffff), 1u);
    EXPECT_EQ(histogram->fineCount(5), 1u);
    EXPECT_EQ(histogram->coarseCount(0xff), 1u);
}

struct BadIassCase
{
    // Becomes part of the test name, so it must be unique in the suite and hold only characters
    // that GoogleTest accepts there.
    const char* name;
    std::string bytes;
    // Compared as a substring of the captured log, so a case can give just the telling part of a
    // longer message.
    const char* message;
};

class VolumeFileIASSBadTest : public ::testing::TestWithParam<BadIassCase>
{
};

TEST_P(VolumeFileIASSBadTest, RefusesTheFileWithoutACrash)
{
    const BadIassCase& c = GetParam();
    writeFile(testDir() / "bad.iass", c.bytes);
    VolumeFileIASS file(pathOf("bad.iass"));
    // The capture has to exist before readVG runs, as the refusal is logged during that call.
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains(c.message)) << log.text();
}

// Size is checked in two steps, each with its own message. In ShortSixteenBitData 64 values need
// 128 bytes, more than the whole file of 94, so they "do not fit the file"; counted as single
// bytes they would have fitted. In CutShort the 16 data bytes are fewer than the 34 of the file,
// and only adding the 24 header bytes shows the lack. Each 2000000000 fits a 32-bit int, but their
// product exceeds 64 bits, whereas 99999999999 is already too large for one extent.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileIASSBadTest,
    ::testing::Values(
        BadIassCase{"Empty", "", ""}, BadIassCase{"NoLineFeed", "just one line", ""},
        BadIassCase{"Grey12", "x\n# TYPE: GREY_12\n1 1 1\n\x01",
                    "unsupported bit depth of IASS file. 'GREY_<8|16>' expected\n"},
        BadIassCase{"TypeWithoutWord", "x\n# TYPE:\n1 1 1\n\x01",
                    "unsupported bit depth of IASS file. 'GREY_<8|16>' expected\n"},
        BadIassCase{"NoType", "x\n1 1 1\n\x01", "'VolumeFileIASS: reading of 1 values expected, read 0\n"},
        // 8 values of 2 bytes need 16 bytes behind the header, 10 are there.
        BadIassCase{"CutShort", "x\n# TYPE: GREY_16\n2 2 2\n" + std::string(10, '\x01'),
                    "is cut short: a header of 24 bytes and 8 values of 2 bytes need 40 bytes"},
        BadIassCase{"ZeroExtent", "x\n# TYPE: GREY_8\n1 0 1\n\x01", "impossible extents"},
        BadIassCase{"NoExtents", "x\n# TYPE: GREY_8\nabc\n\x01", "impossible extents"},
        BadIassCase{"OverflowingExtents", "x\n# TYPE: GREY_8\n2000000000 2000000000 2000000000\n\x01",
                    "impossible extents"},
        BadIassCase{"ExtentBeyondInt", "x\n# TYPE: GREY_8\n99999999999 1 1\n\x01", "impossible extents"},
        BadIassCase{"MoreValuesThanBytes", "x\n# TYPE: GREY_8\n100 100 100\n\x01", "do not fit the file"},
        BadIassCase{"ShortSixteenBitData", "x\n# TYPE: GREY_16\n4 4 4\n" + std::string(70, '\x01'),
                    "do not fit the file"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro
