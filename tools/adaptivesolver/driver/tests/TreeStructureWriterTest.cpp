#include "tools/adaptivesolver/driver/TreeStructureWriter.h"

#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include "structure/files/VolumeFileTST.h"
#include "structure/grid/VG.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::makeTree;
using testing::refineLeaves;

void write(const std::string& node, NarrowTree& tree)
{
    ::testing::internal::CaptureStdout();
    writeTreeStructureFile(SettingsNode("tst", node), tree);
    ::testing::internal::GetCapturedStdout();
}

// A 2^3 domain as one cell and as eight voxel cells, read back by the
// structure reader of the application: 8^3 voxels, two bytes each after
// the 20-byte header; the outer layer 14, each cell's inside 0 and its
// shell 15.
TEST(TreeStructureWriterTest, CellsBecomeHollowBoxesInsideTheOuterLayer)
{
    for (const bool split : {false, true}) {
        SCOPED_TRACE(split ? "eight cells" : "one cell");
        auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels><threads>2</threads>");
        if (split) {
            while (refineLeaves(*tree)) {
            }
        } else {
            tree->addBlockRoot(0, 0, 0, 0x0000, 0);
            ASSERT_TRUE(tree->applySplits());
        }
        tree->allocate(CellArraySet::ratio);
        tree->allocate(CellArraySet::value);
        write("<name>none.tst</name><output>cells.tst</output>", *tree);
        ASSERT_EQ(std::filesystem::file_size("cells.tst"), 1044u);
        VolumeFileTST reader("cells.tst");
        const auto grid = reader.readVG();
        ASSERT_TRUE(grid);
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
                for (int z = 0; z < 8; ++z) {
                    const int p[3] = {x, y, z};
                    bool outer = false;
                    bool shell = false;
                    for (const int c : p) {
                        outer = outer || c == 0 || c == 7;
                        // Cells of one voxel: 4 picture voxels, the middle two inside.
                        shell = shell || (split && (c % 4 == 0 || c % 4 == 3));
                    }
                    const int expected = outer ? 14 : (shell ? 15 : 0);
                    ASSERT_EQ(grid->get(x, y, z), expected) << x << y << z;
                }
            }
        }
    }
}

// A structure file named without an output is the background and is
// replaced by the picture: the voxel no cell covers (the absent +x-y-z
// octant of the split root) shows its material as a 4 x 4 x 4 block, cut by
// the outer layer.
TEST(TreeStructureWriterTest, TheNamedStructureShowsWhereNoCellIsAndIsReplaced)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels>");
    tree->addBlockRoot(0, 0, 0, static_cast<std::uint16_t>(7 << 8 | 1 << 1), 0);
    ASSERT_TRUE(tree->applySplits());
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    VG base;
    base.resize(2, 2, 2);
    base.set(1, 0, 0, 9);
    base.set(0, 0, 0, 3);
    base.gatherStatistics();
    ASSERT_TRUE(VolumeFileTST("base.tst").writeStructure(base, 1e-6));
    write("<name>base.tst</name><interval>(0,0,0)(2,2,2)</interval>", *tree);
    ASSERT_EQ(std::filesystem::file_size("base.tst"), 1044u);
    VolumeFileTST reader("base.tst");
    const auto grid = reader.readVG();
    ASSERT_TRUE(grid);
    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            for (int z = 0; z < 8; ++z) {
                const int p[3] = {x, y, z};
                bool outer = false;
                bool shell = false;
                for (const int c : p) {
                    outer = outer || c == 0 || c == 7;
                    shell = shell || c % 4 == 0 || c % 4 == 3;
                }
                const bool uncovered = x >= 4 && y < 4 && z < 4;
                const int expected = outer ? 14 : (uncovered ? 9 : (shell ? 15 : 0));
                ASSERT_EQ(grid->get(x, y, z), expected) << x << y << z;
            }
        }
    }
}

// Without names the files are numbered, one number a run of the action.
TEST(TreeStructureWriterTest, UnnamedFilesAreNumberedOneARun)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(2,2,2)</domain><levels>1</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    const std::string first = outputFileName("enumerate", "tst");
    const std::string number = first.substr(5, 10);
    const auto next = [&](int k) {
        std::string text = std::to_string(std::stoll(number) + k);
        return "image" + std::string(10 - text.size(), '0') + text + ".tst";
    };
    write("", *tree);
    write("", *tree);
    EXPECT_TRUE(std::filesystem::exists(next(1)));
    EXPECT_TRUE(std::filesystem::exists(next(2)));
}

}  // namespace
}  // namespace tessaro::Ramix
