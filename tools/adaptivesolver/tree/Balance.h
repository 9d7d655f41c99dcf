#pragma once

#include "tools/adaptivesolver/setup/Reporting.h"
#include "tools/adaptivesolver/tree/Adaptation.h"
#include "tools/adaptivesolver/tree/BlockWorks.h"
#include "tools/adaptivesolver/tree/EdgeStencil.h"
#include "tools/adaptivesolver/tree/SlabSweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace tessaro::Ramix {

// The ratio-analysis settings the balance requests read.
struct RatioSettings {
    std::int32_t aspectRatio = 0;
    bool volumetric = false;
};

namespace detail {

inline bool touches(const Box& a, const Box& b)
{
    for (int k = 0; k < 3; ++k) {
        if (a.lower[k] > b.upper[k] || a.upper[k] < b.lower[k]) {
            return false;
        }
    }
    return true;
}

template <typename Tree>
std::int16_t levelOf(const Tree& tree, typename Tree::Index cell)
{
    std::int16_t level = 0;
    while (level < tree.maxLevel && cell >= tree.levelBegin[static_cast<std::size_t>(level + 1)]) {
        ++level;
    }
    return level;
}

// Whether test(box) holds for a cell of the target level below the
// neighbour (or the neighbour itself there) that touches the box of.
template <typename Tree, typename Test>
bool touchingTargetBox(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box,
                       std::int16_t target, const Box& of, const Test& test)
{
    if (!touches(box, of)) {
        return false;
    }
    if (level >= target || level >= tree.maxLevel) {
        return test(box);
    }
    const auto& row = childLists(tree.childPattern[cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        const auto child = static_cast<typename Tree::Index>(tree.firstChild[cell] + childOffset(row.entries[k]));
        if (touchingTargetBox(tree, child, static_cast<std::int16_t>(level + 1),
                              box.half(neighbourDirections27[childPosition(row.entries[k])]), target, of, test)) {
            return true;
        }
    }
    return false;
}

// True when a cell of the target level below the neighbour (or the
// neighbour itself there) touches the box and is less than half as long
// along the axis.
template <typename Tree>
bool finerBelow(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box, std::int16_t target,
                const Box& of, int axis)
{
    return touchingTargetBox(tree, cell, level, box, target, of,
                             [&](const Box& b) { return 2 * b.extent(axis) < of.extent(axis); });
}

inline int edgeLog(const Box& b, int axis) { return std::countr_zero(static_cast<unsigned>(b.extent(axis))); }

// The cells of the target level below the cell (its box in the stencil
// cell's frame) that overlap the region: visit(box).
template <typename Tree, typename Visit>
void visitTargetBoxes(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box, std::int16_t target,
                      const Box& region, const Visit& visit)
{
    if (!overlapsStrictly(box, region)) {
        return;
    }
    if (level >= target || level >= tree.maxLevel) {
        visit(box);
        return;
    }
    const auto& row = childLists(tree.childPattern[cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        visitTargetBoxes(tree, static_cast<typename Tree::Index>(tree.firstChild[cell] + childOffset(row.entries[k])),
                         static_cast<std::int16_t>(level + 1), box.half(neighbourDirections27[childPosition(row.entries[k])]),
                         target, region, visit);
    }
}

// Whether test(box) holds for a cell of the target level below the cell
// that overlaps the region: the cells of visitTargetBoxes, in its order,
// up to the first that passes.
template <typename Tree, typename Test>
bool anyTargetBox(const Tree& tree, typename Tree::Index cell, std::int16_t level, const Box& box, std::int16_t target,
                  const Box& region, const Test& test)
{
    if (!overlapsStrictly(box, region)) {
        return false;
    }
    if (level >= target || level >= tree.maxLevel) {
        return test(box);
    }
    const auto& row = childLists(tree.childPattern[cell]);
    for (std::uint64_t k = 0; k < row.count; ++k) {
        if (anyTargetBox(tree, static_cast<typename Tree::Index>(tree.firstChild[cell] + childOffset(row.entries[k])),
                         static_cast<std::int16_t>(level + 1),
                         box.half(neighbourDirections27[childPosition(row.entries[k])]), target, region, test)) {
            return true;
        }
    }
    return false;
}

// The half of a box toward a direction, on each axis the direction has.
inline Box halfToward(const Box& box, const DirectionTriple& d) { return box.half(d); }

inline DirectionTriple opposite(const DirectionTriple& d)
{
    return {static_cast<std::int8_t>(-d.x), static_cast<std::int8_t>(-d.y), static_cast<std::int8_t>(-d.z), 0};
}

// The two ends of an axis the domain does not fill but wraps periodically
// meet only through the image table, which pairs cells of equal boxes: the
// axes along which a cell on such a side is to be split because the layer
// of finest cells at the other end, across the cell or across its edge and
// corner neighbours there, holds a cell shorter along the axis than the
// cell. Applied at both ends until nothing splits, the two sides carry the
// same cells, so every image is one cell of the same size (or the outside).
template <typename Tree>
std::uint32_t periodicImageRequest(const Tree& tree, const Box& box)
{
    std::uint32_t result = 0;
    if (tree.shortPeriodicAxes == 0) {
        return result;
    }
    const Box& domain = tree.domain;
    const auto splittable = static_cast<std::uint32_t>(box.splittableAxes(1).to_ulong());
    for (std::uint64_t t = 1; t < 27 && (result & splittable) != splittable; ++t) {
        const DirectionTriple d = neighbourDirections27[t];
        const int c[3] = {d.x, d.y, d.z};
        bool crosses = false;
        bool wall = false;
        Box region = box;
        for (int a = 0; a < 3; ++a) {
            if (c[a] == 0) {
                continue;
            }
            const bool shortAxis = ((tree.shortPeriodicAxes >> a) & 1u) != 0;
            if (shortAxis && (c[a] < 0 ? box.lower[a] <= domain.lower[a] : box.upper[a] >= domain.upper[a])) {
                // One voxel deep: a side cell is compared with the cells it
                // will meet there, not with those further in.
                crosses = true;
                region.lower[a] = c[a] < 0 ? static_cast<std::int16_t>(domain.upper[a] - 1) : domain.lower[a];
                region.upper[a] = static_cast<std::int16_t>(region.lower[a] + 1);
                continue;
            }
            std::int32_t lower = box.lower[a] + c[a] * box.extent(a);
            std::int32_t upper = box.upper[a] + c[a] * box.extent(a);
            if (upper <= domain.lower[a] || lower >= domain.upper[a]) {
                const auto face = static_cast<std::size_t>(2 * a + (lower >= domain.upper[a] ? 1 : 0));
                wall = wall || tree.boundary.faceTypes[face] > 2;
                const std::int32_t shift = lower >= domain.upper[a] ? -domain.extent(a) : domain.extent(a);
                lower += shift;
                upper += shift;
            }
            region.lower[a] = static_cast<std::int16_t>(lower);
            region.upper[a] = static_cast<std::int16_t>(upper);
        }
        if (!crosses || wall) {
            continue;
        }
        visitTargetBoxes(tree, typename Tree::Index(0), std::int16_t(0), tree.cube, tree.maxLevel, region,
                         [&](const Box& leaf) {
                             for (int m = 0; m < 3; ++m) {
                                 if (leaf.extent(m) < box.extent(m)) {
                                     result |= 1u << m;
                                 }
                             }
                         });
    }
    return result & splittable;
}

}  // namespace detail

// The aspect limit of a leaf against the cell (own): with D the cell's
// log2 edge along m and k = max(4 - r, 1), the leaf must not be shorter
// than D - k along an axis on which the cell is shorter than the domain,
// nor than D - 4 along any axis.
inline bool exceedsAspect(const Box& own, const Box& leaf, const Box& domain, int m, std::int32_t ratio)
{
    const int d = detail::edgeLog(own, m);
    const int k = std::max(4 - ratio, 1);
    for (int i = 0; i < 3; ++i) {
        const int t = detail::edgeLog(leaf, i);
        const bool shorterThanDomain = own.extent(i) < domain.extent(i);
        if ((t + k < d && shorterThanDomain) || t + 4 < d) {
            return true;
        }
    }
    return false;
}

// The own-cell test toward entry j: the target-level cells of the cell's
// own part toward j, or the cell itself when it is of the target level.
template <typename Tree, typename Record>
bool checkFinest(const Tree& tree, const RatioSettings& settings, const Record& record, int m)
{
    return exceedsAspect(record.box, record.box, tree.domain, m, settings.aspectRatio);
}

template <typename Tree, typename Record>
bool searchBalanceBelow(const Tree& tree, const RatioSettings& settings, const SweepItemContext& state,
                        const Record& record, std::size_t j, int m)
{
    const Box part = detail::halfToward(record.box, stencilDirections<Record::size>()[j]);
    return detail::anyTargetBox(tree, record.index[0], state.nodeLevel, record.box, state.levelLimit, part,
                                [&](const Box& leaf) {
                                    return exceedsAspect(record.box, leaf, tree.domain, m, settings.aspectRatio);
                                });
}

// The aspect test across entry j for axis m with the margin u: the
// neighbour's target-level cells next to the shared face (all of it when
// volumetric) may be at most 2^u shorter along m than the cell, and where
// the face runs along m, the cells on its two halves must agree in shape
// across the other axes.
template <typename Tree, typename Record>
bool aspectAgainstNeighbour(const Tree& tree, const RatioSettings& settings, const SweepItemContext& state,
                            const Record& record, std::size_t j, int m, int margin)
{
    const auto n = record.index[j];
    if (n == Tree::outside) {
        return false;
    }
    const int own = detail::edgeLog(record.box, m);
    const auto fails = [&](const Box& a, const Box& b) {
        if (own > detail::edgeLog(a, m) + margin || own > detail::edgeLog(b, m) + margin) {
            return true;
        }
        for (int i = 0; i < 3; ++i) {
            if (i != m && detail::edgeLog(a, i) != detail::edgeLog(b, i)) {
                return true;
            }
        }
        return false;
    };
    const Box& box = record.boxes[j];
    const std::int16_t level = detail::levelOf(tree, n);
    if (level >= state.levelLimit) {
        return fails(box, box);
    }
    const DirectionTriple d = stencilDirections<Record::size>()[j];
    const Box base = settings.volumetric ? box : detail::halfToward(box, detail::opposite(d));
    const int dm = m == 0 ? d.x : (m == 1 ? d.y : d.z);
    Box regionA = base;
    Box regionB = base;
    if (dm == 0) {
        DirectionTriple low{0, 0, 0, 0};
        (m == 0 ? low.x : (m == 1 ? low.y : low.z)) = -1;
        regionA = base.half(low);
        regionB = base.half(detail::opposite(low));
    }
    // Pair each cell of the first half with the cells facing it on the
    // second, one half-extent further along m. Nested walks, the inner one
    // confined to the facing box, so the test runs per cell and neighbour
    // without allocating.
    const auto shift = static_cast<std::int16_t>(regionB.lower[m] - regionA.lower[m]);
    return detail::anyTargetBox(tree, n, level, box, state.levelLimit, regionA, [&](const Box& a) {
        Box mirrored = detail::boxCut(a, regionA);
        mirrored.lower[m] = static_cast<std::int16_t>(mirrored.lower[m] + shift);
        mirrored.upper[m] = static_cast<std::int16_t>(mirrored.upper[m] + shift);
        return detail::anyTargetBox(tree, n, level, box, state.levelLimit, mirrored, [&](const Box& b) {
            return detail::overlapsStrictly(b, regionB) && fails(a, b);
        });
    });
}

namespace detail {

// The cells of the finest level range below entry j that touch the
// cell's footprint across direction j split into the footprint's halves
// along m (j must not lie along m): a cell on one half that differs in
// shape across m from the cell facing it on the other half. A face seen
// half by cells as thick as the cell and half by thinner ones holds both
// sizes, which the face classifier does not accept, so the cell is split
// along m to see each kind on its own face.
template <typename Tree, typename Record>
bool halvesDifferInShape(const Tree& tree, const SweepItemContext& state, const Record& record, std::size_t j, int m,
                         std::int16_t level)
{
    const DirectionTriple d = stencilDirections<Record::size>()[j];
    const int c[3] = {d.x, d.y, d.z};
    // One voxel deep beyond each side the direction crosses.
    Box layer = record.box;
    for (int a = 0; a < 3; ++a) {
        if (c[a] < 0) {
            layer.upper[a] = record.box.lower[a];
            layer.lower[a] = static_cast<std::int16_t>(record.box.lower[a] - 1);
        } else if (c[a] > 0) {
            layer.lower[a] = record.box.upper[a];
            layer.upper[a] = static_cast<std::int16_t>(record.box.upper[a] + 1);
        }
    }
    const auto half = static_cast<std::int16_t>(record.box.extent(m) / 2);
    Box regionA = layer;
    regionA.upper[m] = static_cast<std::int16_t>(layer.lower[m] + half);
    // Each cell on the first half against the cells facing it on the
    // second; nested walks, so the request allocates nothing.
    const auto n = record.index[j];
    return anyTargetBox(tree, n, level, record.boxes[j], state.levelLimit, regionA, [&](const Box& a) {
        Box facing = boxCut(a, regionA);
        facing.lower[m] = static_cast<std::int16_t>(facing.lower[m] + half);
        facing.upper[m] = static_cast<std::int16_t>(facing.upper[m] + half);
        return anyTargetBox(tree, n, level, record.boxes[j], state.levelLimit, facing, [&](const Box& b) {
            for (int i = 0; i < 3; ++i) {
                if (i != m && edgeLog(a, i) != edgeLog(b, i)) {
                    return true;
                }
            }
            return false;
        });
    });
}

}  // namespace detail

// True when the cell is more than 2^(4 - ratio) times as long along the
// axis as the reference cell is along its shortest axis (16 times when
// grading, where the reference is the cell itself).
inline bool tooElongated(const Box& own, const Box& reference, int axis, std::int32_t ratio)
{
    const int shortest = std::min({detail::edgeLog(reference, 0), detail::edgeLog(reference, 1),
                                   detail::edgeLog(reference, 2)});
    return detail::edgeLog(own, axis) > shortest - ratio + 4;
}

// Level balance across stencil entry j along axis m: the cells of the
// finest level range across direction j that touch the cell may be at most
// twice as short along m; where j does not lie along m, the cells facing
// the two halves of the cell along m must agree in shape across m; and
// the cell may be at most 16 times as long along m as along its shortest
// axis. The outside cell, and a coarser neighbour without a cell of the
// target level beside the cell, yield no pair, so they test none of these.
// The target level, not the cell's own, bounds the walks: measured on a
// walled ball of 24 x 20 x 16 voxels, walks bounded by the level of each
// cell asked make the cycles swap two trees (2239 and 2175 cells) for ever.
template <typename Tree, typename Record>
bool balanceAgainstNeighbour(const Tree& tree, const SweepItemContext& state, const Record& record, std::size_t j,
                             int axis)
{
    const auto n = record.index[j];
    if (n == Tree::outside) {
        return false;
    }
    const std::int16_t level = detail::levelOf(tree, n);
    // The elongation limit is part of the test of a pair: a coarser
    // neighbour without a cell of the target level beside the cell tests
    // nothing, as the outside does.
    if (tooElongated(record.box, record.box, axis, 0) &&
        detail::touchingTargetBox(tree, n, level, record.boxes[j], state.levelLimit, record.box,
                                  [](const Box&) { return true; })) {
        return true;
    }
    if (detail::finerBelow(tree, n, level, record.boxes[j], state.levelLimit, record.box, axis)) {
        return true;
    }
    const DirectionTriple d = stencilDirections<Record::size>()[j];
    const int along = axis == 0 ? d.x : (axis == 1 ? d.y : d.z);
    return along == 0 && level < state.levelLimit && level < tree.maxLevel &&
           detail::halvesDifferInShape(tree, state, record, j, axis, level);
}

// The aspect balance: per stencil entry a margin u (0 for the face
// through the domain face that the cell alone touches when the ratio is
// positive, else 1; 1 for edges and corners), then per axis m longer than
// u + 1 voxels the own-cell test when the entry lies along m and the test
// across the entry.
template <int N, typename Tree, typename Record>
std::uint32_t& aspectRequest(const RatioSettings& settings, std::uint32_t& result, const Tree& tree,
                             const SweepItemContext& state, const Record& record)
{
    int side[3];
    for (int a = 0; a < 3; ++a) {
        side[a] = (record.box.upper[a] == tree.domain.upper[a] ? 1 : 0) - (record.box.lower[a] == tree.domain.lower[a] ? 1 : 0);
    }
    const bool coarse = state.nodeLevel < state.levelLimit;
    for (std::size_t j = 1; j < Record::size; ++j) {
        const DirectionTriple t = stencilDirections<Record::size>()[j];
        const int c[3] = {t.x, t.y, t.z};
        const int axes = (c[0] != 0) + (c[1] != 0) + (c[2] != 0);
        if (N == 7 && axes != 1) {
            continue;
        }
        int margin = 1;
        if (settings.aspectRatio > 0 && axes == 1) {
            const int a = c[0] != 0 ? 0 : (c[1] != 0 ? 1 : 2);
            margin = side[a] == c[a] ? 0 : 1;
        }
        for (int m = 0; m < 3; ++m) {
            if ((result >> m) & 1u || record.box.extent(m) <= margin + 1) {
                continue;
            }
            if (c[m] != 0 && (coarse ? searchBalanceBelow(tree, settings, state, record, j, m)
                                     : checkFinest(tree, settings, record, m))) {
                result |= 1u << m;
                continue;
            }
            if (aspectAgainstNeighbour(tree, settings, state, record, j, m, margin)) {
                result |= 1u << m;
            }
        }
    }
    return result;
}

// The balance request over the 7, 19 or 27 stencil entries (faces, then
// edges, then corners too): the axes along which the cell is to be split so
// that no touching cell of the finest level range is less than half as long.
// The 7-point form reads the face entries of a 19-point record.
template <int N, typename Tree, typename Record>
std::uint32_t& balanceRequest(const RatioSettings& settings, std::uint32_t& result, const Tree& tree,
                              const SweepItemContext& state, const Record& record)
{
    static_assert(N == 7 || N == static_cast<int>(Record::size));
    result = 0;
    if (settings.aspectRatio != 0) {
        return aspectRequest<N>(settings, result, tree, state, record);
    }
    for (int m = 0; m < 3; ++m) {
        if (record.box.extent(m) <= 2) {
            continue;
        }
        for (std::size_t d = 1; d < Record::size; ++d) {
            const DirectionTriple t = stencilDirections<Record::size>()[d];
            const bool face = (t.x != 0) + (t.y != 0) + (t.z != 0) == 1;
            if ((N != 7 || face) && balanceAgainstNeighbour(tree, state, record, d, m)) {
                result |= 1u << m;
                break;
            }
        }
    }
    return result;
}

template <typename Tree>
std::uint32_t& balanceRequest7(const RatioSettings& settings, std::uint32_t& result, const Tree& tree,
                               const SweepItemContext& state, const EdgeStencil<typename Tree::Index>& record)
{
    return balanceRequest<7>(settings, result, tree, state, record);
}

template <typename Tree>
std::uint32_t& balanceRequest19(const RatioSettings& settings, std::uint32_t& result, const Tree& tree,
                                const SweepItemContext& state, const EdgeStencil<typename Tree::Index>& record)
{
    return balanceRequest<19>(settings, result, tree, state, record);
}

template <typename Tree>
std::uint32_t& balanceRequest27(const RatioSettings& settings, std::uint32_t& result, const Tree& tree,
                                const SweepItemContext& state, const EdgeStencil<typename Tree::Index, 27>& record)
{
    return balanceRequest<27>(settings, result, tree, state, record);
}

// The binding descent of stencil-record plans.
template <typename Tree, typename Record, typename Binder>
void descendToBlocks(const Tree& tree, SweepItemContext context, const Record& node, const Box& blockBox,
                                Binder& binder)
{
    if (context.nodeLevel == context.levelLimit) {
        binder(context, node, blockBox);
        return;
    }
    ++context.nodeLevel;
    const auto& row = childLists(tree.childPattern[node.index[0]]);
    Record child;
    for (std::uint64_t k = 0; k < row.count; ++k) {
        childStencil(child, tree, context, node, row.entries[k]);
        descendToBlocks(tree, context, child, blockBox.half(neighbourDirections27[child.position]), binder);
    }
}

// The eight-layer stencil plan: eight items per block (layer j of block b
// at item b + j x blocks), each bound to the block's node record; item j
// runs operation(record) on the cells of the level limit below the node's
// child at octant (sweep & 7)'s corner. The caller adds the barrier items
// and links that order the layers, and sets each item's sweep offset to
// its layer.
template <typename Tree, typename Operation>
ParallelSweep<Tree>& makeStencilPlan(ParallelSweep<Tree>& plan, const Operation& operation)
{
    using Record = EdgeStencil<typename Tree::Index>;
    assertFailed(plan.layers != 8, "Stencil plan of eight layers");
    const auto work = [operation](const Tree& t, SweepItemContext& state, const Record& node) {
        Operation op = operation;
        descendOctant(op, t, state, node);
    };
    return makeLayeredPlan(plan, [&](ParallelSweep<Tree>& p) {
        auto binder = [&](const SweepItemContext& state, const Record& node, const Box& box) {
            p.bindNode(node, box, state, work);
        };
        descendToBlocks(p.tree(), p.bindingContext(), rootEdgeStencil(p.tree()), p.tree().blockCube, binder);
    });
}

// A balance plan: one task per target-level node, each running the balance
// pass (request group 1) over its subtree with the request of the stencil
// size, its node at its own place in its parent, and keeping the node's
// request set for the pass above the target level.
template <typename Tree, std::size_t N = 19>
struct BalancePlan : ParallelSweep<Tree> {
    using Record = EdgeStencil<typename Tree::Index, N>;

    explicit BalancePlan(Tree& tree) : ParallelSweep<Tree>(tree, 1) {}

    RatioSettings settings;
    int neighbours = 1;
    std::int16_t target = 0;
    // Whether a cell keeps the balance requests of the last cycle (its
    // stored tag) on top of those asked afresh. The aspect tests make pairs
    // of cells depend on each other (a cell beside the split half of the
    // other is split in turn), so a balance that drops what it split in the
    // last cycle swaps the pair's layouts for ever; kept requests make the
    // cycles only add splits, and the loop ends.
    bool keepRequests = false;
    // Whether a cell of the last run was split for its elongation alone:
    // such splits are not tied to the structure, and a cell above them
    // that drops a split it asked for in the cycle before takes them away
    // again, so fresh requests would swap two trees for ever. From then on
    // the cycles keep their requests, as in aspect mode.
    mutable std::atomic<bool> elongated{false};
    // Per block: the request set of the node its task ran.
    std::vector<std::uint16_t> nodeResults;
    bool stale = false;

    void ask(std::uint32_t& asked, const Tree& tree, const SweepItemContext& state, const Record& r) const
    {
        if constexpr (N == 27) {
            balanceRequest27(settings, asked, tree, state, r);
        } else {
            neighbours == 1 ? balanceRequest7(settings, asked, tree, state, r)
                            : balanceRequest19(settings, asked, tree, state, r);
        }
        if (settings.aspectRatio == 0 && !elongated.load(std::memory_order_relaxed)) {
            for (int m = 0; m < 3; ++m) {
                if (((asked >> m) & 1u) != 0 && r.box.extent(m) > 2 && tooElongated(r.box, r.box, m, 0)) {
                    elongated.store(true, std::memory_order_relaxed);
                }
            }
        }
        if (state.nodeLevel < tree.maxLevel) {
            asked |= detail::periodicImageRequest(tree, r.box);
        }
        if (keepRequests && state.nodeLevel < tree.maxLevel) {
            asked |= (tree.cellTag[r.index[0]] >> 3) & 7u;
        }
    }

    // The balance keeps the octants the cell has, less those outside the domain.
    static std::uint32_t absent(const Tree& tree, const Record& r)
    {
        const std::uint16_t code = tree.childPattern[r.index[0]];
        return r.index[0] >= tree.levelBegin[static_cast<std::size_t>(tree.maxLevel)] || code == kNoChildren ? 0u
                                                                                                             : code & 0xffu;
    }

    // Binds one task to each node of the target level; again after a cycle
    // that rebuilt cells above it, whose old records then point at released
    // cells. The plan has no links, so its start items stay.
    void bind()
    {
        Tree& tree = this->tree();
        for (auto& task : this->tasks) {
            task = nullptr;
        }
        nodeResults.assign(tree.blockCount(), 0);
        BalancePlan* owner = this;
        const auto work = [owner](Tree& t, SweepItemContext& state, const Record& node) {
            const auto ask = [&](std::uint32_t& asked, const Record& r) { owner->ask(asked, t, state, r); };
            const auto mask = [&](const Record& r) { return absent(t, r); };
            const auto child = [&](Record& buffer, const Record& parent, ChildLink entry) -> const Record& {
                return childStencil(buffer, t, state, parent, entry);
            };
            std::uint16_t result = 0;
            detail::applySplitRequests(t, result, state, node, ask, mask, child, 1, detail::keptTransfer(t, state));
            // Each block's item runs one task: no two tasks write one slot.
            owner->nodeResults[state.block] = result;
        };
        auto binder = [&](const SweepItemContext& state, const Record& node, const Box& box) {
            this->bindNode(node, box, state, work);
        };
        const SweepItemContext context = this->bindingContext();
        target = context.levelLimit;
        descendToBlocks(tree, context, rootEdgeStencil<Tree, N>(tree), tree.blockCube, binder);
        stale = false;
    }

    // Before a run: rebinds when the last commit rebuilt cells above the target level.
    void refresh()
    {
        if (stale) {
            bind();
        }
    }

    // The pass over the cells above the target level, on the calling thread
    // after a run: each such cell takes up the requests of its nodes along
    // the axes it owns, exactly as a single task from the root would. A cell
    // that is rebuilt drops what the blocks below it registered in the run.
    void settleAboveTarget()
    {
        Tree& tree = this->tree();
        if (target == 0) {
            return;
        }
        SweepItemContext state;
        state.levelLimit = static_cast<std::int16_t>(this->levelLimit & 0xffff);
        std::vector<std::uint64_t> blocks;
        settle(tree, state, rootEdgeStencil<Tree, N>(tree), tree.blockCube, blocks);
    }

private:
    std::uint16_t settle(Tree& tree, SweepItemContext& state, const Record& node, const Box& blockBox,
                         std::vector<std::uint64_t>& blocks)
    {
        if (state.nodeLevel == target) {
            const std::uint64_t block = tree.blockIndexOf(blockBox);
            blocks.push_back(block);
            return nodeResults[block];
        }
        const std::size_t below = blocks.size();
        const auto index = node.index[0];
        std::uint16_t result = detail::startingResult(tree.cellTag[index], 1);
        const auto& row = childLists(tree.childPattern[index]);
        ++state.nodeLevel;
        for (std::uint64_t k = 0; k < row.count; ++k) {
            Record child;
            childStencil(child, tree, state, node, row.entries[k]);
            result = static_cast<std::uint16_t>(
                result | settle(tree, state, child, blockBox.half(neighbourDirections27[child.position]), blocks));
        }
        --state.nodeLevel;
        std::uint32_t asked = 0;
        ask(asked, tree, state, node);
        result = static_cast<std::uint16_t>(result | (asked & 7u) << 3);
        state.block = tree.blockIndexOf(blockBox);
        const auto drop = [&] {
            stale = true;
            for (std::size_t j = below; j < blocks.size(); ++j) {
                tree.clearBlockLists(blocks[j]);
            }
        };
        detail::settleRecord(tree, result, state, node, [&](const Record& r) { return absent(tree, r); }, drop,
                             detail::keptTransfer(tree, state));
        return result;
    }
};

template <typename Tree, std::size_t N>
void makeBalancePlan(BalancePlan<Tree, N>& balance, const RatioSettings& settings, int neighbours)
{
    balance.settings = settings;
    balance.neighbours = neighbours;
    balance.bind();
    balance.prepare();
}

// A balance plan with the loop that runs it until a commit changes nothing.
// The plan's kind follows the stencil size; it is kept through its base,
// the shared pointer deleting it as the kind it was made.
template <typename Tree>
struct BalanceRunnable {
    AdaptationPass run;
    std::shared_ptr<ParallelSweep<Tree>> plan;
};

namespace detail {

template <typename Tree, std::size_t N>
std::unique_ptr<BalanceRunnable<Tree>> balanceRunnable(Tree& tree, const RatioSettings& settings, int neighbours,
                                                       std::uint64_t cycleLimit)
{
    auto runnable = std::make_unique<BalanceRunnable<Tree>>();
    auto plan = std::make_shared<BalancePlan<Tree, N>>(tree);
    makeBalancePlan(*plan, settings, neighbours);
    runnable->plan = plan;
    auto* p = plan.get();
    runnable->run = [&tree, p, cycleLimit] {
        // The first cycle asks afresh, so a split that an earlier balance
        // made and no rule needs now can go; later aspect cycles only add,
        // and so do later grading cycles once a cell was too elongated.
        p->keepRequests = false;
        p->elongated = false;
        return cycleLoop(tree, *p, cycleLimit, nullptr, [p] { p->refresh(); }, [p] {
            p->settleAboveTarget();
            p->keepRequests = p->settings.aspectRatio != 0 || p->elongated;
        });
    };
    return runnable;
}

}  // namespace detail

// One runnable per "neighbors" value 1, 2 or 3; other values make none.
template <typename Tree>
std::unique_ptr<BalanceRunnable<Tree>> makeBalanceRunnable(Tree& tree, const RatioSettings& settings, int neighbours,
                                                           std::uint64_t cycleLimit = std::numeric_limits<std::uint64_t>::max())
{
    if (neighbours == 1 || neighbours == 2) {
        return detail::balanceRunnable<Tree, 19>(tree, settings, neighbours, cycleLimit);
    }
    if (neighbours == 3) {
        return detail::balanceRunnable<Tree, 27>(tree, settings, neighbours, cycleLimit);
    }
    return nullptr;
}

}  // namespace tessaro::Ramix
