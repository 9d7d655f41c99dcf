/*
 * Checks the run-length format of .t32 label files, both byte by byte and through round trips. A
 * file has a 20-byte header, then for each z-row pairs of a 4-byte count and a 4-byte value, then
 * an optional key/value text at the offset named in the header. Written grids come back on two
 * paths: the reading constructor of VG32 keeps the full 32-bit labels, while VolumeFileT32 turns
 * them into material IDs, a 16-bit grid or a histogram. Label ranges and a sub-box are set before
 * the read that uses them. Damaged files are put together by hand.
 */
#include "structure/files/VolumeFileT32.h"

#include "structure/files/Histogram.h"
#include "structure/files/tests/FileTestSupport.h"
#include "structure/grid/VG.h"
#include "structure/grid/VG16.h"
#include "structure/grid/VG32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <random>

namespace tessaro {
namespace {

using testing::header;
using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::testDir;
using testing::u32;
using testing::writeFile;

// Builds run data by hand: each run becomes 8 bytes, the count first and then the value. Nothing
// checks that the counts add up to a row, which the damaged files below depend on.
std::string pairs(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> runs)
{
    std::string bytes;
    for (const auto& [count, value] : runs)
        bytes += u32(count) + u32(value);
    return bytes;
}

TEST(VolumeFileT32Test, WritesTheDocumentedBytesOfALabelRow)
{
    // With nx = ny = 1 the grid is a single z-row, and its labels 7, 7, 9, 9 collapse into two
    // pairs. The map text therefore starts at 20 + 2 * 8 = 36, the offset expected in the header.
    VG32 g(1, 1, 4);
    const unsigned labels[] = {7, 7, 9, 9};
    for (int z = 0; z < 4; ++z)
        g.set(0, 0, z, labels[z]);
    ASSERT_TRUE(g.writeT32File(pathOf("row.t32"), 2e-6));

    const std::string bytes = readFile(testDir() / "row.t32");
    ASSERT_GT(bytes.size(), 36u);
    EXPECT_EQ(bytes.substr(0, 36), header(36, 1, 1, 4) + pairs({{2, 7}, {2, 9}}));
    EXPECT_NE(bytes.find("VoxelLength"), std::string::npos);

    double voxelLength = -1;
    const VG32 back(pathOf("row.t32"), voxelLength);
    ASSERT_TRUE(back.hasData());
    EXPECT_EQ(back.get(0, 0, 1), 7u);
    EXPECT_EQ(back.get(0, 0, 2), 9u);
    EXPECT_DOUBLE_EQ(voxelLength, 2e-6);
}

TEST(VolumeFileT32Test, StoresAUniformZRowAsOnePairAndReadsItWithoutRangesAsPore)
{
    // Voxels that were never set hold 0, so each of the 2 * 3 z-rows is one run of 1000. A run
    // ends with its row even when the next row goes on with the same value, hence six pairs and
    // not one of 6000.
    VG32 g(2, 3, 1000);
    ASSERT_TRUE(g.writeT32File(pathOf("zeros.t32"), 1e-6));
    const std::string bytes = readFile(testDir() / "zeros.t32");
    std::string expected;
    for (int row = 0; row < 6; ++row)
        expected += pairs({{1000, 0}});
    EXPECT_EQ(bytes.substr(20, expected.size()), expected);
    EXPECT_EQ(bytes.substr(4, 4), u32(20 + 6 * 8));

    // With no label ranges set, label 0 is taken as material ID 0. The voxel counts can be asked
    // for at once because the read has gathered them.
    VolumeFileT32 f(pathOf("zeros.t32"));
    const auto grid = f.readVG();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->nz(), 1000);
    EXPECT_EQ(grid->voxelCount(0), 6000u);
    EXPECT_DOUBLE_EQ(f.voxelLength(), 1e-6);
}

struct RangeCase {
    std::uint32_t label;
    std::uint32_t materialId;
};

// googletest finds this overload by argument-dependent lookup and prints the label instead of a
// dump of the raw bytes.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << "label " << c.label; }

class VolumeFileT32RangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(VolumeFileT32RangeTest, MapsLabelsToTheFirstRangeThatHoldsThem)
{
    // The mapping needs the ranges alone, so the file does not have to exist.
    VolumeFileT32 f(pathOf("unused.t32"));
    f.setLabelRanges({10, 20}, {1, 2});
    EXPECT_EQ(f.materialIdOf(GetParam().label), GetParam().materialId);
}

// The bounds are inclusive: 10 still belongs to the first range and 11 starts the second. Labels
// above the last bound, here 21 and the largest 32-bit value, belong to no range and give 0.
INSTANTIATE_TEST_SUITE_P(Ranges, VolumeFileT32RangeTest,
                         ::testing::Values(RangeCase{0, 1}, RangeCase{10, 1}, RangeCase{11, 2}, RangeCase{20, 2},
                                           RangeCase{21, 0}, RangeCase{0xFFFFFFFFu, 0}));

TEST(VolumeFileT32Test, RefusesALabelRangeWhoseMaterialIDExceedsFifteen)
{
    VG32 g(1, 1, 2);
    // Label 50 is above the bound 10 but not above 100, so it falls into the second range, whose
    // ID 17 does not fit a structure grid. The other voxel keeps label 0 and maps to the valid ID
    // 1.
    g.set(0, 0, 1, 50);
    ASSERT_TRUE(g.writeT32File(pathOf("big.t32"), 1e-6));
    VolumeFileT32 f(pathOf("big.t32"));
    f.setLabelRanges({10, 100}, {1, 17});
    LogCapture log;
    EXPECT_FALSE(f.readVG());
    EXPECT_TRUE(log.contains("gives the material ID 17, above 15")) << log.text();
}

TEST(VolumeFileT32Test, ReadsLabelRangesIntoAStructureSubBox)
{
    VG32 g(4, 2, 3);
    // y + z is at most 3, so x alone picks the range: labels 0 to 3 give 3, 10 to 13 give 5, 20 to
    // 23 give 7, and 30 to 33 lie above the last bound.
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                g.set(x, y, z, unsigned(x * 10 + y + z));
    ASSERT_TRUE(g.writeT32File(pathOf("ranges.t32"), 1e-6));

    VolumeFileT32 f(pathOf("ranges.t32"));
    f.setLabelRanges({9, 19, 29}, {3, 5, 7});
    // The origin (1, 1, 1) is followed by the size 3 x 1 x 2. Voxel (0, 0, 0) of the box is thus
    // voxel (1, 1, 1) of the file with label 12, which maps to 5.
    f.setSubBox(1, 1, 1, 3, 1, 2);
    const auto grid = f.readVG();
    ASSERT_TRUE(grid);
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(grid->get(x, 0, z), f.materialIdOf(g.get(x + 1, 1, z + 1))) << x << "," << z;
    EXPECT_EQ(grid->get(2, 0, 0), 0);  // label 32 is in no range
}

TEST(VolumeFileT32Test, StructureGridWrittenAsLabelsReadsBackAsTheSameValues)
{
    VG grid;
    grid.resize(5, 3, 7);
    testing::fillRandom(grid, 5);
    // The structure writer stores material IDs as labels, and the VG32 constructor gives them back
    // without any mapping.
    VolumeFileT32 out(pathOf("structure.t32"));
    ASSERT_TRUE(out.writeStructure(grid, 4e-6));

    double voxelLength = 0;
    const VG32 labels(pathOf("structure.t32"), voxelLength);
    ASSERT_TRUE(labels.hasData());
    EXPECT_DOUBLE_EQ(voxelLength, 4e-6);
    for (int z = 0; z < 7; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(labels.get(x, y, z), grid.get(x, y, z));
}

// 71 x spans three tiles of the writer (32 x each), the last one partial.
TEST(VolumeFileT32Test, RandomLabelGridOfOddExtentsSurvivesWriteAndRead)
{
    // The smaller extent covers a grid that fits into a single partial tile.
    for (const int nx : {7, 71}) {
        SCOPED_TRACE(nx);
        VG32 g(nx, 5, 311);
        // The fixed seed, set anew for each extent, lets a failure be repeated.
        std::mt19937 rng(11);
        for (int x = 0; x < nx; ++x)
            for (int y = 0; y < 5; ++y)
                for (int z = 0; z < 311;) {
                    // About one label in three uses the full 32 bits, the others are 0 to 3. With
                    // so few values neighbouring draws often agree, which gives runs longer than a
                    // single draw.
                    const unsigned label = rng() % 3 == 0 ? rng() : rng() % 4;
                    // Draws a run of 1 to 40 voxels. The test on z has to be repeated here, since
                    // the loop outside checks it only between runs.
                    for (int n = int(rng() % 40) + 1; n > 0 && z < 311; --n, ++z)
                        g.set(x, y, z, label);
                }
        ASSERT_TRUE(g.writeT32File(pathOf("random.t32"), 1e-6));
        double voxelLength = 0;
        const VG32 back(pathOf("random.t32"), voxelLength);
        ASSERT_TRUE(back.hasData());
        // std::equal below takes its length from g alone, so a smaller grid has to stop the test
        // here.
        ASSERT_EQ(back.size(), g.size());
        EXPECT_TRUE(std::equal(g.data(), g.data() + g.size(), back.data()));
    }
}

// One walk writes both label files: the text file equals the one the .leS
// writer makes on its own, and the .t32 file reads back as the grid. 71 x
// spans three tiles, 7 y leaves a short block of rows, and the labels run from
// one digit to ten.
TEST(VolumeFileT32Test, BothLabelFilesFromOneWalkMatchTheirOwnWriters)
{
    VG32 g(71, 7, 311);
    std::mt19937 rng(3);
    for (int x = 0; x < 71; ++x)
        for (int y = 0; y < 7; ++y)
            for (int z = 0; z < 311;) {
                // One label in five is large: about half of those are 4294967295, which has ten
                // digits, and the rest are random. The others run from 0 to 11 and take one or two
                // digits.
                const unsigned label = rng() % 5 == 0 ? (rng() % 2 ? 0xFFFFFFFFu : unsigned(rng())) : rng() % 12;
                for (int n = int(rng() % 30) + 1; n > 0 && z < 311; --n, ++z)
                    g.set(x, y, z, label);
            }
    ASSERT_TRUE(g.writeLesFile(pathOf("own.leS")));
    // An empty string means success; after a failure it would be the path of the file that could
    // not be written.
    EXPECT_EQ(g.writeLabelFiles(pathOf("both.leS"), pathOf("both.t32"), 2.5e-6), QString());
    EXPECT_EQ(readFile(testDir() / "both.leS"), readFile(testDir() / "own.leS"));
    double voxelLength = 0;
    const VG32 back(pathOf("both.t32"), voxelLength);
    ASSERT_EQ(back.size(), g.size());
    EXPECT_TRUE(std::equal(g.data(), g.data() + g.size(), back.data()));
    // Compared exactly, without the few units in the last place that EXPECT_DOUBLE_EQ allows, so
    // the text has to keep the value in full.
    EXPECT_EQ(voxelLength, 2.5e-6);
}

// The file that cannot be written is named, and neither target is replaced.
TEST(VolumeFileT32Test, FailedLabelFileIsNamedAndNoTargetIsReplaced)
{
    // Size and labels differ from those of the old grid, so a replaced target would show up as
    // changed bytes.
    VG32 g(3, 2, 4);
    g.set(1, 1, 2, 7);
    const VG32 old(1, 1, 1);
    ASSERT_EQ(old.writeLabelFiles(pathOf("kept.leS"), pathOf("kept.t32"), 1e-6), QString());
    const std::string les = readFile(testDir() / "kept.leS"), t32 = readFile(testDir() / "kept.t32");
    // The bad path is first the text file and then the .t32 file. In both calls the other path is
    // good, and its file still has to keep the old content.
    EXPECT_EQ(g.writeLabelFiles(pathOf("no-such-folder/a.leS"), pathOf("kept.t32"), 1e-6),
              pathOf("no-such-folder/a.leS"));
    EXPECT_EQ(g.writeLabelFiles(pathOf("kept.leS"), pathOf("no-such-folder/a.t32"), 1e-6),
              pathOf("no-such-folder/a.t32"));
    EXPECT_EQ(readFile(testDir() / "kept.leS"), les);
    EXPECT_EQ(readFile(testDir() / "kept.t32"), t32);
}

TEST(VolumeFileT32Test, StreamsFullThirtyTwoBitLabelsIntoTheHistogram)
{
    VG32 g(1, 2, 3);
    const unsigned labels[] = {5, 5, 0x01000005u, 70000, 70000, 0xFFFFFFFFu};
    // i / 3 is y and i % 3 is z, so the first three labels form the row y = 0.
    for (int i = 0; i < 6; ++i)
        g.set(0, i / 3, i % 3, labels[i]);
    ASSERT_TRUE(g.writeT32File(pathOf("wide.t32"), 1e-6));

    VolumeFileT32 f(pathOf("wide.t32"));
    const auto h = f.readHistogram();
    ASSERT_TRUE(f.lastReadSucceeded());
    // Once the histogram has spilled, a coarse bin counts labels by their top 8 bits. Bin 0
    // therefore holds both 5s and both 70000s (0x00011170), bin 1 holds 0x01000005.
    ASSERT_TRUE(h->spillOn());
    EXPECT_EQ(h->coarseCount(0), 4u);
    EXPECT_EQ(h->coarseCount(1), 1u);
    EXPECT_EQ(h->coarseCount(255), 1u);
    EXPECT_EQ(h->fineCount(1), 2u);  // 70000 >> 16
    ASSERT_TRUE(h->writeToFiles(pathOf("wide.txt")));
    // The text goes to a name with _32bit before the extension, one line per label in ascending
    // order; 16777221 is 0x01000005.
    EXPECT_EQ(readFile(testDir() / "wide_32bit.txt"), "5 2\n70000 2\n16777221 1\n4294967295 1\n");

    int bits = 0;
    VolumeFileT32 f16(pathOf("wide.t32"));
    const auto g16 = f16.readVG16(bits);
    ASSERT_TRUE(g16);
    EXPECT_EQ(bits, 16);
    // The 16-bit grid keeps only the low half of a label: 70000 becomes 4464.
    EXPECT_EQ(g16->get(0, 1, 0), 70000 & 0xFFFF);
}

TEST(VolumeFileT32Test, ReadingConstructorTakesTheVoxelLengthOnlyFromAMapText)
{
    // Offset 0 stands for a file without map text. The caller's 7.0 must then be left alone.
    writeFile(testDir() / "nomap.t32", header(0, 1, 1, 2) + pairs({{2, 4}}));
    double voxelLength = 7.0;
    const VG32 a(pathOf("nomap.t32"), voxelLength);
    ASSERT_TRUE(a.hasData());
    EXPECT_EQ(a.get(0, 0, 1), 4u);
    EXPECT_EQ(voxelLength, 7.0);

    // A text without the key differs from no text at all: the value is set to 0 and not kept. The
    // offset 28 is the header plus one pair.
    writeFile(testDir() / "nokey.t32", header(28, 1, 1, 2) + pairs({{2, 4}}) + "Other 3\n");
    const VG32 b(pathOf("nokey.t32"), voxelLength);
    ASSERT_TRUE(b.hasData());
    EXPECT_EQ(voxelLength, 0.0);

    // The structure reader also accepts the older key.
    writeFile(testDir() / "older.t32", header(28, 1, 1, 2) + pairs({{2, 4}}) + "Physics:voxelLength 3e-06\n");
    VolumeFileT32 f(pathOf("older.t32"));
    ASSERT_TRUE(f.readVG());
    EXPECT_DOUBLE_EQ(f.voxelLength(), 3e-6);
}

// The name serves as file name and as test name, so it must be unique and free of characters that
// googletest does not accept there.
struct CorruptCase {
    const char* name;
    std::string bytes;
    bool gridData;       // the reading constructor still gives a grid
    bool corruptLogged;  // "File corrupt." is reported
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class VolumeFileT32CorruptTest : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(VolumeFileT32CorruptTest, RefusesTheFileWithoutACrash)
{
    const CorruptCase& c = GetParam();
    const std::string name = std::string(c.name) + ".t32";
    writeFile(testDir() / name, c.bytes);
    LogCapture log;
    VolumeFileT32 f(pathOf(name));
    EXPECT_FALSE(f.readVG());
    EXPECT_EQ(log.contains("File corrupt.\n"), c.corruptLogged) << log.text();

    double voxelLength = 1.0;
    // The VG32 constructor judges the same file differently: where only the run data is bad it
    // still gives a grid, so hasData() does not prove that the runs were complete.
    const VG32 g(pathOf(name), voxelLength);
    EXPECT_EQ(g.hasData(), c.gridData);
    EXPECT_EQ(voxelLength, 1.0);
}

// Offset 29 is one past the 28 bytes of its file, and 19 is one short of the header's end.
// FewerBytesThanRows has two pairs for three rows; 65536 * 65536 rows would wrap to 0 in 32 bits.
// TruncatedRuns has one pair per row, so only the missing fourth voxel gives it away.
// RunIntoTheMapText lacks the same voxel, and the text behind the runs must not be taken for
// another pair.
INSTANTIATE_TEST_SUITE_P(
    Files, VolumeFileT32CorruptTest,
    ::testing::Values(
        CorruptCase{"Empty", "", false, false},
        CorruptCase{"WrongMagic", header(0, 1, 1, 2, "tsT1") + pairs({{2, 4}}), false, false},
        CorruptCase{"ShortHeader", header(0, 1, 1, 2).substr(0, 14), false, false},
        CorruptCase{"OffsetBeyondFile", header(29, 1, 1, 2) + pairs({{2, 4}}), false, false},
        CorruptCase{"OffsetInsideHeader", header(19, 1, 1, 2) + pairs({{2, 4}}), false, false},
        CorruptCase{"ZeroExtent", header(0, 1, 0, 2) + pairs({{2, 4}}), false, false},
        CorruptCase{"FewerBytesThanRows", header(0, 3, 1, 2) + pairs({{2, 4}, {2, 4}}), false, false},
        CorruptCase{"HugeExtents", header(0, 65536, 65536, 65536) + pairs({{2, 4}}), false, false},
        CorruptCase{"TruncatedRuns", header(0, 2, 1, 2) + pairs({{2, 4}, {1, 4}}), true, false},
        CorruptCase{"RunPastTheRow", header(0, 1, 1, 2) + pairs({{3, 4}}), true, true},
        CorruptCase{"RunIntoTheMapText", header(36, 2, 1, 2) + pairs({{2, 4}, {1, 4}}) + "VoxelLength 1\n", true,
                    false}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return info.param.name; });

TEST(VolumeFileT32Test, ARefusedFileIsNamedWithWhatWasExpected)
{
    // Three rows need at least 24 bytes of pairs, and the second file has 16. The third text has
    // lost its end, yet "3e-0" would still parse as the number 3, so the missing line feed has to
    // be noticed.
    const std::pair<std::string, std::string> cases[] = {
        {header(0, 1, 1, 2, "tsT1") + pairs({{2, 4}}), "' is no label file: its first four bytes are not \"tst1\".\n"},
        {header(0, 3, 1, 2) + pairs({{2, 4}, {2, 4}}),
         "': geometry size (3, 1, 2) does not fit the file: 16 bytes of run data, at least one pair of 8 bytes per "
         "z-row expected.\n"},
        {header(28, 1, 1, 2) + pairs({{2, 4}}) + "VoxelLength 3e-0", "': the key/value text at byte 28 is cut short"},
    };
    for (const auto& [bytes, message] : cases) {
        writeFile(testDir() / "refused.t32", bytes);
        LogCapture log;
        VolumeFileT32 f(pathOf("refused.t32"));
        EXPECT_FALSE(f.readVG());
        // Each message begins with the quote that closes the path, so path and text are matched as
        // one piece.
        EXPECT_TRUE(log.contains(pathOf("refused.t32").toStdString() + message)) << log.text();
    }
}

TEST(VolumeFileT32Test, FailedWriteKeepsThePreviousFile)
{
    VG32 g(1, 1, 2);
    ASSERT_TRUE(g.writeT32File(pathOf("keep.t32"), 1e-6));
    const std::string before = readFile(testDir() / "keep.t32");
    // Reading a file that is not there leaves a grid without data, which the writer has to refuse
    // without touching the target.
    const VG32 empty(pathOf("missing.t32"));
    EXPECT_FALSE(empty.writeT32File(pathOf("keep.t32"), 1e-6));
    EXPECT_EQ(readFile(testDir() / "keep.t32"), before);
    EXPECT_FALSE(g.writeT32File(pathOf("no-such-folder/keep.t32"), 1e-6));
}

TEST(VolumeFileT32Test, NumpyDecoderReadsWhatWasWritten)
{
    if (!TESSARO_PYTHON_HAS_NUMPY)
        GTEST_SKIP() << "numpy is not available";
    VG32 g(9, 4, 150);
    std::mt19937 rng(3);
    // One voxel in five is random, which breaks the runs of 12345 into short ones.
    for (std::int64_t i = 0; i < g.size(); ++i)
        g.data()[i] = rng() % 5 == 0 ? rng() : 12345u;
    ASSERT_TRUE(g.writeT32File(pathOf("numpy.t32"), 1e-6));
    // The decoder does not share the C++ reader, so a mistake made alike in writer and reader
    // would still be found. It returns an empty string on success.
    const QString problem = testing::runDecoder(QStringLiteral("t32"), pathOf("numpy.t32"), pathOf("numpy32.raw"));
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    std::string expected;
    for (std::int64_t i = 0; i < g.size(); ++i)
        expected += u32(g.data()[i]);
    EXPECT_EQ(readFile(testDir() / "numpy32.raw"), expected);
}

}  // namespace
}  // namespace tessaro
