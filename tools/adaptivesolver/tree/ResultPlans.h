#pragma once

#include "tools/adaptivesolver/setup/NeighbourhoodTables.h"
#include "tools/adaptivesolver/setup/RuntimeTimer.h"
#include "tools/adaptivesolver/tree/BlockWorks.h"
#include "tools/adaptivesolver/tree/Descent.h"
#include "tools/adaptivesolver/tree/ParallelReduction.h"
#include "tools/adaptivesolver/tree/ParallelSweep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tessaro::Ramix {

// The result and analysis plans: single-layer plans without links whose
// tasks reduce the cells of one level (the owner stores it in levelLimit
// before a run) into per-block entries, or paint or rescale those cells.
// A task writes only its own block's entries or its own cells, so the
// owners combine the entries in block order after the run: the result does
// not depend on the worker count.

// A cell record with the cell's shape class (a row of the shape table).
template <typename Index>
struct ShapedCellRef {
    Index cell = 0;
    std::uint16_t field = 0;
    std::uint16_t shape = 0;

    // The root's shaped key: the shape of the cube's edges.
    template <typename Tree>
    static ShapedCellRef& makeRoot(ShapedCellRef& out, const Tree& tree)
    {
        std::array<int, 3> e{};
        for (int a = 0; a < 3; ++a) {
            e[static_cast<std::size_t>(a)] = std::countr_zero(static_cast<std::uint16_t>(tree.cube.extent(a)));
        }
        out = {0, 0, shapeOf(e)};
        return out;
    }
};

// 2^(ex + ey + ez) voxels of a shape class; the shift count is taken
// modulo 64 so that no table row shifts out of range.
inline double shapeVolume(std::uint16_t shape)
{
    const auto& e = shapeTables().shapes[shape];
    return static_cast<double>(std::uint64_t(1) << ((e[0] + e[1] + e[2]) & 63));
}

template <typename Index>
ShapedCellRef<Index> childShapedKey(const ShapedCellRef<Index>& parent, Index firstChild, ChildLink entry)
{
    return {static_cast<Index>(firstChild + childOffset(entry)), 0,
            shapeTables().halved[parent.shape][childPosition(entry)]};
}

// Binding descent of shaped cell records: setter(key, block box), the
// context at the key's level.
template <typename Tree, typename Setter>
void descendShapedKeys(const Tree& tree, SweepItemContext& context, const ShapedCellRef<typename Tree::Index>& node,
                       const Box& blockBox, Setter setter)
{
    if (context.nodeLevel == context.levelLimit) {
        setter(node, blockBox);
        return;
    }
    ++context.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const ChildLink entry = row.entries[k];
        descendShapedKeys(tree, context, childShapedKey(node, tree.firstChild[node.cell], entry),
                          blockBox.half(neighbourDirections27[childPosition(entry)]), setter);
    }
    --context.nodeLevel;
}

namespace detail {

// The cells of the level limit below a key, depth first in row order.
template <typename Tree, typename Visit>
void descendKeysToLimit(const Tree& tree, SweepItemContext& state, const CellRef<typename Tree::Index>& node,
                        Visit& visit)
{
    // A level above the bound nodes has no cells below them to visit.
    if (state.nodeLevel >= state.levelLimit) {
        if (state.nodeLevel == state.levelLimit) {
            visit(node);
        }
        return;
    }
    ++state.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const CellRef<typename Tree::Index> child{
            static_cast<typename Tree::Index>(tree.firstChild[node.cell] + childOffset(row.entries[k])), 0};
        descendKeysToLimit(tree, state, child, visit);
    }
    --state.nodeLevel;
}

}  // namespace detail

// Hands every cell of the target level below the record to the visitor,
// each child's shape stepped from its parent's.
template <typename Tree, typename Visit>
void visitShapedLeaves(const Tree& tree, SweepItemContext& state, const ShapedCellRef<typename Tree::Index>& node,
                       Visit& visit)
{
    // A level above the bound nodes has no cells below them to visit.
    if (state.nodeLevel >= state.levelLimit) {
        if (state.nodeLevel == state.levelLimit) {
            visit(node);
        }
        return;
    }
    ++state.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        visitShapedLeaves(tree, state, childShapedKey(node, tree.firstChild[node.cell], row.entries[k]), visit);
    }
    --state.nodeLevel;
}

// Volume-weighted sums of the three velocity pairs, in the order z, y, x.
template <typename Tree>
struct VolumeVelocityVisitor {
    std::array<typename Tree::ValuePair, 3>& sums;
    const Tree& tree;

    void operator()(const ShapedCellRef<typename Tree::Index>& key) const
    {
        const double w = shapeVolume(key.shape);
        const typename Tree::ValuePair* pairs[3] = {&tree.velocityZ[key.cell], &tree.velocityY[key.cell],
                                                    &tree.velocityX[key.cell]};
        for (std::size_t k = 0; k < 3; ++k) {
            sums[k][0] += w * (*pairs[k])[0];
            sums[k][1] += w * (*pairs[k])[1];
        }
    }
};

template <typename Tree>
void sumBlockVelocities(const Tree& tree, SweepItemContext& state, const ShapedCellRef<typename Tree::Index>& node,
                        VolumeVelocityVisitor<Tree>& visitor)
{
    visitShapedLeaves(tree, state, node, visitor);
}

// The volume-weighted mean velocity of the cells of one level.
template <typename Tree>
class MeanVelocityReduction {
public:
    using Pair = typename Tree::ValuePair;

    explicit MeanVelocityReduction(Tree& tree);

    // Means (half the sum of both values of a pair over the domain volume)
    // in the order z, y, x.
    std::array<double, 3> run(std::int16_t level)
    {
        // From 0 on every run: above the block level only the root's block reports.
        for (std::vector<Pair>* sums : {&sumZ, &sumY, &sumX}) {
            std::fill(sums->begin(), sums->end(), Pair{0.0, 0.0});
        }
        plan.levelLimit = static_cast<typename Tree::Index>(level);
        plan.run();
        std::array<double, 3> mean{};
        const std::vector<Pair>* sums[3] = {&sumZ, &sumY, &sumX};
        // Lane by lane over the blocks, then the two lanes added and halved.
        for (std::size_t k = 0; k < 3; ++k) {
            double low = 0.0;
            double high = 0.0;
            for (const Pair& p : *sums[k]) {
                low += p[0];
                high += p[1];
            }
            mean[k] = (low + high) * 0.5 / domainVolume;
        }
        return mean;
    }

    ParallelSweep<Tree> plan;
    std::vector<Pair> sumZ;
    std::vector<Pair> sumY;
    std::vector<Pair> sumX;
    double domainVolume = 0.0;
};

template <typename Tree>
ParallelSweep<Tree>& makeMeanVelocityPlan(ParallelSweep<Tree>& plan, MeanVelocityReduction<Tree>* owner)
{
    using Key = ShapedCellRef<typename Tree::Index>;
    const auto work = [owner](const Tree& tree, SweepItemContext& state, const Key& node) {
        std::array<typename Tree::ValuePair, 3> sums{};
        VolumeVelocityVisitor<Tree> visitor{sums, tree};
        sumBlockVelocities(tree, state, node, visitor);
        owner->sumZ[state.block] = sums[0];
        owner->sumY[state.block] = sums[1];
        owner->sumX[state.block] = sums[2];
    };
    return Tree::makeBlockPlan(plan, [&](ParallelSweep<Tree>& p) {
        SweepItemContext context = p.bindingContext();
        Key root;
        Key::makeRoot(root, p.tree());
        descendShapedKeys(p.tree(), context, root, p.tree().blockCube, BlockTaskSetter{p.tree(), p, work, context});
        p.bindRoot(root, p.tree().blockCube, work);
    });
}

template <typename Tree>
MeanVelocityReduction<Tree>::MeanVelocityReduction(Tree& tree)
    : plan(tree, 1)
    , sumZ(tree.blockCount())
    , sumY(tree.blockCount())
    , sumX(tree.blockCount())
    , domainVolume(static_cast<double>(tree.domain.volume()))
{
    makeMeanVelocityPlan(plan, this);
}

// Running maxima of a kernel's four values over the cells of a walk; the
// maxima start at 0, and a NaN neither replaces a value nor is replaced.
template <typename Kernel, typename Index>
struct KernelMaxVisitor {
    const Kernel& kernel;
    const SweepItemContext& context;
    std::array<double, 4>& maxima;

    void operator()(const FaceStencil<Index>& stencil) const
    {
        const std::array<double, 4> v = kernel(context, stencil);
        for (std::size_t k = 0; k < 4; ++k) {
            if (v[k] > maxima[k]) {
                maxima[k] = v[k];
            }
        }
    }
};

// The four-value maximum reduction of one block: kernel(context, stencil)
// over the cells of the level limit below the node.
template <typename Tree, typename Kernel>
void reduceBlockMaxima(ReductionResult& result, const Kernel& kernel, const Tree& tree, SweepItemContext& ctx,
                       const FaceStencil<typename Tree::Index>& node)
{
    std::array<double, 4> maxima{};
    const KernelMaxVisitor<Kernel, typename Tree::Index> visitor{kernel, ctx, maxima};
    visitStencilLeaves(tree, ctx, node, visitor);
    result.first[ctx.block] = maxima[0];
    result.second[ctx.block] = maxima[1];
    result.third[ctx.block] = maxima[2];
    result.fourth[ctx.block] = maxima[3];
}

// The largest cell edge of one level.
template <typename Tree>
class MaxEdgeReduction {
public:
    explicit MaxEdgeReduction(Tree& tree);

    std::int16_t run(std::int16_t level)
    {
        std::fill(maxEdge.begin(), maxEdge.end(), std::int16_t(0));
        plan.levelLimit = static_cast<typename Tree::Index>(level);
        plan.run();
        return *std::max_element(maxEdge.begin(), maxEdge.end());
    }

    ParallelSweep<Tree> plan;
    std::vector<std::int16_t> maxEdge;
};

template <typename Tree>
void raiseLeafEdgeLimit(const Tree& tree, SweepItemContext& state, const BoxCellRef<typename Tree::Index>& node,
                        MaxEdgeReduction<Tree>& owner)
{
    std::int16_t& entry = owner.maxEdge[state.block];
    visitBoxLeaves(tree, state, node, [&](const BoxCellRef<typename Tree::Index>& cell) {
        entry = std::max({entry, cell.box.extent(0), cell.box.extent(1), cell.box.extent(2)});
    });
}

template <typename Tree>
ParallelSweep<Tree>& makeMaxEdgePlan(ParallelSweep<Tree>& plan, MaxEdgeReduction<Tree>* owner)
{
    return Tree::makeBlockPlan(plan, [owner](ParallelSweep<Tree>& p) {
        bindCellBoxes(p, [owner](const Tree& tree, SweepItemContext& state,
                                 const BoxCellRef<typename Tree::Index>& node) {
            raiseLeafEdgeLimit(tree, state, node, *owner);
        });
    });
}

template <typename Tree>
MaxEdgeReduction<Tree>::MaxEdgeReduction(Tree& tree)
    : plan(tree, 1)
    , maxEdge(std::max<std::uint64_t>(tree.blockCount(), 1), 0)
{
    makeMaxEdgePlan(plan, this);
}

// The plane and layer reductions: a plan over cell-box records whose tasks
// run the block works on the owner's result along the axis.
template <typename Tree>
ParallelSweep<Tree>& makePlaneSumPlan(ParallelSweep<Tree>& plan, ReductionResult* result, int axis)
{
    return Tree::makeBlockPlan(plan, [result, axis](ParallelSweep<Tree>& p) {
        bindCellBoxes(p, [result, axis](const Tree& tree, SweepItemContext& state,
                                        const BoxCellRef<typename Tree::Index>& node) {
            reduceBlockPlanes(*result, axis, tree, state, node);
        });
    });
}

// The mean pressure on the first voxel layer of the domain across the
// axis minus that on the last layer: the pressure drop along the axis. A
// cell counts with its cross area on the plane, so a coarse cell reaching
// into a layer weighs as the voxels it covers there.
template <typename Tree>
class PlaneDifference {
public:
    PlaneDifference(Tree& tree, int axis)
        : result(std::max<std::uint64_t>(tree.blockCount(), 1))
        , plan(tree, 1)
    {
        result.regionA = tree.domain;
        result.regionA.upper[axis] = static_cast<std::int16_t>(tree.domain.lower[axis] + 1);
        result.regionB = tree.domain;
        result.regionB.lower[axis] = static_cast<std::int16_t>(tree.domain.upper[axis] - 1);
        makePlaneSumPlan(plan, &result, axis);
    }
    PlaneDifference(const PlaneDifference&) = delete;
    PlaneDifference& operator=(const PlaneDifference&) = delete;

    ReductionResult result;
    ParallelSweep<Tree> plan;
};

// Sums in block order, so the result does not depend on the threads.
template <typename Reduction>
double ParallelReduction::runRatioDifference(Reduction& reduction, std::int16_t level)
{
    reduction.plan.levelLimit = static_cast<decltype(reduction.plan.levelLimit)>(level);
    reduction.plan.run();
    const ReductionResult& result = reduction.result;
    std::array<double, 4> sums{};
    const std::vector<double>* parts[4] = {&result.first, &result.second, &result.third, &result.fourth};
    for (std::size_t k = 0; k < 4; ++k) {
        for (const double v : *parts[k]) {
            sums[k] += v;
        }
    }
    return sums[0] / sums[1] - sums[2] / sums[3];
}

// The mean-velocity reduction under the name the flow monitor uses; its
// run gives the means in the order z, y, x.
template <typename Tree>
using VectorReduction = MeanVelocityReduction<Tree>;

template <typename Reduction>
std::array<double, 3> ParallelReduction::runAndSumVector(Reduction& reduction, std::int16_t level)
{
    return reduction.run(level);
}

template <typename Tree>
ParallelSweep<Tree>& makeLayerProfilePlan(ParallelSweep<Tree>& plan, ReductionResult* result, int axis)
{
    return Tree::makeBlockPlan(plan, [result, axis](ParallelSweep<Tree>& p) {
        bindCellBoxes(p, [result, axis](const Tree& tree, SweepItemContext& state,
                                        const BoxCellRef<typename Tree::Index>& node) {
            reduceBlockLayers(*result, axis, tree, state, node);
        });
    });
}

// Copies a target cell's stencil (cell, neighbours, relation codes) into
// the store at the cell's index; the trailing field stays as it was.
template <typename Index>
struct StencilFillVisitor {
    StencilStore<Index>& store;

    void operator()(const FaceStencil<Index>& t) const
    {
        FaceStencil<Index>& e = store.stencils[t.cell - store.base];
        e.cell = t.cell;
        e.neighbours = t.neighbours;
        e.relation = t.relation;
    }
};

template <typename Tree>
void fillBlockStencils(const Tree& tree, SweepItemContext& state, const FaceStencil<typename Tree::Index>& node,
                       StencilStore<typename Tree::Index>& store)
{
    StencilFillVisitor<typename Tree::Index> visitor{store};
    visitStencilLeaves(tree, state, node, visitor);
}

// The store must hold every cell of the levels the runs visit.
template <typename Tree>
ParallelSweep<Tree>& makeStencilStorePlan(ParallelSweep<Tree>& plan, StencilStore<typename Tree::Index>* store)
{
    return Tree::makeBlockPlan(plan, [store](ParallelSweep<Tree>& p) {
        bindFaceStencils(p, [store](const Tree& tree, SweepItemContext& state,
                                    const FaceStencil<typename Tree::Index>& node) {
            fillBlockStencils(tree, state, node, *store);
        });
    });
}

// A byte image at four times the voxel resolution over its box (quarter
// voxels), z fastest.
struct StructureRaster {
    Box box;
    std::vector<std::uint8_t> data;

    std::int64_t index(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return ((x - box.lower[0]) * box.extent(1) + (y - box.lower[1])) * box.extent(2) + (z - box.lower[2]);
    }

    // Writes the value at every point of the box (x, y, z order, z innermost).
    void fillBox(const Box& points, std::uint8_t value)
    {
        for (std::int64_t x = points.lower[0]; x < points.upper[0]; ++x) {
            for (std::int64_t y = points.lower[1]; y < points.upper[1]; ++y) {
                for (std::int64_t z = points.lower[2]; z < points.upper[2]; ++z) {
                    data[static_cast<std::size_t>(index(x, y, z))] = value;
                }
            }
        }
    }

    // The structure byte of the voxel (grid bytes z fastest over the grid's
    // box) on the voxel's 4 x 4 x 4 raster points.
    void paintVoxel(const Box& gridBox, const std::vector<std::uint8_t>& grid, const std::array<std::int16_t, 3>& p)
    {
        const std::int64_t at = ((p[0] - gridBox.lower[0]) * std::int64_t(gridBox.extent(1)) + (p[1] - gridBox.lower[1]))
                * gridBox.extent(2)
            + (p[2] - gridBox.lower[2]);
        Box points;
        for (std::size_t a = 0; a < 3; ++a) {
            points.lower[a] = static_cast<std::int16_t>(4 * p[a]);
            points.upper[a] = static_cast<std::int16_t>(4 * p[a] + 4);
        }
        fillBox(points, grid[static_cast<std::size_t>(at)]);
    }

    // Marks a raster point outside the box with 14.
    void markOutside(const Box& inside, const std::array<std::int16_t, 3>& p)
    {
        for (std::size_t a = 0; a < 3; ++a) {
            if (p[a] < inside.lower[a] || p[a] >= inside.upper[a]) {
                data[static_cast<std::size_t>(index(p[0], p[1], p[2]))] = 14;
                return;
            }
        }
    }
};

// Paints a cell's outline: a one-point shell of 15 inside the cell's box
// scaled by four, the interior 0. Boxes are half-open, so neighbouring
// cells paint disjoint points.
struct OutlineVisitor {
    StructureRaster& raster;

    template <typename Index>
    void operator()(const BoxCellRef<Index>& cell) const
    {
        Box b;
        for (int a = 0; a < 3; ++a) {
            b.lower[a] = static_cast<std::int16_t>(cell.box.lower[a] * 4);
            b.upper[a] = static_cast<std::int16_t>(cell.box.upper[a] * 4);
        }
        raster.fillBox(b, 15);
        for (int a = 0; a < 3; ++a) {
            if (b.extent(a) > 1) {
                ++b.lower[a];
                --b.upper[a];
            }
        }
        raster.fillBox(b, 0);
    }
};

template <typename Tree>
void outlineBlock(const Tree& tree, SweepItemContext& state, const BoxCellRef<typename Tree::Index>& node,
                  StructureRaster& raster)
{
    const OutlineVisitor visitor{raster};
    visitBoxLeaves(tree, state, node, visitor);
}

// The raster's box must hold four times every visited cell box.
template <typename Tree>
ParallelSweep<Tree>& makeOutlinePlan(ParallelSweep<Tree>& plan, StructureRaster* raster)
{
    return Tree::makeBlockPlan(plan, [raster](ParallelSweep<Tree>& p) {
        bindCellBoxes(p, [raster](const Tree& tree, SweepItemContext& state,
                                  const BoxCellRef<typename Tree::Index>& node) {
            outlineBlock(tree, state, node, *raster);
        });
    });
}

// Rescales the solution of one level so that the observed value becomes
// the target: velocities and pressure of every cell times target / value,
// and the tree's pressure drop with them.
template <typename Tree>
class VelocityRescaler {
public:
    explicit VelocityRescaler(Tree& tree);

    // Signed 32 bits with 32-bit cell indices, unsigned 64 bits with 64-bit ones.
    using Level = std::conditional_t<sizeof(typename Tree::Index) == 4, std::int32_t, std::uint64_t>;

    void rescale(Level level, double current)
    {
        const RuntimeTimer timer("RescaleVelocity", "Output");
        factor = target / current;
        sweep.levelLimit = static_cast<typename Tree::Index>(level);
        sweep.run();
        scaledValue *= factor;
    }

    double factor = 1.0;
    double target = 1.0;
    // Scaled with the fields: the run's driving pressure difference.
    double& scaledValue;
    ParallelSweep<Tree> sweep;
};

template <typename Tree>
void scaleLeafFields(Tree& tree, SweepItemContext& state, const CellRef<typename Tree::Index>& node,
                     const VelocityRescaler<Tree>& owner)
{
    const auto visit = [&](const CellRef<typename Tree::Index>& key) {
        const double f = owner.factor;
        for (auto* pair : {&tree.velocityZ[key.cell], &tree.velocityY[key.cell], &tree.velocityX[key.cell]}) {
            (*pair)[0] *= f;
            (*pair)[1] *= f;
        }
        tree.pressure[key.cell] *= f;
    };
    detail::descendKeysToLimit(tree, state, node, visit);
}

template <typename Tree>
ParallelSweep<Tree>& makeRescalePlan(ParallelSweep<Tree>& plan, VelocityRescaler<Tree>* owner)
{
    return Tree::makeBlockPlan(plan, [owner](ParallelSweep<Tree>& p) {
        bindCells(p, [owner](Tree& tree, SweepItemContext& state, const CellRef<typename Tree::Index>& node) {
            scaleLeafFields(tree, state, node, *owner);
        });
    });
}

template <typename Tree>
VelocityRescaler<Tree>::VelocityRescaler(Tree& tree)
    : scaledValue(tree.pressureDrop)
    , sweep(tree, 1)
{
    makeRescalePlan(sweep, this);
}

// The profile of the cells' cross-sections along an axis at one level:
// per voxel layer of the domain the summed cross-sections of the cells
// covering it, over the domain's cross-section. Blocks are folded in block
// order, so the profile does not depend on the thread count.
template <typename Tree>
class LayerProfileReduction : public ParallelReduction {
public:
    LayerProfileReduction(Tree& tree, int axis)
        : plan(tree, 1)
        , result(std::max<std::uint64_t>(tree.blockCount(), 1))
    {
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        area = static_cast<double>(tree.domain.extent(a)) * static_cast<double>(tree.domain.extent(b));
        firstLayer = tree.domain.lower[axis];
        values.assign(static_cast<std::size_t>(std::max(0, static_cast<int>(tree.domain.extent(axis)))), 0.0);
        makeLayerProfilePlan(plan, &result, axis);
    }

    ParallelSweep<Tree> plan;
    ReductionResult result;
    double area = 0.0;
};

// The mean of the profile (0 for an empty domain); the profile stays in
// the reduction's values.
template <typename Reduction>
double ParallelReduction::run(Reduction& reduction, std::int16_t level)
{
    auto& values = reduction.values;
    auto& result = reduction.result;
    std::fill(values.begin(), values.end(), 0.0);
    for (auto& list : result.layerValues) {
        list.clear();
    }
    reduction.plan.levelLimit = static_cast<decltype(reduction.plan.levelLimit)>(level);
    reduction.plan.run();
    for (std::size_t block = 0; block < result.layerValues.size(); ++block) {
        const auto& list = result.layerValues[block];
        for (std::size_t j = 0; j < list.size(); ++j) {
            values[static_cast<std::size_t>(result.layerStart[block] - reduction.firstLayer) + j] += list[j];
        }
    }
    double sum = 0.0;
    for (double& v : values) {
        v /= reduction.area;
        sum += v;
    }
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
}

}  // namespace tessaro::Ramix
