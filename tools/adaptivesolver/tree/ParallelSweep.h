#pragma once

#include "tools/adaptivesolver/setup/DirectionTables.h"
#include "tools/adaptivesolver/setup/Interval.h"
#include "tools/adaptivesolver/setup/TaskGraph.h"
#include "tools/adaptivesolver/setup/TaskScheduler.h"
#include "tools/adaptivesolver/tree/AdaptiveTree.h"
#include "tools/adaptivesolver/tree/BoxPointWalk.h"

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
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

    // The layers per block layer of a plan over the block box: the smallest
    // power of two L for which a z-layer of blocks holds at most 100,000,000
    // voxels of the voxel box per layer, but no more than the block edge has
    // voxels, so that no sub-slab is thinner than a voxel.
    static std::uint64_t layersFor(const Box& blocks, const Box& voxels, std::uint64_t blockEdge,
                                   std::uint64_t voxelLimit = 100000000u)
    {
        const auto e = static_cast<std::uint64_t>(blocks.extent(2));
        const std::uint64_t v = static_cast<std::uint64_t>(voxels.extent(0)) *
                                static_cast<std::uint64_t>(voxels.extent(1)) *
                                static_cast<std::uint64_t>(voxels.extent(2));
        std::uint64_t p = 1;
        while (v / e / p > voxelLimit && p < blockEdge) {
            p *= 2;
        }
        return p;
    }

    ParallelSweep(Tree& tree, std::uint64_t layerCount)
        : TaskGraph(tree.blockCount() * layerCount, tree.scheduler)
        , layers(layerCount)
        , tree_(tree)
    {
        std::int16_t edge = 0;
        for (int a = 0; a < 3; ++a) {
            edge = std::max(edge, tree.blockCube.extent(a));
        }
        // An empty root box has no bit to find: level 0.
        blockLevel = edge == 0 ? Index(0) : static_cast<Index>(std::countr_zero(static_cast<std::uint16_t>(edge)));
        itemSweepOffset.assign(size(), 0);
        itemFlags.assign(size(), true);
    }

    std::uint64_t layers;
    std::uint64_t sweepBase = 0;
    Index blockLevel = 0;
    Index levelLimit = 0;
    std::vector<std::uint64_t> itemSweepOffset;
    std::vector<bool> itemFlags;
    // Work of the plan's kind on the calling thread around each run (after
    // it: before the sweep numbers advance); empty for most kinds.
    std::function<void()> beforeRun;
    std::function<void()> afterRun;

    Tree& tree() const { return tree_; }

    // The level of the bound nodes; a run at a coarser level finds no node.
    std::int16_t nodeLevel() const { return nodeLevel_; }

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
        nodeLevel_ = state.nodeLevel;
        for (std::uint64_t j = 0; j < layers; ++j) {
            const std::uint64_t item = block + j * blocks;
            tasks[item] = nullptr;
            tasks[item] = SweepTask<Node, Work>{this, state.nodeLevel, block, item, node, work};
        }
    }

    // The binding descent: from record down to the context's level limit,
    // handing each node there and its box in block units to a copy of the
    // setter, which refers to the same context: the descent raises and
    // lowers its level, so that it is the node's level when the setter is
    // called. The record kind picks its child maker; the walk is the same.
    template <typename Record, typename Setter>
    static void descendToBlocks(const Tree& tree, SweepItemContext& context, const Record& record,
                                const Box& blockBox, Setter setter)
    {
        if (context.nodeLevel == context.levelLimit) {
            setter(record, blockBox);
            return;
        }
        ++context.nodeLevel;
        Record child;
        if constexpr (requires { record.index[0]; }) {
            const auto& row = childLists(tree.childPattern[record.index[0]]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                Tree::childStencil(child, tree, context, record, row.entries[k]);
                descendToBlocks(tree, context, child, blockBox.half(neighbourDirections27[child.position]), setter);
            }
        } else if constexpr (requires { record.stencil.cell; }) {
            const auto& row = childLists(tree.childPattern[record.stencil.cell]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const ChildLink entry = row.entries[k];
                descendToBlocks(tree, context, makeChild(child, tree, context, record, entry),
                                blockBox.half(neighbourDirections27[childPosition(entry)]), setter);
            }
        } else if constexpr (requires { record.index; record.box; }) {
            // Cell and voxel box records (with their place in the parent
            // where they keep one): the voxel box halves with the block box.
            const auto& row = childLists(tree.childPattern[record.index]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const ChildLink entry = row.entries[k];
                const DirectionTriple& d = neighbourDirections27[childPosition(entry)];
                child = Record{};
                child.index = static_cast<Index>(tree.firstChild[record.index] + childOffset(entry));
                if constexpr (requires { child.position; }) {
                    child.position = static_cast<std::uint8_t>(childPosition(entry));
                }
                child.box = record.box.half(d);
                descendToBlocks(tree, context, child, blockBox.half(d), setter);
            }
        } else if constexpr (requires { record.cell; record.field; } && !requires { record.neighbours; } &&
                             !requires { record.shape; }) {
            // Plain cell records: the child's index, position code 0.
            const auto& row = childLists(tree.childPattern[record.cell]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const ChildLink entry = row.entries[k];
                child = Record{};
                child.cell = static_cast<Index>(tree.firstChild[record.cell] + childOffset(entry));
                descendToBlocks(tree, context, child, blockBox.half(neighbourDirections27[childPosition(entry)]), setter);
            }
        } else {
            const auto& row = childLists(tree.childPattern[record.cell]);
            for (std::uint64_t k = 0; k < row.count; ++k) {
                const ChildLink entry = row.entries[k];
                descendToBlocks(tree, context, childFaceStencil(child, tree, context, record, entry),
                                blockBox.half(neighbourDirections27[childPosition(entry)]), setter);
            }
        }
        --context.nodeLevel;
    }

    // The root's task, for runs at levels coarser than the bound nodes (the
    // levels above the block level): no node lies on or above such a level,
    // so the root walks the whole tree down to it instead. Plans whose work
    // descends from its node to the level limit bind it beside their nodes.
    template <typename Node, typename Work>
    void bindRoot(const Node& node, const Box& box, const Work& work)
    {
        rootBlock_ = tree_.blockIndexOf(box);
        rootWork_ = [this, node, work](SweepItemContext& context) mutable { work(tree_, context, node); };
    }

    // The item of the block next to the point in direction d (0 the block
    // itself, then -x, +x, -y, +y, -z, +z) on the layer, both wrapped
    // periodically into the box and the plan's layers.
    std::uint64_t neighbourItem(std::int32_t layer, const Box& box, const std::array<std::int16_t, 3>& point, int d) const
    {
        const DirectionTriple& t = axisDirections[static_cast<std::size_t>(d)];
        const int step[3] = {t.x, t.y, t.z};
        std::int64_t q[3];
        for (int a = 0; a < 3; ++a) {
            q[a] = static_cast<std::int16_t>(point[static_cast<std::size_t>(a)] + step[a]);
            if (q[a] < box.lower[a]) {
                q[a] += box.extent(a);
            } else if (q[a] >= box.upper[a]) {
                q[a] -= box.extent(a);
            }
        }
        if (layer >= static_cast<std::int32_t>(layers)) {
            layer = 0;
        } else if (layer < 0) {
            layer = static_cast<std::int32_t>(layers) - 1;
        }
        const std::int64_t ex = box.extent(0);
        const std::int64_t ey = box.extent(1);
        const std::int64_t ez = box.extent(2);
        return static_cast<std::uint64_t>(((q[2] - box.lower[2]) * ey + (q[1] - box.lower[1])) * ex + (q[0] - box.lower[0]) +
                                          layer * ex * ey * ez);
    }

    // One run: every item once, then the next run's sweep numbers. A run at
    // a level above the bound nodes runs the root's task instead, one pass
    // per layer in layer order on this thread: those levels hold few cells,
    // and one walker keeps the passes of a smoothing plan free of races
    // between nodes that the block fronts do not order.
    void run()
    {
        if (beforeRun) {
            beforeRun();
        }
        if (rootWork_ && static_cast<std::int16_t>(levelLimit & 0xffff) < nodeLevel_) {
            const std::uint64_t blocks = tree_.blockCount();
            for (std::uint64_t j = 0; j < layers; ++j) {
                SweepItemContext context = itemContext(0, rootBlock_, rootBlock_ + j * blocks);
                rootWork_(context);
            }
        } else {
            pool().run(*this);
        }
        if (afterRun) {
            afterRun();
        }
        sweepBase += layers;
    }

    // The callable bound into an item: run() builds the item's context
    // afresh from the plan's numbers and hands the node to the work.
    template <typename Node, typename Work>
    struct SweepTask {
        ParallelSweep* plan;
        std::int16_t nodeLevel;
        std::uint64_t block;
        std::uint64_t item;
        Node node;
        Work work;

        void run()
        {
            SweepItemContext context = plan->itemContext(nodeLevel, block, item);
            work(plan->tree(), context, node);
        }

        void operator()() { run(); }
    };

private:
    Tree& tree_;
    // The level of the bound nodes (all lie on one level).
    std::int16_t nodeLevel_ = 0;
    std::uint64_t rootBlock_ = 0;
    std::function<void(SweepItemContext&)> rootWork_;
};

// The setter of a plan's binding descent: the tree, the plan, the work its
// task bodies run (which holds the operation's parameters) and the
// descent's context, whose level is the reached node's when the setter is
// called. Each call installs the node's bodies in its block, one per layer
// (bindNode). The descent copies the setter at every step; the copies
// share the four.
template <typename Tree, typename Work>
struct BlockTaskSetter {
    const Tree& tree;
    ParallelSweep<Tree>& plan;
    const Work& parameters;
    SweepItemContext& context;

    template <typename Record>
    void operator()(Record record, const Box& blockBox) const
    {
        plan.bindNode(record, blockBox, context, parameters);
    }
};

template <typename Tree, typename Work>
BlockTaskSetter(const Tree&, ParallelSweep<Tree>&, const Work&, SweepItemContext&) -> BlockTaskSetter<Tree, Work>;

// The blocks of the grid's side named by a 27-neighbourhood index (per
// axis a digit 0 none, 1 the low side, 2 the high side; x + 3y + 9z): one
// block thick on every axis with a digit, the whole grid on the others.
inline Box layerBox(const Box& grid, std::uint32_t direction)
{
    Box layer = grid;
    for (int a = 0; a < 3; ++a, direction /= 3) {
        if (direction % 3 == 1) {
            layer.upper[a] = static_cast<std::int16_t>(grid.lower[a] + 1);
        } else if (direction % 3 == 2) {
            layer.lower[a] = static_cast<std::int16_t>(grid.upper[a] - 1);
        }
    }
    return layer;
}

// The 27-neighbourhood index of the side beyond domain face f (0 -x,
// 1 +x, ... 5 +z).
inline std::uint32_t faceLayerDirection(std::uint64_t f)
{
    const std::uint32_t digit = f % 2 == 0 ? 1u : 2u;
    return digit * (f / 2 == 0 ? 1u : (f / 2 == 1 ? 3u : 9u));
}

// The barrier of layer i: on the tree's finest level it folds the sweep
// of that layer, on the others it only keeps the order.
template <typename Tree, typename Fold>
auto barrierTask(const ParallelSweep<Tree>& plan, std::uint64_t i, const Fold& fold)
{
    return [&plan, i, fold] {
        if (static_cast<std::int16_t>(plan.levelLimit & 0xffff) == plan.tree().maxLevel) {
            fold(plan.sweepBase + i);
        }
    };
}

// Appends one barrier item per layer to a plan of block items whose
// blocks lie at points: barrier s runs after the items of layer s
// (itemSweepOffset) whose block lies in the layer box, and the box's items
// of layer s + 1 run after it, so a fold of what those items gathered in
// one sweep sits between the sweep and the next one that reads it. On the
// tree's finest level the barrier of layer s calls fold(sweep number of
// layer s); on the others it only keeps the order. Prepares the graph.
template <typename Tree, typename Fold>
void addLayerBarriers(ParallelSweep<Tree>& plan, const std::vector<std::array<std::int16_t, 3>>& points,
                      const Box& layer, const Fold& fold)
{
    const std::uint64_t count = points.size();
    plan.addNodes(count + plan.layers);
    for (std::uint64_t i = 0; i < plan.layers; ++i) {
        plan.tasks[count + i] = nullptr;
        plan.tasks[count + i] = barrierTask(plan, i, fold);
    }
    for (std::uint64_t j = 0; j < count; ++j) {
        bool inside = true;
        for (std::size_t a = 0; a < 3; ++a) {
            inside = inside && layer.lower[a] <= points[j][a] && points[j][a] < layer.upper[a];
        }
        if (!inside) {
            continue;
        }
        const std::uint64_t s = plan.itemSweepOffset[j];
        plan.addDependency(j, count + s);
        if (s > 0) {
            plan.addDependency(count + s - 1, j);
        }
    }
    plan.prepare();
}

// The ordered plan: every item waits for each neighbouring item (the six
// face neighbours and itself, on the layer below, its own and the layer
// above, all wrapped periodically) that has a smaller order number. The
// numbers follow diagonal fronts x + y + z through the grid, continued over
// the layers; with permute the fronts run in a changed order and each item
// gets a flag for its traversal direction.
template <typename Tree>
class ParallelSweepBuffers : public ParallelSweep<Tree> {
public:
    using BlockPoint = std::array<std::int16_t, 3>;
    using ParallelSweep<Tree>::ParallelSweep;

    std::vector<BlockPoint> itemPoint;
    std::vector<std::uint64_t> itemOrder;

    // Numbers, offsets, flags and links of the items over box (the tree's
    // blockGrid); the items must exist. Prepares the graph.
    void orderFronts(const Box& box, bool permute)
    {
        const std::uint64_t n = this->size();
        itemPoint.resize(n);
        itemOrder.resize(n);
        std::uint64_t mn = static_cast<std::uint64_t>(box.extent(0));
        std::uint64_t big = mn;
        for (int a = 1; a < 3; ++a) {
            mn = std::min<std::uint64_t>(mn, static_cast<std::uint64_t>(box.extent(a)));
            big = std::max<std::uint64_t>(big, static_cast<std::uint64_t>(box.extent(a)));
        }
        const std::uint64_t offset = mn - 1;
        const std::uint64_t layerCount = this->layers;
        const std::uint64_t span = big * layerCount;
        std::vector<std::uint64_t> perm(2 * big);
        std::vector<bool> forward(2 * big, true);
        for (std::uint64_t k = 0; k < 2 * big; ++k) {
            perm[k] = k;
        }
        if (permute) {
            const std::uint64_t h = (big + 1) / 2;
            std::vector<std::uint64_t> even(big);
            std::vector<std::uint64_t> odd(big);
            for (std::uint64_t k = 0; k < big; ++k) {
                even[k] = 2 * k;
                odd[k] = 2 * big - 1 - 2 * k;
            }
            std::uint64_t k = 0;
            for (std::uint64_t j = 0; j < h; ++j) perm[k++] = even[j];
            for (std::uint64_t j = h; j < big; ++j) perm[k++] = odd[j];
            for (std::uint64_t j = 0; j < h; ++j) perm[k++] = odd[j];
            for (std::uint64_t j = h; j < big; ++j) perm[k++] = even[j];
            for (k = 0; k < 2 * big; ++k) {
                forward[k] = perm[k] % 2 == 0;
            }
        }
        const auto eachPoint = [&](const auto& visit) {
            static constexpr std::int16_t order[3] = {0, 1, 2};
            for (std::uint64_t j = 0; j < layerCount; ++j) {
                BlockPoint p{};
                forEachBoxPoint(box, order, order + 3, p, [&](const BlockPoint& q) { visit(j, q); });
            }
        };
        eachPoint([&](std::uint64_t j, const BlockPoint& p) {
            const std::uint64_t a = this->neighbourItem(static_cast<std::int32_t>(j), box, p, 0);
            itemPoint[a] = p;
            const auto s = static_cast<std::int16_t>(p[0] + p[1] + p[2]);
            const std::uint64_t w = (big * j + span - offset + static_cast<std::uint64_t>(static_cast<std::int64_t>(s))) % span;
            this->itemSweepOffset[a] = w / big;
            itemOrder[a] = w / (2 * big) * (2 * big) + perm[w % (2 * big)];
            this->itemFlags[a] = forward[w % (2 * big)];
        });
        eachPoint([&](std::uint64_t j, const BlockPoint& p) {
            const std::uint64_t a = this->neighbourItem(static_cast<std::int32_t>(j), box, p, 0);
            for (int d = 0; d < 7; ++d) {
                for (int t = -1; t <= 1; ++t) {
                    const std::uint64_t m = this->neighbourItem(static_cast<std::int32_t>(j) + t, box, p, d);
                    if (itemOrder[m] > itemOrder[a]) {
                        this->successors[a].push_back(m);
                    } else if (itemOrder[m] < itemOrder[a]) {
                        this->predecessors[a].push_back(m);
                    }
                }
            }
        });
        this->prepare();
    }

    // The barriers of the grid side named by direction (see layerBox) on
    // this plan's ordered items; none for direction 0.
    template <typename Fold>
    void addLayerBarriers(const Box& grid, std::uint32_t direction, const Fold& fold)
    {
        if (direction != 0) {
            Ramix::addLayerBarriers(*this, itemPoint, layerBox(grid, direction), fold);
        }
    }

    // Keeps only the links between items of one block layer (same z) that
    // are not the same block.
    void keepPlaneEdges()
    {
        for (std::uint64_t j = 0; j < itemPoint.size(); ++j) {
            const auto crossing = [&](std::uint64_t k) {
                return itemPoint[k][2] != itemPoint[j][2] || itemPoint[k] == itemPoint[j];
            };
            std::erase_if(this->successors[j], crossing);
            std::erase_if(this->predecessors[j], crossing);
        }
    }
};

}  // namespace tessaro::Ramix
