#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include "tools/adaptivesolver/setup/Conversions.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/Balance.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/tests/TreeFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace tessaro::Ramix {
namespace {

using testing::LiveCell;
using testing::liveCells;
using testing::makeTree;
using testing::refineLeaves;

// An adapted tree: uniform to level 2, then the cells near one corner
// refined further, with a few non-cubic splits on the way.
template <typename Tree>
std::unique_ptr<Tree> adaptedTree(int threads, const char* faces = "", bool anisotropic = true)
{
    auto tree = makeTree<Tree>(std::string("<domain>(0,0,0)(32,32,32)</domain><levels>5</levels><threads>") +
                               std::to_string(threads) +
                               "</threads>" + faces);
    refineLeaves(*tree);
    refineLeaves(*tree);
    for (int cycle = 0; cycle < 3; ++cycle) {
        for (const LiveCell& c : liveCells(*tree)) {
            const bool leaf = c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0;
            if (leaf && c.box.lower[0] < 12 && c.box.lower[1] < 20) {
                const std::uint16_t code = (anisotropic && c.index % 3 == 0) ? 0x0300 : 0x0700;
                tree->addBlockRoot(0, static_cast<std::int16_t>(c.level), static_cast<typename Tree::Index>(c.index),
                                   code, 0);
            }
        }
        tree->applySplits();
    }
    return tree;
}

template <typename Tree>
std::vector<std::uint64_t> cellsOfLevel(const Tree& tree, int level)
{
    std::vector<std::uint64_t> cells;
    for (const LiveCell& c : liveCells(tree)) {
        if (c.level == level) {
            cells.push_back(c.index);
        }
    }
    return cells;
}

// Per block, the cells a plan's tasks handed to the kernel, in order; each
// task writes only its own block's list.
struct Visits {
    std::vector<std::vector<std::uint64_t>> perBlock;
    std::vector<std::uint64_t> sweeps;

    std::vector<std::uint64_t> all() const
    {
        std::vector<std::uint64_t> cells;
        for (const auto& list : perBlock) {
            cells.insert(cells.end(), list.begin(), list.end());
        }
        return cells;
    }
};

enum class Kind { Cells, Built, Stored };

template <typename Tree>
void bindVisits(ParallelSweep<Tree>& plan, Visits& visits, Kind kind, const StencilStore<typename Tree::Index>& store)
{
    using Index = typename Tree::Index;
    visits.perBlock.assign(plan.tree().blockCount(), {});
    visits.sweeps.assign(plan.size(), 0);
    auto* v = &visits;
    if (kind == Kind::Cells) {
        bindCells(plan, [v](const Tree& tree, SweepItemContext& state, const CellRef<Index>& key) {
            v->sweeps[state.block] = state.sweep;
            // Through the built descent from a stencil of the key's cell only.
            FaceStencil<Index> root;
            root.cell = key.cell;
            StencilStore<Index> none;
            none.optimize = false;
            auto kernel = [&](const FaceStencil<Index>& s) { v->perBlock[state.block].push_back(s.cell); };
            descendAndRun(none, tree, state, root, kernel);
        });
    } else {
        const auto* s = &store;
        const bool stored = kind == Kind::Stored;
        bindFaceStencils(plan, [v, s, stored](const Tree& tree, SweepItemContext& state, const FaceStencil<Index>& root) {
            v->sweeps[state.block] = state.sweep;
            StencilStore<Index> built;
            built.optimize = false;
            auto kernel = [&](const FaceStencil<Index>& c) { v->perBlock[state.block].push_back(c.cell); };
            descendAndRun(stored ? *s : built, tree, state, root, kernel);
        });
    }
    plan.prepare();
}

TEST(ParallelSweepTest, EveryPlanKindVisitsEachTargetCellOncePerRun)
{
    for (const int threads : {1, 3, 8}) {
        auto tree = adaptedTree<NarrowTree>(threads);
        StencilStore<std::uint32_t> store;
        store.fill(*tree);
        for (const Kind kind : {Kind::Cells, Kind::Built, Kind::Stored}) {
            ParallelSweep<NarrowTree> plan(*tree, 1);
            Visits visits;
            bindVisits(plan, visits, kind, store);
            // Levels above the block level included: no node lies there.
            ASSERT_GT(plan.targetLevel(), threads > 1 ? 0 : -1);
            for (int level = 0; level <= tree->maxLevel; ++level) {
                for (auto& list : visits.perBlock) {
                    list.clear();
                }
                plan.levelLimit = static_cast<std::uint32_t>(level);
                plan.run();
                std::vector<std::uint64_t> seen = visits.all();
                std::vector<std::uint64_t> expected = cellsOfLevel(*tree, level);
                std::sort(seen.begin(), seen.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(seen, expected) << "threads " << threads << " level " << level;
            }
        }
    }
}

TEST(ParallelSweepTest, ReverseRunsAreTheExactReverseAndStoredMatchesBuilt)
{
    auto tree = adaptedTree<WideTree>(4);
    StencilStore<std::uint64_t> store;
    store.fill(*tree);
    std::vector<std::vector<std::uint64_t>> forward;
    for (const Kind kind : {Kind::Built, Kind::Stored}) {
        ParallelSweep<WideTree> plan(*tree, 1);
        Visits visits;
        bindVisits(plan, visits, kind, store);
        plan.levelLimit = static_cast<std::uint64_t>(tree->maxLevel);
        plan.run();
        const auto ahead = visits.perBlock;
        if (forward.empty()) {
            forward = ahead;
        }
        EXPECT_EQ(ahead, forward) << "stored and built kinds visit in the same order";
        std::fill(plan.itemFlags.begin(), plan.itemFlags.end(), false);
        for (auto& list : visits.perBlock) {
            list.clear();
        }
        plan.run();
        for (std::size_t b = 0; b < ahead.size(); ++b) {
            std::vector<std::uint64_t> reversed(ahead[b].rbegin(), ahead[b].rend());
            EXPECT_EQ(visits.perBlock[b], reversed) << "block " << b;
        }
    }
    // Within a block the forward order is ascending at the voxel level of a
    // uniform part of the tree: children come in index order.
    ASSERT_FALSE(forward.empty());
}

// A store that was never filled holds no stencils, whatever its optimize
// switch says: the sweep builds them on the way, visiting the same cells in
// the same order as with the store switched off.
TEST(ParallelSweepTest, AStoreNotYetFilledLeavesTheSweepToBuildItsStencils)
{
    auto tree = adaptedTree<NarrowTree>(4);
    StencilStore<std::uint32_t> unfilled;
    ASSERT_TRUE(unfilled.optimize);
    ASSERT_FALSE(unfilled.ready);
    std::vector<std::vector<std::uint64_t>> runs[2];
    for (const bool forward : {true, false}) {
        for (int k = 0; k < 2; ++k) {
            ParallelSweep<NarrowTree> plan(*tree, 1);
            Visits visits;
            bindVisits(plan, visits, k == 0 ? Kind::Built : Kind::Stored, unfilled);
            std::fill(plan.itemFlags.begin(), plan.itemFlags.end(), forward);
            plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
            plan.run();
            runs[k] = visits.perBlock;
        }
        EXPECT_EQ(runs[1], runs[0]) << (forward ? "forward" : "reverse");
        EXPECT_FALSE(runs[0].empty());
    }
}

// The solver stage's store reads "optimize", builds its plan and fills at
// once: with "false" it stays empty but ready; otherwise it holds, for
// every cell of the levels, the stencil the built walk gives, own code 0.
TEST(ParallelSweepTest, TheStoreReadsOptimizeAndHoldsTheBuiltStencilOfEveryCell)
{
    using Index = std::uint32_t;
    auto tree = adaptedTree<NarrowTree>(4);
    const StencilStore<Index> off(*tree, SettingsNode("solver", "<optimize>false</optimize>"));
    EXPECT_FALSE(off.optimize);
    EXPECT_TRUE(off.ready);
    EXPECT_TRUE(off.stencils.empty());
    EXPECT_NE(off.plan, nullptr);

    const StencilStore<Index> on(*tree, SettingsNode("solver", ""));
    EXPECT_TRUE(on.optimize);
    EXPECT_TRUE(on.ready);
    EXPECT_NE(on.plan, nullptr);
    std::uint64_t compared = 0;
    for (std::int16_t level = 0; level <= tree->maxLevel; ++level) {
        SweepItemContext state;
        state.levelLimit = level;
        FaceStencil<Index> root;
        descendBuilt(*tree, state, FaceStencil<Index>::makeRoot(root, *tree), [&](const FaceStencil<Index>& s) {
            const FaceStencil<Index>& stored = on.at(s.cell);
            EXPECT_EQ(stored.cell, s.cell);
            EXPECT_EQ(stored.neighbours, s.neighbours) << s.cell;
            EXPECT_EQ(stored.relation, s.relation) << s.cell;
            EXPECT_EQ(stored.relation[0], 0) << s.cell;
            ++compared;
        });
    }
    EXPECT_EQ(compared, liveCells(*tree).size());
}

// The store's visit runs stand in for the tree walk: per block, on every
// level and in both directions, the same cells in the same order, with the
// context at the target level as the walk shows it.
TEST(ParallelSweepTest, StoredVisitRunsFollowTheTreeDescentOnEveryLevel)
{
    using Index = std::uint32_t;
    auto tree = adaptedTree<NarrowTree>(8);
    StencilStore<Index> listed;
    listed.fill(*tree);
    ASSERT_GT(listed.order.levelCount, 1) << "the tree has levels below the binding level";
    // The same stencils without the visit lists.
    StencilStore<Index> walked;
    walked.ready = listed.ready;
    walked.base = listed.base;
    walked.stencils = listed.stencils;
    std::vector<std::vector<std::pair<Index, std::int16_t>>> seen;
    const StencilStore<Index>* use = &listed;
    ParallelSweep<NarrowTree> plan(*tree, 1);
    seen.assign(tree->blockCount(), {});
    bindFaceStencils(plan, [&seen, &use](const NarrowTree& t, SweepItemContext& state, const FaceStencil<Index>& root) {
        auto kernel = [&](const FaceStencil<Index>& s) { seen[state.block].emplace_back(s.cell, state.nodeLevel); };
        const std::int16_t before = state.nodeLevel;
        descendAndRun(*use, t, state, root, kernel);
        EXPECT_EQ(state.nodeLevel, before) << "the context's level is restored";
    });
    plan.prepare();
    for (int level = 0; level <= tree->maxLevel; ++level) {
        for (const bool forward : {true, false}) {
            std::fill(plan.itemFlags.begin(), plan.itemFlags.end(), forward);
            plan.levelLimit = static_cast<Index>(level);
            std::vector<std::vector<std::pair<Index, std::int16_t>>> runs[2];
            for (int k = 0; k < 2; ++k) {
                use = k == 0 ? &listed : &walked;
                seen.assign(tree->blockCount(), {});
                plan.run();
                runs[k] = seen;
            }
            EXPECT_EQ(runs[0], runs[1]) << "level " << level << (forward ? " forward" : " reverse");
            for (const auto& block : runs[0]) {
                for (const auto& [cell, at] : block) {
                    EXPECT_EQ(at, level) << "cell " << cell;
                }
            }
        }
    }
}

// The four descents on a root split along x only, whose low child has no
// children and whose high child is split in full: low x before high x
// forward, the exact reverse backward, nothing below the childless cell,
// and the context's level as it was on entry.
TEST(ParallelSweepTest, DescentsTakeAnXSplitLowFirstAndSkipAChildlessCell)
{
    using Index = std::uint32_t;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels><threads>1</threads>");
    tree->addBlockRoot(0, 0, 0, 0x0100, 0);
    tree->applySplits();
    const auto& row = childLists(tree->childPattern[0]);
    ASSERT_EQ(row.count, 2u);
    const Index low = tree->firstChild[0];
    const Index high = low + 1;
    ASSERT_EQ(neighbourDirections27[childPosition(row.entries[0])].x, -1);
    ASSERT_EQ(neighbourDirections27[childPosition(row.entries[1])].x, 1);
    tree->addBlockRoot(0, 1, high, 0x0700, 0);
    tree->applySplits();
    ASSERT_EQ(tree->childPattern[low], 255);
    StencilStore<Index> store;
    store.fill(*tree);
    ASSERT_TRUE(store.ready && store.optimize);

    std::vector<Index> grandchildren(8);
    for (Index k = 0; k < 8; ++k) {
        grandchildren[k] = tree->firstChild[high] + k;
    }
    const std::vector<Index> children{low, high};
    for (const std::int16_t target : {std::int16_t(1), std::int16_t(2)}) {
        const std::vector<Index>& forward = target == 1 ? children : grandchildren;
        const std::vector<Index> reverse(forward.rbegin(), forward.rend());
        for (int kind = 0; kind < 4; ++kind) {
            SweepItemContext state;
            state.levelLimit = target;
            std::vector<Index> seen;
            auto kernel = [&](const FaceStencil<Index>& s) {
                EXPECT_EQ(state.nodeLevel, target);
                seen.push_back(s.cell);
            };
            FaceStencil<Index> root;
            FaceStencil<Index>::makeRoot(root, *tree);
            const StoredVisit<decltype(kernel), Index> visit{kernel, store};
            switch (kind) {
            case 0: descendStored(*tree, state, Index(0), visit); break;
            case 1: descendStoredReverse(*tree, state, Index(0), visit); break;
            case 2: descendBuilt(*tree, state, root, std::ref(kernel)); break;
            default: descendBuiltReverse(*tree, state, root, std::ref(kernel)); break;
            }
            EXPECT_EQ(seen, kind % 2 == 0 ? forward : reverse) << "target " << target << " kind " << kind;
            EXPECT_EQ(state.nodeLevel, 0) << "target " << target << " kind " << kind;
            EXPECT_EQ(state.levelLimit, target);
        }
    }
    // A root at the target level goes to the kernel once, itself: through
    // the dispatch with either store, and through the built kind entered there.
    StencilStore<Index> none;
    none.optimize = false;
    for (int way = 0; way < 4; ++way) {
        SweepItemContext state;
        state.flag = way % 2 == 0;
        std::vector<Index> seen;
        auto kernel = [&](const FaceStencil<Index>& s) { seen.push_back(s.cell); };
        FaceStencil<Index> root;
        FaceStencil<Index>::makeRoot(root, *tree);
        if (way < 2)
            descendAndRun(store, *tree, state, root, kernel);
        else if (way == 2)
            descendBuilt(*tree, state, root, std::ref(kernel));
        else
            descendAndRun(none, *tree, state, root, kernel);
        EXPECT_EQ(seen, std::vector<Index>{0}) << "way " << way;
        EXPECT_EQ(state.nodeLevel, 0);
    }
    // Entered at the childless cell, a stored descent calls nothing and
    // leaves the level where it was.
    SweepItemContext state;
    state.nodeLevel = 1;
    state.levelLimit = 2;
    int calls = 0;
    auto count = [&](const FaceStencil<Index>&) { ++calls; };
    descendStored(*tree, state, low, StoredVisit<decltype(count), Index>{count, store});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(state.nodeLevel, 1);
}

// The binding descent over the x-split root whose high child is split on
// every axis: target nodes in row order with their halved boxes, nothing
// below the childless low child, the level restored, and a fresh copy of
// the binder for every node (a count kept in the binder starts at 0 each time).
TEST(ParallelSweepTest, BindingDescentHandsEachTargetNodeItsBoxAndItsOwnBinder)
{
    using Index = std::uint32_t;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(4,4,4)</domain><levels>2</levels><threads>1</threads>");
    tree->addBlockRoot(0, 0, 0, 0x0100, 0);
    tree->applySplits();
    const Index low = tree->firstChild[0];
    const Index high = low + 1;
    tree->addBlockRoot(0, 1, high, 0x0700, 0);
    tree->applySplits();
    ASSERT_EQ(tree->childPattern[low], 255);

    const Box top = fromString<Box>("(0,0,0)(8,8,8)");
    std::vector<std::pair<Index, std::string>> grandchildren;
    for (Index k = 0; k < 8; ++k) {
        const std::string x = k & 1 ? "6" : "4", y = k & 2 ? "4" : "0", z = k & 4 ? "4" : "0";
        const std::string upper = "(" + std::string(k & 1 ? "8" : "6") + "," + (k & 2 ? "8" : "4") + "," +
                                  (k & 4 ? "8" : "4") + ")";
        grandchildren.emplace_back(tree->firstChild[high] + k, "(" + x + "," + y + "," + z + ")" + upper);
    }
    const struct
    {
        std::int16_t target;
        std::vector<std::pair<Index, std::string>> expected;
    } cases[] = {
        {0, {{0, "(0,0,0)(8,8,8)"}}},
        {1, {{low, "(0,0,0)(4,8,8)"}, {high, "(4,0,0)(8,8,8)"}}},
        {2, grandchildren},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        SweepItemContext context;
        context.levelLimit = c.target;
        std::vector<std::pair<Index, std::string>> seen;
        std::vector<int> earlierCalls;
        auto binder = [&, calls = 0](const FaceStencil<Index>& node, const Box& box) mutable {
            EXPECT_EQ(context.nodeLevel, c.target);
            seen.emplace_back(node.cell, toString(box));
            earlierCalls.push_back(calls++);
        };
        descendBuiltWithBox(*tree, context, rootFaceStencil(*tree), top, binder);
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(earlierCalls, std::vector<int>(c.expected.size(), 0));
        EXPECT_EQ(context.nodeLevel, 0);
    }
}

// The root is its own neighbour across a periodic face (types 0 to 2) and
// has the outside (index 1) beyond any other; every relation code is 0.
TEST(ParallelSweepTest, RootFaceStencilFollowsTheBoundaryTypes)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,8)</domain><threads>1</threads>");
    const struct
    {
        std::array<std::int32_t, 6> types;
        std::array<std::uint32_t, 6> neighbours;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{3, 3, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1}},
        {{0, 1, 2, 3, 8, 1}, {0, 0, 0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        for (std::size_t f = 0; f < 6; ++f) {
            tree->boundary.faceType[f] = c.types[f];
        }
        const FaceStencil<std::uint32_t> root = rootFaceStencil(*tree);
        EXPECT_EQ(root.cell, 0u);
        EXPECT_EQ(root.neighbours, c.neighbours) << c.types[3];
        EXPECT_EQ(root.relation, (std::array<std::uint16_t, 7>{}));
    }
}

TEST(ParallelSweepTest, BoundTasksSurviveRunsWhileTheSweepBaseAdvances)
{
    auto tree = adaptedTree<NarrowTree>(4);
    ParallelSweep<NarrowTree> plan(*tree, 3);
    for (std::uint64_t item = 0; item < plan.size(); ++item) {
        plan.itemSweepOffset[item] = item / tree->blockCount();
    }
    std::vector<std::uint64_t> sweeps(plan.size(), 0);
    std::vector<int> runs(plan.size(), 0);
    auto* s = &sweeps;
    auto* r = &runs;
    const std::uint64_t blocks = tree->blockCount();
    bindCells(plan, [s, r, blocks](const NarrowTree&, SweepItemContext& state, const CellRef<std::uint32_t>&) {
        const std::uint64_t item = state.block + (state.sweep % state.layers) * blocks;
        (*s)[item] = state.sweep;
        ++(*r)[item];
    });
    plan.prepare();
    EXPECT_EQ(plan.blockLevel, 2u);
    for (std::uint64_t run = 0; run < 3; ++run) {
        plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
        plan.run();
        EXPECT_EQ(plan.sweepBase, 3 * (run + 1));
        for (std::uint64_t item = 0; item < plan.size(); ++item) {
            EXPECT_EQ(sweeps[item], 3 * run + item / blocks) << "item " << item;
            EXPECT_EQ(runs[item], static_cast<int>(run + 1)) << "item " << item;
        }
    }
}

// A bound task's run builds its context from the plan's numbers as they
// are at that moment: the node's level, the low 16 bits of levelLimit, its
// block, sweepBase plus its item's offset, the layers and its item's flag.
TEST(ParallelSweepTest, ABoundTaskRunsItsNodeWithTheContextOfItsItem)
{
    using Key = CellRef<std::uint32_t>;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    refineLeaves(*tree);
    ParallelSweep<NarrowTree> plan(*tree, 3);
    const std::uint64_t blocks = tree->blockCount();
    ASSERT_GT(blocks, 2u);
    SweepItemContext seen;
    Key seenNode{};
    int calls = 0;
    auto work = [&](const NarrowTree&, SweepItemContext& context, const Key& node) {
        seen = context;
        seenNode = node;
        ++calls;
    };
    const Box box = fromString<Box>("(1,0,0)(2,1,1)");
    SweepItemContext state;
    state.nodeLevel = 1;
    plan.bindNode(Key{7, 0}, box, state, work);
    EXPECT_FALSE(static_cast<bool>(plan.tasks[0]));
    for (std::uint64_t j = 0; j < 3; ++j) {
        EXPECT_TRUE(static_cast<bool>(plan.tasks[1 + j * blocks])) << j;
    }
    const std::uint64_t item = 1 + 2 * blocks;
    plan.sweepBase = 5;
    plan.itemSweepOffset[item] = 2;
    plan.itemFlags[item] = false;
    plan.levelLimit = 0x00010002u;
    auto* task = plan.tasks[item].target<ParallelSweep<NarrowTree>::SweepTask<Key, decltype(work)>>();
    ASSERT_NE(task, nullptr);
    task->run();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenNode.cell, 7u);
    EXPECT_EQ(seen.nodeLevel, 1);
    EXPECT_EQ(seen.levelLimit, 2);
    EXPECT_EQ(seen.block, 1u);
    EXPECT_EQ(seen.sweep, 7u);
    EXPECT_EQ(seen.layers, 3u);
    EXPECT_FALSE(seen.flag);

    // A block number beyond 32 bits reaches a narrow tree's context cut to
    // its low 32 bits, a wide tree's whole.
    const std::uint64_t far = (std::uint64_t{1} << 32) + 3;
    EXPECT_EQ(plan.itemContext(1, far, item).block, 3u);
    auto wideTree = adaptedTree<WideTree>(2);
    ParallelSweep<WideTree> wide(*wideTree, 1);
    EXPECT_EQ(wide.itemContext(1, far, 0).block, far);
}

// The setter of a binding descent refers to the descent's context, which
// is at the reached node's level when the setter is called; it puts the
// node's bodies into its block's item of every layer (b + B j) and
// replaces what an earlier node left there, the other items unchanged.
TEST(ParallelSweepTest, BlockTaskSetterBindsEachReachedNodeInEveryLayerOfItsBlock)
{
    using Key = CellRef<std::uint32_t>;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    ParallelSweep<NarrowTree> plan(*tree, 2);
    const std::uint64_t blocks = tree->blockCount();
    Key seen{};
    SweepItemContext seenContext;
    auto work = [&](const NarrowTree&, SweepItemContext& context, const Key& node) {
        seen = node;
        seenContext = context;
    };
    SweepItemContext context = plan.bindingContext();
    ASSERT_EQ(context.levelLimit, 2);
    ASSERT_EQ(tree->levelCount[2], blocks);
    const BlockTaskSetter setter{*tree, plan, work, context};
    ParallelSweep<NarrowTree>::descendToBlocks(*tree, context, Key{0, 0}, tree->blockCube, setter);
    EXPECT_EQ(context.nodeLevel, 0);
    std::set<std::uint32_t> cells;
    for (std::uint64_t item = 0; item < plan.size(); ++item) {
        ASSERT_TRUE(static_cast<bool>(plan.tasks[item])) << item;
        plan.tasks[item]();
        EXPECT_EQ(seenContext.block, item % blocks) << item;
        EXPECT_EQ(seenContext.nodeLevel, 2) << item;
        cells.insert(seen.cell);
    }
    EXPECT_EQ(cells.size(), blocks);

    // The block at the grid's upper corner: b = B - 1, items B - 1 and 2B - 1.
    Box last = tree->blockGrid;
    for (int a = 0; a < 3; ++a) {
        last.lower[a] = static_cast<std::int16_t>(last.upper[a] - 1);
    }
    plan.tasks[0]();
    const std::uint32_t first = seen.cell;
    context.nodeLevel = 3;
    setter(Key{5, 0}, last);
    for (const std::uint64_t item : {blocks - 1, 2 * blocks - 1}) {
        plan.tasks[item]();
        EXPECT_EQ(seen.cell, 5u) << item;
        EXPECT_EQ(seenContext.nodeLevel, 3) << item;
        EXPECT_EQ(seenContext.block, blocks - 1) << item;
    }
    plan.tasks[0]();
    EXPECT_EQ(seen.cell, first);

    // Without layers there is nowhere to put a body, but the box is still
    // checked: one beyond the grid stops the run.
    ParallelSweep<NarrowTree> none(*tree, 0);
    ASSERT_EQ(none.size(), 0u);
    const BlockTaskSetter bare{*tree, none, work, context};
    bare(Key{5, 0}, last);
    Box beyond = last;
    beyond.lower[0] = tree->blockGrid.upper[0];
    beyond.upper[0] = static_cast<std::int16_t>(beyond.lower[0] + 1);
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(bare(Key{5, 0}, beyond), FatalError);
    ::testing::internal::GetCapturedStdout();
}

// The block-level walk over box records and plain cell records: every
// cell of the target level once, in the tree's row order, with its own
// voxel box beside its block box (the two shrink in step), its place in
// the parent and position code 0; at target level 0 the root record alone
// with the whole block cube.
TEST(ParallelSweepTest, BlockWalkHandsBoxAndPlainRecordsWithTheirBlockBoxes)
{
    using Index = std::uint32_t;
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    refineLeaves(*tree);
    refineLeaves(*tree);
    ParallelSweep<NarrowTree> plan(*tree, 1);
    std::map<std::uint64_t, Box> boxOf;
    std::vector<std::uint64_t> levelTwo;
    for (const LiveCell& c : liveCells(*tree)) {
        boxOf[c.index] = c.box;
        if (c.level == 2) {
            levelTwo.push_back(c.index);
        }
    }
    const std::int32_t scale = tree->cube.extent(0) / tree->blockCube.extent(0);

    std::vector<PlacedBoxCellRef<Index>> placed;
    std::vector<Box> placedBlocks;
    SweepItemContext context = plan.bindingContext();
    ASSERT_EQ(context.levelLimit, 2);
    PlacedBoxCellRef<Index> root;
    root.box = tree->cube;
    ParallelSweep<NarrowTree>::descendToBlocks(*tree, context, root, tree->blockCube,
                                               [&](const PlacedBoxCellRef<Index>& r, const Box& b) {
                                                   placed.push_back(r);
                                                   placedBlocks.push_back(b);
                                               });
    EXPECT_EQ(context.nodeLevel, 0);
    std::vector<CellRef<Index>> plain;
    std::vector<Box> plainBlocks;
    ParallelSweep<NarrowTree>::descendToBlocks(*tree, context, CellRef<Index>{0, 0}, tree->blockCube,
                                               [&](const CellRef<Index>& r, const Box& b) {
                                                   plain.push_back(r);
                                                   plainBlocks.push_back(b);
                                               });
    ASSERT_EQ(placed.size(), levelTwo.size());
    ASSERT_EQ(plain.size(), levelTwo.size());
    std::set<std::uint64_t> blocks;
    for (std::size_t k = 0; k < levelTwo.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(placed[k].index, levelTwo[k]);
        EXPECT_EQ(plain[k].cell, levelTwo[k]);
        EXPECT_EQ(placed[k].field, 0u);
        EXPECT_EQ(plain[k].field, 0u);
        const Box& own = boxOf.at(levelTwo[k]);
        EXPECT_EQ(placed[k].box, own);
        EXPECT_EQ(placedBlocks[k], plainBlocks[k]);
        // An octant child: -1 where it is its parent's lower half, else +1.
        const DirectionTriple& d = neighbourDirections27[placed[k].position];
        const int c[3] = {d.x, d.y, d.z};
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(placedBlocks[k].lower[a] * scale, own.lower[a]) << a;
            EXPECT_EQ(placedBlocks[k].upper[a] * scale, own.upper[a]) << a;
            EXPECT_EQ(c[a], (own.lower[a] / own.extent(a)) % 2 == 0 ? -1 : 1) << a;
        }
        blocks.insert(tree->blockIndexOf(placedBlocks[k]));
    }
    EXPECT_EQ(blocks.size(), tree->blockCount());

    context.levelLimit = 0;
    placed.clear();
    placedBlocks.clear();
    ParallelSweep<NarrowTree>::descendToBlocks(*tree, context, root, tree->blockCube,
                                               [&](const PlacedBoxCellRef<Index>& r, const Box& b) {
                                                   placed.push_back(r);
                                                   placedBlocks.push_back(b);
                                               });
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].index, 0u);
    EXPECT_EQ(placed[0].position, 13);
    EXPECT_EQ(placed[0].box, tree->cube);
    EXPECT_EQ(placedBlocks[0], tree->blockCube);
}

TEST(ParallelSweepTest, LayeredConstructorBindsEveryLayerOfEachNodesBlock)
{
    auto tree = adaptedTree<NarrowTree>(4);
    const std::uint64_t blocks = tree->blockCount();
    ParallelSweep<NarrowTree> plan(*tree, 25);
    std::vector<std::int64_t> layersSeen;
    NarrowTree::makeLayeredPlan(plan, [&](ParallelSweep<NarrowTree>& p) {
        bindCells(p, [](const NarrowTree&, SweepItemContext&, const CellRef<std::uint32_t>&) {});
        layersSeen.push_back(static_cast<std::int64_t>(p.bindingContext().layers));
    });
    EXPECT_EQ(layersSeen, std::vector<std::int64_t>{1});
    ASSERT_EQ(plan.size(), 25 * blocks);
    EXPECT_EQ(plan.layers, 25u);
    EXPECT_EQ(plan.sweepBase, 0u);
    EXPECT_EQ(plan.startItems.size(), plan.size());
    for (std::uint64_t item = 0; item < plan.size(); ++item) {
        // Every block holds a node of the target level in this tree.
        EXPECT_EQ(static_cast<bool>(plan.tasks[item]), static_cast<bool>(plan.tasks[item % blocks])) << item;
        EXPECT_EQ(plan.itemSweepOffset[item], 0u);
        EXPECT_TRUE(plan.itemFlags[item]);
    }
    EXPECT_TRUE(static_cast<bool>(plan.tasks[0]));
}

TEST(ParallelSweepTest, ShallowTreesBindOnlyTheLowestBlockOfEachNode)
{
    // blockLevel 2 but the tree has levels 0 and 1: eight nodes, each
    // spanning 2 x 2 x 2 blocks, bound in the items of their lowest block.
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    refineLeaves(*tree);
    ParallelSweep<NarrowTree> plan(*tree, 1);
    EXPECT_EQ(plan.targetLevel(), 1);
    bindCells(plan, [](const NarrowTree&, SweepItemContext&, const CellRef<std::uint32_t>&) {});
    std::vector<std::uint64_t> bound;
    for (std::uint64_t item = 0; item < plan.size(); ++item) {
        if (plan.tasks[item]) {
            bound.push_back(item);
        }
    }
    EXPECT_EQ(bound, (std::vector<std::uint64_t>{0, 2, 8, 10, 32, 34, 40, 42}));
    plan.prepare();
    plan.run();
}

// The binding level is the level before the first empty level count, at
// most the block level; an empty tree (no level 0) binds at the block level
// rather than above the root.
TEST(ParallelSweepTest, TargetLevelStopsBeforeTheFirstEmptyLevelAndAtTheBlockLevel)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    ParallelSweep<NarrowTree> plan(*tree, 1);
    ASSERT_EQ(plan.blockLevel, 2u);
    const std::pair<std::vector<std::uint32_t>, int> cases[] = {
        {{}, 2},                     // empty tree
        {{1}, 0},                    // root only
        {{1, 8}, 1},                 // shallower than the blocks
        {{1, 8, 64}, 2},             // down to the block level
        {{1, 8, 64, 512, 4096}, 2},  // deeper: the block level
        {{1, 0, 64, 512}, 0},        // a gap ends the count
    };
    for (const auto& [counts, target] : cases) {
        tree->levelCount.fill(0);
        std::copy(counts.begin(), counts.end(), tree->levelCount.begin());
        EXPECT_EQ(plan.targetLevel(), target) << counts.size();
    }
}

// The block level is the lowest set bit of the root cube's longest block
// edge, compared as signed numbers; an empty cube has level 0.
TEST(ParallelSweepTest, BlockLevelIsTheLowestBitOfTheLongestRootEdge)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>");
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"(0,0,0)(4,4,4)", 2},
        {"(0,0,0)(2,8,4)", 3},
        {"(0,0,0)(12,4,4)", 2},
        {"(0,0,0)(0,0,0)", 0},
    };
    for (const auto& [cube, level] : cases) {
        tree->blockCube = fromString<Box>(cube);
        ParallelSweep<NarrowTree> plan(*tree, 1);
        EXPECT_EQ(plan.blockLevel, level) << cube;
    }
}

// A tree of one level: the binding walk stops at the root, whose record
// (itself across periodic faces, the outside beyond the others) is the
// only leaf. It lands in every pass's item of the grid's first block; each
// pass's copy runs with that pass's sweep number, and no other item runs.
TEST(ParallelSweepTest, ARootOnlyTreeBindsTheRootInTheFirstBlockOfEveryPass)
{
    using Index = std::uint32_t;
    for (const char* faces : {"", "<(-1,0,0)>NoSlip</(-1,0,0)><(0,0,1)>Symmetric</(0,0,1)>"}) {
        SCOPED_TRACE(faces);
        auto tree = makeTree<NarrowTree>(std::string("<domain>(0,0,0)(64,64,64)</domain><threads>4</threads>") + faces);
        const std::uint64_t blocks = tree->blockCount();
        ASSERT_GT(blocks, 1u);
        constexpr std::uint64_t passes = 3;
        ParallelSweep<NarrowTree> plan(*tree, passes);
        EXPECT_EQ(plan.blockLevel, 2u);
        EXPECT_EQ(plan.targetLevel(), 0);
        std::array<std::vector<FaceStencil<Index>>, passes> seen;
        std::array<std::uint64_t, passes> blockSeen{};
        bindFaceStencils(plan, [&seen, &blockSeen](const NarrowTree&, SweepItemContext& state,
                                                   const FaceStencil<Index>& root) {
            // Items of one pass never share a slot: sweep = pass here.
            seen[state.sweep].push_back(root);
            blockSeen[state.sweep] = state.block;
        });
        std::vector<std::uint64_t> bound;
        for (std::uint64_t item = 0; item < plan.size(); ++item) {
            if (plan.tasks[item]) {
                bound.push_back(item);
            }
            plan.itemSweepOffset[item] = item / blocks;
        }
        EXPECT_EQ(bound, (std::vector<std::uint64_t>{0, blocks, 2 * blocks}));
        plan.prepare();
        plan.levelLimit = 0;
        plan.run();
        for (std::uint64_t pass = 0; pass < passes; ++pass) {
            ASSERT_EQ(seen[pass].size(), 1u) << "pass " << pass;
            EXPECT_EQ(blockSeen[pass], 0u);
            const FaceStencil<Index>& root = seen[pass][0];
            EXPECT_EQ(root.cell, 0u);
            int outside = 0;
            for (std::size_t f = 0; f < 6; ++f) {
                EXPECT_EQ(root.neighbours[f], tree->boundary.faceType[f] > 2 ? NarrowTree::outside : 0u) << "face " << f;
                EXPECT_EQ(root.relation[f + 1], 0u) << "face " << f;
                outside += root.neighbours[f] == NarrowTree::outside ? 1 : 0;
            }
            EXPECT_EQ(outside, faces[0] != 0 ? 2 : 0);
        }
    }
}

// The face neighbours of the stored stencils against the cells' boxes: the
// neighbour across a face is the cell of the same level whose box touches
// the face over its whole extent (periodic faces wrap; others lead outside),
// or a coarser cell that covers the face.
template <typename Tree>
void expectNeighboursMatchGeometry(const Tree& tree, bool cubes = true)
{
    using Index = typename Tree::Index;
    StencilStore<Index> store;
    // The fill needs a non-const tree for its plan's scheduler.
    store.fill(const_cast<Tree&>(tree));
    std::map<std::uint64_t, LiveCell> byIndex;
    for (const LiveCell& c : liveCells(tree)) {
        byIndex[c.index] = c;
    }
    const std::int16_t edge = tree.cube.upper[0];
    int sameLevel = 0;
    for (const auto& [index, cell] : byIndex) {
        const FaceStencil<Index>& s = store.at(static_cast<Index>(index));
        ASSERT_EQ(s.cell, index);
        for (int f = 0; f < 6; ++f) {
            const int axis = f / 2;
            const bool high = f % 2 != 0;
            const Index n = s.neighbours[static_cast<std::size_t>(f)];
            const bool boundary = high ? cell.box.upper[axis] == edge : cell.box.lower[axis] == 0;
            const bool periodic = tree.boundary.faceType[static_cast<std::size_t>(f)] <= 2;
            if (boundary && !periodic) {
                EXPECT_EQ(n, Tree::outside) << index << " face " << f;
                continue;
            }
            ASSERT_TRUE(byIndex.count(n)) << index << " face " << f << " -> " << n;
            const LiveCell& other = byIndex[n];
            EXPECT_LE(other.level, cell.level);
            // The neighbour's box lies across the face, wrapped on the cube.
            const std::int16_t face = high ? cell.box.upper[axis] : cell.box.lower[axis];
            const std::int16_t touching = high ? other.box.lower[axis] : other.box.upper[axis];
            EXPECT_EQ((touching - face + edge) % edge, 0) << index << " face " << f;
            for (int b = 0; b < 3; ++b) {
                if (b != axis) {
                    EXPECT_LE(other.box.lower[b], cell.box.lower[b]);
                    EXPECT_GE(other.box.upper[b], cell.box.upper[b]);
                }
            }
            // The relation code gives the neighbour's box (up to the wrap).
            const Box coded = testing::decodeRelation(s.relation[static_cast<std::size_t>(f + 1)], cell.box,
                                                      faceDirections[static_cast<std::size_t>(f)]);
            for (int b = 0; b < 3; ++b) {
                EXPECT_EQ(coded.extent(b), other.box.extent(b)) << index << " face " << f;
                EXPECT_EQ((coded.lower[b] - other.box.lower[b] + edge) % edge, 0) << index << " face " << f;
            }
            // In a tree of cubes one level is one shape, and neighbours of it
            // see each other. (Elsewhere a cell's neighbour may lie two
            // levels up though a cell of its own shape lies across: a
            // stencil only descends from the parent's level.)
            bool sameFace = cubes;
            for (int b = 0; b < 3; ++b) {
                sameFace = sameFace && other.box.extent(b) == cell.box.extent(b);
            }
            if (sameFace) {
                ++sameLevel;
                EXPECT_EQ(store.at(n).neighbours[static_cast<std::size_t>(f ^ 1)], index)
                    << index << " and " << n << " across face " << f;
            }
        }
    }
    EXPECT_EQ(sameLevel > 0, cubes);
}

TEST(ParallelSweepTest, FaceStencilsFindTheirNeighbours)
{
    const auto periodic = adaptedTree<NarrowTree>(4, "", false);
    expectNeighboursMatchGeometry(*periodic);
    // Cells split along some axes only: neighbours coarser along one axis
    // and as large along another.
    expectNeighboursMatchGeometry(*adaptedTree<WideTree>(2, "", true), false);
    const auto walled = adaptedTree<WideBrinkmanTree>(
        1, "<(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)><(0,-1,0)>Symmetric</(0,-1,0)>"
           "<(0,1,0)>Symmetric</(0,1,0)><(0,0,-1)>VinPoutIn</(0,0,-1)><(0,0,1)>VinPoutOut</(0,0,1)>",
        false);
    expectNeighboursMatchGeometry(*walled);
}

// Seeded random trees of every index width and field layout, periodic,
// walled and mixed: cubes only, and cells split along random axes.
template <typename Tree>
void expectRandomTreesMatchGeometry()
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        for (const char* faces : {"", testing::mixedFaces}) {
            SCOPED_TRACE(std::string("seed ") + std::to_string(seed) + (faces[0] != 0 ? " mixed" : " periodic"));
            expectNeighboursMatchGeometry(*testing::randomTree<Tree>(seed, faces, 4, true));
            expectNeighboursMatchGeometry(*testing::randomTree<Tree>(seed, faces, 4, false), false);
        }
    }
}

TEST(ParallelSweepTest, FaceStencilsOfRandomTreesFindTheirNeighbours)
{
    expectRandomTreesMatchGeometry<NarrowTree>();
    expectRandomTreesMatchGeometry<NarrowBrinkmanTree>();
    expectRandomTreesMatchGeometry<WideTree>();
    expectRandomTreesMatchGeometry<WideBrinkmanTree>();
}

// Every child stencil against the derivation rule, one step down from its
// parent's stencil: across a face inside the parent, the sibling there (the
// outside where that child is absent: the parent is no neighbour of its own
// child); across a face of the parent, the parent's neighbour (the outside
// stays the outside), replaced by that neighbour's child over the face only
// when the neighbour lies on the parent's level and that child holds the
// child's box moved across the face (it covers the face and is at least as
// thick), never a cell further down. The code of each entry gives its
// box (up to the periodic wrap) and the cell's own code is 0. Adds the
// child places met and counts the cases: [0] descended, [1] kept on the
// parent's level, [2] kept above it, [3] absent sibling.
template <typename Tree>
void expectChildStencilsFollowTheRule(const Tree& tree, std::set<std::uint64_t>& places,
                                      std::array<std::uint64_t, 4>& cases)
{
    using Index = typename Tree::Index;
    std::map<std::uint64_t, LiveCell> byIndex;
    for (const LiveCell& c : liveCells(tree)) {
        byIndex[c.index] = c;
    }
    const int edge = tree.cube.upper[0];
    // The child of the cell that holds the voxel, null where none does.
    const auto childAt = [&](const LiveCell& cell, const std::array<int, 3>& q) -> const LiveCell* {
        if (cell.level >= tree.maxLevel) {
            return nullptr;
        }
        const ChildList& row = childLists(tree.childPattern[cell.index]);
        for (std::uint64_t k = 0; k < row.count; ++k) {
            const LiveCell& c = byIndex.at(tree.firstChild[cell.index] + childOffset(row.entries[k]));
            bool holds = true;
            for (int a = 0; a < 3; ++a) {
                holds = holds && c.box.lower[a] <= q[a] && q[a] < c.box.upper[a];
            }
            if (holds) {
                return &c;
            }
        }
        return nullptr;
    };
    std::function<void(const LiveCell&, const FaceStencil<Index>&)> walk = [&](const LiveCell& parent,
                                                                                const FaceStencil<Index>& ps) {
        if (parent.level >= tree.maxLevel) {
            return;
        }
        SweepItemContext state;
        state.nodeLevel = static_cast<std::int16_t>(parent.level + 1);
        state.levelLimit = tree.maxLevel;
        const ChildList& row = childLists(tree.childPattern[parent.index]);
        for (std::uint64_t k = 0; k < row.count; ++k) {
            FaceStencil<Index> s;
            buildFaceStencil(s, tree, state, ps, row.entries[k]);
            const LiveCell& child = byIndex.at(tree.firstChild[parent.index] + childOffset(row.entries[k]));
            places.insert(childPosition(row.entries[k]));
            ASSERT_EQ(s.cell, child.index);
            EXPECT_EQ(s.relation[0], 0u);
            for (int f = 0; f < 6; ++f) {
                const int axis = f / 2;
                const bool high = f % 2 != 0;
                std::array<int, 3> q{child.box.lower[0], child.box.lower[1], child.box.lower[2]};
                q[axis] = high ? child.box.upper[axis] : child.box.lower[axis] - 1;
                const LiveCell* expected = nullptr;
                const Index from = ps.neighbours[static_cast<std::size_t>(f)];
                if (q[axis] >= parent.box.lower[axis] && q[axis] < parent.box.upper[axis]) {
                    expected = childAt(parent, q);
                    cases[3] += expected == nullptr ? 1 : 0;
                } else if (from != Tree::outside) {
                    expected = &byIndex.at(from);
                    q[axis] = (q[axis] + edge) % edge;
                    const LiveCell* below = expected->level == parent.level ? childAt(*expected, q) : nullptr;
                    bool covers = below != nullptr;
                    for (int b = 0; covers && b < 3; ++b) {
                        covers = b == axis ? below->box.extent(b) >= child.box.extent(b)
                                           : below->box.lower[b] <= child.box.lower[b] &&
                                                 below->box.upper[b] >= child.box.upper[b];
                    }
                    ++cases[covers ? 0 : (expected->level == parent.level ? 1 : 2)];
                    expected = covers ? below : expected;
                }
                const Index got = s.neighbours[static_cast<std::size_t>(f)];
                if (expected == nullptr) {
                    EXPECT_EQ(got, Tree::outside) << toString(child.box) << " face " << f;
                    continue;
                }
                ASSERT_EQ(got, expected->index) << toString(child.box) << " face " << f << " got "
                                                << (byIndex.count(got) ? toString(byIndex.at(got).box) : "?") << " expected "
                                                << toString(expected->box) << " parent " << toString(parent.box) << " from "
                                                << (byIndex.count(from) ? toString(byIndex.at(from).box) : "?");
                const Box coded = testing::decodeRelation(s.relation[static_cast<std::size_t>(f + 1)], child.box,
                                                          faceDirections[static_cast<std::size_t>(f)]);
                for (int b = 0; b < 3; ++b) {
                    EXPECT_EQ(coded.extent(b), expected->box.extent(b)) << toString(child.box) << " face " << f;
                    EXPECT_EQ((coded.lower[b] - expected->box.lower[b] + edge) % edge, 0)
                        << toString(child.box) << " face " << f;
                }
            }
            walk(child, s);
        }
    };
    FaceStencil<Index> root;
    FaceStencil<Index>::makeRoot(root, tree);
    // Whatever the root's own code holds, every child's is 0.
    root.relation[0] = 0x1234;
    walk(byIndex.at(0), root);
}

template <typename Tree>
void expectGappedTreesFollowTheRule()
{
    std::set<std::uint64_t> places;
    std::array<std::uint64_t, 4> cases{};
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        for (const std::string& faces : {std::string(), std::string(testing::mixedFaces), std::string(testing::wallFaces)}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " " + faces);
            const auto tree = testing::gappedTree<Tree>(seed, faces);
            expectChildStencilsFollowTheRule(*tree, places, cases);
        }
    }
    // Every place but the centre (a split halves at least one axis).
    EXPECT_EQ(places.size(), 26u);
    EXPECT_EQ(places.count(neighbourIndex({0, 0, 0, 0})), 0u);
    for (const std::uint64_t n : cases) {
        EXPECT_GT(n, 0u);
    }
}

TEST(ParallelSweepTest, ChildStencilsFollowTheDerivationRuleOnEveryChildPlace)
{
    expectGappedTreesFollowTheRule<NarrowTree>();
    expectGappedTreesFollowTheRule<NarrowBrinkmanTree>();
    expectGappedTreesFollowTheRule<WideTree>();
    expectGappedTreesFollowTheRule<WideBrinkmanTree>();
}

// The derivation table holds, per child place and face, what the child
// stencil rule worked out per face before: the sibling half inside the
// parent, else the parent's neighbour across the face and its near half.
TEST(ParallelSweepTest, FaceDerivationTableNamesTheSourceEntryAndPlaceOfEveryChildFace)
{
    const FaceDerivationTable& table = faceDerivationTable();
    for (std::uint64_t d = 0; d < 27; ++d) {
        const DirectionTriple place = neighbourDirections27[d];
        const int c[3] = {place.x, place.y, place.z};
        for (int f = 0; f < 6; ++f) {
            const int axis = f / 2;
            const int side = f % 2 != 0 ? 1 : -1;
            int moved[3] = {c[0], c[1], c[2]};
            const bool inside = c[axis] == -side;
            moved[axis] = inside ? side : -side;
            const auto e = static_cast<std::int32_t>(
                neighbourIndex({static_cast<std::int8_t>(moved[0]), static_cast<std::int8_t>(moved[1]),
                                static_cast<std::int8_t>(moved[2]), 0}));
            EXPECT_EQ(table.at(d, static_cast<std::uint64_t>(f + 1)), (FaceDerivationTable::Pair{inside ? 0 : f + 1, e}))
                << d << " " << f;
        }
    }
    // The lower-x, lower-y, lower-z child: its +x face meets the sibling at
    // (+1, -1, -1), its -x face the parent's -x neighbour at (+1, -1, -1).
    const std::uint64_t low = neighbourIndex({-1, -1, -1, 0});
    const auto sibling = static_cast<std::int32_t>(neighbourIndex({1, -1, -1, 0}));
    EXPECT_EQ(table.at(low, 2), (FaceDerivationTable::Pair{0, sibling}));
    EXPECT_EQ(table.at(low, 1), (FaceDerivationTable::Pair{1, sibling}));
    // A child that the parent does not halve along x looks into both x neighbours.
    const std::uint64_t middle = neighbourIndex({0, 1, 0, 0});
    EXPECT_EQ(table.at(middle, 1), (FaceDerivationTable::Pair{1, static_cast<std::int32_t>(neighbourIndex({1, 1, 0, 0}))}));
    EXPECT_EQ(table.at(middle, 2), (FaceDerivationTable::Pair{2, static_cast<std::int32_t>(neighbourIndex({-1, 1, 0, 0}))}));
}

TEST(ParallelSweepTest, ResultsAreTheSameOnOneAndSeveralThreads)
{
    // Each voxel-level cell records the boxes of its six neighbours. Block
    // partition, pool size and cell numbering change with the thread
    // count; what every cell sees must not.
    using Seen = std::map<std::string, std::string>;
    Seen reference;
    for (const int threads : {1, 2, 5, 8}) {
        auto tree = adaptedTree<NarrowTree>(threads);
        std::vector<std::array<std::uint32_t, 6>> neighbours(tree->levelEnd[static_cast<std::size_t>(tree->maxLevel)]);
        auto* out = &neighbours;
        ParallelSweep<NarrowTree> plan(*tree, 1);
        bindFaceStencils(plan, [out](const NarrowTree& t, SweepItemContext& state, const FaceStencil<std::uint32_t>& root) {
            StencilStore<std::uint32_t> built;
            built.optimize = false;
            auto kernel = [&](const FaceStencil<std::uint32_t>& s) { (*out)[s.cell] = s.neighbours; };
            descendAndRun(built, t, state, root, kernel);
        });
        plan.prepare();
        plan.levelLimit = static_cast<std::uint32_t>(tree->maxLevel);
        plan.run();
        std::map<std::uint64_t, Box> boxes;
        for (const LiveCell& c : liveCells(*tree)) {
            boxes[c.index] = c.box;
        }
        Seen seen;
        for (const LiveCell& c : liveCells(*tree)) {
            if (c.level == tree->maxLevel) {
                std::string text;
                for (const auto n : neighbours[c.index]) {
                    text += boxes.count(n) ? toString(boxes[n]) : "outside";
                }
                seen[toString(c.box)] = text;
            }
        }
        if (reference.empty()) {
            reference = seen;
        }
        EXPECT_EQ(seen, reference) << threads << " threads";
    }
    EXPECT_GT(reference.size(), 100u);
}

// A periodic axis on which the domain is shorter than the cube (16 of 32
// voxels on z): the cells of the domain's lower half are the only children
// along z, and across the periodic face the neighbour of a bottom cell is
// the top cell of the same level and footprint (and the reverse), never a
// coarser cell that holds no values.
TEST(ParallelSweepTest, PeriodicFacesWrapAcrossAShorterDomainAxis)
{
    for (const char* domain : {"(0,0,0)(32,32,16)", "(0,0,0)(8,32,32)"}) {
        SCOPED_TRACE(domain);
        auto tree = makeTree<NarrowTree>(std::string("<domain>") + domain + "</domain><threads>4</threads>");
        // Split to the voxels as the tree builder does, one-sided axes marked.
        for (bool changed = true; changed;) {
            std::uint64_t n = 0;
            for (const LiveCell& c : liveCells(*tree)) {
                if (c.level < tree->maxLevel && childLists(tree->childPattern[c.index]).count == 0) {
                    AxisSet oneSided;
                    const auto code = static_cast<std::uint16_t>(testing::naturalSplit(c.box, tree->domain) |
                                                                 oneSidedAxes(oneSided, c.box, *tree).to_ulong() << 11);
                    tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(c.level),
                                       static_cast<std::uint32_t>(c.index), code, 0);
                }
            }
            changed = tree->applySplits();
        }
        StencilStore<std::uint32_t> store;
        store.fill(*tree);
        std::map<std::uint64_t, LiveCell> byIndex;
        std::map<std::string, std::uint64_t> byBox;
        for (const LiveCell& c : liveCells(*tree)) {
            byIndex[c.index] = c;
            byBox[toString(c.box) + std::to_string(c.level)] = c.index;
        }
        int wrapped = 0;
        for (const auto& [index, cell] : byIndex) {
            if (cell.level < std::max<int>(tree->minLevel, 1)) {
                continue;
            }
            const FaceStencil<std::uint32_t>& s = store.at(static_cast<std::uint32_t>(index));
            for (int f = 0; f < 6; ++f) {
                const int axis = f / 2;
                const bool high = f % 2 != 0;
                const int lo = tree->domain.lower[axis];
                const int hi = tree->domain.upper[axis];
                if (cell.box.extent(axis) >= hi - lo || (high ? cell.box.upper[axis] != hi : cell.box.lower[axis] != lo)) {
                    continue;
                }
                Box across = cell.box;
                across.lower[axis] = static_cast<std::int16_t>(high ? lo : hi - cell.box.extent(axis));
                across.upper[axis] = static_cast<std::int16_t>(across.lower[axis] + cell.box.extent(axis));
                const auto expected = byBox.find(toString(across) + std::to_string(cell.level));
                ASSERT_NE(expected, byBox.end()) << toString(cell.box) << " face " << f;
                EXPECT_EQ(s.neighbours[static_cast<std::size_t>(f)], expected->second)
                    << toString(cell.box) << " face " << f << " -> "
                    << (byIndex.count(s.neighbours[static_cast<std::size_t>(f)])
                            ? toString(byIndex[s.neighbours[static_cast<std::size_t>(f)]].box)
                            : std::string("no cell"));
                // The relation code gives that box, moved across the face.
                Box coded = testing::decodeRelation(s.relation[static_cast<std::size_t>(f + 1)], cell.box,
                                                    faceDirections[static_cast<std::size_t>(f)]);
                const int period = hi - lo;
                coded.lower[axis] = static_cast<std::int16_t>(coded.lower[axis] + (high ? -period : period));
                coded.upper[axis] = static_cast<std::int16_t>(coded.upper[axis] + (high ? -period : period));
                EXPECT_EQ(coded, across) << toString(cell.box) << " face " << f << " code "
                                         << s.relation[static_cast<std::size_t>(f + 1)];
                ++wrapped;
            }
        }
        EXPECT_GT(wrapped, 100);
    }
}

// Brute force over the finest-level boxes: every face, edge and corner
// entry of a cell on a side of an axis the domain does not fill that
// crosses that side is the cell at the other end of the domain (the box
// moved by the domain's extent, not the cube's), with the same-size code,
// in the 27-entry records and in the stored face stencils; where that
// place is solid, or a wall is crossed too, the outside. Returns the
// number of crossing entries and of those that are the outside.
std::pair<int, int> expectImagesAreTheCellsAtTheOtherEnd(NarrowTree& tree)
{
    EXPECT_EQ(tree.imageMisfits, 0u);
    StencilStore<std::uint32_t> store;
    store.fill(tree);
    std::map<std::uint64_t, EdgeStencil<std::uint32_t, 27>> corners;
    SweepItemContext context;
    context.levelLimit = tree.maxLevel;
    using Corners = EdgeStencil<std::uint32_t, 27>;
    std::function<void(const Corners&)> down = [&](const Corners& node) {
        if (context.nodeLevel == tree.maxLevel) {
            corners[node.index[0]] = node;
            return;
        }
        const auto& row = childLists(tree.childPattern[node.index[0]]);
        ++context.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Corners child;
            down(NarrowTree::childStencil(child, tree, context, node, row.entries[k]));
        }
        --context.nodeLevel;
    };
    Corners root;
    down(Corners::makeRoot(root, tree));

    std::map<std::string, std::uint64_t> finest;
    std::vector<LiveCell> cells;
    for (const LiveCell& cell : liveCells(tree)) {
        if (cell.level == tree.maxLevel) {
            finest[toString(cell.box)] = cell.index;
            cells.push_back(cell);
        }
    }
    const Box& domain = tree.domain;
    int crossings = 0;
    int outsides = 0;
    for (const LiveCell& cell : cells) {
        for (std::uint64_t t = 1; t < 27; ++t) {
            const DirectionTriple d = neighbourDirections27[t];
            const int dir[3] = {d.x, d.y, d.z};
            bool crosses = false;
            bool wall = false;
            Box moved = cell.box;
            Box wrapped = cell.box;
            for (int a = 0; a < 3; ++a) {
                moved.lower[a] = static_cast<std::int16_t>(moved.lower[a] + dir[a] * cell.box.extent(a));
                moved.upper[a] = static_cast<std::int16_t>(moved.upper[a] + dir[a] * cell.box.extent(a));
                wrapped.lower[a] = moved.lower[a];
                wrapped.upper[a] = moved.upper[a];
                const bool periodic = tree.boundary.faceType[static_cast<std::size_t>(2 * a)] <= 2;
                const int period = domain.extent(a);
                if (moved.upper[a] <= domain.lower[a] || moved.lower[a] >= domain.upper[a]) {
                    const int shift = moved.lower[a] >= domain.upper[a] ? -period : period;
                    wrapped.lower[a] = static_cast<std::int16_t>(wrapped.lower[a] + shift);
                    wrapped.upper[a] = static_cast<std::int16_t>(wrapped.upper[a] + shift);
                    crosses = crosses || (periodic && period < tree.cube.extent(a));
                    wall = wall || !periodic;
                }
            }
            if (!crosses) {
                continue;
            }
            ++crossings;
            const auto there = finest.find(toString(wrapped));
            const std::uint64_t expected = wall || there == finest.end() ? NarrowTree::outside : there->second;
            outsides += expected == NarrowTree::outside ? 1 : 0;
            const auto& corner = corners.at(cell.index);
            EXPECT_EQ(corner.index[t], expected) << toString(cell.box) << " direction " << t;
            if (expected != NarrowTree::outside) {
                EXPECT_EQ(testing::decodeRelation(corner.relation[t], cell.box, d), moved) << toString(cell.box);
                EXPECT_EQ(corner.boxes[t], moved) << toString(cell.box);
            }
            for (std::size_t f = 0; f < 6; ++f) {
                const DirectionTriple& g = faceDirections[f];
                if (g.x != d.x || g.y != d.y || g.z != d.z) {
                    continue;
                }
                const FaceStencil<std::uint32_t>& face = store.at(static_cast<std::uint32_t>(cell.index));
                EXPECT_EQ(face.neighbours[f], expected) << toString(cell.box) << " face " << f;
                if (expected != NarrowTree::outside) {
                    EXPECT_EQ(testing::decodeRelation(face.relation[f + 1], cell.box, d), moved);
                }
            }
        }
    }
    return {crossings, outsides};
}

// Domains that do not fill the cube on a periodic axis, some offset in it
// as centring places them, one with walls on x, one with a solid voxel on
// a periodic side: on the finest level every face, edge and corner entry
// of a cell on such a side that crosses it is the cell at the other end of
// the domain (the box moved by the domain's extent, not the cube's), with
// the same-size code; where that place is solid, or a wall is crossed too,
// the outside. Before, the wrap met the cube's side: a missing octant (a
// wall) or the near cell itself (a mirror).
TEST(ParallelSweepTest, FinestCellsOnAShorterPeriodicSideMeetTheOtherEndOfTheDomain)
{
    struct Case {
        const char* cells;
        std::array<std::int16_t, 3> solid;
    };
    const Case cases[] = {
        {"<domain>(0,0,0)(8,8,13)</domain><threads>4</threads>", {3, 5, 12}},
        {"<domain>(0,1,0)(8,14,8)</domain><threads>2</threads>", {-1, -1, -1}},
        {"<domain>(1,0,0)(14,8,8)</domain><(-1,0,0)>NoSlip</(-1,0,0)><(1,0,0)>NoSlip</(1,0,0)>", {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        auto tree = makeTree<NarrowTree>(c.cells);
        ASSERT_NE(tree->shortPeriodicAxes, 0);
        for (bool changed = true; changed;) {
            std::uint64_t n = 0;
            for (const LiveCell& cell : liveCells(*tree)) {
                if (cell.level < tree->maxLevel && childLists(tree->childPattern[cell.index]).count == 0) {
                    auto code = static_cast<std::uint16_t>(testing::naturalSplit(cell.box, tree->domain));
                    if (cell.level + 1 == tree->maxLevel) {
                        // The solid voxel's octant is left out.
                        int octant = 0;
                        bool holds = true;
                        for (int a = 0; a < 3; ++a) {
                            holds = holds && cell.box.lower[a] <= c.solid[a] && c.solid[a] < cell.box.upper[a];
                            octant |= (c.solid[a] - cell.box.lower[a]) % 2 << a;
                        }
                        code = static_cast<std::uint16_t>(code | (holds ? 1u << octant : 0u));
                    }
                    tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(cell.level),
                                       static_cast<std::uint32_t>(cell.index), code, 0);
                }
            }
            changed = tree->applySplits();
        }
        const auto [crossings, outsides] = expectImagesAreTheCellsAtTheOtherEnd(*tree);
        EXPECT_GT(crossings, 500);
        if (c.solid[0] >= 0 || tree->boundary.faceType[0] > 2) {
            EXPECT_GT(outsides, 0);
        } else {
            EXPECT_EQ(outsides, 0);
        }
    }
}

// Side cells one voxel thin along the short axis only (plates, as the
// geometry rule leaves them), cells of 2 x 2 around a spot at one end and
// around another spot at the other end: the two ends do not meet cell for
// cell (coarser and finer places both ways) until the face balance splits
// the coarser side cells to the cells they face, across faces, edges and
// corners; then every crossing entry is the cell at the other end. A side
// layer so takes the smallest cells either end holds, and no smaller.
TEST(ParallelSweepTest, TheBalanceSplitsThinSideCellsUntilBothEndsMatch)
{
    struct Case {
        const char* cells;
        int axis;
        Box spots[2];
    };
    const Case cases[] = {
        {"<domain>(0,0,0)(16,16,13)</domain><threads>4</threads>", 2,
         {Box{{1, 5, 11}, {3, 7, 13}}, Box{{9, 10, 0}, {12, 12, 2}}}},
        {"<domain>(0,1,0)(16,14,16)</domain><threads>2</threads>", 1,
         {Box{{12, 1, 2}, {14, 3, 3}}, Box{{3, 12, 9}, {5, 14, 12}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells);
        auto tree = makeTree<NarrowTree>(c.cells);
        ASSERT_EQ(tree->shortPeriodicAxes, 1 << c.axis);
        const Box& domain = tree->domain;
        for (bool changed = true; changed;) {
            std::uint64_t n = 0;
            for (const LiveCell& cell : liveCells(*tree)) {
                if (cell.level >= tree->maxLevel || childLists(tree->childPattern[cell.index]).count != 0) {
                    continue;
                }
                const bool spot = detail::overlapsStrictly(cell.box, c.spots[0]) ||
                                  detail::overlapsStrictly(cell.box, c.spots[1]);
                const bool side = cell.box.lower[c.axis] <= domain.lower[c.axis] ||
                                  cell.box.upper[c.axis] >= domain.upper[c.axis];
                // Halves of at least 2 at a spot, but voxel-thin on a side.
                std::uint32_t axes = 0;
                for (int a = 0; a < 3; ++a) {
                    axes |= cell.box.extent(a) > (a == c.axis && side ? 1 : 2) ? 1u << a : 0u;
                }
                auto code = static_cast<std::uint16_t>(testing::naturalSplit(cell.box, domain, axes));
                if (!spot) {
                    // Along the short axis only at the sides; a chain cell elsewhere.
                    const auto keep = static_cast<std::uint16_t>(side && cell.box.extent(c.axis) > 1 ? 1u << c.axis : 0u);
                    code = static_cast<std::uint16_t>(testing::naturalSplit(cell.box, domain, keep));
                }
                // Tagged as a geometry request, which the balance keeps.
                tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(cell.level),
                                   static_cast<std::uint32_t>(cell.index), code, (code >> 8) & 7u);
            }
            changed = tree->applySplits();
        }
        EXPECT_GT(tree->imageMisfits, 0u);
        ::testing::internal::CaptureStdout();
        auto balance = makeBalanceRunnable(*tree, RatioAnalysisSettings{}, 1);
        balance->run();
        ::testing::internal::GetCapturedStdout();
        const auto [crossings, outsides] = expectImagesAreTheCellsAtTheOtherEnd(*tree);
        EXPECT_GT(crossings, 100);
        EXPECT_EQ(outsides, 0);
        int sideCells = 0;
        for (const LiveCell& cell : liveCells(*tree)) {
            const bool side = cell.box.lower[c.axis] == domain.lower[c.axis] ||
                              cell.box.upper[c.axis] == domain.upper[c.axis];
            if (cell.level == tree->maxLevel && side) {
                ++sideCells;
                EXPECT_EQ(cell.box.extent(c.axis), 1) << toString(cell.box);
                EXPECT_EQ(cell.box.extent((c.axis + 1) % 3), 2) << toString(cell.box);
                EXPECT_EQ(cell.box.extent((c.axis + 2) % 3), 2) << toString(cell.box);
            }
        }
        EXPECT_EQ(sideCells, 2 * 8 * 8);
    }
}

// A finest-level cell on such a side whose place at the other end is not
// a cell of its size (there a leaf was left coarse) stops the stencil
// store with a fatal error that names the axis and its extents, rather
// than let the cube's wrap stand in for the domain's.
TEST(ParallelSweepTest, AnImageThatDoesNotMatchCellForCellStopsTheStore)
{
    auto tree = makeTree<NarrowTree>("<domain>(0,0,0)(8,8,13)</domain>");
    for (bool changed = true; changed;) {
        std::uint64_t n = 0;
        for (const LiveCell& cell : liveCells(*tree)) {
            const bool kept = cell.level + 1 == tree->maxLevel && cell.box.lower[0] == 0 && cell.box.lower[1] == 0 &&
                              cell.box.lower[2] == 0;
            if (!kept && cell.level < tree->maxLevel && childLists(tree->childPattern[cell.index]).count == 0) {
                tree->addBlockRoot(n++ % tree->blockCount(), static_cast<std::int16_t>(cell.level),
                                   static_cast<std::uint32_t>(cell.index),
                                   testing::naturalSplit(cell.box, tree->domain), 0);
            }
        }
        changed = tree->applySplits();
    }
    EXPECT_GT(tree->imageMisfits, 0u);
    StencilStore<std::uint32_t> store;
    try {
        store.fill(*tree);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_NE(std::string(e.what()).find("z (domain 0 to 13, cube 16)"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(store.ready);
}

}  // namespace
}  // namespace tessaro::Ramix
