#pragma once

#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"
#include "tools/adaptivesolver/tree/ResultPlans.h"

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The plans of the solver objects and the refinement step that start from
// stencil records: the seven-point record (face stencil, place in the
// parent, voxel box) and the face stencil whose trailing field carries the
// cell's shape class; with their roots, binding descents and the block-sum
// plan.

template <typename Index>
struct PlacedFaceStencilRef {
    FaceStencil<Index> stencil;
    std::uint8_t position = 13;
    Box box;

    // The root's record: its face stencil and the cube's box.
    template <typename Tree>
    static PlacedFaceStencilRef& makeRoot(PlacedFaceStencilRef& out, const Tree& tree)
    {
        out = PlacedFaceStencilRef{};
        FaceStencil<typename Tree::Index>::makeRoot(out.stencil, tree);
        out.box = tree.cube;
        return out;
    }
};

// The child's record: its face stencil, its place and its halved box.
template <typename Tree>
PlacedFaceStencilRef<typename Tree::Index>& makeChild(PlacedFaceStencilRef<typename Tree::Index>& buffer,
                                                      const Tree& tree, const SweepItemContext& state,
                                                      const PlacedFaceStencilRef<typename Tree::Index>& parent,
                                                      ChildLink entry)
{
    buildFaceStencil(buffer.stencil, tree, state, parent.stencil, entry);
    buffer.position = static_cast<std::uint8_t>(childPosition(entry));
    buffer.box = parent.box.half(neighbourDirections27[buffer.position]);
    return buffer;
}

// The values of a new finest-level cell inside a larger old one, bound
// from the kernels (interpolateNewCell): fills the block scratch of the
// slot from the old cell's stencil and the new cell's offset in it (-1, 0
// or +1 per axis), reading what it needs through the context's user data.
template <typename Tree>
struct InterpolationContext {
    void (*interpolate)(const InterpolationContext& context, Tree& tree, const SweepItemContext& state,
                        const FaceStencil<typename Tree::Index>& old, typename Tree::Index slot,
                        const std::array<int, 3>& offset) = nullptr;
    const void* user = nullptr;
};

// The stencil-record form of transferKeptCell: below slot s the new cells are
// paired with the old cells in their place, and every finest-level slot
// takes the bound kernel's values at its offset (at offset 0 the kernel
// gives the old cell's values, with the scheme entry cleared for the
// scheme stage to set anew). Without a kernel the slots keep their old
// cells' values and kinds.
template <typename Tree>
void transferNewCell(Tree& tree, SweepItemContext& state, const PlacedFaceStencilRef<typename Tree::Index>& old,
                     typename Tree::Index s, const std::array<int, 3>& offset,
                     const InterpolationContext<Tree>* interpolation)
{
    using Index = typename Tree::Index;
    if (s == Tree::none) {
        return;
    }
    if (state.nodeLevel >= tree.maxLevel) {
        if (interpolation != nullptr && interpolation->interpolate != nullptr) {
            interpolation->interpolate(*interpolation, tree, state, old.stencil, s, offset);
        } else {
            tree.copyCellValues(state.block, s, old.stencil.cell);
        }
        return;
    }
    const auto& tables = childPatternTables();
    const auto& row = childLists(static_cast<std::uint16_t>(tree.blockChildPattern[state.block][s]));
    const Index first = tree.blockChildSlot[state.block][s];
    const std::uint16_t oldCode = tree.childPattern[old.stencil.cell];
    ++state.nodeLevel;
    PlacedFaceStencilRef<Index> child;
    for (std::uint64_t k = 0; k < row.count && first != Tree::none; ++k) {
        const auto& towards = tables.childrenTowardsLong[oldCode][childPosition(row.entries[k])];
        if (towards.count == 0) {
            continue;
        }
        makeChild(child, tree, state, old, towards.entries[0]);
        transferNewCell(tree, state, child, static_cast<Index>(first + childOffset(row.entries[k])), offset,
                        interpolation);
    }
    --state.nodeLevel;
}

// The solution-driven pass: the adaptation pass over seven-point records,
// asking request(result slot, tree, copy of the state, record) for the
// axes a cell is to be split along (the flow kernels supply it) and
// keeping the octants each cell already leaves absent, so a solution cycle
// changes which octants are present only outside the domain. New cells
// take their values through transferNewCell.
template <typename Tree, typename Request>
std::uint16_t& adaptCellBySolution(Tree& tree, std::uint16_t& result, SweepItemContext& state,
                                   const PlacedFaceStencilRef<typename Tree::Index>& record, const Request& request,
                                   std::uint64_t group, const InterpolationContext<Tree>* interpolation = nullptr)
{
    using Index = typename Tree::Index;
    using Record = PlacedFaceStencilRef<Index>;
    const auto ask = [&](std::uint32_t& asked, const Record& r) {
        const SweepItemContext copy = state;
        request(asked, tree, copy, r);
    };
    const auto absent = [&](const Record& r) { return static_cast<std::uint32_t>(tree.childPattern[r.stencil.cell] & 0xffu); };
    const auto child = [&](Record& buffer, const Record& parent, ChildLink entry) -> const Record& {
        return makeChild(buffer, tree, state, parent, entry);
    };
    const auto transfer = [&](const Record& parent, ChildLink before, ChildLink after, Index slot) {
        Record old;
        child(old, parent, before);
        transferNewCell(tree, state, old, slot, offsetInOld(childPosition(after), childPosition(before)),
                        interpolation);
    };
    return detail::applySplitRequests(tree, result, state, record, ask, absent, child, group, transfer);
}

namespace detail {

// The cells above the target level of a solution-driven plan, settled on
// the calling thread after the tasks: each takes up the requests its nodes
// reported, exactly as one task from the root would have. A node that
// spans several blocks (a cell left whole above the block level, carried
// down as its own single child) cannot take up a split of its own box: that
// falls to the cell above it where the box was last halved. A cell that is
// rebuilt drops what the blocks below it staged in the run and transfers
// its old children's values as the tasks do.
template <typename Tree, typename Request>
struct AboveTargetSettling {
    using Record = PlacedFaceStencilRef<typename Tree::Index>;

    AboveTargetSettling(const Request& r, std::uint64_t g, const InterpolationContext<Tree>* i)
        : request(r), group(g), interpolation(i)
    {
    }

    Request request;
    std::uint64_t group = 0;
    const InterpolationContext<Tree>* interpolation = nullptr;
    std::int16_t target = 0;
    // Per block: the request set of the node its task ran.
    std::vector<std::uint16_t> nodeResults;
    bool rebuilt = false;

    void settle(Tree& tree, std::int16_t levelLimit)
    {
        rebuilt = false;
        if (target == 0) {
            return;
        }
        SweepItemContext state;
        state.levelLimit = levelLimit;
        std::vector<std::uint64_t> blocks;
        Record root;
        settleCell(tree, state, Record::makeRoot(root, tree), tree.blockCube, blocks);
    }

    std::uint16_t settleCell(Tree& tree, SweepItemContext& state, const Record& node, const Box& blockBox,
                             std::vector<std::uint64_t>& blocks)
    {
        using Index = typename Tree::Index;
        if (state.nodeLevel == target) {
            const std::uint64_t block = tree.blockIndexOf(blockBox);
            blocks.push_back(block);
            return nodeResults[block];
        }
        const std::size_t below = blocks.size();
        const auto index = node.stencil.cell;
        std::uint16_t result = startingResult(tree.cellTag[index], group);
        const auto& row = childLists(tree.childPattern[index]);
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Record child;
            makeChild(child, tree, state, node, row.entries[k]);
            result = static_cast<std::uint16_t>(
                result | settleCell(tree, state, child, blockBox.half(neighbourDirections27[child.position]), blocks));
        }
        --state.nodeLevel;
        // As applySplitRequests: a cell with children is asked in group 1 only.
        if (row.count == 0 || group == 1) {
            std::uint32_t asked = 0;
            const SweepItemContext copy = state;
            request(asked, tree, copy, node);
            result = static_cast<std::uint16_t>(result | (asked & 7u) << (3 * group));
        }
        state.block = tree.blockIndexOf(blockBox);
        const auto absent = [&](const Record& r) {
            return static_cast<std::uint32_t>(tree.childPattern[r.stencil.cell] & 0xffu);
        };
        const auto drop = [&] {
            rebuilt = true;
            for (std::size_t j = below; j < blocks.size(); ++j) {
                tree.clearBlockLists(blocks[j]);
            }
        };
        const auto transfer = [&](const Record& parent, ChildLink before, ChildLink after, Index slot) {
            Record old;
            makeChild(old, tree, state, parent, before);
            transferNewCell(tree, state, old, slot, offsetInOld(childPosition(after), childPosition(before)),
                            interpolation);
        };
        settleRecord(tree, result, state, node, absent, drop, transfer);
        return result;
    }
};

}  // namespace detail

// The solution-driven adaptation plan: one task per target-level node,
// each running the solution-driven pass in the group over its subtree in
// its block's work lists; after the tasks, the cells above the target
// level take up the requests of their nodes. The interpolation (the caller
// keeps it while the plan lives) gives the new cells their values.
template <typename Tree, typename Request>
ParallelSweep<Tree>& makeSolutionAdaptationPlan(ParallelSweep<Tree>& plan, const Request& request, std::uint64_t group,
                                                const InterpolationContext<Tree>* interpolation)
{
    using Record = PlacedFaceStencilRef<typename Tree::Index>;
    using Settling = detail::AboveTargetSettling<Tree, Request>;
    const auto settling = std::make_shared<Settling>(request, group, interpolation);
    const auto work = [request, group, interpolation, settling](Tree& t, SweepItemContext& state, const Record& node) {
        std::uint16_t result = 0;
        adaptCellBySolution(t, result, state, node, request, group, interpolation);
        // Each block's item runs one task: no two tasks write one entry.
        settling->nodeResults[state.block] = result;
    };
    const auto bind = [work, settling](ParallelSweep<Tree>& p) {
        for (auto& task : p.tasks) {
            task = nullptr;
        }
        settling->nodeResults.assign(p.tree().blockCount(), 0);
        SweepItemContext context = p.bindingContext();
        settling->target = context.levelLimit;
        Record root;
        ParallelSweep<Tree>::descendToBlocks(p.tree(), context, Record::makeRoot(root, p.tree()), p.tree().blockCube,
                                             BlockTaskSetter{p.tree(), p, work, context});
    };
    ParallelSweep<Tree>* owner = &plan;
    // A run after one that rebuilt cells above the target level binds
    // afresh: the old nodes' records point at released cells. The plan has
    // no links, so its start items stay.
    plan.beforeRun = [owner, settling, bind] {
        if (settling->rebuilt) {
            bind(*owner);
        }
    };
    plan.afterRun = [owner, settling] {
        settling->settle(owner->tree(), static_cast<std::int16_t>(owner->levelLimit & 0xffff));
    };
    return Tree::makeBlockPlan(plan, bind);
}

// The refinement adaptation plan (group 2), run by the refinement loop.
template <typename Tree, typename Request>
ParallelSweep<Tree>& makeRefinementAdaptationPlan(ParallelSweep<Tree>& plan, const Request& request,
                                                  const InterpolationContext<Tree>* interpolation = nullptr)
{
    return makeSolutionAdaptationPlan(plan, request, 2, interpolation);
}

// The smoothing plan of the single-cycle runnable (group 0): every leaf
// asks to be split along the axes on which it is longer than the threshold,
// which the tasks read when they run, so a plan bound once follows the
// threshold its owner lowers between cycles.
template <typename Tree>
ParallelSweep<Tree>& makeSmoothingPlan(ParallelSweep<Tree>& plan, const std::int16_t& threshold,
                                       const InterpolationContext<Tree>* interpolation)
{
    const std::int16_t* limit = &threshold;
    const auto request = [limit](std::uint32_t& result, const Tree&, const SweepItemContext&,
                                 const PlacedFaceStencilRef<typename Tree::Index>& r) -> std::uint32_t& {
        result = static_cast<std::uint32_t>(r.box.splittableAxes(*limit).to_ulong());
        return result;
    };
    return makeSolutionAdaptationPlan(plan, request, 0, interpolation);
}

// The smoothing kernel's runnable: one cycle of the smoothing plan per
// call, the plan bound once on the tree as it is now. The threshold (and
// the interpolation, when given) must outlive the runnable.
template <typename Tree>
std::unique_ptr<SingleCycleRunnable<Tree>> makeSingleCycleRunnable(
    Tree& tree, const std::int16_t& threshold, const InterpolationContext<Tree>* interpolation = nullptr)
{
    auto runnable = std::make_unique<SingleCycleRunnable<Tree>>();
    auto* self = runnable.get();
    runnable->run = [&tree, self] { return balanceLoop(tree, *self->plan, 1); };
    runnable->plan = std::make_unique<ParallelSweep<Tree>>(tree, 1);
    makeSmoothingPlan(*runnable->plan, threshold, interpolation);
    return runnable;
}

// Volume-weighted sums of a kernel's four values over the cells of a walk,
// the volume from the stencil's shape class.
template <typename Kernel, typename Index>
struct KernelSumVisitor {
    const Kernel& kernel;
    const SweepItemContext& context;
    std::array<double, 4>& sums;

    void operator()(const FaceStencil<Index>& stencil) const
    {
        const std::array<double, 4> v = kernel(context, stencil);
        const double w = shapeVolume(stencil.field);
        for (std::size_t k = 0; k < 4; ++k) {
            sums[k] += w * v[k];
        }
    }
};

// The block-sum plan of a solver object: per block three pairs (both
// halves the same sum) and one scalar of the kernel's volume-weighted sums
// over the cells of the level limit. kernel(context, stencil) gives four
// values.
template <typename Tree, typename Kernel>
class BlockSumPlan : public ParallelSweep<Tree> {
public:
    using Pair = std::array<double, 2>;

    BlockSumPlan(Tree& tree, Kernel kernel)
        : ParallelSweep<Tree>(tree, 1)
        , firstPairs(tree.blockCount())
        , secondPairs(tree.blockCount())
        , thirdPairs(tree.blockCount())
        , scalars(tree.blockCount())
        , kernel_(std::move(kernel))
    {
        BlockSumPlan* self = this;
        Tree::makeBlockPlan(static_cast<ParallelSweep<Tree>&>(*this), [self](ParallelSweep<Tree>& p) {
            const auto work = [self](const Tree& t, SweepItemContext& state, const FaceStencil<typename Tree::Index>& node) {
                self->runBlock(t, state, node);
            };
            SweepItemContext context = p.bindingContext();
            FaceStencil<typename Tree::Index> root;
            FaceStencil<typename Tree::Index>::makeRoot(root, p.tree());
            ParallelSweep<Tree>::descendToBlocks(p.tree(), context, root, p.tree().blockCube,
                                                 BlockTaskSetter{p.tree(), p, work, context});
        });
    }

    void runBlock(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& node)
    {
        std::array<double, 4> sums{};
        const KernelSumVisitor<Kernel, typename Tree::Index> visitor{kernel_, state, sums};
        visitStencilLeaves<true>(tree, state, node, visitor);
        const std::uint64_t b = state.block;
        firstPairs[b] = {sums[0], sums[0]};
        secondPairs[b] = {sums[1], sums[1]};
        thirdPairs[b] = {sums[2], sums[2]};
        scalars[b] = sums[3];
    }

    std::vector<Pair> firstPairs;
    std::vector<Pair> secondPairs;
    std::vector<Pair> thirdPairs;
    std::vector<double> scalars;

private:
    Kernel kernel_;
};

}  // namespace tessaro::Ramix
