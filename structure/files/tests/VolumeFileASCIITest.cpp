/*
 * Checks the plain-text and CLBS volume formats by writing small files into the test directory,
 * reading them through the file classes and comparing voxels, bytes or log text. The text tests
 * share readText; the CLBS tests build their bytes with u16. Two parameterized suites feed
 * malformed input and expect a null grid. Literal byte strings pin down the layout on disk, while
 * round trips only show that writer and reader agree.
 */
#include "structure/files/VolumeFileASCII.h"

#include "FileTestSupport.h"
#include "structure/files/Histogram.h"
#include "structure/files/VolumeFileCLBS.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::runPython;
using testing::testDir;
using testing::writeFile;

// Writes the text first and reads it through a fresh VolumeFileASCII, so no reader state carries
// over between calls. Format and table must be set before readVG. A refused file comes back as a
// null pointer.
std::unique_ptr<VG> readText(const std::string& name, const std::string& text, bool vox = false,
                             const std::int32_t* table = VolumeFileASCII::identityTable())
{
    writeFile(testDir() / name, text);
    VolumeFileASCII file(pathOf(name));
    file.setVoxFormat(vox);
    file.setReadTable(table);
    return file.readVG();
}

TEST(VolumeFileASCIITest, FoldsNumbersAboveFifteenIntoMaterialIDs)
{
    // The pairs fit the value modulo 16, with the remainders 0 and 1 raised by 2: 16 leaves 0 and
    // becomes 2, 33 leaves 1 and becomes 3, 20 leaves 4 and stays 4.
    VolumeFileASCII file(QStringLiteral("f.les"));
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{0, 0}, {15, 15}, {16, 2}, {32, 2}, {17, 3},
                                                            {20, 4}, {33, 3}, {4294967295u, 15}};
    for (const auto& [value, id] : cases)
        EXPECT_EQ(file.materialOf(value), id) << value;
}

TEST(VolumeFileASCIITest, NumpyTextVolumeReadsZFastestWithSubBox)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    // Values (x + 2y + 3z) % 16 for x slowest, z fastest, spread over odd lines.
    const QString problem = runPython(QStringLiteral(R"(
import numpy as np
x, y, z = np.meshgrid(np.arange(5), np.arange(3), np.arange(4), indexing='ij')
v = ((x + 2 * y + 3 * z) % 16).ravel()
with open('np.les', 'w') as f:
    f.write('5  3 4 1e-6\n')
    f.write('\n'.join('\t'.join(str(a) for a in v[i:i + 7]) for i in range(0, v.size, 7)) + '\n')
)"));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    VolumeFileASCII file(pathOf("np.les"));
    // The first three numbers are the corner and the last three the extents, so grid voxel (x, y,
    // z) is file voxel (x + 1, y + 1, z). The first one is (1 + 2 + 0) % 16 = 3 and the last, (2,
    // 1, 3), is (3 + 4 + 9) % 16 = 0.
    file.setSubBox(1, 1, 0, 3, 2, 4);
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 4; ++z)
                EXPECT_EQ(grid->get(x, y, z), (x + 1 + 2 * (y + 1) + 3 * z) % 16);
    double length = 0;
    EXPECT_TRUE(file.readVoxelLength(length));
    EXPECT_DOUBLE_EQ(length, 1e-6);
}

TEST(VolumeFileASCIITest, UnmappedValuesKeepTheirWidthForTheSixteenBitGrid)
{
    // The reported width follows the largest value: 255 still fits 8 bits, 300 needs 16, and 70000
    // is above 65535 and needs 32.
    const std::pair<std::string, int> cases[] = {{"1 1 2\n3 300\n", 16}, {"1 1 2\n3 70000\n", 32},
                                                 {"1 1 2\n3 255\n", 8}};
    for (const auto& [text, bits] : cases) {
        writeFile(testDir() / "u.les", text);
        VolumeFileASCII file(pathOf("u.les"));
        file.mapValues = false;
        int sourceBits = 0;
        auto grid = file.readVG16(sourceBits);
        ASSERT_TRUE(grid);
        EXPECT_EQ(sourceBits, bits) << text;
        EXPECT_EQ(grid->get(0, 0, 0), 3);
    }
    writeFile(testDir() / "u.les", "1 1 2\n3 300\n");
    VolumeFileASCII file(pathOf("u.les"));
    file.mapValues = false;
    int sourceBits = 0;
    EXPECT_EQ(file.readVG16(sourceBits)->get(0, 0, 1), 300);
    // Into a structure grid an unmapped 300 is refused, not cut to 4 bits.
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains("is no material ID"));
}

// The default histogram has 256 bins; a value beyond them fails the read
// instead of being counted out of bounds.
TEST(VolumeFileASCIITest, UnmappedValuesBeyondTheHistogramFailItsRead)
{
    writeFile(testDir() / "h.les", "1 1 3\n3 255 70000\n");
    VolumeFileASCII file(pathOf("h.les"));
    file.mapValues = false;
    LogCapture log;
    // A failed read still hands back a histogram in which 3 and 255 are counted, so success has to
    // be asked from lastReadSucceeded and not from the pointer.
    auto histogram = file.readHistogram();
    EXPECT_FALSE(file.lastReadSucceeded());
    EXPECT_TRUE(log.contains("holds values beyond the range of its histogram")) << log.text();
    EXPECT_EQ(histogram->coarseCount(3), 1u);
    EXPECT_EQ(histogram->coarseCount(255), 1u);
}

TEST(VolumeFileASCIITest, LbsExchangesPoreAndSolid)
{
    auto grid = readText("a.lbs", "1 1 3\n0 1 7\n", false, VolumeFileASCII::invertingTable());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->get(0, 0, 0), 1);
    EXPECT_EQ(grid->get(0, 0, 1), 0);
    EXPECT_EQ(grid->get(0, 0, 2), 0);

    // Writing inverts too: the voxels 5 and 1 become 0 and the two pore voxels become 1. One text
    // line holds one z-row, with a blank after each number.
    VG solid;
    solid.resize(1, 2, 2);
    solid.set(0, 0, 1, 5);
    solid.set(0, 1, 0, 1);
    VolumeFileASCII file(pathOf("w.lbs"));
    file.setWriteTable(VolumeFileASCII::invertingTable());
    ASSERT_TRUE(file.writeStructure(solid, 1.0));
    EXPECT_EQ(readFile(testDir() / "w.lbs"), "1 2 2\n1 0 \n0 1 \n");
}

TEST(VolumeFileASCIITest, VoxFileCountsEveryCharacterAsAVoxel)
{
    // The extents 2 1 3 ask for six characters, and SF and SS with their line feeds are exactly
    // six. S reads as 1, F and the line feed as 0. Extra words at the end of the two header lines
    // are ignored.
    auto grid = readText("a.vox", "2 1 3 anything\n1e-6 1e-6 1e-6 4 5 6 rest\nSF\nSS\n", true);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->get(0, 0, 0), 1);
    EXPECT_EQ(grid->get(0, 0, 1), 0);
    EXPECT_EQ(grid->get(0, 0, 2), 0);  // the line feed
    EXPECT_EQ(grid->get(1, 0, 0), 1);
    EXPECT_EQ(grid->get(1, 0, 1), 1);
    EXPECT_EQ(grid->get(1, 0, 2), 0);
    // Without the last line feed one voxel is missing.
    EXPECT_FALSE(readText("b.vox", "2 1 3\n1 1 1 1 1 1\nSF\nSS", true));
    EXPECT_FALSE(readText("c.vox", "1 1 1\nabc 1 1 1 1 1\nS", true));  // line 2 is no numbers
    EXPECT_FALSE(readText("d.vox", "1 1 1\n1 1", true));
}

TEST(VolumeFileASCIITest, WritesLesAndLeavesRleAndVoxEmpty)
{
    VG grid;
    grid.resize(2, 1, 3);
    grid.set(0, 0, 2, 9);
    grid.set(1, 0, 0, 15);
    VolumeFileASCII les(pathOf("w.les"));
    ASSERT_TRUE(les.writeStructure(grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "w.les"), "2 1 3\n0 0 9 \n15 0 0 \n");
    auto back = readText("copy.les", readFile(testDir() / "w.les"));
    ASSERT_TRUE(back);
    EXPECT_EQ(testing::voxelsOf(*back), testing::voxelsOf(grid));
    // For these endings the writer reports success yet leaves zero bytes, so a true result does
    // not prove that voxels were stored. w.RLE shows that case does not matter in the ending.
    for (const char* name : {"w.rle", "w.vox", "w.RLE"}) {
        VolumeFileASCII other(pathOf(name));
        EXPECT_TRUE(other.writeStructure(grid, 1.0)) << name;
        ASSERT_TRUE(std::filesystem::exists(testDir() / name)) << name;
        EXPECT_EQ(std::filesystem::file_size(testDir() / name), 0u) << name;
    }
}

// One header line and what readVoxelLength makes of it. An expected length of -1.0 means that the
// caller's start value was left untouched.
struct LengthCase
{
    const char* line;
    bool result;
    double length;
    bool errorLine;
};

TEST(VolumeFileASCIITest, ReadsOneOrThreeVoxelLengthsFromLineOne)
{
    // Without a fourth number the call succeeds and changes nothing. Three unequal lengths return
    // false but still store the first, 1e-6. Two lengths succeed with the first, 5e-6, and log the
    // error line, so the result alone does not tell whether something was logged.
    const LengthCase cases[] = {{"4 4 4\n", true, -1.0, false},
                                {"4 4 4 2e-6\n", true, 2e-6, false},
                                {"4  4   4 2e-6\n", true, 2e-6, false},
                                {"4 4 4 1e-6 3e-6 3e-6\n", false, 1e-6, false},
                                {"4 4 4 5e-6 3e-6\n", true, 5e-6, true},
                                {"4 4 4 7e-6", true, 7e-6, false}};
    for (const LengthCase& c : cases) {
        writeFile(testDir() / "l.les", c.line);
        VolumeFileASCII file(pathOf("l.les"));
        double length = -1.0;
        LogCapture log;
        EXPECT_EQ(file.readVoxelLength(length), c.result) << c.line;
        EXPECT_DOUBLE_EQ(length, c.length) << c.line;
        EXPECT_EQ(log.contains("Error in VolumeFileASCII::readVoxelLength \n"), c.errorLine) << c.line;
    }
}

struct BadTextCase
{
    const char* name;
    const char* text;
    const char* message;
};

class VolumeFileASCIIBadTest : public ::testing::TestWithParam<BadTextCase>
{
};

TEST_P(VolumeFileASCIIBadTest, RefusesTheFileWithoutACrash)
{
    const BadTextCase& c = GetParam();
    writeFile(testDir() / "bad.les", c.text);
    VolumeFileASCII file(pathOf("bad.les"));
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains(c.message)) << log.text();
}

// HugeExtents asks for 1e15 voxels from a file with one value, so extents have to be compared with
// the file before memory is requested. ValuesRunShort needs 1 * 2 * 3 = 6 values and has 5.
// 99999999999 is beyond 4294967295, the largest unsigned 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileASCIIBadTest,
    ::testing::Values(BadTextCase{"Empty", "", ""}, BadTextCase{"NoExtents", "abc\n1 2\n", ""},
                      BadTextCase{"ZeroExtent", "2 0 2\n1 2 3 4\n", "do not fit the file"},
                      BadTextCase{"HugeExtents", "100000 100000 100000\n1\n", "do not fit the file"},
                      BadTextCase{"ExtentBeyond32Bits", "99999999999 1 1\n1\n", ""},
                      BadTextCase{"ValuesRunShort", "1 2 3\n1 2 3 4 5\n", ""},
                      BadTextCase{"NotANumber", "1 1 3\n1 x 3\n", ""},
                      BadTextCase{"ValueBeyond32Bits", "1 1 2\n1 99999999999\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- CLBS ----

std::string u16(unsigned v)
{
    // Low byte first: 300 becomes 0x2C 0x01. v must not exceed 65535, or its upper bits are lost.
    // The braces pick the list constructor and give two characters; parentheses would mean a count
    // and a fill character.
    return std::string{char(v & 0xFF), char(v >> 8)};
}

TEST(VolumeFileCLBSTest, WritesMaximalRunsWithHexadecimalCodes)
{
    VG grid;
    grid.resize(1, 1, 6);
    const unsigned char ids[6] = {0, 0, 1, 1, 1, 10};
    for (int z = 0; z < 6; ++z)
        grid.set(0, 0, z, ids[z]);
    VolumeFileCLBS file(pathOf("a.clbs"));
    ASSERT_TRUE(file.writeStructure(grid, 1.0));
    // After the extents 1, 1, 6 comes the row's run count, 3, and then pairs of exclusive end and
    // code. The runs end at z = 2, 5 and 6, and ID 10 is written as A.
    const std::string expected = u16(1) + u16(1) + u16(6) + u16(3) + u16(2) + u16('0') + u16(5) + u16('1') + u16(6) +
                                 u16('A');
    EXPECT_EQ(readFile(testDir() / "a.clbs"), expected);

    VolumeFileCLBS inverted(pathOf("b.clbs"));
    // Inversion acts before runs are formed: 0 is written as 1 and the other IDs as 0, so IDs 1
    // and 10 merge into one run that ends at 6 and the count falls to 2.
    inverted.setInvertBinary(true);
    ASSERT_TRUE(inverted.writeStructure(grid, 1.0));
    EXPECT_EQ(readFile(testDir() / "b.clbs"),
              u16(1) + u16(1) + u16(6) + u16(2) + u16(2) + u16('1') + u16(6) + u16('0'));
}

TEST(VolumeFileCLBSTest, RandomGridOfOddExtentsSurvivesWriteAndRead)
{
    VG grid;
    grid.resize(7, 5, 9);
    testing::fillRandom(grid, 11);
    VolumeFileCLBS out(pathOf("r.clbs"));
    ASSERT_TRUE(out.writeStructure(grid, 1.0));
    VolumeFileCLBS in(pathOf("r.clbs"));
    auto back = in.readVG();
    ASSERT_TRUE(back);
    EXPECT_EQ(testing::voxelsOf(*back), testing::voxelsOf(grid));
}

TEST(VolumeFileCLBSTest, SkipsRowsOutsideTheSubBoxByTheirRunCount)
{
    // Row (0, 0): one run of 'F'; row (1, 0): two runs whose count the reader ignores.
    const std::string bytes = u16(2) + u16(1) + u16(3) + u16(1) + u16(3) + u16('F') + u16(99) + u16(1) + u16('a') +
                              u16(3) + u16('7');
    writeFile(testDir() / "s.clbs", bytes);
    VolumeFileCLBS file(pathOf("s.clbs"));
    // Just row (1, 0) lies in the box. Row (0, 0) is passed over by its count of one run; inside
    // the box, runs are taken until an end reaches the extent 3.
    file.setSubBox(1, 0, 0, 1, 1, 3);
    auto grid = file.readVG();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->get(0, 0, 0), 0);  // lower-case 'a' is no digit
    EXPECT_EQ(grid->get(0, 0, 1), 7);
    EXPECT_EQ(grid->get(0, 0, 2), 7);
}

struct BadClbsCase
{
    const char* name;
    // Held as std::string because the bytes contain zeros, at which a C string would end.
    std::string bytes;
    const char* message;
};

class VolumeFileCLBSBadTest : public ::testing::TestWithParam<BadClbsCase>
{
};

TEST_P(VolumeFileCLBSBadTest, RefusesTheFileWithoutACrash)
{
    const BadClbsCase& c = GetParam();
    writeFile(testDir() / "bad.clbs", c.bytes);
    VolumeFileCLBS file(pathOf("bad.clbs"));
    LogCapture log;
    EXPECT_FALSE(file.readVG());
    EXPECT_TRUE(log.contains(c.message)) << log.text();
}

// RunPastTheRow ends at 3 in a row of length 2. RunGoingNowhere ends at 0, where it began, so
// following it would make no progress. FewerRowsThanExtents claims 4 * 4 = 16 rows and carries
// one. TruncatedRuns has a whole first row, then a second that promises two runs and stops after
// one.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileCLBSBadTest,
    ::testing::Values(BadClbsCase{"ShortHeader", u16(1) + u16(1), ""},
                      BadClbsCase{"ZeroExtent", u16(1) + u16(0) + u16(2) + u16(1) + u16(2) + u16('1'),
                                  "do not fit the file"},
                      BadClbsCase{"FewerRowsThanExtents", u16(4) + u16(4) + u16(2) + u16(1) + u16(2) + u16('1'),
                                  "do not fit the file"},
                      BadClbsCase{"RunPastTheRow", u16(1) + u16(1) + u16(2) + u16(1) + u16(3) + u16('1'),
                                  "File corrupt.\n"},
                      BadClbsCase{"RunGoingNowhere", u16(1) + u16(1) + u16(2) + u16(1) + u16(0) + u16('1'),
                                  "File corrupt.\n"},
                      BadClbsCase{"TruncatedRuns",
                                  u16(2) + u16(1) + u16(2) + u16(1) + u16(2) + u16('1') + u16(2) + u16(1) + u16('1'),
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessaro
