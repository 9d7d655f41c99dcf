/*
 * Covers the label file support of VG32, mainly its constructor that reads a file: three extents,
 * then the values with z fastest and x slowest. Round trips pass grids through writeLesFile() and
 * back, while handwritten files probe loose whitespace, refused headers and input that stops
 * early. A refused file is reported through hasData() and zero extents, not through an exception,
 * so callers have to ask before reading voxels.
 */
#include "structure/grid/VG32.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace tessaro {
namespace {

using testing::readFile;
using testing::testDir;
using testing::writeFile;

QString pathOf(const std::string& name)
{
    return QString::fromStdString((testDir() / name).string());
}

TEST(VG32Test, ReadsTextLabelsXSlowestZFastest)
{
    writeFile(testDir() / "labels.leS", "2 1 3\n1 2 3 \n4 5 6 \n");
    const VG32 g(pathOf("labels.leS"));
    ASSERT_TRUE(g.hasData());
    EXPECT_EQ(g.nx(), 2);
    EXPECT_EQ(g.ny(), 1);
    EXPECT_EQ(g.nz(), 3);
    // The three values of the first line belong to x = 0, y = 0, so the third is (0, 0, 2) and the
    // fourth number starts x = 1.
    EXPECT_EQ(g.get(0, 0, 2), 3u);
    EXPECT_EQ(g.get(1, 0, 0), 4u);
    EXPECT_EQ(g.get(1, 0, 2), 6u);
}

TEST(VG32Test, ReaderDoesNotRelyOnTheLineStructure)
{
    // Blank lines, a tab, values split across lines and a missing final newline all count as plain
    // separators. With nz = 1 the values advance y first: 10 and 11 are x = 0, 12 and 13 are x =
    // 1.
    writeFile(testDir() / "free.leS", "2 2 1\n\n 10\n11 12\t13");
    const VG32 g(pathOf("free.leS"));
    ASSERT_TRUE(g.hasData());
    EXPECT_EQ(g.get(0, 0, 0), 10u);
    EXPECT_EQ(g.get(0, 1, 0), 11u);
    EXPECT_EQ(g.get(1, 0, 0), 12u);
    EXPECT_EQ(g.get(1, 1, 0), 13u);
}

TEST(VG32Test, WrittenLabelFileReadsBackUnchanged)
{
    VG32 g(2, 1, 3);
    // 4294967295 is the largest 32-bit label and would not survive parsing or printing as a signed
    // int.
    const unsigned int values[] = {0u, 4294967295u, 17u, 3u, 3u, 123456789u};
    for (int i = 0; i < 6; ++i)
        g.set(i / 3, 0, i % 3, values[i]);
    ASSERT_TRUE(g.writeLesFile(pathOf("round.leS")));
    EXPECT_EQ(readFile(testDir() / "round.leS"), "2 1 3\n0 4294967295 17 \n3 3 123456789 \n");

    const VG32 back(pathOf("round.leS"));
    ASSERT_TRUE(back.hasData());
    ASSERT_EQ(back.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back.get(i / 3, 0, i % 3), values[i]) << i;
}

// Wider than one tile of the writer (32 x): the tiles meet and the last is partial.
TEST(VG32Test, LabelFileOfSeveralWriterTilesReadsBackUnchanged)
{
    VG32 g(70, 3, 9);
    // The fixed seed gives the same labels on every run, since the standard specifies the output
    // of mt19937.
    std::mt19937 rng(3);
    // Mixing labels 0 to 2 with values of up to ten digits makes the written lengths vary from
    // voxel to voxel.
    for (std::int64_t i = 0; i < g.size(); ++i)
        g.data()[i] = rng() % 4 == 0 ? static_cast<unsigned int>(rng()) : static_cast<unsigned int>(rng() % 3);
    ASSERT_TRUE(g.writeLesFile(pathOf("tiles.leS")));
    const VG32 back(pathOf("tiles.leS"));
    ASSERT_TRUE(back.hasData());
    ASSERT_EQ(back.size(), g.size());
    EXPECT_TRUE(std::equal(g.data(), g.data() + g.size(), back.data()));
}

TEST(VG32Test, FileNamesMayHoldAnyUnicodeCharacters)
{
    VG32 g(1, 2, 1);
    g.set(0, 1, 0, 42);
    // fromUtf8 needs the narrow literal in UTF-8, so this relies on a UTF-8 execution character
    // set. Joining the folder with an empty name leaves a trailing separator for the file name to
    // follow.
    const QString name = pathOf("") + QString::fromUtf8("\u30e9\u30d9\u30eb_\u00e9.leS");
    ASSERT_TRUE(g.writeLesFile(name));
    const VG32 back(name);
    ASSERT_TRUE(back.hasData());
    EXPECT_EQ(back.get(0, 1, 0), 42u);
}

TEST(VG32Test, RefusedHeadersLeaveAGridWithoutData)
{
    struct Case {
        const char* name;
        const char* text;
    };
    // 2147483648 is one above INT_MAX, and 2000000000 * 2000000000 * 3 = 1.2e19 exceeds the signed
    // 64-bit range of about 9.2e18.
    const Case cases[] = {
        {"two.leS", "2 1\n"},
        {"zero.leS", "0 1 1\n"},
        {"words.leS", "nx ny nz\n1 2 3\n"},
        {"wide.leS", "2147483648 1 1\n7\n"},
        {"overflow.leS", "2000000000 2000000000 3\n1 2 3\n"},
    };
    for (const Case& c : cases) {
        writeFile(testDir() / c.name, c.text);
        const VG32 g(pathOf(c.name));
        EXPECT_FALSE(g.hasData()) << c.name;
        EXPECT_EQ(g.size(), 0) << c.name;
        EXPECT_EQ(g.nx(), 0) << c.name;
    }
    const VG32 missing(pathOf("missing.leS"));
    EXPECT_FALSE(missing.hasData());
}

TEST(VG32Test, FileEndingEarlyLeavesTheUnreadVoxelsZero)
{
    // Only two of the six declared values are present. The rest of the first z row and all of x =
    // 1 stay zero, and the grid still counts as having data.
    writeFile(testDir() / "short.leS", "2 1 3\n1 2");
    const VG32 g(pathOf("short.leS"));
    ASSERT_TRUE(g.hasData());
    EXPECT_EQ(g.get(0, 0, 0), 1u);
    EXPECT_EQ(g.get(0, 0, 1), 2u);
    EXPECT_EQ(g.get(0, 0, 2), 0u);
    EXPECT_EQ(g.get(1, 0, 0), 0u);
}

// A few bytes that declare a billion voxels leave the grid empty instead of
// allocating it; a short file of a small grid is read as far as it goes.
TEST(VG32Test, LargeExtentsTheFileCannotHoldLeaveTheGridEmpty)
{
    struct Case {
        const char* name;
        const char* text;
        std::int64_t nx;
    };
    const Case cases[] = {
        {"whole.les", "2 1 2\n3 4\n5 6\n", 2},
        {"declares-more.les", "1000000000 1 2\n0 1 0 1\n", 0},
        {"ends-early.les", "2 1 2\n3 4 5\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(testDir() / c.name, c.text);
        const VG32 g(pathOf(c.name));
        EXPECT_EQ(g.nx(), c.nx);
        // The grid with nx = 0 has no voxels, so only the others may be read.
        if (c.nx == 2) {
            EXPECT_EQ(g.get(1, 0, 0), 5u);
            EXPECT_EQ(g.get(0, 0, 1), 4u);
            // The last voxel tells the two small files apart: the complete one supplies 6, the one
            // ending early leaves 0.
            EXPECT_EQ(g.get(1, 0, 1), std::string(c.name) == "whole.les" ? 6u : 0u);
        }
    }
}

TEST(VG32Test, ContainsOnlyCoordinatesInsideTheExtents)
{
    const VG32 g(3, 2, 1);
    EXPECT_TRUE(g.contains(0, 0, 0));
    EXPECT_TRUE(g.contains(2, 1, 0));
    // Each extent is itself the first coordinate outside, tried on one axis at a time.
    EXPECT_FALSE(g.contains(3, 0, 0));
    EXPECT_FALSE(g.contains(0, 2, 0));
    EXPECT_FALSE(g.contains(0, 0, 1));
    EXPECT_FALSE(g.contains(-1, 0, 0));
}

}  // namespace
}  // namespace tessaro
