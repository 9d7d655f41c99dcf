#include "tools/adaptivesolver/driver/SmoothTree.h"

#include "tools/adaptivesolver/driver/tests/GradedTree.h"

#include "core/testsupport/TestDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tessaro::Ramix {
namespace {

using testing::GradedTree;

// Finest-level cells of at most 3 voxels along every axis leave the tree
// as it is; a cell of 4 would need the tree-building pass, whose value
// transfer into new cells is not built: the run ends naming it.
TEST(SmoothTreeTest, OnlyCellsOfFourVoxelsOrMoreNeedAPass)
{
    struct Case {
        const char* name;
        int (*width)(int);
        bool pass;
    };
    const Case cases[] = {
        {"voxel cells", [](int) { return 1; }, false},
        {"cells of 2", [](int x) { return x < 8 ? 1 : 2; }, false},
        {"a cell of 4", [](int x) { return x < 8 ? 1 : 4; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GradedTree<NarrowTree> g("<domain>(0,0,0)(16,16,16)</domain><levels>1</levels><threads>2</threads>", c.width);
        std::remove("error.txt");
        ::testing::internal::CaptureStdout();
        if (c.pass) {
            EXPECT_THROW(smoothTree(*g.tree), FatalError);
        } else {
            EXPECT_NO_THROW(smoothTree(*g.tree));
        }
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::filesystem::exists("error.txt"), c.pass);
        if (c.pass) {
            EXPECT_EQ(tessaro::testing::readFile("error.txt"), "The tree smoothing pass is not available yet");
        }
    }
}

}  // namespace
}  // namespace tessaro::Ramix
