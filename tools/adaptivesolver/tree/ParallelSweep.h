#pragma once

#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace tessaro::Ramix {

// What a plan's task carries through its descent: the level it is at, the
// level at which it stops and visits, and the item's block, sweep number,
// layer count and flag.
struct SweepItemContext {
    std::int16_t nodeLevel = 0;
    std::int16_t levelLimit = 0;
    std::uint64_t block = 0;
    std::uint64_t sweep = 0;
    std::uint64_t layers = 1;
    bool flag = true;
};

// A parallel plan over the tree's blocks: one work item per block and
// layer (item = block + layer x blockCount), bound once by a descent to the
// target level and run any number of times. Between runs the user changes
// levelLimit (and its own members) only; run() advances sweepBase.
//
// Usage: construct, bind with a descent (bindCells, bindFaceStencils, or a
// kind's own), add links if the kind has any, prepare(), then set
// levelLimit and run() as often as needed.
template <typename Tree>
class ParallelSweep : public TaskGraph {
public:
    using Index = typename Tree::Index;

    ParallelSweep(Tree& tree, std::uint64_t layerCount)
        : TaskGraph(tree.blockCount() * layerCount, tree.scheduler)
        , layers(layerCount)
        , tree_(tree)
    {
        std::int16_t edge = 0;
        for (int a = 0; a < 3; ++a) {
            edge = std::max(edge, tree.blockCube.extent(a));
        }
        blockLevel = static_cast<Index>(std::countr_zero(static_cast<std::uint16_t>(edge)));
        itemSweepOffset.assign(size(), 0);
        itemFlags.assign(size(), true);
    }

    std::uint64_t layers;
    std::uint64_t sweepBase = 0;
    Index blockLevel = 0;
    Index levelLimit = 0;
    std::vector<std::uint64_t> itemSweepOffset;
    std::vector<bool> itemFlags;

    Tree& tree() const { return tree_; }

    // The level the binding descent stops at: the deepest populated level,
    // at most blockLevel (a node there spans one block).
    std::int16_t targetLevel() const
    {
        std::uint64_t populated = 0;
        while (populated < 16 && tree_.levelCount[populated] != 0) {
            ++populated;
        }
        // An empty level 0 wraps to the largest value and yields blockLevel.
        const std::uint64_t h = populated - 1;
        return static_cast<std::int16_t>(std::min<std::uint64_t>(h, blockLevel));
    }

    SweepItemContext bindingContext() const
    {
        SweepItemContext context;
        context.levelLimit = targetLevel();
        return context;
    }

    // The context of an item's run, built afresh from the plan's numbers.
    SweepItemContext itemContext(std::int16_t nodeLevel, std::uint64_t block, std::uint64_t item) const
    {
        SweepItemContext context;
        context.nodeLevel = nodeLevel;
        context.levelLimit = static_cast<std::int16_t>(levelLimit & 0xffff);
        context.block = static_cast<Index>(block);
        context.sweep = sweepBase + itemSweepOffset[item];
        context.layers = layers;
        context.flag = itemFlags[item];
        return context;
    }

    // Installs, in every layer's item of the block where the node's box
    // begins, a task that hands the node to the work: work(tree, context,
    // node). A later node bound to the same item replaces the earlier task.
    template <typename Node, typename Work>
    void bindNode(const Node& node, const Box& box, const SweepItemContext& state, const Work& work)
    {
        const std::uint64_t block = tree_.blockIndexOf(box);
        const std::uint64_t blocks = tree_.blockCount();
        for (std::uint64_t j = 0; j < layers; ++j) {
            const std::uint64_t item = block + j * blocks;
            tasks[item] = nullptr;
            tasks[item] = SweepTask<Node, Work>{this, state.nodeLevel, block, item, node, work};
        }
    }

    // One run: every item once, then the next run's sweep numbers.
    void run()
    {
        pool().run(*this);
        sweepBase += layers;
    }

private:
    template <typename Node, typename Work>
    struct SweepTask {
        ParallelSweep* plan;
        std::int16_t nodeLevel;
        std::uint64_t block;
        std::uint64_t item;
        Node node;
        Work work;

        void operator()()
        {
            SweepItemContext context = plan->itemContext(nodeLevel, block, item);
            work(plan->tree(), context, node);
        }
    };

    Tree& tree_;
};

}  // namespace tessaro::Ramix
