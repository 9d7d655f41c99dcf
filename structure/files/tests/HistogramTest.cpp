/*
 * Checks how Histogram sorts values into a coarse table of 256 bins, a fine table of 65536 bins,
 * and, for 32-bit values, spill files that are merged into a list of distinct values. The width is
 * set first, then values are added, and the result is read through the counters, toPoints or the
 * text files of writeToFiles. The expected bins follow from shifting a value right by the coarse
 * or fine shift.
 */
#include "structure/files/Histogram.h"

#include "structure/files/tests/FileTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>

namespace tessaro {
namespace {

using testing::LogCapture;
using testing::pathOf;
using testing::readFile;
using testing::testDir;

// A newline at the end of the text adds no empty last line, so the line count equals the number of
// table rows.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct SizeCase {
    int bits;
    bool accepted;
    int coarseShift;
    bool fineOn;
    int fineShift;
    bool spillOn;
    int spillFiles;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bits << " bits"; }

class HistogramSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(HistogramSizeTest, ConfiguresTablesForTheValueWidth)
{
    const SizeCase c = GetParam();
    Histogram h;
    EXPECT_EQ(h.setHistogramSize(c.bits), c.accepted);
    EXPECT_EQ(h.coarseShift(), c.coarseShift);
    EXPECT_EQ(h.fineTableOn(), c.fineOn);
    EXPECT_EQ(h.fineShift(), c.fineShift);
    EXPECT_EQ(h.spillOn(), c.spillOn);
    EXPECT_EQ(h.spillFileCount(), c.spillFiles);
}

// The shifts leave the top bits of a value: 32 - 24 = 8 bits for the 256 coarse bins and 32 - 16 =
// 16 bits for the 65536 fine ones. Refused widths leave a new histogram in its 8-bit state, hence
// the zeros.
INSTANTIATE_TEST_SUITE_P(Widths, HistogramSizeTest,
                         ::testing::Values(SizeCase{8, true, 0, false, 0, false, 0},
                                           SizeCase{16, true, 8, true, 0, false, 0},
                                           SizeCase{32, true, 24, true, 16, true, 256},
                                           SizeCase{12, false, 0, false, 0, false, 0},
                                           SizeCase{64, false, 0, false, 0, false, 0}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return "Bits" + std::to_string(info.param.bits);
                         });

TEST(HistogramTest, RefusesAnUnsupportedWidthWithItsMessage)
{
    LogCapture log;
    Histogram h;
    // A valid width comes first, so that the checks at the end can show that the refused call
    // changed nothing.
    ASSERT_TRUE(h.setHistogramSize(16));
    EXPECT_FALSE(h.setHistogramSize(12));
    EXPECT_EQ(log.text(), "Histogram::setHistogramSize:\nimpossible Histogram resolution of 12 bits wanted\n\n");
    EXPECT_TRUE(h.fineTableOn());
    EXPECT_EQ(h.coarseShift(), 8);
}

TEST(HistogramTest, EightBitsAfterSixteenTurnsTheFineTableOff)
{
    Histogram h;
    ASSERT_TRUE(h.setHistogramSize(16));
    ASSERT_TRUE(h.setHistogramSize(8));
    EXPECT_FALSE(h.fineTableOn());
    EXPECT_EQ(h.coarseShift(), 0);
    EXPECT_EQ(h.toPoints().size(), 256u);
}

TEST(HistogramTest, SixteenBitValuesFillCoarseAndFineBins)
{
    Histogram h;
    ASSERT_TRUE(h.setHistogramSize(16));
    // With a coarse shift of 8, the values 0 and 255 share bin 0, 256 goes to bin 1 and 65535 to
    // bin 255. The fine shift is 0, so each value has a fine bin of its own.
    for (std::uint32_t v : {0u, 255u, 256u, 65535u})
        h.add(v);
    std::uint64_t coarseTotal = 0;
    for (int i = 0; i < Histogram::coarseBins; ++i)
        coarseTotal += h.coarseCount(i);
    EXPECT_EQ(coarseTotal, 4u);
    EXPECT_EQ(h.coarseCount(0), 2u);
    EXPECT_EQ(h.coarseCount(1), 1u);
    EXPECT_EQ(h.coarseCount(255), 1u);
    for (int bin : {0, 255, 256, 65535})
        EXPECT_EQ(h.fineCount(bin), 1u) << bin;
    EXPECT_EQ(h.fineCount(1), 0u);
}

TEST(HistogramTest, PointsStartAtTheBinStarts)
{
    // No width is set here: a new histogram already takes 8-bit values.
    Histogram eight;
    eight.add(7);
    eight.add(7);
    const auto p8 = eight.toPoints();
    ASSERT_EQ(p8.size(), 256u);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(p8[i].first, double(i));
    EXPECT_EQ(p8[7].second, 2.0);

    Histogram wide;
    ASSERT_TRUE(wide.setHistogramSize(32));
    wide.add(0xFFFFFFFFu);
    const auto p32 = wide.toPoints();
    ASSERT_EQ(p32.size(), 65536u);
    // Each fine bin spans 65536 values at this width, so bin 1 starts at 65536 and the largest
    // 32-bit value falls in bin 65535.
    EXPECT_EQ(p32[1].first, 65536.0);
    EXPECT_EQ(p32[65535].first, 65535.0 * 65536.0);
    EXPECT_EQ(p32[65535].second, 1.0);
}

TEST(HistogramTest, WritesCoarseAndSixteenBitTablesWithoutAThirdFile)
{
    Histogram h;
    ASSERT_TRUE(h.setHistogramSize(16));
    // 256 and 300 both give 1 when shifted by 8, so the coarse row that starts at 256 counts two.
    // 65535 falls in the last row, which starts at 255 * 256 = 65280.
    h.add(256);
    h.add(300);
    h.add(65535);
    ASSERT_TRUE(h.writeToFiles(pathOf("h.txt")));

    const auto coarse = linesOf(readFile(testDir() / "h.txt"));
    ASSERT_EQ(coarse.size(), 256u);
    EXPECT_EQ(coarse[0], "    0,        0");
    EXPECT_EQ(coarse[1], "  256,        2");
    EXPECT_EQ(coarse[255], "65280,        1");

    const auto fine = linesOf(readFile(testDir() / "h_16bit.txt"));
    ASSERT_EQ(fine.size(), 65536u);
    EXPECT_EQ(fine[300], "  300,        1");
    EXPECT_EQ(fine[65535], "65535,        1");
    EXPECT_FALSE(std::filesystem::exists(testDir() / "h_32bit.txt"));
}

TEST(HistogramTest, ThirtyTwoBitSpillListsEveryDistinctValueWithItsCount)
{
    Histogram h;
    ASSERT_TRUE(h.setHistogramSize(32));
    h.add(16777221u);  // 0x1000005: tile 1
    EXPECT_EQ(h.coarseCount(1), 1u);
    // 16777221 >> 16 is 256, the fine bin, while >> 24 gives the coarse bin 1.
    EXPECT_EQ(h.fineCount(256), 1u);
    for (int i = 0; i < 3; ++i)
        h.add(5u);
    h.add(0xFFFFFFFFu);
    ASSERT_TRUE(h.writeToFiles(pathOf("spill.txt")));
    // The list is ascending by value, although 16777221 was added before the fives.
    EXPECT_EQ(readFile(testDir() / "spill_32bit.txt"), "5 3\n16777221 1\n4294967295 1\n");
}

TEST(HistogramTest, MergesALargeTileByCountingAndASmallOneBySorting)
{
    // More values in tile 3 than a sorted tile may hold; tile 0 stays small.
    const std::uint32_t base = 3u << 24;
    // This is 4194309 = 7 * 599187, so each of the seven distinct values occurs 599187 times.
    const std::uint32_t n = (1u << 22) + 5;
    Histogram h;
    ASSERT_TRUE(h.setHistogramSize(32));
    for (std::uint32_t k = 0; k < n; ++k)
        h.add(base + k % 7 * 1000);
    // The values of tile 0 come out of order and with a duplicate, so the merge must both sort and
    // count them.
    h.add(2);
    h.add(1);
    h.add(2);
    ASSERT_TRUE(h.writeToFiles(pathOf("large.txt")));

    std::string expected = "1 1\n2 2\n";
    for (std::uint32_t r = 0; r < 7; ++r)
        expected += std::to_string(base + r * 1000) + " " + std::to_string(n / 7 + (r < n % 7 ? 1 : 0)) + "\n";
    EXPECT_EQ(readFile(testDir() / "large_32bit.txt"), expected);
}

TEST(HistogramTest, ReportsAFileThatCannotBeWritten)
{
    Histogram h;
    h.add(1);
    EXPECT_FALSE(h.writeToFiles(pathOf("missing-folder/h.txt")));
}

}  // namespace
}  // namespace tessaro
