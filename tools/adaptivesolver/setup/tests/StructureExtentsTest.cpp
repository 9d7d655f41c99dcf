#include "tools/adaptivesolver/setup/StructureExtents.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/setup/tests/TstHeader.h"

#include <gtest/gtest.h>

namespace tessaro::Ramix {
namespace {

using tessaro::testing::readFile;
using tessaro::testing::writeFile;

TEST(StructureExtentsTest, ReadsTheThreeCountsAfterTheMark)
{
    testing::writeTstHeader("s.tst", 200, 150, 100);
    const Box box = readStructureExtents("s.tst");
    EXPECT_EQ(toString(box), "(0,0,0)(200,150,100)");
    EXPECT_EQ(box.volume(), 3000000);
    const auto shift = centringShift(box);
    EXPECT_EQ(shift[0], 28);
    EXPECT_EQ(shift[1], 53);
    EXPECT_EQ(shift[2], 14);
}

TEST(StructureExtentsTest, CentringShiftsOfSingleExtents)
{
    const std::pair<int, int> cases[] = {{100, 14}, {64, 0}, {5, 1}, {3, 0}, {1, 0}, {0, 0}, {16384, 0}, {8193, 4095}};
    for (const auto& [n, expected] : cases) {
        Box box;
        box.upper[0] = static_cast<std::int16_t>(n);
        EXPECT_EQ(centringShift(box)[0], expected) << n;
    }
    Box moved;
    moved.lower[1] = 10;
    moved.upper[1] = 110;
    EXPECT_EQ(centringShift(moved)[1], 14);
}

TEST(StructureExtentsTest, RefusesMissingFilesAndExtentsThatWouldWrap)
{
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(readStructureExtents("missing.tst"), FatalError);
    EXPECT_EQ(readFile("error.txt"), "Could not open TST file");

    struct Case {
        std::uint32_t nx, ny, nz;
        const char* found;
    };
    for (const Case& c : {Case{70000, 10, 10, "(70000,10,10)"}, Case{16385, 1, 1, "(16385,1,1)"},
                          Case{64, 0, 64, "(64,0,64)"}}) {
        testing::writeTstHeader("big.tst", c.nx, c.ny, c.nz);
        EXPECT_THROW(readStructureExtents("big.tst"), FatalError);
        EXPECT_EQ(readFile("error.txt"), std::string("The structure file big.tst has the extents ") + c.found
                                             + "; each must lie between 1 and 16384 voxels");
    }
    // A short file leaves the missing counts at 0, which is refused too.
    writeFile("short.tst", std::string("TST-Mark\x07\0\0\0", 12));
    EXPECT_THROW(readStructureExtents("short.tst"), FatalError);
    EXPECT_EQ(readFile("error.txt"),
              "The structure file short.tst has the extents (7,0,0); each must lie between 1 and 16384 voxels");
    ::testing::internal::GetCapturedStdout();

    testing::writeTstHeader("edge.tst", 16384, 1, 16384);
    EXPECT_EQ(toString(readStructureExtents("edge.tst")), "(0,0,0)(16384,1,16384)");
}

TEST(StructureExtentsTest, FileValuesFollowTheRestartChain)
{
    writeFile("restart.txt", "PressureDrop 2.5\nOther 1\nPressureDropOutput 3.0\n");
    EXPECT_EQ(readFileValue("restart.txt", "PressureDrop", "0.0"), "2.5");
    std::string value = readFileValue("restart.txt", "PressureDrop", "0.0");
    for (const char* key : {"PressureDifference", "Info:PressureDifference", "PressureDropOutput"}) {
        value = readFileValue("restart.txt", key, value);
    }
    EXPECT_EQ(value, "3.0");
    EXPECT_EQ(readFileValue("no-such-file.txt", "PressureDrop", "0.0"), "");
    writeFile("tagged.xml", "<PressureDrop>4</PressureDrop>\n");
    EXPECT_EQ(readFileValue("tagged.xml", "PressureDrop", "0.0"), "4");
}

}  // namespace
}  // namespace tessaro::Ramix
