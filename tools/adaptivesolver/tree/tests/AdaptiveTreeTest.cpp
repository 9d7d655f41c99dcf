#include "tools/adaptivesolver/tree/AdaptiveTree.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include "tools/adaptivesolver/setup/Reporting.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <type_traits>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

template <typename Tree>
class AdaptiveTreeTest : public ::testing::Test {};

using TreeTypes = ::testing::Types<NarrowTree, NarrowBrinkmanTree, WideTree, WideBrinkmanTree>;
TYPED_TEST_SUITE(AdaptiveTreeTest, TreeTypes);

// The cells of every level, and the voxels the leaves cover.
template <typename Tree>
void expectSound(const Tree& tree)
{
    const std::vector<LiveCell> cells = liveCells(tree);
    std::array<std::uint64_t, 16> perLevel{};
    std::int64_t leafVolume = 0;
    for (const LiveCell& c : cells) {
        ++perLevel[static_cast<std::size_t>(c.level)];
        if (c.level == tree.maxLevel || childLists(tree.childPattern[c.index]).count == 0) {
            Box inside = c.box;
            for (int a = 0; a < 3; ++a) {
                inside.lower[a] = std::max(inside.lower[a], tree.domain.lower[a]);
                inside.upper[a] = std::max(inside.lower[a], std::min(inside.upper[a], tree.domain.upper[a]));
            }
            leafVolume += inside.volume();
        }
    }
    for (std::size_t l = 0; l < 16; ++l) {
        EXPECT_EQ(tree.levelCount[l], perLevel[l]) << "level " << l;
    }
    EXPECT_EQ(tree.nodeCount(), cells.size());
    // The leaves tile the domain: no voxel is lost or counted twice.
    EXPECT_EQ(leafVolume, tree.domain.volume());
    EXPECT_EQ(tree.firstChild.size(), static_cast<std::size_t>(tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)]));
}

TYPED_TEST(AdaptiveTreeTest, ConstructorSetsTheInitialStateAndLogsTheGeometry)
{
    std::string log;
    const auto tree = makeTree<TypeParam>(
        "<domain>(0,0,0)(200,200,100)</domain><levels>3</levels><threads>1</threads>"
        "<Pressure><value>2.5</value></Pressure><VelocityX><value>(0.5,0.25)</value></VelocityX>"
        "<Resistivity><value>7</value></Resistivity><(1,0,0)>NoSlip</(1,0,0)>",
        &log);
    // The start-up tables' timer lines come only with the first tree.
    std::string lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("start(", 0) != 0 && line.rfind("stop (", 0) != 0) {
            lines += line + "\n";
        }
    }
    EXPECT_EQ(lines,
              "parallel_domain (0,0,0)(1,1,1)\nparallel_domain_ceil_pow (0,0,0)(1,1,1)\n"
              "domain (0,0,0)(200,200,100)\ndomain_ceil_pow (0,0,0)(256,256,256)\nmin_level 5\nmax_level 8\n");
    EXPECT_EQ(tree->maxLevel, 8);
    EXPECT_EQ(tree->nodeCount(), 1u);
    EXPECT_EQ(tree->levelBegin[1], 2u);
    EXPECT_EQ(tree->levelEnd[1], 2u);
    EXPECT_EQ(tree->firstChild.size(), 2u);
    EXPECT_EQ(tree->childPattern[0], kNoChildren);
    EXPECT_EQ(tree->blockCount(), 1u);
    EXPECT_EQ(tree->pressureDrop, 2.5);
    EXPECT_EQ(tree->meanVelocityX, std::make_pair(0.5, 0.25));
    EXPECT_EQ(tree->meanVelocityY, std::make_pair(0.0, 0.0));
    EXPECT_EQ(tree->prescribedResistivity, TypeParam::brinkman ? 7.0 : 0.0);
    EXPECT_EQ(tree->boundary.faceType[1], 8);
    EXPECT_EQ(tree->boundary.faceType[0], 0);
    EXPECT_FALSE(tree->hasSolution());
}

// The domain and the thread count go into the record of used settings
// (the default when the key is missing); the flags and the level count do
// not. The start-up tables are built once: a later tree prints no timer lines.
TEST(AdaptiveTreeCubeTest, RecordsTheDomainAndThreadsAndBuildsTheTablesOnce)
{
    const std::vector<std::string> keys{"domain", "threads", "regular", "octree", "levels"};
    std::vector<std::string> saved;
    for (const std::string& key : keys) {
        saved.push_back(recordedSetting(key));
        recordSetting(key, "marker");
    }
    makeTree<NarrowTree>("<domain>(0,0,0)(4,4,2)</domain><regular>true</regular><octree>1</octree><levels>1</levels>");
    EXPECT_EQ(recordedSetting("domain"), "(0,0,0)(4,4,2)");
    EXPECT_EQ(recordedSetting("threads"), "1");
    for (const char* key : {"regular", "octree", "levels"}) {
        EXPECT_EQ(recordedSetting(key), "marker") << key;
    }
    std::string log;
    makeTree<WideBrinkmanTree>("<domain>(0,0,0)(4,4,2)</domain>", &log);
    EXPECT_EQ(log.find("start("), std::string::npos) << log;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        recordSetting(keys[k], saved[k]);
    }
}

TEST(AdaptiveTreeCubeTest, CubesAndLevelsOfSmallDomains)
{
    struct Case {
        const char* cells;
        const char* cube;
        int maxLevel;
        int minLevel;
        std::size_t entries;
    };
    const Case cases[] = {
        {"<domain>(0,0,0)(128,3,3)</domain>", "(0,0,0)(128,128,128)", 7, 7, 2},
        {"<domain>(0,0,0)(1,1,1)</domain>", "(0,0,0)(1,1,1)", 0, 0, 1},
        {"", "(0,0,0)(1,1,1)", 0, 0, 1},
        {"<domain>(0,0,0)(8,5,3)</domain><levels>5</levels>", "(0,0,0)(8,8,8)", 3, -2, 2},
        {"<domain>(4,4,4)(9,6,6)</domain>", "(0,0,0)(8,8,8)", 3, 3, 2},
    };
    for (const Case& c : cases) {
        const auto tree = makeTree<NarrowTree>(c.cells);
        EXPECT_EQ(toString(tree->cube), c.cube) << c.cells;
        EXPECT_EQ(tree->maxLevel, c.maxLevel) << c.cells;
        EXPECT_EQ(tree->minLevel, c.minLevel) << c.cells;
        EXPECT_EQ(tree->firstChild.size(), c.entries) << c.cells;
    }
}

TYPED_TEST(AdaptiveTreeTest, UniformRefinementCountsEightPerLevel)
{
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>");
    ASSERT_GT(tree->blockCount(), 1u);
    std::uint64_t expected = 1;
    for (int cycle = 1; cycle <= 3; ++cycle) {
        EXPECT_TRUE(refineLeaves(*tree));
        expected += std::uint64_t(1) << (3 * cycle);
        EXPECT_EQ(tree->levelCount[static_cast<std::size_t>(cycle)], std::uint64_t(1) << (3 * cycle));
        EXPECT_EQ(tree->nodeCount(), expected);
        EXPECT_EQ(tree->cellCount(), expected);
        static_assert(std::is_same_v<decltype(tree->cellCount()), typename TypeParam::Index>);
        expectSound(*tree);
    }
    // The voxel level is reached: nothing more to split, nothing changes.
    EXPECT_FALSE(refineLeaves(*tree));
    EXPECT_EQ(tree->nodeCount(), 585u);
}

// A kept cell's values go into the block's scratch lists of the arrays the
// tree holds; the lists of arrays it does not hold are left as they are
// (they are not sized for the new cells then).
TYPED_TEST(AdaptiveTreeTest, CopiedCellValuesFillOnlyTheListsOfHeldArrays)
{
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels>");
    ASSERT_EQ(tree->minLevel, 0);
    tree->allocate(CellArraySet::value);
    tree->pressure[0] = 3.5;
    tree->velocityX[0] = {1.0, 2.0};
    tree->velocityZ[0] = {5.0, 6.0};
    auto& scratch = tree->blockScratch[0];
    for (auto& list : scratch) {
        list.assign(8, 42.0);
    }
    tree->copyCellValues(0, 1, 0);
    // Mark and kind are not held yet.
    EXPECT_EQ(scratch[0], std::vector<double>(8, 42.0));
    EXPECT_EQ(scratch[1], std::vector<double>(8, 42.0));
    const std::size_t p = TypeParam::brinkman ? 7 : 6;
    EXPECT_EQ(scratch[p][1], 3.5);
    EXPECT_EQ(scratch[p][0], 42.0);
    EXPECT_EQ(scratch[p + 1][2], 1.0);
    EXPECT_EQ(scratch[p + 1][3], 2.0);
    EXPECT_EQ(scratch[p + 3][2], 5.0);
    EXPECT_EQ(scratch[p + 3][1], 42.0);

    tree->allocate(CellArraySet::ratio);
    tree->cellKind[0] = 9;
    tree->copyCellValues(0, 2, 0);
    EXPECT_EQ(scratch[1][2], 9.0);
    EXPECT_EQ(scratch[p][2], 3.5);
}

TYPED_TEST(AdaptiveTreeTest, AsymmetricDomainRefinesToItsVoxels)
{
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(7,5,3)</domain>");
    while (refineLeaves(*tree)) {
        expectSound(*tree);
    }
    std::uint64_t voxels = 0;
    for (const LiveCell& c : liveCells(*tree)) {
        if (c.level == tree->maxLevel) {
            EXPECT_EQ(c.box.volume(), 1);
            EXPECT_LT(c.box.lower[0], 7);
            EXPECT_LT(c.box.lower[1], 5);
            EXPECT_LT(c.box.lower[2], 3);
            ++voxels;
        }
    }
    EXPECT_EQ(voxels, 105u);
}

TYPED_TEST(AdaptiveTreeTest, CommitEdgeCases)
{
    using Index = typename TypeParam::Index;
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain>");
    // No entries: nothing moves, false.
    EXPECT_FALSE(tree->applySplits());
    EXPECT_EQ(tree->nodeCount(), 1u);

    tree->addBlockRoot(0, 0, 0, 0x0700, 3);
    EXPECT_TRUE(tree->applySplits());
    const Index firstRun = tree->firstChild[0];
    EXPECT_EQ(firstRun, 2u);
    EXPECT_EQ(tree->cellTag[0], 3);
    EXPECT_EQ(tree->levelCount[1], 8u);

    // Two entries for the root in one cycle: the later subtree stands. The
    // x-only split gets a fresh run; the released run of eight is kept.
    tree->addBlockRoot(0, 0, 0, 0x0700, 0);
    tree->addBlockRoot(0, 0, 0, 0x0100, 4);
    EXPECT_TRUE(tree->applySplits());
    EXPECT_EQ(tree->childPattern[0], 0x0100);
    EXPECT_EQ(tree->cellTag[0], 4);
    EXPECT_EQ(tree->levelCount[1], 2u);
    expectSound(*tree);

    // Splitting all axes again reuses the run of eight released last.
    tree->addBlockRoot(0, 0, 0, 0x0700, 0);
    EXPECT_TRUE(tree->applySplits());
    EXPECT_EQ(tree->levelCount[1], 8u);
    expectSound(*tree);
    EXPECT_EQ(tree->firstChild[0], firstRun);

    // A pattern without children: no children, the new code and tag.
    tree->addBlockRoot(0, 0, 0, 0x01FF, 6);
    EXPECT_TRUE(tree->applySplits());
    EXPECT_EQ(tree->firstChild[0], TypeParam::none);
    EXPECT_EQ(tree->childPattern[0], 0x01FF);
    EXPECT_EQ(tree->cellTag[0], 6);
    EXPECT_EQ(tree->nodeCount(), 1u);

    // Entries of several blocks go in block order, whatever order the
    // blocks recorded them in: block 1's subtree replaces block 0's.
    const auto blocks = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><threads>2</threads>");
    ASSERT_GT(blocks->blockCount(), 1u);
    blocks->addBlockRoot(1, 0, 0, 0x0700, 5);
    blocks->addBlockRoot(0, 0, 0, 0x0100, 4);
    EXPECT_TRUE(blocks->applySplits());
    EXPECT_EQ(blocks->childPattern[0], 0x0700);
    EXPECT_EQ(blocks->cellTag[0], 5);
    EXPECT_EQ(blocks->levelCount[1], 8u);
    expectSound(*blocks);
}

// The values of a grafted subtree in one array: below the root each new
// cell above the finest level is 0 and each finest-level cell takes its
// slot's value in the block's scratch of the array (0 where the scratch
// holds none); a root on the finest level takes its own slot's value; a
// lower-levels array writes no finest-level cell.
TYPED_TEST(AdaptiveTreeTest, CopySubtreeLeavesTakesTheFinestValuesFromTheBlockScratch)
{
    using Index = typename TypeParam::Index;
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><levels>2</levels>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::value);
    ASSERT_EQ(tree->maxLevel, 3);
    ASSERT_EQ(tree->minLevel, 1);
    const std::size_t p = TypeParam::brinkman ? 7 : 6;
    const Index root = tree->levelBegin[1] + 3;
    auto& childSlots = tree->blockChildSlot[0];
    childSlots.assign(9, 0);
    childSlots[0] = 1;
    for (std::size_t o = 0; o < 8; ++o) {
        childSlots[1 + o] = static_cast<Index>(9 + 8 * o);
    }
    auto& scratch = tree->blockScratch[0][p];
    scratch.resize(71);
    for (std::size_t k = 0; k < scratch.size(); ++k) {
        scratch[k] = 100.0 + static_cast<double>(k);
    }
    const auto& row = childLists(tree->childPattern[root]);
    ASSERT_EQ(row.count, 8u);
    std::fill(tree->pressureStorage.begin(), tree->pressureStorage.end(), -1.0);
    std::fill(tree->coarseScalarStorage.begin(), tree->coarseScalarStorage.end(), -1.0);
    tree->copySubtreeLeaves(p, 1, root, 0, 0);
    EXPECT_EQ(tree->pressure[root], -1.0);
    int finest = 0;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const std::uint64_t o = childOffset(row.entries[k]);
        const Index child = static_cast<Index>(tree->firstChild[root] + o);
        EXPECT_EQ(tree->pressure[child], 0.0) << o;
        const auto& below = childLists(tree->childPattern[child]);
        for (std::uint64_t m = 0; m < below.count; ++m) {
            const std::uint64_t o2 = childOffset(below.entries[m]);
            const std::uint64_t slot = 9 + 8 * o + o2;
            EXPECT_EQ(tree->pressure[tree->firstChild[child] + o2], slot < 71 ? 100.0 + static_cast<double>(slot) : 0.0)
                << o << " " << o2;
            ++finest;
        }
    }
    EXPECT_EQ(finest, 64);
    const Index leaf = tree->levelBegin[3] + 5;
    tree->copySubtreeLeaves(p, 3, leaf, 0, 4);
    EXPECT_EQ(tree->pressure[leaf], 104.0);

    tree->blockScratch[0][2] = scratch;
    tree->copySubtreeLeaves(2, 1, root, 0, 0);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        EXPECT_EQ(tree->coarseScalar[tree->firstChild[root] + childOffset(row.entries[k])], 0.0);
    }
    EXPECT_EQ(tree->coarseScalarStorage.size(), tree->levelEnd[2] - tree->levelBegin[1]);
}

// A block's scratch of an array is freed right after its own subtrees are
// copied, while the next block's is still there to be copied; an array
// without storage copies nothing and frees the block's scratch all the same.
TYPED_TEST(AdaptiveTreeTest, EachBlocksScratchIsFreedRightAfterItsOwnCopy)
{
    using Index = typename TypeParam::Index;
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><levels>2</levels><threads>2</threads>");
    while (refineLeaves(*tree)) {
    }
    tree->allocate(CellArraySet::value);
    ASSERT_GE(tree->blockCount(), 2u);
    ASSERT_EQ(tree->maxLevel, 3);
    ASSERT_TRUE(tree->cellMarkStorage.empty());
    const std::size_t p = TypeParam::brinkman ? 7 : 6;
    // One finest-level root a block, each in slot 0 of its block.
    for (std::uint64_t b = 0; b < 2; ++b) {
        tree->blockSplitLevel[b] = {3};
        tree->blockSplitCell[b] = {static_cast<Index>(5 + b)};
        tree->blockSplitSlot[b] = {0};
        tree->blockScratch[b][p] = {42.0 + static_cast<double>(b)};
        tree->blockScratch[b][0] = {1.0, 2.0};
    }
    const Index first = tree->levelBegin[3];
    tree->pressure[first + 6] = -1.0;

    tree->transferBlockSubtrees(p, 0);
    EXPECT_EQ(tree->pressure[first + 5], 42.0);
    EXPECT_EQ(tree->blockScratch[0][p].capacity(), 0u) << "freed, not only cleared";
    EXPECT_EQ(tree->blockScratch[1][p], std::vector<double>{43.0});
    EXPECT_EQ(tree->pressure[first + 6], -1.0);
    tree->transferBlockSubtrees(p, 1);
    EXPECT_EQ(tree->pressure[first + 6], 43.0);
    EXPECT_EQ(tree->blockScratch[1][p].capacity(), 0u);

    tree->transferBlockSubtrees(0, 0);
    EXPECT_EQ(tree->blockScratch[0][0].capacity(), 0u);
    EXPECT_EQ(tree->blockScratch[1][0].size(), 2u);
}

TYPED_TEST(AdaptiveTreeTest, RandomCyclesKeepTheTreeSound)
{
    using Index = typename TypeParam::Index;
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(32,32,32)</domain><threads>3</threads>");
    std::mt19937 random(7);
    std::uint64_t deepest = 0;
    for (int cycle = 0; cycle < 12; ++cycle) {
        const std::vector<LiveCell> cells = liveCells(*tree);
        // A task rebuilds whole subtrees, so no entry lies below another one.
        std::vector<Box> chosen;
        const auto within = [&](const Box& b) {
            return std::any_of(chosen.begin(), chosen.end(), [&](const Box& c) {
                return c.lower[0] <= b.lower[0] && c.lower[1] <= b.lower[1] && c.lower[2] <= b.lower[2] &&
                       b.upper[0] <= c.upper[0] && b.upper[1] <= c.upper[1] && b.upper[2] <= c.upper[2];
            });
        };
        for (const LiveCell& c : cells) {
            const bool leaf = c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0;
            if (c.level >= tree->maxLevel || random() % (leaf ? 2 : 9) != 0 || within(c.box)) {
                continue;
            }
            chosen.push_back(c.box);
            // A new subtree of one or two levels; it may replace an old one.
            const auto axes = static_cast<std::uint16_t>(1 + random() % 7);
            const std::uint64_t block = random() % tree->blockCount();
            const auto level = static_cast<std::int16_t>(c.level);
            const Index first = tree->addBlockRoot(block, level, static_cast<Index>(c.index),
                                                   static_cast<std::uint16_t>(axes << 8), 0);
            const auto& row = childLists(static_cast<std::uint16_t>(axes << 8));
            // A level without cells yet gives no slots to fill.
            if (first != TypeParam::none && level + 2 <= tree->maxLevel && random() % 2 == 0) {
                const Index slot = static_cast<Index>(first + childOffset(row.entries[random() % row.count]));
                tree->blockChildPattern[block][slot] = 0x0700;
                tree->blockChildSlot[block][slot] =
                    tree->allocateBlockRun(block, static_cast<std::int16_t>(level + 2), 8);
            }
        }
        tree->applySplits();
        deepest = std::max<std::uint64_t>(deepest, tree->levelCount[4]);
        expectSound(*tree);
        for (std::uint64_t b = 0; b < tree->blockCount(); ++b) {
            EXPECT_TRUE(tree->blockSplitCell[b].empty());
            EXPECT_EQ(tree->blockNewCounts[b][1], 0u);
        }
    }
    EXPECT_GT(deepest, 0u);
}

// The per-cell arrays grow with the tree: existing elements stay, new ones
// are 0; the structure set and the value set are sized apart.
TYPED_TEST(AdaptiveTreeTest, ReallocationKeepsElementsAndAppendsZeros)
{
    const auto tree = makeTree<TypeParam>("<domain>(0,0,0)(8,8,8)</domain><threads>1</threads>");
    while (tree->levelCount[static_cast<std::size_t>(tree->maxLevel - 1)] == 0) {
        refineLeaves(*tree);
    }
    // Splits the n-th cell of the level above the voxels into eight voxels.
    const auto splitOne = [&tree](std::size_t n) {
        const auto above = static_cast<std::int16_t>(tree->maxLevel - 1);
        std::vector<LiveCell> cells = liveCells(*tree);
        cells.erase(std::remove_if(cells.begin(), cells.end(), [above](const LiveCell& c) { return c.level != above; }),
                    cells.end());
        tree->addBlockRoot(0, above, static_cast<typename TypeParam::Index>(cells.at(n).index),
                           testing::naturalSplit(cells.at(n).box, tree->domain), 0);
        return tree->applySplits();
    };
    ASSERT_TRUE(splitOne(0));
    tree->allocate(CellArraySet::ratio);
    tree->allocate(CellArraySet::value);
    // One level in use: the arrays of the levels below it stay empty.
    EXPECT_EQ(tree->cellMark, nullptr);
    EXPECT_EQ(tree->coarseScalar, nullptr);
    ASSERT_EQ(tree->cellKindStorage.size(), 8u);
    std::fill(tree->cellKindStorage.begin(), tree->cellKindStorage.end(), 7u);
    ASSERT_TRUE(splitOne(1));
    std::fill(tree->pressureStorage.begin(), tree->pressureStorage.end(), 2.5);
    tree->allocate(CellArraySet::ratio);
    ASSERT_EQ(tree->cellKindStorage.size(), 16u);
    for (std::size_t k = 0; k < 16; ++k) {
        EXPECT_EQ(tree->cellKindStorage[k], k < 8 ? 7u : 0u) << k;
    }
    const auto base = tree->levelBegin[static_cast<std::size_t>(tree->maxLevel)];
    EXPECT_EQ(tree->cellKind + base, tree->cellKindStorage.data());
    // The structure set leaves the values alone; the value set keeps its own.
    ASSERT_EQ(tree->pressureStorage.size(), 16u);
    tree->allocate(CellArraySet::value);
    EXPECT_TRUE(std::all_of(tree->pressureStorage.begin(), tree->pressureStorage.end(),
                            [](double v) { return v == 2.5; }));
}

TEST(AdaptiveTreeSlotTest, RemovedSubtreesReturnTheirSlotsToTheBuckets)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    const std::uint64_t cells = tree->nodeCount();
    const auto first = tree->addBlockRoot(0, 0, 0, 0x0700, 0);
    tree->blockChildPattern[0][first] = 0x0100;
    tree->blockChildSlot[0][first] = tree->allocateBlockRun(0, 2, 2);
    // The root itself is no new cell of its level; its children are.
    EXPECT_EQ(tree->blockNewCounts[0][0], 0u);
    EXPECT_EQ(tree->blockNewCounts[0][1], 8u);
    EXPECT_EQ(tree->blockNewCounts[0][2], 2u);
    const auto grand = tree->blockChildSlot[0][first];
    for (std::uint32_t k = 0; k < 2; ++k) {
        tree->blockCellTag[0][grand + k] = 7;
        tree->blockChildSlot[0][grand + k] = 40 + k;
    }
    tree->removeSubtree(0, 1, first);
    EXPECT_EQ(tree->blockNewCounts[0][2], 0u);
    EXPECT_EQ(tree->blockChildPattern[0][first], kNoChildren);
    // The next run of two at that level comes from the bucket, cleared but
    // for the first-child entries, which keep theirs until written.
    EXPECT_EQ(tree->allocateBlockRun(0, 2, 2), grand);
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(tree->blockChildPattern[0][grand + k], kNoChildren);
        EXPECT_EQ(tree->blockCellTag[0][grand + k], 0);
        EXPECT_EQ(tree->blockChildSlot[0][grand + k], 40u + k);
    }
    EXPECT_EQ(tree->allocateBlockRun(0, 2, 0), NarrowTree::none);
    tree->clearBlockLists(0);
    EXPECT_FALSE(tree->applySplits());
    EXPECT_EQ(tree->nodeCount(), cells);
}

// Before the solver fields exist, voxel-level runs have no values to hold:
// each starts at 0 and nothing grows, neither the scratch nor the code lists.
TEST(AdaptiveTreeSlotTest, FinestRunsBeforeTheSolverFieldsAllStartAtZero)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    const auto finest = static_cast<std::size_t>(tree->maxLevel);
    for (int k = 0; k < tree->maxLevel; ++k) {
        refineLeaves(*tree);
    }
    ASSERT_GT(tree->levelCount[finest], 0u);
    ASSERT_FALSE(tree->hasSolution());
    EXPECT_EQ(tree->allocateBlockRun(0, tree->maxLevel, 2), 0u);
    EXPECT_EQ(tree->allocateBlockRun(0, tree->maxLevel, 3), 0u);
    EXPECT_EQ(tree->blockNewCounts[0][finest], 5u);
    EXPECT_TRUE(tree->blockChildPattern[0].empty());
    for (const auto& values : tree->blockScratch[0]) {
        EXPECT_TRUE(values.empty());
    }
    tree->clearBlockLists(0);
}

// Until a level holds cells, a run there takes no slots, yet it is counted
// so that the commit makes room and creates the children as leaves.
TEST(AdaptiveTreeSlotTest, ALevelWithoutCellsGivesNoSlotsButCountsThem)
{
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
    EXPECT_EQ(tree->allocateBlockRun(0, 2, 3), NarrowTree::none);
    EXPECT_EQ(tree->allocateBlockRun(0, 3, 2), NarrowTree::none);
    EXPECT_EQ(tree->blockNewCounts[0][2], 3u);
    EXPECT_EQ(tree->blockNewCounts[0][3], 2u);
    EXPECT_TRUE(tree->blockChildPattern[0].empty());
    tree->clearBlockLists(0);

    // The root's children on the empty level 1: no slot below the root's.
    const auto first = tree->addBlockRoot(0, 0, 0, 0x0700, 5);
    EXPECT_EQ(first, NarrowTree::none);
    EXPECT_EQ(tree->blockChildPattern[0].size(), 1u);
    EXPECT_EQ(tree->blockNewCounts[0][1], 8u);
    // Dropping it gives the count back and recycles no run.
    tree->removeSubtree(0, 0, 0);
    EXPECT_EQ(tree->blockNewCounts[0][1], 0u);
    for (const auto& bucket : tree->blockBuckets[0]) {
        EXPECT_TRUE(bucket.empty());
    }
    tree->clearBlockLists(0);

    tree->addBlockRoot(0, 0, 0, 0x0700, 5);
    ASSERT_TRUE(tree->applySplits());
    EXPECT_EQ(tree->cellTag[0], 5);
    EXPECT_EQ(tree->levelCount[1], 8u);
    for (std::uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(tree->childPattern[tree->firstChild[0] + k], kNoChildren);
        EXPECT_EQ(tree->cellTag[tree->firstChild[0] + k], 0);
    }
    // Level 1 now holds cells: its runs come from the block's slots.
    EXPECT_EQ(tree->addBlockRoot(0, 0, 0, 0x0700, 0), 1u);
}

TEST(AdaptiveTreeSlotTest, BlockIndexClampsTheLowerCorner)
{
    // 64^3 on four threads: a 4 x 4 x 4 block grid.
    const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    ASSERT_EQ(toString(tree->blockGrid), "(0,0,0)(4,4,4)");
    EXPECT_EQ(tree->blockIndexOf(fromString<Box>("(1,2,3)(2,3,4)")), 1u + 4 * (2 + 4 * 3));
    EXPECT_EQ(tree->blockIndexOf(fromString<Box>("(-2,1,0)(2,2,2)")), 4u);
    EXPECT_EQ(tree->blockIndexOf(fromString<Box>("(0,0,0)(4,4,4)")), 0u);
}

TEST(AdaptiveTreeFaultTest, CommitsThatCannotBeHeldAreFatal)
{
    const auto readError = [] {
        std::ifstream in("error.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    {
        // Indices just below all-ones: eight more cells do not fit in 32 bits.
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
        for (std::size_t l = 2; l < 16; ++l) {
            tree->levelBegin[l] = tree->levelEnd[l] = 0xFFFFFFF9u;
        }
        tree->addBlockRoot(0, 0, 0, 0x0700, 0);
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(tree->applySplits(), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(readError(), "Tree exceeds 32-bit cell indices, set UseLongIndex");
        EXPECT_EQ(tree->nodeCount(), 1u);
    }
    {
        // Counts below the cells an entry creates leave a level without room.
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain>");
        tree->addBlockRoot(0, 0, 0, 0x0700, 0);
        tree->blockNewCounts[0][1] = 4;
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(tree->applySplits(), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(readError(), "Assertion (Tree level without room) failed! Please report to the doridudez.");
    }
    {
        const auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
        ::testing::internal::CaptureStdout();
        EXPECT_THROW(tree->blockIndexOf(fromString<Box>("(4,0,0)(8,4,4)")), FatalError);
        EXPECT_THROW(tree->blockIndexOf(fromString<Box>("(-4,0,0)(0,4,4)")), FatalError);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(readError(), "Assertion (Interval outside of tree blocks) failed! Please report to the doridudez.");
    }
}

}  // namespace
}  // namespace tessaro::Ramix
