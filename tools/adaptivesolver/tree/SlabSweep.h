#pragma once

#include "tools/adaptivesolver/results/BlockField.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaro::Ramix {

namespace detail {

inline bool boxEmpty(const Box& b)
{
    return b.upper[0] - b.lower[0] < 1 || b.upper[1] - b.lower[1] < 1 || b.upper[2] - b.lower[2] < 1;
}

inline bool boxesOverlap(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        if (!(a.lower[k] < b.upper[k] && b.lower[k] < a.upper[k])) {
            return false;
        }
    }
    return true;
}

inline Box boxCut(Box a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        a.lower[k] = std::max(a.lower[k], b.lower[k]);
        a.upper[k] = std::min(a.upper[k], b.upper[k]);
    }
    return a;
}

}  // namespace detail

// The voxel box of slab item i: block layer i mod E of the grid, sub-slab
// i div E of thickness edge / p, both cut to the domain.
inline Box slabItemBox(const Box& domain, const Box& blockGrid, std::int32_t edge, std::uint64_t p, std::uint64_t i)
{
    const auto e = static_cast<std::uint64_t>(blockGrid.extent(2));
    const auto s = static_cast<std::int32_t>(i % e);
    const auto g = static_cast<std::int32_t>(i / e);
    const auto t = static_cast<std::int32_t>(static_cast<std::uint64_t>(edge) / p);
    Box layer = domain;
    layer.lower[2] = static_cast<std::int16_t>((blockGrid.lower[2] + s) * edge);
    layer.upper[2] = static_cast<std::int16_t>((blockGrid.lower[2] + s + 1) * edge);
    layer = detail::boxCut(layer, domain);
    Box slab = layer;
    slab.lower[2] = static_cast<std::int16_t>(layer.lower[2] + g * t);
    slab.upper[2] = static_cast<std::int16_t>(layer.lower[2] + (g + 1) * t);
    return detail::boxCut(slab, layer);
}

// The block edge in voxels along z, at least 1: the most sub-slabs a
// block layer can be cut into.
template <typename Tree>
std::uint64_t blockEdgeOf(const Tree& tree)
{
    return static_cast<std::uint64_t>(std::max(1, tree.cube.extent(2) / tree.blockCube.extent(2)));
}

// A plan that runs per-block work one z-slab of the domain at a time: each
// slab item has a begin task before all block work that falls into it and
// an end task after it, and the begin task of a slab waits for the end task
// of the one before, so at most one slab is open and the begin and end
// bodies can share one slab buffer. Inside a slab the blocks run in
// parallel, x- and y-neighbours in the order of the fronts.
//
// Usage: construct with routine(tree, context, node, box) and the slab
// bodies, set region and levelLimit, run(). The block routine gets the
// node's part of the slab, cut to the region; a slab that is empty or
// misses the region runs none of the three.
template <typename Tree>
class SlabSweepPlan {
public:
    using Index = typename Tree::Index;
    using SlabBody = std::function<void(SlabSweepPlan&, std::uint64_t)>;

    // The voxel limit of a slab is there for small test grids.
    template <typename Routine>
    SlabSweepPlan(Tree& tree, const Routine& routine, SlabBody begin, SlabBody end,
                  std::uint64_t voxelLimit = 100000000u)
        : sweep(tree, ParallelSweep<Tree>::layersFor(tree.blockGrid, tree.domain, blockEdgeOf(tree), voxelLimit))
        , routine_(routine)
        , begin_(begin)
        , end_(end)
    {
        const std::uint64_t p = sweep.layers;
        const auto e = static_cast<std::uint64_t>(tree.blockGrid.extent(2));
        const std::uint64_t slabs = e * p;
        const std::int32_t edge = tree.cube.extent(2) / tree.blockCube.extent(2);
        SlabSweepPlan* self = this;
        const auto work = [self, routine](Tree& t, SweepItemContext& state, const FaceStencilBoxRef<Index>& node) {
            self->runBlock(t, state, node, routine);
        };
        Tree::makeLayeredPlan(sweep, [&work](ParallelSweep<Tree>& plan) { bindStencilBoxes(plan, work); });
        sweep.orderFronts(tree.blockGrid, false);
        sweep.keepPlaneEdges();
        const std::uint64_t n = sweep.size();
        sweep.addNodes(n + slabs);
        sweep.addNodes(n + 2 * slabs);
        slabBoxes.resize(slabs);
        for (std::uint64_t i = 0; i < slabs; ++i) {
            sweep.tasks[n + i] = [self, i, begin] {
                if (begin && self->open(i)) {
                    begin(*self, i);
                }
            };
            sweep.tasks[n + slabs + i] = [self, i, end] {
                if (end && self->open(i)) {
                    end(*self, i);
                }
            };
            slabBoxes[i] = slabItemBox(tree.domain, tree.blockGrid, edge, p, i);
        }
        for (std::uint64_t j = 0; j + 1 < slabs; ++j) {
            sweep.addDependency(n + slabs + j, n + j + 1);
        }
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t i = slabOf(k);
            sweep.addDependency(n + i, k);
            sweep.addDependency(k, n + slabs + i);
        }
        sweep.prepare();
    }

    SlabSweepPlan(Tree& tree, const auto& routine, SlabBody both) : SlabSweepPlan(tree, routine, both, both) {}
    SlabSweepPlan(const SlabSweepPlan&) = delete;
    SlabSweepPlan& operator=(const SlabSweepPlan&) = delete;

    // Written by the user before each run.
    Box region;
    ParallelSweepBuffers<Tree> sweep;
    std::vector<Box> slabBoxes;

    // Whether slab item i has voxels inside the region.
    bool open(std::uint64_t i) const { return !detail::boxEmpty(slabBoxes[i]) && detail::boxesOverlap(slabBoxes[i], region); }

    // The slab item of block item k: its sub-slab from its sweep offset, its
    // block layer from its point. Every run covers the same slabs.
    std::uint64_t slabOf(std::uint64_t k) const
    {
        const auto e = static_cast<std::uint64_t>(sweep.tree().blockGrid.extent(2));
        return sweep.itemSweepOffset[k] * e +
               static_cast<std::uint64_t>(sweep.itemPoint[k][2] - sweep.tree().blockGrid.lower[2]);
    }

    // A run at a level above the bound nodes (above the block level) walks
    // from the root, slab after slab on this thread, with the same bodies.
    void run()
    {
        const auto limit = static_cast<std::int16_t>(sweep.levelLimit & 0xffff);
        if (limit >= sweep.nodeLevel()) {
            sweep.run();
            return;
        }
        Tree& tree = sweep.tree();
        FaceStencil<Index> stencil;
        const FaceStencilBoxRef<Index> root{FaceStencil<Index>::makeRoot(stencil, tree), tree.cube};
        for (std::uint64_t i = 0; i < slabBoxes.size(); ++i) {
            if (!open(i)) {
                continue;
            }
            if (begin_) {
                begin_(*this, i);
            }
            SweepItemContext state = sweep.itemContext(0, 0, 0);
            routine_(tree, state, root, detail::boxCut(slabBoxes[i], region));
            if (end_) {
                end_(*this, i);
            }
        }
        sweep.sweepBase += sweep.layers;
    }

private:
    std::function<void(Tree&, SweepItemContext&, const FaceStencilBoxRef<Index>&, const Box&)> routine_;
    SlabBody begin_;
    SlabBody end_;

    template <typename Routine>
    void runBlock(Tree& tree, SweepItemContext& state, const FaceStencilBoxRef<Index>& node, const Routine& routine)
    {
        // The item's sweep offset, as sweepBase moves only between runs.
        const auto e = static_cast<std::uint64_t>(tree.blockGrid.extent(2));
        const std::uint64_t i = (state.sweep - sweep.sweepBase) * e +
                                static_cast<std::uint64_t>(sweep.itemPoint[state.block][2] - tree.blockGrid.lower[2]);
        if (detail::boxEmpty(slabBoxes[i])) {
            return;
        }
        const Box part = detail::boxCut(slabBoxes[i], node.box);
        if (detail::boxEmpty(part) || !detail::boxesOverlap(part, region)) {
            return;
        }
        routine(tree, state, node, detail::boxCut(part, region));
    }
};

// The usual block routine of slab plans: visit(state, stencil, cellBox) for
// every target-level cell below the node whose part inside the region
// begins in the slab part, so a cell taller than a slab is visited once.
template <typename Tree, typename Visit>
auto slabCellRoutine(const SlabSweepPlan<Tree>& plan, const Visit& visit)
{
    using Index = typename Tree::Index;
    return [p = &plan, visit](const Tree& tree, SweepItemContext& state, const FaceStencilBoxRef<Index>& node, const Box& part) {
        auto kernel = [&](const SweepItemContext& s, const FaceStencil<Index>& stencil, const Box& box) {
            const Box inside = detail::boxCut(box, p->region);
            if (!detail::boxEmpty(inside) && detail::boxesOverlap(inside, part) && inside.lower[2] >= part.lower[2]) {
                visit(s, stencil, box);
            }
        };
        visitStencilLeavesInRegion(tree, state, node.stencil, node.box, part, kernel);
    };
}

// Slab bodies of the plans that stream a field file (the plan's task
// wrapper has already skipped slabs that are empty or miss the region).
// The writer's begin body: the slab cut to the region, its interior at 0
// and its two border layers read back, so a layer shared by two slabs
// keeps what the other slab added.
template <typename Tree, typename File>
void loadSlab(SlabSweepPlan<Tree>& plan, std::uint64_t i, File& file)
{
    const Box cut = detail::boxCut(plan.slabBoxes[i], plan.region);
    file.block.allocate(*file.layout, cut);
    readFieldFile(file.block, *file.layout, file.path, false);
}

template <typename Tree, typename File>
void storeSlab(SlabSweepPlan<Tree>& plan, std::uint64_t i, const File& file)
{
    (void)plan;
    (void)i;
    writeFieldFile(file.block, *file.layout, file.path);
}

// The begin bodies of the file-input steps: the reader learns the slab's
// box cut to the region and reads that part of its file (a velocity/pressure
// file as pressures and face-value pairs, a flow-resistivity file as values).
template <typename Tree, typename Reader>
void loadVapSlab(SlabSweepPlan<Tree>& plan, std::uint64_t i, Reader& reader)
{
    reader.box = detail::boxCut(plan.slabBoxes[i], plan.region);
    reader.readSlab(reader.box);
}

template <typename Tree, typename Reader>
void loadTfrSlab(SlabSweepPlan<Tree>& plan, std::uint64_t i, Reader& reader)
{
    reader.box = detail::boxCut(plan.slabBoxes[i], plan.region);
    reader.readSlab(reader.box);
}

// One run of a slab plan over the region at the level.
template <typename Tree>
void runSweepPlan(SlabSweepPlan<Tree>& plan, const Box& region, std::int16_t level)
{
    plan.region = region;
    plan.sweep.levelLimit = static_cast<typename Tree::Index>(level);
    plan.run();
}

}  // namespace tessaro::Ramix
