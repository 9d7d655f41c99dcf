#pragma once

#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/FaceTables.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tessaro::Ramix {

// The per-block results of a reduction plan, one entry per block item,
// combined by the plan's owner after the run.
struct ReductionResult {
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
    Box regionA;
    Box regionB;
    std::vector<std::int64_t> layerStart;
    std::vector<std::vector<double>> layerValues;

    explicit ReductionResult(std::uint64_t items)
        : first(items), second(items), third(items), fourth(items), layerStart(items), layerValues(items)
    {
    }
};

namespace detail {

inline bool overlapsStrictly(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        if (!(a.lower[k] < b.upper[k] && a.upper[k] > b.lower[k])) {
            return false;
        }
    }
    return true;
}

inline double crossArea(const Box& box, int axis)
{
    double area = 1.0;
    for (int k = 0; k < 3; ++k) {
        if (k != axis) {
            area *= box.extent(k);
        }
    }
    return area;
}

// The cells of the state's level limit below the node with their boxes;
// with a region only the children that overlap it.
template <typename Tree, typename Visit>
void descendCellBoxes(const Tree& tree, SweepItemContext& state, const BoxCellRef<typename Tree::Index>& node,
                      const Box* region, const Visit& visit)
{
    // A level above the bound nodes has no cells below them to visit.
    if (state.nodeLevel >= state.levelLimit) {
        if (state.nodeLevel == state.levelLimit) {
            visit(node);
        }
        return;
    }
    ++state.nodeLevel;
    const auto pattern = tree.childPattern[node.index];
    const auto& row = region == nullptr ? childLists(pattern) : regionChildren(pattern, node.box, *region);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        BoxCellRef<typename Tree::Index> child;
        child.index = static_cast<typename Tree::Index>(tree.firstChild[node.index] + childOffset(row.entries[k]));
        child.box = node.box.half(neighbourDirections27[childPosition(row.entries[k])]);
        descendCellBoxes(tree, state, child, region, visit);
    }
    --state.nodeLevel;
}

}  // namespace detail

// Hands every cell of the level limit below the node to the visitor with
// its box.
template <typename Tree, typename Visit>
void visitBoxLeaves(const Tree& tree, SweepItemContext& state, const BoxCellRef<typename Tree::Index>& node,
                    const Visit& visit)
{
    detail::descendCellBoxes(tree, state, node, nullptr, visit);
}

// As visitBoxLeaves, entering only the children the target reaches into;
// the target is non-empty and inside the node's box (callers cut it so).
template <typename Tree, typename Visit>
void visitBoxLeavesInRegion(const Tree& tree, SweepItemContext& state, const BoxCellRef<typename Tree::Index>& node,
                            const Box& target, const Visit& visit)
{
    detail::descendCellBoxes(tree, state, node, &target, visit);
}

// Binds a plan whose tasks start from cell-box records: work(tree, context, node).
template <typename Tree, typename Work>
void bindCellBoxes(ParallelSweep<Tree>& plan, const Work& work)
{
    SweepItemContext context = plan.bindingContext();
    BoxCellRef<typename Tree::Index> root;
    root.box = plan.tree().cube;
    ParallelSweep<Tree>::descendToBlocks(plan.tree(), context, root, plan.tree().blockCube,
                                         BlockTaskSetter{plan.tree(), plan, work, context});
}

// Cross-section-weighted pressure and cross-section of the cells cut by a
// plane; the area is the product of the extents off the axis.
template <typename Tree>
struct PlanePressureVisitor {
    int axis;
    double& pressureSum;
    double& areaSum;
    const Tree& tree;

    void operator()(const BoxCellRef<typename Tree::Index>& cell) const
    {
        const double area = detail::crossArea(cell.box, axis);
        pressureSum += area * tree.pressure[cell.index];
        areaSum += area;
    }
};

// Adds a cell's cross-section to every slice it covers of its block's
// profile along the axis; slices outside the block's range (cut to the
// domain) have no entry and are skipped.
struct AreaProfileVisitor {
    int axis;
    std::int64_t base;
    std::vector<double>& profile;

    template <typename Index>
    void operator()(const BoxCellRef<Index>& cell) const
    {
        const double area = detail::crossArea(cell.box, axis);
        const std::int64_t from = std::max<std::int64_t>(cell.box.lower[axis], base);
        const std::int64_t to =
            std::min<std::int64_t>(cell.box.upper[axis], base + static_cast<std::int64_t>(profile.size()));
        for (std::int64_t k = from; k < to; ++k) {
            profile[static_cast<std::size_t>(k - base)] += area;
        }
    }
};

// The plane reduction of one block: area-weighted pressure and area of the
// cells that meet each of the two regions, area across the axis.
template <typename Tree>
void reduceBlockPlanes(ReductionResult& result, int axis, const Tree& tree, SweepItemContext& ctx,
                       const BoxCellRef<typename Tree::Index>& node)
{
    std::array<double, 4> sums{};
    const Box* regions[2] = {&result.regionA, &result.regionB};
    for (int r = 0; r < 2; ++r) {
        if (!detail::overlapsStrictly(node.box, *regions[r])) {
            continue;
        }
        const PlanePressureVisitor<Tree> visitor{axis, sums[static_cast<std::size_t>(2 * r)],
                                                 sums[static_cast<std::size_t>(2 * r + 1)], tree};
        visitBoxLeavesInRegion(tree, ctx, node, *regions[r], visitor);
    }
    result.first[ctx.block] = sums[0];
    result.second[ctx.block] = sums[1];
    result.third[ctx.block] = sums[2];
    result.fourth[ctx.block] = sums[3];
}

// The layer profile of one block along the axis: per layer of the node's
// box within the domain, the cross areas of the cells covering it. A cell
// reaching past the block's layers adds only to those it covers.
template <typename Tree>
void reduceBlockLayers(ReductionResult& result, int axis, const Tree& tree, SweepItemContext& ctx,
                       const BoxCellRef<typename Tree::Index>& node)
{
    const std::int32_t lo = std::max(node.box.lower[axis], tree.domain.lower[axis]);
    const std::int32_t hi = std::min(node.box.upper[axis], tree.domain.upper[axis]);
    result.layerStart[ctx.block] = lo;
    auto& values = result.layerValues[ctx.block];
    values.assign(static_cast<std::size_t>(std::max(0, hi - lo)), 0.0);
    const AreaProfileVisitor visitor{axis, lo, values};
    visitBoxLeaves(tree, ctx, node, visitor);
}

// Visitor of a block-point walk: for a point of the slab box (upper bound
// excluded), the point's index in the slab box at its index in the grid,
// both x fastest.
template <typename Tree>
void recordSlabIndex(const Box& slab, std::vector<std::uint64_t>& output, const Tree& tree,
                     const std::array<std::int16_t, 3>& p)
{
    for (int a = 0; a < 3; ++a) {
        if (p[static_cast<std::size_t>(a)] < slab.lower[a] || p[static_cast<std::size_t>(a)] >= slab.upper[a]) {
            return;
        }
    }
    const auto linear = [&](const Box& b) {
        return static_cast<std::uint64_t>(((p[2] - b.lower[2]) * static_cast<std::int64_t>(b.extent(1)) + (p[1] - b.lower[1])) *
                                              b.extent(0) +
                                          (p[0] - b.lower[0]));
    };
    output[linear(tree.blockGrid)] = linear(slab);
}

// The search visitor across face f (1..6): marks subfield i of that face's
// 10-bit field in the code (2 = a voxel-level or marked cell lies there).
template <typename Tree>
void markAcrossSubfield(const Tree& tree, std::uint64_t face, std::uint64_t& code, std::uint64_t subfield,
                        typename Tree::Index cell)
{
    if (cell >= tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)] || (tree.cellMark[cell] & 1) != 0) {
        const std::uint64_t shift = ((face - 1) * 10 + 2 * subfield) & 63u;
        code = (code & ~(std::uint64_t(3) << shift)) | (std::uint64_t(2) << shift);
    }
}

namespace detail {

template <typename Tree, typename Operation>
void descendEdgeStencilsToLimit(const Tree& tree, SweepItemContext& state, const EdgeStencil<typename Tree::Index>& node,
                                Operation& operation)
{
    if (state.nodeLevel >= state.levelLimit) {
        if (state.nodeLevel == state.levelLimit) {
            operation(node);
        }
        return;
    }
    ++state.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.index[0]]);
    EdgeStencil<typename Tree::Index> child;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        descendEdgeStencilsToLimit(tree, state, Tree::childStencil19(child, tree, state, node, row.entries[k]), operation);
    }
    --state.nodeLevel;
}

}  // namespace detail

// The block work of the eight-layer stencil plan: item j of a block takes
// the child of the block's root cell at octant j's corner (sweep & 7) and
// runs the operation on the cells of the level limit below it. Along an
// axis the root does not split, the child reaches both corners; only the
// octant lower on that axis takes it, so every cell is visited once. The
// child keeps its whole box: cut to the domain, it would halve into boxes
// that are not the boxes of its descendants.
template <typename Tree, typename Operation>
void descendOctant(Operation& operation, const Tree& tree, SweepItemContext ctx,
                   const EdgeStencil<typename Tree::Index>& node)
{
    ++ctx.nodeLevel;
    if (ctx.nodeLevel > ctx.levelLimit) {
        return;
    }
    const std::uint64_t octant = ctx.sweep & 7u;
    const std::uint16_t pattern = tree.childPattern[node.index[0]];
    if ((octant & ~(static_cast<std::uint64_t>(pattern) >> 8) & 7u) != 0) {
        return;
    }
    const ChildLink e = childPatternTables().childTowards[pattern][cornerStencils27[octant][0]];
    if (e == kNoChild || childLists(pattern).count == 0) {
        return;
    }
    EdgeStencil<typename Tree::Index> child;
    detail::descendEdgeStencilsToLimit(tree, ctx, Tree::childStencil19(child, tree, ctx, node, e), operation);
}

}  // namespace tessaro::Ramix
