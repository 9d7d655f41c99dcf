/*
 * Compares the formatted lines of the LogMap block with exact strings, blanks included.
 */
#include "tools/pdesolver/LogMap.h"

#include <gtest/gtest.h>

namespace tessaro::pdesolver {
namespace {

TEST(LogMapTest, LinesPadNamesAndNumbersTo26Characters)
{
    EXPECT_EQ(runtimeLine("Runtime:Input", 12.5),
              "  Runtime:Input" + QString(13, ' ') + "12.5" + QString(22, ' ') + "[s]\n");
    // A longer name is not cut.
    const QString longName(30, 'n');
    EXPECT_EQ(runtimeLine(longName, 1.0), "  " + longName + "1" + QString(25, ' ') + "[s]\n");
    // 3000000 bytes / 1024 = 2929.6875, shown with six significant digits as 2929.69; its 7
    // characters and 19 blanks fill the 26 columns before the unit.
    EXPECT_EQ(memoryLine(3000000.0), "  Memory" + QString(20, ' ') + "2929.69" + QString(19, ' ') + "[KB]\n");
    EXPECT_EQ(iterationsLine(1234567), "  Iterations" + QString(20, ' ') + "1.23457e+06" + QString(15, ' ') + "\n");
}

TEST(LogMapTest, NoMemoryOrIterationsLineWithoutAFigure)
{
    EXPECT_TRUE(memoryLine(0.0).isEmpty());
    EXPECT_TRUE(memoryLine(-5.0).isEmpty());
    EXPECT_TRUE(iterationsLine(0).isEmpty());
}

} // namespace
} // namespace tessaro::pdesolver
