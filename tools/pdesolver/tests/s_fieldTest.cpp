#include "tools/pdesolver/s_field.h"

#include "tools/pdesolver/MemoryTracker.h"

#include "core/TSUtilityLib/Logger.h"
#include "core/errors/FatalError.h"
#include "core/testsupport/ProgramBoundary.h"
#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace tessaro::pdesolver {
namespace {

using tessaro::testing::testDir;
using tessaro::testing::writeFile;

std::string tst(int nx, int ny, int nz, const std::string& runs)
{
    std::string bytes("tst1\x07\x07\x07\x07", 8);
    for (int n : {nx, ny, nz}) {
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((n >> (8 * b)) & 0xff);
    }
    // The settings block after the columns is not read.
    return bytes + runs + "VoxelLength 1e-6\n";
}

std::string voxels(const s_field& f)
{
    std::string text;
    for (std::uint64_t i = 0; i < f.size(); ++i)
        text += static_cast<char>('0' + f.at(i));
    return text;
}

// Columns along z for (x, y) = (0, 0), (0, 1), (1, 0), (1, 1): runs of
// (length, value). The zero-length run consumes its two bytes only.
const std::string columns2x2x3 = std::string("\x03\x00", 2) + std::string("\x01\x03\x00\x05\x02\x00", 6)
                                 + std::string("\x02\x01\x01\x00", 4) + std::string("\x03\x02", 2);

TEST(s_fieldTest, ReadsColumnsOfRuns)
{
    const std::string name = (testDir() / "a.tst").string();
    writeFile(name, tst(2, 2, 3, columns2x2x3));
    s_field f;
    EXPECT_EQ(f.read(name, 0), 1);
    ASSERT_TRUE(f.created());
    EXPECT_EQ(f.nx(), 2u);
    EXPECT_EQ(f.ny(), 2u);
    EXPECT_EQ(f.nz(), 3u);
    // x fastest: z = 0 plane first.
    EXPECT_EQ(voxels(f), "0132" "0102" "0002");
    EXPECT_EQ(f.get(0, 1, 0), 3);
    EXPECT_EQ(f.count(0), 6u);
    EXPECT_EQ(f.count(1), 2u);
    EXPECT_EQ(f.count(2), 3u);
    EXPECT_EQ(f.count(3), 1u);
    EXPECT_FALSE(f.allPore());
    EXPECT_FALSE(f.isFacePoreZ());
    EXPECT_FALSE(f.isFacePoreX());
    EXPECT_EQ(MemoryTracker::instance().entries().at(&f).bytes, 12u);
    EXPECT_STREQ(MemoryTracker::instance().entries().at(&f).label, "S-field (tst)");
    f.release();
    EXPECT_EQ(MemoryTracker::instance().entries().count(&f), 0u);
}

TEST(s_fieldTest, MaterialMapAndPoreOnlyStructures)
{
    const std::string name = (testDir() / "m.tst").string();
    writeFile(name, tst(2, 2, 3, columns2x2x3));
    s_field f;
    f.materialMap[1] = 0;
    f.materialMap[2] = 0;
    f.materialMap[3] = 0;
    f.read(name, 0);
    EXPECT_TRUE(f.allPore());
    EXPECT_EQ(f.count(0), 12u);
    EXPECT_TRUE(f.isFacePoreX());
    f.setFaceSolid(1);
    EXPECT_FALSE(f.allPore());
    EXPECT_EQ(voxels(f), "1100" "1100" "1100");
}

TEST(s_fieldTest, BorderLayersAndTheirFlags)
{
    const std::string name = (testDir() / "b.tst").string();
    writeFile(name, tst(1, 1, 2, std::string("\x02\x04", 2)));
    // One layer before x (wall), one before and two after z (inlet, outlet).
    s_field f;
    f.read(name, {1, 0, 1, 0, 0, 2}, 0, {true, false, false}, {false, false, true}, {false, false, true});
    EXPECT_EQ(f.nx(), 2u);
    EXPECT_EQ(f.nz(), 5u);
    EXPECT_EQ(voxels(f), "00" "14" "14" "00" "00");
    EXPECT_EQ(f.count(4), 2u);
    EXPECT_EQ(f.count(1), 2u);
    EXPECT_EQ(f.count(0), 6u);

    // The text form takes the same frame and flags (a lost wall layer would
    // open a no-slip run's walls).
    const std::string text = (testDir() / "b.leS").string();
    writeFile(text, "1 1 2\n4 4\n");
    s_field t;
    t.read(text, {1, 0, 1, 0, 0, 2}, 0, {true, false, false}, {false, false, true}, {false, false, true});
    EXPECT_EQ(voxels(t), voxels(f));
    EXPECT_EQ(t.count(1), 2u);

    // Without flags the border layers are pore.
    s_field g;
    g.read(name, {0, 0, 0, 0, 0, 1}, 0, {}, {}, {});
    EXPECT_EQ(voxels(g), "440");
    EXPECT_EQ(g.count(0), 1u);
}

TEST(s_fieldTest, MirrorSymmetrizeAndHalve)
{
    const std::string name = (testDir() / "y.leS").string();
    // 1 x 3 x 1: rows 0, 1, 2 hold 1, 2, 3.
    writeFile(name, "1 3 1\n1\n2\n3\n");
    s_field f;
    f.read(name, 2);
    EXPECT_EQ(f.ny(), 6u);
    EXPECT_EQ(voxels(f), "123321");
    EXPECT_STREQ(MemoryTracker::instance().entries().at(&f).label, "S-field (leS)");
    f.halve(1);
    EXPECT_EQ(f.ny(), 3u);
    EXPECT_EQ(voxels(f), "123");

    const std::string cube = (testDir() / "c.leS").string();
    // (x, y, z) order in the file, z innermost: value 1 at (1, 0, 0), 2 at (0, 0, 1).
    writeFile(cube, "2 1 2\n0 2 1 0\n");
    s_field g;
    g.read(cube, 0);
    EXPECT_EQ(voxels(g), "0120");
    g.makeSymmetric(true, false, true);
    EXPECT_EQ(g.nx(), 4u);
    EXPECT_EQ(g.nz(), 4u);
    EXPECT_EQ(voxels(g), "0110" "2002" "2002" "0110");
    g.halve(2);
    g.halve(0);
    EXPECT_EQ(voxels(g), "0120");

    // A mirrored structure file with a walled border: the wall is laid on the
    // read half and reflected with it, and every count covers both halves.
    const std::string walled = (testDir() / "w.tst").string();
    writeFile(walled, tst(1, 1, 2, std::string("\x01\x03\x01\x00", 4)));
    s_field w;
    w.read(walled, {1, 0, 0, 0, 0, 0}, 3, {true, false, false}, {}, {});
    EXPECT_EQ(w.nz(), 4u);
    EXPECT_EQ(voxels(w), "13" "10" "10" "13");
    EXPECT_EQ(w.count(1), 4u);
    EXPECT_EQ(w.count(3), 2u);
    EXPECT_EQ(w.count(0), 2u);
}

// Peak resident size of this process in kilobytes.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(s_fieldTest, FileTooShortForItsGridIsRefusedBeforeAllocation)
{
    // 1400^3 voxels need at least 1400^2 * 6 pairs (1400 = 5 * 255 + 125):
    // about 23.5 MB of runs. 1.7 KB of them is refused without touching the
    // 2.7 GB grid. A file just one byte short of the bound is refused as well.
    struct Case
    {
        const char* name;
        int n[3];
        std::string runs;
    };
    std::string column;
    for (int i = 0; i < 5; ++i)
        column += std::string("\xff\x00", 2);
    column += std::string("\x7d\x00", 2);
    const Case cases[] = {
        {"big.tst", {1400, 1400, 1400}, std::string(1680, '\x01')},
        {"short.tst", {2, 1, 1400}, column + column.substr(0, column.size() - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = (testDir() / c.name).string();
        // Without the settings block, whose bytes would count towards the size.
        const std::string bytes = tst(c.n[0], c.n[1], c.n[2], c.runs);
        writeFile(name, bytes.substr(0, 20 + c.runs.size()));
        const long before = peakKilobytes();
        s_field f;
        std::string message;
        try {
            f.read(name, 0);
        } catch (const FatalError& error) {
            message = error.what();
        }
        // The block names the reporting line, which moves with the code.
        EXPECT_EQ(std::regex_replace(message, std::regex("on line [1-9][0-9]* of"), "on line N of"),
                  "\nVOZO-ERROR on line N of file EJs_field\nstructure file ends early: " + name + "\n\n");
        EXPECT_LT(peakKilobytes() - before, 50 * 1024);
        EXPECT_EQ(f.size(), 0u);
    }
    // The bound itself is no refusal: two full columns read.
    const std::string name = (testDir() / "exact.tst").string();
    writeFile(name, tst(2, 1, 1400, column + column));
    s_field f;
    EXPECT_EQ(f.read(name, 0), 1);
    EXPECT_EQ(f.count(0), 2800u);
}

TEST(s_fieldDeathTest, TextGridTooLargeForMemoryIsRefusedInTheTextReadersWords)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Under the address sanitizer a failed allocation must also return null.
    setenv("ASAN_OPTIONS", "allocator_may_return_null=1", 1);
    const std::string name = (testDir() / "huge.leS").string();
    writeFile(name, "1048576 1048576 1048576\n0\n");
    EXPECT_EXIT(tessaro::testing::runAsProgram([&] {
                    s_field f;
                    f.read(name, 0);
                }),
                ::testing::ExitedWithCode(1),
                "\nVOZO-ERROR on line [0-9]+ of file EJs_field\ncould not allocate s-field\n");
}

} // namespace
} // namespace tessaro::pdesolver
